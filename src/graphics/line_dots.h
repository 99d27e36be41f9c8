// The thick-line rasteriser and the screen line, in dot coordinates.
//
// These two routines know nothing of inches, orientation or the drawing state:
// DrawLineSegment (rasteriser.h) converts a line to dots and calls them. They are
// the hot loops of all drawing, so they allocate nothing and write whole bytes
// where a span allows.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/numbers.h"

namespace zk {

// 1-bit rows of contiguous bytes: dot d of a row is bit 7 - d % 8 of byte d / 8.
struct DotRowsView {
  std::uint8_t* Bits = nullptr;
  std::ptrdiff_t BytesPerRow = 0;
  int Width = 0;   // dots in a row
  int Height = 0;  // rows
};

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

// The page's thick line from (c1, r1) to (c2, r2) in page dots (columns, rows of
// the portrait page), w dots wide. Pen 1 sets dots (black), 0 clears them. Only
// rows rowFirst .. rowLast - 1 are written. Non-finite input draws nothing; a
// segment reaching far beyond the page is clipped to it first, so every segment
// draws what lies on the page.
void RasterizeDots(const DotRowsView& page, int rowFirst, int rowLast, bool pen,
                   double c1, double r1, double c2, double r2, double w);

// The screen line from (col1, row1) to (col2, row2) in screen pixels, before
// rounding: clipped to the image, rounded, then drawn with both end pixels and a
// pen of penWidth (1, or 2 for the heavy codes) pixels. The screen image has
// inverted polarity: black clears a bit, white sets it.
void DrawScreenDots(const DotRowsView& image, bool black, int penWidth,
                    double col1, double row1, double col2, double row2);

// The 1-pixel screen line from pixel (x, y) to (x2, y2), both on the image,
// with both end pixels; black clears bits.
[[gnu::always_inline]] inline void DrawPixelLine(const DotRowsView& image, bool black, int x, int y, int x2, int y2) {
  std::uint8_t* const bits = image.Bits;
  const std::ptrdiff_t stride = image.BytesPerRow;
  const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
  const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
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

// A nominal width n in whole dots corrected for a diagonal: its spans are
// measured along the minor axis, so thin lines get one dot more and thick ones
// are never narrowed.
inline std::int64_t DiagonalWidth(std::int64_t n, double major, double minor) {
  if (n == 2 && 1.376 * minor > major) return 3;
  if (n == 3 && 1.664 * minor > major) return 4;
  return n > 3 ? 2048 : n;
}

#ifdef ZK_TEST_HOOKS
// DotLineRun's flush compiled for any x86-64 processor even where AVX2 is
// there, so that the differential checks walk both (false: as the processor
// allows).
void UseBaselineLineFlushForTests(bool baseline);
// Whether the flush takes its AVX2 version, as the processor allows.
bool LineFlushIsWideForTests();
#endif

// Thick lines of one pen and width after one another, each drawn exactly as
// RasterizeDots draws it: the road of a curve's many short segments. What
// RasterizeDots checks for every line is settled once for the run, and a line
// whose rounded ends lie on a few rows (or on one or two columns) of dots takes
// a short road to its spans. Only the run may write the page while it has
// lines pending.
class DotLineRun {
 public:
  DotLineRun(const DotRowsView& page, int rowFirst, int rowLast, bool pen, double w);
  DotLineRun(const DotLineRun&) = delete;
  DotLineRun& operator=(const DotLineRun&) = delete;
  ~DotLineRun() { Flush(); }
  // Short lines may reach the page only at the next Flush (the order of one
  // pen's dots does not matter), which the run's end does too. Inline: a
  // curve draws one for every pair of points.
  [[gnu::always_inline]] void Line(double c1, double r1, double c2, double r2) {
    // The short road takes what RasterizeDots would neither refuse nor clip
    // (the sum is false for a NaN too).
    if (!shortRoad_ || !(std::fabs(c1) + std::fabs(c2) + std::fabs(r1) + std::fabs(r2) <= kShortRoadLimit)) {
      DrawWhole(c1, r1, c2, r2);
      return;
    }
    ShortRoadLine(c1, r1, c2, r2);
  }
  // Whether the run takes the short road at all.
  bool ShortRoad() const { return shortRoad_; }
  // Line for ends known to be finite with the sum of their magnitudes within
  // kShortRoadLimit, in a run with the short road.
  [[gnu::always_inline]] void ShortRoadLine(double c1, double r1, double c2, double r2) {
    if (r1 < aboveLimit_ && r2 < aboveLimit_) return;
    if (r1 > belowLimit_ && r2 > belowLimit_) return;
    const double adx = std::fabs(c2 - c1), ady = std::fabs(r2 - r1);
    Short& l = pending_[pendingCount_];
    if (ady >= adx) {
      const std::int64_t n = CorrectedWidth(ady, adx);
      if (r2 < r1) {
        std::swap(c1, c2);
        std::swap(r1, r2);
      }
      const std::int64_t first = std::max(RoundNear(r1), rowFirst_);
      const std::int64_t last = std::min(RoundNear(r2), rowLast_ - 1);
      if (first > last) return;
      l.M = r2 - r1 > 0 ? (c2 - c1) / (r2 - r1) : 0;
      l.First = first;
      l.Last = last;
      l.N = n;
      l.Steep = true;
    } else {
      const std::int64_t n = CorrectedWidth(adx, ady);
      if (c2 < c1) {
        std::swap(c1, c2);
        std::swap(r1, r2);
      }
      const std::int64_t first = std::max<std::int64_t>(RoundNear(c1), 0);
      const std::int64_t last = std::min<std::int64_t>(RoundNear(c2), page_.Width - 1);
      if (first > last) return;
      if (last - first > 1) {
        DrawLongShallow(c1, r1, c2, r2, n);
        return;
      }
      l.M = r2 != r1 ? (r2 - r1) / (c2 - c1) : 0;
      l.First = first;
      l.Last = last;
      l.N = n;
      l.Steep = false;
    }
    l.C1 = c1;
    l.R1 = r1;
    l.H = 0.5 * w_ * std::sqrt(l.M * l.M + 1);
    if (++pendingCount_ == kPending) Flush();
  }
  void Flush();

  // Ends this near the page keep every sum of the short road far inside the
  // range of RoundNear, and need no clipping.
  static constexpr double kShortRoadLimit = 30000;
  // Shallow lines of more than two columns are drawn whole at once; steep
  // lines of any length wait for the flush.

 private:
  static std::int64_t RoundNear(double x) { return RoundHalfEvenSmall(x); }
  // The nominal width corrected for diagonals, as RasterizeDots does it.
  // DiagonalWidth(width0_, major, minor) with its choice of width made once.
  std::int64_t CorrectedWidth(double major, double minor) const {
    return diagonalFactor_ * minor > major ? diagonalWidth_ : straightWidth_;
  }
  void DrawWhole(double c1, double r1, double c2, double r2);
  void DrawLongShallow(double c1, double r1, double c2, double r2, std::int64_t n);

  // A short line worked out as far as its slope and half width, which take
  // long to compute: several lines at once let the processor overlap them.
  struct Short {
    double C1, R1, M, H;  // the start (the upper or the left end), the slope, the half width
    std::int64_t First, Last, N;  // its rows (steep) or columns, the nominal width
    bool Steep;
  };
  // What a flush draws with, in locals for all its lines: every byte
  // written could otherwise be this object, for all the compiler knows, and
  // it would read the members again after each.
  struct FlushTarget {
    std::uint8_t* Bits;
    std::ptrdiff_t Stride;
    bool Pen;
    std::int64_t Width, RowFirst, RowLast;
    std::uint64_t LastRowStack, LastColumnStack;
  };
  // Inline into Flush alone, which draws them one after another.
  [[gnu::always_inline]] static inline void ShortSteep(FlushTarget& t, const Short& line);
  [[gnu::always_inline]] static inline void ShortShallow(FlushTarget& t, const Short& line);
  // Flush's lines, compiled twice: for any x86-64 processor, and for those
  // with AVX2, whose four doubles at once (the steep lines' rows between their
  // ends) are one instruction rather than two. The same operations on the
  // same doubles either way (no fused multiply-add), so the same dots.
  [[gnu::always_inline]] inline void FlushLines();
  void FlushLinesBaseline();
  void FlushLinesWide();

  DotRowsView page_;
  int rowFirstArg_, rowLastArg_;
  std::int64_t rowFirst_, rowLast_;  // the rows that exist and may be written
  bool pen_;
  double w_;
  bool shortRoad_;       // w allows the short road at all
  std::int64_t width0_;  // the nominal width before the diagonal correction
  // A line whose minor extent times the factor exceeds its major one has the
  // diagonal width, others the straight one (a factor of 0 widens none).
  double diagonalFactor_;
  std::int64_t diagonalWidth_, straightWidth_;
  double aboveLimit_, belowLimit_;  // lines wholly beyond these rows draw nothing
  static constexpr int kPending = 32;
  Short pending_[kPending];
  int pendingCount_ = 0;
  // The dots of a short line's first row with its cap above (first column
  // with its cap to the left) follow from the row (column) and the span
  // there: the last of each drawn, which the pen's dots keep, so that the
  // same again is not drawn again. Rows, columns and spans of the short road
  // lie well within 21 bits.
  static std::uint64_t StackKey(std::int64_t where, std::int64_t a, std::int64_t b) {
    return (static_cast<std::uint64_t>(where) << 42) ^ ((static_cast<std::uint64_t>(a) & 0x1FFFFF) << 21) ^
           (static_cast<std::uint64_t>(b) & 0x1FFFFF);
  }
  std::uint64_t lastRowStack_ = ~std::uint64_t{0}, lastColumnStack_ = ~std::uint64_t{0};
};

// Screen lines of one colour and pen width after one another, each drawn
// exactly as DrawScreenDots draws it; a line of a 1-pixel pen with both ends
// on the image is drawn between their pixels at once, and one whose ends round
// to one pixel or to two neighbours sets those pixels alone.
class ScreenLineRun {
 public:
  // Where the run stands: the end of the line before (at first no point at
  // all), whether clipping keeps it and its pixel, and a pixel it has drawn.
  // A loop of lines may keep a copy in locals and hand it back.
  struct End {
    double Col = std::numeric_limits<double>::quiet_NaN(), Row = Col;
    bool Inside = false;
    int X = 0, Y = 0;
    int PlottedX = -1, PlottedY = -1;
    // With the end's pixel drawn: the box of the points inside the clip box
    // that round to it, open (NaN, so empty, otherwise). A line to such a
    // point is that pixel alone.
    double CellLeft = std::numeric_limits<double>::quiet_NaN(), CellRight = 0, CellTop = 0, CellBottom = 0;
  };

  ScreenLineRun(const DotRowsView& image, bool black, int penWidth);
  void Line(double col1, double row1, double col2, double row2) {
    if (std::bit_cast<std::uint64_t>(col1) != std::bit_cast<std::uint64_t>(end_.Col) ||
        std::bit_cast<std::uint64_t>(row1) != std::bit_cast<std::uint64_t>(end_.Row))
      MoveTo(col1, row1);
    LineTo(col2, row2);
  }
  // The start of the next LineTo.
  void MoveTo(double col, double row) { MoveTo(end_, col, row); }
  // A line from the end of the one before (or the MoveTo) to (col, row).
  void LineTo(double col, double row) { LineTo(end_, col, row); }
  End& State() { return end_; }

  // The same from the end e.
  [[gnu::always_inline]] void MoveTo(End& e, double col, double row) const {
    e.Col = col;
    e.Row = row;
    e.CellLeft = std::numeric_limits<double>::quiet_NaN();
    // Inside the clip box of ClipLineToPixels, which keeps such an end as it
    // is, and its pixel there (rounding keeps it on the image).
    e.Inside = onePixelPen_ && col >= -0.5 && col <= maxColumn_ && row >= -0.5 && row <= maxRow_;
    if (e.Inside) {
      e.X = static_cast<int>(RoundHalfEvenSmall(col));
      e.Y = static_cast<int>(RoundHalfEvenSmall(row));
    }
  }
  [[gnu::always_inline]] void LineTo(End& e, double col, double row) const {
    // Dense curves stay on one pixel for many lines.
    if (col > e.CellLeft && col < e.CellRight && row > e.CellTop && row < e.CellBottom) {
      e.Col = col;
      e.Row = row;
      return;
    }
    const double col1 = e.Col, row1 = e.Row;
    const bool inside1 = e.Inside;
    const int x1 = e.X, y1 = e.Y;
    MoveTo(e, col, row);
    if (inside1 && e.Inside) {
      // Both ends inside the clip box, which keeps them and their pixels: the
      // line is drawn between those pixels, and its end's pixel is drawn.
      // Ends on one pixel or on two neighbours are just those pixels.
      if (static_cast<unsigned>(e.X - x1 + 1) <= 2 && static_cast<unsigned>(e.Y - y1 + 1) <= 2) {
        // The pixel this run drew last is set already.
        if (x1 != e.PlottedX || y1 != e.PlottedY) Plot(x1, y1);
        if (e.X != x1 || e.Y != y1) Plot(e.X, e.Y);
      } else {
        DrawPixelLine(image_, black_, x1, y1, e.X, e.Y);
      }
      e.PlottedX = e.X;
      e.PlottedY = e.Y;
      // Within half a pixel of its centre, and within the clip box, a point
      // rounds to it (ties are left to the rounding).
      e.CellLeft = e.X - 0.5;
      e.CellRight = std::min(e.X + 0.5, maxColumn_);
      e.CellTop = e.Y - 0.5;
      e.CellBottom = std::min(e.Y + 0.5, maxRow_);
      return;
    }
    DrawScreenDots(image_, black_, penWidth_, col1, row1, col, row);
  }

 private:
  void Plot(int x, int y) const {
    std::uint8_t& byte = image_.Bits[y * image_.BytesPerRow + (x >> 3)];
    const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    if (black_) byte &= static_cast<std::uint8_t>(~mask); else byte |= mask;
  }

  DotRowsView image_;
  bool black_;
  int penWidth_;
  bool onePixelPen_;
  double maxColumn_, maxRow_;  // the far edges of the clip box
  End end_;
};

}  // namespace zk
