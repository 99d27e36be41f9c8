// The line rasteriser and the screen line in their first, plain form, kept as
// the reference that the faster drawing is checked against, dot for dot: a
// copy of that code, not a use of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "graphics/line_dots.h"

namespace zk::test::reference {

inline long long RoundHalfEvenSmall(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  return static_cast<long long>((x + kShift) - kShift);
}
inline double Trunc(double x) { return std::trunc(x); }

// Sets (set) or clears dots a .. b (0 <= a) of one row of bytes, whole bytes
// between the two end bytes; nothing when b < a.
inline void FillDotSpan(std::uint8_t* row, std::ptrdiff_t a, std::ptrdiff_t b, bool set) {
  if (b < a) return;
  const std::ptrdiff_t fa = a >> 3, fb = b >> 3;
  const auto ma = static_cast<std::uint8_t>(0xFFu >> (a & 7));
  const auto mb = static_cast<std::uint8_t>(0xFFu << (7 - (b & 7)));
  if (fa == fb) {
    const auto m = static_cast<std::uint8_t>(ma & mb);
    if (set) row[fa] |= m; else row[fa] &= static_cast<std::uint8_t>(~m);
    return;
  }
  if (set) {
    row[fa] |= ma;
    row[fb] |= mb;
  } else {
    row[fa] &= static_cast<std::uint8_t>(~ma);
    row[fb] &= static_cast<std::uint8_t>(~mb);
  }
  if (fb - fa > 1) std::memset(row + fa + 1, set ? 0xFF : 0x00, static_cast<std::size_t>(fb - fa - 1));
}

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

using Dot = std::int64_t;

// Far beyond any image, yet small enough that sums of a few never overflow.
constexpr double kDotLimit = 1.0e9;
// Coordinates past this come only from a broken caller; refusing them keeps
// every sum and product below finite.
constexpr double kInputLimit = 1.0e100;
// A segment with an end further than this to the side is clipped to the page box
// first; nearer ones are rasterised exactly as given.
constexpr double kOldColumnLimit = 30000;
// Extra dots around the widened page box, so the clipped end and its cap lie off the page.
constexpr double kClipMargin = 4;

// Round (halves to even) into a dot number, clamped first so the conversion is defined.
inline Dot RoundDot(double x) {
  if (!(x > -kDotLimit)) x = -kDotLimit;
  if (!(x < kDotLimit)) x = kDotLimit;
  return static_cast<Dot>(RoundHalfEvenSmall(x));
}
// The same without the clamp, for values known to lie well inside it.
inline Dot RoundNearDot(double x) { return static_cast<Dot>(RoundHalfEvenSmall(x)); }

// Whether every centre and span end of a line between the two minor
// coordinates (a dot of the major axis beyond either end at slope <= 1), with
// half width h, stays far inside the clamp of RoundDot.
inline bool SpansNeedNoClamp(double minor1, double minor2, double h) {
  return std::max(std::fabs(minor1), std::fabs(minor2)) + h + 2 < kDotLimit;
}

inline bool Usable(double x) { return std::fabs(x) <= kInputLimit; }  // false for NaN too

struct PageTarget {
  const DotRowsView& Page;
  Dot RowFirst, RowLast;  // rows RowFirst .. RowLast - 1 may be written
  bool Pen;

  std::uint8_t* Row(Dot r) const { return Page.Bits + r * Page.BytesPerRow; }

  // Rows a .. b of dot column c, kept inside the writable rows.
  void FillColumn(Dot c, Dot a, Dot b) const {
    a = std::max(a, RowFirst);
    b = std::min(b, RowLast - 1);
    if (b < a) return;
    std::uint8_t* p = Row(a) + (c >> 3);
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (c & 7));
    if (Pen) {
      for (Dot r = a; r <= b; ++r, p += Page.BytesPerRow) *p |= mask;
    } else {
      const std::uint8_t clear = static_cast<std::uint8_t>(~mask);
      for (Dot r = a; r <= b; ++r, p += Page.BytesPerRow) *p &= clear;
    }
  }
};

