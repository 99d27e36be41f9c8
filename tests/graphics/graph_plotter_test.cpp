/*
 * Tests PlotGraphOnDrawing by installing a Recorder as the plot sink, so that every frame segment,
 * grid line, tick mark, number, bar, curve, label and title the plotter reports is stored in call
 * order as an Event. Helpers on the fixture set axis limits, build two sample curves and pull
 * values or tick lengths out of the recorded events. The tests compare these against expected
 * numbers and orderings, and check that refusals and failures leave the definitions, pen codes and
 * messages as expected. A last test draws whole graphs and compares the page and screen rasters,
 * dot for dot, with stored GRL files, or rewrites those files when ZK_UPDATE_GOLDEN is set.
 */
#include "graphics/graph_plotter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/curve_drawing.h"
#include "graphics/drawing_state.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "graphics/tick_numbers.h"
#include "platform/file_services.h"
#include "plot_fixture.h"

namespace zk::test {
namespace {

// Everything the plotter reports, in order.
struct Event {
  char Kind;  // 'F' frame, 'G' grid, 'K' tick mark, 'N' number, 'B' bars, 'C' curve, 'L' label, 'T' title
  // Left as a space for curves, bars and titles; the Of filter also treats a space as matching any
  // axis.
  char Axis = ' ';
  int Index = 0;  // number: tick index; curve: n
  // Segment ends for frame, grid and tick events; number and text events store their anchor point
  // in both.
  DrawPoint A, B;
  std::string Text;
  // Set only for text events; every other kind records 0.
  double Angle = 0;
};

// Appends each sink callback as one Event, so tests can check both what was drawn and in which
// order.
class Recorder : public PlotSink {
 public:
  std::vector<Event> Events;
  void Segment(Part part, char axis, const DrawPoint& a, const DrawPoint& b) override {
    // Any part other than Frame or Grid is recorded as a tick mark.
    const char kind = part == Part::Frame ? 'F' : part == Part::Grid ? 'G' : 'K';
    Events.push_back({kind, axis, 0, a, b, {}, 0});
  }
  void Number(char axis, int i, const DrawPoint& at) override {
    Events.push_back({'N', axis, i, at, at, {}, 0});
  }
  // The plotter's kind character is stored as the event kind as it stands; the tests see 'B' for
  // bars and 'C' for curves here.
  void Curve(char kind, int n) override { Events.push_back({kind, ' ', n, {}, {}, {}, 0}); }
  void Text(char kind, const DrawPoint& at, std::string_view text, double angle) override {
    // Text of kind 'T' becomes a title with no axis; any other kind becomes 'L' with the kind kept
    // as its axis, which is how a Y label comes to carry Axis 'Y'.
    Events.push_back({kind == 'T' ? 'T' : 'L', kind == 'T' ? ' ' : kind, 0, at, at,
                      std::string(text), angle});
  }
  // The pointers point into Events, so they stay valid only until Events is pushed to or cleared.
  std::vector<const Event*> Of(char kind, char axis = ' ') const {
    std::vector<const Event*> out;
    for (const Event& e : Events)
      if (e.Kind == kind && (axis == ' ' || e.Axis == axis)) out.push_back(&e);
    return out;
  }
  // The kinds in order, runs of one kind shown once ("FNKBCLT").
  std::string Outline() const {
    // For example, the kinds F F N N K C C give "FNKC"; a kind that comes back after another kind
    // is written again.
    std::string s;
    for (const Event& e : Events)
      if (s.empty() || s.back() != e.Kind) s += e.Kind;
    return s;
  }
};

class PlotterTest : public PlotTest {
 protected:
  // The recorder goes in before any plot, and the default cursor box is (1,1) to (7,9) unless a
  // test moves it.
  void SetUp() override {
    PlotTest::SetUp();
    SetPlotSink(&rec_);
    SetACursor(1, 1);
    SetBCursor(7, 9);
  }
  void TearDown() override {
    // Removes the sink before the fixture, and rec_ with it, goes away, so the plotter holds no
    // pointer to a destroyed recorder.
    SetPlotSink(nullptr);
    PlotTest::TearDown();
  }
  static void Limits(AxisAttr& a, double lo, double hi, float nominal = 14) {
    // Setting both MinUser and MaxUser marks the two limits as given; the tests need this so an
    // axis can be drawn with no curve data.
    a.MinUser = a.MaxUser = 1;
    a.AxisMin = lo;
    a.AxisMax = hi;
    a.NominalTicks = nominal;
  }
  // Two curves over 0..10 (y = i / 10 and its square), curve 1 with bars to 2.
  static void TwoCurves() {
    // Columns 0, 1 and 2 hold x and the two y series with 11 values each, and both curves use
    // indices 0..10.
    std::vector<double> x, y1, y2;
    for (int i = 0; i <= 10; ++i) {
      x.push_back(i);
      y1.push_back(i / 10.0);
      y2.push_back(i * i / 100.0);
    }
    MakeSeries(0, 0, x);
    MakeSeries(1, 0, y1);
    MakeSeries(2, 0, y2);
    DefineCurve(1, 0, 1, 0, 10).BarCurve = 2;
    DefineCurve(2, 0, 2, 0, 10, CurveTypePoints, 3);
  }
  std::vector<double> NumberValues(char axis) const {
    std::vector<double> v;
    // Numbers on the X axis are placed by graph X (GX) and those on the Y axis by GY, in the order
    // reported.
    for (const Event* e : rec_.Of('N', axis)) v.push_back(axis == 'X' ? e->A.GX : e->A.GY);
    return v;
  }
  std::vector<double> GridValues(char axis) const {
    std::vector<double> v;
    for (const Event* e : rec_.Of('G', axis)) v.push_back(axis == 'X' ? e->A.GX : e->A.GY);
    return v;
  }
  // Tick marks of an axis at the near edge: (value, length in inches, signed
  // into the box).
  std::vector<std::pair<double, double>> NearTicks(char axis) const {
    // Keeps only ticks that start on the near frame line (cursor A's x for Y ticks, cursor A's y
    // for X ticks); far-side ticks are dropped.
    std::vector<std::pair<double, double>> v;
    for (const Event* e : rec_.Of('K', axis)) {
      if (axis == 'Y' && std::abs(e->A.X - CursorA.x) < 1e-9)
        v.push_back({e->A.GY, e->B.X - e->A.X});
      if (axis == 'X' && std::abs(e->A.Y - CursorA.y) < 1e-9)
        v.push_back({e->A.GX, e->B.Y - e->A.Y});
    }
    return v;
  }
  Recorder rec_;
};

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  // A size mismatch stops this helper before indexing; after that each value must match within
  // 1e-9.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " " << i;
}

// Each case must be refused with a message, with nothing drawn and the graph definitions
// unchanged.
TEST_F(PlotterTest, RefusesWithoutCurvesOrWithCursorsOfNoArea) {
  struct Case {
    const char* Name;
    bool Curves;
    InchPoint A, B;
    const char* Message;
  };
  const std::vector<Case> cases = {
      {"no curves", false, {1, 1}, {7, 9}, "No curves defined"},
      {"B left of A", true, {5, 1}, {4, 9}, " Cursors positioned for nil graph"},
      {"B below A", true, {1, 5}, {7, 5}, " Cursors positioned for nil graph"},
  };
  for (const Case& c : cases) {
    ResetGraphDefsForTests();
    if (c.Curves) TwoCurves();
    Limits(GraphDefs.XAxis, 0, 1);  // three limits are not enough
    // Y gets only MinUser, so it has three of the four limits, and with no curves nothing can
    // supply the rest.
    GraphDefs.YAxis.MinUser = 1;
    CursorA = c.A;
    CursorB = c.B;
    // The encoded snapshot taken before the plot shows that a refusal writes nothing into
    // GraphDefs.
    const auto before = EncodeGraphDefs(GraphDefs);
    ui_.Clear();
    rec_.Events.clear();
    Record();
    EXPECT_EQ(PlotGraphOnDrawing(), PlotOutcome::Refused) << c.Name;
    EXPECT_TRUE(ErrorFlag) << c.Name;
    EXPECT_EQ(ui_.Messages(), std::vector<std::string>{c.Message}) << c.Name;
    EXPECT_EQ(EncodeGraphDefs(GraphDefs), before) << c.Name;
    // Drawn is read after Record() was called, and rec_ was cleared beforehand, so both show that
    // nothing reached the page or the sink.
    EXPECT_TRUE(Drawn.empty() && rec_.Events.empty()) << c.Name;
  }
}

// Expects frame, numbers, ticks, bars, curves, labels and title in that order, the Y label upright
// at 90 degrees before the X label, and the font, line and angle codes set before the plot still
// in place afterwards.
TEST_F(PlotterTest, DrawsInItsOrderAndLeavesTheCodesAsTheyWere) {
  TwoCurves();
  GraphDefs.XAxis.LabelMode = GraphDefs.YAxis.LabelMode = 1;
  GraphDefs.XAxis.AxisLabel.Set("time");
  GraphDefs.YAxis.AxisLabel.Set("a^b");  // a stored caret is drawn as one
  GraphDefs.TitleMode = 1;
  GraphDefs.Title.Set("Title");
  SetLandscape();
  SetACursor(1, 1);
  SetBCursor(9, 7);
  SetFontCode(5);
  SetLineCode(4);
  SetTextAngle(30);
  EXPECT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(rec_.Outline(), "FNKBCLT");
  EXPECT_EQ(rec_.Of('B').size(), 2u);
  EXPECT_EQ(rec_.Of('C').size(), 2u);
  EXPECT_EQ(rec_.Of('L')[0]->Text, "a^b");
  EXPECT_EQ(rec_.Of('L')[0]->Angle, 90);
  EXPECT_EQ(rec_.Of('L')[1]->Text, "time");
  EXPECT_EQ(FontCode, 5);
  EXPECT_EQ(LineCode, 4);
  EXPECT_EQ(TextAngle, 30);
  // Landscape and the cursor box are recorded in the definitions as orientation 1 and positions
  // from cursors A and B.
  EXPECT_EQ(GraphDefs.Orientation, 1);
  EXPECT_EQ(GraphDefs.GraphPosAX, 1);
  EXPECT_EQ(GraphDefs.GraphPosBX, 9);
  EXPECT_EQ(GraphDefs.GraphPosBY, 7);
  // The frame spans the cursor box.
  const Event* yAxis = rec_.Of('F', 'Y')[0];
  EXPECT_DOUBLE_EQ(yAxis->A.X, 1);
  EXPECT_DOUBLE_EQ(yAxis->A.Y, 1);
  EXPECT_DOUBLE_EQ(yAxis->B.Y, 7);
  // The Y label stands left of the Y numbers, the X label below the X numbers.
  EXPECT_LT(rec_.Of('L')[0]->A.X, MinLabelX);
  EXPECT_LT(rec_.Of('L')[1]->A.Y, MinLabelY);
  EXPECT_LT(MinLabelX, 1);
  EXPECT_LT(MinLabelY, 1);
}

// A second plot with PenDraw 0 and screen pen colour 0 over the same definitions must clear every
// dot, so both passes have to hit exactly the same dots on the page and on the screen.
TEST_F(PlotterTest, DrawnAgainWithTheErasingPenTheGraphGoesAway) {
  TwoCurves();
  GraphDefs.Curve(2).CurveType = CurveTypeConnectedPoints;
  GraphDefs.XAxis.LabelMode = 1;
  GraphDefs.XAxis.AxisLabel.Set("x");
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  ASSERT_GT(PageRows.CountBlack(), 1000u);
  PenDraw = 0;
  SetScreenPenColor(0);
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  EXPECT_EQ(PageRows.CountBlack(), 0u);
  EXPECT_EQ(ScreenImage.CountBlack(), 0u);
}

// With no curves, the outline has no B or C and only the X label is drawn.
TEST_F(PlotterTest, WithoutCurvesAllFourLimitsDrawTheAxesLabelsAndTitle) {
  Limits(GraphDefs.XAxis, 0, 10);
  Limits(GraphDefs.YAxis, 0, 1);
  GraphDefs.XAxis.LabelMode = 1;
  GraphDefs.XAxis.AxisLabel.Set("x");
  GraphDefs.YAxis.LabelMode = 2;  // no curve to take a path from: no label
  GraphDefs.TitleMode = 1;
  GraphDefs.Title.Set("t");
  EXPECT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  EXPECT_EQ(rec_.Outline(), "FNKLT");
  EXPECT_EQ(rec_.Of('L').size(), 1u);
  EXPECT_GT(PageRows.CountBlack(), 0u);
}

// For each case and each axis, the other axis is fixed at 0..10, and the numbered values must
// equal the grid line values.
TEST_F(PlotterTest, NumbersGridLinesAndLongTicksFallOnRoundValues) {
  struct Case {
    const char* Name;
    void (*Setup)(AxisAttr&);
    std::vector<double> Numbers;
  };
  const std::vector<Case> cases = {
      // 20 ticks of 0.1: every fifth numbered, on multiples of 0.5.
      {"step 0.1", [](AxisAttr& a) { Limits(a, -0.3, 1.7, 20); },
       {0, 0.5, 1.0, 1.5}},
      // -0.4..1.0 by 0.2, every second: the numbers meet zero.
      {"across zero", [](AxisAttr& a) { Limits(a, -0.4, 1.0, 7); }, {-0.4, 0, 0.4, 0.8}},
      // Manual: every third from tick 1.
      {"manual", [](AxisAttr& a) {
         // Ticks 0..9 by 1; numbering every third tick from tick 1 gives 1, 4 and 7, since tick 10
         // does not exist.
         a.ManualScaling = 1;
         a.AxisMin = 0;
         a.UnitsPerTick = 1;
         a.TickIntervals = 9;
         a.NumberingInterval = 3;
         a.NumberingStartDelay = 1;
       },
       {1, 4, 7}},
  };
  for (const Case& c : cases) {
    for (char axis : {'X', 'Y'}) {
      ResetGraphDefsForTests();
      Limits(GraphDefs.XAxis, 0, 10);
      Limits(GraphDefs.YAxis, 0, 10);
      AxisAttr& a = axis == 'X' ? GraphDefs.XAxis : GraphDefs.YAxis;
      c.Setup(a);
      a.GridLines = 1;
      rec_.Events.clear();
      ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn) << c.Name;
      std::string what = std::string(c.Name) + " on " + axis;
      ExpectValues(NumberValues(axis), c.Numbers, what.c_str());
      ExpectValues(GridValues(axis), c.Numbers, (what + " grid").c_str());
    }
  }

