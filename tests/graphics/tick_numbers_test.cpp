/*
 * Checks how axis tick numbers are formatted and drawn. The pure helpers are tested by their
 * return values. The drawing routines are tested by the line segments they emit through the
 * segment tap, compared one by one with what DrawTextString draws for the expected text at the
 * expected point under the same font and angle. The fixtures reset the global graph, drawing, text
 * and tick-number state around each test, and the tap is installed only after the drawing document
 * exists. Because of that reset, values set by one test (GraphDefs, MinLabelX, MinLabelY,
 * DecimalComma) start fresh in the next.
 */
#include "graphics/tick_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"
#include "graphics/text_engine.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

// One segment as the tap reports it, in the same units for both the tested routine and the
// reference text, so the two compare directly.
struct Seg {
  double X1, Y1, X2, Y2;
};

// Numbers are checked by what they draw: the segments of a routine must be
// those of DrawTextString with the expected text at the expected point.
class TickNumbersTest : public ::testing::Test {
 protected:
  // Resetting before CreateDrawingDocument means the document is built on default definitions; the
  // font and angle set afterwards are the ones both the routine and TextAt draw with.
  void SetUp() override {
    ResetGraphDefsForTests();
    ResetDrawingStateForTests();
    ResetTextEngineForTests();
    ResetTickNumbersForTests();
    CreateDrawingDocument();
    SetFontCode(0);  // 0.08 in
    SetTextAngle(0);
    // The tap drops its first and last arguments and keeps only the endpoints, so colour or width
    // differences would not show in a comparison.
    SetLineSegmentTap([this](std::uint8_t, double x1, double y1, double x2, double y2, double) {
      drawn.push_back({x1, y1, x2, y2});
    });
  }
  // The tap is cleared first because it captures this fixture's vector, which must not be written
  // once the test object goes away; DecimalComma is global and one test sets it to 1.
  void TearDown() override {
    SetLineSegmentTap({});
    CloseDrawingDocument();
    ResetTextEngineForTests();
    ResetDrawingStateForTests();
    ResetGraphDefsForTests();
    DecimalComma = 0;
  }

  // A tick point at (x, y) inches with the graph value v on the axis.
  static DrawPoint Tick(double x, double y, double v, bool yAxis) {
    // Only the axis's graph value is overwritten, so a label routine formats v while drawing at
    // the inch position.
    DrawPoint p = PointFromInches(x, y);
    (yAxis ? p.GY : p.GX) = v;
    return p;
  }

  template <class F>
  std::vector<Seg> Drawing(F&& draw) {
    // Clearing first makes the result hold only what draw emitted.
    drawn.clear();
    draw();
    return drawn;
  }
  // TextAt draws at the current angle too, so after SetTextAngle(90) the reference is rotated text
  // as well.
  std::vector<Seg> TextAt(const std::string& text, double x, double y) {
    return Drawing([&] {
      DrawPoint p = PointFromInches(x, y);
      DrawTextString(p, text);
    });
  }

  static void ExpectSame(const std::vector<Seg>& got, const std::vector<Seg>& want, const char* what) {
    // An empty expectation is refused so that two empty drawings can never count as a match.
    ASSERT_FALSE(want.empty()) << what;
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].X1, want[i].X1, 1e-9) << what << " segment " << i;
      EXPECT_NEAR(got[i].Y1, want[i].Y1, 1e-9) << what << " segment " << i;
      EXPECT_NEAR(got[i].X2, want[i].X2, 1e-9) << what << " segment " << i;
      EXPECT_NEAR(got[i].Y2, want[i].Y2, 1e-9) << what << " segment " << i;
    }
  }

  // Character size in inches for font code 0; every expected offset below is a multiple of it.
  static constexpr double CS = 0.08;
  std::vector<Seg> drawn;
  // ui is declared before scoped, so it is built first and outlives the ScopedUi that refers to
  // it.
  ScriptedUi ui;
  ScopedUi scoped{ui};
};

