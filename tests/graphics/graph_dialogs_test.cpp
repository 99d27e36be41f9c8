/*
 * Drives the graph dialogs without a window. Each dialog class exposes its edit texts, captions
 * and visibility flags as fields, and the Execute and Edit functions open it through the scripted
 * UI, which calls the queued answers in order. An answer fills fields and returns true for OK or
 * false for Cancel. When OK is refused the dialog stays open, so refusing cases queue a Cancel
 * after it. The tests compare the UI record, the returned bool and the encoded GraphDefs bytes to
 * show what an accepted or refused dialog commits. The caret conversion, the sanitizer and the
 * axis checks are also called directly.
 */
#include "graphics/graph_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/store_fixture.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"

namespace zk {
namespace {

class GraphDialogs : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetGraphDefsForTests();
    // From 1, To 0 is the pair every refused range case expects to survive.
    CurveRangeFrom = 1;
    CurveRangeTo = 0;
  }
  void TearDown() override {
    ResetGraphDefsForTests();
    StoreTest::TearDown();
  }

  // An answer that fills the dialog's fields and presses OK.
  template <class D>
  void Press(std::function<void(D&)> fill) {
    // fill is copied into the answer. The cast assumes the next dialog opened is a D, so answers
    // must be queued in the order the dialogs appear. A null fill presses OK with nothing touched.
    ui.DialogAnswers.push_back([fill](Dialog& d) {
      if (fill) fill(static_cast<D&>(d));
      return true;
    });
  }
  void PressCancel() {
    // Ends a dialog whose earlier OK was refused.
    ui.DialogAnswers.push_back([](Dialog&) { return false; });
  }
  static void Series(int column, int first, int last) {
    // Values of 1.0 at indices first..last; Series(0, 10, 200) gives 191 of them.
    MakeSeries(column, first, std::vector<double>(static_cast<std::size_t>(last - first + 1), 1.0));
  }
  static std::string Bytes() {
    // The encoded image as a string, for exact before-and-after comparisons.
    const GraphDefsImage image = EncodeGraphDefs(GraphDefs);
    return std::string(image.begin(), image.end());
  }
};

// ---- caret notation ----

TEST(CaretNotation, ConvertsBothWays) {
  // A caret and a letter give that control code in either case (^g and ^G both give 7), ^^ gives
  // one caret, and a caret at the end stays as it is.
  EXPECT_EQ(CaretToControlChars("^g^G"), "\x07\x07");
  EXPECT_EQ(CaretToControlChars("a^^b"), "a^b");
  EXPECT_EQ(CaretToControlChars("ab^"), "ab^");  // a trailing caret stays
  EXPECT_EQ(ControlCharsToCaret("\x07"), "^G");
  EXPECT_EQ(ControlCharsToCaret("a^b"), "a^^b");
  EXPECT_EQ(ControlCharsToCaret("x^"), "x^^");
  // Stored texts made of carets, control codes or both survive the round trip unchanged.
  for (const std::string& stored : {std::string("T\x01\x02^x^"), std::string(67, '^'), std::string(67, '\x1F')})
    EXPECT_EQ(CaretToControlChars(ControlCharsToCaret(stored)), stored);
}

TEST(CaretNotation, OnlyTheStoredResultIsCutTo67) {
  // 60 stored characters of which every one doubles: the edit shows all 120.
  const std::string stored(60, '\x01');
  EXPECT_EQ(ControlCharsToCaret(stored).size(), 120u);
  // 67 is the stored limit. Texts without carets or control codes are cut to 67 in both
  // directions, but the display form may grow past 67 through doubling.
  EXPECT_EQ(CaretToControlChars(std::string(80, 'a')).size(), 67u);
  EXPECT_EQ(ControlCharsToCaret(std::string(80, 'a')).size(), 67u);
}

// ---- range dialog ----