  // With interval 5 the numbered ticks are 1.5 times, the others 0.7 times the
  // tick length (inside: positive); the corner gets none.
  ResetGraphDefsForTests();
  Limits(GraphDefs.XAxis, -0.3, 1.7, 20);
  Limits(GraphDefs.YAxis, 0, 1);
  rec_.Events.clear();
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  // A tick counts as long if its length is 1.5 times t; every other near tick must be 0.7 times t.
  const double t = GraphDefs.XAxis.TickLength;
  int longTicks = 0, shortTicks = 0;
  for (const auto& [value, length] : NearTicks('X')) {
    // The corner tick at -0.3 must not appear.
    EXPECT_GT(value, -0.3 + 1e-9);
    // A multiple of 0.5 is found by doubling; for example, 1.5 gives 3.0, which is an integer.
    const bool round = std::abs(value * 2 - std::round(value * 2)) < 1e-9;
    if (std::abs(length - 1.5 * t) < 1e-9) {
      ++longTicks;
      EXPECT_TRUE(round) << value;
    } else {
      ++shortTicks;
      EXPECT_NEAR(length, 0.7 * t, 1e-9) << value;
    }
  }
  EXPECT_EQ(longTicks, 4);
  EXPECT_EQ(shortTicks, 19);  // ticks 1..19; the closed box leaves out the last
}