TEST(TickNumberText, FormatsFixedPointRightAligned) {
  struct Case {
    double value;
    int decimals, width;
    const char* text;
  };
  const Case cases[] = {
      {0.25, 2, 5, " 0.25"},
      {-1, 1, 4, "-1.0"},
      {1234.5, 0, 2, "1234"},  // wider than asked: all digits, halves to even
      {0.1, 20, 0, "0.10000000000000000000"},
      {1e38, 0, 0, "100000000000000000000000000000000000000"},
      {-2.5e20, 1, 0, "-250000000000000000000.0"},
      {123456.789, 12, 0, "123456.789000000000"},
  };
  // Width pads on the left only; width 0 adds no blanks, and a number wider than its width keeps
  // every digit, as with 1234.5 at width 2.
  for (const Case& c : cases) EXPECT_EQ(FormatTickNumber(c.value, c.decimals, c.width), c.text) << c.value;
}

// Caps the width at 300 and the decimals at 255 to show which part of the text is shortened when
// it would exceed kTickNumberCapacity.
TEST(TickNumberText, NeverExceedsTheCapacityAndKeepsTheNumber) {
  // Alignment blanks give way first.
  const std::string wide = FormatTickNumber(0.5, 1, 300);
  // The leading blanks shrink until the text fits, and the three characters of "0.5" stay at the
  // right end.
  EXPECT_EQ(wide.size(), kTickNumberCapacity);
  EXPECT_EQ(wide.substr(wide.size() - 3), "0.5");
  // A number with more decimals than fit loses its last ones only.
  const std::string many = FormatTickNumber(0.5, 255, 258);
  EXPECT_EQ(many.size(), kTickNumberCapacity);
  EXPECT_EQ(many.substr(0, 4), "0.50");
}

TEST(TickNumberText, NegativeZeroAndDecimalComma) {
  // -1e-17 rounds to zero with one decimal, but the sign survives formatting as "-0.0".
  std::string s = FormatTickNumber(-1e-17, 1, 4);
  ASSERT_EQ(s, "-0.0");
  // The sign becomes a blank rather than being removed, so the width of 4 is kept; "-0.05" is not
  // zero and keeps its sign.
  SuppressNegativeZero(s);
  EXPECT_EQ(s, " 0.0");
  std::string t = "-0.05";
  SuppressNegativeZero(t);
  EXPECT_EQ(t, "-0.05");
  DecimalPointToComma(t);
  EXPECT_EQ(t, "-0,05");
}

// TickLabelChars(exponent, first, last) gives the character count of the widest label. For
// -0.005..0.004 with exponent -2, "-0.005" gives 6. 999.7 is counted as it will be written, 1000,
// which is 4 digits.
TEST(TickNumberText, TickLabelCharsCountsDecimalsDigitsAndSign) {
  struct Case {
    int exponent;
    double first, last;
    int chars;
  };
  const Case cases[] = {
      {-1, 0.25, 1.0, 4},      // 0.25
      {0, -1.0, 1.0, 4},       // -1.0
      {1, 0, 1000, 4},         // a power of ten has all its digits
      {1, 0, 999.7, 4},        // written as 1000
      {-2, -0.005, 0.004, 6},  // -0.005
      {0, 0, 0, 3},            // a degenerate axis: 0.0
  };
  for (const Case& c : cases)
    EXPECT_EQ(TickLabelChars(static_cast<std::int16_t>(c.exponent), c.first, c.last), c.chars)
        << c.first << ".." << c.last;
}

// Every number to be labelled, every interval-th tick from phase onward, must end in a zero
// decimal for dec and width to be raised by 1. For 0.30, 0.40, ... this holds; for 0.0, 2.0 at
// exponent 0 the decimal point goes as well, so width drops by 2.
TEST(TickNumberText, CheckLabelZerosDropsADecimalAllNumbersEndIn) {
  struct Case {
    double first, step;
    int last, exponent, interval, phase;
    int decAdj, widthAdj;
  };
  const Case cases[] = {
      {0.25, 0.05, 15, -1, 2, 0, 0, 0},  // 0.25, 0.35, ...
      {0.30, 0.05, 14, -1, 2, 0, 1, 1},  // 0.30, 0.40, ... 1.00
      {0.25, 0.05, 15, -1, 2, 1, 1, 1},  // phase 1: 0.30, 0.40, ...
      {0, 2, 5, 0, 1, 0, 1, 2},          // 0.0, 2.0, ...: the point goes too
      {0, 10, 5, 1, 1, 0, 0, 0},         // no decimals to drop
  };
  for (const Case& c : cases) {
    std::array<double, kMaxTickIndex + 1> ticks{};
    for (int k = 0; k <= c.last; ++k) ticks[k] = c.first + k * c.step;
    // Both outputs start at -9 so that a case only passes if the routine writes them.
    std::int16_t dec = -9, width = -9;
    CheckLabelZeros(0, static_cast<std::int16_t>(c.last), static_cast<std::int16_t>(c.exponent),
                    static_cast<std::int16_t>(c.interval), static_cast<std::int16_t>(c.phase), ticks, dec,
                    width);
    EXPECT_EQ(dec, c.decAdj) << c.first << " phase " << c.phase;
    EXPECT_EQ(width, c.widthAdj) << c.first << " phase " << c.phase;
  }
}

