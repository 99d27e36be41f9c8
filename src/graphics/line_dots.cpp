#include "graphics/line_dots.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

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
    // The stride in a local: a byte written could be the view, for all the
    // compiler knows, and it would read it again after each.
    const std::ptrdiff_t stride = Page.BytesPerRow;
    std::uint8_t* p = Page.Bits + a * stride + (c >> 3);
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (c & 7));
    if (Pen) {
      for (Dot r = a; r <= b; ++r, p += stride) *p |= mask;
    } else {
      const std::uint8_t clear = static_cast<std::uint8_t>(~mask);
      for (Dot r = a; r <= b; ++r, p += stride) *p &= clear;
    }
  }
};

// The nominal width in whole dots, then corrected for diagonals.
Dot UncorrectedWidth(double w) { return RoundDot(Trunc(std::min(w, 8.0))); }

Dot NominalWidth(double w, double major, double minor) { return DiagonalWidth(UncorrectedWidth(w), major, minor); }

// One horizontal span per row. Round is RoundDot, or RoundNearDot where no
// value can reach the clamp: the dots are the same.
template <Dot (*Round)(double)>
void SteepRows(const PageTarget& t, double c1, double r1, double r2, double m, double h, Dot n) {
  const Dot first = std::max(RoundDot(r1), t.RowFirst);
  Dot last = RoundDot(r2);
  if (last >= t.RowLast) last = t.RowLast - 1;
  if (first > last) return;
  const Dot maxCol = t.Page.Width - 1;

  if (m == 0) {
    // A vertical line: every row has the same centre, so the same span, and
    // neither end loses dots.
    const double centre = (static_cast<double>(first) - r1) * m + c1;
    const Dot k = Round(centre);
    Dot a = Round(centre - h), b = Round(centre + h);
    if (b - a > n) {
      if (a + b < 2 * k) ++a; else --b;
    }
    a = std::max<Dot>(a, 0);
    b = std::min(b, maxCol);
    for (Dot j = 1; b - a - 2 * j >= 0 && first - j >= t.RowFirst; ++j)
      FillDotSpan(t.Row(first - j), a + j, b - j, t.Pen);
    for (Dot row = first; row <= last; ++row) FillDotSpan(t.Row(row), a, b, t.Pen);
    if (last != first)
      for (Dot j = 1; b - a - 2 * j >= 0 && last + j < t.RowLast; ++j)
        FillDotSpan(t.Row(last + j), a + j, b - j, t.Pen);
    return;
  }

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

  if (m == 0) {
    // A horizontal line: every column has the same span and neither end
    // loses dots, so it is filled row by row: a row of the span reaches as
    // far into the caps as their tapering lets it.
    const double centre = (static_cast<double>(first) - c1) * m + r1;
    const Dot k = Round(centre);
    Dot a = Round(centre - h), b = Round(centre + h);
    if (b - a > n) {
      if (a + b < 2 * k) ++a; else --b;
    }
    const Dot top = std::max(a, t.RowFirst), bottom = std::min(b, t.RowLast - 1);
    for (Dot row = top; row <= bottom; ++row) {
      const Dot cap = std::min(row - a, b - row);
      const Dot left = std::min(cap, first);
      const Dot right = last != first ? std::min(cap, width - 1 - last) : 0;
      FillDotSpan(t.Row(row), first - left, last + right, t.Pen);
    }
    return;
  }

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

static_assert(DotLineRun::kShortRoadLimit <= kOldColumnLimit, "the short road needs no clipping");

namespace {

constexpr double kShortRoadMaxWidth = 1000;

// The span a..b of the row at p and its cap, which tapers by a dot on each
// side a row towards smaller rows (step < 0) or larger ones, over at most
// capRows rows: as SteepRows fills them.
void FillCappedSpan(std::uint8_t* p, Dot a, Dot b, bool pen, std::ptrdiff_t step, Dot capRows) {
  FillDotSpan(p, a, b, pen);
  for (Dot j = 1; b - a - 2 * j >= 0 && j <= capRows; ++j) FillDotSpan(p + j * step, a + j, b - j, pen);
}

// Two neighbouring bytes of a row as one word: a mask of 16 dots (the first
// in bit 15) in the order the bytes lie in memory, and the word combined with
// it in place.
constexpr std::uint16_t InMemoryOrder(unsigned mask) {
  const auto m = static_cast<std::uint16_t>(mask);
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::uint16_t>((m >> 8) | (m << 8));
  else
    return m;
}
[[gnu::always_inline]] inline void SetWord(std::uint8_t* p, std::uint16_t mask) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  v = static_cast<std::uint16_t>(v | mask);
  std::memcpy(p, &v, 2);
}
[[gnu::always_inline]] inline void ClearWord(std::uint8_t* p, std::uint16_t mask) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  v = static_cast<std::uint16_t>(v & ~mask);
  std::memcpy(p, &v, 2);
}

