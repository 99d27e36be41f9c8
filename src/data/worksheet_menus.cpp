// The Worksheet window's menu handlers, its DSF commands and its closing.
#include <algorithm>
#include <vector>

#include "data/batch_state.h"
#include "data/column_commands.h"
#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/log_access.h"
#include "data/number_format.h"
#include "data/report.h"
#include "data/series_choosers.h"
#include "data/series_dialogs.h"
#include "data/worksheet.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {

namespace {

// Shown after a detach and after the window closes.
constexpr const char* kNoFileLabel = "Current DSDir path in file <NO FILE>";
// The chosen DSF path is appended to this prefix after a successful attach or create.
constexpr const char* kFileLabel = "Current DSDir path in file ";

// Unlike the menu table's const access, handlers here call the slots.
WorksheetExtensionHooks& Ext() { return WorksheetExtensions(); }

// An empty slot makes the handler do nothing, which matches the disabled menu item.
void Call(const std::function<void()>& f) {
  if (f) f();
}

// Used as the proposal in the series prompts, so they start from the current DSDir path.
std::string DefaultPattern() { return CurrentDSDirPath + "&"; }

// save only turns on the overwrite prompt; FileCreateDSF1Click passes false for both flags, so
// creating over an existing name asks nothing here.
FileChoice Choice(std::string title, std::string filter, std::string ext, bool mustExist, bool save) {
  FileChoice c;
  c.Title = std::move(title);
  c.Filter = std::move(filter);
  c.DefaultExt = std::move(ext);
  c.MustExist = mustExist;
  c.OverwritePrompt = save;
  return c;
}

// Both log helpers do nothing while LogFrm is null.
void ShowLog() {
  if (LogFrm) LogFrm->Show();
}
void ClearLog() {
  if (LogFrm) LogFrm->ClearLog();
}

}  // namespace

void TWkFrm::RegisterOwnActions() { RegisterWorksheetActions(); }

// ---- "&File" ----

void TWkFrm::AttachDSF1Click() {
  const auto file = CurrentUi().ChooseOpenFile(Choice("Attach DSF", "DSF|*.DSF", "DSF", true, false));
  if (!file) return;
  AttachDSF(*file);
  // When the attach fails, both labels keep their previous text.
  if (ErrorFlag) return;
  Label4Caption = kFileLabel + file->string();
  // The DSDir label is cleared whenever a different DSF takes over.
  DSDirLblCaption.clear();
  Notify(&TWkFrmView::LabelsChanged);
}

void TWkFrm::FileCreateDSF1Click() {
  const auto file = CurrentUi().ChooseSaveFile(Choice("", "Create new DSF|*.DSF", "DSF", false, false));
  if (!file) return;
  CreateDSF(*file);
  if (ErrorFlag) return;
  Label4Caption = kFileLabel + file->string();
  DSDirLblCaption.clear();
  Notify(&TWkFrmView::LabelsChanged);
}

// Detaches without checking ErrorFlag, so the labels are reset in every case.
void TWkFrm::DetachDSF1Click() {
  DetachDSF();
  Label4Caption = kNoFileLabel;
  DSDirLblCaption.clear();
  Notify(&TWkFrmView::LabelsChanged);
}

void TWkFrm::TXTtablefile1Click() {
  // Repeats the menu's availability test, so a direct call does nothing when the action is
  // unregistered.
  if (!HasColumnAction(ActionCode::ReadTxt)) return;
  const auto file = CurrentUi().ChooseOpenFile(Choice("", "TXT table|*.TXT", "TXT", true, false));
  if (!file) return;
  TxtFileName = file->string();
  // The file name is only stored here; the read runs later under ReadTxt, once the user picks the
  // leftmost column.
  BeginColumnSelect("Leftmost column for TXT block read:", ActionCode::ReadTxt);
}

void TWkFrm::WKSspreasheetformat1Click() {
  if (!Ext().ReadWKSFile) return;
  const auto file = CurrentUi().ChooseOpenFile(Choice("", "Spreadsheet files|*.WKS;*.WK1", "WKS", false, false));
  if (!file) return;
  // The file is chosen before the confirmation, so cancelling either one leaves the worksheet
  // untouched.
  if (!AskYesNo("This erases the entire worksheet; continue?")) return;
  Ext().ReadWKSFile(*file);
}

