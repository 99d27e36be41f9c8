/*
 * Builds the Qt main window for the worksheet controller TWkFrm and keeps the two in step in both
 * directions. Widget events such as clicks, typed text, cell moves, scrolls and menu commands call
 * the controller's handlers. The controller calls back through the TWkFrmView overrides, which
 * re-read its fields into the widgets. The grid is one model over the controller's cell text,
 * shown by two views: a fixed view for columns 0 and 1, and the scrolling SG1 view for the rest.
 * Guard flags (Quiet, opening_, closing_, scrolling_) separate the window's own changes from the
 * user's, so those changes are not reported back.
 */
#include "gui/data/worksheet_window.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "data/column_selection.h"
#include "data/worksheet.h"
#include "data/worksheet_menu.h"
#include "data/worksheet_extensions.h"
#include "gui/form_view.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "platform/ui.h"

namespace zk::gui {

namespace {

QFont FixedFont() {
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

// autoFillBackground paints the Window palette role, which is set to white here, so the label
// shows as a white field.
QLabel* WhiteLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setFont(FixedFont());
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setColor(QPalette::Window, Qt::white);
  label->setPalette(p);
  return label;
}

// Grid coordinates as the controller counts them: model row r is grid row r + 1
// (grid row 0 holds the headers), model column c is grid column c.
class GridModel : public QAbstractTableModel {
 public:
  GridModel(TWkFrm& wk, QObject* parent) : QAbstractTableModel(parent), wk_(wk) {}

  // One row fewer than the grid, because grid row 0 is the header: with kGridRows 5 the model has
  // rows 0 to 3 for grid rows 1 to 4. Child indexes get no rows, as a flat table needs.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : TWkFrm::kGridRows - 1; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : TWkFrm::kGridColumns; }

  QVariant data(const QModelIndex& index, int role) const override {
    // Other roles return an empty QVariant, so font, colour and alignment come from the view.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return Text(index.column(), index.row() + 1);
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // A column header is grid row 0 of that column; a row header is grid column 0 of that row.
    return orientation == Qt::Horizontal ? Text(section, 0) : Text(0, section + 1);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Columns 0 and 1 are never editable, and no column is while the controller is not editing.
    if (wk_.GridEditing && index.column() >= 2) f |= Qt::ItemIsEditable;
    return f;
  }

  // The index is ignored: the controller writes into its own current cell, and the view changes
  // that cell only when the controller agrees.
  bool setData(const QModelIndex&, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    wk_.SG1SetEditText(ToCp1252(value.toString()));
    return true;
  }

 private:
  // One buffer is reused for every call; it is mutable because data() is const, and it is cleared
  // first because AppendCellText appends to it.
  QString Text(int gridCol, int gridRow) const {
    buffer_.clear();
    wk_.AppendCellText(buffer_, gridCol, gridRow);
    return FromCp1252(buffer_);
  }

  TWkFrm& wk_;
  mutable std::string buffer_;
};

class WorksheetWindow;

// Moves of the current cell ask the controller first: a refused commit keeps
// the cursor where it is.
class GridSelectionModel : public QItemSelectionModel {
 public:
  GridSelectionModel(QAbstractItemModel* model, WorksheetWindow& window) : QItemSelectionModel(model), window_(window) {}
  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
  // Set by the controller's own moves, which need no asking.
  bool Quiet = false;

 private:
  WorksheetWindow& window_;
};

// The cell editor: what is typed reaches the controller at once, and Esc puts
// the stored value back instead of closing the editor.
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(TWkFrm& wk, QObject* parent) : QStyledItemDelegate(parent), wk_(wk) {}

  // textEdited fires only for the user's typing, not for setText, so refreshing the editor from
  // the controller does not echo back.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName("InplaceEdit");
    edit->setFrame(false);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) {
      RunGuarded([&] { wk_.SG1SetEditText(ToCp1252(text)); });
    });
    return edit;
  }

  // The editor text comes from the controller's current cell, not from the model index.
  void setEditorData(QWidget* editor, const QModelIndex&) const override {
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(FromCp1252(wk_.CurrentCellText()));
    edit->selectAll();
  }

  // Nothing is committed at close, because every keystroke has already reached the controller
  // through textEdited.
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

  // Thousands of cells a frame: the text straight onto the cell, without the
  // style's item layout.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool marked = option.state & QStyle::State_Selected;
    if (marked) painter->fillRect(option.rect, option.palette.highlight());
    painter->setPen(marked ? option.palette.highlightedText().color() : option.palette.text().color());
    // Inset by 2 pixels on each side, with no elision; drawText clips long text at the cell edge.
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data().toString());
    // The dotted frame marks the focused cell and is drawn after the text, so it lies on top.
    if (option.state & QStyle::State_HasFocus) {
      QPen pen(option.palette.text().color());
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape) {
        // 27 is Esc's character code, passed to the controller as a key press. The editor then
        // shows the value the controller now holds, and the event is swallowed so the editor stays
        // open.
        RunGuarded([&] { wk_.SG1KeyPress(27); });
        if (auto* edit = qobject_cast<QLineEdit*>(object)) edit->setText(FromCp1252(wk_.CurrentCellText()));
        return true;
      }
      // Tab moves along the row as the arrow keys do, never out of the grid.
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // parent() is the view the delegate was created for, so the substitute arrow key drives
        // that view's move.
        if (auto* view = qobject_cast<QWidget*>(parent())) {
          QKeyEvent move(QEvent::KeyPress, key->key() == Qt::Key_Tab ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
          QApplication::sendEvent(view, &move);
        }
        return true;
      }
      // Moves are the grid's: the controller decides whether the cell may be left.
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          // Returning false here skips the base filter, which would commit and close the editor on
          // Return or Enter. These keys go on past the filter instead, so the view can move the
          // current cell.
          return false;
        default:
          break;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  TWkFrm& wk_;
};