// A span of dots o .. o + length - 1 of 16 (length 0..7) and its cap of three
// rows, each a dot less on either side than the one before, in memory order.
struct ShortSpanMasks {
  std::uint16_t Rows[8][8][4];
};
constexpr ShortSpanMasks kShortSpanMasks = [] {
  ShortSpanMasks t{};
  for (unsigned o = 0; o < 8; ++o)
    for (unsigned length = 1; length < 8; ++length) {
      unsigned m = ((1u << length) - 1) << (16 - o - length);
      for (int j = 0; j < 4; ++j) {
        t.Rows[o][length][j] = InMemoryOrder(m);
        m = m & (m << 1) & (m >> 1);
      }
    }
  return t;
}();

// The same for the short lines of a curve. A span of at most seven dots
// lies in the 16 dots from a's byte on, and its cap is at most three rows:
// with those rows writable and the second byte in the row, all four rows are
// combined with their two bytes at once (the bytes a row leaves clear change
// nothing).
[[gnu::always_inline]] inline void FillShortCappedSpan(std::uint8_t* row, Dot a, Dot b, bool pen,
                                                       std::ptrdiff_t bytesPerRow, std::ptrdiff_t step,
                                                       Dot capRows) {
  // An empty span (b = a - 1) goes the short way too, and changes nothing.
  const Dot length = b - a + 1;
  if (static_cast<std::uint64_t>(length) > 7 || capRows < 3 || (a >> 3) + 1 >= bytesPerRow) {
    FillCappedSpan(row, a, b, pen, step, capRows);
    return;
  }
  std::uint8_t* p = row + (a >> 3);
  const std::uint16_t* m = kShortSpanMasks.Rows[a & 7][length];
  if (pen) {
    SetWord(p, m[0]);
    SetWord(p + step, m[1]);
    SetWord(p + 2 * step, m[2]);
    SetWord(p + 3 * step, m[3]);
  } else {
    ClearWord(p, m[0]);
    ClearWord(p + step, m[1]);
    ClearWord(p + 2 * step, m[2]);
    ClearWord(p + 3 * step, m[3]);
  }
}

// A span a..b of the row without a cap, two bytes at once when that is all it is.
[[gnu::always_inline]] inline void FillShortSpan(std::uint8_t* row, Dot a, Dot b, bool pen,
                                                 std::ptrdiff_t bytesPerRow) {
  const Dot length = b - a + 1;
  if (static_cast<std::uint64_t>(length - 1) > 6 || (a >> 3) + 1 >= bytesPerRow) {
    FillDotSpan(row, a, b, pen);
    return;
  }
  std::uint8_t* p = row + (a >> 3);
  const std::uint16_t m = kShortSpanMasks.Rows[a & 7][length][0];
  if (pen)
    SetWord(p, m);
  else
    ClearWord(p, m);
}

// Steep lines with at most this many rows between their ends draw those rows
// one by one.
constexpr Dot kFewRowsBetween = 4;
// Spans of half width up to this have at most seven dots: a span's ends round
// from its centre less and plus the half width, at most 2 h + 1 apart.
constexpr double kShortSpanHalfWidth = 2.49;

