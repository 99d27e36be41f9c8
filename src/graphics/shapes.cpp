/*
 * Carries out the drawing procedures between cursors A and B and the shape primitives beneath
 * them, each mark becoming a Line call, that is DrawLineSegment with PenDraw and LineThickness,
 * unless a routine sets its own thickness. Each procedure reads CursorA and CursorB, draws, then
 * calls EndDrawingProcedure, except BeginCircleArc. Circles and arcs are polylines whose chord
 * count grows with the square root of the radius. Filled forms repeat shrinking outlines under a
 * changed LineThickness that ThicknessGuard restores. A circle or arc spans two calls,
 * BeginCircleArc then FinishCircleArc, which share ArcCentre, ArcRadius and ArcStartAngle.
 */
#include "graphics/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/numbers.h"

namespace zk {

// Set by BeginCircleArc and read by FinishCircleArc, so the second step draws around whatever
// centre and radius the first left.
DrawPoint ArcCentre;
double ArcStartAngle = 0;
double ArcRadius = 0;

namespace {

constexpr double kPi = std::numbers::pi;

// Null until one is registered; EndDrawingProcedure then calls it instead of doing its own reset.
void (*resetDrawStateHook)() = nullptr;

void Line(double x1, double y1, double x2, double y2) {
  DrawLineSegment(PenDraw, x1, y1, x2, y2, LineThickness);
}

// Chords of a full circle of radius r: Round(sqrt(r) * 100), made even.
int ChordCount(double r) {
  // Negative, NaN and infinite radii give no chords, so DrawCircle and DrawArc draw nothing for
  // them.
  if (!(r >= 0) || !std::isfinite(r)) return 0;
  // Radii come from the page; the cap only keeps absurd ones countable.
  const double n = std::min(RoundHalfEven(std::sqrt(r) * 100), double(1 << 20));
  // Masking with 0xFFFE clears the lowest bit: r = 1 gives 100 chords, and r = 0.0225 gives sqrt
  // 0.15, rounded to 15, then 14.
  return static_cast<int>(n) & 0xFFFE;
}

// Symbol sizes in inches by size code + 2. The line and the screen pen of a size
// code are those of the stroke font with the same code.
constexpr double kSymbolSizes[12] = {0.025, 0.025, 0.03, 0.03, 0.04, 0.04,
                                     0.05,  0.05,  0.07, 0.07, 0.1,  0.1};

double Width(int index) { return static_cast<double>(WidthTable[index]); }

// Restores LineThickness when a filled form ends.
struct ThicknessGuard {
  // Captures LineThickness at construction, so it must be made before the routine changes it; the
  // destructor also runs on DrawSolidCircle's early return.
  double Saved = LineThickness;
  ~ThicknessGuard() { LineThickness = Saved; }
};

// Outlines drawn smaller and smaller until the size falls below the limit.
template <typename Outline>
void FillByShrinking(Outline outline, const DrawPoint& p, double s, double decrement) {
  if (!std::isfinite(s)) return;
  ThicknessGuard guard;
  LineThickness = Width(1);
  // The do-while draws at least one outline even when s is already below 0.001.
  do {
    outline(p, s);
    s -= decrement;
  } while (s >= 0.001);
}

// Keeps the DashTable index in 0..4 whatever LineCode holds.
int ClampedLineCode() { return std::clamp<int>(LineCode, 0, 4); }

}  // namespace

void SetResetDrawStateHook(void (*hook)()) { resetDrawStateHook = hook; }

// A registered hook replaces the whole fallback, so it must reset the pen state itself.
void EndDrawingProcedure() {
  if (resetDrawStateHook) {
    resetDrawStateHook();
    return;
  }
  PenDownOnMove = 0;
  PenDraw = 1;
  FreehandMode = 0;
  SetScreenPenColor(1);
}

void DrawLineAB() {
  Line(CursorA.x, CursorA.y, CursorB.x, CursorB.y);
  EndDrawingProcedure();
}

void DrawDashedLineAB() {
  DrawDashedSegment(PointFromInches(CursorA.x, CursorA.y), PointFromInches(CursorB.x, CursorB.y),
                    DashTable[ClampedLineCode()]);
  EndDrawingProcedure();
}

void DrawIntermittentLineAB() {
  DrawIntermittentSegment(PointFromInches(CursorA.x, CursorA.y),
                          PointFromInches(CursorB.x, CursorB.y),
                          DashTable[ClampedLineCode()] * 0.5f, 4.0f);
  EndDrawingProcedure();
}

void DrawRectangleAB() {
  // The corners may be given in either order; the four sides join them axis by axis.
  const InchPoint a = CursorA, b = CursorB;
  Line(a.x, a.y, b.x, a.y);
  Line(a.x, a.y, a.x, b.y);
  Line(a.x, b.y, b.x, b.y);
  Line(b.x, a.y, b.x, b.y);
  EndDrawingProcedure();
}

// dx and dy point from B to A; atan plus pi for dx < 0 gives that direction in (-pi/2, 3pi/2], and
// the flip by pi turns it into A to B in (0, 2pi]. Example: A (0, 0) and B (1, 0) give dx -1,
// theta pi, returned as 2pi, not 0; A = B takes the dx == 0 branch, pi/2, returned as 3pi/2.
double AngleAToB() {
  const double dx = CursorA.x - CursorB.x, dy = CursorA.y - CursorB.y;  // from B to A
  double theta;
  if (dx == 0) {
    theta = dy >= 0 ? kPi / 2 : -kPi / 2;
  } else {
    theta = std::atan(dy / dx);
    if (dx < 0) theta += kPi;
  }
  return theta > kPi ? theta - kPi : theta + kPi;
}

void DrawArrowhead() {
  const double savedAngle = TextAngle;
  // RotateX and RotateY turn by the text angle, so it points from A to B (in degrees) while the
  // head is built and is restored at the end; u runs from the tip towards B.
  SetTextAngle(AngleAToB() * 180 * (1 / kPi));
  // s is half LineMarkSize, rounded through float. The barbs lie 4 s back and s to each side, and
  // the notch lies 3.75 s back on the axis.
  const double s = static_cast<float>(0.5 * LineMarkSize);
  // Fraction of each corner-to-notch distance moved per pass: s 0.05 and thickness 0.007 give 0.2,
  // so about five passes fill the head. A zero s makes it infinite, and the fill is skipped.
  const double step = (0.003 + LineThickness) / s;

  struct P {
    double x, y;
  };
  auto offset = [&](double u, double v) {
    return P{CursorA.x + RotateX(u, v), CursorA.y + RotateY(u, v)};
  };
  P tip{CursorA.x, CursorA.y};
  P barb1 = offset(4 * s, s), barb2 = offset(4 * s, -s);
  const P notch = offset(3.75 * s, 0);
  Line(tip.x, tip.y, barb1.x, barb1.y);
  Line(tip.x, tip.y, barb2.x, barb2.y);
  Line(notch.x, notch.y, barb1.x, barb1.y);
  Line(notch.x, notch.y, barb2.x, barb2.y);

  // Fill: the tip and barbs walk towards the notch until the tip reaches it.
  if (step > 0 && std::isfinite(step)) {
    const P dTip{step * (notch.x - tip.x), step * (notch.y - tip.y)};
    const P dBarb1{step * (notch.x - barb1.x), step * (notch.y - barb1.y)};
    const P dBarb2{step * (notch.x - barb2.x), step * (notch.y - barb2.y)};
    // Caps the passes at 1 / step + 2 and at one million, so rounding cannot keep the walk going.
    const int maxPasses = static_cast<int>(std::min(1 / step + 2, 1e6));
    for (int pass = 0; pass < maxPasses; ++pass) {
      const P old = tip;
      tip.x += dTip.x;
      tip.y += dTip.y;
      // A dot product of zero or less means the tip has reached or passed the notch, so that pass
      // draws nothing and the fill stops.
      if ((tip.x - notch.x) * (old.x - notch.x) + (tip.y - notch.y) * (old.y - notch.y) <= 0)
        break;
      barb1.x += dBarb1.x;
      barb1.y += dBarb1.y;
      barb2.x += dBarb2.x;
      barb2.y += dBarb2.y;
      Line(tip.x, tip.y, barb1.x, barb1.y);
      Line(tip.x, tip.y, barb2.x, barb2.y);
    }
  }
  SetTextAngle(savedAngle);
  EndDrawingProcedure();
}

// No EndDrawingProcedure here, so the pen state stays as it is until FinishCircleArc.
void BeginCircleArc() {
  PointFromInches(ArcCentre, CursorA.x, CursorA.y);
  const double dx = CursorA.x - CursorB.x, dy = CursorA.y - CursorB.y;
  ArcRadius = std::sqrt(dx * dx + dy * dy);
  ArcStartAngle = AngleAToB();
}

void FinishCircleArc() {
  const double endAngle = AngleAToB();
  // An unchanged direction to B gives a full circle instead of an arc of zero length.
  if (endAngle != ArcStartAngle)
    DrawArc(ArcCentre, ArcRadius, ArcStartAngle, endAngle);
  else
    DrawCircle(ArcCentre, ArcRadius);
  EndDrawingProcedure();
}

void DrawNode() {
  DrawSolidCircle(PointFromInches(CursorA.x, CursorA.y), LineMarkSize * 0.35);
  EndDrawingProcedure();
}

void DrawCircle(const DrawPoint& p, double r) {
  const int n = ChordCount(r);
  if (n == 0) return;
  const double step = 2 * kPi / n;
  double angle = 0;
  // Starts at angle 0, right of the centre; n chords of 2 pi / n bring it back to about the start.
  double x = p.X + r, y = p.Y;
  for (int i = 0; i < n; ++i) {
    angle += step;
    const double nx = p.X + r * std::cos(angle), ny = p.Y + r * std::sin(angle);
    Line(x, y, nx, ny);
    x = nx;
    y = ny;
  }
}

void DrawArc(const DrawPoint& centre, double radius, double startAngle, double endAngle) {
  const int n = ChordCount(radius);
  // With no chords (a zero or invalid radius) the loop below never runs.
  const double step = n > 0 ? 2 * kPi / n : 0;
  double x = centre.X + radius * std::cos(startAngle), y = centre.Y + radius * std::sin(startAngle);
  // Moving the start down by 2 pi keeps the walk counter-clockwise with rising angles; the start
  // point is already computed, and its cosine and sine do not change. Example: start 3pi/2 and end
  // pi/2 become -pi/2 to pi/2, a half turn.
  if (startAngle > endAngle) startAngle -= 2 * kPi;
  double angle = startAngle;
  // The span is below 2 pi while n steps make 2 pi, so the clamped last chord comes before the
  // loop runs out: n = 100 and a half turn take about 50 chords.
  for (int i = 0; i < n; ++i) {
    angle += step;
    // Reaching the end angle exactly ends the arc too: no chord of length zero.
    const bool last = angle >= endAngle;
    if (last) angle = endAngle;
    const double nx = centre.X + radius * std::cos(angle), ny = centre.Y + radius * std::sin(angle);
    Line(x, y, nx, ny);
    x = nx;
    y = ny;
    if (last) break;
  }
}

void DrawPlus(const DrawPoint& p, double s) {
  Line(p.X - s, p.Y, p.X + s, p.Y);
  Line(p.X, p.Y - s, p.X, p.Y + s);
}

void DrawCross(const DrawPoint& p, double s) {
  // d is s over root 2, so each diagonal arm reaches s from the centre, like the plus.
  const double d = s * 0.7071067812;
  Line(p.X - d, p.Y - d, p.X + d, p.Y + d);
  Line(p.X - d, p.Y + d, p.X + d, p.Y - d);
}

void DrawHorizontalBar(const DrawPoint& p, double s) { Line(p.X - s, p.Y, p.X + s, p.Y); }

void DrawVerticalBar(const DrawPoint& p, double s) { Line(p.X, p.Y - s, p.X, p.Y + s); }

void DrawDiamond(const DrawPoint& p, double s) {
  // Vertices at s root 2 from the centre give sides of length 2 s, like the square.
  const double d = s * 1.414213562;
  Line(p.X - d, p.Y, p.X, p.Y + d);
  Line(p.X, p.Y + d, p.X + d, p.Y);
  Line(p.X - d, p.Y, p.X, p.Y - d);
  Line(p.X, p.Y - d, p.X + d, p.Y);
}

void DrawSquare(const DrawPoint& p, double s) {
  Line(p.X - s, p.Y + s, p.X + s, p.Y + s);
  Line(p.X - s, p.Y + s, p.X - s, p.Y - s);
  Line(p.X - s, p.Y - s, p.X + s, p.Y - s);
  Line(p.X + s, p.Y - s, p.X + s, p.Y + s);
}

void DrawTriangle(const DrawPoint& p, double s) {
  // e is s over root 3: the base is 2 s wide at -e and the apex at 2e, an equilateral triangle
  // whose centroid is p.
  const double e = s * 0.5773502692;
  Line(p.X - s, p.Y - e, p.X + s, p.Y - e);
  Line(p.X - s, p.Y - e, p.X, p.Y + 2 * e);
  Line(p.X + s, p.Y - e, p.X, p.Y + 2 * e);
}

void DrawSolidCircle(const DrawPoint& p, double r) {
  if (!std::isfinite(r)) return;
  ThicknessGuard guard;
  LineThickness = Width(1);
  // Two thin rings 0.003 inch apart form the edge; the inside is then filled with Width(2) rings
  // 0.008 apart down to a radius of 0.003. A radius under 0.001 after either thin ring stops at
  // once.
  for (int i = 0; i < 2; ++i) {
    DrawCircle(p, r);
    r -= 0.003;
    if (r < 0.001) return;
  }
  LineThickness = Width(2);
  do {
    DrawCircle(p, r);
    r -= 0.008;
  } while (r >= 0.003);
}

void DrawSolidDiamond(const DrawPoint& p, double s) { FillByShrinking(DrawDiamond, p, s, 0.003); }

void DrawSolidSquare(const DrawPoint& p, double s) { FillByShrinking(DrawSquare, p, s, 0.004); }

void DrawSolidTriangle(const DrawPoint& p, double s) { FillByShrinking(DrawTriangle, p, s, 0.004); }

void DrawSymbol(const DrawPoint& p, std::uint8_t shape, int sizeCode) {
  // Size codes can come from a file as they stand; the nearest valid one is used.
  const std::size_t index = static_cast<std::size_t>(std::clamp(sizeCode, -2, 9) + 2);
  const StrokeCodeEntry& line = StrokeFontTable[index];
  const double savedThickness = LineThickness;
  const std::uint8_t savedPen = PenDraw;
  LineThickness = Width(line.WidthIndex);
  // Keeps the screen colour in step with PenDraw for the whole symbol.
  SetScreenPenColor(PenDraw);
  SetScreenPenWidth(line.PenWidth);
  const double s = kSymbolSizes[index];

  // Open shapes first clear their inside, then draw the outline over it.
  auto clearInside = [&](void (*filled)(const DrawPoint&, double), double fs) {
    PenDraw = 0;
    SetScreenPenColor(0);
    filled(p, fs);
    PenDraw = savedPen;
    SetScreenPenColor(PenDraw);
  };
  switch (shape) {
    case kShapePlus: DrawPlus(p, s); break;
    case kShapeCross: DrawCross(p, s); break;
    case kShapeHorizontalBar: DrawHorizontalBar(p, s); break;
    case kShapeVerticalBar: DrawVerticalBar(p, s); break;
    case kShapeCircle:
      clearInside(DrawSolidCircle, 1.08 * s);
      DrawCircle(p, 1.08 * s);
      break;
    case kShapeDiamond:
      clearInside(DrawSolidDiamond, s);
      DrawDiamond(p, s);
      break;
    case kShapeSquare:
      clearInside(DrawSolidSquare, s);
      DrawSquare(p, s);
      break;
    case kShapeTriangle:
      clearInside(DrawSolidTriangle, 1.25 * s);
      DrawTriangle(p, 1.25 * s);
      break;
    case kShapeSolidCircle: DrawSolidCircle(p, 1.08 * s); break;
    case kShapeSolidDiamond: DrawSolidDiamond(p, s); break;
    case kShapeSolidSquare: DrawSolidSquare(p, s); break;
    case kShapeSolidTriangle: DrawSolidTriangle(p, 1.25 * s); break;
    // An unknown shape draws nothing, but the thickness and screen pen width below are still
    // restored.
    default: break;
  }
  LineThickness = savedThickness;
  // The screen pen width goes back to LinePenWidth, not to its value before the call.
  SetScreenPenWidth(LinePenWidth);
}

void DrawDot(const DrawPoint& p) {
  const double t = LineThickness;
  // A vertical stub 0.2 t long (d rounded through float), drawn 1.3 t thick and centred on p.
  const double d = static_cast<float>(0.1 * t);
  DrawLineSegment(PenDraw, p.X, p.Y - d, p.X, p.Y + d, 1.3 * t);
}

}  // namespace zk