TEST_F(GraphDialogs, RangeDialogProposesAndChecks) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> record;  // before the final Cancel or OK
    bool ok;
    int rangeFrom, rangeTo;
  };
  const std::string beyond = "message: Curve range beyond series reange(s)!";
  const std::string cancelled = "dialog: TRngDlg -> Cancel";
  const std::string accepted = "dialog: TRngDlg -> OK";
  // Arguments are X column, first, last, then Y column, first, last. The proposal is the overlap
  // 10..100, right-aligned in 7 characters. A range outside either series, or with From > To, is
  // refused with the 'beyond' message; a text that is not a whole number, or that overflows, only
  // beeps.
  const Case cases[] = {
      {nullptr, nullptr, {accepted}, true, 10, 100},  // the proposal untouched
      {"5", "50", {beyond, cancelled}, false, 1, 0},
      {"20", "20", {accepted}, true, 20, 20},
      {" 30 ", "40  ", {accepted}, true, 30, 40},
      {"50", "20", {beyond, cancelled}, false, 1, 0},
      {"abc", "20", {"beep", cancelled}, false, 1, 0},
      {"12.5", "20", {"beep", cancelled}, false, 1, 0},
      {"10", "70000", {beyond, cancelled}, false, 1, 0},
      {"12345678901234567890", "20", {"beep", cancelled}, false, 1, 0},
  };
  Series(1, 0, 100);  // Y
  Series(0, 10, 200);  // X
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from ? c.from : "untouched");
    CurveRangeFrom = 1;
    CurveRangeTo = 0;
    ui.Clear();
    std::string shownFrom, shownTo, label1, label2;
    Press<TRngDlg>([&](TRngDlg& d) {
      shownFrom = d.Edit1Text;
      shownTo = d.Edit2Text;
      label1 = d.Label1Caption;
      label2 = d.Label2Caption;
      if (c.from) d.Edit1Text = c.from;
      if (c.to) d.Edit2Text = c.to;
    });
    // A refused OK leaves the dialog open, so this Cancel ends it and the call returns false.
    if (!c.ok) PressCancel();
    EXPECT_EQ(ExecuteRangeDialog(0, 10, 200, 1, 0, 100), c.ok);
    EXPECT_EQ(shownFrom, "     10");
    EXPECT_EQ(shownTo, "    100");
    EXPECT_EQ(label1, "Y series:  B         0          100");
    EXPECT_EQ(label2, "X series:  A        10          200");
    EXPECT_EQ(ui.Record, c.record);
    EXPECT_EQ(CurveRangeFrom, c.rangeFrom);
    EXPECT_EQ(CurveRangeTo, c.rangeTo);
  }
}

TEST_F(GraphDialogs, RangeDialogProposesAPreviousRangeInsideAgain) {
  // A previous range that lies inside the overlap is proposed instead of the overlap.
  CurveRangeFrom = 20;
  CurveRangeTo = 50;
  std::string shown;
  Press<TRngDlg>([&](TRngDlg& d) { shown = d.Edit1Text + "|" + d.Edit2Text; });
  EXPECT_TRUE(ExecuteRangeDialog(0, 10, 200, 1, 0, 100));
  EXPECT_EQ(shown, "     20|     50");
  EXPECT_EQ(CurveRangeFrom, 20);
}

// ---- curve number ----

TEST_F(GraphDialogs, CurveNumberEntriesAndTypedNumbers) {
  // Columns show as letters counted from A = 0 (27 → AB), any negative column as '**', and each
  // row starts with the curve number.
  GraphDefs.CurveCount = 3;
  GraphDefs.Curve(1).YColumn = 1;
  GraphDefs.Curve(1).XColumn = -1;
  GraphDefs.Curve(2).YColumn = -3;
  GraphDefs.Curve(2).XColumn = 27;
  GraphDefs.Curve(3).YColumn = 2;
  GraphDefs.Curve(3).XColumn = 0;
  TCurNums d;
  d.FormActivate();
  EXPECT_EQ(d.Items, (std::vector<std::string>{" 1       B   **", " 2       **  AB", " 3       C   A "}));
  EXPECT_EQ(d.Text, d.Items[0]);

  struct Case { const char* text; int number; };  // 0: refused
  // Accept reads a leading whole number: '  3abc' gives 3, and a list item's own text gives its
  // number. Empty text, 0, numbers above CurveCount 3, overflow and text that does not start with
  // a digit are refused with one message.
  const Case cases[] = {{"  3abc", 3}, {"", 0}, {"0", 0}, {"4", 0}, {"33", 0}, {"12345678901234567890", 0},
                        {"abc3", 0}, {" 2       **  AB", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.Clear();
    d.Text = c.text;
    EXPECT_EQ(d.Accept(), c.number != 0);
    if (c.number) EXPECT_EQ(d.Number, c.number);
    else EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Invalid curve number"});
  }
}

TEST_F(GraphDialogs, CurveNumberWithoutCurves) {
  // With no curves the list is empty, the empty text is refused, and the queued Cancel then ends
  // the dialog.
  int n = 0;
  Press<TCurNums>([](TCurNums& d) { EXPECT_TRUE(d.Items.empty()); });
  PressCancel();
  EXPECT_FALSE(SelectCurveNumber(n));
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"message: Invalid curve number", "dialog: TCurNums -> Cancel"}));
}

