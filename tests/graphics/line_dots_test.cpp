#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "graphics/line_dots.h"
#include "graphics/dot_image.h"
#include "support/reference_line_dots.h"

namespace zk {
namespace {

using test::DotImage;
using test::FromColumnSpans;
using test::FromRowSpans;
using test::Span;

constexpr int kW = 2400, kH = 3000;

// Widths in dots of the five line codes: 300 times the single-precision table entry.
double CodeWidth(int code) {
  const float table[] = {0.00006f, 0.00336f, 0.01176f, 0.0147f, 0.021f};
  return 300.0 * static_cast<double>(table[code]);
}

DotImage Draw(double c1, double r1, double c2, double r2, double w, int rowFirst = 0,
              int rowLast = kH) {
  DotImage page(kW, kH);
  RasterizeDots(page.View(), rowFirst, rowLast, true, c1, r1, c2, r2, w);
  return page;
}

void ExpectSame(const DotImage& got, const DotImage& want) {
  EXPECT_TRUE(got.Bytes == want.Bytes) << got.Differences(want);
}

// Expected images worked out by hand from the span rules: each segment's rows or
// columns with the one-dot narrowing, the end adjustments and the tapering caps.
TEST(RasterizeDots, HorizontalLineCode2HasNarrowedSpansAndCaps) {
  std::vector<Span> cols;
  for (int c = 300; c <= 600; ++c) cols.push_back({c, 1498, 1501});
  cols.push_back({299, 1499, 1500});
  cols.push_back({601, 1499, 1500});
  ExpectSame(Draw(300, 1500, 600, 1500, CodeWidth(2)), FromColumnSpans(kW, kH, cols));
  // The direction of the segment does not matter.
  ExpectSame(Draw(600, 1500, 300, 1500, CodeWidth(2)), FromColumnSpans(kW, kH, cols));
}

TEST(RasterizeDots, VerticalLineCode2) {
  std::vector<Span> rows;
  for (int r = 1500; r <= 1800; ++r) rows.push_back({r, 298, 301});
  rows.push_back({1499, 299, 300});
  rows.push_back({1801, 299, 300});
  ExpectSame(Draw(300, 1800, 300, 1500, CodeWidth(2)), FromRowSpans(kW, kH, rows));
}

TEST(RasterizeDots, HairlineRoundsHalvesToEven) {
  // Code 0: one dot per column and no cap. Centres at .5 go to the even row.
  const int rowOf[] = {100, 100, 101, 102, 102, 102, 103, 104, 104, 104, 105};
  std::vector<Span> cols;
  for (int i = 0; i <= 10; ++i) cols.push_back({100 + i, rowOf[i], rowOf[i]});
  ExpectSame(Draw(100, 100, 110, 105, CodeWidth(0)), FromColumnSpans(kW, kH, cols));
}

TEST(RasterizeDots, SteepThinDiagonal) {
  const Span rows[] = {{200, 199, 200}, {201, 200, 201}, {202, 200, 201}, {203, 201, 202},
                       {204, 201, 202}, {205, 202, 203}, {206, 202, 203}};
  ExpectSame(Draw(200, 200, 203, 206, CodeWidth(1)),
             FromRowSpans(kW, kH, {std::begin(rows), std::end(rows)}));
}

TEST(RasterizeDots, ShallowThickDiagonalIsTrimmedAtBothEnds) {
  // Code 3: never narrowed for width; the ends lose two dots on the slope's side.
  const Span cols[] = {{999, 1001, 1001},   {1000, 1000, 1002}, {1001, 998, 1003},
                       {1002, 999, 1003},   {1003, 999, 1004},  {1004, 1000, 1004},
                       {1005, 1000, 1005},  {1006, 1001, 1005}, {1007, 1001, 1006},
                       {1008, 1002, 1006},  {1009, 1002, 1007}, {1010, 1003, 1005},
                       {1011, 1004, 1004}};
  ExpectSame(Draw(1000, 1000, 1010, 1005, CodeWidth(3)),
             FromColumnSpans(kW, kH, {std::begin(cols), std::end(cols)}));
}

TEST(RasterizeDots, SteepFirstRowTrimsAlreadyAtSlopeMinus013) {
  // m = -0.135 trims the first row (limit -0.13) but not the last (limit -0.14).
  DotImage page = Draw(2000, 2000, 1973, 2200, CodeWidth(3));
  EXPECT_EQ(page.RowRuns(1998), "");
  EXPECT_EQ(page.RowRuns(1999), "1999-2000");
  EXPECT_EQ(page.RowRuns(2000), "1998-2001");
  EXPECT_EQ(page.RowRuns(2200), "1971-1975");
  EXPECT_EQ(page.RowRuns(2201), "1972-1974");
  EXPECT_EQ(page.RowRuns(2202), "1973-1973");
  EXPECT_EQ(page.RowRuns(2203), "");
}

TEST(RasterizeDots, DiagonalOfCode2IsWidenedToFiveDots) {
  // At 45 degrees n goes from 3 to 4, so the five-dot spans are not narrowed.
  DotImage page = Draw(500, 500, 510, 510, CodeWidth(2));
  EXPECT_EQ(page.RowRuns(499), "501-501");
  EXPECT_EQ(page.RowRuns(500), "500-502");
  EXPECT_EQ(page.RowRuns(505), "503-507");
  EXPECT_EQ(page.RowRuns(510), "508-510");
  EXPECT_EQ(page.RowRuns(511), "509-509");
  // Steeper than 1.664 : 1 keeps n = 3: a five-dot span loses a dot.
  EXPECT_EQ(Draw(500, 500, 505, 510, CodeWidth(2)).RowRuns(504), "500-503");
}

TEST(RasterizeDots, ZeroLengthSegmentIsOneRowWithItsUpperCap) {
  const Span rows[] = {{500, 497, 503}, {499, 498, 502}, {498, 499, 501}, {497, 500, 500}};
  ExpectSame(Draw(500, 500, 500, 500, CodeWidth(4)),
             FromRowSpans(kW, kH, {std::begin(rows), std::end(rows)}));
}

TEST(RasterizeDots, KeepsInsideTheRowRange) {
  // Lines across the limits and caps that would reach past them.
  DotImage page(kW, kH);
  auto draw = [&](double c1, double r1, double c2, double r2, int code) {
    RasterizeDots(page.View(), 100, 200, true, c1, r1, c2, r2, CodeWidth(code));
  };
  draw(500, 50, 500, 250, 4);  // vertical through the range
  draw(600, 99, 900, 99, 4);    // horizontal just above it: its lower half shows
  draw(1000, 100, 1000, 100, 4);  // a dot on the first row: its cap would go above
  draw(1100, 199, 1100, 199, 4);
  draw(1200, 203, 1200, 203, 4);  // outside: nothing
  draw(1300, 90, 1400, 210, 3);   // shallow-ish diagonal crossing the range
  for (int r = 0; r < kH; ++r) {
    if (r < 100 || r >= 200) { ASSERT_EQ(page.RowRuns(r), "") << "row " << r; }
  }
  EXPECT_EQ(page.RowRuns(100).substr(0, 7), "497-503");
  EXPECT_EQ(page.ColumnRuns(700), "100-102");
  EXPECT_EQ(page.ColumnRuns(1000), "100-100");
  EXPECT_EQ(page.ColumnRuns(1100), "196-199");  // its cap goes up
  EXPECT_EQ(page.ColumnRuns(1200), "");
}

TEST(RasterizeDots, LinesBeyondTheirWidthAboveOrBelowDrawNothing) {
  const double w = CodeWidth(2);
  EXPECT_EQ(Draw(100, -w - 0.1, 2000, -w - 5, w).Count(), 0);
  EXPECT_EQ(Draw(100, kH + w + 0.1, 900, kH + 40, w).Count(), 0);
  EXPECT_EQ(Draw(50000, 100, 60000, 200, w).Count(), 0);  // far to the right
  // Just inside the width the line still leaves its edge on the page.
  EXPECT_GT(Draw(100, -1.0, 2000, -1.0, w).Count(), 0);
}

TEST(RasterizeDots, ErasePenClearsOnlyTheLine) {
  DotImage black(kW, kH, 0xFF);
  RasterizeDots(black.View(), 0, kH, false, 300, 1500, 600, 1500, CodeWidth(2));
  DotImage line = Draw(300, 1500, 600, 1500, CodeWidth(2));
  for (auto& b : line.Bytes) b = static_cast<std::uint8_t>(~b);
  ExpectSame(black, line);
  DotImage white(kW, kH);
  RasterizeDots(white.View(), 0, kH, false, 300, 1500, 600, 1500, CodeWidth(2));
  EXPECT_EQ(white.Count(), 0);
}

TEST(RasterizeDots, LongSpansFillWholeBytesExactly) {
  // Spans of a steep thick line that start and end inside bytes and cover many.
  DotImage page(kW, kH);
  RasterizeDots(page.View(), 0, kH, true, 1203, 10, 1203, 20, 61.0);
  EXPECT_EQ(page.RowRuns(15), "1172-1234");  // 1172.5 and 1233.5 round to even
  RasterizeDots(page.View(), 0, kH, false, 1205, 15, 1205, 15, 10.0);
  EXPECT_EQ(page.RowRuns(15), "1172-1199 1211-1234");
  RasterizeDots(page.View(), 0, kH, true, 0, 40, 0, 40, 20000.0);  // clipped at both sides
  EXPECT_EQ(page.RowRuns(40), "0-2399");
}

TEST(RasterizeDots, FarEndIsClippedNotDropped) {
  // A horizontal line running far off the right edge draws like one ending just past it.
  const double w = CodeWidth(2);
  ExpectSame(Draw(300, 1500, 45000, 1500, w), Draw(300, 1500, 2550, 1500, w));
  ExpectSame(Draw(-90000, 1500, 300, 1500, w), Draw(-150, 1500, 300, 1500, w));
  // A slope of 1/2 on whole dots: the far and the near form give the same dots.
  ExpectSame(Draw(1000, 1000, 61000, 31000, CodeWidth(3)),
             Draw(1000, 1000, 3000, 2000, CodeWidth(3)));
  ExpectSame(Draw(1000, 1000, -59000, -29000, CodeWidth(3)),
             Draw(1000, 1000, -1000, 0, CodeWidth(3)));
  // Both ends far away, the line still crosses the page.
  DotImage across = Draw(-1e7, 2000, 1e7, 2000, w);
  EXPECT_EQ(across.RowRuns(1998), "0-2399");
  EXPECT_EQ(across.RowRuns(2001), "0-2399");
}

TEST(RasterizeDots, NonFiniteAndHugeInputIsHarmless) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double bad[] = {nan, inf, -inf};
  for (double v : bad) {
    EXPECT_EQ(Draw(v, 10, 20, 30, 3).Count(), 0);
    EXPECT_EQ(Draw(10, v, 20, 30, 3).Count(), 0);
    EXPECT_EQ(Draw(10, 10, v, 30, 3).Count(), 0);
    EXPECT_EQ(Draw(10, 10, 20, v, 3).Count(), 0);
    EXPECT_EQ(Draw(10, 10, 20, 30, v).Count(), 0);
  }
  // Huge but finite values must not overflow anything (run under the sanitizers).
  DotImage steep = Draw(100, -1e12, 110, 1e12, CodeWidth(2));
  EXPECT_EQ(steep.RowRuns(0), "103-106");
  EXPECT_EQ(steep.RowRuns(kH - 1), "103-106");
  EXPECT_GT(Draw(1e12, 1e12, -1e12, -1e12, 3).Count(), 2000);  // the diagonal
  Draw(1e90, 1e90, -1e90, -1e90, 3);  // no precision left, but no overflow either
  EXPECT_EQ(Draw(1e300, 1e300, -1e300, -1e300, 3).Count(), 0);  // beyond any sense: refused
  Draw(1e99, 1e99, -1e99, -1e99, 1e99);  // covers the page; no overflow
  Draw(5, 5, 5, 5, -50);                 // a negative width draws nothing
}

TEST(DrawScreenDots, ClipsTheEndInsteadOfClampingIt) {
  DotImage screen(800, 1000, 0xFF);
  DrawScreenDots(screen.View(), true, 1, 700, 500, 2000, 400);
  EXPECT_FALSE(screen.Bit(799, 492));  // black: where the line leaves the image
  EXPECT_TRUE(screen.Bit(799, 400));
  EXPECT_FALSE(screen.Bit(700, 500));
  // A far start is clipped too.
  DotImage other(800, 1000, 0xFF);
  DrawScreenDots(other.View(), true, 1, -5000, 300, 400, 300);
  EXPECT_EQ(other.RowRuns(300, false), "0-400");
}

TEST(DrawScreenDots, KeepsWhatRoundsOntoTheEdgePixels) {
  // Ends less than half a pixel outside the image round onto its edge, as they
  // would unclipped; the page draws such lines at its edge too.
  DotImage screen(800, 1000, 0xFF);
  DrawScreenDots(screen.View(), true, 1, -0.3, 10, -0.3, 20);
  EXPECT_EQ(screen.ColumnRuns(0, false), "10-20");
  DrawScreenDots(screen.View(), true, 1, 100, 999.4, 200, 999.4);
  EXPECT_EQ(screen.RowRuns(999, false), "100-200");
  DrawScreenDots(screen.View(), true, 1, 799.5, 30, 799.5, 40);  // rounds to 800: off the image
  DrawScreenDots(screen.View(), true, 1, -0.6, 30, -0.6, 40);   // rounds to -1
  EXPECT_EQ(screen.Count(false), 11 + 101);
}

TEST(DrawScreenDots, DrawsBothEndsWithThePenWidthAndColour) {
  DotImage screen(800, 1000, 0xFF);
  DrawScreenDots(screen.View(), true, 1, 10.4, 20, 14.6, 20);
  EXPECT_EQ(screen.RowRuns(20, false), "10-15");
  DrawScreenDots(screen.View(), true, 2, 30, 40, 30, 45);  // steep: widens to the right
  EXPECT_EQ(screen.ColumnRuns(30, false), "40-45");
  EXPECT_EQ(screen.ColumnRuns(31, false), "40-45");
  DrawScreenDots(screen.View(), false, 1, 30, 42, 31, 42);  // white over it
  EXPECT_EQ(screen.ColumnRuns(30, false), "40-41 43-45");
  DrawScreenDots(screen.View(), true, 1, 5, 5, 5, 5);  // a single pixel
  EXPECT_FALSE(screen.Bit(5, 5));
  // Width 2 at the bottom edge stays inside the image.
  DrawScreenDots(screen.View(), true, 2, 100, 999, 200, 999);
  EXPECT_EQ(screen.RowRuns(999, false), "100-200");
}

TEST(DrawScreenDots, RefusesNonFiniteEnds) {
  DotImage screen(800, 1000, 0xFF);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DrawScreenDots(screen.View(), true, 1, nan, 0, 10, 10);
  DrawScreenDots(screen.View(), true, 1, 0, 0, std::numeric_limits<double>::infinity(), 10);
  DrawScreenDots(screen.View(), true, 1, 1e12, 5e11, -1e12, -5e11);  // finite: slope 1/2 through 0
  EXPECT_EQ(screen.Count(false), 800);
}

// --- The faster roads against the plain rasteriser ------------------------------

// Lines as a dense curve and the rest of a drawing give them: mostly steps of
// less than a dot (or, steep, of a dot or two across and up to 40 rows up or
// down, as a curve swinging across the page gives them), with straight and
// zero-length steps, jumps (some to the edges of the writable rows, where caps
// are cut), ends off the image and far beyond it, and now and then an end
// that is not finite.
class LineWalk {
 public:
  LineWalk(unsigned seed, double width, double height, double edge1 = 0, double edge2 = 0, bool steep = false)
      : rng_(seed), width_(width), height_(height), edge1_(edge1), edge2_(edge2), steep_(steep) {
    x_ = Uniform(0, width_);
    y_ = Uniform(0, height_);
  }
  // The next segment from the current point.
  void Next(double& x1, double& y1, double& x2, double& y2) {
    x1 = x_;
    y1 = y_;
    const int kind = static_cast<int>(rng_() % 100);
    if (kind < 60 && steep_) {
      x_ += Uniform(-2, 2);
      y_ += Uniform(-1, 1) * Uniform(0, 40);
    } else if (kind < 60) {  // a sub-dot step of a dense curve
      x_ += Uniform(-0.7, 0.7);
      y_ += Uniform(-0.7, 0.7);
    } else if (kind < 70) {  // one to a few dots
      x_ += Uniform(-4, 4);
      y_ += Uniform(-4, 4);
    } else if (kind < 76) {  // straight across, or straight down
      (rng_() % 2 ? x_ : y_) += Uniform(-30, 30);
    } else if (kind < 80) {  // on the spot; or onto a half-dot, where rounding ties
    } else if (kind < 84) {
      x_ = std::round(x_ * 2) / 2;
      y_ = std::round(y_ * 2) / 2;
    } else if (kind < 85) {  // a jump somewhere on the image or near it
      x_ = Uniform(-10, width_ + 10);
      y_ = Uniform(-10, height_ + 10);
    } else if (kind < 92) {  // a jump to the first or the last writable rows
      x_ = Uniform(-10, width_ + 10);
      y_ = (rng_() % 2 ? edge1_ : edge2_) + Uniform(-5, 5);
    } else if (kind < 96) {  // off the image, a little or far
      x_ = Uniform(-60000, 60000);
      y_ = Uniform(-60000, 60000);
      if (rng_() % 2) x_ = Uniform(-40, width_ + 40);
    } else if (kind < 98) {
      x_ = rng_() % 2 ? std::numeric_limits<double>::quiet_NaN() : 1e200;
    } else {
      x_ = Uniform(0, width_);
      y_ = Uniform(0, height_);
    }
    x2 = x_;
    y2 = y_;
    if (!std::isfinite(x_) || std::fabs(x_) > 1e6) {
      x_ = Uniform(0, width_);  // start afresh after an unusable end
      y_ = Uniform(0, height_);
    }
  }
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  std::mt19937& Rng() { return rng_; }

