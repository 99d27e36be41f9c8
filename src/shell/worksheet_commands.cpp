#include "shell/worksheet_commands.h"

#include <algorithm>

#include "data/column_formulas.h"
#include "data/column_selection.h"
#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_walk.h"
#include "data/log_access.h"
#include "data/report.h"
#include "data/series_calculus.h"
#include "data/series_dialogs.h"
#include "data/series_store.h"
#include "data/txt_table.h"
#include "data/wks_file.h"
#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"
#include "platform/file_services.h"
#include "platform/text.h"

namespace zk {

namespace {

using Values = std::vector<ParamValue>;

constexpr const char* kNoFileLabel = "Current DSDir path in file <NO FILE>";
constexpr const char* kFileLabel = "Current DSDir path in file ";
constexpr std::size_t kFileLabelCapacity = 114;
constexpr std::int16_t kLowestUseLimit = -398, kHighestUseLimit = 12000;
constexpr double kRealLimit = 3E38;

ColumnRecord& Col(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }

std::string Letters(int column) {
  std::string s = ColumnLetters(column);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The file-name parameter as the script wrote it, without the appended extension.
std::string WithoutExtension(const ParamValue& file, std::string_view extension) {
  std::string_view s = file.Text;
  if (s.size() >= extension.size()) s.remove_suffix(extension.size());
  return std::string(s);
}

// What the column readers show in the worksheet's selection fields.
void NoteColumn(const ParamValue& column) {
  if (!WkFrm) return;
  WkFrm->SelCol1 = static_cast<std::int16_t>(column.Column);
  WkFrm->Edit1Text = column.Text;
}
void NoteRange(const ParamValue& range) {
  if (!WkFrm) return;
  WkFrm->SelCol1 = static_cast<std::int16_t>(range.Column);
  WkFrm->SelCol2 = static_cast<std::int16_t>(range.Column2);
  WkFrm->Edit1Text = range.Text;
  WkFrm->Edit2Text = range.Text2;
}

// Both DSF labels follow the DSF state after every DSF command, so that neither
// can name a DSF or a DSDir that is gone. attachedName: the name a successful
// attach or create gives the file label.
void ShowDsfLabels(const std::string* attachedName = nullptr) {
  if (!WkFrm) return;
  if (!DsfIsAttached()) {
    WkFrm->Label4Caption = kNoFileLabel;
    WkFrm->DSDirLblCaption.clear();
  } else {
    if (attachedName) WkFrm->Label4Caption = CutTo(kFileLabel + *attachedName, kFileLabelCapacity);
    else if (WkFrm->Label4Caption == kNoFileLabel)
      WkFrm->Label4Caption = CutTo(kFileLabel + ShownPath(AttachedDsfPath), kFileLabelCapacity);
    WkFrm->DSDirLblCaption = CurrentDSDirPath;
  }
  if (TWkFrmView* view = WkFrm->WorksheetView()) view->LabelsChanged();
}

// An action code on the worksheet; the handler's outcome is the command's.
bool RunColumnCode(int code, int selCol1, int selCol2, int savedColA = 0) {
  if (!WkFrm) return RefuseStatement("the Worksheet window is not there");
  return WkFrm->RunScriptColumnAction(code, selCol1, selCol2, savedColA);
}

// ---- the actions, in the table's order ----

bool Attach(const Values& v) {
  AttachDSF(v[0].Path);
  const bool ok = !ErrorFlag;
  const std::string name = WithoutExtension(v[0], ".DSF");
  ShowDsfLabels(ok ? &name : nullptr);
  return ok;
}

bool Detach(const Values&) {
  if (WkFrm) WkFrm->DetachDSF1Click();
  else DetachDSF();
  ShowDsfLabels();
  return true;
}

bool Create(const Values& v) {
  CreateDSF(v[0].Path);
  const bool ok = !ErrorFlag;
  const std::string name = WithoutExtension(v[0], ".DSF");
  ShowDsfLabels(ok ? &name : nullptr);
  return ok;
}

bool ColSave(const Values& v) {
  const int first = v[0].Column, last = v[0].Column2;
  // No dialog may wait for a name inside a statement: the columns before the
  // first unnamed one are saved, and the statement fails naming it.
  int unnamed = -1;
  for (int c = first; c <= last && unnamed < 0; ++c)
    if (Col(c).StoreLink && !IsValidSeriesName(Col(c).StoreLink->SeriesPath)) unnamed = c;
  if (unnamed < 0) return RunColumnCode(ActionCode::SaveColumns, first, last);
  if (unnamed > first && !RunColumnCode(ActionCode::SaveColumns, first, unnamed - 1)) return false;
  ReportWarning("Column " + Letters(unnamed) + std::string(kNoValidSeriesName));
  ErrorFlag = true;
  return RefuseParameter(1, "column " + Letters(unnamed) + std::string(kNoValidSeriesName));
}

bool ColName(const Values& v) {
  const int c = v[0].Column;
  NoteColumn(v[0]);
  const std::string& name = v[1].Text;
  // A name with blanks, "&", "*" or "?" could not be saved, or would be saved
  // over another series.
  if (!IsValidSeriesName(name)) {
    ShowPlainMessage("Name has illegal form");
    return RefuseParameter(2, ShownText(name) + " is not a series name");
  }
  std::string description = CutTo(v[2].Text + "\\", 88) + v[3].Text;
  description = CutTo(description, 175);
  ColumnRecord& r = Col(c);
  if (!r.StoreLink) NewSeries(r, description);
  else r.Header->Description = CutTo(description, kDescriptionCapacity);
  r.StoreLink->SeriesPath = name;
  CallRefreshColumnList();
  return true;
}

bool ColCopy(const Values& v) {
  // The destination is the second reader's; the source block comes from the range.
  const int first = v[0].Column, last = v[0].Column2, to = v[1].Column;
  // A copy replaces a destination column only when its source holds a series.
  std::vector<int> replaced;
  for (int c : UnsavedColumns(to, to + (last - first)))
    if (Col(first + (c - to)).StoreLink) replaced.push_back(c);
  if (!RunColumnCode(ActionCode::CopyDest, to, last, first)) return false;
  LogDiscardedColumns(replaced);
  return true;
}

bool ColErase(const Values& v) {
  const std::vector<int> unsaved = UnsavedColumns(v[0].Column, v[0].Column2);
  const bool ok = RunColumnCode(ActionCode::Erase, v[0].Column, v[0].Column2);
  NameReplacedColumns(unsaved);
  return ok;
}

bool SetDSDir(const Values& v) {
  SetCurrentDSDir(v[0].Text);
  const bool ok = !ErrorFlag;
  ShowDsfLabels();
  return ok;
}

bool MkDSDir(const Values& v) {
  MakeDSDir(v[0].Text);
  const bool ok = !ErrorFlag;
  ShowDsfLabels();
  return ok;
}

bool DelDSDir(const Values& v) {
  EraseDSDir(v[0].Text);
  const bool ok = !ErrorFlag;
  // Erasing the current DSDir made the root current.
  ShowDsfLabels();
  return ok;
}

bool UseLims(const Values& v) {
  if (v[0].Int > v[1].Int)
    return RefuseStatement("the low limit " + std::to_string(v[0].Int) + " is above the high limit " +
                           std::to_string(v[1].Int));
  RowUseLow = static_cast<std::int16_t>(v[0].Int);
  RowUseHigh = static_cast<std::int16_t>(v[1].Int);
  CallShowRowUseLimits();
  return true;
}

bool FileReadTxt(const Values& v) {
  NoteColumn(v[1]);
  const std::vector<int> unsaved = UnsavedColumns(v[1].Column);
  ReadTXTPath(v[0].Path, v[1].Column);
  NameReplacedColumns(unsaved);
  return !ErrorFlag;
}

bool FileWriteTxt(const Values& v, bool withHeaders) {
  NoteRange(v[1]);
  const bool written = WriteTXTPath(v[0].Path, withHeaders, v[1].Column, v[1].Column2);
  return written && !ErrorFlag;
}
bool FileWriteHeaderTxt(const Values& v) { return FileWriteTxt(v, true); }
bool FileWritePlainTxt(const Values& v) { return FileWriteTxt(v, false); }

bool FileReadWks(const Values& v) {
  const std::vector<int> unsaved = UnsavedColumns();
  const bool read = ReadWKSPath(v[0].Path);
  NameReplacedColumns(unsaved);
  return read && !ErrorFlag;
}

bool FileWriteWks(const Values& v) {
  const bool written = WriteWKSPath(v[0].Path);
  return written && !ErrorFlag;
}

// Stored as read: the formula is compiled, and its errors shown, where it is
// computed.
bool Formula(const Values& v) {
  NoteColumn(v[0]);
  SetColumnFormula(v[0].Column, v[1].Text);
  CallRefreshColumnList();
  return true;
}

bool ColRecalc(const Values& v) { return RunColumnCode(ActionCode::FormulaRecalc, v[0].Column, v[0].Column); }

bool RecalcAllFormulas(const Values&) { return static_cast<bool>(RecalcAll()); }

// The column's series is made anew.
void MakeDifference(int c, double start, double step) {
  const std::vector<int> unsaved = UnsavedColumns(c, c);
  CallClearColumnDisplay(c);
  MakeDifferenceSeries(Col(c), start, step);
  CallRefreshColumn(c);
  CallRefreshColumnList();
  LogDiscardedColumns(unsaved);
}

bool NewDiffSpecDiff(const Values& v) {
  NoteColumn(v[0]);
  MakeDifference(v[0].Column, v[1].Real, v[2].Real);
  return true;
}

bool NewDiffSpecEnd(const Values& v) {
  NoteColumn(v[0]);
  const int n = RowUseHigh - RowUseLow;
  if (n > 0) MakeDifference(v[0].Column, v[1].Real, (v[2].Real - v[1].Real) / n);
  return true;
}

// Names, paths and formulas are refused rather than cut: a cut one names
// something else.
ParamSpec Whole() { return param::Text(87, false); }

}  // namespace

std::vector<ScriptCommand> WorksheetCommands() {
  using namespace param;
  return CommandTable({
      {"WWATTACH", {FileName(".DSF")}, true, &Attach},
      {"WWDETACH", {}, false, &Detach},
      {"WWCREATE", {FileName(".DSF")}, true, &Create},
      {"WWCOLSAVE", {ColumnRange()}, true, &ColSave},
      {"WWCOLNAME", {Column(), Whole(), Text(), Text()}, false, &ColName},
      {"WWCOLCOPY", {ColumnRange(), Column()}, true, &ColCopy},
      {"WWCOLERASE", {ColumnRange()}, true, &ColErase},
      {"WWSETDSDIR", {Whole()}, true, &SetDSDir},
      {"WWMKDSDIR", {Whole()}, true, &MkDSDir},
      {"WWDELDSDIR", {Whole()}, true, &DelDSDir},
      {"WWUSELIMS", {Integer(kLowestUseLimit, kHighestUseLimit), Integer(kLowestUseLimit, kHighestUseLimit)}, false,
       &UseLims},
      {"WWFILEREADTXT", {FileName(".TXT"), Column()}, true, &FileReadTxt},
      {"WWFILEWRITEHTXT", {FileName(".TXT"), ColumnRange()}, true, &FileWriteHeaderTxt},
      {"WWFILEWRITENOHTXT", {FileName(".TXT"), ColumnRange()}, true, &FileWritePlainTxt},
      {"WWFILEREADWKS", {FileName(".WKS")}, true, &FileReadWks},
      {"WWFILEWRITEWKS", {FileName(".WKS")}, true, &FileWriteWks},
      {"WWFORMULA", {Column(), Whole()}, false, &Formula},
      {"WWCOLRECALC", {Column()}, false, &ColRecalc},
      {"WWRECALCALL", {}, false, &RecalcAllFormulas},
      {"WWNEWDIFFSPECDIFF", {Column(), Real(-kRealLimit, kRealLimit), Real(-kRealLimit, kRealLimit)}, false,
       &NewDiffSpecDiff},
      {"WWNEWDIFFSPECEND", {Column(), Real(-kRealLimit, kRealLimit), Real(-kRealLimit, kRealLimit)}, false,
       &NewDiffSpecEnd},
  });
}

void RegisterWorksheetCommands() { RegisterCommandFamily("WW", &WorksheetCommands); }

}  // namespace zk
