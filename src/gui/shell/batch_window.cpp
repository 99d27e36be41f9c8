/*
 * Mirrors a TBatFrm controller in Qt widgets and lets the user edit its script and parameters.
 * Every button and menu handler calls the controller first and then Refresh, which copies the
 * controller's flags, memo text, scan selection and parameters into the widgets, so the controller
 * keeps all the state. Typed text flows back only through PushEdits, which OK runs before
 * EditOKClick, and through the grid's cellChanged handler. MemoPosition turns the controller's
 * byte offsets into memo positions for the selection, and RunRunImmediateDialog shows a modal
 * picker for a TRunImmFrm that writes back only when accepted.
 */
#include "gui/shell/batch_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <functional>

#include "gui/form_view.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "shell/batch_window.h"

namespace zk::gui {

// Walks the text until the CR LF counted offset is reached, adding memo characters on the way. For
// example, with utf8 set, a four-byte sequence followed by "x" and an offset of 5 gives 2 for the
// sequence plus 1 for the x, so 3. An offset inside a sequence counts that whole character, and an
// offset of zero or less returns 0.
int MemoPosition(std::string_view text, int offset, bool utf8) {
  int position = 0;
  std::int64_t at = 0;  // the offset of byte i, every line end counted as CR LF
  for (std::size_t i = 0; i < text.size() && at < offset;) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // One newline in the memo for each line end: its CR, or an LF or CR alone.
      const bool lone = IsLoneLineEnd(text, i);
      // By the rule above, a CR that begins a pair takes the newline and one offset, and the LF
      // after it adds one offset and no character, so the pair counts two offsets like a lone line
      // end.
      if (lone || c == '\r') ++position;
      at += lone ? 2 : 1;
      ++i;
      continue;
    }
    // A length of 0 is raised to 1 so the loop always advances; a four-byte sequence needs a
    // surrogate pair in the memo's 16-bit text.
    const std::size_t length = utf8 ? std::max<std::size_t>(1, Utf8SequenceLength(text, i)) : 1;
    position += length == 4 ? 2 : 1;
    at += static_cast<std::int64_t>(length);
    i += length;
  }
  return position;
}

namespace {

// Row 0 holds the non-editable "Parameter" heading; rows 1 to 8 hold the parameters labelled %1 to
// %8.
constexpr int kGridRows = 9;

class BatchWindow : public QtFormView {
 public:
  // The script's letters as the file holds them: UTF-8, or Windows-1252.
  QString ScriptText(std::string_view text) const {
    if (!form_.ScriptUtf8) return FromCp1252(text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }

  // Builds every widget at fixed positions and ends with Refresh, which also creates the grid's
  // items; PushEdits and the cellChanged handler read those items without a null check.
  BatchWindow(TBatFrm& form, QMainWindow* window) : QtFormView(form, window), form_(form) {
    auto* client = new QWidget(window);
    window->setCentralWidget(client);
    window->move(92, 97);
    window->resize(481, 259);

    run_ = Button(client, "RunButton", "Run", 56, 57, [this] { form_.RunButtonClick(); });
    step_ = Button(client, "StepButton", "Step", 128, 57, [this] { form_.StepButtonClick(); });
    ok_ = Button(client, "EditOK", "OK", 216, 57, [this] {
      PushEdits();
      form_.EditOKClick();
    });
    // Clearing shownText_ makes the Refresh that Button runs after this handler compare the
    // restored text against an empty string and rewrite the memo.
    cancel_ = Button(client, "CanButton", "Cancel", 280, 49, [this] {
      form_.CanButtonClick();
      shownText_.clear();  // the memo shows what was typed: put the restored text back
    });

    memo_ = new QPlainTextEdit(client);
    memo_->setObjectName("Memo1");
    QFont courier("Courier New", 8);
    courier.setStyleHint(QFont::TypeWriter);
    memo_->setFont(courier);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scan position stays visible while the memo has no focus.
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    memo_->setPalette(palette);

    grid_ = new QTableWidget(kGridRows, 2, client);
    grid_->setObjectName("StringGrid1");
    grid_->setGeometry(24, 32, 377, 145);
    grid_->setColumnWidth(0, 64);
    grid_->setColumnWidth(1, 290);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Takes only user edits of a parameter value: Refresh blocks the grid's signals while filling
    // cells, and column 0, row 0 and a memo edit are ignored. Parameters grows so the row's index
    // exists, and the stored bytes go to ToFileName along with the new text.
    QObject::connect(grid_, &QTableWidget::cellChanged, grid_, [this](int row, int column) {
      if (column != 1 || row < 1 || !form_.EditingActive || form_.EditingMemo) return;
      if (form_.Parameters.size() <= static_cast<std::size_t>(row)) form_.Parameters.resize(static_cast<std::size_t>(row) + 1);
      std::string& value = form_.Parameters[static_cast<std::size_t>(row)];
      value = ToFileName(grid_->item(row, 1)->text(), value);
    });

    // The 32-pixel top margin keeps the button row clear and the stretch pushes the memo to the
    // bottom; the grid is placed by hand over the same area, and the controller's visibility flags
    // decide which shows.
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 32, 0, 0);
    layout->addStretch();
    layout->addWidget(memo_);
    memo_->setFixedHeight(173);

    QMenuBar* bar = window->menuBar();
    QMenu* file = bar->addMenu("File");
    file->setObjectName("File1");
    Item(file, "Open1", "Open", 0, [this] { form_.Open1Click(); });
    Item(file, "Save1", "Save", 0, [this] { form_.Save1Click(); });
    Item(file, "RunImmediate1", "Run Immediate", Qt::Key_F8, nullptr);
    edit_ = bar->addMenu("Edit");
    edit_->setObjectName("Edit1");
    Item(edit_, "Commands1", "Commands", 0, [this] { form_.Commands1Click(); });
    Item(edit_, "Parameters1", "Parameters", 0, [this] { form_.Parameters1Click(); });
    Item(bar, "Reset1", "Reset", 0, [this] { form_.Reset1Click(); });
    Item(bar, "HideRunZKS1", "HideRunZKS", 0, [this] { form_.HideRunZKS1Click(); });
    Item(bar, "GetFormulas1", "GetFormulas", 0, [this] { form_.GetFormulas1Click(); });
    Item(bar, "Help1", "Help", 0, [this] { form_.Help1Click(); });
    Refresh();
  }