class GridView : public QTableView {
 public:
  explicit GridView(QWidget* parent) : QTableView(parent) {}
  std::function<void()> OnEscape;
  std::function<void()> OnEditorClosed;
  std::function<void(const QModelIndex&)> OnCurrentChanged;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Esc with no editor open goes to the window's handler instead of the view's default.
    if (event->key() == Qt::Key_Escape && OnEscape) {
      OnEscape();
      return;
    }
    // Enter moves down, as the editor does not take it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
      // Clamped at the last model row, so Enter on the bottom row stays put. The move goes through
      // the selection model, so the controller may refuse it.
      const QModelIndex next = model()->index(std::min(currentIndex().row() + 1, model()->rowCount() - 1),
                                              currentIndex().column());
      selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
      return;
    }
    QTableView::keyPressEvent(event);
  }

  // A drag that leaves the grid (over the fixed columns, say) goes on marking
  // the cells along that edge, and the grid scrolls a column or a row at a
  // time toward the pointer while it stays outside. The view's own scrolling
  // during a drag follows a pointer position of its own and is off meanwhile.
  void mousePressEvent(QMouseEvent* event) override {
    // Edge scrolling applies only to the left button in range-marking mode (ContiguousSelection).
    dragging_ = event->button() == Qt::LeftButton && selectionMode() == QAbstractItemView::ContiguousSelection;
    if (dragging_) setAutoScroll(false);
    QTableView::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
      if (dragging_) StopEdgeScroll();  // the release went elsewhere
      QTableView::mouseMoveEvent(event);
      return;
    }
    const QRect area = viewport()->rect();
    const QPointF at = event->position();
    // Each axis gets -1, 0 or 1 for the side of the viewport the pointer has passed. Example: x =
    // -20 on a viewport starting at 0 gives edgeX_ = -1.
    edgeX_ = at.x() < area.left() ? -1 : at.x() > area.right() ? 1 : 0;
    edgeY_ = at.y() < area.top() ? -1 : at.y() > area.bottom() ? 1 : 0;
    // The marking point is the pointer pulled back onto the viewport, so the cells along the edge
    // it left get marked.
    edgePoint_ = QPointF(std::clamp<qreal>(at.x(), area.left(), area.right()),
                         std::clamp<qreal>(at.y(), area.top(), area.bottom()));
    edgeModifiers_ = event->modifiers();
    if (edgeX_ || edgeY_) {
      // The timer starts only when it is not already running, so steady moves outside do not
      // restart its interval.
      if (!edgeTimer_.isActive()) edgeTimer_.start(kEdgeScrollMs, this);
    } else {
      edgeTimer_.stop();
    }
    // Marking goes through the base class with the clamped point instead of the real one.
    MarkTo(edgePoint_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    StopEdgeScroll();
    QTableView::mouseReleaseEvent(event);
  }
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != edgeTimer_.timerId()) {
      QTableView::timerEvent(event);
      return;
    }
    // If the drag has ended, the grid is hidden, or the mode changed since the timer started, edge
    // scrolling stops.
    if (!dragging_ || !isVisible() || selectionMode() != QAbstractItemView::ContiguousSelection) {
      StopEdgeScroll();
      return;
    }
    // Positions before the step, compared afterwards to detect the end.
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    StepScroll(horizontalScrollBar(), horizontalHeader(), edgeX_);
    StepScroll(verticalScrollBar(), verticalHeader(), edgeY_);
    MarkTo(edgePoint_);
    // At the grid's end there is nothing more to scroll to.
    if (x == horizontalScrollBar()->value() && y == verticalScrollBar()->value()) edgeTimer_.stop();
  }

  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // The hint is replaced with NoHint, so closing an editor never moves to another cell or
    // reverts data by itself; moves stay the controller's decision.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    (void)hint;
    // Lets the window reopen the editor, since in editing mode an editor is kept open on the
    // current cell.
    if (OnEditorClosed) OnEditorClosed();
  }

  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QTableView::currentChanged(current, previous);
    if (OnCurrentChanged) OnCurrentChanged(current);
  }

 private:
  // Interval of edge-scroll steps, in milliseconds.
  static constexpr int kEdgeScrollMs = 60;

  void MarkTo(const QPointF& at) {
    // A synthetic move with the left button held makes the base class extend the marked range to
    // at. It reuses the modifiers of the last real move.
    QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     edgeModifiers_);
    QTableView::mouseMoveEvent(&move);
  }
  // One section further toward the pointer: the next column or row boundary.
  static void StepScroll(QScrollBar* bar, QHeaderView* header, int direction) {
    if (!direction) return;
    // The section at the viewport's leading edge, which may be partly scrolled out.
    const int first = header->logicalIndexAt(0);
    if (first < 0) return;
    int target = header->sectionPosition(first);
    // Backward: if that section starts exactly at the scroll position, the target is the nearest
    // shown section before it; if it is partly scrolled out, its own start is already one step
    // back. Example with 79-pixel columns: at 158, section 2 starts there, so the target is
    // section 1 at 79; at 170 the target is 158.
    if (direction < 0 && target >= bar->value()) {
      const int previous = header->visualIndex(first) - 1;
      for (int v = previous; v >= 0; --v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) {
          target = header->sectionPosition(logical);
          break;
        }
      }
    } else if (direction > 0) {
      // Forward: the end of the leading section, which is the start of the next one.
      target = header->sectionPosition(first) + header->sectionSize(first);
    }
    // QScrollBar clamps the value to its range, so at the grid's end the value does not change and
    // timerEvent stops the timer.
    bar->setValue(target);
  }
  void StopEdgeScroll() {
    // Auto-scroll is turned back on only if a drag turned it off.
    if (dragging_) setAutoScroll(true);
    dragging_ = false;
    edgeTimer_.stop();
    edgeX_ = edgeY_ = 0;
  }

  bool dragging_ = false;
  // Direction per axis from the last move outside the viewport: -1, 0 or 1.
  int edgeX_ = 0, edgeY_ = 0;
  // The last pointer position clamped to the viewport, reused by each timer step.
  QPointF edgePoint_;
  Qt::KeyboardModifiers edgeModifiers_;
  QBasicTimer edgeTimer_;
};