// With the Y box open and its ticks outward, the near side gets ticks at 0.1 through 1.0, the last
// one included. Y has one frame line and no ticks other than the near ones.
TEST_F(PlotterTest, OpenAxisTicksTheLastTickAndNothingOnTheFarSide) {
  Limits(GraphDefs.XAxis, 0, 1, 10);
  Limits(GraphDefs.YAxis, 0, 1, 10);
  GraphDefs.YAxis.ClosedBox = 0;
  GraphDefs.YAxis.TicksInside = 0;
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  const auto near = NearTicks('Y');
  ASSERT_EQ(near.size(), 10u);  // 1..10
  EXPECT_NEAR(near.back().first, 1.0, 1e-12);
  EXPECT_NEAR(near.back().second, -GraphDefs.YAxis.TickLength, 1e-9);  // outward
  EXPECT_EQ(rec_.Of('K', 'Y').size(), near.size());
  EXPECT_EQ(rec_.Of('F', 'Y').size(), 1u);
}

// The Y axis runs 1..1000 logarithmically, so grid values and tick values are exponents: the grid
// falls at 0..3, and each decade tick is twice the tick length.
TEST_F(PlotterTest, LogarithmicDecadesGetTheGridAndDoubleTicks) {
  Limits(GraphDefs.XAxis, 0, 1);
  Limits(GraphDefs.YAxis, 1, 1000);
  GraphDefs.YAxis.Logarithmic = 1;
  GraphDefs.YAxis.DecadesOnly = 1;
  GraphDefs.YAxis.GridLines = 1;
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  ExpectValues(GridValues('Y'), {0, 1, 2, 3}, "decade grid");
  const double t = GraphDefs.YAxis.TickLength;
  int decades = 0;
  for (const auto& [value, length] : NearTicks('Y')) {
    // A tick is a decade when its exponent is an integer within 1e-11.
    const bool decade = std::abs(value - std::round(value)) < 1e-11;
    EXPECT_NEAR(length, decade ? 2 * t : t, 1e-9) << value;
    decades += decade;
  }
  EXPECT_EQ(decades, 2);  // 10 and 100; 1 is the corner, 1000 the closed top
}