// ---- curve style ----

TEST_F(GraphDialogs, StyleShowsTheCodeThatGoesWithTheOtherBox) {
  GraphDefs.CurveCount = 1;
  // For connected points, the hidden line box shows the width that goes with each point size
  // -2..9, and only the point controls are shown. For dashed lines, the point box shows the size
  // that goes with each line code 0..4.
  const char* lineForPoint[12] = {" 0", " 1", " 1", " 2", " 1", " 2", " 2", " 3", " 2", " 3", " 3", " 3"};
  for (int size = -2; size <= 9; ++size) {
    GraphDefs.Curve(1).CurveType = CurveTypeConnectedPoints;
    GraphDefs.Curve(1).SizeCode = static_cast<std::int8_t>(size);
    TCurvS d;
    d.FormActivate(1);
    EXPECT_EQ(d.LineWText, lineForPoint[size + 2]) << size;
    EXPECT_TRUE(d.PointSizeVisible && d.ShapeGroupEnabled && !d.LineWidthVisible);
  }
  const char* pointForLine[5] = {"-2", " 0", " 3", " 8", " 9"};
  for (int code = 0; code <= 4; ++code) {
    GraphDefs.Curve(1).CurveType = CurveTypeDashed;
    GraphDefs.Curve(1).SizeCode = static_cast<std::int8_t>(code);
    TCurvS d;
    d.FormActivate(1);
    EXPECT_EQ(d.PointSText, pointForLine[code]) << code;
    EXPECT_EQ(d.LineWText, " " + std::to_string(code));
    EXPECT_TRUE(!d.PointSizeVisible && !d.ShapeGroupEnabled && d.LineWidthVisible);
  }
}

TEST_F(GraphDialogs, StyleOKReadsTheVisibleSizeBox) {
  GraphDefs.CurveCount = 1;
  GraphDefs.Curve(1).CurveType = CurveTypeConnectedPoints;
  GraphDefs.Curve(1).SizeCode = 5;
  struct Case { int type; const char* lineW; const char* pointS; int shapeItem; bool ok; int size; int shape; };
  // The type is chosen with TypeGroupClick before the boxes are filled. Only the box that type
  // shows is read: Line and Dots read LineWText (3 and 0 accepted, 10 refused), Points read
  // PointSText (-2 accepted, 10 refused), so a hidden box may hold junk. The shape is taken only
  // for Points; Line and Dots keep 4. A refusal shows 'Error' and leaves every byte of the curve
  // as it was.
  const Case cases[] = {
      {CurveTypeLine, " 3", " 5", 0, true, 3, 4},     // the line box after switching to Line
      {CurveTypeLine, "10", " 5", 0, false, 0, 0},
      {CurveTypeLine, "x", " 5", 0, false, 0, 0},
      {CurveTypePoints, " 3", "10", 0, false, 0, 0},
      {CurveTypePoints, "x", "-2", 11, true, -2, 11},
      {CurveTypeDots, " 0", "junk", 5, true, 0, 4},   // the shape only for point types
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.size);
    const CurveDef before = GraphDefs.Curve(1);
    ui.Clear();
    Press<TCurvS>([&](TCurvS& d) {
      d.TypeGroupClick(c.type);
      d.LineWText = c.lineW;
      d.PointSText = c.pointS;
      d.ShapeItem = c.shapeItem;
    });
    if (!c.ok) PressCancel();
    EXPECT_EQ(EditCurveStyle(1), c.ok);
    const CurveDef& after = GraphDefs.Curve(1);
    if (c.ok) {
      EXPECT_EQ(after.CurveType, c.type);
      EXPECT_EQ(after.SizeCode, c.size);
      EXPECT_EQ(after.PointShape, c.shape);
      // Restores the curve, so each case starts from connected points with size 5.
      GraphDefs.Curve(1) = before;
    } else {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error"});
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after), sizeof after),
                std::string(reinterpret_cast<const char*>(&before), sizeof before));
    }
  }
}

