// The drawing state: the one set of variables through which every drawing
// operation works.
//
// How it is used:
// - Everything here is a plain global of namespace zk with the program's names
//   (CursorA, PageScaleX, LineThickness, FontCode, PenDraw, Landscape, ...). It
//   lives for the whole run and starts at zero; ResetDrawingStateForTests()
//   brings it back there.
// - The page raster, the screen images and the text bitmaps belong to the
//   drawing document (page.h). CreateDrawingDocument() runs what creating the
//   Drawing window runs (InitPageModel, a white screen image, ClearDrawing), so
//   a test or a headless command gets a blank portrait page with the default
//   codes and cursors; CloseDrawingDocument() frees it again.
// - Inch -> dot: a dot coordinate is (inch - origin) * scale. For the page,
//   PageDotFromInches() exchanges x and y in landscape first, as the rasteriser
//   does; ScreenDotFromInches() maps onto the image in use (ScreenImage in
//   portrait, LandscapeImage in landscape) without any exchange.
// - Graph units -> inches: inch = GraphOrigin + units * GraphScale, per axis;
//   set by SetGraphToInchMap / MapGraphToCursorBox, which refuse a zero or
//   non-finite span and then keep the old map. GraphLogX/GraphLogY are set
//   with it.
// - SetFontCode and SetLineCode validate their code: an invalid one changes
//   nothing and the call returns false. A Windows slot's point size is taken
//   as 4..80 when it is used.
// - WidthTable and DashTable are single precision; widen with double(...) only
//   where the value is used, as the stored singles are.
// - What the Drawing window shows (status panels, caption, repaint, the grid
//   label, the paint box size) is reached through DrawingWindowEvents; with
//   none registered (headless, tests) those steps do nothing. The text engine
//   registers its ResetTextMetrics through SetTextMetricsResetHook.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zk {

struct InchPoint {
  double x = 0;
  double y = 0;
};
struct InchSize {
  double width = 0;
  double height = 0;
};

// --- Cursors -------------------------------------------------------------------
extern InchPoint CursorA;  // lower-left; also the reference point of text and symbols
extern InchPoint CursorB;  // upper-right
extern InchPoint SavedCursorA;  // when vernier or char mode was entered
extern InchPoint SavedCursorB;

// --- Transforms: dot = (inch - origin) * scale -----------------------------------
extern double PageOriginX, PageOriginY, ScreenOriginX, ScreenOriginY;
extern double PageScaleX, PageScaleY, ScreenScaleX, ScreenScaleY;
// Graph map: inch = origin + units * scale.
extern double GraphOriginX, GraphScaleX, GraphOriginY, GraphScaleY;
// Whether an axis of the graph map counts in decades (a logarithmic axis of the
// plot that set it). They travel with the map, not with GraphDefs: definitions
// loaded after the plot do not change what a graph unit on the page is. The
// identity map is linear.
extern std::uint8_t GraphLogX, GraphLogY;

// --- Sizes and text angle (inches, degrees) ------------------------------------
extern double LineThickness;  // lines of the current line code
extern double CharSize;       // character cell height, also the stroke-font advance
extern double StrokeWidth;    // strokes of stroke-font characters
extern double LineMarkSize;   // arrowheads and nodes
extern double TextAngle, TextAngleCos, TextAngleSin;

// --- Cursor limits of the current orientation ---------------------------------
constexpr double kCursorMinX = -1e-7;
extern double CursorMinY, CursorMaxY, CursorMaxX;

extern double FreehandLastX, FreehandLastY;

// Page rows the rasteriser may write: RasterRowFirst .. RasterRowLast - 1.
extern std::int16_t RasterRowFirst;
extern std::int16_t RasterRowLast;

// --- Codes ---------------------------------------------------------------------
extern std::int16_t FontCode;       // -2..9 stroke fonts, 101..122 Windows slots A..V
extern std::int16_t LineCode;       // 0..4
extern std::int16_t PointSizeCode;  // -2..9

// --- Mode flags (0 or 1) ---------------------------------------------------------
extern std::uint8_t PenDownOnMove;  // every move of A draws a line
extern std::uint8_t PenDraw;        // 1 the pen sets dots, 0 it clears them
extern std::uint8_t VernierMode;
extern std::uint8_t CharGridMode;
extern std::uint8_t Landscape;
extern std::uint8_t TextEntryMode;
extern std::uint8_t FreehandMode;
extern std::uint8_t FreehandPenDown;