  // The memo text must be in place before the selection is clamped to the document's length.
  void Refresh() override {
    run_->setEnabled(form_.RunButtonEnabled);
    step_->setEnabled(form_.StepButtonEnabled);
    ok_->setEnabled(form_.EditOKEnabled);
    cancel_->setEnabled(form_.CanButtonEnabled);
    edit_->setEnabled(form_.Edit1Enabled);
    memo_->setReadOnly(form_.Memo1ReadOnly);
    memo_->setVisible(form_.Memo1Visible);
    grid_->setVisible(form_.StringGrid1Visible);
    // The text is set again only when it changed (an open edit keeps its cursor).
    if (form_.Memo1Text != shownText_) {
      shownText_ = form_.Memo1Text;
      // Every line end a newline, the one after the last line none.
      std::string_view t = shownText_;
      // For example "a\r\nb\r\n" becomes "a\r\nb" and then "a\nb", so the memo has no empty last
      // line.
      if (t.ends_with("\r\n")) t.remove_suffix(2);
      else if (t.ends_with('\n') || t.ends_with('\r')) t.remove_suffix(1);
      QString text = ScriptText(t);
      // CR LF is replaced before a lone CR; the other order would turn each CR LF into two
      // newlines.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      text.replace(QChar('\r'), QChar('\n'));
      memo_->setPlainText(text);
    }
    // The selection shows the scan position only while the memo is read-only; during an edit the
    // user's cursor is left alone.
    if (form_.Memo1ReadOnly) {
      QTextCursor cursor(memo_->document());
      // characterCount includes the final paragraph separator, so this is the last valid cursor
      // position; offsets past the text, such as one at the stripped trailing line end, are
      // clamped to it.
      const int length = memo_->document()->characterCount() - 1;
      const bool utf8 = form_.ScriptUtf8;
      const int start = std::min(MemoPosition(shownText_, form_.Memo1SelStart, utf8), length);
      const int stop = std::min(MemoPosition(shownText_, form_.Memo1SelStart + form_.Memo1SelLength, utf8), length);
      cursor.setPosition(start);
      cursor.setPosition(stop, QTextCursor::KeepAnchor);
      memo_->setTextCursor(cursor);
      memo_->ensureCursorVisible();
    }
    // Without the blocker, each setText below would fire cellChanged and could write the displayed
    // text back into Parameters.
    QSignalBlocker block(grid_);
    for (int row = 0; row < kGridRows; ++row) {
      // QString::arg fills the %1 of "%%1", so row 3 is labelled "%3".
      const QString label = row == 0 ? QStringLiteral("Parameter") : QStringLiteral("%%1").arg(row);
      SetCell(row, 0, label, false);
      const std::string value = static_cast<std::size_t>(row) < form_.Parameters.size()
                                    ? form_.Parameters[static_cast<std::size_t>(row)]
                                    : std::string();
      // The parameters are command-line arguments and paths: the file system's bytes.
      SetCell(row, 1, FromFileName(value), row > 0);
    }
  }

 private:
  // Creates the item on first use and later only rewrites it; a non-editable cell is not
  // selectable either.
  void SetCell(int row, int column, const QString& text, bool editable) {
    QTableWidgetItem* item = grid_->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      grid_->setItem(row, column, item);
    }
    item->setText(text);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
  }