TEST_F(GraphDialogs, StyleBarPartnersAndLabels) {
  // Curve 2 of 4 is edited. BarItems holds 'none' and then every other curve, so index 3 means
  // curve 4 and index 2 means curve 3.
  GraphDefs.CurveCount = 4;
  MakeSeries(1, 0, {1});
  Col(1).StoreLink->SeriesPath = "RUN.Y";
  GraphDefs.Curve(2).YColumn = 1;
  GraphDefs.Curve(2).XColumn = -1;
  GraphDefs.Curve(2).BarCurve = 4;
  GraphDefs.Curve(2).PointShape = 200;  // damaged: shown as circles, no read beyond the table
  TCurvS d;
  d.FormActivate(2);
  EXPECT_EQ(d.Label1Caption, "Curve 2");
  EXPECT_EQ(d.YlabelCaption, "Y:B  = RUN.Y");
  EXPECT_EQ(d.XlabelCaption, "X:** ***undefined***");
  EXPECT_EQ(d.BarItems, (std::vector<std::string>{"none", "  1", "  3", "  4"}));
  EXPECT_EQ(d.BarItemIndex, 3);
  EXPECT_EQ(d.ShapeItem, 0);
  d.BarItemIndex = 2;
  // Accept fills d.Work and leaves GraphDefs alone: after the later Cancel, BarCurve is still 4,
  // not the 0 accepted here.
  ASSERT_TRUE(d.Accept());
  EXPECT_EQ(d.Work.BarCurve, 3);
  d.BarItemIndex = 0;
  ASSERT_TRUE(d.Accept());
  EXPECT_EQ(d.Work.BarCurve, 0);

  PressCancel();
  EXPECT_FALSE(EditCurveStyle(2));
  EXPECT_EQ(GraphDefs.Curve(2).BarCurve, 4);
}

TEST_F(GraphDialogs, LoadClampsADamagedPointShape) {
  GraphDefsRecord d;
  d.Curves[31].PointShape = 12;
  bool clamped = false;
  // The sanitizer returns true for a record it could repair and reports repairs through clamped.
  // Shape 12 lies past the highest accepted shape, 11, and becomes 4.
  ASSERT_TRUE(SanitizeGraphDefs(d, clamped));
  EXPECT_TRUE(clamped);
  EXPECT_EQ(d.Curves[31].PointShape, 4);
}

// ---- axis dialog ----

TEST_F(GraphDialogs, AxisActivationTexts) {
  AxisAttr& a = GraphDefs.YAxis;
  // A log axis with TenToPower and DecadesOnly shows as log style 3, and grid lines as axis style
  // 2. With the bool true the heading is X, and in millimetres the tick length shows as 0.05 ×
  // 25.4 = 1.270.
  a.AxisMin = -2.5;
  a.AxisMax = 700;
  a.NominalTicks = 8;
  a.TickLength = 0.05f;
  a.NumberingInterval = 3;
  a.Logarithmic = 1;
  a.TenToPower = 1;
  a.DecadesOnly = 1;
  a.GridLines = 1;
  a.LabelMode = 1;
  a.AxisLabel.Set("V\x01");
  TAxisS d;
  d.FormActivate(a, false);
  EXPECT_EQ(d.HeadingCaption, "Y-AXIS");
  EXPECT_EQ(d.NomTicksEdit, "   8.0");
  EXPECT_EQ(d.TlengthEdit, "    0.0500");
  EXPECT_EQ(d.TlengthUnitCaption, "inches");
  EXPECT_EQ(d.NumberingIntervalEdit, " 3");
  EXPECT_EQ(d.AxStyBox, 2);
  EXPECT_EQ(d.LNumStylBox, 3);
  EXPECT_EQ(d.NumStylBox, 0);
  EXPECT_EQ(d.LblEdit, "V^A");
  EXPECT_TRUE(d.LabelControlsVisible);
  // Suppressed numbers win over the other style flags.
  a.NumbersSuppressed = 1;
  d.FormActivate(a, false);
  EXPECT_EQ(d.LNumStylBox, 1);
  EXPECT_FALSE(d.FontBoxVisible);
  MmUnits = 1;
  d.FormActivate(a, true);
  EXPECT_EQ(d.HeadingCaption, "X-AXIS");
  EXPECT_EQ(d.TlengthEdit, "     1.270");
  EXPECT_EQ(d.TlengthUnitCaption, "mm");
}

