#include "data/column_formulas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "data/report.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"

namespace zk {

ColumnFormulaTable ColumnFormulas;
std::string FormulaText;
bool FormulaFailed = false;
bool OperandOutOfRange = false;
std::int16_t FormulaColumn = 0;
std::array<FormulaOp, kMaxFormulaOps> FormulaOps;
int OpCount = 0;
int TempCount = 0;
FormulaOperand SingleOperand;

namespace {

constexpr std::size_t kFormulaTextCapacity = 255;
constexpr double M = static_cast<double>(MissingValue);

enum Opcode : std::uint8_t { kNegate = 1, kLn, kExp, kSin, kCos, kPower, kTimes, kDivide, kPlus, kMinus };

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char TempDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'J' + (v - 10)); }
int TempDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'J' && c <= 'O') return c - 'J' + 10;
  return -1;
}

std::string Letters(int column) { return column >= 0 && column < kColumnCount ? ColumnLetters(column) : std::string(); }

struct Parsed {
  FormulaOperand Op;
  int End = 0;  // index of the operand's last character
};

// The compiler rewrites FormulaText in place: every recognised operation replaces
// its operands by the name of its temporary ("%" and two characters).
class Compiler {
 public:
  explicit Compiler(std::string& text) : t_(text) {}

  std::optional<Parsed> Group(int p);
  FormulaOutcome Outcome() const { return outcome_; }
  bool Failed() const { return outcome_.What != FormulaOutcome::Compiled; }

  void Error(std::string_view message, int index) {
    ShowPlainMessage(Letters(FormulaColumn) + ": " + std::string(message) + " at " + std::to_string(index + 1) + ":" + t_);
    NoteFailureCause("the formula of column " + ColumnName(FormulaColumn) + ", " + t_ + ": " + std::string(message) +
                     " at character " + std::to_string(index + 1));
    FormulaFailed = true;
    outcome_ = {FormulaOutcome::SyntaxError, index + 1, FormulaColumn};
  }

 private:
  char At(int i) const { return i >= 0 && i < static_cast<int>(t_.size()) ? t_[static_cast<std::size_t>(i)] : '\0'; }
  std::optional<Parsed> Operand(int p);
  std::optional<Parsed> ColumnReference(int p);
  std::optional<Parsed> Number(int p);
  // Stores the operation and returns its temporary, or nothing when the list is full.
  std::optional<FormulaOperand> Emit(std::uint8_t opcode, const FormulaOperand& a, const FormulaOperand& b, int at);
  void Replace(int from, int to, const FormulaOperand& temp) {
    const int k = temp.Index;
    t_.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1), {'%', TempDigit(k & 15), TempDigit(k >> 4)});
  }

  std::string& t_;
  FormulaOutcome outcome_;
};

std::optional<FormulaOperand> Compiler::Emit(std::uint8_t opcode, const FormulaOperand& a, const FormulaOperand& b, int at) {
  if (OpCount >= kMaxFormulaOps) {
    Error("Syntax Err", at);
    return std::nullopt;
  }
  FormulaOp& op = FormulaOps[static_cast<std::size_t>(OpCount++)];
  op.Opcode = opcode;
  op.Result = static_cast<std::int16_t>(TempCount++);
  op.A = a;
  op.B = b;
  FormulaOperand temp;
  temp.OperandKind = FormulaOperand::Temporary;
  temp.Index = op.Result;
  return temp;
}

std::optional<Parsed> Compiler::Operand(int p) {
  const char c = At(p);
  if (c == '(' || c == '@') return Group(p);
  if (c == '%') {
    const int lo = TempDigitValue(At(p + 1)), hi = TempDigitValue(At(p + 2));
    const int k = lo + 16 * hi;
    if (lo < 0 || hi < 0 || k >= TempCount) {
      Error("Syntax Err", p);
      return std::nullopt;
    }
    Parsed r;
    r.Op.OperandKind = FormulaOperand::Temporary;
    r.Op.Index = static_cast<std::int16_t>(k);
    r.End = p + 2;
    return r;
  }
  if (IsLetter(c)) return ColumnReference(p);
  return Number(p);
}