// The nominal width in whole dots, corrected for diagonals: the spans of a
// diagonal line are measured along the minor axis, so thin ones get one dot more
// and thick ones are never narrowed.
inline Dot NominalWidth(double w, double major, double minor) {
  Dot n = RoundDot(Trunc(std::min(w, 8.0)));
  if (n == 2 && 1.376 * minor > major) n = 3;
  else if (n == 3 && 1.664 * minor > major) n = 4;
  else if (n > 3) n = 2048;
  return n;
}

// One horizontal span per row. Round is RoundDot, or RoundNearDot where no
// value can reach the clamp: the dots are the same.
template <Dot (*Round)(double)>
void SteepRows(const PageTarget& t, double c1, double r1, double r2, double m, double h, Dot n) {
  const Dot first = std::max(RoundDot(r1), t.RowFirst);
  Dot last = RoundDot(r2);
  if (last >= t.RowLast) last = t.RowLast - 1;
  if (first > last) return;
  const Dot maxCol = t.Page.Width - 1;

  for (Dot row = first; row <= last; ++row) {
    const double centre = (static_cast<double>(row) - r1) * m + c1;
    const Dot k = Round(centre);
    Dot a = Round(centre - h), b = Round(centre + h);
    if (b - a > n) {
      if (a + b < 2 * k) ++a; else --b;
    }
    a = std::max<Dot>(a, 0);
    b = std::min(b, maxCol);
    std::uint8_t* bytes = t.Row(row);
    if (row == first) {
      const Dot d = b - a;
      if (d > 1) {
        if (m > 0.14) ++a; else if (m < -0.13) --b;
      }
      if (d > 3) {
        if (m > 0.14) ++a; else if (m < -0.14) --b;
      }
      // The cap tapers above the first row, one dot less on each side per row.
      for (Dot j = 1; b - a - 2 * j >= 0 && row - j >= t.RowFirst; ++j)
        FillDotSpan(t.Row(row - j), a + j, b - j, t.Pen);
    } else if (row == last) {
      const Dot d = b - a;
      if (d > 1) {
        if (m > 0.14) --b; else if (m < -0.14) ++a;
      }
      if (d > 3) {
        if (m > 0.14) --b; else if (m < -0.14) ++a;
      }
      for (Dot j = 1; b - a - 2 * j >= 0 && row + j < t.RowLast; ++j)
        FillDotSpan(t.Row(row + j), a + j, b - j, t.Pen);
    }
    FillDotSpan(bytes, a, b, t.Pen);
  }
}

inline void SteepLine(const PageTarget& t, double c1, double r1, double c2, double r2, double w,
               Dot n) {
  if (r2 < r1) {
    std::swap(c1, c2);
    std::swap(r1, r2);
  }
  const double m = r2 - r1 > 0 ? (c2 - c1) / (r2 - r1) : 0;
  const double h = 0.5 * w * std::sqrt(m * m + 1);
  if (SpansNeedNoClamp(c1, c2, h))
    SteepRows<RoundNearDot>(t, c1, r1, r2, m, h, n);
  else
    SteepRows<RoundDot>(t, c1, r1, r2, m, h, n);
}

// One vertical span per column, rounding as SteepRows does.
template <Dot (*Round)(double)>
void ShallowColumns(const PageTarget& t, double c1, double r1, double c2, double m, double h, Dot n) {
  const Dot width = t.Page.Width;
  const Dot first = std::max<Dot>(RoundDot(c1), 0);
  Dot last = RoundDot(c2);
  if (last >= width) last = width - 1;
  if (first > last) return;

  for (Dot col = first; col <= last; ++col) {
    const double centre = (static_cast<double>(col) - c1) * m + r1;
    const Dot k = Round(centre);
    Dot a = Round(centre - h), b = Round(centre + h);
    if (b - a > n) {
      if (a + b < 2 * k) ++a; else --b;
    }
    if (col == first) {
      const Dot d = b - a;
      if (d > 1) {
        if (m > 0.14) ++a; else if (m < -0.14) --b;
      }
      if (d > 3) {
        if (m > 0.14) ++a; else if (m < -0.14) --b;
      }
      for (Dot j = 1; b - a - 2 * j >= 0 && col - j >= 0; ++j)
        t.FillColumn(col - j, a + j, b - j);
    } else if (col == last) {
      const Dot d = b - a;
      if (d > 1) {
        if (m > 0.14) --b; else if (m < -0.14) ++a;
      }
      if (d > 3) {
        if (m > 0.14) --b; else if (m < -0.14) ++a;
      }
      for (Dot j = 1; b - a - 2 * j >= 0 && col + j < width; ++j)
        t.FillColumn(col + j, a + j, b - j);
    }
    t.FillColumn(col, a, b);
  }
}

