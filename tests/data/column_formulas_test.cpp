/*
 * Checks column formulas: SetColumnFormula stores the text, ComputeColumn compiles it and
 * evaluates it over RowUseLow..RowUseHigh, here rows 0..2, and RecalcAll computes every formula
 * column in dependency order. The tests cover operator precedence and associativity, row
 * references, rows that keep their old value, compile-error messages with positions, the operation
 * limit, and how loops and errors stop a recalculation. The fixture clears the formulas and the
 * display hooks around each test so that no formula or hook leaks into the next one.
 */
#include "data/column_formulas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/worksheet_display_hooks.h"
#include "store_fixture.h"

namespace zk {
namespace {

class FormulaTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ClearColumnFormulas();
    RowUseLow = 0;
    RowUseHigh = 2;
  }
  void TearDown() override {
    WorksheetDisplay = {};
    ClearColumnFormulas();
    StoreTest::TearDown();
  }

  // The values at rows 0..2; NaN where the column holds no value.
  static std::vector<double> Rows(int column) {
    std::vector<double> out;
    const ColumnRecord& r = Col(column);
    const SeriesBounds b = GetSeriesBounds(r);
    // A row is NaN when the column has no series or the row lies outside its bounds, which
    // separates "no value" from M.
    for (int i = 0; i <= 2; ++i) out.push_back(r.StoreLink && i >= b.First && i <= b.Last ? GETVAL(r, static_cast<std::int16_t>(i)) : NAN);
    return out;
  }

  static FormulaOutcome Compute(int column, std::string_view formula) {
    SetColumnFormula(column, formula);
    return ComputeColumn(column);
  }
};

void ExpectRows(const std::vector<double>& got, const std::vector<double>& want, std::string_view what) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << what << " row " << i << " = " << got[i];
    else
      EXPECT_NEAR(got[i], want[i], std::fabs(want[i]) * 1e-6 + 1e-9) << what << " row " << i;
  }
}

// The cases pin the grammar. 2^3^2 = 8^2 = 64 shows ^ groups to the left, and 8/A/2 gives 4, 2,
// 4/3, so / does too. A[2] reads row 2 of A into every row, and A[R+1] at row 2 asks for row 3,
// beyond A.
TEST_F(FormulaTest, EvaluatesOperatorsFunctionsAndReferences) {
  MakeSeries(0, 0, {1, 2, 3});
  MakeSeries(1, 0, {10, 20, 30});
  const double e = std::exp(1.0);
  const struct {
    const char* Formula;
    std::vector<double> Want;
  } cases[] = {
      {"A*2+1", {3, 5, 7}},
      {"(A+1)*2", {4, 6, 8}},
      {"2^3^2", {64, 64, 64}},
      {"-A^2", {M, M, M}},  // the negation belongs to the base
      {"= a + b", {11, 22, 33}},
      {"A-B*2", {-19, -38, -57}},
      {"10-A-1", {8, 7, 6}},
      {"8/A/2", {4, 2, 4.0 / 3}},
      {"-(A+1)", {-2, -3, -4}},
      {"(-A)*B", {-10, -40, -90}},
      {"@LN(A-1)", {M, 0, std::log(2.0)}},
      {"@EXP(700)", {M, M, M}},
      {"@EXPONENT(1)", {e, e, e}},
      {"@SIN(A)+@COS(-A)", {std::sin(1) + std::cos(1), std::sin(2) + std::cos(2), std::sin(3) + std::cos(3)}},
      {"A/0", {M, M, M}},
      {"0^A", {0, 0, 0}},
      {"A^0.5", {1, std::sqrt(2.0), std::sqrt(3.0)}},
      {"5", {5, 5, 5}},
      {"1.5E1+A", {16, 17, 18}},
      {"A[2]", {3, 3, 3}},
      {"A[]", {1, 1, 1}},
      {"A[R+1]", {2, 3, NAN}},  // row 3 of A is out of range: row 2 keeps nothing
      {"A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A+A", {21, 42, 63}},
      {"((A+B)*(B-A))/(A*B)", {9.9, 9.9, 9.9}},
      // Inf - Inf is NaN, which must not reach the column.
      {"@EXP(690)*@EXP(690)-@EXP(690)*@EXP(690)", {M, M, M}},
  };
  for (const auto& c : cases) {
    // C is freed before each case so that no earlier result shows through a row the formula leaves
    // untouched.
    FreeSeries(Col(2));
    ASSERT_TRUE(Compute(2, c.Formula)) << c.Formula;
    ExpectRows(Rows(2), c.Want, c.Formula);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// The position is 1-based in the text wrapped in parentheses: in "(A+*B)", the '*' is character 4.
// Each failure sets FormulaFailed and leaves C at 7, 7, 7.
TEST_F(FormulaTest, CompileErrorsShowTheirPositionAndLeaveTheColumn) {
  MakeSeries(0, 0, {1, 2, 3});
  MakeSeries(1, 0, {1, 2, 3});
  MakeSeries(2, 0, {7, 7, 7});
  const struct {
    const char* Formula;
    int Position;
    const char* Message;
  } cases[] = {
      {"(A+B", 1, "C : Unbalanced parens at 1:((A+B)"},
      {"A+*B", 4, "C : Syntax Err at 4:(A+*B)"},
      {"A*-B", 4, "C : Syntax Err at 4:(A*-B)"},
      {"A[X]", 4, "C : Row Index Err at 4:(A[X])"},
      {"A[R1.5]", 5, "C : Row Index Err at 5:(A[R1.5])"},
      {"A[99999]", 4, "C : Row Index Err at 4:(A[99999])"},
      {"@TAN(A)", 2, "C : Function syntax err at 2:(@TAN(A))"},
      {"@SIN", 2, "C : Syntax Err at 2:(@SIN)"},
      // The message shows the text with the temporaries already put in.
      {"A^2+@TAN(B)", 6, "C : Function syntax err at 6:(%00+@TAN(B))"},
      // Sloppy input is refused rather than silently reduced to part of it.
      {"A#B", 3, "C : Syntax Err at 3:(A#B)"},
      {"ABC", 4, "C : Syntax Err at 4:(ABC)"},
      {"ZZ", 2, "C : Syntax Err at 2:(ZZ)"},
      {"A)+(B", 2, "C : Syntax Err at 2:A+(B)"},
      {")A(", 2, "C : Syntax Err at 2:()A()"},
      {"A+%99", 4, "C : Syntax Err at 4:(A+%99)"},
      {"", 2, "C : Syntax Err at 2:()"},
      {"2..5", 6, "C : Syntax Err at 6:(2..5)"},
  };
  for (const auto& c : cases) {
    ui.Clear();
    const FormulaOutcome out = Compute(2, c.Formula);
    EXPECT_EQ(out.What, FormulaOutcome::SyntaxError) << c.Formula;
    EXPECT_EQ(out.Position, c.Position) << c.Formula;
    EXPECT_EQ(out.Column, 2);
    EXPECT_TRUE(FormulaFailed);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.Message}) << c.Formula;
    ExpectRows(Rows(2), {7, 7, 7}, c.Formula);
  }
}

