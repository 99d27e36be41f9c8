/*
 * Runs the graph definitions window: the curve list shown by its view, the two-step curve
 * definition through worksheet column selections, the curve and file commands, and the close
 * decision. FormCreate registers column actions, a selection end hook and GraphDefs hooks whose
 * lambdas call back into this window, and the destructor removes them. A curve definition picks a
 * Y column, then an X column, then an index range. The old curve slot and the Y column's X link
 * are backed up first, and RestoreDefinitionBackup puts them back when the definition ends any way
 * but success. PaintCurveList rebuilds every entry after each change.
 */
#include "graphics/graph_window.h"

#include <algorithm>

#include "data/batch_state.h"
#include "data/column_selection.h"
#include "data/log_access.h"
#include "data/report.h"
#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_extensions.h"
#include "graphics/drawing_commands.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_dialogs.h"
#include "graphics/page.h"
#include "platform/ui.h"

namespace zk {

// Set in FormCreate and cleared by the destructor, only when it still points at the window being
// destroyed.
TGrFrm* GrFrm = nullptr;

namespace {

// Pads on the left with spaces and never cuts: 7 at width 2 gives " 7".
std::string RightAligned(long long value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Null for a column outside the table, or for one with no stored series.
ColumnRecord* SeriesAt(int column) {
  if (column < 0 || column >= kColumnCount) return nullptr;
  ColumnRecord& r = ColumnTable[static_cast<std::size_t>(column)];
  return r.StoreLink ? &r : nullptr;
}

// A path is shown only when the validation flag says defined and the column has a series.
std::string PathOr(int column, bool defined) {
  const ColumnRecord* r = SeriesAt(column);
  return defined && r ? r->StoreLink->SeriesPath : std::string("***undefined***");
}

// The dialog starts in the folder of the last GRD name. Saving asks before overwriting, and
// loading requires an existing file.
FileChoice GrdChoice(const char* title, bool save) {
  FileChoice c;
  c.Title = title;
  c.Filter = "GRD file|*.GRD";
  c.DefaultExt = "GRD";
  c.InitialDir = GRDFileName.empty() ? std::filesystem::path() : GRDFileName.parent_path();
  c.FileName = GRDFileName.filename().string();
  c.OverwritePrompt = save;
  c.MustExist = !save;
  return c;
}

// The save dialog and SaveGRD; false when cancelled or the save failed.
bool SaveThroughDialog() {
  // SaveGRD reports failure only through ErrorFlag, so the flag is read right after it.
  const std::optional<std::filesystem::path> name = CurrentUi().ChooseSaveFile(GrdChoice("Save GRD file", true));
  if (!name) return false;
  SaveGRD(*name);
  return !ErrorFlag;
}

// An empty function does nothing, so an extension that is not set leaves its menu item inert.
void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

TGrFrm::TGrFrm() : Form("GrFrm", kCaption) {}

// Only the registered window clears the registrations, because their lambdas capture this window.
TGrFrm::~TGrFrm() {
  if (GrFrm == this) {
    RegisterColumnAction(ActionCode::CurveY, nullptr);  // they call back into this window
    RegisterColumnAction(ActionCode::CurveX, nullptr);
    SetSelectionEndHook(nullptr);
    GraphDefsHooks() = {};
    WorksheetExtensions().ShowGraphWindow = nullptr;
    GrFrm = nullptr;
  }
}

// Null when there is no view, or when the view is not a TGrFrmView.
TGrFrmView* TGrFrm::GraphView() const { return dynamic_cast<TGrFrmView*>(View()); }

void TGrFrm::FormCreate() {
  GrFrm = this;
  RegisterColumnAction(ActionCode::CurveY, [this](TWkFrm& w) { return CurveYColumnChosen(w.SelCol1); });
  RegisterColumnAction(ActionCode::CurveX, [this](TWkFrm& w) { return CurveXColumnChosen(w.SelCol1); });
  // Other actions' selections, or selections while no definition runs, are ignored. Only a user
  // cancel shows the graph window again. AbandonCurveDefinition clears CurveDefMode before it
  // cancels, so its Replaced end returns early here.
  SetSelectionEndHook([this](SelectionEnd why, int code) {
    if (!CurveDefMode || (code != ActionCode::CurveY && code != ActionCode::CurveX)) return;
    CurveDefMode = 0;
    RestoreDefinitionBackup();
    if (why == SelectionEnd::Cancelled) ShowGraphWindow();
  });
  GraphDefsHooks().SetCaption = [this](const std::string& caption) { SetCaption(caption); };
  GraphDefsHooks().PaintCurveList = [this] { PaintCurveList(); };
  WorksheetExtensions().ShowGraphWindow = [this] { ShowGraphWindow(); };
  // An empty range, 1 to 0, until a curve supplies its indices.
  CurveRangeFrom = 1;
  CurveRangeTo = 0;
  // The definitions are reset before the startup GRD loads over them, and the list is painted
  // last.
  InitGraphDefs();
  LoadStartupGRD();
  PaintCurveList();
}

// ---- the list ----

void TGrFrm::PaintCurveList() {
  // Validation runs first, so the defined and range flags match the current definitions.
  ValidateAllCurves();
  const int count = std::min<int>(GraphDefs.CurveCount, kMaxCurves);
  ScrollRange = count * kEntryHeight;
  // The scroll position is kept between 0 and the list's full height, which also handles an empty
  // list.
  ScrollPosition = std::clamp(ScrollPosition, 0, std::max(0, ScrollRange));
  CurveList.clear();
  for (int n = 1; n <= count; ++n) {
    const CurveDef& c = GraphDefs.Curve(n);
    const auto i = static_cast<std::size_t>(n - 1);
    CurveListEntry e;
    // Entry n starts at (n-1) entry heights plus 3, less the scroll offset.
    e.Top = (n - 1) * kEntryHeight + 3 - ScrollPosition;
    e.Line1 = "    Curve " + RightAligned(n, 2) + " :        LowIndex=" + RightAligned(c.FirstIndex, 6) +
              "      HiIndex=" + RightAligned(c.LastIndex, 6);
    if (!CurveFlags.CurveRangeOK[i]) e.Line1 += " **index error**";
    e.YHead = "        Y: " + CurveColumnLetters(c.YColumn) + "  ";
    e.YPath = PathOr(c.YColumn, CurveFlags.CurveYDefined[i]);
    e.XHead = "        X: " + CurveColumnLetters(c.XColumn) + "  ";
    e.XPath = PathOr(c.XColumn, CurveFlags.CurveXDefined[i]);
    CurveList.push_back(std::move(e));
  }
  // The view, if any, redraws from CurveList.
  if (TGrFrmView* v = GraphView()) v->CurveListChanged();
}

void TGrFrm::ScrollTo(int position) {
  // No clamp here, because PaintCurveList clamps the position.
  ScrollPosition = position;
  PaintCurveList();
}

// ---- window switching ----

void TGrFrm::ShowGraphWindow() {
  // The worksheet goes back to normal before this window takes the maximized state.
  if (WkFrm) WkFrm->SetWindowState(WindowState::Normal);
  SetWindowState(WindowState::Maximized);
  Show();
  PaintCurveList();
}

void TGrFrm::ShowWorksheetForDefinition() {
  SetWindowState(WindowState::Normal);
  if (WkFrm) {
    WkFrm->SetWindowState(WindowState::Maximized);
    WkFrm->Show();
  }
}

void TGrFrm::DataWorksheet1Click() { ShowWorksheetForDefinition(); }

void TGrFrm::ShowDrawingWindow() {
  SetWindowState(WindowState::Normal);
  if (WkFrm) WkFrm->SetWindowState(WindowState::Normal);
  // No drawing window is shown when EnsureDrawingWindow cannot give one.
  if (TDrFrm* dr = EnsureDrawingWindow()) {
    dr->SetWindowState(WindowState::Maximized);
    dr->Show();
  }
}

void TGrFrm::Drawing2Click() { ShowDrawingWindow(); }

// ---- curve definition ----

void TGrFrm::RestoreDefinitionBackup() {
  // The X link is put back before the curve slot. Both flags are then cleared, so a second call
  // changes nothing.
  if (linkBackupValid_ && linkRecord_) linkRecord_->XSeries = linkBackup_;
  if (backupValid_) GraphDefs.Curve(backupSlot_) = backupCurve_;
  linkBackupValid_ = false;
  backupValid_ = false;
}

void TGrFrm::AbandonCurveDefinition() {
  if (!CurveDefMode) return;
  CurveDefMode = 0;  // first: the selection's end hook then has nothing to do
  RestoreDefinitionBackup();
  // Only a selection started for a curve definition is cancelled. Any other pending selection
  // stays.
  if (WkFrm && WkFrm->SelectionShown() &&
      (WkFrm->PendingAction == ActionCode::CurveY || WkFrm->PendingAction == ActionCode::CurveX))
    WkFrm->CancelSelection(SelectionEnd::Replaced);
}

void TGrFrm::BeginCurveDefinition(int n) {
  // A definition already in progress is undone before a new one starts.
  AbandonCurveDefinition();
  if (!WkFrm) return;
  backupValid_ = linkBackupValid_ = false;
  // Decides in the Y step whether the chosen curve is kept or a curve is looked up or added.
  RedefiningCurve = n > 0;
  ShowWorksheetForDefinition();
  // Curve 0 is a new curve, with nothing to read back; the window calls above may
  // run view code, so the test is on n itself.
  if (n > 0) {
    const CurveDef& c = GraphDefs.Curve(n);
    if (c.YColumn >= 0 && c.YColumn < kColumnCount) {  // no column to scroll to for "none"
      WkFrm->SetLeftColumnIndex(c.YColumn);
      WkFrm->SetCurrentColumnIndex(c.YColumn);
    }
    // The range dialog later starts from the curve's present indices.
    CurveRangeFrom = c.FirstIndex;
    CurveRangeTo = c.LastIndex;
  }
  CurrentCurve = static_cast<std::int16_t>(n);
  CurveDefMode = 1;
  // The worksheet calls CurveYColumnChosen through the CurveY action when a column is picked.
  WkFrm->BeginColumnSelect("Y variable column--", ActionCode::CurveY);
}

bool TGrFrm::CurveYColumnChosen(int column) {
  if (!CurveDefMode) return false;
  ChosenYColumn = static_cast<std::int16_t>(column);
  const int count = std::min<int>(GraphDefs.CurveCount, kMaxCurves);
  // Redefinition keeps CurrentCurve and the curve count.
  if (RedefiningCurve) {
    PendingCurveCount = static_cast<std::int16_t>(count);
  } else {
    // A new curve whose Y column is already plotted redefines that curve instead. Example: three
    // curves and no match make curve 4, with a pending count of 4.
    int found = 0;
    for (int n = 1; n <= count && !found; ++n)
      if (GraphDefs.Curve(n).YColumn == ChosenYColumn) found = n;
    if (found) {
      CurrentCurve = static_cast<std::int16_t>(found);
      PendingCurveCount = static_cast<std::int16_t>(count);
    } else if (count == kMaxCurves) {
      CurrentUi().ShowMessage("Error, 32 curves maximum");
      CurveDefMode = 0;
      ShowGraphWindow();
      return false;
    } else {
      CurrentCurve = static_cast<std::int16_t>(count + 1);
      PendingCurveCount = static_cast<std::int16_t>(count + 1);
    }
  }
  // The slot is backed up before its Y column is overwritten, so any later failure restores it.
  backupSlot_ = CurrentCurve;
  backupCurve_ = GraphDefs.Curve(CurrentCurve);
  backupValid_ = true;
  GraphDefs.Curve(CurrentCurve).YColumn = ChosenYColumn;
  ValidateCurve(CurrentCurve);
  // An undefined Y column ends the definition and restores the backup.
  if (!CurveFlags.CurveYDefined[static_cast<std::size_t>(CurrentCurve - 1)]) {
    CurrentUi().ShowMessage("Y variable not defined");
    CurveDefMode = 0;
    RestoreDefinitionBackup();
    ShowGraphWindow();
    return false;
  }
  const int x = GraphDefs.Curve(CurrentCurve).XColumn;
  // The worksheet scrolls to the curve's present X column, if it has one in range.
  if (x >= 0 && x < kColumnCount && WkFrm) {
    WkFrm->SetLeftColumnIndex(x);
    WkFrm->SetCurrentColumnIndex(x);
  }
  if (WkFrm) WkFrm->BeginColumnSelect("Y is " + ColumnLetters(ChosenYColumn) + ", specify X :", ActionCode::CurveX);
  return true;
}

bool TGrFrm::CurveXColumnChosen(int column) {
  if (!CurveDefMode) return false;
  // The mode is cleared and the graph window shown before the checks, so every outcome below ends
  // the definition.
  CurveDefMode = 0;
  ShowGraphWindow();
  // Something changed the definitions while the worksheet waited.
  if (CurrentCurve < 1 || CurrentCurve > kMaxCurves || GraphDefs.Curve(CurrentCurve).YColumn != ChosenYColumn) {
    RestoreDefinitionBackup();
    return false;
  }
  bool done = false;
  ColumnRecord* x = SeriesAt(column);
  ColumnRecord& y = ColumnTable[static_cast<std::size_t>(ChosenYColumn)];
  if (!x) {
    CurrentUi().ShowMessage("X variable not defined");
  } else {
    // The Y column's X link is backed up before it is set, because the bounds below are read
    // through the new link.
    linkRecord_ = &y;
    linkBackup_ = y.XSeries;
    linkBackupValid_ = true;
    y.XSeries = x;
    const SeriesBounds yb = GetSeriesBounds(y);
    const SeriesBounds xb = GetSeriesBounds(*x);
    // Disjoint index ranges, such as X 1..10 with Y 20..30, leave nothing to plot.
    if (xb.Last < yb.First || xb.First > yb.Last) {
      CurrentUi().ShowMessage("Y and X do not have indices in common");
    } else if (ExecuteRangeDialog(column, xb.First, xb.Last, ChosenYColumn, yb.First, yb.Last)) {
      CurveDef& c = GraphDefs.Curve(CurrentCurve);
      c.FirstIndex = CurveRangeFrom;
      c.LastIndex = CurveRangeTo;
      c.XColumn = static_cast<std::int16_t>(column);
      ValidateCurve(CurrentCurve);
      EditCurveStyle(CurrentCurve);  // the curve stays defined whatever the answer
      // The count rises only here, so a new slot counts as a curve only after a full definition.
      GraphDefs.CurveCount = static_cast<std::uint8_t>(PendingCurveCount);
      done = true;
    }
  }
  if (done) {
    // Success drops the backups, so a later restore leaves this curve alone.
    backupValid_ = linkBackupValid_ = false;
  } else {
    RestoreDefinitionBackup();
  }
  PaintCurveList();
  return done;
}

// ---- curve commands ----

bool TGrFrm::RemoveCurve(int n) {
  // The curve number must lie in 1..CurveCount.
  if (GraphDefs.CurveCount == 0 || n < 1 || n > GraphDefs.CurveCount) return false;
  AbandonCurveDefinition();
  bool removed = false;
  // Batch statements delete without asking.
  if (BatchStatementRunning || CurrentUi().Ask("Deleting curve---Are you sure?", false, Answer::No) == Answer::Yes) {
    // Later curves move down one slot, and the last slot is emptied.
    for (int k = n; k < kMaxCurves; ++k) GraphDefs.Curve(k) = GraphDefs.Curve(k + 1);
    GraphDefs.Curve(kMaxCurves) = CurveDef{};
    GraphDefs.CurveCount = static_cast<std::uint8_t>(GraphDefs.CurveCount - 1);
    // Bar partners follow their curves; a partner of the removed curve has none.
    for (CurveDef& c : GraphDefs.Curves) {
      if (c.BarCurve == n)
        c.BarCurve = 0;
      else if (c.BarCurve > n)
        c.BarCurve = static_cast<std::uint8_t>(c.BarCurve - 1);
    }
    removed = true;
  }
  // Validation and a scroll back to the top follow every attempt, even one that was refused.
  ValidateAllCurves();
  ScrollPosition = 0;
  PaintCurveList();
  return removed;
}

// Each curve with a defined Y and a stored X column becomes the X series of its Y column.
void TGrFrm::SetXsToColumns() {
  AbandonCurveDefinition();
  ValidateAllCurves();  // the flags of the last validation may be stale
  for (int n = 1; n <= std::min<int>(GraphDefs.CurveCount, kMaxCurves); ++n) {
    const CurveDef& c = GraphDefs.Curve(n);
    ColumnRecord* x = SeriesAt(c.XColumn);
    ColumnRecord* y = SeriesAt(c.YColumn);
    if (CurveFlags.CurveYDefined[static_cast<std::size_t>(n - 1)] && x && y) y->XSeries = x;
  }
  PaintCurveList();
}

bool TGrFrm::SetupCursorsForGraph() {
  ShowDrawingWindow();
  // A drawing window that cannot be shown fails the setup through ErrorFlag.
  if (!DrFrm || DrawingWindowClosed) {
    ErrorFlag = true;
    return false;
  }
  // An orientation of 1 means landscape.
  if (GraphDefs.Orientation == 1)
    SetLandscape();
  else
    SetPortrait();
  // The cursors start at the graph's stored position.
  CursorA = InchPoint{GraphDefs.GraphPosAX, GraphDefs.GraphPosAY};
  CursorB = InchPoint{GraphDefs.GraphPosBX, GraphDefs.GraphPosBY};
  DrFrm->RefreshDrawing();
  DrFrm->ShowDrawParamsPanel();
  DrFrm->ShowACursorPanel();
  DrFrm->ShowBCursorPanel();
  ErrorFlag = false;
  return true;
}

// ---- menus ----

void TGrFrm::Load1Click() {
  // Cancel, or a save that fails or is cancelled, stops the load before any file is chosen.
  if (GraphDefsChanged()) {
    const Answer a = CurrentUi().Ask("Graph defs have been changed--SAVE?", true, Answer::Cancel);
    if (a == Answer::Cancel) return;
    if (a == Answer::Yes && !SaveThroughDialog()) return;
  }
  const std::optional<std::filesystem::path> name = CurrentUi().ChooseOpenFile(GrdChoice("Load GRD file", false));
  if (!name) return;
  AbandonCurveDefinition();
  LoadGRD(*name);
  // The outcome is taken right after LoadGRD, before the list is painted.
  const bool loaded = !ErrorFlag;
  PaintCurveList();
  if (!loaded) return;
  const int count = std::min<int>(GraphDefs.CurveCount, kMaxCurves);
  // The question is asked once, at the first curve whose X is undefined.
  for (int n = 1; n <= count; ++n) {
    if (!CurveFlags.CurveXDefined[static_cast<std::size_t>(n - 1)]) {
      if (CurrentUi().Ask("Set X's to Cols?", false, Answer::No) == Answer::Yes) SetXsToColumns();
      break;
    }
  }
}

void TGrFrm::Save1Click() { SaveThroughDialog(); }

void TGrFrm::NewCurve1Click() { BeginCurveDefinition(0); }

void TGrFrm::OldCurve1Click() {
  int n = 0;
  if (SelectCurveNumber(n)) BeginCurveDefinition(n);
}

void TGrFrm::Editattr1Click() {
  int n = 0;
  if (!SelectCurveNumber(n)) return;
  AbandonCurveDefinition();
  EditCurveStyle(n);
  PaintCurveList();
}

void TGrFrm::Removecurve1Click() {
  int n = 0;
  if (SelectCurveNumber(n)) RemoveCurve(n);
}

void TGrFrm::SetXstocols1Click() { SetXsToColumns(); }

void TGrFrm::Xaxis1Click() {
  AbandonCurveDefinition();
  EditAxisAttributes(GraphDefs.XAxis);
}

void TGrFrm::Yaxis1Click() {
  AbandonCurveDefinition();
  EditAxisAttributes(GraphDefs.YAxis);
}

void TGrFrm::Graph1Click() {
  AbandonCurveDefinition();
  EditGraphAttributes();
}

void TGrFrm::Setupcursorsandgotodrawing1Click() { SetupCursorsForGraph(); }

bool TGrFrm::Blankentiredrawing1Click() {
  // A drawing kept at its close question is not drawn over.
  if (DrFrm && !DrawingWindowClosed && !DrFrm->Close()) {
    NoteFailureCause("the drawing was kept at its close question");
    ErrorFlag = true;
    return false;
  }
  if (!SetupCursorsForGraph()) {
    NoteFailureCause("the Drawing window cannot be shown");
    return false;
  }
  // The data check reports without failing: its outcome is taken here.
  ValidateAllCurves();
  // Readiness is taken before drawing. ErrorFlag is cleared so that only DrawGraphChecked sets it,
  // and an unready check marks failure even when the graph was drawn.
  const bool ready = GraphDataReady();
  ErrorFlag = false;
  DrawGraphChecked();
  if (!ready) ErrorFlag = true;
  return !ErrorFlag;
}

void TGrFrm::ShowRunZKS1Click() { Call(WorksheetExtensions().ShowBatchWindow); }
void TGrFrm::RunImmediateFile1Click() { Call(WorksheetExtensions().RunImmediate); }
void TGrFrm::TutorialHints1Click() { Call(WorksheetExtensions().ShowTutorial); }
void TGrFrm::Contents1Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Contents, 0}); }
void TGrFrm::TopicSearch1Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Finder, 0}); }