TEST_F(GraphDialogs, AxisControlsFollowTheGroups) {
  struct Case {
    int minGrp, maxGrp, axTyp, lNum, num, lbl;
    bool minEn, maxEn, manVis, maxVis, logVis, fontVis, lblVis;
    int axTypAfter;
  };
  // Limit groups at 0 disable their edits. MinGrp 2 is manual scaling: it shows the manual group,
  // hides nominal ticks and the Max group, and forces the type back to linear. The font box hides
  // when the numbering style that applies to the axis type is 1.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, false, false, false, true, false, true, false, 0},
      {1, 1, 0, 0, 1, 1, true, true, false, true, false, false, true, 0},
      {2, 1, 1, 0, 0, 2, true, true, true, false, false, true, true, 0},  // manual forces linear
      {0, 0, 1, 1, 0, 0, false, false, false, true, true, false, false, 1},
      {1, 0, 1, 2, 1, 0, true, false, false, true, true, true, false, 1},
  };
  for (const Case& c : cases) {
    TAxisS d;
    d.MinGrp = c.minGrp;
    d.MaxGrp = c.maxGrp;
    d.AxTypBox = c.axTyp;
    d.LNumStylBox = c.lNum;
    d.NumStylBox = c.num;
    d.AxLblGrp = c.lbl;
    d.UpdateAxisControls();
    EXPECT_EQ(d.MinEditEnabled, c.minEn);
    EXPECT_EQ(d.MaxEditEnabled, c.maxEn);
    EXPECT_EQ(d.ManGrpVisible, c.manVis);
    EXPECT_EQ(d.NomTicksVisible, !c.manVis);
    EXPECT_EQ(d.MaxGrpVisible, c.maxVis);
    EXPECT_EQ(d.LNumStylVisible, c.logVis);
    EXPECT_EQ(d.NumStylVisible, !c.logVis);
    EXPECT_EQ(d.FontBoxVisible, c.fontVis);
    EXPECT_EQ(d.LabelControlsVisible, c.lblVis);
    EXPECT_EQ(d.AxTypBox, c.axTypAfter);
  }
}

