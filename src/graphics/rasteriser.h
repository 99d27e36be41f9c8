// DrawLineSegment, the one routine through which every line reaches the page
// raster and the screen image, and the DrawPoint operations that shapes, curves
// and text build on.
//
// Lines are given in page inches of the current orientation. The page line is
// the thick-line rasteriser of line_dots.h in portrait page dots; the screen
// line goes to the image in use (ScreenImage, or LandscapeImage in landscape)
// with the width of that image's pen and the colour of the line's own pen, so
// an eraser needs no separate screen pen. Without a page (the Drawing window
// closed) nothing is drawn.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>

#include "graphics/drawing_state.h"
#include "graphics/line_dots.h"

namespace zk {

// A point in page inches (X, Y) and in graph units (GX, GY), kept consistent
// through the graph map of the drawing state.
struct DrawPoint {
  double X = 0, Y = 0;
  double GX = 0, GY = 0;
};

// Pen 1 sets dots (black), 0 clears them; thickness in inches. Draws into the
// page and the screen image and marks the drawing modified. A segment with a
// value that is not finite draws nothing.
void DrawLineSegment(std::uint8_t pen, double x1, double y1, double x2, double y2,
                     double thickness);
// Sees every DrawLineSegment call before it draws (tests watch what a routine
// draws through it); an empty function removes it.
using LineSegmentTap = std::function<void(std::uint8_t pen, double x1, double y1, double x2,
                                          double y2, double thickness)>;
void SetLineSegmentTap(LineSegmentTap tap);

// The page part of DrawLineSegment alone.
void RasterizeLine(std::uint8_t pen, double x1, double y1, double x2, double y2,
                   double thickness);
// A line on the screen image in use with that image's own pen (colour and width).
void DrawScreenLine(double x1, double y1, double x2, double y2);

// The box in inches, within an inch of the page in either orientation, that
// holds everything drawn that can reach the page: the widest pen and the
// largest symbol are far smaller than an inch.
constexpr double kNearPageMin = -1.0;
constexpr double kNearPageMax = 11.0;
inline bool NearPage(double x, double y) {
  return x >= kNearPageMin && x <= kNearPageMax && y >= kNearPageMin && y <= kNearPageMax;
}

// DrawLineSegment(PenDraw, p1, p2, LineThickness).
void DrawSegment(const DrawPoint& p1, const DrawPoint& p2);

// Many DrawLineSegment calls of one pen and thickness after one another, with
// the same dots and the same screen pixels, for the curves' many short
// segments. Nothing else may draw while it lives (it remembers what it drew);
// the orientation, transforms and screen pen are those at its creation.
class SegmentRun {
 public:
  SegmentRun(std::uint8_t pen, double thickness);
  // DrawLineSegment(pen, x1, y1, x2, y2, thickness).
  void Draw(double x1, double y1, double x2, double y2) {
    if (std::bit_cast<std::uint64_t>(x1) != std::bit_cast<std::uint64_t>(endX_) ||
        std::bit_cast<std::uint64_t>(y1) != std::bit_cast<std::uint64_t>(endY_))
      MoveTo(x1, y1);
    LineTo(x2, y2);
  }
  void Draw(const DrawPoint& p1, const DrawPoint& p2) { Draw(p1.X, p1.Y, p2.X, p2.Y); }
  // The start of the next LineTo.
  void MoveTo(double x, double y);
  // DrawLineSegment(pen, from the end of the segment before (or the MoveTo)
  // to (x, y), thickness): a polyline's next segment.
  void LineTo(double x, double y);
  // The most points NearPolyline takes at once.
  static constexpr int kMaxNearPoints = 64;
  // LineTo the points x[0], y[0], x[1], y[1], ... (n of them, at most
  // kMaxNearPoints) from an end near the page (within the kNearPage box), as
  // long as they are near it: how many were drawn. The curves' road: such
  // ends are finite and lie on the page's short road, so what LineTo checks
  // for every line is settled once for the run, and the dots and pixels of
  // the points are worked out two at a time.
  int NearPolyline(const double* x, const double* y, int n);

 private:
  void SetEnd(double x, double y, bool finite, double column, double row) {
    endX_ = x;
    endY_ = y;
    endFinite_ = finite;
    endColumn_ = column;
    endRow_ = row;
  }

  std::uint8_t pen_;
  double thickness_;
  bool thicknessFinite_;
  DotLineRun page_;
  ScreenLineRun screen_;
  bool nearIsShort_;  // NearPolyline may take the short road without checks
  // The end of the segment before (at first no point at all): whether it is
  // finite, and where it lies in page dots.
  double endX_ = std::numeric_limits<double>::quiet_NaN(), endY_ = endX_;
  bool endFinite_ = false;
  double endColumn_ = 0, endRow_ = 0;
};

void PointFromInches(DrawPoint& p, double x, double y);
// Inline: curves make one for every value pair.
inline void PointFromGraph(DrawPoint& p, double gx, double gy) {
  p.GX = gx;
  p.GY = gy;
  p.X = gx * GraphScaleX + GraphOriginX;
  p.Y = gy * GraphScaleY + GraphOriginY;
}
inline DrawPoint PointFromInches(double x, double y) {
  DrawPoint p;
  PointFromInches(p, x, y);
  return p;
}
void MovePointInches(DrawPoint& p, double dx, double dy);
void MovePointGraph(DrawPoint& p, double dgx, double dgy);

// Offsets (u along the text baseline, v across it) turned by the text angle.
inline double RotateX(double u, double v) { return u * TextAngleCos - v * TextAngleSin; }
inline double RotateY(double u, double v) { return u * TextAngleSin + v * TextAngleCos; }
// Moves p by u character sizes along the baseline and v double character sizes
// across it; the graph units follow from the inches.
void MovePointRotated(DrawPoint& p, double u, double v);

// The segment cut into an odd number (at least 3) of equal pieces, the first,
// third, ... and last drawn. A dash that is not positive draws nothing.
void DrawDashedSegment(const DrawPoint& p1, const DrawPoint& p2, float dash);
// A dash of factor units, a gap, a dot of one unit, a gap, ..., then a last dash
// to p2. A unit that is not positive draws nothing.
void DrawIntermittentSegment(const DrawPoint& p1, const DrawPoint& p2, float unit, float factor);

}  // namespace zk
