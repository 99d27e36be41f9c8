/*
 * Holds the program-wide drawing state as globals and the operations that keep it consistent.
 * InitPageModel derives the screen geometry, the inch-to-dot transforms, the cursor steps and the
 * default cursors; ClearDrawing then blanks the page and reapplies the default codes and
 * orientation. SetFontCode and SetLineCode copy one table row into the size and pen fields.
 * SetLandscape and SetPortrait swap transforms and limits, and on a real change rotate both
 * cursors and the screen bitmap. Window feedback goes through the registered DrawingWindowEvents,
 * or a silent default whose methods do nothing.
 */
#include "graphics/drawing_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "graphics/segment_clip.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {

// Each global has static storage, so it starts at zero before InitPageModel runs;
// DrawingWindowClosed alone starts at 1.
InchPoint CursorA, CursorB, SavedCursorA, SavedCursorB;
double PageOriginX, PageOriginY, ScreenOriginX, ScreenOriginY;
double PageScaleX, PageScaleY, ScreenScaleX, ScreenScaleY;
double GraphOriginX, GraphScaleX, GraphOriginY, GraphScaleY;
std::uint8_t GraphLogX, GraphLogY;
double LineThickness, CharSize, StrokeWidth, LineMarkSize;
double TextAngle, TextAngleCos, TextAngleSin;
double CursorMinY, CursorMaxY, CursorMaxX;
double FreehandLastX, FreehandLastY;
std::int16_t RasterRowFirst, RasterRowLast;
std::int16_t FontCode, LineCode, PointSizeCode;
std::uint8_t PenDownOnMove, PenDraw, VernierMode, CharGridMode, Landscape, TextEntryMode,
    FreehandMode, FreehandPenDown;
ScreenModeEntry ScreenMode;
std::int16_t ScreenMaxRow, ScreenBytesPerRow, ScreenMaxByte, ScreenMaxCol;
double ScreenDpiY, ScreenDpiX;
double CursorStep, NormalStep, FineStep, UnitFactor;
std::uint8_t RomanAlphabet;
InchPoint BlockOrigin;
InchSize BlockSize;
std::uint8_t BlockPlacing;
std::uint8_t LinePenWidth, StrokePenWidth;
std::uint8_t DrawingModified;
std::uint8_t DrawingWindowClosed = 1;  // no page until the window is first created
std::uint8_t StrokeFontMode;

namespace {

// The base class's empty virtual methods make this the do-nothing receiver, so currentEvents is
// never null and callers need no check.
DrawingWindowEvents silentEvents;
DrawingWindowEvents* currentEvents = &silentEvents;
// Stays null until the text engine registers its hook; SetFontCode tests it before calling.
void (*textMetricsReset)() = nullptr;

// Every rounding in this file goes through this one helper, so changing it changes every snapped
// cursor and font height.
double Round(double x) { return RoundHalfEven(x); }

// Any nonzero draw value selects the black pen; only 0 clears dots.
void SetPenColorOf(MonoImage& image, std::uint8_t draw) { image.PenBlack = draw != 0; }

}  // namespace

void SetDrawingWindowEvents(DrawingWindowEvents* events) {
  currentEvents = events ? events : &silentEvents;
}
DrawingWindowEvents& DrawingEvents() { return *currentEvents; }
void SetTextMetricsResetHook(void (*hook)()) { textMetricsReset = hook; }