// The spans of the rows first + 1 .. last - 1 of a steep line as
// DotLineRun::ShortSteep works them out, for a line whose half width is at
// most kShortSpanHalfWidth and whose spans there all lie between dot 0 and the
// start of the row's last byte: no clamp is needed and each span is two bytes
// combined with a mask.
template <bool Pen>
[[gnu::always_inline]] inline void ShortSpansBetween(std::uint8_t* bits, std::ptrdiff_t stride, Dot first, Dot last,
                                                     double c1, double r1, double m, double h, Dot n) {
  const auto fill = [&](Dot row, std::uint32_t at, std::uint32_t index) {
    const std::uint16_t mask = (&kShortSpanMasks.Rows[0][0][0])[index];
    if constexpr (Pen)
      SetWord(bits + row * stride + at, mask);
    else
      ClearWord(bits + row * stride + at, mask);
  };
  Dot row = first + 1;
  // Four rows at once: the same operations on each, so the same values.
  using Doubles = double __attribute__((vector_size(32)));
  using Ints = std::int32_t __attribute__((vector_size(16)));
  constexpr double kShift = 6755399441055744.0;  // as RoundHalfEvenSmall
  const Ints narrowAbove = Ints{} + static_cast<std::int32_t>(n);
  Doubles rows = Doubles{0, 1, 2, 3} + static_cast<double>(row);
  for (; row < last; row += 4, rows += 4) {
    const Doubles centre = (rows - r1) * m + c1;
    const Ints k = __builtin_convertvector((centre + kShift) - kShift, Ints);
    Ints a = __builtin_convertvector(((centre - h) + kShift) - kShift, Ints);
    Ints b = __builtin_convertvector(((centre + h) + kShift) - kShift, Ints);
    // All ones where true.
    const Ints narrow = (b - a) > narrowAbove, fromLeft = narrow & ((a + b) < (k + k));
    a -= fromLeft;
    b += narrow & ~fromLeft;
    // The mask's place in kShortSpanMasks (rows of four words, eight lengths a
    // dot offset) and the span's first byte. The last four may reach past the
    // rows between: those are left out.
    const Ints index = (((a & 7) << 3) + (b - a + 1)) << 2, at = a >> 3;
    const int count = static_cast<int>(std::min<Dot>(4, last - row));
    for (int i = 0; i < count; ++i) fill(row + i, static_cast<std::uint32_t>(at[i]), static_cast<std::uint32_t>(index[i]));
  }
}

// A short shallow line's end column with its cap, row by row: the rows
// a .. a + 6 of the 16 dots from a byte on, for a column at dot o of them
// (3..10 with the cap to its left, 0..7 with the cap to its right) and rows
// a..a+length-1 (1..7). Row i reaches min(i, length - 1 - i) dots into the cap.
struct ColumnStacks {
  std::array<std::uint16_t, 7> Rows[2][11][8];
};
constexpr ColumnStacks kColumnStacks = [] {
  ColumnStacks t{};
  for (int right = 0; right < 2; ++right)
    for (int o = 0; o < 11; ++o)
      for (int length = 1; length < 8; ++length)
        for (int i = 0; i < length; ++i) {
          const int w = std::min(i, length - 1 - i) + 1;  // dots of the row, the column's included
          const int leftmost = right ? o : o - w + 1;
          if (leftmost < 0 || leftmost + w > 16) continue;  // not a window this column uses
          t.Rows[right][o][length][static_cast<std::size_t>(i)] =
              InMemoryOrder(((1u << w) - 1) << (16 - leftmost - w));
        }
  return t;
}();

// Seven rows of two bytes combined with their masks (the bytes at p, p +
// stride, ...; masks in memory order): set where pen, else cleared.
[[gnu::always_inline]] inline void CombineSevenRows(std::uint8_t* p, std::ptrdiff_t stride,
                                                    const std::array<std::uint16_t, 7>& masks, bool pen) {
  if (pen) {
    for (int i = 0; i < 7; ++i) SetWord(p + i * stride, masks[static_cast<std::size_t>(i)]);
  } else {
    for (int i = 0; i < 7; ++i) ClearWord(p + i * stride, masks[static_cast<std::size_t>(i)]);
  }
}

