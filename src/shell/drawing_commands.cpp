/*
 * Defines the script's DW commands for the Drawing window: each handler takes its parsed values,
 * changes the drawing state through the graphics routines, then refreshes the drawing and the
 * panel it affects. DrawingCommands builds the table of command words, parameter kinds and
 * handlers, and RegisterDrawingCommands hands that table to the command families under the prefix
 * "DW". ArcPending is shared state that DWFILEOPEN clears before a new drawing is loaded.
 */
#include "shell/drawing_commands.h"

#include <string>

#include "data/log_access.h"
#include "data/series_store.h"
#include "graphics/drawing_commands.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/printing.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"
#include "shell/at_commands.h"

namespace zk {

bool ArcPending = false;

namespace {

using Values = std::vector<ParamValue>;

void Refresh() { DrawingEvents().RefreshDrawing(); }

// The font code of a text: a strict integer among the stroke and Windows font
// codes, or a slot letter A..V (only the first character counts).
bool FontCodeOf(const std::string& text, std::int32_t& code) {
  if (text.empty()) return false;
  const char c = text[0];
  if (c >= 'A' && c <= 'V') {
    // Slot letters map in order: 'C' gives 101 + 2 = 103, and 'V' gives 122, the same upper bound
    // the integer check allows.
    code = 101 + (c - 'A');
    return true;
  }
  // Any other first character at or above 'A' (lower case, or W..Z) is refused without trying to
  // read a number.
  if (c >= 'A') return false;
  const std::optional<long long> n = ScriptInteger(text);
  // The number must be in -2..122 and also be a known stroke or Windows font code, so a value
  // inside the range can still be refused.
  if (!n || *n < -2 || *n > 122 || !(IsStrokeFontCode(static_cast<int>(*n)) || IsWindowsFontCode(static_cast<int>(*n))))
    return false;
  code = static_cast<std::int32_t>(*n);
  return true;
}

bool FileOpen(const Values& v) {
  // A new file is loaded, so any arc begun on the old page is dropped.
  ArcPending = false;
  // Read before the load, so it describes the page the load would replace.
  const bool unsaved = DrawingModified && !DrawingWindowClosed;
  GRLFileName = v[0].Path;
  // The caption takes the new name before loading and is updated again afterwards, whatever the
  // load did.
  DrawingEvents().UpdateDrawingCaption(true);
  LoadGRL();
  // LoadGRL reports a refused file through ErrorFlag, not a return value.
  const bool ok = !ErrorFlag;
  // A refused file leaves the page as it was.
  if (ok && unsaved) LogDiscardedData("the drawing");
  DrawingEvents().UpdateDrawingCaption(true);
  Refresh();
  return ok;
}

bool FileSave(const Values& v) {
  GRLFileName = v[0].Path;
  DrawingEvents().UpdateDrawingCaption(true);
  SaveGRL();
  // As with loading, SaveGRL's outcome is read from ErrorFlag.
  const bool ok = !ErrorFlag;
  DrawingEvents().UpdateDrawingCaption(true);
  return ok;
}

// The printing routines say why in their message.
bool Print(const Values&) { return DwPrintCommand(); }

bool SetFont(const Values& v) {
  std::int32_t code = 0;
  // Either a text that is no font code or a code that SetFontCode rejects gives the same refusal
  // of parameter 1.
  if (!FontCodeOf(v[0].Text, code) || !SetFontCode(code))
    return RefuseParameter(1, ShownText(v[0].Text) + " is not a font code");
  DrawingEvents().ShowDrawParamsPanel();
  return true;
}

bool SetLineWidth(const Values& v) {
  // The row-use words pass the reader unchecked.
  if (!IsValidLineCode(static_cast<int>(v[0].Int)) || !SetLineCode(static_cast<std::int32_t>(v[0].Int)))
    return RefuseParameter(1, std::to_string(v[0].Int) + " is not a line code 0..4");
  DrawingEvents().ShowDrawParamsPanel();
  return true;
}

bool SetPointSize(const Values& v) {
  if (!IsValidPointSizeCode(static_cast<int>(v[0].Int)))
    return RefuseParameter(1, std::to_string(v[0].Int) + " is not a point size code -2..9");
  // The cast to 16 bits cannot lose anything, because the code was just checked against -2..9.
  PointSizeCode = static_cast<std::int16_t>(v[0].Int);
  DrawingEvents().ShowDrawParamsPanel();
  return true;
}

bool SetAngle(const Values& v) {
  SetTextAngle(v[0].Real);
  Refresh();
  DrawingEvents().ShowDrawParamsPanel();
  return true;
}

// The drawing routine is fixed at compile time, so a single template serves the line, dashed,
// intermittent and rectangle commands.
template <void (*Procedure)()>
bool Draw(const Values&) {
  Procedure();
  Refresh();
  return true;
}

template <void (*Procedure)()>
bool DrawAndReset(const Values&) {
  // EndDrawingProcedure runs after the arrowhead or node is drawn, before the refresh.
  Procedure();
  EndDrawingProcedure();
  Refresh();
  return true;
}

// A refused or partly drawn graph fails with the cause the plotter gave.
bool DrawGraph(const Values&) { return DrawGraphWithOutcome(); }

// The absolute moves set the cursor as given, on the page or not; the others go
// through the setters, which keep the cursor where the page does not reach.
bool AAbsolute(const Values& v) {
  CursorA = {v[0].Real, v[1].Real};
  Refresh();
  DrawingEvents().ShowACursorPanel();
  return true;
}
bool BAbsolute(const Values& v) {
  CursorB = {v[0].Real, v[1].Real};
  Refresh();
  DrawingEvents().ShowBCursorPanel();
  return true;
}

bool AGraph(const Values& v) {
  DrawPoint p;
  // A GraphXY parameter is a single value carrying both coordinates, in Real and Real2.
  PointFromGraph(p, v[0].Real, v[0].Real2);
  SetACursor(p.X, p.Y);
  Refresh();
  DrawingEvents().ShowACursorPanel();
  return true;
}
bool BGraph(const Values& v) {
  DrawPoint p;
  PointFromGraph(p, v[0].Real, v[0].Real2);
  SetBCursor(p.X, p.Y);
  Refresh();
  DrawingEvents().ShowBCursorPanel();
  return true;
}

bool ARelativeGraph(const Values& v) {
  // The move starts from the cursor's current place in inches, turned into a point that the graph
  // offset then moves.
  DrawPoint p = PointFromInches(CursorA.x, CursorA.y);
  MovePointGraph(p, v[0].Real, v[0].Real2);
  SetACursor(p.X, p.Y);
  Refresh();
  DrawingEvents().ShowACursorPanel();
  return true;
}
bool BRelativeGraph(const Values& v) {
  DrawPoint p = PointFromInches(CursorB.x, CursorB.y);
  MovePointGraph(p, v[0].Real, v[0].Real2);
  SetBCursor(p.X, p.Y);
  Refresh();
  DrawingEvents().ShowBCursorPanel();
  return true;
}

bool ARelative(const Values& v) {
  DrawPoint p = PointFromInches(CursorA.x, CursorA.y);
  MovePointInches(p, v[0].Real, v[1].Real);
  SetACursor(p.X, p.Y);
  Refresh();
  DrawingEvents().ShowACursorPanel();
  return true;
}
bool BRelative(const Values& v) {
  DrawPoint p = PointFromInches(CursorB.x, CursorB.y);
  MovePointInches(p, v[0].Real, v[1].Real);
  SetBCursor(p.X, p.Y);
  Refresh();
  DrawingEvents().ShowBCursorPanel();
  return true;
}

}  // namespace

bool DrawGraphWithOutcome() {
  const bool drawn = DrawGraphChecked();
  // A refused plot must not leave the freeze for the next graph.
  FreezeScaling = 0;
  Refresh();
  return drawn;
}

std::vector<ScriptCommand> DrawingCommands() {
  // Each row gives a command word, its parameter kinds in the order the handler reads them from
  // the values, a flag, and the handler.
  return CommandTable({
      {"DWFILEOPEN", {param::FileName(".GRL")}, true, FileOpen},
      {"DWFILESAVE", {param::FileName(".GRL")}, true, FileSave},
      {"DWPRINT", {}, false, Print},
      {"DWSETFONT", {param::Text(31)}, false, SetFont},
      {"DWSETLINEW", {param::Integer(0, 4)}, false, SetLineWidth},
      {"DWSETPOINTSIZE", {param::Integer(-2, 9)}, false, SetPointSize},
      {"DWSETANGLE", {param::Real(-360, 360)}, false, SetAngle},
      {"DWDRAWLINE", {}, false, Draw<DrawLineAB>},
      {"DWDRAWDASHED", {}, false, Draw<DrawDashedLineAB>},
      {"DWDRAWINTERMITTENT", {}, false, Draw<DrawIntermittentLineAB>},
      {"DWDRAWGRAPH", {}, false, DrawGraph},
      {"DWDRAWARROW", {}, false, DrawAndReset<DrawArrowhead>},
      {"DWDRAWRECT", {}, false, Draw<DrawRectangleAB>},
      {"DWDRAWNODE", {}, false, DrawAndReset<DrawNode>},
      {"DWMAAF", {param::Real(0, 10), param::Real(0, 10)}, false, AAbsolute},
      {"DWMBAF", {param::Real(0, 10), param::Real(0, 10)}, false, BAbsolute},
      {"DWMAAG", {param::GraphXY()}, false, AGraph},
      {"DWMBAG", {param::GraphXY()}, false, BGraph},
      {"DWMARG", {param::GraphXY()}, false, ARelativeGraph},
      {"DWMBRG", {param::GraphXY()}, false, BRelativeGraph},
      {"DWMARF", {param::Real(-10, 10), param::Real(-10, 10)}, false, ARelative},
      {"DWMBRF", {param::Real(-10, 10), param::Real(-10, 10)}, false, BRelative},
  });
}

// The table is passed as a function, so the rows are built when the family asks for them.
void RegisterDrawingCommands() { RegisterCommandFamily("DW", &DrawingCommands); }

}  // namespace zk