void InitPageModel() {
  // ScreenModeIndex is 1, so this is the 800 x 1000 entry.
  ScreenMode = ScreenModeTable[ScreenModeIndex];
  ScreenMaxRow = static_cast<std::int16_t>(ScreenMode.ScreenHeight - 1);
  // For 800 x 1000 this gives 100 bytes per row, ScreenMaxByte 99, ScreenMaxCol 799 and
  // ScreenMaxRow 999; both DPI values come out at 100, that is 800 dots over 8 inches and 1000
  // over 10.
  ScreenBytesPerRow = static_cast<std::int16_t>(ScreenMode.ScreenWidth / 8);
  ScreenMaxByte = static_cast<std::int16_t>(ScreenBytesPerRow - 1);
  ScreenMaxCol = static_cast<std::int16_t>(ScreenMode.ScreenWidth - 1);
  ScreenDpiY = ScreenMode.ScreenHeight * 0.1;
  ScreenDpiX = ScreenMode.ScreenWidth * 0.125;
  DrawDoc.ScreenRect = {0, 0, ScreenMaxCol, ScreenMaxRow};

  PageRows.Allocate();

  GraphOriginX = GraphOriginY = 0;
  GraphScaleX = GraphScaleY = 1;
  GraphLogX = GraphLogY = 0;
  Landscape = 0;
  SetTextAngle(0);

  // Portrait page: PageScaleX = 8*300/8 = 300 and PageScaleY = 10*300/(0-10) = -300, with origin
  // (0, 10), so y = 10 lands on row 0 and y = 0 on row 3000: the y axis runs upward.
  SetPageDotTransform(0, 0, 8, 10, 0, 10, 8, 0);
  // The same mapping at 100 dpi: ScreenScaleY = -100 with ScreenOriginY = 10.
  SetScreenDotTransform(0, 0, 0, 8, 10, 0, 10, 8, 0);

  // Must run before the cursor defaults, because it sets the UnitFactor that the millimetre case
  // multiplies by.
  ResetCursorSteps();

  if (MmUnits) {
    // Millimetres converted to inches: 30 mm times 1/25.4 is about 1.18 inches.
    CursorA = {30 * UnitFactor, 150 * UnitFactor};
    CursorB = {195 * UnitFactor, 240 * UnitFactor};
  } else {
    CursorA = {1.1, 6.0};
    CursorB = {7.7, 9.6};
  }
}

void ClearDrawing() {
  RasterRowFirst = 0;
  // Opens the whole page to the rasteriser; RasterRowLast is exclusive.
  RasterRowLast = kPageDotsY;
  // The guard lets ClearDrawing run before the rows exist.
  if (PageRows.Allocated()) PageRows.Clear();
  FontCode = 3;
  LineCode = 2;
  PointSizeCode = 3;
  CharSize = 0.1;
  // Reapplies the current orientation: transforms and limits are reset, but no rotation happens
  // because Landscape already matches. Both calls return at once while DrawingWindowClosed is 1.
  if (Landscape)
    SetLandscape();
  else
    SetPortrait();
  // Codes 2 and 3 always pass validation, so these calls set LineThickness, StrokeWidth and the
  // pen widths for the defaults.
  SetLineCode(2);
  SetFontCode(3);
  PenDownOnMove = 0;
  FreehandMode = 0;
  PenDraw = 1;
  DrawingEvents().ShowDrawParamsPanel();
  DrawingEvents().ShowACursorPanel();
  DrawingEvents().ShowBCursorPanel();
}

bool SetFontCode(std::int32_t code) {
  // An invalid code (a bad ^F in user text, an unselected list, a damaged GRD
  // file) would index past the tables: refuse it and keep the current font.
  double size = 0;
  double width = 0;
  std::uint8_t penWidth = 1;
  if (IsStrokeFontCode(code)) {
    // Code -2 reads entry 0. The default code 3 reads entry 5, {0.1, 2, 1}, giving CharSize 0.1
    // and StrokeWidth WidthTable[2] = 0.01176.
    const StrokeCodeEntry& e = StrokeFontTable[static_cast<std::size_t>(code + 2)];
    StrokeFontMode = 1;
    size = e.Size;
    width = WidthTable[static_cast<std::size_t>(e.WidthIndex)];
    penWidth = e.PenWidth;
    CharSize = size;
  } else if (IsWindowsFontCode(code)) {
    // Code 101 asks for slot 1; each code maps to slot code - 100.
    const WinFontSlot& slot = GraphDefs.Slot(code - 100);
    StrokeFontMode = 0;
    for (TextBitmap* bitmap : {&PageTextBitmap, &ScreenTextBitmap}) {
      bitmap->FontName = slot.FontName.Str();
      // A style above 3 is ignored and the bitmap keeps its previous style.
      if (slot.FontStyle <= 3) bitmap->FontStyle = slot.FontStyle;
    }
    // A size of 0 (possible in a GRD file) would give a character size of 0 and
    // divisions by it later; use the font dialog's range.
    const int points = std::clamp<int>(slot.PointSize, kMinSlotPointSize, kMaxSlotPointSize);
    // For example, 10 points gives a CharSize of 0.09 inches.
    CharSize = points * 0.009;
    SetWindowsFontHeights(CharSize);
    // Windows slots take their stroke width from WidthTable[2], whatever the slot says.
    width = WidthTable[2];
    penWidth = 1;
  } else {
    return false;
  }
  // The shared fields are written only after one of the two valid branches, so a refused code
  // returns before anything changes.
  FontCode = static_cast<std::int16_t>(code);
  StrokeWidth = width;
  StrokePenWidth = penWidth;
  if (textMetricsReset) textMetricsReset();
  // In character-grid mode the cursor steps a quarter of a character: 0.025 for CharSize 0.1.
  if (CharGridMode) CursorStep = CharSize * 0.25;
  DrawingEvents().RefreshDrawing();
  DrawingEvents().ShowDrawParamsPanel();
  return true;
}

