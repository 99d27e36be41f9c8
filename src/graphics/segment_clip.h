// Clipping a segment to an axis-aligned box in double precision (Liang-Barsky),
// so that a line that leaves an image keeps its direction instead of bending
// where its end is clamped.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace zk {

// The part t0 .. t1 (within 0 .. 1) of (x, y) + t (dx, dy) that lies in the box
// xMin..xMax, yMin..yMax; false when none does.
inline bool ClipParameters(double x, double y, double dx, double dy, double xMin, double yMin,
                           double xMax, double yMax, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x - xMin, xMax - x, y - yMin, yMax - y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;  // parallel to this edge and outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  return true;
}

// Clips (x1, y1)-(x2, y2) to xMin..xMax, yMin..yMax in place. False when nothing
// of the segment lies in the box or a value is not finite.
inline bool ClipSegmentToBox(double& x1, double& y1, double& x2, double& y2, double xMin,
                             double yMin, double xMax, double yMax) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  // Both ends inside: the parameters would come out 0 and 1 exactly, so the
  // segment stays as given without the four divisions.
  const auto inside = [&](double x, double y) { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; };
  if (inside(x1, y1) && inside(x2, y2)) return true;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  double t0, t1;
  if (!ClipParameters(x1, y1, dx, dy, xMin, yMin, xMax, yMax, t0, t1)) return false;
  // Ends inside the box stay exactly as given.
  if (t1 < 1.0) {
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
  }
  if (t0 > 0.0) {
    x1 += t0 * dx;
    y1 += t0 * dy;
  }
  return true;
}

// A line in unrounded pixel coordinates clipped to an image of width x height
// and rounded: every pixel that the unclipped line would reach by rounding stays
// on it, so a line just left of column 0 is still drawn there. False when none
// of it falls on the image.
inline bool ClipLineToPixels(double c1, double r1, double c2, double r2, int width, int height,
                             int& x1, int& y1, int& x2, int& y2) {
  if (width <= 0 || height <= 0) return false;
  // The far edges stop just short of the half that rounds off the image.
  constexpr double kBelowHalf = 0.5 - 1e-9;
  if (!ClipSegmentToBox(c1, r1, c2, r2, -0.5, -0.5, width - 1 + kBelowHalf, height - 1 + kBelowHalf))
    return false;
  auto pixel = [](double v, int n) {
    // Clipped to the image: well within the range of the inline rounding.
    return std::clamp(static_cast<int>(RoundHalfEvenSmall(v)), 0, n - 1);
  };
  x1 = pixel(c1, width);
  y1 = pixel(r1, height);
  x2 = pixel(c2, width);
  y2 = pixel(r2, height);
  return true;
}

}  // namespace zk