  // What the user typed reaches the controller before OK.
  void PushEdits() {
    if (!form_.EditingActive) return;
    if (form_.EditingMemo) {
      // A UTF-8 script stays UTF-8, so every letter typed is kept.
      const QString typed = memo_->toPlainText();
      // toStdString yields UTF-8; a Windows-1252 script has its text converted back to that
      // encoding.
      form_.SetMemoText(form_.ScriptUtf8 ? typed.toStdString() : ToCp1252(typed));
    } else {
      grid_->setCurrentIndex(QModelIndex());  // commits an open cell editor
      // Committing the editor fires cellChanged for its cell; this loop then rewrites rows 1 to 8
      // anyway, growing Parameters to at least 9 entries.
      for (int row = 1; row < kGridRows; ++row) {
        if (form_.Parameters.size() <= static_cast<std::size_t>(row)) form_.Parameters.resize(static_cast<std::size_t>(row) + 1);
        std::string& value = form_.Parameters[static_cast<std::size_t>(row)];
        value = ToFileName(grid_->item(row, 1)->text(), value);
      }
    }
  }

  // Places the button in the top row at the given x, 25 high, and runs Refresh after the handler
  // so the widgets follow the controller.
  QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int width,
                      std::function<void()> handler) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(left, 0, width, 25);
    QObject::connect(button, &QPushButton::clicked, button, Guarded([this, handler = std::move(handler)] {
      handler();
      Refresh();
    }));
    return button;
  }

  // A key of 0 means no shortcut and an empty handler means no connection; parent may be a menu or
  // the menu bar itself.
  void Item(QWidget* parent, const char* name, const char* caption, int key, std::function<void()> handler) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    if (key) action->setShortcut(QKeySequence(key));
    if (handler)
      QObject::connect(action, &QAction::triggered, action, Guarded([this, handler = std::move(handler)] {
        handler();
        Refresh();
      }));
    parent->addAction(action);
  }

  TBatFrm& form_;
  QPushButton* run_ = nullptr;
  QPushButton* step_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QMenu* edit_ = nullptr;
  // The controller text last given to the memo, raw with its line ends; Refresh compares against
  // it and maps selection offsets through it.
  std::string shownText_;
};

// Returns false for any other dialog type and on cancel; the TRunImmFrm fields change only on
// accept. The dialog lives on the stack and runs modally, so the [&] lambda below may use the
// locals.
bool RunRunImmediateDialog(Dialog& d) {
  auto* imm = dynamic_cast<TRunImmFrm*>(&d);
  if (!imm) return false;
  QDialog dialog(QApplication::activeWindow());
  dialog.setObjectName("RunImmFrm");
  dialog.setWindowTitle(CaptionText(imm->Caption()));
  dialog.resize(289, 210);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setObjectName("Button1");
  ok->setGeometry(24, 16, 65, 25);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", &dialog);
  cancel->setObjectName("Button2");
  cancel->setGeometry(192, 16, 65, 25);
  // The simple combo box: an edit field over a list that is always open.
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("ComboBox1");
  edit->setGeometry(8, 64, 265, 22);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("ComboBox1List");
  list->setGeometry(8, 86, 265, 91);
  // The entries are paths: the file system's bytes.
  for (const auto& entry : imm->ComboBox1Items) list->addItem(FromFileName(entry));
  // A negative index leaves no row current; the signal link comes after this, so the initial
  // selection cannot overwrite the text set next.
  if (imm->ComboBox1ItemIndex >= 0) list->setCurrentRow(imm->ComboBox1ItemIndex);
  edit->setText(FromFileName(imm->ComboBox1Text));
  QObject::connect(list, &QListWidget::currentTextChanged, edit, &QLineEdit::setText);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem* item) {
    edit->setText(item->text());
    dialog.accept();
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return false;
  // currentRow is -1 when no entry is current; the >= 0 test below keeps the cast value of -1 from
  // being used as an index.
  imm->ComboBox1ItemIndex = list->currentRow();
  // An entry taken as it stands keeps its bytes; a typed one is the text's.
  const std::size_t row = static_cast<std::size_t>(imm->ComboBox1ItemIndex);
  imm->ComboBox1Text = ToFileName(
      edit->text(), imm->ComboBox1ItemIndex >= 0 && row < imm->ComboBox1Items.size() ? imm->ComboBox1Items[row]
                                                                                      : imm->ComboBox1Text);
  return true;
}

}  // namespace

// Returns null for any form that is not a TBatFrm.
std::unique_ptr<FormView> MakeBatchWindow(Form& form) {
  auto* bat = dynamic_cast<TBatFrm*>(&form);
  if (!bat) return nullptr;
  return std::make_unique<BatchWindow>(*bat, new QMainWindow);
}

void RegisterRunImmediateDialog() { RegisterDialog("TRunImmFrm", &RunRunImmediateDialog); }

}  // namespace zk::gui
