/*
 * Holds the worksheet controller's program-wide variables and their reset. It also derives every
 * grid cell's text on demand from the series store, writes edited cells back into the store, and
 * builds the column list and the Xvals copy. No data is handed to the view: each change ends in
 * Notify or NotifyCells, and a view, if there is one, reads CellText and the captions back.
 * FormCreate must run first, because it sets WkFrm, resets the state through InitWorksheetState
 * and points the WorksheetDisplay hooks at this window; the destructor clears those hooks again.
 * Grid column = worksheet column + 2, and grid row = index − FirstRowIndex + 1.
 */
#include "data/worksheet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "data/dsf_walk.h"
#include "data/number_format.h"
#include "data/report.h"
#include "data/series_calculus.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

std::array<std::int8_t, kColumnCount> ColumnDecimalSpec;
std::int16_t CurrentXColumn = 0;
ColumnRecord* CurrentXSeries = nullptr;
bool XValsHidden = true;
bool XAuto = false;
// (0, -1) is an empty range, First above Last, the same shape QuietSeriesBounds returns for a
// column without values.
std::int16_t XShownFirst = 0, XShownLast = -1;
double OpConstant = 0, DiffStart = 0, DiffStep = 0.01, FillConstant = 0, DiffEnd = 1.0;

TWkFrm* WkFrm = nullptr;

// A function-local static: it is built on the first call, and every caller shares that one
// instance.
WorksheetExtensionHooks& WorksheetExtensions() {
  static WorksheetExtensionHooks hooks;
  return hooks;
}