// Column col's rows a..b and its cap of columns to the left (toRight false) or
// the right, each a row shorter at both ends, as far as capColumns; the rows
// kept to rowFirst..rowLast - 1. Row by row: a row reaches into the cap as
// far as the tapering lets it.
void FillShallowEndByRows(std::uint8_t* bits, std::ptrdiff_t stride, bool pen, Dot rowFirst, Dot rowLast,
                          Dot col, Dot a, Dot b, bool toRight, Dot capColumns) {
  const Dot top = std::max(a, rowFirst), bottom = std::min(b, rowLast - 1);
  for (Dot row = top; row <= bottom; ++row) {
    const Dot cap = std::min({row - a, b - row, capColumns});
    if (toRight)
      FillShortSpan(bits + row * stride, col, col + cap, pen, stride);
    else
      FillShortSpan(bits + row * stride, col - cap, col, pen, stride);
  }
}

// The same, the usual case at once: at most seven rows, all writable, a cap
// of at most three columns that the page has, and the window's second byte
// in the row. The seven rows are written whole; those the stack leaves clear
// change nothing.
[[gnu::always_inline]] inline void FillShallowEnd(std::uint8_t* bits, std::ptrdiff_t stride, bool pen,
                                                  Dot rowFirst, Dot rowLast, Dot col, Dot a, Dot b,
                                                  bool toRight, Dot capColumns) {
  const Dot length = b - a + 1;
  const Dot window = toRight ? col >> 3 : (col - 3) >> 3;
  if (length >= 1 && length <= 7 && a >= rowFirst && a + 6 < rowLast && capColumns >= 3 && window + 1 < stride) {
    CombineSevenRows(bits + a * stride + window, stride, kColumnStacks.Rows[toRight][col - 8 * window][length], pen);
    return;
  }
  FillShallowEndByRows(bits, stride, pen, rowFirst, rowLast, col, a, b, toRight, capColumns);
}

}  // namespace

DotLineRun::DotLineRun(const DotRowsView& page, int rowFirst, int rowLast, bool pen, double w)
    : page_(page),
      rowFirstArg_(rowFirst),
      rowLastArg_(rowLast),
      rowFirst_(std::clamp<Dot>(rowFirst, 0, page.Height)),
      rowLast_(std::clamp<Dot>(rowLast, 0, page.Height)),
      pen_(pen),
      w_(w),
      shortRoad_(page.Bits && page.Width > 0 && w >= 0 && w <= kShortRoadMaxWidth),
      width0_(shortRoad_ ? UncorrectedWidth(w) : 0),
      diagonalFactor_(width0_ == 2 ? 1.376 : width0_ == 3 ? 1.664 : 0),
      diagonalWidth_(width0_ + 1),
      straightWidth_(DiagonalWidth(width0_, 0, 0)),
      aboveLimit_(static_cast<double>(rowFirst_) - w),
      belowLimit_(static_cast<double>(rowLast_) + w) {}

