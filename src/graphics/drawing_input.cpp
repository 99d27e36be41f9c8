// The Drawing window's cursor keys, mouse and modes.
#include <algorithm>
#include <cmath>

#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/rasteriser.h"
#include "graphics/text_engine.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {

namespace {

// The limits are inclusive. Only the lower X limit is a constant; the other three limits are
// variables.
bool Inside(double x, double y) {
  return x >= kCursorMinX && x <= CursorMaxX && y >= CursorMinY && y <= CursorMaxY;
}

// The nearest multiple of `step` inside lo..hi (a value outside is brought back).
double NearestStepInside(double v, double lo, double hi, double step) {
  // A step that is not positive, or is NaN, falls back to a plain clamp with no lower limit below
  // 0. Above the limit, the result is the largest multiple of the step not above hi: hi 8.5 with
  // step 0.2 gives floor(42.5) = 42, which is 8.4. The 1e-9 margin keeps an exact multiple that
  // division leaves just under a whole number. A value already inside is returned unchanged, not
  // snapped.
  if (!(step > 0)) return std::clamp(v, std::max(lo, 0.0), hi);
  if (v > hi) return std::floor(hi / step + 1e-9) * step;
  if (v < lo) return std::max(0.0, std::ceil(lo / step - 1e-9) * step);
  return v;
}

// A key move from a cursor standing outside the limits (a script may put it
// there) goes to the nearest step inside, so the keys bring it back; a move from
// inside keeps the refusal at the edge.
InchPoint KeyTarget(const InchPoint& from, double x, double y) {
  // Only a cursor that starts outside the limits is brought back; from inside, the raw target is
  // passed on and SetACursor decides.
  if (Inside(from.x, from.y)) return {x, y};
  return {NearestStepInside(x, kCursorMinX, CursorMaxX, CursorStep),
          NearestStepInside(y, CursorMinY, CursorMaxY, CursorStep)};
}

}  // namespace

// --- Modes ------------------------------------------------------------------------------

// The pen state of one mode; the cross-hair only in freehand.
void TDrFrm::ApplyPenMode(std::uint8_t penDownOnMove, std::uint8_t penDraw, bool freehand) {
  PenDownOnMove = penDownOnMove;
  PenDraw = penDraw;
  FreehandMode = freehand ? 1 : 0;
  // Any freehand stroke in progress ends at each mode change.
  FreehandPenDown = 0;
  SetScreenPenColor(penDraw);
  if (Screen) Screen->SetCrossCursor(freehand);
  UpdateLabels();
  RefreshDrawing();
}

// Draw mode puts the pen down on each key move and draws with pen value 1. Erase mode draws the
// same way with value 0. Reset lifts the pen.
void TDrFrm::SetDrawMode() { ApplyPenMode(1, 1, false); }

void TDrFrm::SetEraseMode() { ApplyPenMode(1, 0, false); }

// VernierMode is left alone: it would put the cursors back where an earlier
// vernier or char mode saved them. PenDownOnMove is kept as it stands.
void TDrFrm::SetFreehandMode() { ApplyPenMode(PenDownOnMove, 1, true); }

void TDrFrm::ResetDrawState() { ApplyPenMode(0, 1, false); }

void TDrFrm::LeaveFreehandMode() {
  FreehandMode = 0;
  FreehandPenDown = 0;
  if (Screen) Screen->SetCrossCursor(false);
  UpdateLabels();
  RefreshDrawing();
}

void TDrFrm::EnterVernierMode() {
  // Char mode is left first because both modes set CursorStep and save the cursors.
  LeaveCharMode();
  CursorStep = FineStep;
  SavedCursorA = CursorA;
  SavedCursorB = CursorB;
  VernierMode = 1;
  UpdateLabels();
  RefreshDrawing();
}

void TDrFrm::EnterCharMode() {
  LeaveVernierMode();
  // Char mode steps by a quarter of CharSize.
  CursorStep = CharSize * 0.25;
  SavedCursorA = CursorA;
  SavedCursorB = CursorB;
  CharGridMode = 1;
  UpdateLabels();
  RefreshDrawing();
}

void TDrFrm::ResetAll() {
  LeaveVernierMode();
  LeaveCharMode();
  ResetDrawState();
  LeaveFreehandMode();
}