std::optional<Parsed> Compiler::ColumnReference(int p) {
  const int end0 = IsLetter(At(p + 1)) ? p + 1 : p;
  // A third letter, or letters beyond the last column, name no column.
  if (IsLetter(At(end0 + 1))) {
    Error("Syntax Err", end0 + 1);
    return std::nullopt;
  }
  const std::optional<int> letters = ParseColumnLettersStrict(std::string_view(t_).substr(static_cast<std::size_t>(p), static_cast<std::size_t>(end0 - p + 1)));
  if (!letters) {
    Error("Syntax Err", p);
    return std::nullopt;
  }
  const int column = *letters;
  int end = end0;
  Parsed r;
  r.Op.OperandKind = FormulaOperand::ColumnRef;
  r.Op.Index = static_cast<std::int16_t>(column);
  r.Op.Relative = true;
  r.Op.Row = 0;
  if (At(end + 1) == '[') {
    int i = end + 2;
    r.Op.Relative = At(i) == 'R';
    if (r.Op.Relative) ++i;
    const int numberStart = i;
    const std::size_t close = t_.find(']', static_cast<std::size_t>(i));
    if (close == std::string::npos) {
      Error("Row Index Err", numberStart);
      return std::nullopt;
    }
    const std::string_view number(t_.data() + i, close - static_cast<std::size_t>(i));
    long row = 0;
    if (!number.empty()) {
      std::size_t k = number[0] == '+' || number[0] == '-' ? 1 : 0;
      bool ok = k < number.size();
      for (; ok && k < number.size(); ++k) {
        ok = IsDigit(number[k]);
        if (ok) row = std::min(row * 10 + (number[k] - '0'), 100000L);
      }
      if (number[0] == '-') row = -row;
      if (!ok || row < INT16_MIN || row > INT16_MAX) {
        Error("Row Index Err", numberStart);
        return std::nullopt;
      }
    }
    r.Op.Row = static_cast<std::int16_t>(row);
    end = static_cast<int>(close);
  }
  const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
  if (record.StoreLink) {
    const SeriesBounds b = GetSeriesBounds(record);
    r.Op.First = b.First;
    r.Op.Last = b.Last;
  } else if (column == FormulaColumn) {
    r.Op.First = RowUseLow;
    r.Op.Last = RowUseHigh;
  } else {
    r.Op.First = 0;
    r.Op.Last = -1;
  }
  r.End = end;
  return r;
}

std::optional<Parsed> Compiler::Number(int p) {
  int i = p;
  while (IsDigit(At(i)) || At(i) == '.') ++i;
  if (At(i) == 'E') {
    ++i;
    if (At(i) == '+' || At(i) == '-' || IsDigit(At(i))) ++i;
    while (IsDigit(At(i))) ++i;
  }
  const std::optional<double> v = ParseNumber(std::string_view(t_).substr(static_cast<std::size_t>(p), static_cast<std::size_t>(i - p)));
  if (!v) {
    Error("Syntax Err", i);
    return std::nullopt;
  }
  Parsed r;
  r.Op.OperandKind = FormulaOperand::Constant;
  r.Op.Value = static_cast<float>(*v);
  r.End = i - 1;
  return r;
}