// Exponent -1 gives "0.25". Four characters plus a one-character gap put its start at 5*CS left of
// the tick, and the text is lowered half a character so that it centres on the tick.
TEST_F(TickNumbersTest, YNumbersEndOneCharacterLeftOfTheTick) {
  const auto got = Drawing([] { DrawYTickLabel(Tick(2, 5, 0.25, true), -1, 4); });
  ExpectSame(got, TextAt("0.25", 2 - 5 * CS, 5 - 0.5 * CS), "inside");

  GraphDefs.YAxis.TicksInside = 0;
  GraphDefs.YAxis.TickLength = 0.05f;
  // The length is compared as the float the definitions store, so the 1e-9 tolerance is not
  // spoiled by float-to-double rounding.
  const double tick = static_cast<double>(0.05f);
  // Width 6: right-aligned, the blanks count.
  const auto outside = Drawing([] { DrawYTickLabel(Tick(2, 5, 0.25, true), -1, 6); });
  // At width 6 the two blanks and the outside tick both push the start left: 6 + 1 characters plus
  // the tick length.
  ExpectSame(outside, TextAt("  0.25", 2 - 7 * CS - tick, 5 - 0.5 * CS), "outside");
}

TEST_F(TickNumbersTest, VerticalYNumbersAreCentredOnTheTick) {
  GraphDefs.YAxis.NumbersVertical = 1;
  SetTextAngle(90);
  // "0.25" is four characters, so the text starts 2*CS below the tick to centre on it, and it sits
  // one character left of the axis.
  const auto got = Drawing([] { DrawYTickLabel(Tick(2, 5, 0.25, true), -1, 6); });
  // Blanks removed; half the width down the axis, one character left of it.
  ExpectSame(got, TextAt("0.25", 2 - CS, 5 - 2 * CS), "vertical");
}

TEST_F(TickNumbersTest, NegativeZeroLosesItsSignAndCommaReplacesThePoint) {
  // Exponent 0 gives one decimal, so -1e-17 becomes "-0.0", and the label draws it with a blank
  // instead of the sign.
  const auto zero = Drawing([] { DrawYTickLabel(Tick(2, 5, -1e-17, true), 0, 4); });
  ExpectSame(zero, TextAt(" 0.0", 2 - 5 * CS, 5 - 0.5 * CS), "zero");
  DecimalComma = 1;
  const auto comma = Drawing([] { DrawYTickLabel(Tick(2, 5, 0.25, true), -1, 4); });
  ExpectSame(comma, TextAt("0,25", 2 - 5 * CS, 5 - 0.5 * CS), "comma");
}

// MinLabelY starts high so that any label lower than 9 inches replaces it; after the horizontal
// label it equals that label's baseline.
TEST_F(TickNumbersTest, XNumbersAreCentredBelowTheTickAndTracked) {
  MinLabelY = 9;
  GraphDefs.XAxis.TicksInside = 0;
  GraphDefs.XAxis.TickLength = 0.05f;
  const double tick = static_cast<double>(0.05f);
  const auto got = Drawing([] { DrawXTickLabel(Tick(3, 2, -0.5, false), -1, 5); });
  const double y = 2 - 2 * CS - tick;
  // "-0.50" is five characters, so the text is centred with a 2.5*CS shift left; the baseline sits
  // two characters plus the tick length below.
  ExpectSame(got, TextAt("-0.50", 3 - 2.5 * CS, y), "horizontal");
  EXPECT_NEAR(MinLabelY, y, 1e-6);

  // Vertical X numbers end one character below the tick; the plotter tracks them.
  MinLabelY = 9;
  GraphDefs.XAxis.NumbersVertical = 1;
  SetTextAngle(90);
  const auto vertical = Drawing([] { DrawXTickLabel(Tick(3, 2, 0.5, false), -1, 5); });
  // Vertical X labels keep their leading blank: five characters plus a gap below the tick, and
  // half a character right so that they centre on it.
  ExpectSame(vertical, TextAt(" 0.50", 3 + 0.5 * CS, 2 - 6 * CS - tick), "vertical");
  EXPECT_EQ(MinLabelY, 9);
}

