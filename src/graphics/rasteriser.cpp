/*
 * Turns line segments given in inches into dots on the 300-dpi page raster and into pixels on the
 * current screen image. DrawLineSegment is the single-segment path: it passes the segment to an
 * optional tap, drops any with non-finite input, draws on page and screen and marks the drawing
 * modified. SegmentRun draws polylines from a stored end point, and its NearPolyline converts
 * points in pairs when every point near the page keeps the page run on its short road. Dashed and
 * intermittent segments are cut into pieces drawn through DrawSegment; past kMaxWalkedPieces only
 * the pieces near the page are placed. The point helpers keep a DrawPoint's inch and graph
 * coordinates in step.
 */
#include "graphics/rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/line_dots.h"
#include "graphics/page.h"
#include "graphics/segment_clip.h"
#include "platform/numbers.h"

namespace zk {
namespace {

// Empty by default. While set, SegmentRun routes each step through DrawLineSegment so the tap sees
// it, and NearPolyline takes its slow path.
LineSegmentTap lineSegmentTap;

// An empty view while no page exists; callers test Bits. Data() makes the page's storage if it has
// none.
DotRowsView PageView() {
  if (!PageRows.Allocated()) return {};
  return {PageRows.Data(), kPageBytesPerRow, kPageDotsX, kPageDotsY};
}

DotRowsView ImageView(MonoImage& image) {
  if (image.Empty()) return {};
  return {image.Data(), image.BytesPerRow(), image.Width(), image.Height()};
}

// CurrentScreen gives the landscape image in landscape; the pen width is that image's.
void ScreenLine(bool black, double x1, double y1, double x2, double y2) {
  MonoImage& image = DrawDoc.CurrentScreen();
  const DotRowsView view = ImageView(image);
  if (!view.Bits) return;
  double c1, r1, c2, r2;
  ScreenDotFromInches(x1, y1, c1, r1);
  ScreenDotFromInches(x2, y2, c2, r2);
  DrawScreenDots(view, black, image.PenWidth, c1, r1, c2, r2);
}

// Dash patterns walk their pieces one after the other. A segment with more
// pieces than this (a curve point far off the page) is not walked: only the
// pieces near the page are placed, by multiplication, so that it cannot hang.
constexpr double kMaxWalkedPieces = 1 << 20;

// The part t0..t1 (0..1) of p1 + t (dx, dy) that lies within an inch of the
// page in either orientation; false when none does.
bool NearPageRange(const DrawPoint& p1, double dx, double dy, double& t0, double& t1) {
  return ClipParameters(p1.X, p1.Y, dx, dy, kNearPageMin, kNearPageMin, kNearPageMax, kNearPageMax, t0, t1);
}

// Whether every point of the near box lies on the page's short road: four
// such ends keep the sum of their dot magnitudes within its limit.
bool NearPageIsShortRoad() {
  // Takes the largest |column| + |row| over the dots of the box's four corners; twice that must
  // stay within DotLineRun::kShortRoadLimit.
  double largest = 0;
  for (double x : {kNearPageMin, kNearPageMax})
    for (double y : {kNearPageMin, kNearPageMax}) {
      double c, r;
      PageDotFromInches(x, y, c, r);
      largest = std::max(largest, std::fabs(c) + std::fabs(r));
    }
  return 2 * largest <= DotLineRun::kShortRoadLimit;
}

}  // namespace

// pen 0 draws white, any other value black. Thickness in inches times 300 gives dots: 0.01 inch is
// 3 dots. Only rows RasterRowFirst..RasterRowLast are touched.
void RasterizeLine(std::uint8_t pen, double x1, double y1, double x2, double y2,
                   double thickness) {
  const DotRowsView view = PageView();
  if (!view.Bits) return;
  double c1, r1, c2, r2;
  PageDotFromInches(x1, y1, c1, r1);
  PageDotFromInches(x2, y2, c2, r2);
  RasterizeDots(view, RasterRowFirst, RasterRowLast, pen != 0, c1, r1, c2, r2,
                300 * thickness);
}

// Uses the screen image's own pen colour, not a page pen.
void DrawScreenLine(double x1, double y1, double x2, double y2) {
  ScreenLine(DrawDoc.CurrentScreen().PenBlack, x1, y1, x2, y2);
}

void SetLineSegmentTap(LineSegmentTap tap) { lineSegmentTap = std::move(tap); }

void DrawLineSegment(std::uint8_t pen, double x1, double y1, double x2, double y2,
                     double thickness) {
  // The tap is called before the finiteness test, so it also sees segments that are then dropped
  // with DrawingModified unchanged.
  if (lineSegmentTap) lineSegmentTap(pen, x1, y1, x2, y2, thickness);
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !std::isfinite(thickness))
    return;
  RasterizeLine(pen, x1, y1, x2, y2, thickness);
  ScreenLine(pen != 0, x1, y1, x2, y2);
  DrawingModified = 1;
}