namespace {

// Committed text is compared and parsed only up to 67 characters, so a change beyond that is not
// seen as an edit.
constexpr std::size_t kCellTextCapacity = 67;

SeriesBounds BoundsOf(const ColumnRecord& r) { return QuietSeriesBounds(r); }

ColumnRecord& Column(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }

// Pads on the left to the width and never cuts: -5 at width 6 gives "    -5", while 12345 at width
// 3 stays "12345".
std::string RightAligned(long long v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// RefreshColumnList takes substr(1, 3) of this, which is one space and the first two letters.
std::string ColumnHeader(int column) { return "  " + ColumnLetters(column); }

}  // namespace

// The display reads the store without GETVAL and GetSeriesBounds, which would
// write ErrorFlag between a script's operation and its test of it.
SeriesBounds QuietSeriesBounds(const ColumnRecord& r) {
  // A missing link, a missing header or a negative FirstSlot all give the empty bounds, so callers
  // never dereference Header through them.
  if (!r.StoreLink || !r.Header || r.Header->FirstSlot < 0) return {};
  // First is offset from BaseIndex (base -400, slot 5 gives -395), while Last is HighestIndex as
  // stored.
  return {static_cast<std::int16_t>(r.Header->BaseIndex + r.Header->FirstSlot), r.Header->HighestIndex};
}

void InitWorksheetState() {
  ColumnDecimalSpec.fill(static_cast<std::int8_t>(kFlexibleSpec));
  CurrentXColumn = 0;
  CurrentXSeries = nullptr;
  XValsHidden = true;
  XAuto = false;
  XShownFirst = 0;
  XShownLast = -1;
  OpConstant = 0;
  DiffStart = 0;
  DiffStep = 0.01;
  FillConstant = 0;
  DiffEnd = 1.0;
  LastColumnIndex = kColumnCount - 1;
  // Every column empty. At start-up the store is empty already; a series still
  // held is freed properly so UsedColumnList and the links stay in agreement.
  for (auto& r : ColumnTable)
    if (r.StoreLink) FreeSeries(r);
  // SetCurrentDSDir may set ErrorFlag. Saving and restoring the flag keeps a reset from looking
  // like a failed operation.
  const bool error = ErrorFlag;
  SetCurrentDSDir(".");
  ErrorFlag = error;
}

TWkFrm::TWkFrm() : Form("WkFrm", "Worksheet") {}

TWkFrm::~TWkFrm() {
  // Only the live window clears the global, so a second form's destruction leaves the first one
  // registered.
  if (WkFrm == this) WkFrm = nullptr;
  // The hooks' lambdas capture this; they are reset here so nothing calls into a destroyed window.
  WorksheetDisplay = WorksheetDisplayHooks{};
}

// Null when no view is attached or it is not a TWkFrmView; Notify and NotifyCells then do nothing.
TWkFrmView* TWkFrm::WorksheetView() const { return dynamic_cast<TWkFrmView*>(View()); }

void TWkFrm::FormCreate() {
  WkFrm = this;
  SingleSelecting = RangeSelecting = false;
  SelectionActive = false;
  CSelGroupVisible = false;
  // Indices -400..12000 give 12401 data rows, which with the header row make kGridRows = 12402.
  FirstRowIndex = -400;
  LastRowIndex = 12000;
  if (WorksheetExtensions().ClearAllFormulas) WorksheetExtensions().ClearAllFormulas();
  RowUseLow = 0;
  RowUseHigh = 400;
  ShowRowUseLimits();
  // Index 0 maps to grid row 0 − (−400) + 1 = 401.
  topRow_ = GridRowOf(0);
  leftCol_ = 2;
  InitWorksheetState();
  LastLeftCol = 2;
  narrowRows_.clear();
  reportedOutOfGrid_.fill(0);
  CellTextAtEntry.clear();
  editText_.clear();
  editTextSet_ = false;
  col_ = 2;
  row_ = GridRowOf(0);
  markLeft_ = markRight_ = col_;
  xvalsSource_ = -1;
  xvalsHeader_ = "  Xvals";
  RegisterOwnActions();
  // These lambdas capture this and stay valid only until the destructor resets WorksheetDisplay.
  WorksheetDisplay.ClearColumnDisplay = [this](int c) { ClearColumnDisplay(c); };
  WorksheetDisplay.RefreshColumn = [this](int c) { RefreshColumn(c); };
  WorksheetDisplay.RefreshColumnList = [this] { RefreshColumnList(); };
  WorksheetDisplay.ShowRowUseLimits = [this] { ShowRowUseLimits(); };
  WorksheetDisplay.CommitCurrentCell = [this] { return CommitCurrentCell(); };
  RefreshColumnList();
}

// ---- positions ----

void TWkFrm::SetLeftColumnIndex(int column) {
  // The worksheet column is clamped first and then shifted into grid coordinates: -5 becomes 0 and
  // then grid column 2.
  leftCol_ = std::clamp(column, 0, kColumnCount - 1) + 2;
  Notify(&TWkFrmView::CurrentCellMoved);
}

void TWkFrm::SetCurrentCell(int gridCol, int gridRow) {
  // The lower limits 2 and 1 keep the fixed columns and the header row from becoming current.
  gridCol = std::clamp(gridCol, 2, kGridColumns - 1);
  gridRow = std::clamp(gridRow, 1, kGridRows - 1);
  const bool newColumn = gridCol != col_;
  col_ = gridCol;
  row_ = gridRow;
  // Typed text is dropped here without a commit, so callers must commit first, as SG1SelectCell
  // does.
  editTextSet_ = false;
  editText_.clear();
  // This is the baseline CommitCell compares against, so moving onto a cell is never itself an
  // edit.
  CellTextAtEntry = CellText(col_, row_);
  // A line is highlighted only while the current column is among the eight listed from leftCol_.
  ListBox1ItemIndex = col_ - leftCol_ >= 0 && col_ - leftCol_ < kListLines ? col_ - leftCol_ : -1;
  // The X display is recomputed only when the column changes, not on a row move.
  if (newColumn) ShowXColumn(col_ - 2);
  Notify(&TWkFrmView::CurrentCellMoved);
  Notify(&TWkFrmView::ColumnListChanged);
}

void TWkFrm::SetCurrentColumnIndex(int column) { SetCurrentCell(column + 2, row_); }

// Rows outside the grid (a series may reach beyond it) are clamped to it.
void TWkFrm::SetCurrentRowIndex(int index) { SetCurrentCell(col_, GridRowOf(std::clamp<int>(index, FirstRowIndex, LastRowIndex))); }

void TWkFrm::SetTopRowIndex(int index) {
  topRow_ = GridRowOf(std::clamp<int>(index, FirstRowIndex, LastRowIndex));
  Notify(&TWkFrmView::CurrentCellMoved);
}

// ---- display model ----

bool TWkFrm::IsNarrow(int column, int index) const {
  // narrowRows_ stays empty until the first ShowCell, so before that no cell is narrow.
  if (static_cast<std::size_t>(column) >= narrowRows_.size()) return false;
  const auto& rows = narrowRows_[static_cast<std::size_t>(column)];
  // binary_search depends on ShowCell's sorted, duplicate-free insert.
  return !rows.empty() && std::binary_search(rows.begin(), rows.end(), static_cast<std::int16_t>(index));
}

void TWkFrm::AppendCellText(std::string& out, int gridCol, int gridRow) const {
  if (gridCol < 0 || gridCol >= kGridColumns || gridRow < 0 || gridRow >= kGridRows) return;
  if (gridRow == 0) {
    if (gridCol == 0)
      out += " Row";
    else if (gridCol == 1)
      out += xvalsSource_ >= 0 ? ColumnHeader(xvalsSource_) : xvalsHeader_;
    else
      out += ColumnHeader(gridCol - 2);
    return;
  }
  if (gridCol == 0) {
    // With width 6, index -400 reads "  -400".
    out += RightAligned(IndexOfGridRow(gridRow), 6);
    return;
  }
  if (gridCol == 1) {
    // The copy recurses into the source column's own cell, so it shows that cell's typed text too.
    if (xvalsSource_ >= 0) AppendCellText(out, xvalsSource_ + 2, gridRow);
    return;
  }
  if (editTextSet_ && gridCol == col_ && gridRow == row_) {
    out += editText_;
    return;
  }
  const int c = gridCol - 2;
  const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
  const SeriesBounds b = BoundsOf(r);
  const int index = IndexOfGridRow(gridRow);
  // For a column without a series the bounds are empty, so this returns before r.Header is used.
  if (index < b.First || index > b.Last) return;
  // Chunks are addressed by offset from BaseIndex.
  const double v = r.Chunks.At(index - r.Header->BaseIndex);
  if (IsMissing(v)) {
    out += "----";
    return;
  }
  // Cells written by ShowCell use width 12, and every other cell uses width 13.
  AppendNumber(out, IsNarrow(c, index) ? 12 : 13, ColumnDecimalSpec[static_cast<std::size_t>(c)], v);
}

std::string TWkFrm::CellText(int gridCol, int gridRow) const {
  std::string s;
  AppendCellText(s, gridCol, gridRow);
  return s;
}

std::string TWkFrm::CurrentCellText() const { return editTextSet_ ? editText_ : CellText(col_, row_); }

// ---- display operations ----

void TWkFrm::ShowCell(int col, int row) {
  if (col < 0 || col >= kColumnCount) return;
  // Allocated lazily, one row list per column.
  if (narrowRows_.empty()) narrowRows_.resize(kColumnCount);
  auto& rows = narrowRows_[static_cast<std::size_t>(col)];
  const auto index = static_cast<std::int16_t>(row);
  auto it = std::lower_bound(rows.begin(), rows.end(), index);
  // Inserting at lower_bound only when the index is absent keeps each list sorted and without
  // duplicates.
  if (it == rows.end() || *it != index) rows.insert(it, index);
  if (col == CurrentColumnIndex() && row == CurrentRowIndex()) {
    editTextSet_ = false;
    // The baseline is re-read so the stored value just drawn does not count as an edit at the next
    // commit.
    CellTextAtEntry = CellText(col_, row_);
    Notify(&TWkFrmView::CurrentCellTextChanged);
  }
  NotifyCells(col);
}

void TWkFrm::ClearCell(int col, int row) {
  if (col == CurrentColumnIndex() && row == CurrentRowIndex()) {
    editText_.clear();
    // An empty text with editTextSet_ true makes the current cell show empty until it is committed
    // or moved.
    editTextSet_ = true;
    CellTextAtEntry.clear();
    Notify(&TWkFrmView::CurrentCellTextChanged);
  }
  NotifyCells(col);
}

void TWkFrm::RefreshColumn(int col) {
  if (col < 0 || col >= kColumnCount) return;
  // The whole column is redrawn at width 13, so its narrow marks go.
  if (static_cast<std::size_t>(col) < narrowRows_.size()) narrowRows_[static_cast<std::size_t>(col)].clear();
  const ColumnRecord& r = Column(col);
  if (r.StoreLink) {
    const SeriesBounds b = BoundsOf(r);
    const int current = CurrentRowIndex();
    if (col == CurrentColumnIndex() && current >= b.First && current <= b.Last) {
      editTextSet_ = false;
      CellTextAtEntry = CellText(col_, row_);
      Notify(&TWkFrmView::CurrentCellTextChanged);
    }
    // Values beyond the grid have no cell: the rest is shown, and the user is
    // told once for this series' extent, not at every refresh.
    if (b.First <= b.Last && (b.First < FirstRowIndex || b.Last > LastRowIndex)) {
      // The key packs both bounds, so one extent is reported once, and moving either end reports
      // again.
      const std::int32_t key = (std::int32_t{b.First} << 16) ^ static_cast<std::uint16_t>(b.Last);
      if (reportedOutOfGrid_[static_cast<std::size_t>(col)] != key) {
        reportedOutOfGrid_[static_cast<std::size_t>(col)] = key;
        // The reported value is the first one below the grid, otherwise the first above it, at
        // index 12001.
        const int index = b.First < FirstRowIndex ? b.First : LastRowIndex + 1;
        const double v = r.Chunks.At(index - r.Header->BaseIndex);
        const std::string text = IsMissing(v) ? "----" : FormatNumber(13, ColumnDecimalSpec[static_cast<std::size_t>(col)], v);
        ReportWarning("JC=" + std::to_string(col) + " I=" + std::to_string(index + 401) + " S=" + text + " TOO BIG");
      }
    }
  }
  NotifyCells(col);
  // The Xvals copy is redrawn when this column is the current X.
  if (col == CurrentXColumn) ShowXColumn(CurrentColumnIndex());
}

void TWkFrm::ClearColumnDisplay(int col) {
  if (col < 0 || col >= kColumnCount || !Column(col).StoreLink) return;
  if (static_cast<std::size_t>(col) < narrowRows_.size()) narrowRows_[static_cast<std::size_t>(col)].clear();
  if (col == CurrentColumnIndex()) {
    const SeriesBounds b = BoundsOf(Column(col));
    // The current cell empties only if it lay inside the column's values.
    if (CurrentRowIndex() >= b.First && CurrentRowIndex() <= b.Last) {
      editText_.clear();
      editTextSet_ = true;
      Notify(&TWkFrmView::CurrentCellTextChanged);
    }
    CellTextAtEntry.clear();
  }
  NotifyCells(col);
  if (col == CurrentXColumn) ShowXColumn(CurrentColumnIndex());
}

int TWkFrm::XColumnOf(int col) const {
  if (col < 0 || col >= kColumnCount) return -1;
  const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(col)];
  // Gives -1 when the column has no series or its series has no X link.
  if (!r.StoreLink || !r.XSeries) return -1;
  return ColumnIndexOf(*r.XSeries);
}