// Y axis from 0.01 to 100 over 4 inches, numbers across it in 0.08-inch digits.
class LogNumbersTest : public TickNumbersTest {
 protected:
  // CursorA and CursorB give the plot corners that the test comments read as a 4-inch Y axis.
  // Ticks fill nine per decade over four decades, 37 in all.
  void SetUp() override {
    TickNumbersTest::SetUp();
    CursorA = {2, 3};
    CursorB = {6, 7};
    ticks.TickCount = 36;
    for (int k = 0; k <= 36; ++k)
      ticks.Ticks[k] = (k / 9 - 1) + LogSubdivisions9[static_cast<std::size_t>(k % 9 + 1)];
    // The last tick is set to exactly 2, the logarithm of 100, so the axis ends on a decade.
    ticks.Ticks[36] = 2;
  }
  // The values whose ticks drew something.
  template <class F>
  std::vector<double> NumberedValues(F&& drawAt) {
    std::vector<double> out;
    for (int k = 0; k <= ticks.TickCount; ++k) {
      const double t = ticks.Ticks[k];
      // Placing tick t at 3 + (t + 2) inches maps t = -2..2 onto 3..7, the span between the
      // cursors. Values are rounded to three decimals so that 10^t compares exactly with 0.03 and
      // the like.
      if (!Drawing([&] { drawAt(Tick(1, 3 + (t + 2), t, true)); }).empty())
        out.push_back(std::round(std::pow(10, t) * 1000) / 1000);
    }
    return out;
  }
  AxisTicks ticks;
};

TEST_F(LogNumbersTest, DensityFollowsTheRoomOfADecade) {
  AxisAttr& y = GraphDefs.YAxis;
  // Code 4 labels subdivisions 1 and 3 of each decade, as the expected list shows; DecadesOnly
  // forces code 5, which labels decades only.
  EXPECT_EQ(LogDensityCode(y, ticks, 1), 4);
  const std::int16_t code = LogDensityCode(y, ticks, 1);
  EXPECT_EQ(NumberedValues([code](DrawPoint p) { DrawYLogValueLabel(p, 1, code); }),
            (std::vector<double>{0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100}));
  y.DecadesOnly = 1;
  const std::int16_t decades = LogDensityCode(y, ticks, 1);
  EXPECT_EQ(decades, 5);
  EXPECT_EQ(NumberedValues([decades](DrawPoint p) { DrawYLogValueLabel(p, 1, decades); }),
            (std::vector<double>{0.01, 0.1, 1, 10, 100}));
  // Vertical value numbers lie along the axis and need their own width.
  y.DecadesOnly = 0;
  y.NumbersVertical = 1;
  EXPECT_EQ(LogDensityCode(y, ticks, 1), 5);
}

TEST(LogNumberDensity, SizeCodesAndLabeledSubdivisions) {
  // This test has no fixture, so it sets the font itself, because the size codes depend on
  // character size.
  SetFontCode(0);
  const struct {
    double perDecade;
    int code;
  } sizes[] = {{10, 0}, {5, 1}, {2, 2}, {1.2, 3}, {1, 4}, {0.5, 5}, {0, 5}};
  // The room per decade is tested at each threshold. 10 gives code 0, which labels every
  // subdivision; 0.5 and below give code 5.
  for (const auto& s : sizes) EXPECT_EQ(SizeCodeForLength(s.perDecade, 2), s.code) << s.perDecade;
  const char* expected[] = {"123456789", "12468", "1246", "125", "13", "1"};
  for (int code = 0; code <= 5; ++code) {
    std::string got;
    for (int k = 1; k <= 9; ++k)
      if (IsLabeledSubdivision(static_cast<std::int16_t>(code), static_cast<std::int16_t>(k))) got += char('0' + k);
    EXPECT_EQ(got, expected[code]) << code;
  }
}