// ---- closing ----

CloseVote TGrFrm::CloseQueryVote(bool programEnd) {
  // Under a batch statement, no question is asked. Only a program end with changed definitions
  // logs them as discarded.
  if (BatchStatementRunning) {
    // Only the program's end gives the definitions up under a statement.
    if (!programEnd || !GraphDefsChanged()) return CloseVote::Agree();
    return CloseVote::Agree([] { LogDiscardedData("the graph definitions"); });
  }
  // Refusing the close keeps the window and its definitions.
  if (GraphDefsChanged()) {
    const Answer a =
        CurrentUi().Ask("Closing window --- Graph defs have been changed--SAVE?", true, Answer::Cancel);
    if (a == Answer::Cancel) return CloseVote::Refuse();
    if (a == Answer::Yes) {
      SetWindowState(WindowState::Maximized);
      Show();
      // A cancelled save dialog keeps the definitions, as Cancel does.
      if (!SaveThroughDialog()) return CloseVote::Refuse();
    }
  }
  // At program end, the definitions are not reset.
  if (programEnd) return CloseVote::Agree();
  // An ordinary close agrees with an action that abandons any definition and reloads the startup
  // definitions.
  return CloseVote::Agree([this] {
    AbandonCurveDefinition();
    InitGraphDefs();
    LoadStartupGRD();
    ScrollPosition = 0;
    PaintCurveList();
  });
}

// The close question goes through DecideClose with this window's vote for an ordinary close.
bool TGrFrm::FormCloseQuery() { return DecideClose([this] { return CloseQueryVote(false); }); }

}  // namespace zk