TEST_F(GraphDialogs, AxisFieldsAreCheckedOnOK) {
  struct Case {
    std::string TAxisS::*field;
    const char* text;
    const char* message;  // nullptr: accepted
    int minGrp = 0;
  };
  const char* format = "Numerical format error";
  // Each case writes one text through a member pointer and presses OK. Nominal ticks take 324 but
  // not 324.5 or 0; tick intervals take 1..324; units per tick take any nonzero value, except that
  // 1e308 is refused under manual scaling; tick length takes 0..10; numbering interval 1..255;
  // decimal places up to 20; start delay 0..255. A comma, overflow or empty text is a format
  // error.
  const Case cases[] = {
      {&TAxisS::MinEdit, "abc", format}, {&TAxisS::MaxEdit, "", format},
      {&TAxisS::UnitsPerTickEdit, "1,5", format}, {&TAxisS::TickIntervalsEdit, "x", format},
      {&TAxisS::TlengthEdit, "-", format}, {&TAxisS::NomTicksEdit, "abc", format},
      {&TAxisS::NumberingIntervalEdit, "1.5", format}, {&TAxisS::DecimalPlacesEdit, "q", format},
      {&TAxisS::StartDelayEdit, "99999999999999999999", format},
      {&TAxisS::NomTicksEdit, "324", nullptr}, {&TAxisS::NomTicksEdit, "324.5", "Value out of range: Nominal number of ticks"},
      {&TAxisS::NomTicksEdit, "0", "Value out of range: Nominal number of ticks"},
      {&TAxisS::TickIntervalsEdit, "324", nullptr}, {&TAxisS::TickIntervalsEdit, "0", "Value out of range: TickIntervals / axis="},
      {&TAxisS::TickIntervalsEdit, "325", "Value out of range: TickIntervals / axis="},
      {&TAxisS::UnitsPerTickEdit, "-0.5", nullptr}, {&TAxisS::UnitsPerTickEdit, "0", "Value out of range: GraphUnits / tick ="},
      {&TAxisS::UnitsPerTickEdit, "1e308", "Value out of range: GraphUnits / tick =", 2},
      {&TAxisS::TlengthEdit, "10", nullptr}, {&TAxisS::TlengthEdit, "10.01", "Value out of range: Tick length"},
      {&TAxisS::TlengthEdit, "-0.01", "Value out of range: Tick length"},
      {&TAxisS::NumberingIntervalEdit, "255", nullptr}, {&TAxisS::NumberingIntervalEdit, "0", "Value out of range: Tick numbering interval="},
      {&TAxisS::NumberingIntervalEdit, "300", "Value out of range: Tick numbering interval="},
      {&TAxisS::DecimalPlacesEdit, "20", nullptr}, {&TAxisS::DecimalPlacesEdit, "21", "Value out of range: Decimal places            ="},
      {&TAxisS::StartDelayEdit, "255", nullptr}, {&TAxisS::StartDelayEdit, "256", "Value out of range: Numbering start delay  ="},
      {&TAxisS::StartDelayEdit, "-1", "Value out of range: Numbering start delay  ="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResetGraphDefsForTests();
    const std::string before = Bytes();
    ui.Clear();
    Press<TAxisS>([&](TAxisS& d) {
      d.*c.field = c.text;
      d.MinGrp = c.minGrp;
      d.UpdateAxisControls();
    });
    if (c.message) PressCancel();
    EXPECT_EQ(EditAxisAttributes(GraphDefs.XAxis), c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
      // A refused OK must leave every byte of the record as it was.
      EXPECT_TRUE(Bytes() == before);
    }
  }
}

TEST_F(GraphDialogs, AxisLimitsAndLogarithmicStyles) {
  // Min = Max with both user-specified.
  Press<TAxisS>([](TAxisS& d) {
    // Two equal user limits are refused.
    d.MinGrp = d.MaxGrp = 1;
    d.MinEdit = d.MaxEdit = "5";
  });
  PressCancel();
  EXPECT_FALSE(EditAxisAttributes(GraphDefs.XAxis));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Min >= Max; change values!"});

  // Manual: no Min >= Max check, MinUser 1, MaxUser 0.
  ui.Clear();
  // With MinGrp 2, UpdateAxisControls puts AxTypBox back to linear, so Logarithmic ends at 0
  // although 1 was chosen, and Min = Max is not checked.
  Press<TAxisS>([](TAxisS& d) {
    d.MinGrp = 2;
    d.MaxGrp = 1;
    d.AxTypBox = 1;
    d.UpdateAxisControls();
    d.MinEdit = d.MaxEdit = "5";
  });
  ASSERT_TRUE(EditAxisAttributes(GraphDefs.XAxis));
  EXPECT_EQ(GraphDefs.XAxis.ManualScaling, 1);
  EXPECT_EQ(GraphDefs.XAxis.MinUser, 1);
  EXPECT_EQ(GraphDefs.XAxis.MaxUser, 0);
  EXPECT_EQ(GraphDefs.XAxis.Logarithmic, 0);

  // A logarithmic user limit must be above 0.
  ResetGraphDefsForTests();
  ui.Clear();
  Press<TAxisS>([](TAxisS& d) {
    d.AxTypBox = 1;
    d.MinGrp = 1;
    d.MinEdit = "0";
  });
  PressCancel();
  EXPECT_FALSE(EditAxisAttributes(GraphDefs.YAxis));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Log axis limits must be above 0"});

  // Each logarithmic style is stored and shown again.
  const int flags[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
  for (int item = 0; item < 5; ++item) {
    Press<TAxisS>([item](TAxisS& d) {
      d.AxTypBox = 1;
      d.LNumStylBox = item;
    });
    ASSERT_TRUE(EditAxisAttributes(GraphDefs.YAxis));
    const AxisAttr& a = GraphDefs.YAxis;
    EXPECT_EQ(a.Logarithmic, 1);
    EXPECT_EQ((std::vector<int>{a.NumbersSuppressed, a.TenToPower, a.DecadesOnly}),
              (std::vector<int>{flags[item][0], flags[item][1], flags[item][2]}));
    TAxisS again;
    again.FormActivate(a, false);
    EXPECT_EQ(again.LNumStylBox, item);
  }
}

TEST_F(GraphDialogs, AxisTickLengthInMillimetres) {
  // 1 mm is stored as 1/25.4 ≈ 0.03937 inch and shown again as 1.000.
  MmUnits = 1;
  Press<TAxisS>([](TAxisS& d) { d.TlengthEdit = "1"; });
  ASSERT_TRUE(EditAxisAttributes(GraphDefs.XAxis));
  EXPECT_NEAR(GraphDefs.XAxis.TickLength, 0.03937, 1e-5);
  TAxisS d;
  d.FormActivate(GraphDefs.XAxis, true);
  EXPECT_EQ(d.TlengthEdit, "     1.000");
}

// ---- graph dialog ----

TEST_F(GraphDialogs, GraphPositionLimitsFollowTheOrientation) {
  struct Case { int orient; int field; const char* text; bool ok; };
  // Fields 0..3 are A x, A y, B x, B y. The limits follow the orientation: 10 is accepted for B y
  // in orientation 0 and for B x in orientation 1, while 8.5 is refused for the other coordinate.
  // Negative and non-numeric entries are refused, and padding is ignored.
  const Case cases[] = {
      {0, 3, "10", true}, {0, 2, "8.5", false}, {1, 2, "10", true}, {1, 3, "8.5", false},
      {0, 0, "-0.1", false}, {0, 1, "abc", false}, {0, 0, " 0 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orient) + c.text);
    ResetGraphDefsForTests();
    ui.Clear();
    Press<TGraphS>([&](TGraphS& d) {
      d.OrientGrp = c.orient;
      if (c.orient == 1) d.PosEdit[3] = "8";  // B y of the default position lies beyond 8
      d.PosEdit[static_cast<std::size_t>(c.field)] = c.text;
    });
    if (!c.ok) PressCancel();
    EXPECT_EQ(EditGraphAttributes(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in graph position coordinates"});
    }
  }
}

TEST_F(GraphDialogs, GraphUnitsSwitchAndOptionFlags) {
  TGraphS d;
  d.FormActivate();
  EXPECT_EQ(d.PosEdit[0], "     1.100");
  EXPECT_EQ(d.LabelACaption, "A: Lower-left corner coordinates (inches):         X =");
  // Switching units converts the shown texts: 1.1 inch = 27.94 mm shows as 28.00, and switching
  // back shows 1.100.
  d.DrawUUClick(1);
  EXPECT_EQ(d.PosEdit[0], "     28.00");
  EXPECT_EQ(d.LabelBCaption, "B: Upper-right corner coordinates (mm):       X =");
  d.DrawUUClick(0);
  EXPECT_EQ(d.PosEdit[0], "     1.100");

  // OK after the switch reads the shown 28.00 mm, so GraphPosAX becomes 28/25.4 rather than 1.1.
  // DecGrp 1 together with millimetres gives OptionFlags 3 and sets both mirrors.
  Press<TGraphS>([](TGraphS& g) {
    g.DecGrp = 1;
    g.DrawUUClick(1);
  });
  ASSERT_TRUE(EditGraphAttributes());
  EXPECT_EQ(GraphDefs.OptionFlags, 3);
  EXPECT_EQ(DecimalComma, 1);
  EXPECT_EQ(MmUnits, 1);
  EXPECT_DOUBLE_EQ(GraphDefs.GraphPosAX, 28 / 25.4);
}

TEST_F(GraphDialogs, UntouchedOKKeepsEveryByte) {
  // Values that the shown texts cannot hold exactly, a title whose caret form
  // is longer than 67, an undefined slot's font code, flags a file may combine.
  GraphDefs.Title.Set(std::string(60, '\x01'));
  GraphDefs.TitleMode = 1;
  GraphDefs.TitleFontCode = 105;  // slot E undefined
  GraphDefs.GraphPosAX = 1.23456789;
  GraphDefs.XAxis.AxisMin = 700.0000000000001;
  GraphDefs.XAxis.MinUser = 1;
  GraphDefs.XAxis.AxisMax = 12345.678901;
  GraphDefs.XAxis.MaxUser = 1;
  GraphDefs.XAxis.TickLength = 0.0123456f;
  GraphDefs.XAxis.NominalTicks = 7.25f;
  GraphDefs.XAxis.NumberFontCode = 110;
  GraphDefs.XAxis.AxisLabel.Set(std::string(67, '^'));
  GraphDefs.YAxis.Logarithmic = 1;
  GraphDefs.YAxis.NumbersSuppressed = 1;
  GraphDefs.YAxis.TenToPower = 1;
  GraphDefs.YAxis.ClosedBox = 0;
  GraphDefs.YAxis.GridLines = 1;
  const std::string before = Bytes();
  // In both unit modes an untouched OK keeps every byte. OptionFlags is set to match the mode
  // because the graph dialog writes it, and it is cleared again before comparing with the first
  // image.
  for (int mm = 0; mm <= 1; ++mm) {
    MmUnits = static_cast<std::uint8_t>(mm);
    Press<TAxisS>(nullptr);
    ASSERT_TRUE(EditAxisAttributes(GraphDefs.XAxis));
    Press<TAxisS>(nullptr);
    ASSERT_TRUE(EditAxisAttributes(GraphDefs.YAxis));
    GraphDefs.OptionFlags = static_cast<std::uint8_t>(2 * mm);
    const std::string flagged = Bytes();
    Press<TGraphS>(nullptr);
    ASSERT_TRUE(EditGraphAttributes());
    EXPECT_TRUE(Bytes() == flagged);
    GraphDefs.OptionFlags = 0;
    EXPECT_TRUE(Bytes() == before);
  }
}

// The axis style, tick position and number angle are written as shown, touched
// or not: a record with both GridLines and ClosedBox is shown with grid lines,
// which is no closed box.
TEST_F(GraphDialogs, UntouchedOKWritesTheStyleAsShown) {
  struct Case {
    std::uint8_t closedBox, gridLines, ticksInside, numbersVertical;
    std::uint8_t wantClosedBox, wantGridLines, wantTicksInside, wantNumbersVertical;
  };
  // A closed box with grid lines is written back as grid lines only, and TicksInside 2 and
  // NumbersVertical 3 are written as 1.
  const Case cases[] = {
      {1, 1, 1, 0, 0, 1, 1, 0},
      {1, 0, 2, 3, 1, 0, 1, 1},
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AxisAttr& y = GraphDefs.YAxis;
    y.ClosedBox = c.closedBox;
    y.GridLines = c.gridLines;
    y.TicksInside = c.ticksInside;
    y.NumbersVertical = c.numbersVertical;
    Press<TAxisS>(nullptr);
    ASSERT_TRUE(EditAxisAttributes(y));
    EXPECT_EQ(y.ClosedBox, c.wantClosedBox);
    EXPECT_EQ(y.GridLines, c.wantGridLines);
    EXPECT_EQ(y.TicksInside, c.wantTicksInside);
    EXPECT_EQ(y.NumbersVertical, c.wantNumbersVertical);
  }
}

TEST_F(GraphDialogs, LoadRepairsAxisValuesThePlotterCannotUse) {
  // Every value is one the plotter cannot use: tick intervals 0 become 10, numbering interval 0
  // becomes 2, 200 decimal places become 1, a log user minimum of -1 clears MinUser, and B y 12
  // becomes 10. Afterwards AxisAttrProblem finds nothing in either axis.
  GraphDefsRecord d;
  d.XAxis.TickIntervals = 0;
  d.XAxis.NumberingInterval = 0;
  d.XAxis.DecimalPlaces = 200;
  d.YAxis.Logarithmic = 1;
  d.YAxis.MinUser = 1;
  d.YAxis.AxisMin = -1;
  d.GraphPosBY = 12;
  bool clamped = false;
  ASSERT_TRUE(SanitizeGraphDefs(d, clamped));
  EXPECT_TRUE(clamped);
  EXPECT_EQ(AxisAttrProblem(AxisValuesOf(d.XAxis)), "");
  EXPECT_EQ(AxisAttrProblem(AxisValuesOf(d.YAxis)), "");
  EXPECT_EQ(d.XAxis.TickIntervals, 10);
  EXPECT_EQ(d.XAxis.NumberingInterval, 2);
  EXPECT_EQ(d.XAxis.DecimalPlaces, 1);
  EXPECT_EQ(d.YAxis.MinUser, 0);
  EXPECT_EQ(d.GraphPosBY, 10);
}

TEST_F(GraphDialogs, PlotterRefusesAxisValuesItCannotUse) {
  // Setting the record directly skips the dialogs' checks, so the plotter checks again: it fails,
  // sets ErrorFlag and names the Y axis.
  GraphDefs.CurveCount = 1;
  GraphDefs.YAxis.NumberingInterval = 0;  // as a script could leave it
  CursorA = {1, 1};
  CursorB = {5, 5};
  EXPECT_EQ(PlotGraphOnDrawing(), PlotOutcome::Failed);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error specifying Y axis"});
}

}  // namespace
}  // namespace zk
