/*
 * Gives the Drawing window's dialogs their behaviour as globals that keep their choices between
 * calls. Each Select method preselects a row from the current value, runs the dialog through
 * CurrentUi().RunDialog, and writes to its out parameter only when a valid row was chosen. The
 * font dialog edits the GraphDefs slots directly while it is open. It sets CurrentSlotChanged when
 * the slot of the current FontCode changes, so the caller can reapply that code even after Cancel.
 * The numeric move dialog parses both fields, converts them, checks the target against the cursor
 * limits, and only then moves the cursor. The OK prompt runs its arrowhead or arc action, and each
 * way of closing it makes cursor A movable again.
 */
#include "graphics/drawing_dialogs.h"

#include <algorithm>
#include <cmath>

#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"
#include "graphics/text_engine.h"
#include "platform/numbers.h"

namespace zk {

TFontFrm FontFrm;
TFSelect FSelect;
TLSelect LSelect;
TATFrm ATFrm;
TMovNumFrm MovNumFrm;
// Stays null until the form is created, so every user checks it first.
TOKFrm* OKFrm = nullptr;

const std::array<const char*, 4> FontStyleNames{"Regular", "Italic", "Bold", "Bold Italic"};

// Row k of the table stands for code k - 2; SelectFontCode relies on this order.
const std::array<std::string, 12> TFSelect::Rows{
    "-2      7           0.0625 (1.6)        0", "-1      7           0.0625 (1.6)        1",
    " 0      9           0.080 (2.0)         1", " 1      9           0.080 (2.0)         2",
    " 2     11           0.100 (2.5)         1", " 3     11           0.100 (2.5)         2",
    " 4     14           0.125 (3.2)         2", " 5     14           0.125 (3.2)         3",
    " 6     20           0.175 (4.4)         2", " 7     20           0.175 (4.4)         3",
    " 8     29           0.250 (6.4)         3", " 9     29           0.250 (6.4)         4",
};

const std::array<std::string, 5> TLSelect::Rows{
    "0               0.003 (0.08)", "1               0.007 (0.18)", "2               0.013 (0.33)",
    "3               0.018 (0.46)", "4               0.023 (0.58)",
};

// --- Code table and line codes --------------------------------------------------------

bool TFSelect::SelectFontCode(std::int16_t& code) {
  // Never a code the table does not hold: the nearest row is preselected.
  ItemIndex = std::clamp(code + 2, 0, 11);
  // An index the dialog leaves outside 0..11, such as -1 for no selection, counts as no choice,
  // and the code is left unchanged.
  if (!CurrentUi().RunDialog(*this)) return false;
  if (ItemIndex < 0 || ItemIndex > 11) return false;
  // For example, row 0 gives code -2 and row 11 gives code 9.
  code = static_cast<std::int16_t>(ItemIndex - 2);
  return true;
}

// A current line code that is not valid selects nothing (-1), so OK without a choice fails in
// SelectLineCode.
void TLSelect::FormActivate() { ItemIndex = IsValidLineCode(LineCode) ? LineCode : -1; }

bool TLSelect::SelectLineCode(std::int16_t& code) {
  FormActivate();
  if (!CurrentUi().RunDialog(*this)) return false;
  if (!IsValidLineCode(ItemIndex)) return false;
  code = static_cast<std::int16_t>(ItemIndex);
  return true;
}

// --- Angle -----------------------------------------------------------------------------

bool TATFrm::SelectTextAngle(double& angle) {
  // Brings the angle into 0..360 before comparing. For example, -270 gives fmod -270, plus 360
  // gives 90, so the 90-degree row is preselected.
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  ItemIndex = a == 90.0 ? 1 : 0;
  const bool ok = CurrentUi().RunDialog(*this);
  // Cancel still succeeds for an angle a Windows font cannot draw: 45 is then set to the selected
  // row, 0 unless the user changed it.
  const bool result = ok || (a != 0.0 && a != 90.0);
  if (result) angle = ItemIndex == 1 ? 90 : 0;
  return result;
}

// --- Font dialog ------------------------------------------------------------------------------

void TFontFrm::ShowFontSlotItem(int k) {
  const WinFontSlot& slot = GraphDefs.Slot(k);
  // The slot letter is 64 + k, so slot 1 shows 'A'. An empty slot shows only its letter. FontStyle
  // & 3 keeps the style index within the four names.
  std::string item(1, static_cast<char>(64 + k));
  item += ":  ";
  if (!slot.FontName.Str().empty()) {
    item += slot.FontName.Str() + ",  " + std::to_string(slot.PointSize) + ", " +
            FontStyleNames[slot.FontStyle & 3];
  }
  Items[static_cast<std::size_t>(k)] = item;
}

bool TFontFrm::ChooseFont(std::int16_t& fontCode) {
  for (int k = 1; k <= kFontSlots; ++k) ShowFontSlotItem(k);
  // Codes 101..100 + kFontSlots select their slot. Any other code selects entry 0. A stroke font
  // code also becomes the remembered DrawnLineCode; otherwise the earlier DrawnLineCode stays.
  if (fontCode > 100 && fontCode <= 100 + kFontSlots) {
    ItemIndex = fontCode - 100;
  } else {
    ItemIndex = 0;
    if (IsStrokeFontCode(fontCode)) DrawnLineCode = fontCode;
  }
  Items[0] = "Drawn-Line FontCode = " + StrokeFontEntry(DrawnLineCode);
  CurrentSlotChanged = false;
  if (!ShowModal()) return false;
  // Entry 0 returns the drawn-line code, which may have been changed inside the dialog. Slot k
  // returns 100 + k.
  fontCode = ItemIndex == 0 ? DrawnLineCode : static_cast<std::int16_t>(100 + ItemIndex);
  return true;
}

bool TFontFrm::CheckInput() {
  if (ItemIndex == 0) return true;
  // An empty slot cannot be chosen, so OK stays open on it.
  return ItemIndex >= 1 && ItemIndex <= kFontSlots && !GraphDefs.Slot(ItemIndex).FontName.Str().empty();
}

void TFontFrm::Button3Click() {
  // Entry 0 is edited through the code table, and its label is updated only when a code was
  // chosen.
  if (ItemIndex == 0) {
    if (FSelect.SelectFontCode(DrawnLineCode))
      Items[0] = "Drawn-Line FontCode = " + StrokeFontEntry(DrawnLineCode);
    return;
  }
  if (ItemIndex < 1 || ItemIndex > kFontSlots) return;
  WinFontSlot& slot = GraphDefs.Slot(ItemIndex);
  const auto choice = CurrentUi().ChooseSystemFont(slot.FontName.Str(), slot.PointSize, slot.FontStyle & 3);
  if (!choice) return;
  // A cut or unstorable name would name another font; a size outside the
  // slot's range would be drawn at another size.
  if (!choice->NameStorable || choice->Name.empty()) {
    CurrentUi().ShowMessage("This font name cannot be stored in a font slot");
    return;
  }
  if (choice->Name.size() > WinFontSlot{}.FontName.Capacity) {
    CurrentUi().ShowMessage("Font names of more than 35 characters cannot be stored");
    return;
  }
  if (choice->PointSize < kMinSlotPointSize || choice->PointSize > kMaxSlotPointSize) {
    CurrentUi().ShowMessage("Font size must be 4 to 80 points");
    return;
  }
  slot.FontName.Set(choice->Name);
  slot.PointSize = static_cast<std::uint8_t>(choice->PointSize);
  // Style bits: italic gives 1, bold gives 2, both give 3.
  slot.FontStyle = static_cast<std::uint8_t>(choice->Italic && choice->Bold ? 3 : choice->Bold ? 2 : choice->Italic ? 1 : 0);
  ShowFontSlotItem(ItemIndex);
  if (FontCode == 100 + ItemIndex) CurrentSlotChanged = true;
}

void TFontFrm::LB1KeyDownDelete() {
  if (ItemIndex < 1 || ItemIndex > kFontSlots) return;
  // Delete empties the slot by resetting it to a default WinFontSlot.
  GraphDefs.Slot(ItemIndex) = WinFontSlot{};
  ShowFontSlotItem(ItemIndex);
  if (FontCode == 100 + ItemIndex) CurrentSlotChanged = true;
}

// --- Numeric cursor move -------------------------------------------------------------------

void TMovNumFrm::ExecuteForCursor(bool cursorA) {
  MovingCursorA = cursorA ? 1 : 0;
  // Both fields are emptied on each opening; the movement type and coordinate system keep their
  // last choice.
  FormActivate();
  ShowModal();
}

void TMovNumFrm::FormActivate() {
  Edit1.clear();
  Edit2.clear();
}

void TMovNumFrm::Button3Click() { CurrentUi().ShowHelp({HelpRequest::Kind::Context, 105}); }

namespace {

// The typed value in the units of the chosen system; nullopt when it cannot be.
// Graph units count in decades where the plot that set the graph map had a
// logarithmic axis, whatever definitions were loaded since.
std::optional<double> ParseCoordinate(const std::string& text, bool logarithmic, bool graph) {
  std::optional<double> v = ParseNumber(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  // Frame values are scaled by UnitFactor; graph values go through GraphUnitsOfValue.
  if (!graph) return *v * UnitFactor;
  return GraphUnitsOfValue(*v, logarithmic);
}

bool InsideCursorLimits(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && x >= kCursorMinX && x <= CursorMaxX && y >= CursorMinY &&
         y <= CursorMaxY;
}

}  // namespace

bool TMovNumFrm::CheckInput() {
  const bool graph = CoordinateSystem == 1;
  const auto x = ParseCoordinate(Edit1, GraphLogX != 0, graph);
  const auto y = ParseCoordinate(Edit2, GraphLogY != 0, graph);
  if (!x || !y) {
    CurrentUi().ShowMessage(kBadCoordinate);
    return false;
  }
  // In relative mode the move starts from the current position of the cursor being moved. In
  // absolute mode `from` is not used.
  const InchPoint from = MovingCursorA ? CursorA : CursorB;
  DrawPoint p;
  if (MovementType == 0) {
    if (graph)
      PointFromGraph(p, *x, *y);
    else
      PointFromInches(p, *x, *y);
  } else {
    PointFromInches(p, from.x, from.y);
    if (graph)
      MovePointGraph(p, *x, *y);
    else
      MovePointInches(p, *x, *y);
  }
  // A target the cursor cannot take would leave it where it is while the
  // dialog reports success.
  if (!InsideCursorLimits(p.X, p.Y)) {
    CurrentUi().ShowMessage(kBadCoordinate);
    return false;
  }
  if (MovingCursorA)
    SetACursor(p.X, p.Y);
  else
    SetBCursor(p.X, p.Y);
  // The view and both cursor panels are refreshed only after a successful move; a refusal leaves
  // the dialog open.
  DrawingEvents().RefreshDrawing();
  DrawingEvents().ShowACursorPanel();
  DrawingEvents().ShowBCursorPanel();
  return true;
}

// --- Prompt ----------------------------------------------------------------------------------

TOKFrm::TOKFrm() : Form("OKFrm", "Move cursor(s) if needed.....") {}

void TOKFrm::ShowPrompt(std::string_view text, std::uint8_t kind) {
  Label1 = std::string(text);
  Kind = kind;
  Show();
  RefreshView();
}

void TOKFrm::Button1Click() {
  // Does nothing once the prompt is hidden, so a second OK cannot run the action twice.
  if (!Visible()) return;
  Hide();
  if (Kind == 1)
    DrawArrowhead();
  else
    FinishCircleArc();
  // Cursor A is freed only after the arrowhead or arc has been drawn from the cursors.
  CursorAMovable = 1;
  DrawingEvents().RefreshDrawing();
}

void TOKFrm::Button2Click() {
  Hide();
  CursorAMovable = 1;
}

CloseAction TOKFrm::FormClose() {
  CursorAMovable = 1;
  return CloseAction::Hide;
}

void CancelCursorPrompt() {
  // Goes through Cancel so that the prompt hides. `CursorAMovable` is also set when no prompt was
  // showing.
  if (OKFrm && OKFrm->Visible()) OKFrm->Button2Click();
  CursorAMovable = 1;
}

// Replaces each dialog with a fresh one. OKFrm is left alone.
void ResetDrawingDialogsForTests() {
  FontFrm = TFontFrm{};
  FSelect = TFSelect{};
  LSelect = TLSelect{};
  ATFrm = TATFrm{};
  MovNumFrm = TMovNumFrm{};
}

}  // namespace zk