void TWkFrm::TXTasciitablefilewithnameheaders1Click() {
  if (!HasColumnAction(ActionCode::WriteTxtHeaders)) return;
  const auto file = CurrentUi().ChooseSaveFile(Choice("", "Text table|*.TXT", "TXT", false, true));
  if (!file) return;
  TxtFileName = file->string();
  BeginRangeSelect("Range of columns to save:", ActionCode::WriteTxtHeaders);
}

// Differs from the headers variant only in the action code that the range selection carries.
void TWkFrm::TXTtablefilewithnoheaders1Click() {
  if (!HasColumnAction(ActionCode::WriteTxtPlain)) return;
  const auto file = CurrentUi().ChooseSaveFile(Choice("", "Text table|*.TXT", "TXT", false, true));
  if (!file) return;
  TxtFileName = file->string();
  BeginRangeSelect("Range of columns to save:", ActionCode::WriteTxtPlain);
}

void TWkFrm::WKSspreasheetformat2Click() {
  if (!Ext().WriteWKSFile) return;
  const auto file = CurrentUi().ChooseSaveFile(Choice("", "WKS file|*.WKS", "WKS", false, true));
  if (!file) return;
  Ext().WriteWKSFile(*file);
}

void TWkFrm::RunZKS1Click() { Call(Ext().ShowBatchWindow); }
void TWkFrm::Quit1Click() { Call(Ext().QuitProgram); }

// ---- "&Columns" ----

void TWkFrm::Name1Click() { BeginColumnSelect("Column to name:", ActionCode::NameColumn); }
void TWkFrm::Save1Click() { BeginRangeSelect("Range of columns to save:", ActionCode::SaveColumns); }
void TWkFrm::Indexseries1Click() { StartIndexSeries(*this); }
void TWkFrm::Differenceseries1Click() { StartDifferenceSeries(*this); }
void TWkFrm::BegEndValuesofSeriesSpecified1Click() { StartBegEndSeries(*this); }
// The character selects the operation: for constant operations 'S' is sent for Shift index and 'X'
// for Raise to power, and for unary operations N, I, L, E and C match the captions' initials.
void TWkFrm::Add1Click() { StartBinaryOp(*this, '+'); }
void TWkFrm::Subtract1Click() { StartBinaryOp(*this, '-'); }
void TWkFrm::Multiply1Click() { StartBinaryOp(*this, '*'); }
void TWkFrm::Divide1Click() { StartBinaryOp(*this, '/'); }
void TWkFrm::Add2Click() { StartConstOp(*this, '+'); }
void TWkFrm::Multiply2Click() { StartConstOp(*this, '*'); }
void TWkFrm::Divide2Click() { StartConstOp(*this, '/'); }
void TWkFrm::Shiftindex1Click() { StartConstOp(*this, 'S'); }
void TWkFrm::Raisetopower1Click() { StartConstOp(*this, 'X'); }
void TWkFrm::Negate1Click() { StartUnaryOp(*this, 'N'); }
void TWkFrm::Inverse1Click() { StartUnaryOp(*this, 'I'); }
void TWkFrm::Ln1Click() { StartUnaryOp(*this, 'L'); }
void TWkFrm::Exp1Click() { StartUnaryOp(*this, 'E'); }
void TWkFrm::Cumulate1Click() { StartUnaryOp(*this, 'C'); }
void TWkFrm::Fillwithconstantvalue1Click() { StartFillConstant(*this); }
void TWkFrm::Sumoverrange1Click() { StartSumOverRange(*this); }
void TWkFrm::Add3Click() { StartRangeOpColumn(*this, '+'); }
void TWkFrm::Subtract2Click() { StartRangeOpColumn(*this, '-'); }
void TWkFrm::Multiply3Click() { StartRangeOpColumn(*this, '*'); }
void TWkFrm::Divide3Click() { StartRangeOpColumn(*this, '/'); }
void TWkFrm::Negate2Click() { StartUnaryRangeOp(*this, 'N'); }
void TWkFrm::Inverse2Click() { StartUnaryRangeOp(*this, 'I'); }
void TWkFrm::Ln2Click() { StartUnaryRangeOp(*this, 'L'); }
void TWkFrm::Exp2Click() { StartUnaryRangeOp(*this, 'E'); }
void TWkFrm::FormulaEdit1Click() { BeginColumnSelect("Formula Column:", ActionCode::FormulaEdit); }
void TWkFrm::NonautoFormulaRecalc1Click() { BeginColumnSelect("Recalc Column:", ActionCode::FormulaRecalc); }

// ---- "Regression" ----