// Turning the X ticks outward must move the title up by exactly twice the X tick length, compared
// with inward ticks.
TEST_F(PlotterTest, TitleRisesOverOutwardTicksOfAClosedBox) {
  Limits(GraphDefs.XAxis, 0, 1);
  Limits(GraphDefs.YAxis, 0, 1);
  GraphDefs.TitleMode = 1;
  GraphDefs.Title.Set("T");
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  const double inside = rec_.Of('T')[0]->A.Y;
  GraphDefs.XAxis.TicksInside = 0;
  rec_.Events.clear();
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  EXPECT_NEAR(rec_.Of('T')[0]->A.Y - inside, 2 * GraphDefs.XAxis.TickLength, 1e-9);
}

// LabelMode 2 takes the Y label from the series path of the curve's Y column, caret included.
// Frozen scaling is reset to 0 after the plot, and the X limits are stored as user limits rounded
// out from the data 0.31..0.97 to 0.25..1.0.
TEST_F(PlotterTest, SeriesPathLabelAndFrozenLimits) {
  MakeSeries(0, 0, {0.31, 0.5, 0.97});
  MakeSeries(1, 0, {1, 2, 3});
  Col(1).StoreLink->SeriesPath = ".RUN.TEMP^1";
  DefineCurve(1, 0, 1, 0, 2);
  GraphDefs.YAxis.LabelMode = 2;
  FreezeScaling = 1;
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn);
  ASSERT_EQ(rec_.Of('L').size(), 1u);
  EXPECT_EQ(rec_.Of('L')[0]->Text, ".RUN.TEMP^1");
  EXPECT_EQ(rec_.Of('L')[0]->Axis, 'Y');
  EXPECT_EQ(FreezeScaling, 0);
  const AxisAttr& x = GraphDefs.XAxis;
  EXPECT_EQ(x.MinUser, 1);
  EXPECT_EQ(x.MaxUser, 1);
  EXPECT_NEAR(x.AxisMin, 0.25, 1e-12);
  EXPECT_NEAR(x.AxisMax, 1.0, 1e-12);
}

