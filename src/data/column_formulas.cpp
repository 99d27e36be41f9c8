#include "data/column_formulas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "data/report.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/numbers.h"

namespace zk {

std::array<std::string, kColumnCount> ColumnFormulas;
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

// Does GETVAL find a value there (and so show no warning)?
inline bool HoldsValueAt(const ColumnRecord& record, int index) {
  const SeriesHeader* h = record.Header.get();
  return record.StoreLink && h && h->FirstSlot >= 0 && index <= h->HighestIndex && index - h->BaseIndex >= h->FirstSlot;
}

// One row's evaluation.
class Evaluator {
 public:
  explicit Evaluator(int column) : column_(column) {}

  // The row's value; nullopt when the row failed (OutOfRange tells how).
  std::optional<double> Row(int r) {
    failed_ = false;
    outOfRange_ = false;
    if (OpCount == 0) {
      const double v = Fetch(SingleOperand, r);
      if (failed_) return std::nullopt;
      return v;
    }
    for (int k = 0; k < OpCount; ++k) {
      const FormulaOp& op = FormulaOps[static_cast<std::size_t>(k)];
      double v = 0;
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
          if (a < 0) return std::nullopt;
          if (a == 0) {
            v = 0;
            break;
          }
          const double b = Fetch(op.B, r);
          if (failed_) return std::nullopt;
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
  double Fetch(const FormulaOperand& o, int r) {
    if (o.OperandKind == FormulaOperand::Constant) return o.Value;
    if (o.OperandKind == FormulaOperand::Temporary) return temps_[static_cast<std::size_t>(o.Index)];
    const int row = o.Relative ? r + o.Row : o.Row;
    const bool ownBackward = o.Relative && o.Row < 0 && o.Index == column_;
    if ((!ownBackward && (row < o.First || row > o.Last)) || row < INT16_MIN || row > INT16_MAX) {
      outOfRange_ = true;
      failed_ = true;
      return M;
    }
    outOfRange_ = false;
    const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(o.Index)];
    double v;
    if (HoldsValueAt(record, row)) {
      ErrorFlag = false;
      v = record.Chunks.At(row - record.Header->BaseIndex);
    } else if (!warned_) {
      // Reads of the own column ahead of its values would warn once a row.
      warned_ = true;
      v = GETVAL(record, static_cast<std::int16_t>(row));
    } else {
      ErrorFlag = true;
      v = M;
    }
    if (v == M) failed_ = true;
    return v;
  }

  int column_;
  bool failed_ = false;
  bool outOfRange_ = false;
  bool warned_ = false;
  std::array<double, kMaxFormulaOps> temps_{};
};

}  // namespace

void SetColumnFormula(int column, std::string_view text) {
  if (column < 0 || column >= kColumnCount) return;
  ColumnFormulas[static_cast<std::size_t>(column)] = std::string(text.substr(0, kFormulaCapacity));
}

void ClearColumnFormulas() {
  for (std::string& f : ColumnFormulas) f.clear();
}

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
  Evaluator eval(column);
  for (int r = RowUseLow; r <= RowUseHigh; ++r) {
    const std::optional<double> v = eval.Row(r);
    const auto row = static_cast<std::int16_t>(r);
    if (v) {
      PUTVAL(record, row, std::fabs(*v) <= 3.4E38 ? *v : M);
    } else if (!eval.OutOfRange()) {
      PUTVAL(record, row, M);
    }
    FormulaFailed = !v;
    OperandOutOfRange = eval.OutOfRange();
  }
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