void TWkFrm::DependentVdef1Click() {
  if (HasColumnAction(ActionCode::RegDependent))
    BeginColumnSelect("Select Dependent variable column:", ActionCode::RegDependent);
}
void TWkFrm::IndependentVdef1Click() {
  if (HasColumnAction(ActionCode::RegIndependent))
    BeginColumnSelect("Select Independent variable column:", ActionCode::RegIndependent);
}
void TWkFrm::RemoveindependentV1Click() {
  if (!Ext().RemoveIndependentVariable) return;
  // Starts at 1 and returns on cancel; when RoundToInt gives no value, nothing is removed.
  double v = 1;
  if (!TRealEntry::EditReal(v, "Enter variable number to remove:")) return;
  const std::optional<int> n = RoundToInt(v);
  if (n) Ext().RemoveIndependentVariable(*n);
}
void TWkFrm::Toggleconstant1Click() { Call(Ext().ToggleConstantTerm); }
void TWkFrm::Calculate1Click() {
  if (!Ext().CalculateRegression) return;
  // Stores any value still being typed, so the regression sees it.
  CommitCurrentCell();
  Ext().CalculateRegression();
}

namespace {
// Checks run in order: action registration, then the calculation. A missing RegressionDone slot
// counts as not calculated and shows the same message.
void StartRegressionSave(TWkFrm& w, std::string_view prompt, int code) {
  if (!HasColumnAction(code)) return;
  if (!Ext().RegressionDone || !Ext().RegressionDone()) {
    ShowPlainMessage("Regression has not been calculated");
    return;
  }
  w.BeginColumnSelect(prompt, code);
}
}  // namespace

void TWkFrm::Save2Click() { StartRegressionSave(*this, "Column to save predicted values:", ActionCode::RegPredicted); }
void TWkFrm::Save3Click() {
  StartRegressionSave(*this, "1st of 2 columns to save predicted range:", ActionCode::RegPredictedRange);
}
void TWkFrm::Saveestimatedcoefficients1Click() {
  StartRegressionSave(*this, "Column to save estimated coefficients:", ActionCode::RegCoefficients);
}
void TWkFrm::Savecorrelationmatrix1Click() {
  StartRegressionSave(*this, "1st column of correlation matrix:", ActionCode::RegCorrelation);
}
void TWkFrm::ShowVdefs1Click() { Call(Ext().ShowRegressionModel); }

void TWkFrm::Splineinterpolation1Click() {
  if (!Ext().StartSplineInterpolation || !HasColumnAction(ActionCode::SplineY)) return;
  // The spline is readied before the Y column is asked for.
  Ext().StartSplineInterpolation();
  BeginColumnSelect("Y column source for spline", ActionCode::SplineY);
}

void TWkFrm::Copy1Click() { BeginRangeSelect("Range of columns to COPY", ActionCode::CopySource); }
void TWkFrm::Move1Click() { BeginRangeSelect("Range of columns to MOVE", ActionCode::MoveSource); }
void TWkFrm::Erase1Click() { BeginRangeSelect("Range of columns to ERASE", ActionCode::Erase); }

// ---- "&Series" ----

namespace {
// The log is cleared only once a pattern is accepted, so cancelling keeps the earlier listing.
void ListToLog(TWkFrm& w, std::string_view prompt, void (*list)(std::string_view)) {
  w.CommitCurrentCell();
  const auto pattern = AskSeriesPath(DefaultPattern(), prompt);
  if (!pattern) return;
  ClearLog();
  list(*pattern);
  ShowLog();
}
}  // namespace

void TWkFrm::DSDirList1Click() { ListToLog(*this, "List DSDir", &ListSeriesToLog); }
void TWkFrm::Fulldetails1Click() { ListToLog(*this, "List Full Details", &ShowSeriesDetails); }

void TWkFrm::Load1Click() {
  const auto pattern = AskSeriesPath(DefaultPattern(), "Series to load");
  if (!pattern) return;
  // The pattern waits in SelectedSeries until the user picks the starting column under LoadSeries.
  SelectedSeries = *pattern;
  BeginColumnSelect("Column at which to start loading:", ActionCode::LoadSeries);
}

void TWkFrm::Replaceseries1Click() {
  CommitCurrentCell();
  if (const auto pattern = AskSeriesPath(DefaultPattern(), "Series to REPLACE in DSF")) {
    SelectedSeries = *pattern;
    ReplaceLoadedSeries(SelectedSeries);
  }
  // Runs even when the prompt was cancelled.
  RefreshColumnList();
}