void TWkFrm::RefreshColumnList() {
  const int left = LeftColumnIndex();
  const auto& hooks = WorksheetExtensions();
  const bool formulas = NameSelRGItemIndex == 1;
  for (int k = 0; k < kListLines; ++k) {
    std::string& line = ListBox1Items[static_cast<std::size_t>(k)];
    line.clear();
    const int c = left + k;
    // Lines past LastColumnIndex stay empty, which ListBox1Click relies on.
    if (c > LastColumnIndex) continue;
    line = ColumnHeader(c).substr(1, 3);
    const ColumnRecord& r = Column(c);
    if (r.StoreLink) {
      const int x = XColumnOf(c);
      // Shows the X column's letters in parentheses, or four spaces when there is no X link.
      if (x >= 0)
        line.append(1, '(').append(ColumnLetters(x)).append(1, ')');
      else
        line += "    ";
      // "<c>" marks a modified series; CommitCell refreshes the list when that flag first appears.
      line += r.Modified ? "<c>" : "   ";
      if (!formulas) line += r.StoreLink->SeriesPath;
    }
    if (formulas) {
      line += ' ';
      if (hooks.ColumnFormula) line += hooks.ColumnFormula(c);
    }
    CutInPlace(line, 87);
  }
  const int sel = CurrentColumnIndex() - left;
  ListBox1ItemIndex = sel >= 0 && sel < kListLines ? sel : -1;
  Notify(&TWkFrmView::ColumnListChanged);
}

