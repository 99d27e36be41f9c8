// Column formulas evaluated as they were before the evaluation by blocks of rows:
// a walk over the compiled operations for each row, one value at a time. What
// differential tests compare the program's own against; compilation is shared.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "data/column_formulas.h"
#include "data/report.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"

namespace zk::reference {

namespace formula_detail {

// The missing-value marker as a double. A fetched value equal to it fails the row, and a failed
// row is written with it.
constexpr double M = static_cast<double>(MissingValue);
// Opcodes start at 1, so an unset opcode reaches the default case. Every opcode from kPower on
// takes a second operand B, and RecalcAll relies on that when it gathers precedents.
enum Opcode : std::uint8_t { kNegate = 1, kLn, kExp, kSin, kCos, kPower, kTimes, kDivide, kPlus, kMinus };

// Does GETVAL find a value there (and so show no warning)?
inline bool HoldsValueAt(const ColumnRecord& record, int index) {
  // True only for a linked record with a header whose stored slots reach the index. With BaseIndex
  // 10 and FirstSlot 2, index 12 holds a value and 11 does not; nor does any index past
  // HighestIndex.
  const SeriesHeader* h = record.Header.get();
  return record.StoreLink && h && h->FirstSlot >= 0 && index <= h->HighestIndex && index - h->BaseIndex >= h->FirstSlot;
}

// One row's evaluation.
class Evaluator {
 public:
  // column_ is the column being computed. Fetch exempts that column's own backward relative reads
  // from the operand's row bounds.
  explicit Evaluator(int column) : column_(column) {}

  // The row's value; nullopt when the row failed (OutOfRange tells how).
  std::optional<double> Row(int r) {
    // Both flags start clear for each row. warned_ and temps_ are not reset here.
    failed_ = false;
    outOfRange_ = false;
    // With no operations the formula is a single operand, and the row's value is that operand as
    // fetched.
    if (OpCount == 0) {
      const double v = Fetch(SingleOperand, r);
      if (failed_) return std::nullopt;
      return v;
    }
    // Operations run in compiled order. Each stores its result in temps_[Result], and later
    // operations read it back as a Temporary operand.
    for (int k = 0; k < OpCount; ++k) {
      const FormulaOp& op = FormulaOps[static_cast<std::size_t>(k)];
      double v = 0;
      // Division reads B first and A only after the divisor check, so a divisor too near zero
      // fails the row before A is fetched.
      const double a = op.Opcode == kDivide ? 0 : Fetch(op.A, r);
      if (failed_) return std::nullopt;
      switch (op.Opcode) {
        case kNegate: v = -a; break;
        case kLn:
          if (!(a > 0)) return std::nullopt;
          v = std::log(a);
          break;
        case kExp:
          if (a > 690) return std::nullopt;
          v = std::exp(a);
          break;
        case kSin: v = std::sin(a); break;
        case kCos: v = std::cos(a); break;
        case kPower: {
          // A zero base gives 0 without reading the exponent, so 0 to any power, even 0 or a
          // negative one, is 0 here.
          if (a < 0) return std::nullopt;
          if (a == 0) {
            v = 0;
            break;
          }
          const double b = Fetch(op.B, r);
          if (failed_) return std::nullopt;
          // The power is computed as exp(b·ln a), under the same 690 limit as kExp. For a = 2 and
          // b = 3, t ≈ 2.079 and v ≈ 8.
          const double t = b * std::log(a);
          if (t > 690) return std::nullopt;
          v = std::exp(t);
          break;
        }
        case kTimes:
        case kPlus:
        case kMinus: {
          const double b = Fetch(op.B, r);
          if (failed_) return std::nullopt;
          v = op.Opcode == kTimes ? a * b : op.Opcode == kPlus ? a + b : a - b;
          break;
        }
        case kDivide: {
          const double b = Fetch(op.B, r);
          if (failed_) return std::nullopt;
          // Fails both for |b| below 1E-300 and for a NaN divisor.
          if (!(std::fabs(b) >= 1E-300)) return std::nullopt;
          const double x = Fetch(op.A, r);
          if (failed_) return std::nullopt;
          v = x / b;
          break;
        }
        default: return std::nullopt;
      }
      temps_[static_cast<std::size_t>(op.Result)] = v;
    }
    return temps_[static_cast<std::size_t>(FormulaOps[static_cast<std::size_t>(OpCount - 1)].Result)];
  }