TEST_F(PlotterTest, ABadLogValueEndsThePlotAfterWhatWasDrawnAndSaysSo) {
  TwoCurves();
  GraphDefs.Curve(1).BarCurve = 0;
  // Curve 2's y values hold a 0 at index 3, which a logarithmic Y axis cannot place.
  MakeSeries(2, 0, {1, 2, 3, 0, 5, 6, 7, 8, 9, 10, 11});
  Limits(GraphDefs.YAxis, 0.01, 100);
  GraphDefs.YAxis.Logarithmic = 1;
  // Curve 1's y values are all positive, so it draws before curve 2 fails.
  MakeSeries(1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  GraphDefs.TitleMode = 1;
  GraphDefs.Title.Set("never");
  GraphDefs.XAxis.LabelMode = 1;
  SetLineCode(1);
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Failed);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"Curve 2: value <= 0 on logarithmic axis"});
  // The plot stops after the curves; no labels or title follow, yet the line code and text angle
  // are still restored.
  EXPECT_EQ(rec_.Outline(), "FNKBC");
  EXPECT_TRUE(rec_.Of('L').empty() && rec_.Of('T').empty());
  EXPECT_EQ(LineCode, 1);
  EXPECT_EQ(TextAngle, 0);
}

// A logarithmic X axis with a limit of -1 fails before any drawing, but the graph position is
// still taken from cursor B.
TEST_F(PlotterTest, AnAxisThatCannotBeDrawnDrawsNothing) {
  TwoCurves();
  Limits(GraphDefs.XAxis, -1, 10);
  GraphDefs.XAxis.Logarithmic = 1;  // a limit <= 0
  SetLineCode(3);
  Record();
  ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Failed);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"Error specifying X axis"});
  EXPECT_TRUE(Drawn.empty() && rec_.Events.empty());
  EXPECT_EQ(LineCode, 3);
  EXPECT_EQ(GraphDefs.GraphPosBX, 7);  // the position is taken all the same
  ASSERT_GE(ui_.Record.size(), 2u);
  // The next-to-last UI record shows the cursor set back to default before the final entry.
  EXPECT_EQ(ui_.Record[ui_.Record.size() - 2], "cursor: default");
}


