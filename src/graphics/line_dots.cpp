#include "graphics/line_dots.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/segment_clip.h"
#include "platform/numbers.h"

namespace zk {
namespace {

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
Dot NominalWidth(double w, double major, double minor) {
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

void SteepLine(const PageTarget& t, double c1, double r1, double c2, double r2, double w,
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

void ShallowLine(const PageTarget& t, double c1, double r1, double c2, double r2, double w,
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

}  // namespace

void RasterizeDots(const DotRowsView& page, int rowFirst, int rowLast, bool pen, double c1,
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

void DrawScreenDots(const DotRowsView& image, bool black, int penWidth, double col1,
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

}  // namespace zk