  bool OutOfRange() const { return outOfRange_; }
  bool Failed() const { return failed_; }

 private:
  // Constants and temporaries return at once. A column reference resolves its row as r + Row when
  // relative, else as Row itself. For r = 5 and Row = -1 on the own column, the row is 4 and the
  // First..Last check is skipped, but the 16-bit row range still applies.
  double Fetch(const FormulaOperand& o, int r) {
    if (o.OperandKind == FormulaOperand::Constant) return o.Value;
    if (o.OperandKind == FormulaOperand::Temporary) return temps_[static_cast<std::size_t>(o.Index)];
    const int row = o.Relative ? r + o.Row : o.Row;
    const bool ownBackward = o.Relative && o.Row < 0 && o.Index == column_;
    if ((!ownBackward && (row < o.First || row > o.Last)) || row < INT16_MIN || row > INT16_MAX) {
      // An out-of-range read sets both flags, so ComputeColumn leaves that row as it was instead
      // of writing the marker.
      outOfRange_ = true;
      failed_ = true;
      return M;
    }
    outOfRange_ = false;
    const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(o.Index)];
    double v;
    if (HoldsValueAt(record, row)) {
      ErrorFlag = false;
      // A stored value is read straight from the chunks at its offset from BaseIndex.
      v = record.Chunks.At(row - record.Header->BaseIndex);
    } else if (!warned_) {
      // Reads of the own column ahead of its values would warn once a row.
      warned_ = true;
      // warned_ is only ever set, never cleared, so just the first absent read in this evaluator's
      // life goes through GETVAL. Each later absent read takes the branch below.
      v = GETVAL(record, static_cast<std::int16_t>(row));
    } else {
      // Later absent reads set ErrorFlag themselves and give the marker without calling GETVAL.
      ErrorFlag = true;
      v = M;
    }
    // A marker from any source fails the row while outOfRange_ stays clear, so that row is written
    // as missing.
    if (v == M) failed_ = true;
    return v;
  }

  int column_;
  bool failed_ = false;
  bool outOfRange_ = false;
  bool warned_ = false;
  // Indexed by each operation's Result. Values stay from one row to the next.
  std::array<double, kMaxFormulaOps> temps_{};
};

}  // namespace formula_detail
using namespace formula_detail;

inline FormulaOutcome ComputeColumn(int column) {
  // A column outside the table gives a SyntaxError outcome naming it, before anything is compiled.
  if (column < 0 || column >= kColumnCount) return {FormulaOutcome::SyntaxError, 0, column};
  FormulaColumn = static_cast<std::int16_t>(column);
  const FormulaOutcome compiled = CompileFormula(ColumnFormulas[static_cast<std::size_t>(column)]);
  if (!compiled) return compiled;
  ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
  // A column with no series gets a new one, so PUTVAL has somewhere to write.
  if (!record.StoreLink) NewSeries(record, {});
  Evaluator eval(column);
  for (int r = RowUseLow; r <= RowUseHigh; ++r) {
    const std::optional<double> v = eval.Row(r);
    const auto row = static_cast<std::int16_t>(r);
    if (v) {
      // Results beyond ±3.4E38 are stored as the marker, and so is NaN, which fails the
      // comparison.
      PUTVAL(record, row, std::fabs(*v) <= 3.4E38 ? *v : M);
    } else if (!eval.OutOfRange()) {
      PUTVAL(record, row, M);
    }
    // After the loop these globals describe the last row evaluated.
    FormulaFailed = !v;
    OperandOutOfRange = eval.OutOfRange();
  }
  CallRefreshColumn(column);
  return compiled;
}