void TWkFrm::Eraseseries1Click() {
  CommitCurrentCell();
  // No pattern is proposed: OK on a proposal must not erase a whole DSDir.
  if (const auto pattern = AskSeriesPath("", "Series to ERASE in DSF")) {
    SelectedSeries = *pattern;
    EraseSeries(SelectedSeries);
  }
}

void TWkFrm::YfunctofX1Click() {
  CommitCurrentCell();
  const auto y = AskSeriesPath(DefaultPattern(), "Series which are Y:");
  if (!y) return;
  const auto x = ChooseSeriesOrDSDir(false, DefaultPattern(), "Select the X series:");
  if (!x) return;
  // Y is asked for first, but the link is passed as (X, Y).
  SetXSeriesLink(*x, *y);
}

// ---- "&DSDir" ----

void TWkFrm::SetcurrentDSDir1Click() {
  CommitCurrentCell();
  // Proposes "&" alone rather than DefaultPattern.
  const auto path = ChooseSeriesOrDSDir(true, "&", "Set current DSDir path");
  if (!path) return;
  SetCurrentDSDir(*path);
  DSDirLblCaption = CurrentDSDirPath;
  Notify(&TWkFrmView::LabelsChanged);
}

void TWkFrm::Treelst1Click() {
  CommitCurrentCell();
  ClearLog();
  ListDSFTree();
  ShowLog();
  // The tree listing is written to the log before the tree window opens.
  Call(Ext().ShowTreeWindow);
}

void TWkFrm::MakeDSDir1Click() {
  CommitCurrentCell();
  TSimplFrm dialog;
  dialog.Caption = "Make DSDir";
  dialog.Label1 = "PATHID=";
  if (!CurrentUi().RunDialog(dialog)) return;
  // Whatever was typed in Edit1 is passed as the path.
  MakeDSDir(dialog.Edit1);
}

void TWkFrm::DeleteDSDir1Click() {
  CommitCurrentCell();
  const auto path = ChooseSeriesOrDSDir(true, DefaultPattern(), "DSDir to be deleted:");
  if (!path) return;
  EraseDSDir(*path);
  // Resetting to "." may set ErrorFlag itself, so the erase's result is saved and restored around
  // the reset.
  const bool error = ErrorFlag;
  SetCurrentDSDir(".");
  ErrorFlag = error;
  DSDirLblCaption.clear();
  Notify(&TWkFrmView::LabelsChanged);
}

// ---- "&WorksheetSpecs" ----

void TWkFrm::Xset1Click() { BeginColumnSelect("Select a Current X Column", ActionCode::XSet); }
void TWkFrm::YofXset1Click() { BeginRangeSelect("", ActionCode::YOfXSet); }

void TWkFrm::ClearX1Click() {
  CommitCurrentCell();
  // Only the pointer is cleared; no column is redrawn.
  CurrentXSeries = nullptr;
}

void TWkFrm::Changealldecimalspecs1Click() {
  CommitCurrentCell();
  std::int16_t spec = kFlexibleSpec;
  // Returns on cancel. When the edit is accepted, the 16-bit spec is narrowed to 8 bits for each
  // of the kColumnCount columns, and each column is redrawn.
  if (!TDecFrm::EditDecimalSpec(spec)) return;
  for (int c = 0; c < kColumnCount; ++c) {
    ColumnDecimalSpec[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(spec);
    RefreshColumn(c);
  }
}

void TWkFrm::Decimaldisplaychangecertaincolumns1Click() {
  BeginRangeSelect("Specify range of columns", ActionCode::Decimals);
}

void TWkFrm::OldStyleSeriesselect1Click() {
  // The caption toggles between two texts; any other caption becomes "OldStyle Series select".
  OldStyleSeriesselect1Caption =
      OldStyleSeriesselect1Caption == "OldStyle Series select" ? "Tree Series select" : "OldStyle Series select";
  Notify(&TWkFrmView::LabelsChanged);
}

void TWkFrm::Uselims1Click() {
  CommitCurrentCell();
  // The limits are shown again only when the edit was accepted.
  if (EditRowUseLimits()) ShowRowUseLimits();
}

// ---- "Window(F6)", "&Help" and the keys ----

void TWkFrm::GraphdefinitionsF61Click() {
  CommitCurrentCell();
  Call(Ext().ShowGraphWindow);
}
void TWkFrm::Drawing1Click() {
  CommitCurrentCell();
  Call(Ext().ShowDrawingWindow);
}
void TWkFrm::ShowRunZKS1Click() { Call(Ext().ShowBatchWindow); }
void TWkFrm::RunImmediateFile1Click() { Call(Ext().RunImmediate); }
// Contents and Finder both pass 0 as the context.
void TWkFrm::Contents1Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Contents, 0}); }
void TWkFrm::Topic1Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Finder, 0}); }
void TWkFrm::TutorialHints1Click() { Call(Ext().ShowTutorial); }

