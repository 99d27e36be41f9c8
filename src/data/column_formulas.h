// Column formulas: a formula text per worksheet column, compiled into a list of
// three-address operations, evaluated row by row over the row-use range, and all
// formula columns recalculated in the order their references require.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/series_store.h"

namespace zk {

inline constexpr std::size_t kFormulaCapacity = 87;
inline constexpr int kMaxFormulaOps = 100;

// One text per column; empty = no formula. The texts are made with the first
// formula stored, so that a start, which has none, touches none of them.
class ColumnFormulaTable {
 public:
  const std::string& operator[](std::size_t column) const { return texts_ ? (*texts_)[column] : kNone; }
  void Set(std::size_t column, std::string text);
  void Clear();

 private:
  static inline const std::string kNone;
  std::unique_ptr<std::array<std::string, kColumnCount>> texts_;
};
extern ColumnFormulaTable ColumnFormulas;
// Sets a column's formula, cut to 87 characters as the dialog's field cuts it.
void SetColumnFormula(int column, std::string_view text);
void ClearColumnFormulas();

struct FormulaOperand {
  enum Kind : std::uint8_t { ColumnRef = 0, Constant = 1, Temporary = 2 };
  std::uint8_t OperandKind = Constant;
  bool Relative = false;      // row = current row + Row
  std::int16_t Index = 0;     // column or temporary number
  std::int16_t Row = 0;       // absolute row or offset
  std::int16_t First = 0;     // the column's valid indices when compiled
  std::int16_t Last = -1;
  float Value = 0;            // a constant
};

struct FormulaOp {
  // 1 negate, 2 LN, 3 EXP, 4 SIN, 5 COS, 6 power, 7 "*", 8 "/", 9 "+", 10 "-".
  std::uint8_t Opcode = 0;
  std::int16_t Result = 0;
  FormulaOperand A, B;
};

// What a compile, a computation or a recalculation came to.
struct FormulaOutcome {
  enum Status { Compiled, SyntaxError, ReferenceLoop };
  Status What = Compiled;
  int Position = 0;  // of a syntax error, 1 = the first character of FormulaText
  int Column = -1;   // the column that failed to compile, or where a loop closes
  explicit operator bool() const { return What == Compiled; }
};

// Compiler state, one formula at a time.
extern std::string FormulaText;
extern bool FormulaFailed;
extern bool OperandOutOfRange;
extern std::int16_t FormulaColumn;
extern std::array<FormulaOp, kMaxFormulaOps> FormulaOps;
extern int OpCount;
extern int TempCount;
extern FormulaOperand SingleOperand;

// Compiles into FormulaOps or SingleOperand; a failure shows its message (the caller
// sets FormulaColumn first).
FormulaOutcome CompileFormula(std::string_view text);
// Compiles the column's formula and evaluates it over the row-use range into the
// column's series. Rows that fail get MissingValue (or keep their value after an
// out-of-range reference); that is no failure of the computation.
FormulaOutcome ComputeColumn(int column);
// Compiles every formula and computes each formula column once, after every formula
// column it refers to. A reference loop is reported and ends the recalculation.
FormulaOutcome RecalcAll();

// Fills the worksheet's formula slots (dialog, Compute Now, RecalcAll(F9)); the
// worksheet's ErrorFlag is set when a formula did not compile or a loop was found.
void RegisterColumnFormulaCommands();

}  // namespace zk