std::optional<Parsed> Compiler::Group(int p) {
  int paren = p;
  if (At(p) == '@') {
    const std::size_t open = t_.find('(', static_cast<std::size_t>(p));
    if (open == std::string::npos) {
      Error("Syntax Err", p);
      return std::nullopt;
    }
    paren = static_cast<int>(open);
  }
  const int q = paren + 1;
  if (At(q) == '-') {
    const std::optional<Parsed> x = Operand(q + 1);
    if (!x) return std::nullopt;
    const std::optional<FormulaOperand> temp = Emit(kNegate, x->Op, {}, q);
    if (!temp) return std::nullopt;
    Replace(q, x->End, *temp);
  }

  static constexpr std::string_view kPasses[] = {"^", "*/", "+-"};
  Parsed current;
  for (std::string_view pass : kPasses) {
    std::optional<Parsed> cur = Operand(q);
    if (!cur) return std::nullopt;
    int curStart = q;
    for (;;) {
      const char c = At(cur->End + 1);
      if (c == ')') break;
      if (std::string_view("^*/+-").find(c) == std::string_view::npos || c == '\0') {
        // Anything else between two operands would silently drop what came before.
        Error("Syntax Err", cur->End + 1);
        return std::nullopt;
      }
      const std::optional<Parsed> next = Operand(cur->End + 2);
      if (!next) return std::nullopt;
      if (pass.find(c) != std::string_view::npos) {
        const std::uint8_t opcode = c == '^' ? kPower : c == '*' ? kTimes : c == '/' ? kDivide : c == '+' ? kPlus : kMinus;
        const std::optional<FormulaOperand> temp = Emit(opcode, cur->Op, next->Op, cur->End + 1);
        if (!temp) return std::nullopt;
        Replace(curStart, next->End, *temp);
        cur = Parsed{*temp, curStart + 2};
      } else {
        curStart = cur->End + 2;
        cur = next;
      }
    }
    current = *cur;
  }

  if (At(p) == '@') {
    const std::string_view name = std::string_view(t_).substr(static_cast<std::size_t>(p), 4);
    bool lettersOnly = true;
    for (int i = p + 1; i < paren; ++i) lettersOnly = lettersOnly && IsLetter(At(i));
    std::uint8_t opcode = 0;
    if (name == "@LN(") opcode = kLn;
    else if (name == "@EXP") opcode = kExp;
    else if (name == "@SIN") opcode = kSin;
    else if (name == "@COS") opcode = kCos;
    if (!opcode || !lettersOnly) {
      Error("Function syntax err", p);
      return std::nullopt;
    }
    const std::optional<FormulaOperand> temp = Emit(opcode, current.Op, {}, p);
    if (!temp) return std::nullopt;
    Replace(p, current.End + 1, *temp);
    return Parsed{*temp, p + 2};
  }
  t_.erase(static_cast<std::size_t>(current.End + 1), 1);
  t_.erase(static_cast<std::size_t>(paren), 1);
  return Parsed{current.Op, current.End - 1};
}

// The formula is evaluated a block of rows at a time, each operation over the
// whole block, with what the rules make of each row kept beside it: whether it
// has failed and how, and what its reads did to ErrorFlag and the warning. The
// results then go to the column row by row, in order. A formula that reads its
// own column depends on the rows it has just written, so it goes a row at a time.
constexpr int kBlockRows = 256;

enum RowStatus : std::uint8_t {
  kRunning = 0,
  kFailedMissing = 1,  // the row gets MissingValue
  kFailedKeep = 2,     // a column reference outside its range: the row keeps its value
};

enum FetchEffect : std::uint8_t {
  kNoRead = 0,
  kReadHeld = 1,    // the last read found a value: ErrorFlag false
  kReadUnheld = 2,  // GETVAL's warning (once a computation), ErrorFlag true; it ends the row
};

class BlockEvaluator {
 public:
  explicit BlockEvaluator(int column) : column_(column) {
    temps_.resize(static_cast<std::size_t>(std::max(OpCount, 1)) * kBlockRows);
    auto own = [&](const FormulaOperand& o) { return o.OperandKind == FormulaOperand::ColumnRef && o.Index == column; };
    readsOwnColumn_ = OpCount == 0 && own(SingleOperand);
    for (int k = 0; k < OpCount; ++k) {
      const FormulaOp& op = FormulaOps[static_cast<std::size_t>(k)];
      readsOwnColumn_ = readsOwnColumn_ || own(op.A) || (op.Opcode >= kPower && own(op.B));
    }
  }

  void Run(ColumnRecord& record) {
    const int step = readsOwnColumn_ ? 1 : kBlockRows;
    for (int r0 = RowUseLow; r0 <= RowUseHigh; r0 += step) {
      const int n = std::min(step, RowUseHigh - r0 + 1);
      const double* value = Evaluate(r0, n);
      Store(record, r0, n, value);
    }
  }

