/*
 * Runs the worksheet's column-selection protocol. Commands register one handler per action code in
 * a fixed table, then start a single-column or range selection with a prompt and that code.
 * Marking grid columns or typing letters sets SelCol1 and SelCol2; OK parses the letters, hides
 * the selection, runs the pending code's handler and refreshes the column list. Cancel, a
 * replacing selection or a script run instead tell the end hook, passing the pending code. Scripts
 * set the columns themselves and run a code without showing anything.
 */
#include "data/column_selection.h"

#include <algorithm>
#include <array>
#include <utility>

#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

bool SelectionActive = false;
char PendingOpChar = '+';
std::string SelectedSeries;
std::string TxtFileName;

namespace {

constexpr std::size_t kPromptCapacity = 67;

// A function-local static is built on first call, so registrations from other files work whatever
// order they start in.
std::array<ColumnActionHandler, kActionCodeCount>& Handlers() {
  static std::array<ColumnActionHandler, kActionCodeCount> handlers;
  return handlers;
}

SelectionEndHook& EndHook() {
  static SelectionEndHook hook;
  return hook;
}

}  // namespace

void RegisterColumnAction(int code, ColumnActionHandler handler) {
  if (code >= 0 && code < kActionCodeCount) Handlers()[static_cast<std::size_t>(code)] = std::move(handler);
}

// An out-of-range code or an empty (unset) handler both give false.
bool HasColumnAction(int code) { return code >= 0 && code < kActionCodeCount && Handlers()[static_cast<std::size_t>(code)]; }

bool RunColumnAction(int code, TWkFrm& worksheet) {
  if (!HasColumnAction(code)) return true;
  // A copy: the handler may register again while it runs.
  const ColumnActionHandler handler = Handlers()[static_cast<std::size_t>(code)];
  return handler(worksheet);
}

void ClearColumnActions() {
  for (auto& h : Handlers()) h = nullptr;
  EndHook() = nullptr;
}

void SetSelectionEndHook(SelectionEndHook hook) { EndHook() = std::move(hook); }

void NotifySelectionEnded(SelectionEnd why, int pendingCode) {
  if (EndHook()) {
    // The hook is copied for the same reason as the handler: it may replace itself while it runs.
    const SelectionEndHook hook = EndHook();
    hook(why, pendingCode);
  }
}

void CancelShownColumnSelection(SelectionEnd why) {
  if (WkFrm) WkFrm->CancelSelection(why);
}

// ---- the worksheet's side of the protocol ----

void TWkFrm::BeginColumnSelect(std::string_view prompt, int code) {
  // A selection already shown ends first, so no mode of it lingers.
  if (SelectionShown()) CancelSelection(SelectionEnd::Replaced);
  // Stored as a byte; ExecuteColumnSelection runs nothing for a code at or above kActionCodeCount.
  PendingAction = static_cast<std::uint8_t>(code);
  Label2Caption.assign(1, ' ');
  Edit2Text.assign(1, ' ');
  Edit2Visible = false;
  CSelGroupCaption = CutTo(prompt, kPromptCapacity);
  GridEditing = false;
  GridRangeMarking = false;
  SingleSelecting = true;
  // The marking starts one column wide at the grid's current column.
  markLeft_ = markRight_ = col_;
  UpdateSelectionEdits();
  CSelGroupVisible = true;
  SelectionActive = true;
  Notify(&TWkFrmView::SelectionChanged);
}

void TWkFrm::BeginRangeSelect(std::string_view prompt, int code) {
  if (SelectionShown()) CancelSelection(SelectionEnd::Replaced);
  PendingAction = static_cast<std::uint8_t>(code);
  Label2Caption = "to";
  Edit2Visible = true;
  CSelGroupCaption = CutTo(prompt, kPromptCapacity);
  GridEditing = false;
  GridRangeMarking = true;
  RangeSelecting = true;
  markLeft_ = markRight_ = col_;
  UpdateSelectionEdits();
  CSelGroupVisible = true;
  SelectionActive = true;
  Notify(&TWkFrmView::SelectionChanged);
}