 private:
  std::mt19937 rng_;
  double width_, height_, edge1_, edge2_;
  bool steep_;
  double x_, y_;
};

// The flush asks the processor itself, and must find AVX2 exactly where the
// compiler's own check does: a wrong yes would stop the program on an older one.
TEST(DotLineRun, TakesTheWideFlushWhereTheProcessorHasAvx2) {
#if defined(__x86_64__) && !defined(__AVX2__)
  EXPECT_EQ(LineFlushIsWideForTests(), __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_FALSE(LineFlushIsWideForTests());
#endif
}

// Each line of a walk drawn by the run and by the plain rasteriser, the
// images compared after every line; the flush as the processor allows and
// as any x86-64 processor has it.
TEST(DotLineRun, DrawsTheDotsOfThePlainRasteriser) {
  constexpr int kWidth = 320, kHeight = 240;
  const double widths[] = {CodeWidth(0), CodeWidth(1), CodeWidth(2), CodeWidth(3), CodeWidth(4),
                           0,           2.0,          7.9,          -1,           2000};
  struct BaselineFlush {
    ~BaselineFlush() { UseBaselineLineFlushForTests(false); }
  } restore;
  for (unsigned k = 0; k < 120; ++k) {
    const unsigned trial = k % 60;
    UseBaselineLineFlushForTests(k >= 60);
    SCOPED_TRACE(k >= 60 ? "baseline flush" : "the processor's flush");
    std::mt19937 pick(trial);
    const int rowFirst = trial % 4 == 0 ? static_cast<int>(pick() % 100) - 5 : 0;
    const int rowLast = trial % 4 == 0 ? kHeight + 5 - static_cast<int>(pick() % 100) : kHeight;
    LineWalk walk(trial, kWidth, kHeight, rowFirst, rowLast, trial % 4 == 1);
    const double w = trial < 40 ? widths[trial % 10] : walk.Uniform(0, 12);
    const bool pen = trial % 3 != 0;
    // The clearing pen works on a random page.
    DotImage got(kWidth, kHeight), want(kWidth, kHeight);
    if (!pen)
      for (auto& b : got.Bytes) b = static_cast<std::uint8_t>(walk.Rng()());
    want.Bytes = got.Bytes;
    {
      DotLineRun run(got.View(), rowFirst, rowLast, pen, w);
      for (int i = 0; i < 400; ++i) {
        double x1, y1, x2, y2;
        walk.Next(x1, y1, x2, y2);
        run.Line(x1, y1, x2, y2);
        test::reference::RasterizeDots(want.View(), rowFirst, rowLast, pen, x1, y1, x2, y2, w);
        // Lines may wait for a flush: odd trials flush and compare after each
        // line, even ones leave it to the run and its end.
        if (trial % 2 == 0) continue;
        run.Flush();
        ASSERT_TRUE(got.Bytes == want.Bytes) << "trial " << trial << ", line " << i << " (" << x1 << ", "
                                             << y1 << ") - (" << x2 << ", " << y2 << ") w " << w << "\n"
                                             << got.Differences(want);
      }
    }
    ASSERT_TRUE(got.Bytes == want.Bytes) << "trial " << trial << "\n" << got.Differences(want);
  }
}

// RasterizeDots itself, line by line on a clean page (its vertical and
// horizontal lines are filled by rows).
TEST(RasterizeDots, DrawsTheDotsOfThePlainRasteriser) {
  constexpr int kWidth = 320, kHeight = 240;
  DotImage got(kWidth, kHeight), want(kWidth, kHeight);
  for (unsigned trial = 0; trial < 20; ++trial) {
    const int rowFirst = trial % 4 == 0 ? 50 : 0, rowLast = trial % 4 == 0 ? 190 : kHeight;
    LineWalk walk(1000 + trial, kWidth, kHeight, rowFirst, rowLast);
    const double w = trial < 5 ? CodeWidth(static_cast<int>(trial)) : walk.Uniform(0, 12);
    for (int i = 0; i < 300; ++i) {
      double x1, y1, x2, y2;
      walk.Next(x1, y1, x2, y2);
      std::memset(got.Bytes.data(), 0, got.Bytes.size());
      std::memset(want.Bytes.data(), 0, want.Bytes.size());
      RasterizeDots(got.View(), rowFirst, rowLast, true, x1, y1, x2, y2, w);
      test::reference::RasterizeDots(want.View(), rowFirst, rowLast, true, x1, y1, x2, y2, w);
      ASSERT_TRUE(got.Bytes == want.Bytes) << "trial " << trial << ", line " << i << " (" << x1 << ", "
                                           << y1 << ") - (" << x2 << ", " << y2 << ") w " << w << "\n"
                                           << got.Differences(want);
    }
  }
}

TEST(ScreenLineRun, DrawsThePixelsOfThePlainScreenLine) {
  constexpr int kWidth = 120, kHeight = 90;
  for (unsigned trial = 0; trial < 30; ++trial) {
    LineWalk walk(2000 + trial, kWidth, kHeight, 0, kHeight - 1, trial % 2 == 1);
    const bool black = trial % 4 != 0;
    const int penWidth = trial < 20 ? 1 : static_cast<int>(trial % 3) + 1;
    DotImage got(kWidth, kHeight, 0xFF);
    if (!black)
      for (auto& b : got.Bytes) b = static_cast<std::uint8_t>(walk.Rng()());
    DotImage want = got;
    ScreenLineRun run(got.View(), black, penWidth);
    for (int i = 0; i < 400; ++i) {
      double x1, y1, x2, y2;
      walk.Next(x1, y1, x2, y2);
      run.Line(x1, y1, x2, y2);
      test::reference::DrawScreenDots(want.View(), black, penWidth, x1, y1, x2, y2);
      ASSERT_TRUE(got.Bytes == want.Bytes) << "trial " << trial << ", line " << i << " (" << x1 << ", "
                                           << y1 << ") - (" << x2 << ", " << y2 << ")\n"
                                           << got.Differences(want);
    }
  }
}

// Dense short lines that stay on a pixel for many steps, also where pixels
// meet, at ties and along the image's far edges.
TEST(ScreenLineRun, ManyLinesOnOnePixelDrawWhatThePlainScreenLineDraws) {
  constexpr int kWidth = 40, kHeight = 30;
  std::mt19937 rng(77);
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const double starts[][2] = {{10.2, 10.3}, {kWidth - 1.3, 5}, {7, kHeight - 1.3}, {kWidth - 1.2, kHeight - 1.2}, {-0.7, 3}};
  for (const auto& start : starts) {
    for (const bool black : {true, false}) {
      DotImage got(kWidth, kHeight, 0xFF), want = got;
      ScreenLineRun run(got.View(), black, 1);
      double col = start[0], row = start[1];
      run.MoveTo(col, row);
      for (int i = 0; i < 3000; ++i) {
        const double col2 = i % 97 == 0 ? std::round(col) + 0.5 : col + uniform(-0.03, 0.035);
        const double row2 = i % 89 == 0 ? std::round(row) - 0.5 : row + uniform(-0.03, 0.035);
        double from[2] = {col, row};
        if (i % 500 == 250) {
          // A move away, and a line back onto the pixel left.
          from[0] = kWidth - 1 - col;
          from[1] = kHeight - 1 - row;
          run.MoveTo(from[0], from[1]);
        }
        run.LineTo(col2, row2);
        test::reference::DrawScreenDots(want.View(), black, 1, from[0], from[1], col2, row2);
        ASSERT_TRUE(got.Bytes == want.Bytes) << "line " << i << " (" << from[0] << ", " << from[1] << ") - (" << col2
                                             << ", " << row2 << ")\n"
                                             << got.Differences(want);
        col = std::clamp(col2, -1.0, kWidth + 0.2);
        row = std::clamp(row2, -1.0, kHeight + 0.2);
        if (col != col2 || row != row2) run.MoveTo(col, row);
      }
    }
  }
}

}  // namespace
}  // namespace zk