// --- Screen geometry -------------------------------------------------------------
struct ScreenModeEntry {
  const char* Name = "";
  std::int16_t ScreenWidth = 0;
  std::int16_t ScreenHeight = 0;
};
constexpr std::uint8_t ScreenModeIndex = 1;  // also the video type of GRL files
// Entries 1..4 (index 0 unused): only entry 1 is selected; the others are the
// screen sizes of older GRL files.
constexpr std::array<ScreenModeEntry, 5> ScreenModeTable{{
    {"", 0, 0},
    {"SGA", 800, 1000},
    {"EGA", 640, 560},
    {"VGA", 640, 776},
    {"SG3", 800, 970},
}};
extern ScreenModeEntry ScreenMode;
extern std::int16_t ScreenMaxRow, ScreenBytesPerRow, ScreenMaxByte, ScreenMaxCol;
extern double ScreenDpiY, ScreenDpiX;

// --- Cursor steps ----------------------------------------------------------------
extern double CursorStep, NormalStep, FineStep, UnitFactor;

// --- Text and block fields -------------------------------------------------------
extern std::uint8_t RomanAlphabet;
extern InchPoint BlockOrigin;
extern InchSize BlockSize;
extern std::uint8_t BlockPlacing;

// Screen pen widths (pixels) for the current line code and stroke font.
extern std::uint8_t LinePenWidth;
extern std::uint8_t StrokePenWidth;

// The page changed since it was loaded, saved or created.
extern std::uint8_t DrawingModified;

// Owned by the Drawing window: 1 while there is no page (before the first
// creation and after a close), 0 while it exists.
extern std::uint8_t DrawingWindowClosed;
// FontCode is a stroke font.
extern std::uint8_t StrokeFontMode;