bool SetLineCode(std::int32_t code) {
  if (!IsValidLineCode(code)) return false;
  const LineCodeEntry& e = LineCodeTable[static_cast<std::size_t>(code)];
  LineCode = static_cast<std::int16_t>(code);
  LineThickness = WidthTable[static_cast<std::size_t>(e.WidthIndex)];
  LineMarkSize = e.MarkSize;
  LinePenWidth = e.PenWidth;
  // Keeps the screen pen in step with the line code, on the landscape image too while it is in
  // use.
  SetScreenPenWidth(LinePenWidth);
  DrawingEvents().ShowDrawParamsPanel();
  return true;
}

void SetTextAngle(double degrees) {
  TextAngle = degrees;
  // Converts degrees to radians once and caches sin and cos for later use: 90 degrees gives sin 1
  // and cos about 0.
  const double r = degrees * std::numbers::pi * (1.0 / 180.0);
  TextAngleSin = std::sin(r);
  TextAngleCos = std::cos(r);
}

void SetPageDotTransform(double devX0, double devY0, double devX1, double devY1, double worldX0,
                         double worldY0, double worldX1, double worldY1) {
  // Each device unit is 300 dots, so the scale is dots per world unit and the origin is the world
  // value that falls on dot 0. A reversed world range, as in portrait y, gives a negative scale.
  PageScaleX = (devX1 - devX0) * 300 / (worldX1 - worldX0);
  PageScaleY = (devY1 - devY0) * 300 / (worldY1 - worldY0);
  PageOriginX = worldX0 - 300 * devX0 / PageScaleX;
  PageOriginY = worldY0 - 300 * devY0 / PageScaleY;
}

void SetScreenDotTransform(std::uint8_t landscape, double devX0, double devY0, double devX1,
                           double devY1, double worldX0, double worldY0, double worldX1,
                           double worldY1) {
  // In landscape the image is rotated, so each axis takes the other dimension's DPI.
  const double dpiX = landscape ? ScreenDpiY : ScreenDpiX;
  const double dpiY = landscape ? ScreenDpiX : ScreenDpiY;
  ScreenScaleX = (devX1 - devX0) * dpiX / (worldX1 - worldX0);
  ScreenScaleY = (devY1 - devY0) * dpiY / (worldY1 - worldY0);
  ScreenOriginX = worldX0 - dpiX * devX0 / ScreenScaleX;
  ScreenOriginY = worldY0 - dpiY * devY0 / ScreenScaleY;
}