void TWkFrm::ShowXColumn(int col) {
  if (XAuto) {
    // In auto mode the current X follows the column's link, and -1 leaves no current X series.
    CurrentXColumn = static_cast<std::int16_t>(XColumnOf(col));
    CurrentXSeries = CurrentXColumn >= 0 ? &Column(CurrentXColumn) : nullptr;
  }
  if (!XValsHidden && CurrentXSeries) {
    const ColumnRecord& x = Column(CurrentXColumn);
    // The X column has lost its series: the range is emptied, but xvalsSource_ is still set, so
    // the copy shows an empty column.
    if (!x.StoreLink) {
      XnameLblCaption.clear();
      XShownFirst = 0;
      XShownLast = -1;
    } else {
      const SeriesBounds b = BoundsOf(x);
      XShownFirst = b.First;
      XShownLast = b.Last;
      XnameLblCaption = ColumnLetters(CurrentXColumn) + " = x val: " + CutTo(x.StoreLink->SeriesPath, 100);
    }
    xvalsSource_ = CurrentXColumn;
  } else {
    XnameLblCaption.clear();
    // The whole copy goes, its header too, so no stale column name stays.
    if (xvalsSource_ >= 0) xvalsHeader_.clear();
    xvalsSource_ = -1;
    XShownFirst = 0;
    XShownLast = -1;
  }
  Notify(&TWkFrmView::XvalsChanged);
  Notify(&TWkFrmView::LabelsChanged);
}