void DrawSegment(const DrawPoint& p1, const DrawPoint& p2) {
  DrawLineSegment(PenDraw, p1.X, p1.Y, p2.X, p2.Y, LineThickness);
}

// Both views are captured here, so the screen image (landscape or portrait) is the one current at
// construction.
SegmentRun::SegmentRun(std::uint8_t pen, double thickness)
    : pen_(pen),
      thickness_(thickness),
      thicknessFinite_(std::isfinite(thickness)),
      page_(PageView(), RasterRowFirst, RasterRowLast, pen != 0, 300 * thickness),
      screen_(ImageView(DrawDoc.CurrentScreen()), pen != 0, DrawDoc.CurrentScreen().PenWidth),
      nearIsShort_(thicknessFinite_ && page_.ShortRoad() && NearPageIsShortRoad()) {}

// Returns how many leading points were drawn, at most min(n, kMaxNearPoints); it stops at the
// first point not near the page so the caller can go on with LineTo.
int SegmentRun::NearPolyline(const double* x, const double* y, int n) {
  n = std::min(n, kMaxNearPoints);
  if (!nearIsShort_ || lineSegmentTap) {
    int k = 0;
    for (; k < n && NearPage(x[k], y[k]); ++k) LineTo(x[k], y[k]);
    return k;
  }
  // The points' dots and pixels as PageDotFromInches and ScreenDotFromInches
  // give them, pairs at once, as far as the points are near the page.
  using Doubles = double __attribute__((vector_size(16)));
  const auto load = [](const double* p) {
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  const auto store = [](double* p, Doubles v) { std::memcpy(p, &v, sizeof v); };
  const bool landscape = Landscape;
  // In landscape the page's axes swap: page columns come from y.
  const double* const pageX = landscape ? y : x;
  const double* const pageY = landscape ? x : y;
  const double pageOriginX = PageOriginX, pageScaleX = PageScaleX, pageOriginY = PageOriginY,
               pageScaleY = PageScaleY, screenOriginX = ScreenOriginX, screenScaleX = ScreenScaleX,
               screenOriginY = ScreenOriginY, screenScaleY = ScreenScaleY;
  double column[kMaxNearPoints], row[kMaxNearPoints], screenColumn[kMaxNearPoints], screenRow[kMaxNearPoints];
  // Point k's (and k + 1's, for pairs) dots and pixels.
  const auto place = [&](int k, auto read, auto write) {
    write(column + k, (read(pageX + k) - pageOriginX) * pageScaleX);
    write(row + k, (read(pageY + k) - pageOriginY) * pageScaleY);
    write(screenColumn + k, (read(x + k) - screenOriginX) * screenScaleX);
    write(screenRow + k, (read(y + k) - screenOriginY) * screenScaleY);
  };
  int near = 0;
  // A pair is placed before it is tested. First point outside: near stays put; second outside:
  // near counts the first. With n = 5, pairs 0-1 and 2-3 are tried, then point 4 alone.
  for (; near + 2 <= n; near += 2) {
    const Doubles xs = load(x + near), ys = load(y + near);
    const auto inside = (xs >= kNearPageMin) & (xs <= kNearPageMax) & (ys >= kNearPageMin) & (ys <= kNearPageMax);
    place(near, load, store);
    if (!inside[0]) break;
    if (!inside[1]) {
      ++near;
      break;
    }
  }
  // Reached with near == n - 1 only when every pair was near and n is odd; n = 1 comes here
  // directly.
  if (near == n - 1 && n % 2 == 1 && NearPage(x[near], y[near])) {
    place(near, [](const double* p) { return *p; }, [](double* p, double v) { *p = v; });
    ++near;
  }
  if (near == 0) return 0;
  // Locals: a byte written to the page or the screen could be any member, for
  // all the compiler knows, and it would keep them in memory.
  double endColumn = endColumn_, endRow = endRow_;
  // Copied out and stored back after the loop, for the reason given above.
  ScreenLineRun::End screen = screen_.State();
  for (int k = 0; k < near; ++k) {
    page_.ShortRoadLine(endColumn, endRow, column[k], row[k]);
    screen_.LineTo(screen, screenColumn[k], screenRow[k]);
    endColumn = column[k];
    endRow = row[k];
  }
  screen_.State() = screen;
  // Each drawn point lies in the near box, so the new end is finite.
  SetEnd(x[near - 1], y[near - 1], true, endColumn, endRow);
  DrawingModified = 1;
  return near;
}

// Keeps the end in inches and in page dots; endFinite_ decides whether the next LineTo may draw
// from it.
void SegmentRun::MoveTo(double x, double y) {
  endX_ = x;
  endY_ = y;
  endFinite_ = std::isfinite(x) && std::isfinite(y);
  PageDotFromInches(x, y, endColumn_, endRow_);
  double column, row;
  ScreenDotFromInches(x, y, column, row);
  screen_.MoveTo(column, row);
}

void SegmentRun::LineTo(double x, double y) {
  // Each step goes through DrawLineSegment so the tap sees it, then becomes the new end.
  if (lineSegmentTap) {
    DrawLineSegment(pen_, endX_, endY_, x, y, thickness_);
    MoveTo(x, y);
    return;
  }
  const bool finite = std::isfinite(x) && std::isfinite(y);
  const double column1 = endColumn_, row1 = endRow_;
  double column2, row2;
  PageDotFromInches(x, y, column2, row2);
  double screenColumn, screenRow;
  ScreenDotFromInches(x, y, screenColumn, screenRow);
  // A non-finite end, point or thickness draws nothing and only moves the screen pen; SetEnd still
  // makes the new point the end, with its own finiteness.
  if (endFinite_ && finite && thicknessFinite_) {
    page_.Line(column1, row1, column2, row2);
    screen_.LineTo(screenColumn, screenRow);
    DrawingModified = 1;
  } else {
    screen_.MoveTo(screenColumn, screenRow);
  }
  SetEnd(x, y, finite, column2, row2);
}

void PointFromInches(DrawPoint& p, double x, double y) {
  p.X = x;
  p.Y = y;
  // Graph coordinates follow from inches through the graph origin and scale.
  p.GX = (x - GraphOriginX) / GraphScaleX;
  p.GY = (y - GraphOriginY) / GraphScaleY;
}

void MovePointInches(DrawPoint& p, double dx, double dy) {
  p.X += dx;
  p.Y += dy;
  p.GX += dx / GraphScaleX;
  p.GY += dy / GraphScaleY;
}

// The inverse of MovePointInches: graph steps scaled back to inches.
void MovePointGraph(DrawPoint& p, double dgx, double dgy) {
  p.GX += dgx;
  p.GY += dgy;
  p.X += dgx * GraphScaleX;
  p.Y += dgy * GraphScaleY;
}

void MovePointRotated(DrawPoint& p, double u, double v) {
  // u is scaled by CharSize and v by twice CharSize, rotated, and applied through PointFromInches
  // so the graph coordinates are recomputed.
  const double du = u * CharSize, dv = v * CharSize * 2;
  PointFromInches(p, p.X + RotateX(du, dv), p.Y + RotateY(du, dv));
}

void DrawDashedSegment(const DrawPoint& p1, const DrawPoint& p2, float dash) {
  const double d = dash;
  // Zero, negative and NaN dashes draw nothing.
  if (!(d > 0) || !std::isfinite(d)) return;
  const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(length)) return;
  // An odd count of at least 3: length 1 with dash 0.3 gives Trunc(3.33) = 3, so 7 pieces of 1/7
  // inch, with pieces 1, 3, 5 and 7 drawn, starting and ending on a dash.
  const double count = std::max(2 * Trunc(length / d) + 1, 3.0);
  const double sx = dx / count, sy = dy / count;

  if (count <= kMaxWalkedPieces) {
    const int pieces = static_cast<int>(count);
    DrawPoint a = p1;
    for (int i = 1; i <= pieces; ++i) {
      DrawPoint b = a;
      MovePointInches(b, sx, sy);
      if (i % 2 == 1) DrawSegment(a, b);
      a = b;
    }
    return;
  }
  double t0, t1;
  if (!NearPageRange(p1, dx, dy, t0, t1)) return;
  // Pieces first .. last (numbered from 0, even ones drawn) cover t0 .. t1.
  const double first = std::max(std::floor(t0 * count) - 1, 0.0);
  const double last = std::min(std::ceil(t1 * count) + 1, count - 1);
  for (double i = first - std::fmod(first, 2); i <= last; i += 2) {
    DrawPoint a = p1;
    // Each piece is placed from p1 by multiplication, so no error builds up over the walk.
    MovePointInches(a, i * sx, i * sy);
    DrawPoint b = a;
    MovePointInches(b, sx, sy);
    DrawSegment(a, b);
  }
}