 private:
  double* Temp(int k) { return temps_.data() + static_cast<std::size_t>(k) * kBlockRows; }

  // Fails a running row.
  void Fail(int i, RowStatus how) {
    status_[i] = how;
    --running_;
  }
  // Fails the running rows where `fails` holds.
  template <class F>
  void FailWhere(int n, F fails) {
    for (int i = 0; i < n; ++i)
      if (status_[i] == kRunning && fails(i)) Fail(i, kFailedMissing);
  }

  // The operand's value for each row that reads it (want; nullptr: the running
  // rows), in `into` unless it is a temporary, whose own values come back, or a
  // constant (nullptr: see Rows). A column read may fail its row.
  const double* Fetch(const FormulaOperand& o, int r0, int n, const std::uint8_t* want, double* into) {
    if (o.OperandKind == FormulaOperand::Temporary) return Temp(o.Index);
    if (o.OperandKind == FormulaOperand::Constant) return nullptr;
    const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(o.Index)];
    const SeriesHeader* h = record.Header.get();
    const bool anyHeld = record.StoreLink && h && h->FirstSlot >= 0;
    const int heldFirst = anyHeld ? h->BaseIndex + h->FirstSlot : 0, heldLast = anyHeld ? h->HighestIndex : -1;
    const bool ownBackward = o.Relative && o.Row < 0 && o.Index == column_;
    auto wanted = [&](int i) { return want ? want[i] != 0 : status_[i] == kRunning; };
    // One row's read, by the rules.
    auto readOne = [&](int i, int row) {
      if ((!ownBackward && (row < o.First || row > o.Last)) || row < INT16_MIN || row > INT16_MAX) {
        Fail(i, kFailedKeep);
      } else if (row < heldFirst || row > heldLast) {
        effect_[i] = kReadUnheld;
        unheld_[i] = o.Index;
        anyUnheld_ = true;
        Fail(i, kFailedMissing);
      } else {
        effect_[i] = kReadHeld;
        anyHeld_ = true;
        const double v = record.Chunks.At(row - h->BaseIndex);
        if (v == M) Fail(i, kFailedMissing);
        into[i] = v;
      }
    };
    const int row0 = o.Relative ? r0 + o.Row : 0;
    int low = std::max(heldFirst, INT16_MIN), high = std::min(heldLast, INT16_MAX);
    if (!ownBackward) {
      low = std::max<int>(low, o.First);
      high = std::min<int>(high, o.Last);
    }
    const int iLow = std::max(0, low - row0), iHigh = std::min(n - 1, high - row0);
    if (!o.Relative || iLow > iHigh) {
      for (int i = 0; i < n; ++i)
        if (wanted(i)) readOne(i, o.Relative ? row0 + i : o.Row);
      return into;
    }
    // The rows whose read is a plain one (in range, held) lie together: those are
    // copied from the chain a chunk at a time, the others read one by one.
    for (int i = 0; i < iLow; ++i)
      if (wanted(i)) readOne(i, row0 + i);
    for (int i = iHigh + 1; i < n; ++i)
      if (wanted(i)) readOne(i, row0 + i);
    int d = row0 + iLow - h->BaseIndex;
    int missing = 0;
    for (int i = iLow; i <= iHigh;) {
      const float* chunk = record.Chunks.Values(static_cast<std::size_t>(d) / kChunkSlots).data() + d % kChunkSlots;
      const int count = std::min(kChunkSlots - d % kChunkSlots, iHigh - i + 1);
      for (int k = 0; k < count; ++k) {
        missing += chunk[k] == MissingValue;
        into[i + k] = chunk[k];
      }
      i += count;
      d += count;
    }
    if (!want && running_ == n) {
      anyHeld_ = true;
      std::fill(effect_.begin() + iLow, effect_.begin() + iHigh + 1, kReadHeld);
      if (missing == iHigh - iLow + 1) {
        std::fill(status_.begin() + iLow, status_.begin() + iHigh + 1, kFailedMissing);
        running_ -= missing;
      } else if (missing > 0) {
        for (int i = iLow; i <= iHigh; ++i)
          if (into[i] == M) Fail(i, kFailedMissing);
      }
    } else {
      for (int i = iLow; i <= iHigh; ++i) {
        if (!wanted(i)) continue;
        effect_[i] = kReadHeld;
        anyHeld_ = true;
        if (into[i] == M) Fail(i, kFailedMissing);
      }
    }
    return into;
  }

  // A fetched operand row by row: a constant spread over `into`.
  static const double* Rows(const FormulaOperand& o, const double* fetched, double* into, int n) {
    if (fetched) return fetched;
    std::fill_n(into, n, static_cast<double>(o.Value));
    return into;
  }

  // t := f(a, b) for every row; a constant operand (nullptr) is taken as it is.
  // A whole block goes with a fixed count, which the compiler unrolls.
  template <bool ConstantA, bool ConstantB, class F>
  static void CombineRows(int n, double* __restrict t, const double* __restrict a, double ca, const double* __restrict b,
                          double cb, F f) {
    auto row = [&](int i) { return f(ConstantA ? ca : a[i], ConstantB ? cb : b[i]); };
    if (n == kBlockRows)
      for (int i = 0; i < kBlockRows; ++i) t[i] = row(i);
    else
      for (int i = 0; i < n; ++i) t[i] = row(i);
  }
  template <class F>
  static void Combine(int n, double* t, const FormulaOperand& oa, const double* a, const FormulaOperand& ob,
                      const double* b, F f) {
    const double ca = oa.Value, cb = ob.Value;
    if (a && b)
      CombineRows<false, false>(n, t, a, ca, b, cb, f);
    else if (a)
      CombineRows<false, true>(n, t, a, ca, b, cb, f);
    else if (b)
      CombineRows<true, false>(n, t, a, ca, b, cb, f);
    else
      CombineRows<true, true>(n, t, a, ca, b, cb, f);
  }

  // The formula's value for rows r0..r0+n-1 (where they have not failed).
  const double* Evaluate(int r0, int n) {
    std::fill_n(status_.begin(), n, kRunning);
    std::fill_n(effect_.begin(), n, kNoRead);
    running_ = n;
    anyHeld_ = anyUnheld_ = false;
    if (OpCount == 0) return Rows(SingleOperand, Fetch(SingleOperand, r0, n, nullptr, a_.data()), a_.data(), n);
    // Once every row has failed, nothing is read any more.
    for (int k = 0; k < OpCount && running_ > 0; ++k) {
      const FormulaOp& op = FormulaOps[static_cast<std::size_t>(k)];
      double* t = Temp(op.Result);
      if (op.Opcode == kDivide) {
        // The divisor first, then its size, then the dividend.
        const double* b = Fetch(op.B, r0, n, nullptr, b_.data());
        const double* divisor = Rows(op.B, b, b_.data(), n);
        FailWhere(n, [&](int i) { return !(std::fabs(divisor[i]) >= 1E-300); });
        const double* a = Fetch(op.A, r0, n, nullptr, a_.data());
        Combine(n, t, op.A, a, op.B, b, [](double x, double y) { return x / y; });
        continue;
      }
      const double* a = Fetch(op.A, r0, n, nullptr, a_.data());
      if (op.Opcode == kTimes || op.Opcode == kPlus || op.Opcode == kMinus) {
        const double* b = Fetch(op.B, r0, n, nullptr, b_.data());
        if (op.Opcode == kTimes)
          Combine(n, t, op.A, a, op.B, b, [](double x, double y) { return x * y; });
        else if (op.Opcode == kPlus)
          Combine(n, t, op.A, a, op.B, b, [](double x, double y) { return x + y; });
        else
          Combine(n, t, op.A, a, op.B, b, [](double x, double y) { return x - y; });
        continue;
      }
      a = Rows(op.A, a, a_.data(), n);
      switch (op.Opcode) {
        case kNegate:
          for (int i = 0; i < n; ++i) t[i] = -a[i];
          break;
        case kLn:
          FailWhere(n, [&](int i) { return !(a[i] > 0); });
          for (int i = 0; i < n; ++i) t[i] = status_[i] == kRunning ? std::log(a[i]) : 0;
          break;
        case kExp:
          FailWhere(n, [&](int i) { return a[i] > 690; });
          for (int i = 0; i < n; ++i) t[i] = status_[i] == kRunning ? std::exp(a[i]) : 0;
          break;
        case kSin:
          for (int i = 0; i < n; ++i) t[i] = status_[i] == kRunning ? std::sin(a[i]) : 0;
          break;
        case kCos:
          for (int i = 0; i < n; ++i) t[i] = status_[i] == kRunning ? std::cos(a[i]) : 0;
          break;
        case kPower: {
          // A base of 0 gives 0 without reading the exponent.
          FailWhere(n, [&](int i) { return a[i] < 0; });
          std::uint8_t* want = want_.data();
          for (int i = 0; i < n; ++i) want[i] = status_[i] == kRunning && a[i] != 0;
          const double* b = Rows(op.B, Fetch(op.B, r0, n, want, b_.data()), b_.data(), n);
          for (int i = 0; i < n; ++i) {
            if (status_[i] != kRunning) continue;
            if (a[i] == 0) {
              t[i] = 0;
              continue;
            }
            const double e = b[i] * std::log(a[i]);
            if (e > 690)
              Fail(i, kFailedMissing);
            else
              t[i] = std::exp(e);
          }
          break;
        }
        default:
          for (int i = 0; i < n; ++i)
            if (status_[i] == kRunning) Fail(i, kFailedMissing);
          break;
      }
    }
    return Temp(FormulaOps[static_cast<std::size_t>(OpCount - 1)].Result);
  }

  // Each row in turn as it would have gone alone: its reads' effects, then its
  // value (PUTVAL, or nothing where the row keeps what it holds).
  void Store(ColumnRecord& record, int r0, int n, const double* value) {
    FormulaFailed = status_[static_cast<std::size_t>(n - 1)] != kRunning;
    OperandOutOfRange = status_[static_cast<std::size_t>(n - 1)] == kFailedKeep;
    int i = 0;
    if (!anyUnheld_) {
      // A series without values takes its base from its first store.
      const SeriesHeader* h = record.Header.get();
      while (h && i < n && h->FirstSlot < 0) StoreRows(record, r0, value, i, i + 1), ++i;
      if (i < n && StoreRowsInChain(record, r0, value, i, n)) return;
    }
    StoreRows(record, r0, value, i, n);
  }

  double StoredFor(int i, const double* value) const {
    return status_[i] == kRunning && std::fabs(value[i]) <= 3.4E38 ? value[i] : M;
  }

  // Rows from..to-1 one by one.
  void StoreRows(ColumnRecord& record, int r0, const double* value, int from, int to) {
    for (int i = from; i < to; ++i) {
      if (effect_[i] == kReadHeld) {
        ErrorFlag = false;
      } else if (effect_[i] == kReadUnheld) {
        if (!warned_) {
          // Reads of the own column ahead of its values would warn once a row.
          warned_ = true;
          GetValOutOfRange(ColumnTable[static_cast<std::size_t>(unheld_[i])], static_cast<std::int16_t>(r0 + i));
        } else {
          ErrorFlag = true;
        }
      }
      if (status_[i] != kFailedKeep) PUTVAL(record, static_cast<std::int16_t>(r0 + i), StoredFor(i, value));
    }
  }

  // Rows from..to-1 straight into the chain, when they lie at or above its base
  // and within 16 bits of it and none read a value that is not there: then only
  // the last read touches ErrorFlag and no store can fail. The chain grows first
  // to the last row stored, as PUTVAL would grow it on the way.
  bool StoreRowsInChain(ColumnRecord& record, int r0, const double* value, int from, int to) {
    SeriesHeader* h = record.Header.get();
    if (!record.StoreLink || !h || h->FirstSlot < 0) return false;
    int last = to - 1;
    while (last >= from && status_[last] == kFailedKeep) --last;
    const int d0 = r0 + from - h->BaseIndex;
    if (d0 < 0 || (last >= from && r0 + last - h->BaseIndex > INT16_MAX)) return false;
    if (last >= from) {
      const std::size_t needed = static_cast<std::size_t>(r0 + last - h->BaseIndex) / kChunkSlots + 1;
      if (needed > record.Chunks.Count()) {
        record.Chunks.AppendChunks(needed - record.Chunks.Count());
        record.Modified = true;
      }
    }
    if (from == 0 ? anyHeld_ : std::find(effect_.begin() + from, effect_.begin() + to, kReadHeld) != effect_.begin() + to)
      ErrorFlag = false;
    // What PUTVAL makes of a row's value: a value kept as it is is at most 3.4E38,
    // so below the largest single, and only the tiny ones change (to 0). PUTVAL
    // judges a change against that value, not its single.
    bool modified = false;
    int lowest = -1;
    // Rows all running (the usual case) or all missing need no test of each row.
    const bool allRunning = from == 0 && running_ == to;
    const bool allMissing = from == 0 && running_ == 0 &&
                            std::all_of(status_.begin(), status_.begin() + to, [](std::uint8_t st) { return st == kFailedMissing; });
    int d = d0;
    for (int i = from; i < to;) {
      float* chunk = record.Chunks.Values(static_cast<std::size_t>(d) / kChunkSlots).data() + d % kChunkSlots;
      const int count = std::min(kChunkSlots - d % kChunkSlots, to - i);
      const double* v = value + i;
      if (allRunning) {
        for (int k = 0; k < count; ++k) {
          double x = std::fabs(v[k]) <= 3.4E38 ? v[k] : M;
          if (x < TinyValueLimit && x > -TinyValueLimit) x = 0;
          modified |= static_cast<double>(chunk[k]) != x;
          chunk[k] = static_cast<float>(x);
        }
        if (lowest < 0) lowest = i;
      } else if (allMissing) {
        const float* missing = EmptyChunkTemplate.Values.data();
        modified |= std::memcmp(chunk, missing, sizeof(float) * static_cast<std::size_t>(count)) != 0;
        std::memcpy(chunk, missing, sizeof(float) * static_cast<std::size_t>(count));
        if (lowest < 0) lowest = i;
      } else {
        for (int k = 0; k < count; ++k) {
          const int row = i + k;
          if (status_[row] == kFailedKeep) continue;
          double x = StoredFor(row, value);
          if (x < TinyValueLimit && x > -TinyValueLimit) x = 0;
          modified |= static_cast<double>(chunk[k]) != x;
          chunk[k] = static_cast<float>(x);
          if (lowest < 0) lowest = row;
        }
      }
      i += count;
      d += count;
    }
    if (modified) record.Modified = true;
    if (lowest >= 0) {
      if (r0 + lowest - h->BaseIndex < h->FirstSlot) h->FirstSlot = static_cast<std::int8_t>(r0 + lowest - h->BaseIndex);
      if (r0 + last > h->HighestIndex) h->HighestIndex = static_cast<std::int16_t>(r0 + last);
    }
    return true;
  }

  int column_;
  bool readsOwnColumn_ = false;
  bool warned_ = false;
  int running_ = 0;  // rows of the block that have not failed
  bool anyHeld_ = false, anyUnheld_ = false;  // reads of the block that found a value, and that did not
  std::vector<double> temps_;  // OpCount blocks of rows
  std::array<double, kBlockRows> a_{}, b_{};
  std::array<std::uint8_t, kBlockRows> status_{}, effect_{}, want_{};
  std::array<std::int16_t, kBlockRows> unheld_{};
};

}  // namespace