bool SetGraphToInchMap(double inchX0, double inchY0, double inchX1, double inchY1,
                       double graphX0, double graphY0, double graphX1, double graphY1, bool logX,
                       bool logY) {
  const double spanX = graphX1 - graphX0;
  const double spanY = graphY1 - graphY0;
  // NaN is caught by isfinite, because NaN == 0 is false.
  if (spanX == 0 || spanY == 0 || !std::isfinite(spanX) || !std::isfinite(spanY)) return false;
  const double scaleX = (inchX1 - inchX0) / spanX;
  // Chosen so that graphX0 maps exactly to inchX0 and graphX1 to inchX1. With inches 1..7 over
  // graph 0..100: scale 0.06 and origin (1*100 - 7*0)/100 = 1.
  const double originX = (inchX0 * graphX1 - inchX1 * graphX0) / spanX;
  const double scaleY = (inchY1 - inchY0) / spanY;
  const double originY = (inchY0 * graphY1 - inchY1 * graphY0) / spanY;
  // Finite spans can still overflow in these products, or give a zero scale when the inch span is
  // 0, so the results are checked before any global is written.
  if (!std::isfinite(scaleX) || !std::isfinite(originX) || !std::isfinite(scaleY) ||
      !std::isfinite(originY) || scaleX == 0 || scaleY == 0)
    return false;
  GraphScaleX = scaleX;
  GraphOriginX = originX;
  GraphScaleY = scaleY;
  GraphOriginY = originY;
  GraphLogX = logX ? 1 : 0;
  GraphLogY = logY ? 1 : 0;
  return true;
}

bool MapGraphToCursorBox(double graphX0, double graphY0, double graphX1, double graphY1, bool logX,
                         bool logY) {
  // The map spans the box from A (lower left) to B (upper right).
  return SetGraphToInchMap(CursorA.x, CursorA.y, CursorB.x, CursorB.y, graphX0, graphY0, graphX1,
                           graphY1, logX, logY);
}

std::optional<double> GraphUnitsOfValue(double value, bool logarithmic) {
  if (!std::isfinite(value)) return std::nullopt;
  if (!logarithmic) return value;
  // Zero and negatives have no logarithm; 1000 gives 3.
  if (!(value > 0)) return std::nullopt;
  return std::log10(value);
}

void SetLandscape() {
  if (DrawingWindowClosed) return;
  // Landscape page is 10 x 8 inches; the tiny negative minimum lets y = 0 pass and ClipCursor then
  // clamps it.
  CursorMinY = -1e-7;
  CursorMaxY = 7.994;
  CursorMaxX = 9.994;
  // Scales 300 and 300 with origin 0; PageDotFromInches exchanges x and y in landscape, so no flip
  // is needed here.
  SetPageDotTransform(0, 0, 10, 8, 0, 0, 10, 8);
  // ScreenScaleX = 10*100/10 = 100 and ScreenScaleY = 8*100/(0-8) = -100 with ScreenOriginY = 8.
  SetScreenDotTransform(1, 0, 0, 10, 8, 0, 8, 10, 0);
  // Only a real change rotates the cursors, keeping A lower left: portrait A(1,2), B(7,9) becomes
  // A(1,1), B(8,7).
  if (!Landscape) {
    const InchPoint a = CursorA, b = CursorB;
    CursorA = {10 - b.y, a.x};
    CursorB = {10 - a.y, b.x};
    RotateScreenToLandscape();
    // The paint box turns into ScreenHeight x ScreenWidth pixels.
    DrawingEvents().ResizePaintBox(ScreenMode.ScreenHeight, ScreenMode.ScreenWidth);
    DrawingEvents().ShowACursorPanel();
    DrawingEvents().ShowBCursorPanel();
  }
  // Set only after the test above, which had to see the old orientation.
  Landscape = 1;
  DrawingEvents().UpdateDrawingCaption(true);
  DrawingEvents().RefreshDrawing();
}

void SetPortrait() {
  if (DrawingWindowClosed) return;
  CursorMinY = 0.005555556;
  CursorMaxY = 10.0000001;
  CursorMaxX = 7.994;
  SetPageDotTransform(0, 0, 8, 10, 0, 10, 8, 0);
  SetScreenDotTransform(0, 0, 0, 8, 10, 0, 10, 8, 0);
  if (Landscape) {
    const InchPoint a = CursorA, b = CursorB;
    // The inverse of the landscape rotation: A(1,1), B(8,7) goes back to A(1,2), B(7,9).
    CursorA = {a.y, 10 - b.x};
    CursorB = {b.y, 10 - a.x};
    RotateScreenToPortrait();
    DrawingEvents().ResizePaintBox(ScreenMode.ScreenWidth, ScreenMode.ScreenHeight);
    DrawingEvents().ShowACursorPanel();
    DrawingEvents().ShowBCursorPanel();
  }
  Landscape = 0;
  DrawingEvents().UpdateDrawingCaption(true);
  DrawingEvents().RefreshDrawing();
}