// SteepRows for a line over a few rows, first..last as SteepRows clamps them:
// the first row with its cap above, the last with its cap below.
void DotLineRun::ShortSteep(FlushTarget& t, const Short& l) {
  std::uint8_t* const bits = t.Bits;
  const std::ptrdiff_t stride = t.Stride;
  const bool pen = t.Pen;
  const Dot maxCol = t.Width - 1;
  const double c1 = l.C1, r1 = l.R1, m = l.M, h = l.H;
  const Dot first = l.First, last = l.Last, n = l.N;
  // The ends lose dots on the side the line leans to (left1 only at the first row).
  const Dot right = m > 0.14, left1 = m < -0.13, left2 = m < -0.14;
  const auto span = [&](Dot row, Dot& a, Dot& b) {
    const double centre = (static_cast<double>(row) - r1) * m + c1;
    const Dot k = RoundNearDot(centre);
    a = RoundNearDot(centre - h);
    b = RoundNearDot(centre + h);
    const Dot narrow = b - a > n, fromLeft = narrow & (a + b < 2 * k);
    a += fromLeft;
    b -= narrow ^ fromLeft;
    a = std::max<Dot>(a, 0);
    b = std::min(b, maxCol);
  };
  const Dot capAbove = first - t.RowFirst, capBelow = t.RowLast - 1 - last;
  Dot a, b;
  span(first, a, b);
  const Dot d1 = b - a > 1, d3 = b - a > 3;
  a += right * (d1 + d3);
  b -= left1 * d1 + left2 * d3;
  // Likewise a row's span with its cap above.
  const std::uint64_t key = StackKey(first, a, b);
  if (key != t.LastRowStack) {
    FillShortCappedSpan(bits + first * stride, a, b, pen, stride, -stride, capAbove);
    t.LastRowStack = key;
  }
  if (last == first) return;
  // The rows between the ends. A few go one by one; for more, their centres
  // lie between those of the first and the last row, as the formula is
  // monotonic in the row, and when every span there is a short one well
  // inside the row they are drawn four at a time, without the clamps.
  bool oneByOne = last - first <= kFewRowsBetween;
  if (!oneByOne) {
    const double centreFirst = (static_cast<double>(first) - r1) * m + c1;
    const double centreLast = (static_cast<double>(last) - r1) * m + c1;
    const double lowest = std::min(centreFirst, centreLast) - h, highest = std::max(centreFirst, centreLast) + h;
    oneByOne = !(h <= kShortSpanHalfWidth && lowest >= 0 &&
                 highest <= std::min(static_cast<double>(maxCol), 8.0 * static_cast<double>(stride - 1) - 1));
    if (!oneByOne) {
      if (pen)
        ShortSpansBetween<true>(bits, stride, first, last, c1, r1, m, h, n);
      else
        ShortSpansBetween<false>(bits, stride, first, last, c1, r1, m, h, n);
    }
  }
  if (oneByOne)
    for (Dot row = first + 1; row < last; ++row) {
      span(row, a, b);
      FillShortSpan(bits + row * stride, a, b, pen, stride);
    }
  span(last, a, b);
  const Dot e1 = b - a > 1, e3 = b - a > 3;
  b -= right * (e1 + e3);
  a += left2 * (e1 + e3);
  FillShortCappedSpan(bits + last * stride, a, b, pen, stride, stride, capBelow);
}
void DotLineRun::ShortShallow(FlushTarget& t, const Short& l) {
  std::uint8_t* const bits = t.Bits;
  const std::ptrdiff_t stride = t.Stride;
  const bool pen = t.Pen;
  const Dot rowFirst = t.RowFirst, rowLast = t.RowLast, width = t.Width;
  const double c1 = l.C1, r1 = l.R1, m = l.M, h = l.H;
  const Dot first = l.First, last = l.Last, n = l.N;
  const Dot right = m > 0.14, left = m < -0.14;
  const auto span = [&](Dot col, Dot& a, Dot& b) {
    const double centre = (static_cast<double>(col) - c1) * m + r1;
    const Dot k = RoundNearDot(centre);
    a = RoundNearDot(centre - h);
    b = RoundNearDot(centre + h);
    const Dot narrow = b - a > n, fromLeft = a + b < 2 * k;
    a += narrow & fromLeft;
    b -= narrow & (fromLeft ^ 1);
  };
  Dot a, b;
  span(first, a, b);
  Dot d1 = b - a > 1, d3 = b - a > 3;
  a += right * (d1 + d3);
  b -= left * (d1 + d3);
  // The same column's stack as the line before drew sets nothing new: dense
  // curves cross a column in many short lines.
  const std::uint64_t key = StackKey(first, a, b);
  if (key != t.LastColumnStack) {
    FillShallowEnd(bits, stride, pen, rowFirst, rowLast, first, a, b, false, first);
    t.LastColumnStack = key;
  }
  if (last == first) return;
  span(last, a, b);
  d1 = b - a > 1;
  d3 = b - a > 3;
  b -= right * (d1 + d3);
  a += left * (d1 + d3);
  FillShallowEnd(bits, stride, pen, rowFirst, rowLast, last, a, b, true, width - 1 - last);
}