void TWkFrm::UpdateSelectionEdits() {
  if (SingleSelecting || RangeSelecting) {
    // Grid columns begin at 2, so grid column 5 gives worksheet column 3.
    SelCol1 = static_cast<std::int16_t>(markLeft_ - 2);
    Edit1Text = ColumnLetters(SelCol1);
  }
  if (RangeSelecting) {
    SelCol2 = static_cast<std::int16_t>(markRight_ - 2);
    Edit2Text = ColumnLetters(SelCol2);
  }
}

// Only a change of the marking rewrites the boxes: letters typed into them
// stay until the user marks other columns.
void TWkFrm::SG1MarkChanged(int gridLeftCol, int gridRightCol) {
  if (!SelectionShown()) return;
  // Keeps both edges on data columns: a mark reaching grid column 0 or 1 becomes 2, which is
  // worksheet column 0.
  gridLeftCol = std::clamp(gridLeftCol, 2, kGridColumns - 1);
  gridRightCol = std::clamp(gridRightCol, 2, kGridColumns - 1);
  // A single selection follows only the left edge.
  if (SingleSelecting) gridRightCol = gridLeftCol;
  if (gridLeftCol == markLeft_ && gridRightCol == markRight_) return;
  markLeft_ = gridLeftCol;
  markRight_ = gridRightCol;
  UpdateSelectionEdits();
  Notify(&TWkFrmView::SelectionChanged);
}

namespace {
void EndSelectionDisplay(TWkFrm& w) {
  w.CSelGroupVisible = false;
  w.GridEditing = true;
  w.GridRangeMarking = false;
  w.SingleSelecting = w.RangeSelecting = false;
  SelectionActive = false;
}
}  // namespace

void TWkFrm::CSelOKClick() {
  // Cleared before parsing and set again on a bad entry, so the selection stays shown and the user
  // can correct the letters.
  SelectionActive = false;
  if (SingleSelecting || RangeSelecting) {
    // Only one or two letters are taken: a slip must not aim an erase or an
    // overwrite at a column nobody meant. Letters beyond the last column give SP.
    const std::optional<int> first = ParseSelectionLetters(Edit1Text);
    // In a single selection SelCol2 is passed through unchanged, so only the first box can fail.
    const std::optional<int> last = RangeSelecting ? ParseSelectionLetters(Edit2Text) : std::optional<int>(SelCol2);
    if (!first || !last) {
      SelectionActive = true;
      CurrentUi().Beep();
      return;
    }
    SelCol1 = static_cast<std::int16_t>(*first);
    if (RangeSelecting) SelCol2 = static_cast<std::int16_t>(*last);
  }
  // The display is reset before the handler runs, so a handler that starts a new selection finds
  // none shown.
  markLeft_ = markRight_ = col_;
  EndSelectionDisplay(*this);
  Notify(&TWkFrmView::SelectionChanged);
  ExecuteColumnSelection();
}

void TWkFrm::CSelCanClick() { CancelSelection(SelectionEnd::Cancelled); }

void TWkFrm::CancelSelection(SelectionEnd why) {
  // Read before EndSelectionDisplay clears the flags; the view and hook are told only when
  // something was shown.
  const bool shown = SelectionShown() || CSelGroupVisible;
  markLeft_ = markRight_ = col_;
  EndSelectionDisplay(*this);
  if (!shown) return;
  Notify(&TWkFrmView::SelectionChanged);
  NotifySelectionEnded(why, PendingAction);
}

bool TWkFrm::ExecuteColumnSelection() {
  // A code of 44 or more runs nothing and counts as success.
  const bool ok = PendingAction < kActionCodeCount ? RunColumnAction(PendingAction, *this) : true;
  RefreshColumnList();
  return ok;
}

bool TWkFrm::RunScriptColumnAction(int code, int selCol1, int selCol2, int savedColA) {
  // Ends the user's selection first, so its OK cannot later run with the columns set here.
  if (SelectionShown()) CancelSelection(SelectionEnd::ScriptRun);
  SelCol1 = static_cast<std::int16_t>(selCol1);
  SelCol2 = static_cast<std::int16_t>(selCol2);
  SavedColA = static_cast<std::int16_t>(savedColA);
  Edit1Text = ColumnLetters(selCol1);
  Edit2Text = ColumnLetters(selCol2);
  PendingAction = static_cast<std::uint8_t>(code);
  return ExecuteColumnSelection();
}

}  // namespace zk