void RotateScreenToLandscape() {
  // Held for the whole rotation.
  HourglassCursor hourglass;
  const MonoImage& src = ScreenImage;
  MonoImage& dst = LandscapeImage;
  const int srcW = ScreenMode.ScreenWidth;   // 800
  const int srcH = ScreenMode.ScreenHeight;  // 1000
  dst.Create(srcH, srcW);  // white, pen black
  // On a missing or mis-sized source the landscape image stays blank at the new size.
  if (src.Empty() || src.Width() != srcW || src.Height() != srcH) return;
  // Landscape pixel (c, ScreenMaxCol - i) := screen pixel (i, c): landscape row R
  // holds screen column ScreenMaxCol - R, read down the screen rows.
  for (int row = 0; row < srcW; ++row) {
    // Output row 0 reads screen column 799, the rightmost.
    const int i = srcW - 1 - row;
    const int srcByte = i >> 3;
    // Dots are packed most significant bit first: column 0 is byte 0, mask 0x80.
    const std::uint8_t mask = DotMasks[i & 7];
    std::uint8_t* out = dst.Row(row);
    for (int c0 = 0; c0 < srcH; c0 += 8) {
      // Bits are copied: each source bit that is 0 clears the matching output bit, and the others
      // stay 1.
      std::uint8_t value = 0xFF;
      // With a height of 1000 every group has 8 rows; a height of 970 would leave a last group of
      // 2.
      const int n = std::min(8, srcH - c0);
      for (int k = 0; k < n; ++k)
        if ((src.Row(c0 + k)[srcByte] & mask) == 0) value &= DotClearMasks[k];
      out[c0 >> 3] = value;
    }
  }
}

void RotateScreenToPortrait() {
  HourglassCursor hourglass;
  const int w = ScreenMode.ScreenWidth;
  const int h = ScreenMode.ScreenHeight;
  MonoImage& dst = ScreenImage;
  const MonoImage& src = LandscapeImage;
  // Copies back only when both images have the expected sizes; otherwise the screen image keeps
  // its old contents.
  if (!dst.Empty() && !src.Empty() && dst.Width() == w && dst.Height() == h &&
      src.Width() == h && src.Height() == w) {
    // Screen pixel (a, i) := landscape pixel (i, ScreenMaxCol - a).
    for (int i = 0; i < h; ++i) {
      const int srcByte = i >> 3;
      const std::uint8_t mask = DotMasks[i & 7];
      std::uint8_t* out = dst.Row(i);
      for (int a0 = 0; a0 < w; a0 += 8) {
        std::uint8_t value = 0xFF;
        const int n = std::min(8, w - a0);
        for (int k = 0; k < n; ++k)
          if ((src.Row(w - 1 - (a0 + k))[srcByte] & mask) == 0) value &= DotClearMasks[k];
        out[a0 >> 3] = value;
      }
    }
  }
  // Freed on every path, including when the copy was skipped.
  LandscapeImage.Free();
}

void SetScreenPenColor(std::uint8_t draw) {
  SetPenColorOf(ScreenImage, draw);
  // The landscape image is the one drawn on only while Landscape is set.
  if (Landscape) SetPenColorOf(LandscapeImage, draw);
}

void SetScreenPenWidth(std::uint8_t width) {
  ScreenImage.PenWidth = width;
  if (Landscape) LandscapeImage.PenWidth = width;
}

