// The Drawing window's menu and the commands it carries out itself.
#include <cmath>
#include <vector>

#include "data/report.h"
#include "data/series_dialogs.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "graphics/blocks.h"
#include "graphics/drawing_commands.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"
#include "graphics/grl_file.h"
#include "graphics/image_export.h"
#include "graphics/printing.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"
#include "graphics/text_engine.h"
#include "platform/ui.h"

namespace zk {

namespace {

using H = void (TDrFrm::*)();

// Disabled while zoomed out.
const char* const kZoomDisabled[] = {"DrawingProcedures1", "Text1", "MoveNumeric1", "Rectblockop1",
                                     "Drawmode1", "Erasemode1", "Charmode1", "Verniermode1",
                                     "File1", "FreehanddrawingF1"};

// Compares `name` with each entry of the array in turn and stops at the first match; false when
// none matches.
template <std::size_t N>
bool Listed(const char* const (&names)[N], std::string_view name) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

// The table is built once, on the first call, and each later call returns the same object. Judging
// by the nesting, the first field is the depth: 0 for a top menu, 1 for its items, 2 for items of
// a submenu. The order of entries is the order of the menu. A null handler marks an entry that
// only opens a submenu. The fifth field holds the shortcut text, such as "F6".
const std::vector<DrawingMenuItem>& TDrFrm::Menu() {
  static const std::vector<DrawingMenuItem> menu{
      {0, "File1", "&File", 301, "", nullptr},
      {1, "Open1", "&Open GRL", 302, "", &TDrFrm::Open1Click},
      {1, "Save1", "&Save GRL", 303, "", &TDrFrm::Save1Click},
      {1, "Print1", "&Print", 304, "", &TDrFrm::Print1Click},
      {1, "PCLPrintingMode1", "PCL Printing Mode", 0, "", &TDrFrm::PCLPrintingMode1Click},
      {1, "WindowsPrintMode1", "Windows Print Mode", 0, "", &TDrFrm::WindowsPrintMode1Click},
      {1, "Write1", "&Write EMF or PCX or JPG or BMP file", 305, "", nullptr},
      {2, "w1", "Whole page", 0, "", &TDrFrm::w1Click},
      {2, "Block1", "Block", 0, "", &TDrFrm::Block1Click},
      {1, "ShowchangeWindowsprintdotsin1", "Show/change Windows print dots/inch", 0, "",
       &TDrFrm::ShowchangeWindowsprintdotsin1Click},
      {0, "SetParams1", "&SetParams", 306, "", nullptr},
      {1, "FontCode1", "&FontCode", 307, "", &TDrFrm::FontCode1Click},
      {1, "LineCode1", "&LineCode", 308, "", &TDrFrm::LineCode1Click},
      {1, "Angleoftext1", "&Angle of text", 309, "", &TDrFrm::Angleoftext1Click},
      {1, "PointSizeCode1", "&PointSizeCode", 0, "", &TDrFrm::PointSizeCode1Click},
      {1, "SetLandscape1", "Set Landscape", 0, "", &TDrFrm::SetLandscape1Click},
      {0, "DrawingProcedures1", "&DrawingProcedures", 310, "", nullptr},
      {1, "Line1", "&Line", 311, "", &TDrFrm::Line1Click},
      {1, "Dashedline1", "&Dashed line", 311, "", &TDrFrm::Dashedline1Click},
      {1, "Intermittentline1", "&Intermittent line", 311, "", &TDrFrm::Intermittentline1Click},
      {1, "Graph1", "&Graph", 312, "", &TDrFrm::Graph1Click},
      {1, "Arrowhead1", "&Arrowhead", 313, "", &TDrFrm::Arrowhead1Click},
      {1, "Rectangle1", "&Rectangle", 314, "", &TDrFrm::Rectangle1Click},
      {1, "CircleArc1", "&Circle/Arc", 315, "", &TDrFrm::CircleArc1Click},
      {1, "Unfilledpointsymbol1", "&Unfilled point symbol", 316, "", nullptr},
      {2, "Plus1", "&Plus", 0, "", &TDrFrm::Plus1Click},
      {2, "X1", "&X", 0, "", &TDrFrm::X1Click},
      {2, "Horizontalbar1", "&Horizontal bar", 0, "", &TDrFrm::Horizontalbar1Click},
      {2, "Verticalbar1", "&Vertical bar", 0, "", &TDrFrm::Verticalbar1Click},
      {2, "Circle1", "&Circle", 0, "", &TDrFrm::Circle1Click},
      {2, "Diamond1", "&Diamond", 0, "", &TDrFrm::Diamond1Click},
      {2, "Square1", "&Square", 0, "", &TDrFrm::Square1Click},
      {2, "Triangle1", "&Triangle", 0, "", &TDrFrm::Triangle1Click},
      {1, "Solidpointsymbol1", "&Solid point symbol", 316, "", nullptr},
      {2, "Circle2", "&Circle", 0, "", &TDrFrm::Circle2Click},
      {2, "Diamond2", "&Diamond", 0, "", &TDrFrm::Diamond2Click},
      {2, "Square2", "&Square", 0, "", &TDrFrm::Square2Click},
      {2, "Triangle2", "&Triangle", 0, "", &TDrFrm::Triangle2Click},
      {1, "Node1", "&Node", 317, "", &TDrFrm::Node1Click},
      {0, "Text1", "&Text", 318, "", &TDrFrm::Text1Click},
      {0, "MoveNumeric1", "&Move-numeric", 105, "", nullptr},
      {1, "Acursor1", "&A-cursor", 0, "", &TDrFrm::Acursor1Click},
      {1, "Bcursor1", "&B-cursor", 0, "", &TDrFrm::Bcursor1Click},
      {0, "Rectblockop1", "&Rect.block-op", 330, "", nullptr},
      {1, "Copyblock1", "&Copy block", 319, "", &TDrFrm::Copyblock1Click},
      {1, "Moveblock1", "&Move block", 320, "", &TDrFrm::Moveblock1Click},
      {0, "WindowF61", "&Window(F6)", 126, "", nullptr},
      {1, "Graphdefinitions1", "&Graph definitions", 0, "", &TDrFrm::Graphdefinitions1Click},
      {1, "Dataworksheet1", "Data &Worksheet", 0, "F6", &TDrFrm::Dataworksheet1Click},
      {1, "ShowRunZKS1", "&Show RunZKS", 0, "F7", &TDrFrm::ShowRunZKS1Click},
      {1, "RunImmediateFile1", "&Run Immediate File", 0, "F8", &TDrFrm::RunImmediateFile1Click},
      {0, "Modes1", "Modes", 300, "", nullptr},
      {1, "Drawmode1", "&Draw mode (D)", 321, "", &TDrFrm::Drawmode1Click},
      {1, "Erasemode1", "&Erase mode (E)", 322, "", &TDrFrm::Erasemode1Click},
      {1, "Verniermode1", "&Vernier mode (V)", 323, "", &TDrFrm::Verniermode1Click},
      {1, "Charmode1", "&Char mode (C)", 324, "", &TDrFrm::Charmode1Click},
      {1, "FreehanddrawingF1", "Freehand drawing (F)", 0, "", &TDrFrm::FreehanddrawingF1Click},
      {1, "ResetallEsc1", "Reset all (Esc)", 0, "", &TDrFrm::ResetallEsc1Click},
      {1, "Zoom1", "Zoom out", 0, "F5", &TDrFrm::Zoom1Click},
      {0, "Help1", "&Help", 0, "", nullptr},
      {1, "Contents1", "&Contents", 0, "", &TDrFrm::Contents1Click},
      {1, "TopicSearch1", "&Topic Search", 0, "", &TDrFrm::TopicSearch1Click},
      {1, "TutorialHints1", "Tutorial Hints", 0, "", &TDrFrm::TutorialHints1Click},
  };
  return menu;
}

// Only zooming out disables anything: while `ZoomedOut` is set, the ten names of `kZoomDisabled`
// are refused. This includes whole top menus such as File1, so their submenus are refused too.
bool TDrFrm::ItemEnabled(std::string_view name) const {
  if (ZoomedOut && Listed(kZoomDisabled, name)) return false;
  return true;
}

// Only these three items can ever show a check; every other name is unchecked.
bool TDrFrm::ItemChecked(std::string_view name) const {
  if (name == "Zoom1") return ZoomedOut != 0;
  if (name == "WindowsPrintMode1") return PrintMenuChecks.WindowsPrintMode1;
  if (name == "PCLPrintingMode1") return PrintMenuChecks.PCLPrintingMode1;
  return false;
}

// Only the first entry with a matching name is used, so a duplicate name later in the table is
// never run. An unknown name, a submenu entry with no handler, or an item disabled by zooming does
// nothing.
void TDrFrm::RunMenuItem(std::string_view name) {
  for (const DrawingMenuItem& item : Menu())
    if (name == item.Name) {
      if (item.Handler && ItemEnabled(name)) (this->*item.Handler)();
      return;
    }
}

// --- Commands ------------------------------------------------------------------------------

bool GraphDataReady() {
  // Curves are numbered from 1 but their flags are indexed from 0. With no curves the loop never
  // runs and the answer is true.
  for (int n = 1; n <= GraphDefs.CurveCount; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    if (!CurveFlags.CurveYDefined[i] || !CurveFlags.CurveXDefined[i] || !CurveFlags.CurveRangeOK[i])
      return false;
  }
  return true;
}

namespace {

// A column outside 0..kColumnCount-1, such as a curve that names none, is shown as "(none)".
std::string Letters(int column) { return column >= 0 && column < kColumnCount ? ColumnName(column) : "(none)"; }

// Why the first curve that is not ready cannot be drawn, from its flags.
std::string CurveDataProblem() {
  // Checks the flags in the same order as GraphDataReady and reports only the first failing flag
  // of the first failing curve. For example, curve 2 with a Y series but no X series gives "curve
  // 2: its Y column … has no X series". The result is empty when every curve is ready.
  for (int n = 1; n <= GraphDefs.CurveCount; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const CurveDef& c = GraphDefs.Curve(n);
    const std::string curve = "curve " + std::to_string(n) + ": ";
    if (!CurveFlags.CurveYDefined[i]) return curve + "its Y column " + Letters(c.YColumn) + " holds no series";
    if (!CurveFlags.CurveXDefined[i]) return curve + "its Y column " + Letters(c.YColumn) + " has no X series";
    if (!CurveFlags.CurveRangeOK[i])
      return curve + "columns " + Letters(c.YColumn) + " and " + Letters(c.XColumn) + " do not both hold rows " +
             std::to_string(c.FirstIndex) + ".." + std::to_string(c.LastIndex);
  }
  return {};
}

}  // namespace

bool DrawGraphChecked() {
  // The flags of a curve are only as fresh as its last check: the data may
  // have changed since.
  ValidateAllCurves();
  if (!GraphDataReady()) {
    // The warning comes first and the particular cause is noted after it. ErrorFlag is set so that
    // a script command that asked for the graph fails.
    ReportWarning("Error in graph data specifications.");
    NoteFailureCause(CurveDataProblem());
    ErrorFlag = true;
    return false;
  }
  const PlotOutcome outcome = PlotGraphOnDrawing();
  // Runs whatever the outcome, so a failed plot still ends the drawing procedure.
  EndDrawingProcedure();
  // Only PlotOutcome::Drawn counts as success; every other outcome sets ErrorFlag and returns
  // false.
  if (outcome == PlotOutcome::Drawn) return true;
  ErrorFlag = true;
  return false;
}

void PlacePointSymbol(std::uint8_t shape) {
  // Cursor A is held in inches and is converted to a drawing point before the symbol is placed.
  DrawSymbol(PointFromInches(CursorA.x, CursorA.y), shape, PointSizeCode);
  EndDrawingProcedure();
}

void TDrFrm::PlaceSymbol(std::uint8_t shape) { PlacePointSymbol(shape); }

void TDrFrm::Open1Click() {
  // Typing and a waiting cursor prompt are ended before a GRL file replaces the page they work on.
  LeavePageDependentModes();
  OpenGRLCommand();
  RefreshDrawing();
}

void TDrFrm::Save1Click() { SaveGRLCommand(); }

void TDrFrm::Print1Click() {
  // Any text being typed is ended before the print starts.
  EndTextEntry();
  zk::Print1Click();
}
void TDrFrm::PCLPrintingMode1Click() {
  // The check marks come from PrintMenuChecks through ItemChecked, so the view is refreshed to
  // show the new state.
  zk::PCLPrintingMode1Click();
  RefreshView();
}
void TDrFrm::WindowsPrintMode1Click() {
  zk::WindowsPrintMode1Click();
  RefreshView();
}
void TDrFrm::ShowchangeWindowsprintdotsin1Click() { zk::ShowchangeWindowsprintdotsin1Click(); }
void TDrFrm::w1Click() { ExportWholePage(); }

// A block command already under way is not started again, nor is the page
// turned under it (its bounds are portrait dots), nor the window left for
// another: a beep says so.
bool TDrFrm::RefusedDuringBlockCommand() {
  if (!BlockCommandActive()) return false;
  CurrentUi().Beep();
  return true;
}

// The block commands start from the neutral state, with no typing and no
// circle waiting for its prompt.
void TDrFrm::Block1Click() {
  // The order matters. A running block command refuses first. Then typing and the prompt are
  // ended, and the pen is put back to its neutral up state, before the block command starts.
  if (RefusedDuringBlockCommand()) return;
  LeavePageDependentModes();
  ResetDrawState();
  zk::Block1Click();
  RefreshView();
}
void TDrFrm::Copyblock1Click() {
  if (RefusedDuringBlockCommand()) return;
  LeavePageDependentModes();
  ResetDrawState();
  zk::Copyblock1Click();
  RefreshView();
}
void TDrFrm::Moveblock1Click() {
  if (RefusedDuringBlockCommand()) return;
  LeavePageDependentModes();
  ResetDrawState();
  zk::Moveblock1Click();
  RefreshView();
}

void TDrFrm::FontCode1Click() {
  // The dialog works on a copy, so Cancel leaves FontCode as it was. If the user edited or deleted
  // the slot of the current code and then cancelled, SetFontCode is called with the same code so
  // that the new slot definition takes effect.
  std::int16_t code = FontCode;
  const bool ok = FontFrm.ChooseFont(code);
  if (ok)
    SetFontCode(code);
  else if (FontFrm.CurrentSlotChanged)
    SetFontCode(FontCode);  // the slot in use was edited or deleted
  if (IsWindowsFontCode(FontCode)) {
    const double a = NormalisedTextAngle();
    // The angle dialog is offered only after a successful choice, and only when a Windows font
    // meets an angle other than 0 or 90. Otherwise the angle stays as it is.
    if (ok && a != 0.0 && a != 90.0) {
      double angle = TextAngle;
      if (ATFrm.SelectTextAngle(angle)) SetTextAngle(angle);
    }
  }
  ShowDrawParamsPanel();
  RefreshDrawing();
}

void TDrFrm::LineCode1Click() {
  std::int16_t code = LineCode;
  if (LSelect.SelectLineCode(code)) SetLineCode(code);
  ShowDrawParamsPanel();
}

// NaN and infinite values are refused. For example, -360 and 360 are accepted, but 360.5 is
// refused.
bool IsAcceptedTextAngle(double degrees) { return std::isfinite(degrees) && degrees >= -360 && degrees <= 360; }

void TDrFrm::Angleoftext1Click() {
  double angle = TextAngle;
  bool ok = false;
  // Codes up to 100 take a free angle. Higher codes are the Windows slots (100 + slot, as set by
  // ChooseFont), which only take 0 or 90.
  if (FontCode <= 100) {
    // The script's range: an angle beyond it (or not finite) is refused with a beep.
    for (;;) {
      // Each new attempt starts from the last accepted angle, not from the refused entry. Cancel
      // leaves `ok` false, so nothing changes.
      double entered = angle;
      if (!TRealEntry::EditReal(entered, "&Angle of text from horizontal, degrees")) break;
      if (IsAcceptedTextAngle(entered)) {
        angle = entered;
        ok = true;
        break;
      }
      CurrentUi().Beep();
    }
  } else {
    ok = ATFrm.SelectTextAngle(angle);
  }
  // On Cancel nothing is set and nothing is redrawn.
  if (!ok) return;
  SetTextAngle(angle);
  RefreshDrawing();
  ShowDrawParamsPanel();
}

void TDrFrm::PointSizeCode1Click() {
  std::int16_t code = PointSizeCode;
  // The code is stored directly, without a setter. The table limits it to -2..9.
  if (FSelect.SelectFontCode(code)) PointSizeCode = code;
  ShowDrawParamsPanel();
}

void TDrFrm::SetLandscape1Click() {
  // The page is not turned while a block command runs, and typing and the prompt are ended before
  // the page size changes.
  if (RefusedDuringBlockCommand()) return;
  LeavePageDependentModes();
  if (Landscape)
    SetPortrait();
  else
    SetLandscape();
  UpdateDrawingCaption(true);
  RefreshDrawing();
}

void TDrFrm::Line1Click() { DrawLineAB(); }
void TDrFrm::Dashedline1Click() { DrawDashedLineAB(); }
void TDrFrm::Intermittentline1Click() { DrawIntermittentLineAB(); }
void TDrFrm::Graph1Click() { DrawGraphChecked(); }
void TDrFrm::Rectangle1Click() { DrawRectangleAB(); }
void TDrFrm::Node1Click() { DrawNode(); }
void TDrFrm::Text1Click() { BeginTextEntry(); }

void TDrFrm::Arrowhead1Click() {
  // Without the prompt form the command does nothing. The arrowhead is drawn later, when the
  // prompt's OK handles kind 1.
  if (!OKFrm) return;
  EndTextEntry();
  CancelCursorPrompt();
  OKFrm->ShowPrompt("Arrow--A at head, B in tail direction", 1);
  if (Screen) Screen->TakeKeyboard();
}

void TDrFrm::CircleArc1Click() {
  if (!OKFrm) return;
  EndTextEntry();
  CancelCursorPrompt();
  // Cursor A is frozen until the prompt closes; every way of closing the prompt sets
  // `CursorAMovable` back to 1.
  CursorAMovable = 0;
  BeginCircleArc();
  OKFrm->ShowPrompt("Move B if arc desired---then press (OK)", 0);
  if (Screen) Screen->TakeKeyboard();
}

void TDrFrm::Acursor1Click() {
  // While a circle or arc prompt has frozen cursor A, its numeric move is refused. Cursor B is not
  // checked and can still be moved.
  if (!CursorAMovable) return;
  EndTextEntry();
  MovNumFrm.ExecuteForCursor(true);
}

void TDrFrm::Bcursor1Click() { MovNumFrm.ExecuteForCursor(false); }

// The block boxes stay on top and work on this window's page: it is not left
// for another while they wait.
void TDrFrm::Graphdefinitions1Click() {
  if (RefusedDuringBlockCommand()) return;
  if (Links.ShowGraphDefinitions) Links.ShowGraphDefinitions();
}

void TDrFrm::Dataworksheet1Click() {
  if (RefusedDuringBlockCommand()) return;
  // The Drawing window is hidden before the worksheet is shown. Each link may be null, and a null
  // link does nothing.
  Hide();
  if (Links.ShowWorksheet) Links.ShowWorksheet();
}

void TDrFrm::ShowRunZKS1Click() {
  if (Links.ShowBatchWindow) Links.ShowBatchWindow();
}

void TDrFrm::RunImmediateFile1Click() {
  if (Links.RunImmediate) Links.RunImmediate();
}

void TDrFrm::Contents1Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Contents, 0}); }
void TDrFrm::TopicSearch1Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Finder, 0}); }

void TDrFrm::TutorialHints1Click() {
  if (Links.ShowTutorial) Links.ShowTutorial();
}

}  // namespace zk
