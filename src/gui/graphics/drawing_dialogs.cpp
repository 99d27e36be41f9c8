// The forms of the Drawing window's small modal dialogs.
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "graphics/drawing_dialogs.h"
#include "gui/graphics/drawing_window.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "platform/runtime_error.h"

namespace zk::gui {

namespace {

// A 13-pixel Liberation Mono font shared by every list and heading in these dialogs; the Drawing
// window's status panels build the same font separately.
QFont Mono() {
  QFont f("Liberation Mono");
  f.setPixelSize(13);
  return f;
}

QListWidget* List(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  l->setFont(Mono());
  return l;
}

// OK and Cancel; OK asks `accept` whether the dialog may close.
QDialogButtonBox* Buttons(QDialog& d, std::function<bool()> accept) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  // The slot captures d by reference, which holds because the box is d's child and its connections
  // go with it. If accept throws, RunGuarded deals with it, ok stays false and the dialog stays
  // open.
  QObject::connect(box, &QDialogButtonBox::accepted, &d, [&d, accept] {
    bool ok = false;
    RunGuarded([&] { ok = accept(); });
    if (ok) d.accept();
  });
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  return box;
}

// Generic list picker: Rows is any range whose elements convert to std::string. index is in/out.
// It preselects a row and is overwritten only on OK or double-click, so Cancel leaves it as it
// was. With no current row it is written as -1.
template <class Rows>
bool RunList(const char* caption, const char* heading, const Rows& rows, int& index, const char* name) {
  QDialog d;
  d.setObjectName(name);
  d.setWindowTitle(CaptionText(caption));
  auto* col = new QVBoxLayout(&d);
  auto* head = new QLabel(heading, &d);
  head->setFont(Mono());
  col->addWidget(head);
  QListWidget* list = List(&d, "LB1");
  for (const auto& r : rows) list->addItem(FromCp1252(std::string(r)));
  list->setCurrentRow(index);
  col->addWidget(list);
  col->addWidget(Buttons(d, [] { return true; }));
  // A double-click accepts directly without going through Buttons; that is harmless because the OK
  // check here always returns true.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
  d.resize(460, 320);
  if (d.exec() != QDialog::Accepted) return false;
  index = list->currentRow();
  return true;
}

bool RunFSelect(Dialog& dialog) {
  // The cast assumes the dialog passed is a TFSelect, the name this runner is paired with in
  // RegisterDrawingDialogs. The same holds for each runner below.
  auto& f = static_cast<TFSelect&>(dialog);
  return RunList("Set Drawn-Line Font Code", TFSelect::kHeading, TFSelect::Rows, f.ItemIndex, "FSelect");
}

bool RunLSelect(Dialog& dialog) {
  auto& l = static_cast<TLSelect&>(dialog);
  return RunList("Set line code", TLSelect::kHeading, TLSelect::Rows, l.ItemIndex, "LSelect");
}

bool RunATFrm(Dialog& dialog) {
  auto& a = static_cast<TATFrm&>(dialog);
  QDialog d;
  d.setObjectName("ATFrm");
  d.setWindowTitle(CaptionText("Select Angle of Text"));
  auto* col = new QVBoxLayout(&d);
  col->addWidget(new QLabel(TATFrm::kNote1, &d));
  col->addWidget(new QLabel(TATFrm::kNote2, &d));
  QRadioButton* choice[2];
  for (int i = 0; i < 2; ++i) {
    choice[i] = new QRadioButton(TATFrm::Choices[static_cast<std::size_t>(i)], &d);
    col->addWidget(choice[i]);
  }
  // Any ItemIndex other than 1, including -1, starts with the first choice checked.
  choice[a.ItemIndex == 1 ? 1 : 0]->setChecked(true);
  col->addWidget(Buttons(d, [] { return true; }));
  const bool ok = d.exec() == QDialog::Accepted;
  // The choice is written back whether the dialog was accepted or cancelled; only the return value
  // tells the two apart.
  a.ItemIndex = choice[1]->isChecked() ? 1 : 0;
  return ok;
}

bool RunMovNumFrm(Dialog& dialog) {
  auto& m = static_cast<TMovNumFrm&>(dialog);
  QDialog d;
  d.setObjectName("MovNumFrm");
  d.setWindowTitle(CaptionText(TMovNumFrm::kCaption));
  auto* col = new QVBoxLayout(&d);
  auto* x = new QLineEdit(&d);
  x->setObjectName("Edit1");
  auto* y = new QLineEdit(&d);
  y->setObjectName("Edit2");
  auto* xLabel = new QLabel(&d);
  SetPrompt(*xLabel, "X value =", x);
  auto* yLabel = new QLabel(&d);
  SetPrompt(*yLabel, "Y value =", y);
  col->addWidget(xLabel);
  col->addWidget(x);
  col->addWidget(yLabel);
  col->addWidget(y);
  // Builds a titled pair of radio buttons and returns the second. A checked value of 1 selects it,
  // and any other value selects the first, so the second button's state alone gives the 0/1
  // result.
  auto group = [&](const char* title, const char* a, const char* b, int checked) {
    auto* g = new QGroupBox(title, &d);
    auto* gl = new QVBoxLayout(g);
    auto* ra = new QRadioButton(a, g);
    auto* rb = new QRadioButton(b, g);
    gl->addWidget(ra);
    gl->addWidget(rb);
    (checked == 1 ? rb : ra)->setChecked(true);
    col->addWidget(g);
    return rb;
  };
  QRadioButton* relative = group("Type of movement", "Absolute (move to specified location)",
                                 "Relative (move by specified distance)", m.MovementType);
  QRadioButton* graph = group("Coordinate system", "Frame (coordinates rel to bottom left page corner, inches)",
                              "Graph (coordinates of currently defined graph)", m.CoordinateSystem);
  // On OK the edits, as Cp1252, and both choices are copied into m before Button1Click decides
  // whether the dialog may close. A refused OK therefore still leaves m holding what was typed.
  auto* box = Buttons(d, [&] {
    m.Edit1 = ToCp1252(x->text());
    m.Edit2 = ToCp1252(y->text());
    m.MovementType = relative->isChecked() ? 1 : 0;
    m.CoordinateSystem = graph->isChecked() ? 1 : 0;
    return m.Button1Click();
  });
  // A HelpRole button neither accepts nor rejects the dialog, so Button3Click runs with the dialog
  // still open.
  QPushButton* help = box->addButton("Help", QDialogButtonBox::HelpRole);
  QObject::connect(help, &QPushButton::clicked, &d, [&m] { RunGuarded([&m] { m.Button3Click(); }); });
  col->addWidget(box);
  return d.exec() == QDialog::Accepted;
}

// The list takes the Delete key for its slot.
class SlotList : public QListWidget {
 public:
  SlotList(TFontFrm& f, QWidget* parent) : QListWidget(parent), f_(f) {}
  std::function<void()> Changed;