void SetWindowsFontHeights(double size) {
  // For size 0.09: page height -39 (38.88), screen -13 (12.96), page baseline 34 (33.75), screen
  // baseline 11 (11.25). The page runs at 300 dots per inch and the screen at 100.
  PageTextBitmap.FontHeight = -static_cast<int>(Round(size * 300 * 1.44));
  ScreenTextBitmap.FontHeight = -static_cast<int>(Round(size * 100 * 1.44));
  DrawDoc.PageTextBaseline = static_cast<std::int32_t>(Round(size * 375));
  DrawDoc.ScreenTextBaseline = static_cast<std::int32_t>(Round(size * 125));
}

namespace {

// The shared limit test of both cursor setters.
bool ClipCursor(double& x, double& y) {
  // NaN must be rejected first: comparisons with it are false, so it would pass the range test.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // Limits come from the current orientation. Only x (minimum -1e-7) and landscape y can be
  // slightly negative, and those are clamped to 0 below.
  if (x < kCursorMinX || x > CursorMaxX || y < CursorMinY || y > CursorMaxY) return false;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return true;
}

}  // namespace

void SetACursor(double x, double y) {
  // A rejected position leaves the whole cursor unchanged; x and y are never updated separately.
  if (ClipCursor(x, y)) CursorA = {x, y};
}

void SetBCursor(double x, double y) {
  if (ClipCursor(x, y)) CursorB = {x, y};
}

void DrawOverlayLine(OverlayCanvas& canvas, double x1, double y1, double x2, double y2) {
  double c1, r1, c2, r2;
  ScreenDotFromInches(x1, y1, c1, r1);
  ScreenDotFromInches(x2, y2, c2, r2);
  // Clipped, not clamped, so a mark at the image edge keeps its direction.
  int x1p, y1p, x2p, y2p;
  // A segment wholly outside the image draws nothing.
  if (!ClipLineToPixels(c1, r1, c2, r2, CurrentScreenWidth(), CurrentScreenHeight(), x1p, y1p,
                        x2p, y2p))
    return;
  canvas.Line(x1p, y1p, x2p, y2p);
}

void DrawCursorMarks(OverlayCanvas& canvas) {
  // A's marks turn with the text angle; B's cross does not.
  const double cs = TextAngleCos, sn = TextAngleSin;
  auto rotated = [&](double u1, double v1, double u2, double v2) {
    DrawOverlayLine(canvas, CursorA.x + u1 * cs - v1 * sn, CursorA.y + u1 * sn + v1 * cs,
                    CursorA.x + u2 * cs - v2 * sn, CursorA.y + u2 * sn + v2 * cs);
  };
  const double h = CharSize * 0.5;
  // A 0.2-inch bar along the baseline, a vertical stroke of one character height and short bars at
  // both ends of that stroke.
  rotated(-0.1, 0, 0.1, 0);
  rotated(0, h, 0, -h);
  rotated(-0.05, h, 0.05, h);
  rotated(-0.05, -h, 0.05, -h);

  // Four corner brackets 0.15 inches out from A, each leg 0.04 long.
  if (PenDownOnMove) {
    const double ax = CursorA.x, ay = CursorA.y;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        const double cx = ax + sx * 0.15, cy = ay + sy * 0.15;
        DrawOverlayLine(canvas, cx, cy, ax + sx * 0.11, cy);
        DrawOverlayLine(canvas, cx, cy, cx, ay + sy * 0.11);
      }
  }

  DrawOverlayLine(canvas, CursorB.x - 0.1, CursorB.y, CursorB.x + 0.1, CursorB.y);
  DrawOverlayLine(canvas, CursorB.x, CursorB.y + 0.1, CursorB.x, CursorB.y - 0.1);

  // L-shaped marks 0.2 long at the block's origin and at its far corner, both pointing into the
  // block.
  if (BlockPlacing) {
    const InchPoint o = BlockOrigin;
    const InchPoint f{o.x + BlockSize.width, o.y + BlockSize.height};
    DrawOverlayLine(canvas, o.x, o.y, o.x + 0.2, o.y);
    DrawOverlayLine(canvas, o.x, o.y, o.x, o.y + 0.2);
    DrawOverlayLine(canvas, f.x, f.y, f.x - 0.2, f.y);
    DrawOverlayLine(canvas, f.x, f.y, f.x, f.y - 0.2);
  }
}