// --- Constant tables -------------------------------------------------------------
constexpr std::array<std::uint8_t, 8> DotMasks{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr std::array<std::uint8_t, 8> DotClearMasks{0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};
// Line widths (inches) by line code, and dash lengths; single precision.
constexpr std::array<float, 5> WidthTable{0.00006f, 0.00336f, 0.01176f, 0.0147f, 0.021f};
constexpr std::array<float, 5> DashTable{0.04f, 0.06f, 0.10f, 0.14f, 0.16f};

// Stroke font and point size codes -2..9 share one table: the size in inches
// and the index into WidthTable with the screen pen width.
struct StrokeCodeEntry {
  double Size;  // CharSize of the font code
  int WidthIndex;
  std::uint8_t PenWidth;
};
// Index code + 2.
constexpr std::array<StrokeCodeEntry, 12> StrokeFontTable{{
    {0.0625, 0, 1}, {0.0625, 1, 1}, {0.08, 1, 1}, {0.08, 2, 1}, {0.1, 1, 1}, {0.1, 2, 1},
    {0.125, 2, 1},  {0.125, 3, 2},  {0.175, 2, 1}, {0.175, 3, 2}, {0.25, 3, 2}, {0.25, 4, 2},
}};
struct LineCodeEntry {
  int WidthIndex;
  double MarkSize;
  std::uint8_t PenWidth;
};
constexpr std::array<LineCodeEntry, 5> LineCodeTable{{
    {0, 0.03, 1}, {1, 0.0333, 1}, {2, 0.045, 1}, {3, 0.067, 2}, {4, 0.0889, 2},
}};

constexpr bool IsStrokeFontCode(int code) { return code >= -2 && code <= 9; }
constexpr bool IsWindowsFontCode(int code) { return code >= 101 && code <= 122; }
constexpr bool IsValidLineCode(int code) { return code >= 0 && code <= 4; }
constexpr bool IsValidPointSizeCode(int code) { return code >= -2 && code <= 9; }
// Point sizes of Windows font slots as they are used (the font dialog's range).
constexpr int kMinSlotPointSize = 4;
constexpr int kMaxSlotPointSize = 80;

// --- What the Drawing window shows -------------------------------------------------
class DrawingWindowEvents {
 public:
  virtual ~DrawingWindowEvents() = default;
  virtual void ShowACursorPanel() {}
  virtual void ShowBCursorPanel() {}
  virtual void ShowDrawParamsPanel() {}
  virtual void RefreshDrawing() {}
  // The caption in its portrait or landscape form, with the GRL name.
  virtual void UpdateDrawingCaption(bool /*showName*/) {}
  // The paint box takes the size of the image in use (pixels).
  virtual void ResizePaintBox(int /*width*/, int /*height*/) {}
  // Label2: "Vernier grid", "Char. grid" or empty.
  virtual void SetGridLabel(const std::string& /*text*/) {}
};
// nullptr restores the silent default.
void SetDrawingWindowEvents(DrawingWindowEvents* events);
DrawingWindowEvents& DrawingEvents();

// The text engine's ResetTextMetrics, which SetFontCode calls after a change.
void SetTextMetricsResetHook(void (*hook)());

// Lines drawn over the screen image on the paint box (cursor marks), in pixels
// of the image in use, already clipped to it.
class OverlayCanvas {
 public:
  virtual ~OverlayCanvas() = default;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
};

// --- Operations ----------------------------------------------------------------------

// Builds the page model: screen geometry, the 3000 white page rows, the identity
// graph map, portrait, angle 0, the portrait transforms, the cursor steps and
// the default cursors.
void InitPageModel();
// Blanks the page raster and sets the default codes, orientation and modes. The
// screen image is not touched.
void ClearDrawing();

// Returns false and changes nothing for a code outside -2..9 and 101..122.
bool SetFontCode(std::int32_t code);
// Returns false and changes nothing for a code outside 0..4.
bool SetLineCode(std::int32_t code);
void SetTextAngle(double degrees);

void SetPageDotTransform(double devX0, double devY0, double devX1, double devY1, double worldX0,
                         double worldY0, double worldX1, double worldY1);
void SetScreenDotTransform(std::uint8_t landscape, double devX0, double devY0, double devX1,
                           double devY1, double worldX0, double worldY0, double worldX1,
                           double worldY1);

// Returns false and keeps the old map (and its log flags) when a span is zero or
// a value not finite.
bool SetGraphToInchMap(double inchX0, double inchY0, double inchX1, double inchY1,
                       double graphX0, double graphY0, double graphX1, double graphY1,
                       bool logX = false, bool logY = false);
bool MapGraphToCursorBox(double graphX0, double graphY0, double graphX1, double graphY1,
                         bool logX = false, bool logY = false);
// A value in data units as graph units on an axis of the map: its base-10
// logarithm on a logarithmic axis, where a value <= 0 (or not finite) has none.
std::optional<double> GraphUnitsOfValue(double value, bool logarithmic);

// Orientation; both do nothing while DrawingWindowClosed is 1.
void SetLandscape();
void SetPortrait();
void RotateScreenToLandscape();
void RotateScreenToPortrait();

// Pen of the screen image (and of the landscape image while Landscape).
void SetScreenPenColor(std::uint8_t draw);
void SetScreenPenWidth(std::uint8_t width);

// Font heights of both text bitmaps and their baselines, from a size in inches.
void SetWindowsFontHeights(double size);

// Clipped cursor setters: a position outside the limits (or not finite) is
// ignored; a slightly negative coordinate becomes 0.
void SetACursor(double x, double y);
void SetBCursor(double x, double y);

// Marks on the paint box, not into the images.
void DrawOverlayLine(OverlayCanvas& canvas, double x1, double y1, double x2, double y2);
void DrawCursorMarks(OverlayCanvas& canvas);

// Cursor steps and modes (the state side of the Drawing window's cursor handling).
void ResetCursorSteps();
void SnapCursorsToGrid();
void LeaveVernierMode();
void LeaveCharMode();

// --- Inch <-> dot helpers ------------------------------------------------------------

// Page dot (column, row) of a point, unrounded; in landscape x and y are
// exchanged first, so a landscape point (x, y) falls on row 300 x, column 300 y.
inline void PageDotFromInches(double x, double y, double& column, double& row) {
  if (Landscape) {
    const double t = x;
    x = y;
    y = t;
  }
  column = (x - PageOriginX) * PageScaleX;
  row = (y - PageOriginY) * PageScaleY;
}
// Pixel (column, row) of a point on the screen image in use, unrounded.
inline void ScreenDotFromInches(double x, double y, double& column, double& row) {
  column = (x - ScreenOriginX) * ScreenScaleX;
  row = (y - ScreenOriginY) * ScreenScaleY;
}
// A screen pixel back to inches (the mouse).
inline InchPoint InchesFromScreenDot(double column, double row) {
  return {column / ScreenScaleX + ScreenOriginX, row / ScreenScaleY + ScreenOriginY};
}
// Size in pixels of the screen image in use (landscape: ScreenHeight wide).
inline int CurrentScreenWidth() { return Landscape ? ScreenMode.ScreenHeight : ScreenMode.ScreenWidth; }
inline int CurrentScreenHeight() { return Landscape ? ScreenMode.ScreenWidth : ScreenMode.ScreenHeight; }

// Everything above back to its start-up value (zero; no page), for tests.
void ResetDrawingStateForTests();

}  // namespace zk