void DotLineRun::DrawWhole(double c1, double r1, double c2, double r2) {
  RasterizeDots(page_, rowFirstArg_, rowLastArg_, pen_, c1, r1, c2, r2, w_);
}

void DotLineRun::DrawLongShallow(double c1, double r1, double c2, double r2, std::int64_t n) {
  ShallowLine(PageTarget{page_, rowFirst_, rowLast_, pen_}, c1, r1, c2, r2, w_, n);
}

namespace {

#ifdef ZK_TEST_HOOKS
bool baselineFlushForced = false;
#endif

#if defined(__x86_64__) && !defined(__AVX2__)
// Asked at the first flush, not at every start as the compiler's own check
// would: in a virtual machine each CPUID instruction traps, and the run time's
// constructor asks many. AVX2 needs the instructions and the operating system's
// saving of the YMM registers.
bool ProcessorHasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;  // XMM and YMM state
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}
#endif

// Whether the processor has AVX2 for FlushLinesWide (a build for AVX2
// processors has no need to ask).
bool WideFlush() {
#if defined(__x86_64__) && !defined(__AVX2__)
#ifdef ZK_TEST_HOOKS
  if (baselineFlushForced) return false;
#endif
  static const bool avx2 = ProcessorHasAvx2();
  return avx2;
#else
  return false;
#endif
}

}  // namespace

#ifdef ZK_TEST_HOOKS
void UseBaselineLineFlushForTests(bool baseline) { baselineFlushForced = baseline; }
bool LineFlushIsWideForTests() { return WideFlush(); }
#endif

void DotLineRun::Flush() {
  if (pendingCount_ == 0) return;
  if (WideFlush())
    FlushLinesWide();
  else
    FlushLinesBaseline();
}

void DotLineRun::FlushLinesBaseline() { FlushLines(); }

#if defined(__x86_64__) && !defined(__AVX2__)
// Without "fma": a multiply and an add stay two roundings, as in the baseline.
[[gnu::target("avx2")]]
#endif
void DotLineRun::FlushLinesWide() {
  FlushLines();
}

void DotLineRun::FlushLines() {
  FlushTarget t{page_.Bits, page_.BytesPerRow, pen_, page_.Width, rowFirst_, rowLast_, lastRowStack_, lastColumnStack_};
  const int count = pendingCount_;
  for (int i = 0; i < count; ++i) {
    const Short& l = pending_[i];
    if (l.Steep)
      ShortSteep(t, l);
    else
      ShortShallow(t, l);
  }
  lastRowStack_ = t.LastRowStack;
  lastColumnStack_ = t.LastColumnStack;
  pendingCount_ = 0;
}

ScreenLineRun::ScreenLineRun(const DotRowsView& image, bool black, int penWidth)
    : image_(image),
      black_(black),
      penWidth_(penWidth),
      onePixelPen_(image.Bits && image.Width > 0 && image.Height > 0 && std::clamp(penWidth, 1, 8) == 1),
      maxColumn_(image.Width - 1 + (0.5 - 1e-9)),
      maxRow_(image.Height - 1 + (0.5 - 1e-9)) {}

void DrawScreenDots(const DotRowsView& image, bool black, int penWidth, double col1,
                    double row1, double col2, double row2) {
  if (!image.Bits || image.Width <= 0 || image.Height <= 0) return;
  if (!Usable(col1) || !Usable(row1) || !Usable(col2) || !Usable(row2)) return;
  int x, y, x2, y2;
  if (!ClipLineToPixels(col1, row1, col2, row2, image.Width, image.Height, x, y, x2, y2)) return;

  const int pen = std::clamp(penWidth, 1, 8);
  if (pen == 1) {
    // The usual pen, and the one curves are drawn with: both clipped ends lie
    // on the image, so every pixel between them does too.
    DrawPixelLine(image, black, x, y, x2, y2);
    return;
  }

  const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
  const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
  const bool xMajor = dx >= -dy;
  const int lowOffset = -(pen - 1) / 2;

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