void TWkFrm::RecalcAll1Click() {
  CommitCurrentCell();
  Call(Ext().RecalcAll);
}

void TWkFrm::ZeroF101Click() {
  CommitCurrentCell();
  SetTopRowIndex(0);
  SetCurrentRowIndex(0);
}

void TWkFrm::Top1Click() {
  CommitCurrentCell();
  const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(CurrentColumnIndex())];
  // A column without StoreLink goes to row 0; otherwise it goes to the first row of its series
  // bounds.
  const int first = r.StoreLink ? QuietSeriesBounds(r).First : 0;
  SetTopRowIndex(first);
  SetCurrentRowIndex(first);
}

void TWkFrm::Bottom1Click() {
  CommitCurrentCell();
  const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(CurrentColumnIndex())];
  if (!r.StoreLink) {
    SetTopRowIndex(0);
    SetCurrentRowIndex(0);
    return;
  }
  const int last = QuietSeriesBounds(r).Last;
  // The top row is set 4 rows above the last row: a last row of 100 gives top 96 and current row
  // 100.
  SetTopRowIndex(last - 4);
  SetCurrentRowIndex(last);
}

// ---- closing ----

CloseVote TWkFrm::CloseQueryVote() {
  // A value still being typed counts as data: store it first, and keep the
  // window open when it cannot be stored.
  if (!BatchStatementRunning && !CommitCurrentCell()) return CloseVote::Refuse();
  // Runs only once the close goes ahead, clearing Modified on every column so that a later query
  // starts clean.
  auto clearFlags = [] {
    for (auto& r : ColumnTable)
      if (r.Modified) r.Modified = false;
  };
  // Only columns that are linked to a store and modified count as unsaved.
  const bool unsaved = std::any_of(ColumnTable.begin(), ColumnTable.end(),
                                   [](const ColumnRecord& r) { return r.StoreLink && r.Modified; });
  if (!unsaved) return CloseVote::Agree(clearFlags);
  if (BatchStatementRunning)
    // A statement asks nothing; what it gives up is named once the close goes ahead.
    return CloseVote::Agree([clearFlags] {
      // The discarded columns are logged before the flags are cleared, because UnsavedColumns
      // depends on them.
      LogDiscardedColumns(UnsavedColumns());
      clearFlags();
    });
  // Headless, staying open is what loses nothing.
  if (AskYesNo("Some data may not have been saved!--Return to worksheet??", Answer::Yes)) return CloseVote::Refuse();
  // Answering No lets the close go ahead and drops the flags.
  return CloseVote::Agree(clearFlags);
}

bool TWkFrm::FormCloseQuery() {
  // CloseQueryVote is wrapped in a lambda, so DecideClose decides when the vote runs.
  return DecideClose([this] { return CloseQueryVote(); });
}

CloseAction TWkFrm::FormClose() {
  // All cleanup runs before returning Hide, so a hidden window holds no series and no DSF.
  FormCloseCleanUp();
  return CloseAction::Hide;
}

void TWkFrm::FormCloseCleanUp() {
  // The selection in progress is cancelled first, so no pending action runs on columns that are
  // about to be freed.
  CancelSelection(SelectionEnd::WindowClosed);
  Call(Ext().ClearAllFormulas);
  SelCol1 = 0;
  // The selection span is reset to cover every column, 0 to kColumnCount-1.
  SelCol2 = static_cast<std::int16_t>(kColumnCount - 1);
  for (int c = 0; c < kColumnCount; ++c) {
    if (!ColumnTable[static_cast<std::size_t>(c)].StoreLink) continue;
    ClearColumnDisplay(c);
    // For each linked column the display is cleared before the series is freed, and the cells are
    // notified afterwards.
    FreeSeries(ColumnTable[static_cast<std::size_t>(c)]);
    NotifyCells(c);
  }
  RefreshColumnList();
  CellTextAtEntry.clear();
  // Resets the entry state of the edited cell, so no old text is compared or committed when the
  // window opens again.
  editTextSet_ = false;
  // The DSF is detached after the series are freed.
  DetachDSF();
  Label4Caption = kNoFileLabel;
  DSDirLblCaption.clear();
  Notify(&TWkFrmView::LabelsChanged);
}

}  // namespace zk