void TDrFrm::BeginTextEntry() {
  // Refused once the window is closed. The pen is reset so that typing draws no key-move lines.
  if (DrawingWindowClosed) return;
  ResetDrawState();
  TextEntryMode = 1;
  UpdateLabels();
  BeginTypingAtCursor();
  RefreshDrawing();
}

void TDrFrm::EndTextEntry() {
  if (!TextEntryMode) return;
  EndTyping();
  TextEntryMode = 0;
  UpdateLabels();
  RefreshDrawing();
}

void TDrFrm::LeavePageDependentModes() {
  EndTextEntry();
  CancelCursorPrompt();
}

// --- Cursor moves ----------------------------------------------------------------------

void TDrFrm::MoveACursorBy(double dx, double dy) {
  const InchPoint old = CursorA;
  double tx = dx, ty = dy;
  if (CharGridMode) {
    // In char grid mode the offset is turned by RotateX and RotateY before it is applied.
    tx = RotateX(dx, dy);
    ty = RotateY(dx, dy);
  }
  const InchPoint target = KeyTarget(old, old.x + tx, old.y + ty);
  SetACursor(target.x, target.y);
  // A block being placed draws nothing where it goes.
  if (PenDownOnMove && !BlockPlacing)
    DrawLineSegment(PenDraw, old.x, old.y, CursorA.x, CursorA.y, LineThickness);
}

void TDrFrm::MoveBCursorBy(double dx, double dy) {
  const InchPoint old = CursorB;
  double tx = dx, ty = dy;
  if (CharGridMode) {
    tx = RotateX(dx, dy);
    ty = RotateY(dx, dy);
  }
  const InchPoint target = KeyTarget(old, old.x + tx, old.y + ty);
  SetBCursor(target.x, target.y);
}

void TDrFrm::MoveCursorsBy(bool shiftOnly, double dx, double dy) {
  // While a block is being placed, both cursors move together, B first and then A. Shift moves B
  // alone. Otherwise cursor A moves only when it is movable.
  if (BlockPlacing) {
    MoveBCursorBy(dx, dy);
    MoveACursorBy(dx, dy);
    ShowACursorPanel();
    ShowBCursorPanel();
  } else if (shiftOnly) {
    MoveBCursorBy(dx, dy);
    ShowBCursorPanel();
  } else if (CursorAMovable) {
    MoveACursorBy(dx, dy);
    ShowACursorPanel();
  }
}

// --- Keys ----------------------------------------------------------------------------------

void TDrFrm::FormKeyDown(DrawingKey key, bool shiftOnly, bool alt) {
  // Key combinations with Alt are ignored.
  if (alt) return;
  HandleDrawingKey(key, shiftOnly);
}

void TDrFrm::HandleDrawingKey(DrawingKey key, bool shiftOnly) {
  if (ZoomedOut || DrawingWindowClosed) return;
  // While typing, only Backspace, Enter and Delete act; cursor keys only refresh the view.
  if (TextEntryMode) {
    switch (key) {
      case DrawingKey::Backspace:
        EraseCharBackward();
        break;
      case DrawingKey::Enter:
        EndTextEntry();
        break;
      case DrawingKey::Delete:
        EraseCharForward();
        break;
      default:
        break;
    }
    RefreshDrawing();
    return;
  }
  const double s = CursorStep;
  double dx = 0, dy = 0;
  switch (key) {
    case DrawingKey::Left: dx = -s; break;
    case DrawingKey::Right: dx = s; break;
    case DrawingKey::Up: dy = s; break;
    case DrawingKey::Down: dy = -s; break;
    // The corner keys move diagonally: Home goes up and left, PageUp up and right, End down and
    // left, PageDown down and right.
    case DrawingKey::Home: dx = -s; dy = s; break;
    case DrawingKey::PageUp: dx = s; dy = s; break;
    case DrawingKey::End: dx = -s; dy = -s; break;
    case DrawingKey::PageDown: dx = s; dy = -s; break;
    case DrawingKey::C: EnterCharMode(); return;
    case DrawingKey::D: SetDrawMode(); return;
    case DrawingKey::E: SetEraseMode(); return;
    case DrawingKey::F: SetFreehandMode(); return;
    case DrawingKey::V: EnterVernierMode(); return;
    case DrawingKey::Escape: ResetAll(); return;
    default: return;
  }
  MoveCursorsBy(shiftOnly, dx, dy);
  RefreshDrawing();
  // The view scrolls to keep the moved cursor visible: B when Shift moved it alone, A otherwise,
  // including while placing a block.
  if (Screen) {
    double c, r;
    ScreenDotFromInches(shiftOnly && !BlockPlacing ? CursorB.x : CursorA.x,
                        shiftOnly && !BlockPlacing ? CursorB.y : CursorA.y, c, r);
    if (std::isfinite(c) && std::isfinite(r)) Screen->KeepVisible(static_cast<int>(c), static_cast<int>(r));
  }
}

