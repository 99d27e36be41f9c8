/*
 * Builds and runs the modal Qt boxes for the series chooser and the tree chooser, and registers
 * them under their form type names. Each run function casts the generic Dialog to its form, copies
 * the form's fields into widgets, runs the box with exec(), and returns true only when OK closed
 * it. While the series box is open, its drop-down and its Tree view button call back into the
 * form, so ComboText is passed both ways during the run. The tree box turns the form's node tree
 * into items and reports the chosen item as a path of child indices.
 */
#include "gui/data/series_chooser_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/series_choosers.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"

namespace zk::gui {

namespace {

// The TypeWriter style hint lets Qt fall back to another fixed-pitch face when Courier New is not
// installed.
QFont FixedFont() {
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// The drop-down list asks the chooser for the matches of the typed pattern each
// time it opens.
class ChooserCombo : public QComboBox {
 public:
  ChooserCombo(TSerFrm& form, QWidget* parent) : QComboBox(parent), form_(form) {}

  // The typed pattern goes to the form before the drop-down handler runs, so ComboItems holds its
  // matches; the list is then rebuilt from them and the typed text is put back so refilling does
  // not replace what the user wrote.
  void showPopup() override {
    RunGuarded([this] {
      const QString typed = currentText();
      form_.ComboText = ToCp1252(typed);
      form_.ComboBox1DropDown();
      clear();
      for (const std::string& item : form_.ComboItems) addItem(FromCp1252(item));
      setEditText(typed);
    });
    // The popup opens after the refill, so it shows the new items.
    QComboBox::showPopup();
  }

 private:
  TSerFrm& form_;
};

// Returns false without showing anything when the dialog is not a TSerFrm. The box is a local, and
// every widget is its child, so all of them go when the function returns.
bool RunSeriesChooser(Dialog& dialog) {
  auto* form = dynamic_cast<TSerFrm*>(&dialog);
  if (!form) return false;
  QDialog box(QApplication::activeWindow());
  box.setObjectName("SerFrm");
  box.setWindowTitle(CaptionText(form->Caption));
  // Without border buttons the box ends only through its buttons or the Esc key, which QDialog
  // turns into reject().
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto* label = new QLabel(&box);
  label->setObjectName("Label1");
  label->setTextFormat(Qt::PlainText);
  auto* combo = new ChooserCombo(*form, &box);
  combo->setObjectName("ComboBox1");
  SetPrompt(*label, form->Label1, combo);
  combo->setEditable(true);
  // NoInsert keeps Enter from adding the typed text to the list; the text is read back with
  // currentText() instead.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setFont(FixedFont());
  combo->setMinimumWidth(361);
  combo->setEditText(FromCp1252(form->ComboText));
  // Pre-selected, so typing replaces the previous pattern.
  combo->lineEdit()->selectAll();

  auto* ok = new QPushButton("OK", &box);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", &box);
  cancel->setObjectName("Button2");
  auto* tree = new QPushButton("Tree view", &box);
  tree->setObjectName("Button3");
  // Not auto-default, so Enter goes on triggering OK even after this button has had focus.
  tree->setAutoDefault(false);

  // OK copies the edit text into the form before accepting. Cancel writes nothing back itself.
  QObject::connect(ok, &QPushButton::clicked, &box, [&] {
    form->ComboText = ToCp1252(combo->currentText());
    box.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
  // Tree view hands the current text to the form, lets Button3Click change it, and shows the
  // result; the box stays open.
  QObject::connect(tree, &QPushButton::clicked, &box, Guarded([&] {
    form->ComboText = ToCp1252(combo->currentText());
    form->Button3Click();
    combo->setEditText(FromCp1252(form->ComboText));
  }));

  auto* layout = new QVBoxLayout(&box);
  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(combo, 1);
  layout->addLayout(top);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(tree);
  layout->addLayout(buttons);
  box.resize(472, 81);
  combo->setFocus();
  // The lambdas capture locals by reference; this stays valid because exec() returns before those
  // locals go.
  return box.exec() == QDialog::Accepted;
}

// Depth first: each child of node becomes a child item of parent, with its whole subtree added
// before its next sibling, so the item order matches Children.
void AddTreeItems(QTreeWidgetItem* parent, const DsfTreeNode& node) {
  for (const DsfTreeNode& child : node.Children) {
    auto* item = new QTreeWidgetItem(parent, QStringList(FromCp1252(child.Name)));
    AddTreeItems(item, child);
  }
}

// Walks up to the top item, putting each item's index under its parent at the front; the top item
// adds nothing. Example: the third child of the top item's second child gives {1, 2}, and the top
// item alone gives an empty path.
std::vector<std::size_t> IndicesOf(QTreeWidgetItem* item) {
  std::vector<std::size_t> path;
  while (item && item->parent()) {
    path.insert(path.begin(), static_cast<std::size_t>(item->parent()->indexOfChild(item)));
    item = item->parent();
  }
  return path;
}

// Same pattern as RunSeriesChooser: returns false for a dialog that is not a TTVfrm, and otherwise
// shows the form's tree and reports the chosen node.
bool RunTreeChooser(Dialog& dialog) {
  auto* form = dynamic_cast<TTVfrm*>(&dialog);
  if (!form) return false;
  QDialog box(QApplication::activeWindow());
  box.setObjectName("TVfrm");
  box.setWindowTitle(CaptionText(form->Caption));

  auto* tree = new QTreeWidget(&box);
  tree->setObjectName("TV1");
  tree->setHeaderHidden(true);
  tree->setIndentation(19);
  // The form's TV1 node is the single top-level item, so index paths start below it.
  auto* root = new QTreeWidgetItem(tree, QStringList(FromCp1252(form->TV1.Name)));
  AddTreeItems(root, form->TV1);
  root->setExpanded(true);

  auto* ok = new QPushButton("OK", &box);
  ok->setObjectName("Button1");
  auto* cancel = new QPushButton("Cancel", &box);
  cancel->setObjectName("Button2");
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);

  auto* layout = new QVBoxLayout(&box);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // The buttons sit above the tree, and the tree takes any spare height.
  layout->addWidget(tree, 1);
  box.resize(580, 375);

  // The choice is recorded whether the box was accepted or cancelled; only the return value tells
  // the two apart.
  const bool accepted = box.exec() == QDialog::Accepted;
  QTreeWidgetItem* current = tree->currentItem();
  // A current item that is not selected counts as no choice, and SelectedNode is reset.
  if (current && current->isSelected())
    form->SelectedNode = IndicesOf(current);
  else
    form->SelectedNode.reset();
  return accepted;
}

}  // namespace

// Each name maps a dialog of that form type to its run function.
void RegisterSeriesChooserForms() {
  RegisterDialog("TSerFrm", &RunSeriesChooser);
  RegisterDialog("TTVfrm", &RunTreeChooser);
}

}  // namespace zk::gui
