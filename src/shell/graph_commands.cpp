/*
 * Handles the GW script commands: each handler takes parameters the readers have already read and
 * either refuses with a message or changes the global graph definitions, the worksheet's column
 * table and the Graph definitions window. Both curve commands end in DefineCurveCommand, which
 * picks the curve slot and checks both columns and the row range. Only then does it write the
 * definition, link the Y column's record to the X column's, validate the curve and repaint the
 * curve list. Handlers that need the window refuse when GrFrm is null, except SetXs, which then
 * does nothing. GraphCommands builds the table that is registered under the GW prefix.
 */
#include "shell/graph_commands.h"

#include <algorithm>

#include "data/log_access.h"
#include "data/report.h"
#include "data/series_store.h"
#include "data/worksheet.h"
#include "data/worksheet_columns.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_window.h"
#include "shell/batch_commands.h"
#include "shell/drawing_commands.h"

namespace zk {

namespace {

using Values = std::vector<ParamValue>;

// A curve definition waiting in the worksheet would be finished over the script's.
void LeaveInteractiveDefinition() {
  // Skipped when the Graph definitions window does not exist.
  if (GrFrm) GrFrm->AbandonCurveDefinition();
}

// Repaints through the window when it exists, otherwise through the hook if one is set; with
// neither, nothing is repainted.
void ShowCurveList() {
  if (GrFrm) GrFrm->PaintCurveList();
  else if (GraphDefsHooks().PaintCurveList) GraphDefsHooks().PaintCurveList();
}

// The column readers leave the last column read in the worksheet's selection.
void NoteColumn(const ParamValue& column) {
  if (!WkFrm) return;
  // Without a worksheet window nothing is noted; the column number is narrowed to 16 bits for the
  // selection.
  WkFrm->SelCol1 = static_cast<std::int16_t>(column.Column);
  WkFrm->Edit1Text = column.Text;
}

// Curves are numbered from 1: with CurveCount 3 only 1, 2 and 3 exist, and 0 is never a curve.
bool ExistingCurve(long n) { return n >= 1 && n <= GraphDefs.CurveCount; }

bool NoSuchCurve(long n) {
  // With three curves, 5 gives "5 is not a defined curve 1..3"; the result is whatever
  // RefuseParameter returns.
  return RefuseParameter(1, std::to_string(n) + " is not a defined curve" +
                                (GraphDefs.CurveCount > 0 ? " 1.." + std::to_string(GraphDefs.CurveCount)
                                                          : std::string(" (none is defined)")));
}

bool NewCurve(const Values& v) {
  NoteColumn(v[1]);
  LeaveInteractiveDefinition();
  // Curve 0 lets DefineCurveCommand reuse the curve whose Y column matches or append a new one.
  return DefineCurveCommand(0, v[0].Column, v[1].Column, v[2].Int, v[3].Int);
}

bool OldCurve(const Values& v) {
  // The readers let the row-use words through unchecked: the curve number is
  // checked here, whatever it came from.
  NoteColumn(v[2]);
  if (!ExistingCurve(v[0].Int)) return NoSuchCurve(v[0].Int);
  // Reached only after the number check, so a refused number leaves an interactive definition
  // pending, although the column is already noted.
  LeaveInteractiveDefinition();
  return DefineCurveCommand(static_cast<int>(v[0].Int), v[1].Column, v[2].Column, v[3].Int, v[4].Int);
}

bool FileLoad(const Values& v) {
  LeaveInteractiveDefinition();
  // Taken before the load, so the log names definitions that were unsaved when the file replaced
  // them.
  const bool unsaved = GraphDefsChanged();
  LoadGRD(v[0].Path);
  // A refused file leaves the definitions as they were.
  if (!ErrorFlag && unsaved) LogDiscardedData("the graph definitions");
  return !ErrorFlag;
}

bool FileSave(const Values& v) {
  SaveGRD(v[0].Path);
  return !ErrorFlag;
}

bool SetXs(const Values&) {
  // Always succeeds; without the Graph definitions window it does nothing.
  if (GrFrm) GrFrm->SetXsToColumns();
  return true;
}

constexpr const char* kNoGraphWindow = "the Graph definitions window is not there";

bool Remove(const Values& v) {
  if (!ExistingCurve(v[0].Int)) return NoSuchCurve(v[0].Int);
  // The curve number is checked before the window, so a bad number is reported even when the
  // window is missing.
  if (!GrFrm) return RefuseStatement(kNoGraphWindow);
  return GrFrm->RemoveCurve(static_cast<int>(v[0].Int));
}

bool SetupGraph(const Values&) {
  if (!GrFrm) return RefuseStatement(kNoGraphWindow);
  // Cleared so that a flag left by an earlier statement does not carry into this setup.
  ErrorFlag = false;
  return GrFrm->SetupCursorsForGraph() || RefuseStatement("the Drawing window cannot be shown");
}

// A refused or partly drawn graph fails with the cause the plotter gave.
bool GoDoDrawGraph(const Values&) {
  if (!GrFrm) return RefuseStatement(kNoGraphWindow);
  ErrorFlag = false;
  ArcPending = false;  // the page is made anew
  const bool drawn = GrFrm->Blankentiredrawing1Click();
  // Unfrozen whether or not the drawing succeeded.
  FreezeScaling = 0;
  return drawn;
}

}  // namespace

bool DefineCurveCommand(int curve, int y, int x, long first, long last) {
  // The Y column is the first parameter of a new curve, the second of an old one.
  const int yParam = curve == 0 ? 1 : 2;
  auto letters = [](int c) {
    std::string s = ColumnLetters(c);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // n is the slot to write; newCount grows only when a slot is appended and is stored only after
  // every check passes.
  int n = curve;
  int newCount = GraphDefs.CurveCount;
  if (n == 0) {
    // With curve 0, the first curve already using Y column y is redefined: Y column 3 on curve 2
    // rewrites curve 2 rather than adding one.
    for (int k = 1; k <= GraphDefs.CurveCount && n == 0; ++k)
      if (GraphDefs.Curve(k).YColumn == y) n = k;
    if (n == 0) {
      if (GraphDefs.CurveCount >= kMaxCurves) {
        ReportWarning("Error, 32 curves maximum");
        return RefuseStatement("32 curves are defined already");
      }
      // Appended after the last: with 4 curves the new one is 5.
      n = GraphDefs.CurveCount + 1;
      newCount = n;
    }
  }
  ColumnRecord& yRec = ColumnTable[static_cast<std::size_t>(y)];
  ColumnRecord& xRec = ColumnTable[static_cast<std::size_t>(x)];
  if (!yRec.StoreLink) {
    ReportWarning("Y variable not defined");
    return RefuseParameter(yParam, "column " + letters(y) + " holds no series");
  }
  if (!xRec.StoreLink) {
    ReportWarning("X variable not defined");
    return RefuseParameter(yParam + 1, "column " + letters(x) + " holds no series");
  }
  const SeriesBounds yb = GetSeriesBounds(yRec);
  const SeriesBounds xb = GetSeriesBounds(xRec);
  // Disjoint ranges share no row: Y rows 10..20 and X rows 21..30 are refused here.
  if (xb.Last < yb.First || xb.First > yb.Last) {
    ReportWarning("Y and X do not have indices in common");
    return RefuseStatement("columns " + letters(y) + " and " + letters(x) + " have no rows in common");
  }
  // The rows both hold: Y 5..40 with X 10..60 gives lo 10 and hi 40.
  const long lo = std::max(yb.First, xb.First);
  const long hi = std::min(yb.Last, xb.Last);
  // With lo 10 and hi 40, a first index of 8 is refused; the last index must then lie between the
  // first index and 40.
  if (first < lo || first > hi)
    return RefuseParameter(yParam + 2, std::to_string(first) + " is outside " + std::to_string(lo) + ".." +
                                           std::to_string(hi) + ", the rows both columns hold");
  if (last < first || last > hi)
    return RefuseParameter(yParam + 3, std::to_string(last) + " is outside " + std::to_string(first) + ".." +
                                           std::to_string(hi) + ", from the first index to the last row both hold");

  // Nothing is written before this point; the table's -32768..32767 ranges keep first and last
  // within 16 bits.
  CurveDef& def = GraphDefs.Curve(n);
  def.YColumn = static_cast<std::int16_t>(y);
  def.XColumn = static_cast<std::int16_t>(x);
  def.FirstIndex = static_cast<std::int16_t>(first);
  def.LastIndex = static_cast<std::int16_t>(last);
  // The Y column's record points at the X column's record: this is the worksheet's X link.
  yRec.XSeries = &xRec;
  // Unchanged unless a curve was appended above.
  GraphDefs.CurveCount = static_cast<std::uint8_t>(newCount);
  ValidateCurve(n);
  ShowCurveList();
  return true;
}

std::vector<ScriptCommand> GraphCommands() {
  // Each entry gives the command word, the parameter readers in order, a flag set only for the two
  // file commands, and the handler.
  return CommandTable({
      {"GWCURVENEWDEF", {param::Column(), param::Column(), param::Integer(-32768, 32767), param::Integer(-32768, 32767)},
       false, NewCurve},
      {"GWCURVEOLDDEF",
       {param::Integer(1, kMaxCurves), param::Column(), param::Column(), param::Integer(-32768, 32767),
        param::Integer(-32768, 32767)},
       false, OldCurve},
      {"GWFILELOAD", {param::FileName(".GRD")}, true, FileLoad},
      {"GWFILESAVE", {param::FileName(".GRD")}, true, FileSave},
      {"GWSETXSTOCOLS", {}, false, SetXs},
      {"GWREMOVEDEF", {param::Integer(1, kMaxCurves)}, false, Remove},
      {"GWSETUPDRAWGRAPH", {}, false, SetupGraph},
      {"GWGODODRAWGRAPH", {}, false, GoDoDrawGraph},
  });
}

// Registers the table builder, not a built table, under the prefix GW.
void RegisterGraphCommands() { RegisterCommandFamily("GW", &GraphCommands); }

}  // namespace zk