// 110 additions exceed the operation limit, so compilation stops without running OpCount past
// kMaxFormulaOps. The 221-character text is stored cut to kFormulaCapacity.
TEST_F(FormulaTest, TooManyOperationsIsAnErrorNotAnOverflow) {
  std::string f = "A";
  for (int k = 0; k < 110; ++k) f += "+A";
  FormulaColumn = 2;
  EXPECT_EQ(CompileFormula(f).What, FormulaOutcome::SyntaxError);
  EXPECT_LE(OpCount, kMaxFormulaOps);
  SetColumnFormula(3, f);
  EXPECT_EQ(ColumnFormulas[3].size(), kFormulaCapacity);
}

// Row 0 of A[R-1] would read row -1, outside A, so B keeps 7 there. Z holds nothing, so every row
// is kept. D has only row 0, so A+D changes row 0 alone: 1 + 5 = 6.
TEST_F(FormulaTest, RowReferencesOutsideTheirRangeKeepTheRow) {
  MakeSeries(0, 0, {1, 2, 3});
  MakeSeries(1, 0, {7, 7, 7});
  ASSERT_TRUE(Compute(1, "A[R-1]"));
  ExpectRows(Rows(1), {7, 1, 2}, "A[R-1]");
  ASSERT_TRUE(Compute(1, "Z"));  // Z holds no series
  ExpectRows(Rows(1), {7, 1, 2}, "Z");
  MakeSeries(3, 0, {5});
  ASSERT_TRUE(Compute(1, "A+D"));
  ExpectRows(Rows(1), {6, 1, 2}, "A+D");
  // A missing value read in range is no range failure: the row becomes missing.
  PUTVAL(Col(3), 1, M);
  ASSERT_TRUE(Compute(1, "D"));
  ExpectRows(Rows(1), {5, M, 2}, "D");
  EXPECT_TRUE(ui.Messages().empty());
}

