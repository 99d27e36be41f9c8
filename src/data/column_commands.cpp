/*
 * Implements the worksheet's column commands as chains of handlers keyed by ActionCode. A Start
 * function records the operator in PendingOpChar and asks for a column or range. Each Ask handler
 * then saves the selection in SavedColA or SavedColB and asks for the next one, and the Do handler
 * works on the last selected column. RegisterWorksheetActions binds each code to its handler. A
 * handler returns false on failure, mostly by reading the global ErrorFlag that the series
 * routines set. Because PendingOpChar, OpConstant, the Diff values and the row-use range are
 * globals, starting one chain overwrites what an unfinished one saved.
 */
#include "data/column_commands.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "data/batch_state.h"
#include "data/dsf_transfer.h"
#include "data/number_format.h"
#include "data/report.h"
#include "data/series_calculus.h"
#include "data/series_dialogs.h"
#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

// Static, so the Compute Now check is read after the formula dialog has closed.
bool TForFrm::ComputeNow = false;

namespace {

// Unchecked: c must lie in 0..kColumnCount-1.
ColumnRecord& Column(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }
bool ValidColumn(int c) { return c >= 0 && c < kColumnCount; }

SeriesBounds BoundsOf(const ColumnRecord& r) { return QuietSeriesBounds(r); }

// With '+' pending, "Specify C2 source column" becomes "[D]=[C1]+[C2]; Specify C2 source column".
std::string BinaryPrompt(std::string_view step) { return std::string("[D]=[C1]") + PendingOpChar + "[C2]; " + std::string(step); }

// ---- handlers ----

bool NameColumnAction(TWkFrm& w) { return EditSeriesName(w.SelCol1); }

bool LoadSeriesAction(TWkFrm& w) {
  LoadSeriesToColumns(w.SelCol1, SelectedSeries);
  return !ErrorFlag;
}

bool SaveColumnsToDSF(TWkFrm& w) {
  const int last = w.SelCol2;
  bool skipped = false;
  ErrorFlag = false;
  // The columns go to the file together, which writes it in a few large pieces;
  // the batch is sent before every name dialog and message, so what a person
  // sees, and where a failure stops, is as for one save after another.
  std::vector<ColumnSave> batch;
  // Flushes the batch and clears it either way; it answers false once a save in it has set
  // ErrorFlag.
  auto send = [&batch] {
    if (!batch.empty()) SaveColumnsAsSeries(batch);
    batch.clear();
    return !ErrorFlag;
  };
  // Walks SelCol1..SelCol2, clamped to the table; columns with no series are skipped.
  for (int c = std::max<int>(w.SelCol1, 0); c <= last && c < kColumnCount; ++c) {
    ColumnRecord& r = Column(c);
    if (!r.StoreLink) continue;
    if (!IsValidSeriesName(r.StoreLink->SeriesPath)) {
      if (!send()) break;
      // A script runs unattended: no dialog may wait for a person there.
      if (BatchStatementRunning) {
        ShowPlainMessage("Name has illegal form");
        ErrorFlag = true;
        break;
      }
      // SelCol1 is set to the column to be named before its name dialog runs.
      w.SelCol1 = static_cast<std::int16_t>(c);
      if (!EditSeriesName(c)) {
        // A cancelled name leaves this column out, but the loop goes on; the failure is reported
        // after the loop.
        skipped = true;
        continue;
      }
    }
    // The path is read after any rename, so the new name is the one saved.
    batch.push_back({&r, r.StoreLink->SeriesPath});
  }
  // Each break follows a send, so the batch is empty whenever ErrorFlag is set here.
  if (!ErrorFlag) send();
  // A column left unsaved is a failure a script must see.
  if (skipped) ErrorFlag = true;
  w.RefreshColumnList();
  return !ErrorFlag;
}

// The first pick is the source; SavedColA keeps it while the destination is asked for.
bool AskUnaryDest(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.BeginColumnSelect("Specify result destination column:", ActionCode::UnaryDest);
  return true;
}

// Here SelCol1 is the destination and SavedColA is the source.
bool DoUnaryOp(TWkFrm& w) {
  UNARYCALCS(PendingOpChar, Column(w.SelCol1), Column(w.SavedColA));
  const bool ok = !ErrorFlag;
  w.RefreshColumn(w.SelCol1);
  return ok;
}

bool AskConstDest(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.BeginColumnSelect("Specify destination column:", ActionCode::ConstDest);
  return true;
}

// Here SelCol1 is the destination, SavedColA the source, and OpConstant the constant entered in
// StartConstOp.
bool DoConstOp(TWkFrm& w) {
  CONSTCALCS(PendingOpChar, Column(w.SelCol1), Column(w.SavedColA), OpConstant);
  const bool ok = !ErrorFlag;
  w.RefreshColumn(w.SelCol1);
  return ok;
}

bool AskBinarySecond(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.BeginColumnSelect(BinaryPrompt("Specify C2 source column"), ActionCode::BinaryC2);
  return true;
}

bool AskBinaryDest(TWkFrm& w) {
  w.SavedColB = w.SelCol1;
  w.BeginColumnSelect(BinaryPrompt("Specify Destination column"), ActionCode::BinaryDest);
  return true;
}

// SelCol1 is D, SavedColA is C1 and SavedColB is C2.
bool DoBinaryOp(TWkFrm& w) {
  BINARYCALCS(PendingOpChar, Column(w.SelCol1), Column(w.SavedColA), Column(w.SavedColB));
  const bool ok = !ErrorFlag;
  w.RefreshColumn(w.SelCol1);
  return ok;
}

// The column's display is cleared before the series is rebuilt and refreshed after.
bool DoIndexSeries(TWkFrm& w) {
  w.ClearColumnDisplay(w.SelCol1);
  MakeIndexSeries(Column(w.SelCol1));
  const bool ok = !ErrorFlag;
  w.RefreshColumn(w.SelCol1);
  return ok;
}

bool MakeDifference(TWkFrm& w) {
  w.ClearColumnDisplay(w.SelCol1);
  MakeDifferenceSeries(Column(w.SelCol1), DiffStart, DiffStep);
  const bool ok = !ErrorFlag;
  w.RefreshColumn(w.SelCol1);
  return ok;
}

constexpr const char* kStartPrompt = "Difference series---Enter starting value (at lower index limit):";

bool DoDifferenceSeries(TWkFrm& w) {
  if (!TRealEntry::EditReal(DiffStart, kStartPrompt)) return false;
  if (!TRealEntry::EditReal(DiffStep, "Difference series---Enter difference value (term to term):")) return false;
  const bool ok = MakeDifference(w);
  // DiffEnd is set to match the series just made: rows 1..11, start 0 and step 0.5 give 10*0.5+0 =
  // 5.
  DiffEnd = (RowUseHigh - RowUseLow) * DiffStep + DiffStart;
  return ok;
}

bool DoBegEndSeries(TWkFrm& w) {
  if (!TRealEntry::EditReal(DiffStart, kStartPrompt)) return false;
  if (!TRealEntry::EditReal(DiffEnd, "Difference series---Enter ending value (at upper index limit):")) return false;
  // The step spreads start to end over the row-use range: rows 0..4, start 1 and end 9 give
  // (9-1)/4 = 2. With a single row, the previous step is kept.
  if (RowUseHigh - RowUseLow > 0) DiffStep = (DiffEnd - DiffStart) / (RowUseHigh - RowUseLow);
  return MakeDifference(w);
}

bool DoFillConstant(TWkFrm& w) {
  if (!TRealEntry::EditReal(FillConstant, "Fill a series with a constant---Enter constant value:")) return false;
  FillSeries(Column(w.SelCol1), FillConstant);
  const bool ok = !ErrorFlag;
  w.RefreshColumn(w.SelCol1);
  return ok;
}

// The range picked first is kept in SavedColA..SavedColB; the next pick is D.
bool AskSumDest(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.SavedColB = w.SelCol2;
  w.BeginColumnSelect("Specify destination column for sum result:", ActionCode::SumDest);
  return true;
}

// D := D + the sum of the range, row by row over the row-use range; missing
// values and rows outside a column's values count as 0.
bool DoSumOverRange(TWkFrm& w) {
  // A destination without a series gets a new one. A destination with no values is filled with 0
  // first, so each row's sum starts from D's own value.
  const int d = w.SelCol1;
  ColumnRecord& dest = Column(d);
  if (!dest.StoreLink) {
    NewSeries(dest, "");
    if (ErrorFlag) return false;
  }
  HourglassCursor hourglass;
  if (BoundsOf(dest).First > BoundsOf(dest).Last) FillSeries(dest, 0);
  // The range is clamped to the table. Columns in it that hold no series add nothing.
  const int first = std::max<int>(w.SavedColA, 0), last = std::min<int>(w.SavedColB, kColumnCount - 1);
  auto valueAt = [](const ColumnRecord& r, int i) -> double {
    const SeriesBounds b = BoundsOf(r);
    if (i < b.First || i > b.Last) return 0;
    // Values are stored from BaseIndex on, so row i is element i - BaseIndex.
    const double v = r.Chunks.At(i - r.Header->BaseIndex);
    return IsMissing(v) ? 0 : v;
  };
  for (int i = RowUseLow; i <= RowUseHigh; ++i) {
    double s = valueAt(dest, i);
    for (int c = first; c <= last; ++c) {
      const ColumnRecord& r = Column(c);
      if (r.StoreLink) s += valueAt(r, i);
    }
    PUTVAL(dest, static_cast<std::int16_t>(i), s);
  }
  w.RefreshColumn(d);
  return true;
}

bool AskRangeOpColumn(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.SavedColB = w.SelCol2;
  const std::string op(1, PendingOpChar);
  w.BeginColumnSelect("Calc: [C1]" + op + "[C3]...[C2]" + op + "[C3], Specify [C3]", ActionCode::RangeOpColumn);
  return true;
}

bool DoRangeOpColumn(TWkFrm& w) {
  const int c3 = w.SelCol1;
  ColumnRecord& b = Column(c3);
  const SeriesBounds bb = BoundsOf(b);
  // Told once, not once per column of the range.
  if (!b.StoreLink || RowUseLow < bb.First || RowUseHigh > bb.Last) {
    ErrorFlag = true;
    ReportWarning(std::string("No source for MODIFYBIN ") + PendingOpChar);
    return false;
  }
  HourglassCursor hourglass;
  bool ok = true;
  auto apply = [&](int c) {
    MODIFYBIN(PendingOpChar, Column(c), b);
    ok = ok && !ErrorFlag;
    w.RefreshColumn(c);
  };
  // C3 inside the range changes last, so every other column uses its old values.
  for (int c = std::max<int>(w.SavedColA, 0); c <= w.SavedColB && c < kColumnCount; ++c)
    if (c != c3) apply(c);
  // C3 is changed only when it lies inside the range.
  if (c3 >= w.SavedColA && c3 <= w.SavedColB) apply(c3);
  return ok;
}

// Applies the pending unary operator in place to every column of SelCol1..SelCol2. The result is
// false if any column failed, but the remaining columns are still processed.
bool DoUnaryRangeOp(TWkFrm& w) {
  HourglassCursor hourglass;
  bool ok = true;
  for (int c = std::max<int>(w.SelCol1, 0); c <= w.SelCol2 && c < kColumnCount; ++c) {
    MODIFYUN(PendingOpChar, Column(c));
    ok = ok && !ErrorFlag;
    w.RefreshColumn(c);
  }
  return ok;
}

bool AskCopyDest(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.BeginColumnSelect("Destination (left column in block)?", ActionCode::CopyDest);
  return true;
}

bool AskMoveDest(TWkFrm& w) {
  w.SavedColA = w.SelCol1;
  w.BeginColumnSelect("Destination (left column in block)?", ActionCode::MoveDest);
  return true;
}

// "B" or "B..D".
std::string Block(int first, int last) {
  // A one-column block shows as one name, e.g. "B"; a wider block shows as "B..D".
  return first == last ? ColumnName(first) : ColumnName(first) + ".." + ColumnName(last);
}

// The refusals of copy and move; false when the block may not go to t.
bool BlockDestinationOK(int first, int last, int t) {
  // Tests whether [t, t+n] meets [first, last], where n = last-first. For first 1, last 3: t 2 is
  // refused (2<=3 and 4>=1), while t 4 is allowed (4<=3 fails).
  if (t <= last && t + (last - first) >= first) {
    ReportWarning("Dest. may not overlap source");
    NoteFailureCause("the destination " + Block(t, t + (last - first)) + " overlaps the source " + Block(first, last));
    ErrorFlag = true;
    return false;
  }
  // The whole block must fit: a 3-column block needs t+2 below kColumnCount.
  if (last >= first && t + (last - first) >= kColumnCount) {
    ReportWarning("Dest. block beyond column SP");
    NoteFailureCause(std::to_string(last - first + 1) + " columns from " + Block(t, t) + " on would pass column SP");
    ErrorFlag = true;
    return false;
  }
  return true;
}

bool DoCopyColumns(TWkFrm& w) {
  // SavedColA is the block's left column, last is read from SelCol2, and SelCol1 is the
  // destination's left column.
  const int first = w.SavedColA, last = w.SelCol2, t = w.SelCol1;
  if (!ValidColumn(first) || !ValidColumn(t) || last >= kColumnCount || !BlockDestinationOK(first, last, t)) return false;
  for (int k = 0; k <= last - first; ++k) {
    w.ClearColumnDisplay(t + k);
    CopySeries(Column(t + k), Column(first + k));
    // ErrorFlag is cleared after each column, so a failed copy stops nothing and the action still
    // reports success.
    ErrorFlag = false;
    w.RefreshColumn(t + k);
  }
  return true;
}

bool DoMoveColumns(TWkFrm& w) {
  const int first = w.SavedColA, last = w.SelCol2, t = w.SelCol1;
  if (!ValidColumn(first) || !ValidColumn(t) || last >= kColumnCount || !BlockDestinationOK(first, last, t)) return false;
  for (int k = 0; k <= last - first; ++k) {
    w.ClearColumnDisplay(first + k);
    w.ClearColumnDisplay(t + k);
    // Moves the series from first+k to t+k; both columns are refreshed after the move.
    MoveSeries(Column(t + k), Column(first + k));
    w.RefreshColumn(t + k);
    w.RefreshColumn(first + k);
    ErrorFlag = false;
  }
  return true;
}

bool EraseColumns(TWkFrm& w) {
  for (int c = std::max<int>(w.SelCol1, 0); c <= w.SelCol2 && c < kColumnCount; ++c) {
    if (!Column(c).StoreLink) continue;
    w.ClearColumnDisplay(c);
    FreeSeries(Column(c));
    w.RefreshColumn(c);
  }
  w.RefreshColumnList();
  return true;
}

bool SetXColumn(TWkFrm& w) {
  // CurrentXSeries points into ColumnTable; later Y-of-X assignments link columns to it.
  CurrentXSeries = &Column(w.SelCol1);
  CurrentXColumn = w.SelCol1;
  w.ShowXColumn(w.CurrentColumnIndex());
  return true;
}

bool SetYOfXColumns(TWkFrm& w) {
  for (int c = std::max<int>(w.SelCol1, 0); c <= w.SelCol2 && c < kColumnCount; ++c)
    if (Column(c).StoreLink) Column(c).XSeries = CurrentXSeries;
  w.RefreshColumnList();
  return true;
}

bool SetColumnDecimals(TWkFrm& w) {
  // The dialog starts from the flexible spec, not from the columns' current spec.
  std::int16_t spec = kFlexibleSpec;
  if (!TDecFrm::EditDecimalSpec(spec)) return false;
  for (int c = std::max<int>(w.SelCol1, 0); c <= w.SelCol2 && c < kColumnCount; ++c) {
    ColumnDecimalSpec[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(spec);
    w.RefreshColumn(c);
  }
  return true;
}

// Formulas come from optional hooks. Without them a column has no formula, and computing it is a
// no-op that succeeds.
std::string FormulaOf(int column) {
  const auto& hooks = WorksheetExtensions();
  return hooks.ColumnFormula ? hooks.ColumnFormula(column) : std::string();
}

bool ComputeColumnNow(int column) {
  const auto& hooks = WorksheetExtensions();
  if (!hooks.ComputeColumn) return true;
  ErrorFlag = false;
  hooks.ComputeColumn(column);
  return !ErrorFlag;
}

bool EditColumnFormula(TWkFrm& w) {
  const int c = w.SelCol1;
  TForFrm dialog;
  dialog.Label1 = "Column   " + ColumnLetters(c);
  dialog.Edit1 = FormulaOf(c);
  // OK stores the formula; with OK or Cancel a checked "Compute Now" computes
  // the column from the formula it has then.
  if (CurrentUi().RunDialog(dialog)) {
    const auto& hooks = WorksheetExtensions();
    // The formula is cut to 87 characters before it is stored.
    if (hooks.SetColumnFormula) hooks.SetColumnFormula(c, CutTo(dialog.Edit1, 87));
  }
  if (TForFrm::ComputeNow && !FormulaOf(c).empty()) return ComputeColumnNow(c);
  return true;
}

bool RecalcColumnFormula(TWkFrm& w) {
  // A column without a formula counts as done.
  if (FormulaOf(w.SelCol1).empty()) return true;
  return ComputeColumnNow(w.SelCol1);
}

}  // namespace

// The letter is matched case-insensitively, so 'n' gives "-". Any other operator names itself,
// e.g. 'S' gives "S".
std::string UnaryOpName(char op) {
  switch (UpCaseAscii(op)) {
    case 'N': return "-";
    case 'I': return "1/";
    case 'L': return "Ln";
    case 'E': return "Exp";
    case 'C': return "Cum";
    default: return std::string(1, op);
  }
}

void StartUnaryOp(TWkFrm& w, char op) {
  PendingOpChar = op;
  w.BeginColumnSelect("Unary operation source column: " + UnaryOpName(op) + "(?)", ActionCode::UnarySource);
}

void StartConstOp(TWkFrm& w, char op) {
  // A cancelled constant ends the command before PendingOpChar changes.
  if (!TRealEntry::EditReal(OpConstant, "Constant*Series operations---Enter constant value:")) return;
  PendingOpChar = op;
  std::string prompt;
  if (op == 'S') {
    // For a shift, the constant is rounded half to even and clamped to the int range: 2.5 gives 2
    // and 3.5 gives 4. The rounded value replaces OpConstant.
    const double n = std::clamp(RoundHalfEven(OpConstant), double(INT_MIN), double(INT_MAX));
    prompt = "Specify source column to be shifted" + std::to_string(static_cast<long long>(n)) + " :";
    OpConstant = n;
  } else if (op == 'X') {
    prompt = "Source column is ?^" + FormatAutoNumber(12, OpConstant);
  } else {
    prompt = std::string("Source column is ? ") + op + " " + FormatAutoNumber(12, OpConstant);
  }
  w.BeginColumnSelect(prompt, ActionCode::ConstSource);
}

void StartBinaryOp(TWkFrm& w, char op) {
  PendingOpChar = op;
  w.BeginColumnSelect(BinaryPrompt("Specify C1 source column"), ActionCode::BinaryC1);
}

void StartIndexSeries(TWkFrm& w) { w.BeginColumnSelect("Specify column to receive index series:", ActionCode::IndexSeries); }
void StartDifferenceSeries(TWkFrm& w) {
  w.BeginColumnSelect("Specify column to receive difference series:", ActionCode::DifferenceSeries);
}
void StartBegEndSeries(TWkFrm& w) {
  w.BeginColumnSelect("Specify column to receive difference series:", ActionCode::BegEndSeries);
}
void StartFillConstant(TWkFrm& w) { w.BeginColumnSelect("Specify column to fill with constants:", ActionCode::FillConstant); }
void StartSumOverRange(TWkFrm& w) { w.BeginRangeSelect("Sum range of columns---specify range:", ActionCode::SumRange); }
void StartRangeOpColumn(TWkFrm& w, char op) {
  PendingOpChar = op;
  w.BeginRangeSelect("Range [C1]..[C2] operated on:", ActionCode::RangeOpRange);
}
void StartUnaryRangeOp(TWkFrm& w, char op) {
  PendingOpChar = op;
  w.BeginRangeSelect("Specify range of columns to be operated on:", ActionCode::UnaryRange);
}

// Every ActionCode that this file passes to BeginColumnSelect or BeginRangeSelect is bound here to
// the handler that continues the chain.
void RegisterWorksheetActions() {
  RegisterColumnAction(ActionCode::NameColumn, &NameColumnAction);
  RegisterColumnAction(ActionCode::LoadSeries, &LoadSeriesAction);
  RegisterColumnAction(ActionCode::SaveColumns, &SaveColumnsToDSF);
  RegisterColumnAction(ActionCode::UnarySource, &AskUnaryDest);
  RegisterColumnAction(ActionCode::UnaryDest, &DoUnaryOp);
  RegisterColumnAction(ActionCode::ConstSource, &AskConstDest);
  RegisterColumnAction(ActionCode::ConstDest, &DoConstOp);
  RegisterColumnAction(ActionCode::BinaryC1, &AskBinarySecond);
  RegisterColumnAction(ActionCode::BinaryC2, &AskBinaryDest);
  RegisterColumnAction(ActionCode::BinaryDest, &DoBinaryOp);
  RegisterColumnAction(ActionCode::IndexSeries, &DoIndexSeries);
  RegisterColumnAction(ActionCode::DifferenceSeries, &DoDifferenceSeries);
  RegisterColumnAction(ActionCode::FillConstant, &DoFillConstant);
  RegisterColumnAction(ActionCode::SumRange, &AskSumDest);
  RegisterColumnAction(ActionCode::SumDest, &DoSumOverRange);
  RegisterColumnAction(ActionCode::RangeOpRange, &AskRangeOpColumn);
  RegisterColumnAction(ActionCode::RangeOpColumn, &DoRangeOpColumn);
  RegisterColumnAction(ActionCode::UnaryRange, &DoUnaryRangeOp);
  RegisterColumnAction(ActionCode::CopySource, &AskCopyDest);
  RegisterColumnAction(ActionCode::CopyDest, &DoCopyColumns);
  RegisterColumnAction(ActionCode::MoveSource, &AskMoveDest);
  RegisterColumnAction(ActionCode::MoveDest, &DoMoveColumns);
  RegisterColumnAction(ActionCode::Erase, &EraseColumns);
  RegisterColumnAction(ActionCode::XSet, &SetXColumn);
  RegisterColumnAction(ActionCode::YOfXSet, &SetYOfXColumns);
  RegisterColumnAction(ActionCode::Decimals, &SetColumnDecimals);
  RegisterColumnAction(ActionCode::FormulaEdit, &EditColumnFormula);
  RegisterColumnAction(ActionCode::FormulaRecalc, &RecalcColumnFormula);
  RegisterColumnAction(ActionCode::BegEndSeries, &DoBegEndSeries);
}

}  // namespace zk