void TDrFrm::FormKeyPress(std::uint8_t c) {
  if (!TextEntryMode || ZoomedOut || DrawingWindowClosed) return;
  // A line feed character ends typing.
  if (c == 10) {
    CurrentUi().ShowMessage("Getting CR");
    EndTextEntry();
  } else {
    TypeTextChar(c);
  }
  RefreshDrawing();
}

// --- Mouse -----------------------------------------------------------------------------------

InchPoint TDrFrm::SnappedClick(int x, int y) const {
  InchPoint p = InchesFromScreenDot(x, y);
  // With millimetre units, outside char mode, the click is rounded to whole millimetres. For
  // example, 1.02 in is 25.908 mm, which rounds to 26 mm, or 1.0236 in.
  if (MmUnits && !CharGridMode) {
    // Whole millimetres, in vernier mode too.
    const double mm = 1 / 25.4;
    p.x = RoundHalfEven(p.x * 25.4) / 25.4;
    p.y = RoundHalfEven(p.y * 25.4) / 25.4;
    p.x = NearestStepInside(p.x, kCursorMinX, CursorMaxX, mm);
    p.y = NearestStepInside(p.y, CursorMinY, CursorMaxY, mm);
  } else {
    const double s = CursorStep;
    // Otherwise the click is rounded to the cursor step. For example, with a step of 0.1, a click
    // at 2.34 gives 23.4, which rounds to 23, or 2.3.
    p.x = RoundHalfEven(p.x / s) * s;
    p.y = RoundHalfEven(p.y / s) * s;
    // A click on the last pixels would round past the page edge.
    p.x = NearestStepInside(p.x, kCursorMinX, CursorMaxX, s);
    p.y = NearestStepInside(p.y, CursorMinY, CursorMaxY, s);
  }
  return p;
}

void TDrFrm::PB1MouseDown(MouseButton button, bool shiftOnly, int x, int y) {
  // Zoomed out the marks are hidden and the scale is another: clicks would land
  // where the user did not point.
  if (button != MouseButton::Left || TextEntryMode || ZoomedOut || DrawingWindowClosed) return;
  // A freehand click only starts a stroke, at the exact point under the mouse and without
  // snapping.
  if (FreehandMode) {
    const InchPoint p = InchesFromScreenDot(x, y);
    FreehandPenDown = 1;
    FreehandLastX = p.x;
    FreehandLastY = p.y;
    return;
  }
  const InchPoint p = SnappedClick(x, y);
  if (shiftOnly) {
    SetBCursor(p.x, p.y);
    ShowBCursorPanel();
  } else if (CursorAMovable) {
    SetACursor(p.x, p.y);
    ShowACursorPanel();
  }
  // While a block is being placed, cursor B follows the click point, offset by the block size,
  // even when cursor A was frozen.
  if (BlockPlacing) {
    SetBCursor(p.x + BlockSize.width, p.y + BlockSize.height);
    ShowBCursorPanel();
  }
  RefreshDrawing();
}

void TDrFrm::PB1MouseMove(bool leftHeld, int x, int y) {
  if (!FreehandMode || !FreehandPenDown || ZoomedOut || DrawingWindowClosed) return;
  // A move with the button no longer held ends the stroke, as if the button-up had been missed.
  if (!leftHeld) {
    FreehandPenDown = 0;
    return;
  }
  const InchPoint p = InchesFromScreenDot(x, y);
  DrawLineSegment(PenDraw, FreehandLastX, FreehandLastY, p.x, p.y, LineThickness);
  FreehandLastX = p.x;
  FreehandLastY = p.y;
  RefreshDrawing();
}

void TDrFrm::PB1MouseUp(MouseButton button) {
  if (button == MouseButton::Left) FreehandPenDown = 0;
}

// Losing focus ends any freehand stroke.
void TDrFrm::FocusLost() { FreehandPenDown = 0; }

}  // namespace zk
