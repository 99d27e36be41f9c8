// Column formulas evaluated by blocks of rows against the row-by-row evaluation
// kept with the tests, on random formulas over random columns: the same values
// bit for bit, the same rows kept or made missing, the same messages and flags.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "data/column_formulas.h"
#include "data/worksheet_columns.h"
#include "formula_reference.h"
#include "store_fixture.h"
#include "store_state.h"

namespace zk {
namespace {

// Runs each random case twice from the same seed, once through reference:: and once through the
// program's evaluator, and compares outcome, flags, messages and the whole store state as strings.
class FormulaDifferentialTest : public StoreTest {
 protected:
  // Clears formulas before the store fixture's teardown, so no formula reaches the next test.
  void TearDown() override {
    ClearColumnFormulas();
    StoreTest::TearDown();
  }

  std::mt19937 random{4711};
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  bool OneIn(int n) { return Uniform(1, n) == 1; }

  // Missing, zero, values near the float range's ends, doubles below it, and values around 700,
  // near where EXP of a double passes the largest finite double, about 709.8.
  double AnyValue() {
    switch (Uniform(0, 9)) {
      case 0: return M;
      case 1: return 0;
      case 2: return Uniform(-3, 3) * 1e-39;
      case 3: return Uniform(-1, 1) * 3.3e38;
      case 4: return Uniform(1, 9) * 1e-301;
      case 5: return Uniform(650, 720);
      default: return Uniform(-20000, 20000) / 64.0;
    }
  }

  // Columns A..H over rows of their own (some without a series, some without
  // values), a row-use range over several blocks, or over none.
  void RandomColumns() {
    ResetSeriesStore();
    ClearColumnFormulas();
    ui.Clear();
    RowUseLow = static_cast<std::int16_t>(Uniform(-300, 50));
    // One case in twenty gets RowUseHigh below RowUseLow, an empty row-use range.
    RowUseHigh = static_cast<std::int16_t>(RowUseLow + (OneIn(20) ? -1 : Uniform(0, 700)));
    for (int c = 0; c < 8; ++c) {
      // One column in six gets no series, and one series in eight gets no values.
      if (OneIn(6)) continue;
      ColumnRecord& r = Col(c);
      NewSeries(r, {});
      if (OneIn(8)) continue;
      const int first = RowUseLow + Uniform(-40, 300), count = Uniform(1, 800);
      for (int i = 0; i < count; ++i) PUTVAL(r, static_cast<std::int16_t>(first + i), OneIn(3) ? AnyValue() : Uniform(-500, 500) / 8.0);
      r.Modified = OneIn(2);
    }
  }

  // Seven chances in thirteen give no bracket. The rest give the own row, rows after or before it,
  // a fixed row, an empty bracket, or a row far below the range.
  std::string Reference() {
    switch (Uniform(0, 12)) {
      case 0: return "[R]";
      case 1: return "[R+" + std::to_string(Uniform(0, 300)) + "]";
      case 2: return "[R-" + std::to_string(Uniform(0, 300)) + "]";
      case 3: return "[" + std::to_string(Uniform(-50, 400)) + "]";
      case 4: return "[]";
      case 5: return "[R-32760]";
      default: return "";
    }
  }

  std::string Operand(int depth, int own) {
    // Deeper than 3, only numbers and column references are drawn, which bounds the recursion.
    switch (Uniform(0, depth > 3 ? 2 : 6)) {
      case 0: {
        static const char* const numbers[] = {"2", "0.5", "1E2", "0", "3.4E38", "700", "1E-310", "7.25", "1E38"};
        return numbers[Uniform(0, 8)];
      }
      case 1:
      // Columns 0 to 9 are drawn, but only A to H ever get series. One operand in five refers to
      // the formula's own column.
      case 2: return ColumnLetters(OneIn(5) ? own : Uniform(0, 9)).substr(0, 1) + Reference();
      case 3: return "(" + Expression(depth + 1, own) + ")";
      case 4: return "(-" + Operand(depth + 1, own) + ")";
      default: {
        static const char* const functions[] = {"@LN(", "@EXP(", "@SIN(", "@COS("};
        return std::string(functions[Uniform(0, 3)]) + Expression(depth + 1, own) + ")";
      }
    }
  }

  std::string Expression(int depth, int own) {
    std::string e = Operand(depth, own);
    // From depth 3 on, at most one operator follows, keeping formulas short.
    for (int k = Uniform(0, depth > 2 ? 1 : 4); k > 0; --k) e += "^*/+-"[Uniform(0, 4)] + Operand(depth + 1, own);
    return e;
  }

  std::string Formula(int own) {
    std::string f = (OneIn(4) ? "-" : "") + Expression(0, own);
    // One formula in 25 gets a stray character inserted, so that some fail to compile.
    if (OneIn(25)) f.insert(static_cast<std::size_t>(Uniform(0, static_cast<int>(f.size()))), 1, "()+[x"[Uniform(0, 4)]);
    return f;
  }

  std::string Messages() const {
    std::string all;
    for (const std::string& m : ui.Messages()) all += m + "|";
    return all;
  }

  // Joins the outcome fields with both global flags, so each pass is judged on what it sets or
  // leaves in them.
  static std::string Outcome(const FormulaOutcome& o) {
    return std::to_string(o.What) + "," + std::to_string(o.Position) + "," + std::to_string(o.Column) + " failed " +
           std::to_string(FormulaFailed) + " out " + std::to_string(OperandOutOfRange);
  }
};

TEST_F(FormulaDifferentialTest, ComputeColumnAsRowByRow) {
  int computed = 0;
  for (int round = 0; round < 3000; ++round) {
    const unsigned seed = static_cast<unsigned>(random());
    std::string want, got, formula;
    for (int pass = 0; pass < 2; ++pass) {
      random.seed(seed);
      RandomColumns();
      const int column = Uniform(0, 9);
      formula = Formula(column);
      SetColumnFormula(column, formula);
      // Random starting flags show whether each evaluator resets them or keeps them in the same
      // way.
      FormulaFailed = OperandOutOfRange = OneIn(2);
      ErrorFlag = OneIn(2);
      const FormulaOutcome o = pass == 0 ? reference::ComputeColumn(column) : ComputeColumn(column);
      // Counts second-pass outcomes that convert to true, for the check after the loop.
      computed += pass == 1 && o;
      (pass == 0 ? want : got) = Outcome(o) + " " + Messages() + StoreState();
    }
    ASSERT_TRUE(got == want) << "round " << round << ": " << formula << "\n" << FirstDifference(got, want);
  }
  EXPECT_GT(computed, 2000);  // most random formulas compile
}

TEST_F(FormulaDifferentialTest, RecalcAllAsRowByRow) {
  for (int round = 0; round < 300; ++round) {
    const unsigned seed = static_cast<unsigned>(random());
    std::string want, got;
    for (int pass = 0; pass < 2; ++pass) {
      random.seed(seed);
      RandomColumns();
      for (int k = Uniform(1, 8); k > 0; --k) {
        const int column = Uniform(0, 11);
        SetColumnFormula(column, Formula(column));
      }
      const FormulaOutcome o = pass == 0 ? reference::RecalcAll() : RecalcAll();
      (pass == 0 ? want : got) = Outcome(o) + " " + Messages() + StoreState();
    }
    ASSERT_TRUE(got == want) << "round " << round << "\n" << FirstDifference(got, want);
  }
}

}  // namespace
}  // namespace zk