void ColumnFormulaTable::Set(std::size_t column, std::string text) {
  if (!texts_) texts_ = std::make_unique<std::array<std::string, kColumnCount>>();
  (*texts_)[column] = std::move(text);
}

void ColumnFormulaTable::Clear() {
  if (texts_)
    for (std::string& f : *texts_) f.clear();
}

void SetColumnFormula(int column, std::string_view text) {
  if (column < 0 || column >= kColumnCount) return;
  ColumnFormulas.Set(static_cast<std::size_t>(column), std::string(text.substr(0, kFormulaCapacity)));
}

void ClearColumnFormulas() { ColumnFormulas.Clear(); }

FormulaOutcome CompileFormula(std::string_view text) {
  std::string s(text.substr(0, kFormulaTextCapacity));
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  FormulaFailed = false;
  std::erase_if(s, [](char c) { return c == ' ' || c == '='; });
  FormulaText = "(" + s + ")";
  OpCount = 0;
  TempCount = 0;
  SingleOperand = FormulaOperand{};

  Compiler compiler(FormulaText);
  if (std::count(FormulaText.begin(), FormulaText.end(), '(') != std::count(FormulaText.begin(), FormulaText.end(), ')')) {
    compiler.Error("Unbalanced parens", 0);
    return compiler.Outcome();
  }
  // Temporaries are the compiler's own names: typed ones would read stale values.
  if (const std::size_t percent = FormulaText.find('%'); percent != std::string::npos) {
    compiler.Error("Syntax Err", static_cast<int>(percent));
    return compiler.Outcome();
  }
  const std::optional<Parsed> whole = compiler.Group(0);
  if (!whole) return compiler.Outcome();
  if (whole->End + 1 < static_cast<int>(FormulaText.size())) {
    // ")" closed the formula early: what follows would be dropped.
    compiler.Error("Syntax Err", whole->End + 1);
    return compiler.Outcome();
  }
  if (OpCount == 0) SingleOperand = whole->Op;
  return compiler.Outcome();
}