 protected:
  // The current row is stored in ItemIndex before LB1KeyDownDelete runs. Changed refills the list
  // afterwards even when the guarded call failed. Every other key gets the normal list handling.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Delete) {
      RunGuarded([this] {
        f_.ItemIndex = currentRow();
        f_.LB1KeyDownDelete();
      });
      if (Changed) Changed();
      return;
    }
    QListWidget::keyPressEvent(e);
  }

 private:
  TFontFrm& f_;
};

bool RunFontFrm(Dialog& dialog) {
  auto& f = static_cast<TFontFrm&>(dialog);
  QDialog d;
  d.setObjectName("FontFrm");
  d.setWindowTitle(CaptionText(TFontFrm::kCaption));
  auto* col = new QVBoxLayout(&d);
  auto* list = new SlotList(f, &d);
  list->setObjectName("LB1");
  list->setFont(Mono());
  // clear() drops the selection, so the row to select again is read from f.ItemIndex first. The
  // controller's handlers therefore decide which row stays current after a change.
  auto fill = [&] {
    const int row = f.ItemIndex;
    list->clear();
    for (const auto& item : f.Items) list->addItem(FromCp1252(item));
    list->setCurrentRow(row);
  };
  list->Changed = fill;
  fill();
  col->addWidget(list);
  auto* change = new QPushButton("Change Definition", &d);
  change->setObjectName("Button3");
  // The button and a double-click share the same steps: sync the row, let Button3Click change the
  // slot, then redraw the list from f.Items.
  auto edit = [&] {
    RunGuarded([&] {
      f.ItemIndex = list->currentRow();
      f.Button3Click();
    });
    fill();
  };
  QObject::connect(change, &QPushButton::clicked, &d, edit);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &d, edit);
  col->addWidget(change);
  // On OK the current row is copied once more, and Button1Click decides whether the dialog may
  // close.
  col->addWidget(Buttons(d, [&] {
    f.ItemIndex = list->currentRow();
    return f.Button1Click();
  }));
  d.resize(480, 460);
  return d.exec() == QDialog::Accepted;
}

}  // namespace

// Each name pairs a dialog class with the runner whose static_cast expects that class.
void RegisterDrawingDialogs() {
  RegisterDialog("TFSelect", &RunFSelect);
  RegisterDialog("TLSelect", &RunLSelect);
  RegisterDialog("TATFrm", &RunATFrm);
  RegisterDialog("TMovNumFrm", &RunMovNumFrm);
  RegisterDialog("TFontFrm", &RunFontFrm);
}

}  // namespace zk::gui
