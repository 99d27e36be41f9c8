/*
 * Tests the series arithmetic routines (unary, constant, binary and in-place operations, generated
 * series, value lookup and end deletion) against a store fixture whose ui records cursor changes,
 * messages and questions. Each test builds source columns with MakeSeries, runs one operation into
 * a destination column, then checks ErrorFlag, the values read back through GETVAL or Values, the
 * series bounds and the ui record. ErrorFlag is shared state that operations set or clear, so
 * several cases preset it to the opposite of the expected value to prove the operation wrote it.
 * RowUseLow and RowUseHigh bound the rows an operation touches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "data/series_calculus.h"
#include "data/store_fixture.h"

namespace zk {
namespace {

using SeriesCalculus = StoreTest;

// A value as a single holds it.
double F(double x) { return static_cast<double>(static_cast<float>(x)); }

// A clean run over rows records the hourglass cursor and then the default one, with nothing else
// in the ui record.
const std::vector<std::string> kLoopCursor = {"cursor: hourglass", "cursor: default"};

TEST_F(SeriesCalculus, UnaryWritesOnlyTheSourceRows) {
  // The destination holds rows 0..400 of 7.0 before the operation, while the source covers only
  // rows 10..20.
  ColumnRecord& dest = MakeSeries(1, 0, std::vector<double>(401, 7.0));
  dest.StoreLink->SeriesPath = "D";
  dest.Header->Description = "kept";
  dest.XSeries = &Col(5);
  std::vector<double> src;
  for (int i = 10; i <= 20; ++i) src.push_back(i);
  MakeSeries(0, 10, src);
  UNARYCALCS('n', dest, Col(0));  // lower case acts as "N"
  EXPECT_FALSE(ErrorFlag);
  // Rows 10..20 hold the negated source (row 15 becomes -15), and every other row keeps its 7.
  for (int i = 0; i <= 400; ++i) EXPECT_EQ(GETVAL(dest, static_cast<std::int16_t>(i)), (i >= 10 && i <= 20) ? -i : 7.0f) << i;
  EXPECT_EQ(dest.StoreLink->SeriesPath, "D");
  EXPECT_EQ(dest.Header->Description, "kept");
  EXPECT_EQ(dest.XSeries, &Col(5));
  EXPECT_EQ(ui.Record, kLoopCursor);
}

TEST_F(SeriesCalculus, UnaryOperatorsAndTheirFlags) {
  // The flag field is the ErrorFlag each operator must leave. In the cases shown, the running sum
  // 'C' turns every row from the first missing one onward into missing, while 'E' overflow, 'L' of
  // zero or a negative, and 'I' of a tiny value give results without the flag.
  struct Case { char op; std::vector<double> in; std::vector<double> out; bool flag; };
  const Case cases[] = {
      {'C', {1, 2, M, 4}, {1, 3, M, M}, true},
      {'C', {3.0E38, 3.0E38, -3.0E38}, {F(3.0E38), M, M}, true},  // an overflowed sum stays missing
      {'E', {88.7}, {F(std::exp(F(88.7)))}, false},  // about 3.3E38
      {'E', {88.71}, {M}, false},
      {'E', {-200}, {0}, false},
      {'L', {0, -1, 1}, {M, M, 0}, false},
      {'I', {2.0E-38, 4}, {F(1 / F(2.0E-38)), 0.25}, false},
      {'N', {1, M}, {-1, M}, true},
  };
  for (const auto& c : cases) {
    MakeSeries(0, 0, c.in);
    // Preset to the opposite of the expected flag so the check only passes if UNARYCALCS wrote
    // ErrorFlag.
    ErrorFlag = !c.flag;
    UNARYCALCS(c.op, Col(1), Col(0));
    EXPECT_EQ(ErrorFlag, c.flag) << c.op;
    // Values reads rows 0 through size-1 of the destination, which is enough to compare against
    // the expected vector.
    EXPECT_EQ(Values(Col(1), 0, static_cast<int>(c.out.size()) - 1), c.out) << c.op;
    FreeSeries(Col(0));
    FreeSeries(Col(1));
  }
  // No case produces a message, since none divides by an exact zero.
  EXPECT_TRUE(ui.Messages().empty());
  // These pin the computed expectations to the magnitudes noted beside the cases, so an F(...)
  // value that became infinite or zero would fail here.
  EXPECT_NEAR(F(1 / F(2.0E-38)), 5.0E37, 1.0E31);
  EXPECT_NEAR(F(std::exp(F(88.7))), 3.3E38, 0.05E38);
}

TEST_F(SeriesCalculus, ReciprocalOfZeroWarnsBetweenCursorChanges) {
  // Each zero gives a missing result and an "Inverse OVFL" message. The expected record shows the
  // default cursor restored before each message and the hourglass raised again after it, while
  // ErrorFlag stays false.
  MakeSeries(0, 0, {0, 2, 0});
  UNARYCALCS('I', Col(1), Col(0));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(Values(Col(1), 0, 2), (std::vector<double>{M, 0.5, M}));
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"cursor: hourglass", "cursor: default", "message: Inverse OVFL",
                                                 "cursor: hourglass", "cursor: default", "message: Inverse OVFL",
                                                 "cursor: hourglass", "cursor: default"}));
}

TEST_F(SeriesCalculus, MissingSourcesAreReportedAndCreateNothing) {
  MakeSeries(0, 0, {1});
  struct Case { std::function<void()> run; const char* message; };
  // Column 1 has no series. Each operation that reads it must set ErrorFlag, record only its "No
  // source" message with no cursor change, and leave column 2 without a series, whichever operand
  // position the empty column takes.
  const Case cases[] = {
      {[] { UNARYCALCS('n', Col(2), Col(1)); }, "No source for UNARYCALCS n"},
      {[] { CONSTCALCS('x', Col(2), Col(1), 2); }, "No source for CONSTCALCS x"},
      {[] { BINARYCALCS('+', Col(2), Col(0), Col(1)); }, "No source for BINARYCALCS +"},
      {[] { BINARYCALCS('-', Col(2), Col(1), Col(0)); }, "No source for BINARYCALCS -"},
      {[] { MODIFYBIN('*', Col(0), Col(1)); }, "No source for MODIFYBIN *"},
  };
  for (const auto& c : cases) {
    ui.Clear();
    ErrorFlag = false;
    c.run();
    EXPECT_TRUE(ErrorFlag) << c.message;
    EXPECT_EQ(ui.Record, std::vector<std::string>{std::string("message: ") + c.message});
    EXPECT_FALSE(Col(2).StoreLink);
  }
}

TEST_F(SeriesCalculus, NewDestinationIsAnUnnamedSeries) {
  // Column 3 has no series, so the operation creates one: path "***noname***", empty description,
  // Modified set, and 1,2 plus 1 giving 2,3.
  MakeSeries(0, 0, {1, 2});
  CONSTCALCS('+', Col(3), Col(0), 1);
  ASSERT_TRUE(Col(3).StoreLink);
  EXPECT_EQ(Col(3).StoreLink->SeriesPath, "***noname***");
  EXPECT_EQ(Col(3).Header->Description, "");
  EXPECT_EQ(Values(Col(3), 0, 1), (std::vector<double>{2, 3}));
  EXPECT_TRUE(Col(3).Modified);
}

TEST_F(SeriesCalculus, DivisionByATinyConstantIsRefused) {
  struct Case { double c; bool refused; };
  // Constants below 1.0E-38 in magnitude, zero and the negative one included, are refused with
  // "Div by const zero", no cursor change and the destination's 5,5 kept. 1.0E-38 itself passes,
  // and row 0 becomes 1/1.0E-38 rounded to a single.
  for (const Case& c : {Case{0, true}, Case{1.0E-39, true}, Case{-1.0E-39, true}, Case{1.0E-38, false}}) {
    MakeSeries(0, 0, {1, 2});
    MakeSeries(1, 0, {5, 5});
    ui.Clear();
    CONSTCALCS('/', Col(1), Col(0), c.c);
    EXPECT_EQ(ErrorFlag, c.refused) << c.c;
    if (c.refused) {
      EXPECT_EQ(ui.Record, std::vector<std::string>{"message: Div by const zero"});
      EXPECT_EQ(Values(Col(1), 0, 1), (std::vector<double>{5, 5}));
    } else {
      EXPECT_EQ(ui.Record, kLoopCursor);
      EXPECT_EQ(GETVAL(Col(1), 0), static_cast<float>(1 / 1.0E-38));
    }
  }
  // A destination made for the refused division stays without values.
  CONSTCALCS('/', Col(4), Col(0), 0);
  // The destination is created before the refusal, so it exists, but FirstSlot -1 shows it holds
  // no values.
  ASSERT_TRUE(Col(4).StoreLink);
  EXPECT_EQ(Col(4).Header->FirstSlot, -1);
}

TEST_F(SeriesCalculus, ConstantOperators) {
  struct Case { char op; double c; std::vector<double> in; std::vector<double> out; bool flag; };
  // 'X' raises to the power, and lower case 'x' acts the same: 4^0.5 is 2, a negative base gives
  // missing with the flag, and 0^0 gives 0 while 5^0 gives 1. The flag is set whenever some result
  // is missing, including a missing input copied through '*'.
  const Case cases[] = {
      {'X', 0.5, {4, 0, -4}, {2, 0, M}, true},
      {'x', -1, {0}, {M}, true},
      {'X', 0, {0, 5}, {0, 1}, false},
      {'*', 3, {1, M, -2}, {3, M, -6}, true},
      {'+', 0.5, {1, 2}, {1.5, 2.5}, false},
      {'/', 4, {1}, {0.25}, false},
      {'*', 10, {1.0E38}, {M}, true},    // beyond the largest single
      {'X', 2, {1.0E20}, {M}, true},
      {'*', 1.0E-30, {1.0E-10}, {0}, false},  // below 1.2E-38 is stored as 0
  };
  // Both columns are freed after each case so the next MakeSeries starts from an empty column.
  for (const auto& c : cases) {
    MakeSeries(0, 0, c.in);
    CONSTCALCS(c.op, Col(1), Col(0), c.c);
    EXPECT_EQ(ErrorFlag, c.flag) << c.op << c.c;
    EXPECT_EQ(Values(Col(1), 0, static_cast<int>(c.out.size()) - 1), c.out) << c.op << c.c;
    FreeSeries(Col(0));
    FreeSeries(Col(1));
  }
}

TEST_F(SeriesCalculus, ShiftRoundsHalfToEven) {
  struct Case { double c; int k; };
  // The constant is rounded to whole rows with halves going to the even row (2.5 to 2, 3.5 to 4,
  // -2.5 to -2). Source rows 10..12 therefore land at 10+k..12+k.
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-1, -1}, Case{0, 0}, Case{-2.5, -2}}) {
    MakeSeries(0, 10, {1, M, 3});
    CONSTCALCS('s', Col(1), Col(0), c.c);
    EXPECT_FALSE(ErrorFlag) << c.c;  // missing values are copied without a flag
    const SeriesBounds b = GetSeriesBounds(Col(1));
    EXPECT_EQ(b.First, 10 + c.k) << c.c;
    EXPECT_EQ(Values(Col(1), 10 + c.k, 12 + c.k), (std::vector<double>{1, M, 3})) << c.c;
    FreeSeries(Col(0));
    FreeSeries(Col(1));
  }
}

TEST_F(SeriesCalculus, ShiftOntoItselfReadsBeforeWriting) {
  // Source and destination are the same series. Shifting by +1 must read each row before it is
  // overwritten, so row i gets the old row i-1 (row 401 gets 800) and row 0 keeps its 0.
  std::vector<double> v;
  for (int i = 0; i <= 400; ++i) v.push_back(i * 2);
  ColumnRecord& s = MakeSeries(0, 0, v);
  CONSTCALCS('S', s, s, 1);
  EXPECT_EQ(GETVAL(s, 0), 0.0f);
  for (int i = 1; i <= 401; ++i) ASSERT_EQ(GETVAL(s, static_cast<std::int16_t>(i)), (i - 1) * 2.0f) << i;
  // Now row i takes row i+3 of the shifted series, which held (i+2)*2, giving 2i+4.
  CONSTCALCS('S', s, s, -3);
  for (int i = 0; i <= 397; ++i) ASSERT_EQ(GETVAL(s, static_cast<std::int16_t>(i)), i * 2.0f + 4) << i;
}

TEST_F(SeriesCalculus, ShiftBeyondThe16BitRangeIsRefusedBeforeWriting) {
  struct Case { double c; std::string message; };
  // The 401 source rows would land at c..c+400. If either end falls outside the 16-bit range, the
  // whole shift is refused: ErrorFlag is set, the destination keeps only its row 0 value of 5, and
  // one message names column B. The 1.0E12 case shows that the rows are printed in full rather
  // than wrapped.
  const Case cases[] = {
      {32500, "Column B: rows 32500 to 32900 would result, outside -32768 to 32767"},
      {-33500, "Column B: rows -33500 to -33100 would result, outside -32768 to 32767"},
      {1.0E12, "Column B: rows 1000000000000 to 1000000000400 would result, outside -32768 to 32767"},
  };
  for (const Case& c : cases) {
    MakeSeries(0, 0, std::vector<double>(401, 1.0));
    ColumnRecord& d = MakeSeries(1, 0, {5});
    ui.Clear();
    CONSTCALCS('S', d, Col(0), c.c);
    EXPECT_TRUE(ErrorFlag) << c.c;
    EXPECT_EQ(GetSeriesBounds(d).Last, 0) << c.c;
    EXPECT_EQ(GETVAL(d, 0), 5.0f);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
  }
  // Just inside the range works.
  MakeSeries(0, 0, std::vector<double>(401, 1.0));
  ui.Clear();
  // 32367 + 400 = 32767, exactly the top of the range.
  CONSTCALCS('S', Col(2), Col(0), 32367);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(GetSeriesBounds(Col(2)).Last, 32767);
  EXPECT_TRUE(ui.Messages().empty());
}

// A series spans at most 32767 rows from its base: a result that would reach
// further is refused whole, where the store would have refused part of it.
TEST_F(SeriesCalculus, ResultsTooFarFromTheDestinationsValuesAreRefusedWhole) {
  struct Case { int held; double shift; bool fits; };
  // held is the destination's existing row. Held 0 with rows 32367..32767 spans 32768 rows and
  // fits, but held -1 needs -1..32767 and is refused. Held -400 with 32000 reaches 32400 and is
  // refused, while 31967 reaches 32367 and fits.
  const Case cases[] = {{0, 32367, true}, {-1, 32367, false}, {-400, 32000, false}, {-400, 32367 - 400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    MakeSeries(0, 0, std::vector<double>(401, 1.0));
    ColumnRecord& d = MakeSeries(1, c.held, {5});
    ui.Clear();
    CONSTCALCS('S', d, Col(0), c.shift);
    EXPECT_EQ(ErrorFlag, !c.fits);
    // The last row the shift would write: 400 + shift.
    const int last = 400 + static_cast<int>(c.shift);
    if (c.fits) {
      EXPECT_TRUE(ui.Messages().empty());
      EXPECT_EQ(GetSeriesBounds(d).Last, last);
    } else {
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Column B: rows " + std::to_string(c.held) + " to " +
                                                        std::to_string(last) +
                                                        " would result, too far apart for one series"});
      // Last stays at the held row because nothing was added.
      EXPECT_EQ(GetSeriesBounds(d).Last, c.held) << "nothing written";
    }
    FreeSeries(Col(0));
    FreeSeries(d);
  }

  // A series shifted far up cannot take the rows of an ordinary operation.
  MakeSeries(0, 0, std::vector<double>(401, 1.0));
  // This series holds rows 32700..32767. Negating the source's rows 0..400 into it would need rows
  // 0..32767 in one series, so it is refused and First stays 32700; BINARYCALCS is refused the
  // same way with one message.
  ColumnRecord& far = MakeSeries(2, 32700, std::vector<double>(68, 2.0));
  ui.Clear();
  UNARYCALCS('N', far, Col(0));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Column C: rows 0 to 32767 would result, too far apart for one series"});
  EXPECT_EQ(GetSeriesBounds(far).First, 32700);
  ui.Clear();
  BINARYCALCS('+', far, Col(0), Col(0));
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(GetSeriesBounds(far).First, 32700);
}

TEST_F(SeriesCalculus, OutcomeCountsTheMissingResults) {
  struct Case {
    const char* what;
    std::function<CalcOutcome()> run;
    int missing;
    bool failedOnMissing;
  };
  // Traced on sources 1,2,M,4 and 4,0,-4,1. The running sum loses rows 2 and 3. ln is missing at 0
  // and -4 but does not fail. The power 0.5 loses only -4. The shift copies its missing row
  // uncounted. The refused division and the absent source count nothing. Division loses the row
  // divided by 0 and the missing row.
  const Case cases[] = {
      {"running sum", [] { return UNARYCALCS('C', Col(2), Col(0)); }, 2, true},
      {"ln, no flag", [] { return UNARYCALCS('L', Col(2), Col(1)); }, 2, false},
      {"power", [] { return CONSTCALCS('X', Col(2), Col(1), 0.5); }, 1, true},
      {"shift", [] { return CONSTCALCS('S', Col(2), Col(0), 1); }, 0, false},
      {"by zero", [] { return CONSTCALCS('/', Col(2), Col(0), 0); }, 0, false},
      {"divide", [] { return BINARYCALCS('/', Col(2), Col(0), Col(1)); }, 2, true},
      {"no source", [] { return BINARYCALCS('+', Col(2), Col(0), Col(9)); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSeries(0, 0, {1, 2, M, 4});
    MakeSeries(1, 0, {4, 0, -4, 1});
    const CalcOutcome outcome = c.run();
    EXPECT_EQ(outcome.MissingResults, c.missing);
    EXPECT_EQ(outcome.FailedOnMissing, c.failedOnMissing);
    FreeSeries(Col(0));
    FreeSeries(Col(1));
    // Column 2 exists only when the operation created it; the absent-source case creates nothing.
    if (Col(2).StoreLink) FreeSeries(Col(2));
  }
  ui.Clear();
  // Only an outcome with FailedOnMissing is reported. The message names column index 27 as "AB"
  // and uses "value" for a count of 1, while the count-3 outcome without the flag adds no message.
  ReportMissingResults(Col(27), {1, true});
  ReportMissingResults(Col(27), {3, false});
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Column AB: 1 value missing after the operation"});
}

TEST_F(SeriesCalculus, BinaryOperators) {
  MakeSeries(0, 0, {1, 2});
  MakeSeries(1, 0, {0, 4});
  // The row divided by 0 becomes missing and sets ErrorFlag, but no message appears, unlike the
  // reciprocal of zero.
  BINARYCALCS('/', Col(2), Col(0), Col(1));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Values(Col(2), 0, 1), (std::vector<double>{M, 0.5}));
  EXPECT_EQ(ui.Record, kLoopCursor);

  struct Case { char op; double a, b, r; bool flag; };
  // Each case rewrites row 5 of columns 3 and 4 before writing the result back into column 3. A
  // missing operand or a product beyond the largest single gives missing with the flag.
  const Case cases[] = {{'+', 1, 2, 3, false}, {'-', 1, 2, -1, false}, {'*', 3, 2, 6, false},
                        {'*', M, 2, M, true},   {'+', 1, M, M, true},    {'*', 1.0E20, 1.0E20, M, true}};
  for (const auto& c : cases) {
    MakeSeries(3, 5, {c.a});
    MakeSeries(4, 5, {c.b});
    BINARYCALCS(c.op, Col(3), Col(3), Col(4));  // the destination may be a source
    EXPECT_EQ(ErrorFlag, c.flag) << c.op;
    EXPECT_EQ(static_cast<double>(GETVAL(Col(3), 5)), c.r) << c.op;
  }
}

TEST_F(SeriesCalculus, BinaryRowsAreTheOverlapInsideTheRowUseRange) {
  MakeSeries(0, 0, std::vector<double>(101, 1.0));   // 0..100
  MakeSeries(1, 50, std::vector<double>(151, 2.0));  // 50..200
  // The result covers only rows both sources hold: 0..100 and 50..200 give 50..100.
  BINARYCALCS('+', Col(2), Col(0), Col(1));
  SeriesBounds b = GetSeriesBounds(Col(2));
  EXPECT_EQ(b.First, 50);
  EXPECT_EQ(b.Last, 100);
  RowUseLow = 60;
  RowUseHigh = 70;
  // With the row-use range set to 60..70, the overlap is cut down to that range.
  BINARYCALCS('+', Col(3), Col(0), Col(1));
  b = GetSeriesBounds(Col(3));
  EXPECT_EQ(b.First, 60);
  EXPECT_EQ(b.Last, 70);
  // A source without values gives no rows.
  NewSeries(Col(4), {});
  BINARYCALCS('+', Col(5), Col(0), Col(4));
  EXPECT_EQ(Col(5).Header->FirstSlot, -1);
}

TEST_F(SeriesCalculus, GeneratedSeries) {
  RowUseLow = -10;
  RowUseHigh = 10;
  // The path is "ix" followed by IndexTag of both range ends, where negatives take "M" and zero or
  // positives take "P". Each row holds its own row number.
  MakeIndexSeries(Col(0));
  EXPECT_EQ(Col(0).StoreLink->SeriesPath, "ixM10toP10");
  EXPECT_EQ(Col(0).Header->Description, "Index series");
  for (int i = -10; i <= 10; ++i) EXPECT_EQ(GETVAL(Col(0), static_cast<std::int16_t>(i)), static_cast<float>(i));
  EXPECT_EQ(GetSeriesBounds(Col(0)).First, -10);
  RowUseLow = 0;
  RowUseHigh = 400;
  MakeIndexSeries(Col(0));
  EXPECT_EQ(Col(0).StoreLink->SeriesPath, "ixP0toP400");
  EXPECT_EQ(GetSeriesBounds(Col(0)).First, 0);
  EXPECT_EQ(IndexTag(-400), "M400");
  EXPECT_EQ(IndexTag(12000), "P12000");

  // Names longer than the limits are cut: the path to 87 characters and the description to 108.
  NewNamedSeries(Col(1), std::string(90, 'N'), std::string(110, 'D'));
  EXPECT_EQ(Col(1).StoreLink->SeriesPath, std::string(87, 'N'));
  EXPECT_EQ(Col(1).Header->Description, std::string(108, 'D'));
  PUTVAL(Col(1), 3, 1);
  // This overwrites the named series and resets its path. Rows 0..400 follow the row-use range,
  // and the expectation adds 0.01 repeatedly in double before rounding each sum to a single.
  MakeDifferenceSeries(Col(1), 0, 0.01);
  EXPECT_EQ(Col(1).StoreLink->SeriesPath, "***noname***");
  double x = 0;
  for (int i = 0; i <= 400; ++i, x += 0.01) ASSERT_EQ(GETVAL(Col(1), static_cast<std::int16_t>(i)), static_cast<float>(x)) << i;
}

TEST_F(SeriesCalculus, FillSeriesKeepsWhatLiesOutsideTheRowUseRange) {
  // Only rows 0..10 become 2. Rows -5..-1 and 11..14 keep 9, the path stays, and ErrorFlag is left
  // alone.
  ColumnRecord& r = MakeSeries(0, -5, std::vector<double>(20, 9.0));  // -5..14
  r.StoreLink->SeriesPath = "F";
  RowUseLow = 0;
  RowUseHigh = 10;
  ErrorFlag = true;
  FillSeries(r, 2);
  EXPECT_TRUE(ErrorFlag);  // left as it was
  EXPECT_EQ(GETVAL(r, -5), 9.0f);
  EXPECT_EQ(GETVAL(r, 5), 2.0f);
  EXPECT_EQ(GETVAL(r, 14), 9.0f);
  EXPECT_EQ(r.StoreLink->SeriesPath, "F");
  ErrorFlag = true;
  FillSeries(Col(1), 3);
  EXPECT_FALSE(ErrorFlag);  // cleared by creating the series
  EXPECT_EQ(GetSeriesBounds(Col(1)).Last, 10);
}

TEST_F(SeriesCalculus, ModifyBinInPlace) {
  // A is multiplied in place by B row by row. The missing row stays missing and sets ErrorFlag,
  // Modified is set again, and no cursor change is recorded.
  ColumnRecord& a = MakeSeries(0, 0, {1, 2, M, 4});
  MakeSeries(1, 0, std::vector<double>(401, 2.0));
  a.Modified = false;
  MODIFYBIN('*', a, Col(1));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Values(a, 0, 3), (std::vector<double>{2, 4, M, 8}));
  EXPECT_TRUE(a.Modified);
  EXPECT_TRUE(ui.Record.empty());  // the caller shows the cursor

  // With B's row 1 at 0, dividing gives 2/2=1, 4/0 missing, missing stays missing, and 8/2=4.
  PUTVAL(Col(1), 1, 0);
  MODIFYBIN('/', a, Col(1));
  EXPECT_EQ(Values(a, 0, 3), (std::vector<double>{1, M, M, 4}));

  // A B that does not cover the row-use range changes nothing.
  MakeSeries(2, 0, std::vector<double>(400, 1.0));  // 0..399
  MODIFYBIN('+', a, Col(2));
  EXPECT_TRUE(ErrorFlag);
  // The refusal uses the same message as an absent source, and A keeps its values.
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No source for MODIFYBIN +"});
  EXPECT_EQ(Values(a, 0, 3), (std::vector<double>{1, M, M, 4}));

  ErrorFlag = true;
  MODIFYBIN('+', Col(9), Col(1));  // an empty A: nothing happens
  // An empty A clears ErrorFlag and is not given a series.
  EXPECT_FALSE(ErrorFlag);
  EXPECT_FALSE(Col(9).StoreLink);
}

TEST_F(SeriesCalculus, ModifyUnInPlace) {
  struct Case { char op; std::vector<double> in; std::vector<double> out; bool flag; };
  // Lower case 'e' acts as 'E'. The flag is set when a result is missing, whether from overflow,
  // ln of 0 or a missing input, but not when a tiny result is stored as 0.
  const Case cases[] = {
      {'N', {1, -2}, {-1, 2}, false},
      {'e', {0, 88.71}, {1, M}, true},
      {'L', {1, 0}, {0, M}, true},
      {'I', {4, M}, {0.25, M}, true},
      {'E', {-100}, {0}, false},  // tiny result stored as 0
  };
  for (const auto& c : cases) {
    ColumnRecord& a = MakeSeries(0, 0, c.in);
    MODIFYUN(c.op, a);
    EXPECT_EQ(ErrorFlag, c.flag) << c.op;
    EXPECT_EQ(Values(a, 0, static_cast<int>(c.out.size()) - 1), c.out) << c.op;
    FreeSeries(a);
  }
  ColumnRecord& z = MakeSeries(0, 0, {0});
  // The in-place reciprocal of zero also sets ErrorFlag, stores MissingValue and shows "Inverse
  // OVFL".
  MODIFYUN('I', z);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(GETVAL(z, 0), MissingValue);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Inverse OVFL"});

  // Nothing changed, nothing modified; an empty column leaves ErrorFlag alone.
  z.Modified = false;
  // Negating a missing value changes nothing, so Modified stays false.
  MODIFYUN('N', z);
  EXPECT_FALSE(z.Modified);
  ErrorFlag = false;
  MODIFYUN('N', Col(8));
  EXPECT_FALSE(ErrorFlag);
  ErrorFlag = true;
  MODIFYUN('N', Col(8));
  EXPECT_TRUE(ErrorFlag);
}

TEST_F(SeriesCalculus, ModifyWorksOnlyInsideTheRowUseRange) {
  // Only rows 0 and 1 of the -3..2 series are negated.
  ColumnRecord& a = MakeSeries(0, -3, {1, 1, 1, 1, 1, 1});  // -3..2
  RowUseLow = 0;
  RowUseHigh = 1;
  MODIFYUN('N', a);
  EXPECT_EQ(Values(a, -3, 2), (std::vector<double>{1, 1, 1, -1, -1, 1}));
}

TEST_F(SeriesCalculus, GetvptLocatesOrWarns) {
  ColumnRecord& r = MakeSeries(0, 0, {1});
  PUTVAL(r, -1, 2);  // base -31, first slot 30
  PUTVAL(r, 40, 3);
  // Slots run 0..30 in each chunk. Row 40 is 71 slots from base -31, which is 2*31+9: chunk 2,
  // slot 9.
  auto at = GETVPT(r, 40);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->Chunk, 2u);
  EXPECT_EQ(at->Slot, 9);
  EXPECT_FALSE(ErrorFlag);
  at = GETVPT(r, -1);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->Chunk, 0u);
  EXPECT_EQ(at->Slot, 30);
  // Rows outside -1..40 give no location, set ErrorFlag and add a message ending in the series
  // path.
  EXPECT_FALSE(GETVPT(r, 41));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_FALSE(GETVPT(r, -2));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"GETVPT beyond rnge***noname***", "GETVPT beyond rnge***noname***"}));
}

TEST_F(SeriesCalculus, DeleteEndValueAsksAndKeepsTheLastValue) {
  const std::string ask = "ask: Data value deletion---Are you sure? -> ";
  // The series holds rows 5..6. Rows outside it, at 4 and 7, are refused with no question asked.
  ColumnRecord& r = MakeSeries(0, 5, {1, 2});
  r.Modified = false;
  EXPECT_FALSE(DeleteEndValue(r, 4));
  EXPECT_FALSE(DeleteEndValue(r, 7));
  EXPECT_TRUE(ui.Record.empty());

  // With no queued answer, the ui answers No, so the value stays and Modified stays false.
  EXPECT_FALSE(DeleteEndValue(r, 5));  // headless answer: No
  EXPECT_EQ(ui.Record, std::vector<std::string>{ask + "No"});
  EXPECT_FALSE(r.Modified);

  ui.Clear();
  ui.Answers = {Answer::Yes};
  EXPECT_TRUE(DeleteEndValue(r, 5));
  EXPECT_EQ(ui.Record, std::vector<std::string>{ask + "Yes"});
  EXPECT_TRUE(r.Modified);
  SeriesBounds b = GetSeriesBounds(r);
  EXPECT_EQ(b.First, 6);
  EXPECT_EQ(b.Last, 6);

  ui.Clear();
  // A series's last remaining value is refused without asking, and an empty column is refused too.
  EXPECT_FALSE(DeleteEndValue(r, 6));
  EXPECT_TRUE(ui.Record.empty());
  EXPECT_FALSE(DeleteEndValue(Col(3), 0));
}

TEST_F(SeriesCalculus, DeletedValuesDoNotComeBack) {
  // After rows 13 and 10 are deleted, writing rows 14 and 9 leaves both deleted rows missing
  // instead of restoring 1 and 4.
  ColumnRecord& r = MakeSeries(0, 10, {1, 2, 3, 4});  // 10..13
  ui.Answers = {Answer::Yes, Answer::Yes};
  ASSERT_TRUE(DeleteEndValue(r, 13));
  ASSERT_TRUE(DeleteEndValue(r, 10));
  PUTVAL(r, 14, 5);
  PUTVAL(r, 9, 0);
  EXPECT_EQ(Values(r, 9, 14), (std::vector<double>{0, M, 2, 3, M, 5}));
}

TEST_F(SeriesCalculus, DeletingEndValuesFreesEmptiedChunks) {
  ColumnRecord& r = MakeSeries(0, 0, {1});
  // Row 31 is 62 slots from base -31, which is 2*31+0, so three chunks are held.
  PUTVAL(r, -1, 2);  // base -31, first slot 30: the first chunk's last slot
  PUTVAL(r, 31, 3);  // slot 0 of chunk 2
  ASSERT_EQ(r.Chunks.Count(), 3u);
  ui.Answers = {Answer::Yes, Answer::Yes};
  // Deleting the only value in chunk 0 frees that chunk, and the base moves to row 0.
  ASSERT_TRUE(DeleteEndValue(r, -1));
  EXPECT_EQ(r.Header->BaseIndex, 0);
  EXPECT_EQ(r.Header->FirstSlot, 0);
  EXPECT_EQ(r.Chunks.Count(), 2u);
  // Freeing the last chunk sets HighestIndex to the end of the remaining chunk, 30. Row 30 reads
  // as missing because it was never written.
  ASSERT_TRUE(DeleteEndValue(r, 31));
  EXPECT_EQ(r.Header->HighestIndex, 30);
  EXPECT_EQ(r.Chunks.Count(), 1u);
  EXPECT_EQ(GETVAL(r, 0), 1.0f);
  EXPECT_EQ(GETVAL(r, 30), MissingValue);
  EXPECT_FALSE(ErrorFlag);
}

}  // namespace
}  // namespace zk