// --- Whole graphs against golden page rasters ---------------------------------------
//
// The fixtures are GRL files of the page and screen image. After a deliberate
// change, look at the graphs (tools/sample_sheets draws the same kinds) and
// write new ones with ZK_UPDATE_GOLDEN=1.

namespace golden {

// Fills xCol with t*10 and yCol with f(t) for count evenly spaced t from 0 to 1; for example,
// count 11 gives x = 0, 1, ..., 10. count must be at least 2, or the step divides by zero.
void Wave(int xCol, int yCol, int count, double (*f)(double)) {
  ColumnRecord& x = ColumnTable[static_cast<std::size_t>(xCol)];
  ColumnRecord& y = ColumnTable[static_cast<std::size_t>(yCol)];
  NewSeries(x, {});
  NewSeries(y, {});
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / (count - 1);
    // Indices are cast to int16, so count stays within that range.
    PUTVAL(x, static_cast<std::int16_t>(i), t * 10);
    PUTVAL(y, static_cast<std::int16_t>(i), f(t));
  }
}

CurveDef& Curve(int n, int x, int y, int last, std::uint8_t type, int size) {
  CurveDef& c = GraphDefs.Curve(n);
  // Resetting to a default CurveDef first means no field from an earlier case carries over.
  c = CurveDef{};
  c.XColumn = static_cast<std::int16_t>(x);
  c.YColumn = static_cast<std::int16_t>(y);
  c.FirstIndex = 0;
  c.LastIndex = static_cast<std::int16_t>(last);
  c.CurveType = type;
  c.SizeCode = static_cast<std::int8_t>(size);
  // CurveCount only grows, to the highest curve number defined so far.
  GraphDefs.CurveCount = static_cast<std::uint8_t>(std::max<int>(GraphDefs.CurveCount, n));
  return c;
}

// Linear axes in portrait: a line, a dashed curve, connected points with bars.
void LinearPortrait() {
  Wave(0, 1, 101, [](double t) { return std::sin(t * 6.283) * 2.5; });
  Wave(2, 3, 101, [](double t) { return std::cos(t * 6.283) * 1.5; });
  Wave(4, 5, 11, [](double t) { return t * 4 - 2; });
  Curve(1, 0, 1, 100, CurveTypeLine, 2);
  Curve(2, 2, 3, 100, CurveTypeDashed, 1);
  Curve(3, 4, 5, 10, CurveTypeConnectedPoints, 3).PointShape = 4;
  // Curve 3's bars run to curve 1.
  GraphDefs.Curve(3).BarCurve = 1;
  GraphDefs.XAxis.LabelMode = GraphDefs.YAxis.LabelMode = 1;
  GraphDefs.XAxis.AxisLabel.Set("Time (s)");
  GraphDefs.YAxis.AxisLabel.Set("Amplitude");
  GraphDefs.YAxis.GridLines = 1;
  GraphDefs.TitleMode = 1;
  GraphDefs.Title.Set("Linear axes");
  SetACursor(1.2, 5.5);
  SetBCursor(7.5, 9.4);
}