inline void ShallowLine(const PageTarget& t, double c1, double r1, double c2, double r2, double w,
                 Dot n) {
  if (c2 < c1) {
    std::swap(c1, c2);
    std::swap(r1, r2);
  }
  const double m = r2 != r1 ? (r2 - r1) / (c2 - c1) : 0;
  const double h = 0.5 * w * std::sqrt(m * m + 1);
  if (SpansNeedNoClamp(r1, r2, h))
    ShallowColumns<RoundNearDot>(t, c1, r1, c2, m, h, n);
  else
    ShallowColumns<RoundDot>(t, c1, r1, c2, m, h, n);
}

inline void RasterizeDots(const DotRowsView& page, int rowFirst, int rowLast, bool pen, double c1,
                   double r1, double c2, double r2, double w) {
  if (!page.Bits || page.Width <= 0) return;
  if (!Usable(c1) || !Usable(r1) || !Usable(c2) || !Usable(r2) || !Usable(w)) return;
  // Never write outside the rows that exist, whatever the row range says.
  const Dot first = std::clamp<Dot>(rowFirst, 0, page.Height);
  const Dot last = std::clamp<Dot>(rowLast, 0, page.Height);

  if (std::fabs(c1) > kOldColumnLimit || std::fabs(c2) > kOldColumnLimit) {
    const double margin = std::max(w, 0.0) + kClipMargin;
    if (!ClipSegmentToBox(c1, r1, c2, r2, -margin, static_cast<double>(first) - margin,
                          page.Width - 1 + margin, static_cast<double>(last) - 1 + margin))
      return;
  }
  if (r1 < first - w && r2 < first - w) return;
  if (r1 > last + w && r2 > last + w) return;

  const double adx = std::fabs(c2 - c1), ady = std::fabs(r2 - r1);
  const PageTarget target{page, first, last, pen};
  if (ady >= adx)
    SteepLine(target, c1, r1, c2, r2, w, NominalWidth(w, ady, adx));
  else
    ShallowLine(target, c1, r1, c2, r2, w, NominalWidth(w, adx, ady));
}

inline void DrawScreenDots(const DotRowsView& image, bool black, int penWidth, double col1,
                    double row1, double col2, double row2) {
  if (!image.Bits || image.Width <= 0 || image.Height <= 0) return;
  if (!Usable(col1) || !Usable(row1) || !Usable(col2) || !Usable(row2)) return;
  int x, y, x2, y2;
  if (!ClipLineToPixels(col1, row1, col2, row2, image.Width, image.Height, x, y, x2, y2)) return;

  const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
  const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
  const bool xMajor = dx >= -dy;
  const int pen = std::clamp(penWidth, 1, 8);
  const int lowOffset = -(pen - 1) / 2;

  if (pen == 1) {
    // The usual pen, and the one curves are drawn with: both clipped ends lie
    // on the image, so every pixel between them does too.
    std::uint8_t* const bits = image.Bits;
    const std::ptrdiff_t stride = image.BytesPerRow;
    int err = dx + dy;
    for (;;) {
      std::uint8_t& byte = bits[y * stride + (x >> 3)];
      const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
      if (black) byte &= static_cast<std::uint8_t>(~mask); else byte |= mask;
      if (x == x2 && y == y2) return;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

  auto plot = [&](int px, int py) {
    if (px < 0 || py < 0 || px >= image.Width || py >= image.Height) return;
    std::uint8_t& byte = image.Bits[py * image.BytesPerRow + (px >> 3)];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (px & 7));
    if (black) byte &= static_cast<std::uint8_t>(~mask); else byte |= mask;
  };

  int err = dx + dy;
  for (;;) {
    // A heavier pen stacks parallel lines across the major direction.
    for (int o = lowOffset; o < lowOffset + pen; ++o) {
      if (xMajor) plot(x, y + o); else plot(x + o, y);
    }
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace zk::test::reference