void DrawIntermittentSegment(const DrawPoint& p1, const DrawPoint& p2, float unit, float factor) {
  if (!(unit > 0) || !(factor >= 0) || !std::isfinite(unit) || !std::isfinite(factor)) return;
  const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0 || !std::isfinite(length)) return;
  const double f = factor;
  // A cycle is dash f·u, gap u, dot u, gap u: (f + 3)·u. Room for the final dash is kept back:
  // length 10, unit 1, factor 2 gives Trunc(8 / 5) = 1 cycle, then a last dash from 5 to 10.
  double count = Trunc((length - f * unit) / ((f + 3) * unit));
  if (count <= 0) {
    // Too short for one cycle: shrink the unit so that one cycle and the last dash fit.
    unit = static_cast<float>(length / (2 * f + 3));
    count = 1;
  }
  // The unit vector along the segment; length is non-zero here.
  const double ux = dx / length, uy = dy / length;
  const double u = unit, dash = f * u;

  DrawPoint a = p1;
  auto piece = [&](double len, bool draw) {
    DrawPoint b = a;
    MovePointInches(b, len * ux, len * uy);
    if (draw) DrawSegment(a, b);
    a = b;
  };
  if (count <= kMaxWalkedPieces) {
    for (int i = 0; i < static_cast<int>(count); ++i) {
      piece(dash, true);
      piece(u, false);
      piece(u, true);
      piece(u, false);
    }
  } else {
    double t0, t1;
    if (NearPageRange(p1, dx, dy, t0, t1)) {
      const double cycle = (f + 3) * u;
      // The same near-page range, counted in cycles and widened by one cycle each side.
      const double first = std::max(std::floor(t0 * length / cycle) - 1, 0.0);
      const double last = std::min(std::ceil(t1 * length / cycle) + 1, count - 1);
      for (double i = first; i <= last; ++i) {
        a = p1;
        MovePointInches(a, i * cycle * ux, i * cycle * uy);
        piece(dash, true);
        piece(u, false);
        piece(u, true);
      }
    }
    a = p1;
    // a goes to the end of the last whole cycle, as after the walk, so the final dash starts in
    // the same place.
    MovePointInches(a, count * (f + 3) * u * ux, count * (f + 3) * u * uy);
  }
  // The last dash, up to p2, is drawn in both branches.
  DrawSegment(a, p2);
}

}  // namespace zk