// Compiles every formula column and orders them so each follows the formula columns it reads. It
// then computes them in that order, stopping at the first compile error, loop or failed column.
inline FormulaOutcome RecalcAll() {
  // Precedents of each formula column among the formula columns, in column order.
  std::vector<int> formulaColumns;
  std::array<std::vector<int>, kColumnCount> precedents;
  for (int c = 0; c < kColumnCount; ++c)
    if (!ColumnFormulas[static_cast<std::size_t>(c)].empty()) formulaColumns.push_back(c);
  for (int c : formulaColumns) {
    FormulaColumn = static_cast<std::int16_t>(c);
    // Each compile overwrites FormulaOps, so this column's precedents are gathered right here,
    // before the next column compiles.
    const FormulaOutcome compiled = CompileFormula(ColumnFormulas[static_cast<std::size_t>(c)]);
    if (!compiled) {
      ShowPlainMessage("Error, Column " + ColumnLetters(c));
      return compiled;
    }
    std::vector<int>& list = precedents[static_cast<std::size_t>(c)];
    auto add = [&](const FormulaOperand& o) {
      if (o.OperandKind != FormulaOperand::ColumnRef || o.Index == c) return;
      if (ColumnFormulas[static_cast<std::size_t>(o.Index)].empty()) return;
      list.push_back(o.Index);
    };
    for (int k = 0; k < OpCount; ++k) {
      const FormulaOp& op = FormulaOps[static_cast<std::size_t>(k)];
      add(op.A);
      // Opcodes from kPower on carry a second operand, which is a precedent too.
      if (op.Opcode >= kPower) add(op.B);
    }
    if (OpCount == 0) add(SingleOperand);
    // Sorted and deduplicated, so each precedent is visited once and in column order.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Depth first, each column computed after all its precedents; a precedent still
  // on the walk's path closes a loop there.
  enum : std::uint8_t { kNew, kOnPath, kDone };
  // Value-initialized, so every column starts as kNew.
  std::array<std::uint8_t, kColumnCount> state{};
  struct Frame {
    int Column;
    std::size_t Next;
  };
  std::vector<Frame> path;
  std::vector<int> order;
  // A column finished under an earlier root is skipped, so no column is computed twice. If A reads
  // B and B reads C, the walk from A finishes C, then B, then A, so order is C, B, A.
  for (int root : formulaColumns) {
    if (state[static_cast<std::size_t>(root)] != kNew) continue;
    order.clear();
    path.push_back({root, 0});
    state[static_cast<std::size_t>(root)] = kOnPath;
    while (!path.empty()) {
      Frame& f = path.back();
      const std::vector<int>& list = precedents[static_cast<std::size_t>(f.Column)];
      if (f.Next == list.size()) {
        state[static_cast<std::size_t>(f.Column)] = kDone;
        order.push_back(f.Column);
        path.pop_back();
        continue;
      }
      // Next is advanced before push_back, because the push can reallocate path and leave f
      // dangling.
      const int d = list[f.Next++];
      if (state[static_cast<std::size_t>(d)] == kOnPath) {
        // By the time a loop is found, the columns of earlier roots have already been computed.
        ShowPlainMessage(" Possible recurs. loop found for " + ColumnLetters(d));
        return {FormulaOutcome::ReferenceLoop, 0, d};
      }
      if (state[static_cast<std::size_t>(d)] == kNew) {
        state[static_cast<std::size_t>(d)] = kOnPath;
        path.push_back({d, 0});
      }
    }
    for (int c : order) {
      const FormulaOutcome computed = ComputeColumn(c);
      if (!computed) return computed;
    }
  }
  CallRefreshColumnList();
  return {};
}

}  // namespace zk::reference