// Dynamic property that holds a menu action's help context number; an unset or zero value means
// none.
constexpr const char* kHelpProperty = "helpContext";

// F1 on an open menu asks for the help topic of the item under the cursor, or
// of the menu itself.
class MenuHelpFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
      return QObject::eventFilter(watched, event);
    auto* menu = qobject_cast<QMenu*>(watched);
    // F1 on anything but a menu passes through unhandled.
    if (!menu) return false;
    int context = 0;
    if (QAction* active = menu->activeAction()) context = active->property(kHelpProperty).toInt();
    // An active item without a context falls back to its menu's own context.
    if (!context) context = menu->menuAction()->property(kHelpProperty).toInt();
    if (!context) return false;
    // The menu is closed before the help request goes out.
    menu->close();
    RunGuarded([context] { CurrentUi().ShowHelp(HelpRequest{HelpRequest::Kind::Context, context}); });
    return true;
  }
};

// The TWkFrmView the controller calls. Its widgets are children of the QMainWindow passed in;
// frame_ handles visibility, window state and caption.
class WorksheetWindow : public TWkFrmView {
 public:
  WorksheetWindow(TWkFrm& wk, QMainWindow* window) : wk_(wk), window_(window), frame_(wk, window) {
    window->setWindowTitle(FromCp1252(wk.Caption()));
    // An 11-pixel font for the whole window; the grid's column width is measured from the font the
    // views get from it.
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    window->setFont(font);

    auto* central = new QWidget(window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    BuildPanel(central, layout);
    BuildSelectionGroup(central, layout);
    BuildGrid(central, layout);
    window->setCentralWidget(central);
    BuildMenu(window->menuBar());

    window->move(69, 84);
    window->resize(452, 342);

    // Moving focus from the grid or its cell editor to another widget reports SG1Exit. Moves
    // inside the grid, and focus going to no widget, are not reported.
    focusConnection_ = QObject::connect(qApp, &QApplication::focusChanged, sg1_, [this](QWidget* old, QWidget* now) {
      if (InGrid(old) && now && !InGrid(now)) RunGuarded([this] { wk_.SG1Exit(); });
    });
    // Loads every controller field into the new widgets.
    Refresh();
  }

  // The controller is going: nothing may reach it while the widgets are hidden
  // and wait for their deletion.
  ~WorksheetWindow() override {
    // The application-wide focus connection is cut now, not when sg1_ is deleted later.
    QObject::disconnect(focusConnection_);
    // With every child's signals blocked, no click, edit or scroll can reach handlers that capture
    // this.
    for (QObject* o : window_->findChildren<QObject*>()) o->blockSignals(true);
  }

  // FormView, through the frame.
  void SetVisible(bool visible) override {
    frame_.SetVisible(visible);
    // Showing opens the cell editor, which OpenEditor allows only on a visible grid.
    if (visible) OpenEditor();
  }
  void SetWindowState(WindowState state) override { frame_.SetWindowState(state); }
  void SetCaption(std::string_view caption) override { frame_.SetCaption(caption); }

  // Reloads everything from the controller; CellsChanged repaints both views whatever its
  // argument.
  void Refresh() override {
    UpdateEnabled();
    LabelsChanged();
    ControlsChanged();
    ColumnListChanged();
    SelectionChanged();
    CurrentCellMoved();
    CellsChanged(-1);
  }

  // TWkFrmView.
  void CellsChanged(int) override {
    // Both views and their headers repaint whole; the argument is not used.
    sg1_->viewport()->update();
    sg1_->horizontalHeader()->viewport()->update();
    XvalsChanged();
  }
  void XvalsChanged() override {
    fixed_->viewport()->update();
    fixed_->horizontalHeader()->viewport()->update();
  }

  void ColumnListChanged() override {
    // Blocked, so setting the current row emits no change signals. An index outside 0 to
    // kListLines-1 clears the current row.
    const QSignalBlocker block(list_);
    for (int i = 0; i < TWkFrm::kListLines; ++i)
      list_->item(i)->setText(FromCp1252(wk_.ListBox1Items[static_cast<std::size_t>(i)]));
    if (wk_.ListBox1ItemIndex >= 0 && wk_.ListBox1ItemIndex < TWkFrm::kListLines)
      list_->setCurrentRow(wk_.ListBox1ItemIndex);
    else
      list_->setCurrentRow(-1);
  }

  void LabelsChanged() override {
    label4_->setText(FromCp1252(wk_.Label4Caption));
    dsDirLbl_->setText(FromCp1252(wk_.DSDirLblCaption));
    rowUseLbl_->setText(FromCp1252(wk_.RowUseLblCaption));
    xnameLbl_->setText(FromCp1252(wk_.XnameLblCaption));
    // oldStyle_ is null when the menu has no item of that name.
    if (oldStyle_) oldStyle_->setText(FromCp1252(wk_.OldStyleSeriesselect1Caption));
  }

  void ControlsChanged() override {
    const QSignalBlocker b1(yofx_), b2(xaut_), b3(names_), b4(formulas_);
    yofx_->setChecked(wk_.YofXCheckBChecked);
    xaut_->setChecked(wk_.XautCheckBChecked);
    xaut_->setEnabled(wk_.XautCheckBEnabled);
    names_->setChecked(wk_.NameSelRGItemIndex == 0);
    formulas_->setChecked(wk_.NameSelRGItemIndex == 1);
  }

  void SelectionChanged() override {
    cselGroup_->setTitle(FromCp1252(wk_.CSelGroupCaption));
    cselGroup_->setVisible(wk_.CSelGroupVisible);
    // Set only when the text differs, since setText puts the cursor at the end while the user may
    // be typing there.
    if (edit1_->text() != FromCp1252(wk_.Edit1Text)) edit1_->setText(FromCp1252(wk_.Edit1Text));
    if (edit2_->text() != FromCp1252(wk_.Edit2Text)) edit2_->setText(FromCp1252(wk_.Edit2Text));
    label2_->setText(FromCp1252(wk_.Label2Caption));
    edit2_->setVisible(wk_.Edit2Visible);
    edit2_->setEnabled(wk_.Edit2Visible);
    const bool editing = wk_.GridEditing;
    // The grid is reconfigured only when the editing or range-marking mode changes. The open
    // editor closes, any marking is dropped with signals blocked so MarkChanged reports nothing,
    // then the selection mode and edit triggers follow the new mode. The starting flag values
    // match BuildGrid's setup.
    if (editing != wasEditing_ || wk_.GridRangeMarking != wasRangeMarking_) {
      wasEditing_ = editing;
      wasRangeMarking_ = wk_.GridRangeMarking;
      CloseEditor();
      {
        const QSignalBlocker block(sg1_->selectionModel());
        sg1_->selectionModel()->clearSelection();
      }
      sg1_->setSelectionMode(wk_.GridRangeMarking ? QAbstractItemView::ContiguousSelection
                                                  : QAbstractItemView::NoSelection);
      sg1_->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
      if (editing) OpenEditor();
    }
  }

  void CurrentCellMoved() override {
    // Grid row r is model row r-1, and a column below 2 becomes 2 because columns 0 and 1 live
    // only in the fixed view. Example: GridRow 1 and GridCol 0 give model index (0, 2).
    const QModelIndex target = sg1_->model()->index(wk_.GridRow() - 1, std::max(2, wk_.GridCol()));
    if (sg1_->currentIndex() != target) {
      CloseEditor();
      // Quiet marks the move as the controller's own, so AskMove does not ask back and MarkChanged
      // stays silent.
      selection_->Quiet = true;
      selection_->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
      selection_->Quiet = false;
    }
    // Scrolls to the controller's top-left cell even when the current cell did not change.
    ScrollTo(wk_.GridLeftCol(), wk_.GridTopRow());
    OpenEditor();
  }

  void CurrentCellTextChanged() override {
    // Only an open editor is refreshed; the viewport repaint shows the new cell text in any case.
    if (auto* edit = OpenLineEdit()) edit->setText(FromCp1252(wk_.CurrentCellText()));
    sg1_->viewport()->update();
  }

  // The controller's answer to a move the grid is about to make.
  bool AskMove(const QModelIndex& index) {
    // Moves made by the window for the controller pass without asking.
    if (selection_->Quiet) return true;
    bool ok = false;
    // Model row r is grid row r+1. ok starts false, so the move is refused unless SG1SelectCell
    // returns true.
    RunGuarded([&] { ok = wk_.SG1SelectCell(index.column(), index.row() + 1); });
    return ok;
  }

  // The open editor takes focus back and shows the controller's value for the cell that stays
  // current.
  void AfterRefusedMove() {
    if (auto* edit = OpenLineEdit()) {
      edit->setFocus();
      edit->setText(FromCp1252(wk_.CurrentCellText()));
    }
  }

 private:
  // Counts the cell editor too, since it lives inside the view's viewport.
  bool InGrid(QWidget* w) const { return w && (w == sg1_ || sg1_->isAncestorOf(w)); }

  QLineEdit* OpenLineEdit() const {
    // The one open editor lives in the viewport.
    for (QLineEdit* edit : sg1_->viewport()->findChildren<QLineEdit*>("InplaceEdit", Qt::FindDirectChildrenOnly))
      if (edit->isVisible()) return edit;
    return nullptr;
  }

  // Opens an editor only in editing mode, on a visible grid, on an editable column, and when none
  // is open. opening_ stops re-entry from callbacks fired during edit().
  void OpenEditor() {
    if (!wk_.GridEditing || opening_ || !sg1_->isVisible()) return;
    const QModelIndex current = sg1_->currentIndex();
    if (!current.isValid() || current.column() < 2) return;
    if (OpenLineEdit()) return;
    opening_ = true;
    sg1_->edit(current);
    opening_ = false;
  }

  // Emits the delegate's closeEditor signal, which the view's closeEditor override handles.
  // closing_ stops OnEditorClosed from opening a new editor at once.
  void CloseEditor() {
    if (QLineEdit* edit = OpenLineEdit()) {
      closing_ = true;
      emit sg1_->itemDelegate()->closeEditor(edit, QAbstractItemDelegate::NoHint);
      closing_ = false;
    }
  }

  // Scroll values are section start positions, so the top-left cell sits flush with the viewport.
  // The column is at least 2 and the grid row at least 1; grid row 3 scrolls to the start of model
  // row 2. scrolling_ keeps ScrolledByUser from reporting these changes.
  void ScrollTo(int gridLeftCol, int gridTopRow) {
    scrolling_ = true;
    const int left = std::max(2, gridLeftCol);
    sg1_->horizontalScrollBar()->setValue(sg1_->horizontalHeader()->sectionPosition(left));
    sg1_->verticalScrollBar()->setValue(sg1_->verticalHeader()->sectionPosition(std::max(1, gridTopRow) - 1));
    scrolling_ = false;
  }

  // Reports the cell at the viewport's top-left in grid coordinates. rowAt gives -1 when no row is
  // there, which is taken as model row 0, that is grid row 1.
  void ScrolledByUser() {
    if (scrolling_) return;
    const int left = std::max(2, sg1_->columnAt(0));
    const int top = std::max(0, sg1_->rowAt(0)) + 1;
    RunGuarded([&] { wk_.SG1TopLeftChanged(left, top); });
  }

  // Left side: captions, the row-use line and the view options. Right side: the column list. Each
  // handler calls the controller, whose answers come back through the view overrides.
  void BuildPanel(QWidget* parent, QVBoxLayout* layout) {
    auto* panel = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    label4_ = new QLabel(parent);
    label4_->setObjectName("Label4");
    label4_->setTextFormat(Qt::PlainText);
    dsDirLbl_ = WhiteLabel("DSDirLbl", parent);
    auto* useRow = new QHBoxLayout;
    auto* label1 = new QLabel("Row use limits", parent);
    label1->setObjectName("Label1");
    rowUseLbl_ = new QLabel(parent);
    rowUseLbl_->setObjectName("RowUseLbl");
    rowUseLbl_->setTextFormat(Qt::PlainText);
    useRow->addWidget(label1);
    useRow->addWidget(rowUseLbl_, 1);

    auto* controls = new QHBoxLayout;
    auto* nameSel = new QGroupBox(parent);
    nameSel->setObjectName("NameSelRG");
    auto* rg = new QHBoxLayout(nameSel);
    rg->setContentsMargins(4, 2, 4, 2);
    names_ = new QRadioButton("View Names", nameSel);
    names_->setObjectName("NameSelRG0");
    formulas_ = new QRadioButton("View Formulas", nameSel);
    formulas_->setObjectName("NameSelRG1");
    rg->addWidget(names_);
    rg->addWidget(formulas_);
    // clicked fires only for user clicks, so the setChecked calls in ControlsChanged send nothing
    // to the controller.
    QObject::connect(names_, &QRadioButton::clicked, names_, Guarded([this] { wk_.NameSelRGClick(0); }));
    QObject::connect(formulas_, &QRadioButton::clicked, formulas_, Guarded([this] { wk_.NameSelRGClick(1); }));
    yofx_ = new QCheckBox("y(x)", parent);
    yofx_->setObjectName("YofXCheckB");
    xaut_ = new QCheckBox("xauto", parent);
    xaut_->setObjectName("XautCheckB");
    QObject::connect(yofx_, &QCheckBox::clicked, yofx_, [this](bool on) { RunGuarded([&] { wk_.YofXCheckBClick(on); }); });
    QObject::connect(xaut_, &QCheckBox::clicked, xaut_, [this](bool on) { RunGuarded([&] { wk_.XautCheckBClick(on); }); });
    controls->addWidget(nameSel);
    controls->addWidget(yofx_);
    controls->addWidget(xaut_);
    controls->addStretch(1);
    xnameLbl_ = WhiteLabel("XnameLbl", parent);

    left->addWidget(label4_);
    left->addWidget(dsDirLbl_);
    left->addLayout(useRow);
    left->addLayout(controls);
    left->addWidget(xnameLbl_);
    left->addStretch(1);

    list_ = new QListWidget(parent);
    list_->setObjectName("ListBox1");
    list_->setFont(FixedFont());
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A fixed set of kListLines items; ColumnListChanged only rewrites their texts.
    for (int i = 0; i < TWkFrm::kListLines; ++i) new QListWidgetItem(list_);
    // Eight lines, as high as the font here makes them.
    list_->setFixedHeight(TWkFrm::kListLines * std::max(14, list_->sizeHintForRow(0)) + 2 * list_->frameWidth());
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(list_, &QListWidget::itemClicked, list_, [this](QListWidgetItem* item) {
      const int line = list_->row(item);
      RunGuarded([&] { wk_.ListBox1Click(line); });
      // Focus goes back to the grid after a click on the list.
      sg1_->setFocus();
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [this](QListWidgetItem* item) {
      const int line = list_->row(item);
      RunGuarded([&] { wk_.ListBox1DblClick(line); });
    });

    panel->addLayout(left, 1);
    panel->addWidget(list_, 1);
    layout->addLayout(panel);
  }

  void BuildSelectionGroup(QWidget* parent, QVBoxLayout* layout) {
    cselGroup_ = new QGroupBox("Select Column(s)", parent);
    cselGroup_->setObjectName("CSelGroup");
    auto* row = new QHBoxLayout(cselGroup_);
    edit1_ = new QLineEdit(cselGroup_);
    edit1_->setObjectName("Edit1");
    edit1_->setMaximumWidth(60);
    label2_ = new QLabel("to", cselGroup_);
    label2_->setObjectName("Label2");
    edit2_ = new QLineEdit(cselGroup_);
    edit2_->setObjectName("Edit2");
    edit2_->setMaximumWidth(60);
    auto* ok = new QPushButton("OK", cselGroup_);
    ok->setObjectName("CSelOK");
    auto* cancel = new QPushButton("Cancel", cselGroup_);
    cancel->setObjectName("CSelCan");
    // textEdited fires only for typing, so the setText calls in SelectionChanged are not echoed to
    // the controller.
    QObject::connect(edit1_, &QLineEdit::textEdited, edit1_,
                     [this](const QString& t) { RunGuarded([&] { wk_.Edit1Change(ToCp1252(t)); }); });
    QObject::connect(edit2_, &QLineEdit::textEdited, edit2_,
                     [this](const QString& t) { RunGuarded([&] { wk_.Edit2Change(ToCp1252(t)); }); });
    QObject::connect(ok, &QPushButton::clicked, ok, Guarded([this] {
      wk_.CSelOKClick();
      sg1_->setFocus();
    }));
    QObject::connect(cancel, &QPushButton::clicked, cancel, Guarded([this] {
      wk_.CSelCanClick();
      sg1_->setFocus();
    }));
    row->addWidget(edit1_);
    row->addWidget(label2_);
    row->addWidget(edit2_);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch(1);
    // Hidden until SelectionChanged shows it according to CSelGroupVisible.
    cselGroup_->hide();
    layout->addWidget(cselGroup_);
  }

  // 79 pixels fit a 13-character number in the narrow font the window was laid
  // out for; a wider font here gets wider columns, never cut numbers.
  static int ColumnWidth(const QWidget* view) {
    // The width of the widest number pattern plus 6 pixels of margin, never less than
    // kDefaultColumnWidth.
    return std::max(TWkFrm::kDefaultColumnWidth, view->fontMetrics().horizontalAdvance("-0.0000000000E") + 6);
  }

  // Shared by both views, so their columns and rows match in width and height.
  static void SetUpHeaders(QTableView* view) {
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setDefaultSectionSize(ColumnWidth(view));
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    // A header click would mark a whole column and move to its first row.
    view->horizontalHeader()->setSectionsClickable(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(TWkFrm::kRowHeight);
    // A minimum of 1 lets kRowHeight go below the style's default minimum section size.
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->hide();
    // Per-pixel scrolling makes scroll bar values pixel offsets, which ScrollTo and StepScroll set
    // from section positions.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideNone);
  }

  void BuildGrid(QWidget* parent, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // A single model for both views, owned by the main window.
    model_ = new GridModel(wk_, window_);

    // The two fixed columns (row labels and Xvals) stay in place while the
    // worksheet columns scroll: a view of their own beside the grid.
    fixed_ = new QTableView(parent);
    fixed_->setObjectName("SG1Fixed");
    fixed_->setModel(model_);
    SetUpHeaders(fixed_);
    // fixed_ shows only columns 0 and 1.
    for (int c = 2; c < TWkFrm::kGridColumns; ++c) fixed_->setColumnHidden(c, true);
    fixed_->setColumnWidth(0, TWkFrm::kRowLabelWidth);
    fixed_->setItemDelegate(new GridDelegate(wk_, fixed_));
    fixed_->setSelectionMode(QAbstractItemView::NoSelection);
    fixed_->setFocusPolicy(Qt::NoFocus);
    fixed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An empty scroll bar keeps the rows level with the grid's, which has one.
    fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width fits exactly the two columns and the frame, so the fixed view never scrolls
    // sideways.
    fixed_->setFixedWidth(TWkFrm::kRowLabelWidth + ColumnWidth(fixed_) + 2 * fixed_->frameWidth());

    sg1_ = new GridView(parent);
    sg1_->setObjectName("SG1");
    sg1_->setModel(model_);
    // Installed so that every move of the current cell first goes through GridSelectionModel and
    // the controller.
    selection_ = new GridSelectionModel(model_, *this);
    sg1_->setSelectionModel(selection_);
    sg1_->setItemDelegate(new GridDelegate(wk_, sg1_));
    SetUpHeaders(sg1_);
    // Columns 0 and 1 are shown by fixed_ beside the grid instead.
    sg1_->setColumnHidden(0, true);
    sg1_->setColumnHidden(1, true);
    sg1_->setSelectionBehavior(QAbstractItemView::SelectItems);
    sg1_->setSelectionMode(QAbstractItemView::NoSelection);
    sg1_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sg1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sg1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sg1_->setCornerButtonEnabled(false);

    // Esc with no editor open still asks the controller to revert, then shows its value in any
    // open editor.
    sg1_->OnEscape = [this] {
      RunGuarded([this] { wk_.SG1KeyPress(27); });
      CurrentCellTextChanged();
    };
    // In editing mode, an editor the view closed is reopened, unless CloseEditor closed it on
    // purpose.
    sg1_->OnEditorClosed = [this] {
      if (!closing_) OpenEditor();
    };
    // Outside editing, a move of the current cell changes the marked column in single mode.
    sg1_->OnCurrentChanged = [this](const QModelIndex&) {
      if (!wk_.GridEditing) MarkChanged();
      OpenEditor();
    };
    QObject::connect(sg1_->selectionModel(), &QItemSelectionModel::selectionChanged, sg1_,
                     [this] { MarkChanged(); });
    // The vertical bars are linked both ways. setValue with the current value emits nothing, so
    // the pair does not loop.
    QObject::connect(sg1_->verticalScrollBar(), &QScrollBar::valueChanged, fixed_->verticalScrollBar(),
                     &QScrollBar::setValue);
    // The wheel over the fixed columns scrolls the grid too.
    QObject::connect(fixed_->verticalScrollBar(), &QScrollBar::valueChanged, sg1_->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(sg1_->verticalScrollBar(), &QScrollBar::valueChanged, sg1_, [this] { ScrolledByUser(); });
    QObject::connect(sg1_->horizontalScrollBar(), &QScrollBar::valueChanged, sg1_, [this] { ScrolledByUser(); });

    row->addWidget(fixed_);
    row->addWidget(sg1_, 1);
    layout->addLayout(row, 1);

  }

  // The marked columns during a selection: the marked range in range mode, the
  // current column in single mode.
  void MarkChanged() {
    // Nothing is reported while editing or during the window's own moves.
    if (wk_.GridEditing || selection_->Quiet) return;
    int left = sg1_->currentIndex().column(), right = left;
    if (wk_.GridRangeMarking) {
      const QItemSelection sel = sg1_->selectionModel()->selection();
      if (!sel.isEmpty()) {
        // In range mode, the span runs from the leftmost to the rightmost column over all ranges.
        // Example: ranges over columns 3 to 5 and 7 give 3 to 7.
        left = sel.first().left();
        right = sel.first().right();
        for (const QItemSelectionRange& r : sel) {
          left = std::min(left, r.left());
          right = std::max(right, r.right());
        }
      }
    }
    // A column below 2, including -1 when there is no current cell, is not reported.
    if (left < 2) return;
    RunGuarded([&] { wk_.SG1MarkChanged(left, right); });
  }

  void BuildMenu(QMenuBar* bar) {
    auto* help = new MenuHelpFilter(bar);
    // parents[level] is where an item of that level goes: the bar, then the
    // menu most recently opened one level up.
    std::vector<QWidget*> parents{bar};
    // Items come in menu order, each with a nesting level; an item with no Click opens a submenu.
    for (const WorksheetMenuItem& item : WorksheetMenu()) {
      // Cutting the deeper entries makes the last kept one the parent. A level-1 item that follows
      // a level-2 one goes under the most recent level-0 menu.
      parents.resize(static_cast<std::size_t>(item.Level) + 1);
      QWidget* parent = parents.back();
      QAction* action = nullptr;
      if (!item.Click) {
        auto* menu = new QMenu(item.Caption, parent);
        menu->setObjectName(item.Name);
        menu->installEventFilter(help);
        action = menu->menuAction();
        action->setObjectName(QString(item.Name) + "Action");
        if (auto* b = qobject_cast<QMenuBar*>(parent))
          b->addMenu(menu);
        else
          static_cast<QMenu*>(parent)->addMenu(menu);
        // Each opening re-checks the availability of every action.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { UpdateEnabled(); });
        parents.push_back(menu);
      } else {
        action = new QAction(item.Caption, parent);
        action->setObjectName(item.Name);
        // An empty ShortCut string sets no key.
        if (*item.ShortCut) action->setShortcut(QKeySequence(item.ShortCut));
        auto handler = item.Click;
        // The form is named by a plain reference before the call through the
        // member pointer: with the vptr check, GCC 12 evaluates `this` of
        // `(wk_.*handler)()` on the virtual-member branch only, and the plain
        // member call then reads an unset register.
        QObject::connect(action, &QAction::triggered, action, Guarded([&wk = wk_, handler] { (wk.*handler)(); }));
        parent->addAction(action);
        // Items without an Available test stay enabled.
        if (item.Available) availability_.emplace_back(action, item.Available);
      }
      // A zero HelpContext sets no property, so F1 falls back to the enclosing menu's context.
      if (item.HelpContext) action->setProperty(kHelpProperty, item.HelpContext);
      // The single action whose text LabelsChanged keeps in step with the controller.
      if (std::string_view(item.Name) == "OldStyleSeriesselect1") oldStyle_ = action;
    }
    // Items without their command are disabled before their menu opens, and the
    // bar's own items and the keys now.
    UpdateEnabled();
  }

  // Runs each action's test and enables or disables the action by the result.
  void UpdateEnabled() {
    for (auto& [action, available] : availability_) action->setEnabled(available());
  }

  TWkFrm& wk_;
  QMainWindow* window_;
  QtFormView frame_;
  GridModel* model_ = nullptr;
  GridView* sg1_ = nullptr;
  QTableView* fixed_ = nullptr;
  GridSelectionModel* selection_ = nullptr;
  QLabel *label4_ = nullptr, *dsDirLbl_ = nullptr, *rowUseLbl_ = nullptr, *xnameLbl_ = nullptr, *label2_ = nullptr;
  QRadioButton *names_ = nullptr, *formulas_ = nullptr;
  QCheckBox *yofx_ = nullptr, *xaut_ = nullptr;
  QListWidget* list_ = nullptr;
  QGroupBox* cselGroup_ = nullptr;
  QLineEdit *edit1_ = nullptr, *edit2_ = nullptr;
  QAction* oldStyle_ = nullptr;
  // Actions paired with their availability tests.
  std::vector<std::pair<QAction*, bool (*)()>> availability_;
  // The starting values match BuildGrid's setup (edit triggers on, no selection), so the first
  // SelectionChanged reconfigures only if the controller differs.
  bool wasEditing_ = true, wasRangeMarking_ = false;
  // Set during the window's own editor and scroll changes, so the callbacks those changes trigger
  // return early.
  bool opening_ = false, closing_ = false, scrolling_ = false;
  QMetaObject::Connection focusConnection_;
};

// Each attempt to move, whether from keys, clicks or Enter, passes through here.
void GridSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
  // Invalid indexes are dropped, so the current cell is never cleared this way.
  if (!index.isValid()) return;
  // The fixed columns never become current.
  QModelIndex target = index.column() < 2 ? model()->index(index.row(), 2) : index;
  // Only a move to a different cell is asked about; a refusal keeps the current index and restores
  // the editor.
  if (target != currentIndex() && !window_.AskMove(target)) {
    window_.AfterRefusedMove();
    return;
  }
  QItemSelectionModel::setCurrentIndex(target, command);
}

}  // namespace

// Returns null when the form is not a TWkFrm. The QMainWindow is created without a parent and
// passed to the window, which builds every widget on it.
std::unique_ptr<FormView> MakeWorksheetWindow(Form& form) {
  auto* wk = dynamic_cast<TWkFrm*>(&form);
  if (!wk) return nullptr;
  return std::make_unique<WorksheetWindow>(*wk, new QMainWindow);
}

}  // namespace zk::gui