FormulaOutcome ComputeColumn(int column) {
  if (column < 0 || column >= kColumnCount) return {FormulaOutcome::SyntaxError, 0, column};
  FormulaColumn = static_cast<std::int16_t>(column);
  const FormulaOutcome compiled = CompileFormula(ColumnFormulas[static_cast<std::size_t>(column)]);
  if (!compiled) return compiled;
  ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
  if (!record.StoreLink) NewSeries(record, {});
  BlockEvaluator(column).Run(record);
  CallRefreshColumn(column);
  return compiled;
}

FormulaOutcome RecalcAll() {
  // Precedents of each formula column among the formula columns, in column order.
  std::vector<int> formulaColumns;
  std::array<std::vector<int>, kColumnCount> precedents;
  for (int c = 0; c < kColumnCount; ++c)
    if (!ColumnFormulas[static_cast<std::size_t>(c)].empty()) formulaColumns.push_back(c);
  for (int c : formulaColumns) {
    FormulaColumn = static_cast<std::int16_t>(c);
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
      if (op.Opcode >= kPower) add(op.B);
    }
    if (OpCount == 0) add(SingleOperand);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Depth first, each column computed after all its precedents; a precedent still
  // on the walk's path closes a loop there.
  enum : std::uint8_t { kNew, kOnPath, kDone };
  std::array<std::uint8_t, kColumnCount> state{};
  struct Frame {
    int Column;
    std::size_t Next;
  };
  std::vector<Frame> path;
  std::vector<int> order;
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
      const int d = list[f.Next++];
      if (state[static_cast<std::size_t>(d)] == kOnPath) {
        ShowPlainMessage(" Possible recurs. loop found for " + ColumnLetters(d));
        NoteFailureCause("the formulas refer to each other in a loop through column " + ColumnName(d));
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

void RegisterColumnFormulaCommands() {
  WorksheetExtensionHooks& h = WorksheetExtensions();
  h.ColumnFormula = [](int column) {
    return column >= 0 && column < kColumnCount ? ColumnFormulas[static_cast<std::size_t>(column)] : std::string();
  };
  h.SetColumnFormula = [](int column, std::string_view formula) { SetColumnFormula(column, formula); };
  h.ClearAllFormulas = [] { ClearColumnFormulas(); };
  // Reads outside a column's values leave ErrorFlag set; only the outcome counts.
  h.ComputeColumn = [](int column) { ErrorFlag = !ComputeColumn(column); };
  h.RecalcAll = [] { ErrorFlag = !RecalcAll(); };
}

}  // namespace zk