void TWkFrm::ShowRowUseLimits() {
  // Low=0 and High=400 give "Low=      0      High=    400".
  RowUseLblCaption = "Low=" + RightAligned(RowUseLow, 7) + "      High=" + RightAligned(RowUseHigh, 7);
  Notify(&TWkFrmView::LabelsChanged);
}

// ---- cell editing ----

bool TWkFrm::CommitCell(int col, int row) {
  // Columns outside the worksheet have nothing to commit and count as accepted.
  if (col < 0 || col >= kColumnCount) return true;
  ColumnRecord& r = Column(col);
  const bool wasModified = r.StoreLink && r.Modified;
  const bool current = col == CurrentColumnIndex() && row == CurrentRowIndex();
  const std::string text = CutTo(current ? CurrentCellText() : CellText(col + 2, GridRowOf(row)), kCellTextCapacity);
  // Unchanged text writes nothing and leaves ErrorFlag untouched.
  if (text == CutTo(CellTextAtEntry, kCellTextCapacity)) return true;
  // A cell edit is no operation of a script: it leaves ErrorFlag as it was.
  const bool savedError = ErrorFlag;
  const SeriesBounds before = BoundsOf(r);
  const bool inside = r.StoreLink && row >= before.First && row <= before.Last;
  // Every accepted path restores ErrorFlag and re-baselines the current cell.
  auto accepted = [&] {
    ErrorFlag = savedError;
    if (current) {
      editTextSet_ = false;
      CellTextAtEntry = CellText(col_, row_);
    }
    return true;
  };
  if (text.empty()) {
    if (!inside) return accepted();
    bool deleted = false;
    // Only an end value can be deleted. Emptying an interior cell makes ShowCell draw the stored
    // value again.
    if (row == before.First || row == before.Last) {
      deleted = DeleteEndValue(r, static_cast<std::int16_t>(row));
      if (deleted) RefreshColumnList();
    }
    if (!deleted) ShowCell(col, row);
    NotifyCells(col);
    return accepted();
  }
  double value;
  if (text == "----") {
    // The missing marker "----" is accepted only inside the series' values; outside them it beeps
    // and refuses the move.
    if (!inside) {
      CurrentUi().Beep();
      return false;
    }
    value = MissingValue;
  } else {
    const std::optional<double> v = ParseNumber(text);
    // Beyond the largest single no value can be stored.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > FLT_MAX) {
      CurrentUi().Beep();
      return false;
    }
    value = *v;
  }
  if (!r.StoreLink) {
    // A value typed into an empty column creates a series with an empty path.
    NewSeries(r, "");
    RefreshColumnList();
  }
  // Read after NewSeries, so a newly made series is measured too.
  const SeriesBounds b = BoundsOf(r);
  if (std::fabs(value) < TinyValueLimit) value = 0;
  PUTVAL(r, static_cast<std::int16_t>(row), value);
  // With bounds 0..10, a write at row 11 redraws one cell, while a write at row 13 redraws the
  // whole column.
  if (row > b.Last + 1 || row < b.First - 1)
    RefreshColumn(col);
  else
    ShowCell(col, row);
  if (!wasModified) RefreshColumnList();
  return accepted();
}