// A logarithmic Y axis in landscape, intermittent and dotted curves, power numbers.
void LogLandscape() {
  SetLandscape();
  Wave(0, 1, 200, [](double t) { return std::exp(t * 9); });
  Wave(2, 3, 60, [](double t) { return 3 + 500 * t * t; });
  Curve(1, 0, 1, 199, CurveTypeIntermittent, 2);
  Curve(2, 2, 3, 59, CurveTypeDots, 3);
  GraphDefs.YAxis.Logarithmic = 1;
  GraphDefs.YAxis.TenToPower = 1;
  GraphDefs.YAxis.TicksInside = 0;
  GraphDefs.XAxis.TicksInside = 0;
  GraphDefs.XAxis.LabelMode = 1;
  GraphDefs.XAxis.AxisLabel.Set("Depth");
  GraphDefs.TitleMode = 1;
  GraphDefs.Title.Set("Log Y");
  SetACursor(1.5, 1.2);
  SetBCursor(9.2, 7.0);
}

// Manual X scaling and equal scales, vertical numbers, point symbols.
void ManualEqual() {
  Wave(0, 1, 41, [](double t) { return 2 + 3 * t * (1 - t); });
  Curve(1, 0, 1, 40, CurveTypePoints, 1).PointShape = 9;
  AxisAttr& x = GraphDefs.XAxis;
  x.ManualScaling = 1;
  x.AxisMin = 0;
  x.UnitsPerTick = 0.5;
  x.TickIntervals = 20;
  x.NumberingInterval = 4;
  x.DecimalPlaces = 0;
  x.NumbersVertical = 1;
  x.GridLines = 1;
  GraphDefs.EqualScale = 1;
  SetACursor(1.0, 1.0);
  SetBCursor(7.0, 6.0);
}

}  // namespace golden

// Each case starts from reset series, definitions, drawing, screen image and landscape image, and
// in portrait, so no case depends on another.
TEST_F(PlotTest, WholeGraphsDrawTheirGoldenPages) {
  struct Case {
    const char* Name;
    void (*Setup)();
  };
  const Case cases[] = {{"plot_linear_portrait", golden::LinearPortrait},
                        {"plot_log_landscape", golden::LogLandscape},
                        {"plot_manual_equal", golden::ManualEqual}};
  // In update mode each case writes its file and skips the comparison.
  const bool update = std::getenv("ZK_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : cases) {
    ResetSeriesStore();
    ResetGraphDefsForTests();
    InitGraphDefs();
    ClearDrawing();
    ScreenImage.FillAll(false);
    LandscapeImage.Free();
    SetPortrait();
    c.Setup();
    ui_.Clear();
    ASSERT_EQ(PlotGraphOnDrawing(), PlotOutcome::Drawn) << c.Name;
    EXPECT_TRUE(ui_.Messages().empty()) << c.Name;
    // Portrait is restored before encoding, so the page rows are encoded in the same orientation
    // every case starts from.
    SetPortrait();
    const std::string file = EncodeGrl(PageRows, ScreenImage);
    const std::filesystem::path path =
        std::filesystem::path(ZK_FIXTURES) / "graphics" / (std::string(c.Name) + ".grl");
    if (update) {
      ASSERT_TRUE(WriteFileAtomically(path, file));
      continue;
    }
    const auto stored = ReadFileBytes(path);
    ASSERT_TRUE(stored) << path;
    const GrlDecodeResult want = DecodeGrl(*stored);
    const GrlDecodeResult got = DecodeGrl(file);
    // Only the stored file's decode status is asserted; the fresh encoding is compared through its
    // decoded page and screen.
    ASSERT_EQ(want.Outcome, GrlDecodeResult::Status::Ok);
    std::size_t differing = 0;
    // XOR of each page byte pair with popcount counts the dots that differ, so a failure reports
    // how many dots differ and not just that they do.
    for (std::size_t i = 0; i < want.Page.size(); ++i)
      differing += static_cast<std::size_t>(std::popcount(
          static_cast<unsigned>(want.Page[i] ^ got.Page[i])));
    EXPECT_EQ(differing, 0u) << c.Name << ": page dots differ from the golden";
    // The screen image must match as a whole.
    EXPECT_TRUE(want.Screen == got.Screen) << c.Name << ": screen image differs from the golden";
  }
}

}  // namespace
}  // namespace zk::test