namespace {

// Leaving vernier or character mode: the cursors go back to where they were
// when the mode was entered, and the step to the normal one.
void LeaveCursorMode(std::uint8_t& mode) {
  // Does nothing outside the mode, so the saved cursors are not reapplied.
  if (!mode) return;
  // The setters clip, so a saved position outside the current limits is dropped and that cursor
  // stays put.
  SetACursor(SavedCursorA.x, SavedCursorA.y);
  SetBCursor(SavedCursorB.x, SavedCursorB.y);
  CursorStep = NormalStep;
  mode = 0;
  DrawingEvents().SetGridLabel("");
  DrawingEvents().ShowACursorPanel();
  DrawingEvents().ShowBCursorPanel();
}

}  // namespace

void LeaveVernierMode() { LeaveCursorMode(VernierMode); }

void LeaveCharMode() { LeaveCursorMode(CharGridMode); }

void ResetCursorSteps() {
  // Leaves both modes first; the step they restore is then replaced below.
  LeaveVernierMode();
  LeaveCharMode();
  if (MmUnits) {
    // One millimetre in inches, about 0.0394. FineStep is 0.02 of the normal step, which is 0.001
    // inches in inch units.
    NormalStep = 1 / 25.4;
    UnitFactor = 1 / 25.4;
  } else {
    NormalStep = 0.05;
    UnitFactor = 1;
  }
  FineStep = NormalStep * 0.02;
  CursorStep = NormalStep;
}

void SnapCursorsToGrid() {
  if (DrawingWindowClosed) return;
  auto snap = [](double v) {
    // Millimetres snap to whole millimetres (1.0 inch becomes 25 mm, 0.984 in); inches snap to
    // CursorStep (1.23 becomes 1.25 at 0.05).
    if (MmUnits) return Round(v * 25.4) / 25.4;
    return Round(v / CursorStep) * CursorStep;
  };
  const InchPoint a = CursorA, b = CursorB;
  // Snapping can step past a limit: 7.99 rounds to 8.0, above the portrait CursorMaxX of 7.994, so
  // SetACursor refuses it and A keeps its unsnapped position.
  SetACursor(snap(a.x), snap(a.y));
  SetBCursor(snap(b.x), snap(b.y));
  DrawingEvents().ShowACursorPanel();
  DrawingEvents().ShowBCursorPanel();
}

void ResetDrawingStateForTests() {
  CursorA = CursorB = SavedCursorA = SavedCursorB = {};
  PageOriginX = PageOriginY = ScreenOriginX = ScreenOriginY = 0;
  PageScaleX = PageScaleY = ScreenScaleX = ScreenScaleY = 0;
  GraphOriginX = GraphScaleX = GraphOriginY = GraphScaleY = 0;
  GraphLogX = GraphLogY = 0;
  LineThickness = CharSize = StrokeWidth = LineMarkSize = 0;
  TextAngle = TextAngleCos = TextAngleSin = 0;
  CursorMinY = CursorMaxY = CursorMaxX = 0;
  FreehandLastX = FreehandLastY = 0;
  RasterRowFirst = RasterRowLast = 0;
  FontCode = LineCode = PointSizeCode = 0;
  PenDownOnMove = PenDraw = VernierMode = CharGridMode = Landscape = TextEntryMode = 0;
  FreehandMode = FreehandPenDown = 0;
  ScreenMode = {};
  ScreenMaxRow = ScreenBytesPerRow = ScreenMaxByte = ScreenMaxCol = 0;
  ScreenDpiY = ScreenDpiX = 0;
  CursorStep = NormalStep = FineStep = UnitFactor = 0;
  RomanAlphabet = 0;
  BlockOrigin = {};
  BlockSize = {};
  BlockPlacing = 0;
  LinePenWidth = StrokePenWidth = 0;
  DrawingModified = 0;
  // Back to the start-up "no page" value, so orientation calls do nothing until a window or
  // document is created.
  DrawingWindowClosed = 1;
  StrokeFontMode = 0;
  // The document's rasters and images are reset along with these fields.
  ResetDrawingDocumentForTests();
}

}  // namespace zk