bool TWkFrm::CommitCurrentCell() {
  const int col = CurrentColumnIndex(), row = CurrentRowIndex();
  if (CommitCell(col, row)) return true;
  // The warning names the worksheet column and row index, not grid coordinates.
  ReportWarning("Error at " + std::to_string(col) + "," + std::to_string(row));
  return false;
}

// ---- grid and control events ----

void TWkFrm::SG1SetEditText(std::string_view text) {
  editText_ = text;
  editTextSet_ = true;
}

bool TWkFrm::SG1SelectCell(int gridCol, int gridRow) {
  // The fixed columns and the header row never become current.
  if (gridCol < 2 || gridCol >= kGridColumns || gridRow < 1 || gridRow >= kGridRows) return false;
  // A refused commit refuses the move as well, leaving the cursor on the rejected text.
  if (!CommitCell(CurrentColumnIndex(), CurrentRowIndex())) return false;
  SetCurrentCell(gridCol, gridRow);
  // In range mode the grid's marked area decides, which a drag has already
  // widened by the time the current cell follows the pointer.
  if (SingleSelecting) SG1MarkChanged(gridCol, gridCol);
  return true;
}

void TWkFrm::SG1Exit() { CommitCurrentCell(); }

void TWkFrm::SG1KeyPress(char key) {
  // Only Esc (27) is handled.
  if (key != 27) return;
  const int col = CurrentColumnIndex(), row = CurrentRowIndex();
  // Discards the typed text: the cell is first emptied, then the stored value is redrawn if it
  // lies inside the series.
  ClearCell(col, row);
  const SeriesBounds b = BoundsOf(Column(col));
  if (Column(col).StoreLink && row >= b.First && row <= b.Last) ShowCell(col, row);
}

void TWkFrm::SG1TopLeftChanged(int gridLeftCol, int gridTopRow) {
  topRow_ = std::clamp(gridTopRow, 1, kGridRows - 1);
  leftCol_ = std::clamp(gridLeftCol, 2, kGridColumns - 1);
  // The list is rebuilt only on horizontal scrolling, not on vertical.
  if (leftCol_ != LastLeftCol) {
    LastLeftCol = leftCol_;
    RefreshColumnList();
  }
}

void TWkFrm::NameSelRGClick(int itemIndex) {
  // Any index other than 1 selects the names view.
  NameSelRGItemIndex = itemIndex == 1 ? 1 : 0;
  RefreshColumnList();
}

void TWkFrm::ListBox1Click(int line) {
  const int column = line + LeftColumnIndex();
  // Lines past the last column name none.
  if (line < 0 || line >= kListLines || column > LastColumnIndex) return;
  SG1SelectCell(column + 2, row_);
}

void TWkFrm::ListBox1DblClick(int line) {
  ListBox1Click(line);
  // Confirms only if the click really made that column current, since SG1SelectCell may have
  // refused the move.
  if (SingleSelecting && CurrentColumnIndex() == line + LeftColumnIndex()) CSelOKClick();
}

void TWkFrm::XautCheckBClick(bool checked) {
  // The pending edit is committed before the X display changes.
  CommitCurrentCell();
  XAuto = checked;
  XautCheckBChecked = checked;
  ShowXColumn(CurrentColumnIndex());
  Notify(&TWkFrmView::ControlsChanged);
}

void TWkFrm::YofXCheckBClick(bool checked) {
  YofXCheckBChecked = checked;
  if (checked) {
    XValsHidden = false;
    XautCheckBEnabled = true;
  } else {
    XValsHidden = true;
    // Hiding the X values also ends auto mode and drops the copy and its header.
    XAuto = false;
    // The box shows what XAuto is.
    XautCheckBChecked = false;
    XautCheckBEnabled = false;
    xvalsSource_ = -1;
    xvalsHeader_.clear();
  }
  ShowXColumn(CurrentColumnIndex());
  Notify(&TWkFrmView::ControlsChanged);
}

}  // namespace zk