TEST_F(LogNumbersTest, ValueNumbersAreWrittenWithTheirDecimals) {
  MinLabelX = 9;
  // 0.03 lies on subdivision 3, which code 0 labels, and it is written with its two decimals.
  const double t = std::log10(0.03);
  const auto got = Drawing([t] { DrawYLogValueLabel(Tick(2, 4, t, true), 1, 0); });
  ExpectSame(got, TextAt("0.03", 2 - 5 * CS, 4 - 0.5 * CS), "0.03");
  // MinLabelX follows the leftmost label start, which here is the text origin 5*CS left of the
  // tick.
  EXPECT_NEAR(MinLabelX, 2 - 5 * CS, 1e-6);
  const auto big = Drawing([] { DrawXLogValueLabel(Tick(2, 4, std::log10(2000.0), false), 1, 0); });
  // X value labels are centred on the tick, two characters either side for "2000", and drawn two
  // characters below it.
  ExpectSame(big, TextAt("2000", 2 - 2 * CS, 4 - 2 * CS), "2000");
}

TEST_F(LogNumbersTest, EndsOffTheSubdivisionsAndUnwritableValuesGetNoNumber) {
  // 0.015 falls between subdivisions, so neither style draws anything for it.
  EXPECT_TRUE(Drawing([] { DrawYLogValueLabel(Tick(2, 4, std::log10(0.015), true), 1, 0); }).empty());
  EXPECT_TRUE(Drawing([] { DrawYLogPowerLabel(Tick(2, 4, std::log10(0.015), true), 1, 0, 4); }).empty());
  // 10^80 would need 81 digits: no number rather than a cut one; the power
  // style writes it.
  EXPECT_TRUE(Drawing([] { DrawYLogValueLabel(Tick(2, 4, 80, true), 1, 0); }).empty());
  EXPECT_FALSE(Drawing([] { DrawYLogPowerLabel(Tick(2, 4, 80, true), 1, 0, 4); }).empty());
}

TEST_F(LogNumbersTest, PowerStyleWritesTenWithTheExponentAndDigitsBetween) {
  GraphDefs.YAxis.TicksInside = 0;
  GraphDefs.YAxis.TickLength = 0.05f;
  const double tick = static_cast<double>(0.05f);
  MinLabelX = 9;
  const float width = PowerLabelWidth(-2, 2);
  // For exponents -2..2, PowerLabelWidth returns 4.4 character widths; that width, not the text
  // length, places the decade label.
  EXPECT_NEAR(width, 4.4, 1e-6);
  const auto decade = Drawing([width] { DrawYLogPowerLabel(Tick(2, 4, -2, true), 1, 0, width); });
  const double x = 2 - double(width) * CS - 2 * tick;  // decade ticks are twice as long
  ExpectSame(decade, TextAt("10\x15-2", x, 4 - 0.5 * CS), "10^-2");
  EXPECT_NEAR(MinLabelX, x, 1e-6);
  const auto three = Drawing([] { DrawYLogPowerLabel(Tick(2, 4, std::log10(0.03), true), 1, 0, 4); });
  // A subdivision digit stands 1.6 characters plus one ordinary tick length left of the tick.
  ExpectSame(three, TextAt("3", 2 - 1.6 * CS - tick, 4 - 0.5 * CS), "3");
  // X decades below the tick; the digits between do not move MinLabelY.
  MinLabelY = 9;
  const auto xDecade = Drawing([] { DrawXLogPowerLabel(Tick(3, 2, 1, false), 1, 0, 4); });
  // The decade label is shifted left 1.5 characters and dropped 2.5 characters below the tick, and
  // MinLabelY takes its baseline.
  ExpectSame(xDecade, TextAt("10\x15" "1", 3 - 1.5 * CS, 2 - 2.5 * CS), "10^1");
  EXPECT_NEAR(MinLabelY, 2 - 2.5 * CS, 1e-6);
  // The digit at 30 is drawn lower (y = 1) but leaves MinLabelY at the decade label's baseline.
  Drawing([] { DrawXLogPowerLabel(Tick(3, 1, std::log10(30.0), false), 1, 0, 4); });
  EXPECT_NEAR(MinLabelY, 2 - 2.5 * CS, 1e-6);
}

TEST(PowerLabelWidth, CountsTheExponentDigits) {
  EXPECT_NEAR(PowerLabelWidth(0, 0), 3.7, 1e-6);  // no logarithm of 0
  // A two-digit exponent (12) or a minus sign (-3) widens the label from 3.7 to 4.4 characters.
  EXPECT_NEAR(PowerLabelWidth(0, 12), 4.4, 1e-6);
  EXPECT_NEAR(PowerLabelWidth(-3, 1), 4.4, 1e-6);
}

}  // namespace
}  // namespace zk