// The seed at row -1 lets B[R-1]+1 build 11, 12, 13 row by row, each row reading the one just
// written.
TEST_F(FormulaTest, OwnColumnBackwardReferences) {
  MakeSeries(1, -1, {10});
  ASSERT_TRUE(Compute(1, "B[R-1]+1"));
  ExpectRows(Rows(1), {11, 12, 13}, "seeded");

  // Without the seed every row is missing, and GETVAL warns once, not per row.
  RowUseHigh = 50;
  FreeSeries(Col(1));
  ASSERT_TRUE(Compute(1, "B[R-1]+1"));
  ExpectRows(Rows(1), {M, M, M}, "unseeded");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Warning, GETVAL beyond range for ***noname***"});

  ui.Clear();
  FreeSeries(Col(1));
  ASSERT_TRUE(Compute(1, "B*2"));
  ExpectRows(Rows(1), {M, M, M}, "own empty column");
  EXPECT_EQ(ui.Messages().size(), 1u);
}

// Each RefreshColumn call records its column, so the list shows which columns were computed and in
// what order.
class RecalcTest : public FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    WorksheetDisplay.RefreshColumn = [this](int c) { computed.push_back(c); };
  }
  std::vector<int> computed;
};

// B reads C, so C (2) is computed before B (1), and B then gets 2·A.
TEST_F(RecalcTest, ComputesPrecedentsFirst) {
  MakeSeries(0, 0, {1, 2, 3});
  SetColumnFormula(1, "=C");
  SetColumnFormula(2, "=A*2");
  ASSERT_TRUE(RecalcAll());
  EXPECT_EQ(computed, (std::vector<int>{2, 1}));
  ExpectRows(Rows(1), {2, 4, 6}, "B");
}

// E must precede D, D must precede B and C, and both must precede A. The result 6, 9, 12 is (F+1)
// + 2(F+1).
TEST_F(RecalcTest, DiamondIsComputedInDependencyOrder) {
  // A uses B and C, both use D, D uses E, E uses the data in F.
  MakeSeries(5, 0, {1, 2, 3});
  for (int c = 0; c <= 4; ++c) MakeSeries(c, 0, {100, 100, 100});
  SetColumnFormula(0, "B+C");
  SetColumnFormula(1, "D");
  SetColumnFormula(2, "D*2");
  SetColumnFormula(3, "E");
  SetColumnFormula(4, "F+1");
  ASSERT_TRUE(RecalcAll());
  EXPECT_EQ(computed, (std::vector<int>{4, 3, 1, 2, 0}));
  ExpectRows(Rows(0), {6, 9, 12}, "A");
}

// The message names the column where the walk meets a column it is still inside. In the third case
// the chain D, AA, AB leads back to D. No column is computed once a loop is found.
TEST_F(RecalcTest, ReportsLoopsWhereTheyClose) {
  const struct {
    std::vector<std::pair<int, const char*>> Formulas;
    int LoopColumn;
    const char* Message;
  } cases[] = {
      {{{1, "C"}, {2, "B+1"}}, 1, " Possible recurs. loop found for B "},
      // The loop B -> C -> B does not pass through A, where the walk starts.
      {{{0, "B"}, {1, "C"}, {2, "B*2"}}, 1, " Possible recurs. loop found for B "},
      {{{3, "AA"}, {26, "AB"}, {27, "D"}}, 3, " Possible recurs. loop found for D "},
  };
  for (const auto& c : cases) {
    ClearColumnFormulas();
    ui.Clear();
    computed.clear();
    for (const auto& [column, f] : c.Formulas) SetColumnFormula(column, f);
    const FormulaOutcome out = RecalcAll();
    EXPECT_EQ(out.What, FormulaOutcome::ReferenceLoop) << c.Message;
    EXPECT_EQ(out.Column, c.LoopColumn);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.Message});
    EXPECT_TRUE(computed.empty());
  }
}

// A formula reading its own earlier row counts as no loop.
TEST_F(RecalcTest, SelfReferenceIsNoLoopAndCompileErrorsStopTheRecalculation) {
  MakeSeries(1, -1, {0});
  SetColumnFormula(1, "B[R-1]+1");
  ASSERT_TRUE(RecalcAll());
  ExpectRows(Rows(1), {1, 2, 3}, "B");

  bool listed = false;
  WorksheetDisplay.RefreshColumnList = [&] { listed = true; };
  // C fails to compile, so RecalcAll stops: D's valid formula is not computed and the column list
  // is not refreshed. Two messages appear, the syntax error and the column note.
  SetColumnFormula(2, "A+");
  SetColumnFormula(3, "5");
  computed.clear();
  const FormulaOutcome out = RecalcAll();
  EXPECT_EQ(out.What, FormulaOutcome::SyntaxError);
  EXPECT_EQ(out.Column, 2);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"C : Syntax Err at 4:(A+)", "Error, Column C "}));
  EXPECT_TRUE(computed.empty());
  EXPECT_FALSE(listed);
}

}  // namespace
}  // namespace zk
