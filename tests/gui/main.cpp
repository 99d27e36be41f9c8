// The GUI tests drive the real views on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>

namespace {

// Every dialog the tests open is looked at as it shows: the program marks an
// accelerator letter with "&", which neither a title nor a prompt may show. A
// label shows its "&" unless it has a buddy. A message's text is left alone: it
// may quote a name that holds one.
class NoVisibleAmpersand : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(object);
    if (!dialog) return false;
    const std::string name = dialog->objectName().toStdString();
    if (dialog->windowTitle().contains(u'&'))
      ADD_FAILURE() << "dialog " << name << " has the title \"" << dialog->windowTitle().toStdString() << "\"";
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->isHidden() || label->objectName().startsWith("qt_msgbox_")) continue;
      const bool rich = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
      if (rich) continue;
      if (label->text().contains(u'&') && !label->buddy())
        ADD_FAILURE() << "dialog " << name << " shows the label \"" << label->text().toStdString() << "\"";
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  NoVisibleAmpersand check;
  app.installEventFilter(&check);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
