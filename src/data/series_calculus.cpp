/*
 * Computes column results over the row-use range clipped to the sources' bounds: the unary,
 * constant and two-series operations write through PUTVAL into the destination, creating its
 * series when it has none and checking with RowsFit that every target row fits before the first
 * store. A missing operand or an undefined or overflowing result becomes the missing value; each
 * operation then sets ErrorFlag and fills a CalcOutcome that ReportMissingResults turns into a
 * warning. MODIFYBIN and MODIFYUN instead rewrite a series' own slots in place, and the rest
 * builds named, index, stepped and filled series, locates a value's slot and deletes end values.
 */
#include "data/series_calculus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "data/report.h"
#include "data/worksheet_columns.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

namespace {

constexpr double kMissing = static_cast<double>(MissingValue);
constexpr double kLargestSingle = static_cast<double>(std::numeric_limits<float>::max());

struct RowRange {
  int First = 0;
  int Last = -1;
};

// An empty range has First > Last, and the loops over it do nothing.
RowRange OperationRows(const ColumnRecord& source) {
  const SeriesBounds b = GetSeriesBounds(source);
  return {std::max<int>(b.First, RowUseLow), std::min<int>(b.Last, RowUseHigh)};
}

RowRange OperationRows(const ColumnRecord& c1, const ColumnRecord& c2) {
  const SeriesBounds b1 = GetSeriesBounds(c1);
  const SeriesBounds b2 = GetSeriesBounds(c2);
  return {std::max({int{b1.First}, int{b2.First}, int{RowUseLow}}),
          std::min({int{b1.Last}, int{b2.Last}, int{RowUseHigh}})};
}

// A computed value that a single cannot hold counts as missing.
bool Overflows(double r) { return !std::isfinite(r) || std::fabs(r) > kLargestSingle; }

// a op b of the two-series operations: missing for a missing operand, a divisor
// below DivisionEpsilon or a result a single cannot hold.
double CombineValues(char op, double a, double b) {
  // An op other than the four leaves a unchanged.
  if (IsMissing(a) || IsMissing(b)) return kMissing;
  double r = a;
  switch (op) {
    case '*': r = a * b; break;
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '/':
      if (std::fabs(b) < DivisionEpsilon) return kMissing;
      r = a / b;
      break;
    default: break;
  }
  return Overflows(r) ? kMissing : r;
}

// Stores through PUTVAL and remembers whether the store refused the index, so the
// operation's own final ErrorFlag does not hide it.
class Writer {
 public:
  explicit Writer(ColumnRecord& destination) : destination_(destination) {}
  void Put(int index, double value) {
    // Cleared first so that only this store's refusal is recorded.
    ErrorFlag = false;
    PUTVAL(destination_, static_cast<std::int16_t>(index), value);
    refused_ = refused_ || ErrorFlag;
  }
  bool Refused() const { return refused_; }

 private:
  ColumnRecord& destination_;
  bool refused_ = false;
};

// "Column C" for a worksheet column.
std::string ColumnCaption(const ColumnRecord& r) {
  const ColumnRecord* first = ColumnTable.data();
  // std::less orders any two pointers, so a record outside ColumnTable is told apart without
  // comparing unrelated pointers with <.
  if (std::less<>{}(&r, first) || !std::less<>{}(&r, first + ColumnTable.size())) return "The result";
  // Trailing blanks of the letters are dropped.
  std::string letters = ColumnLetters(ColumnIndexOf(r));
  while (!letters.empty() && letters.back() == ' ') letters.pop_back();
  return "Column " + letters;
}

std::string RowText(double row) {
  char text[400];
  // Rows are doubles because shifted targets can leave the 16-bit range; %.0f of the largest
  // double has 309 digits, which fits in 400 characters.
  std::snprintf(text, sizeof text, "%.0f", row);
  return text;
}

// Refuses target rows low..high (the first store at firstStored) that the
// destination cannot hold, before anything is written: a store refused halfway
// would leave part of the result written under a failure.
bool RowsFit(ColumnRecord& destination, double low, double high, double firstStored) {
  constexpr double kLowest = std::numeric_limits<std::int16_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int16_t>::max();
  if (low > high) return true;
  std::string message;
  // The negated test also rejects NaN bounds.
  if (!(low >= kLowest && high <= kHighest)) {
    message = ": rows " + RowText(low) + " to " + RowText(high) + " would result, outside -32768 to 32767";
  } else if (!CanStoreRows(destination, static_cast<int>(low), static_cast<int>(high), static_cast<int>(firstStored))) {
    const SeriesBounds held = GetSeriesBounds(destination);
    // The span reported covers the rows the series already holds too, e.g. rows 0 to 100 held and
    // 30000 to 30010 wanted give rows 0 to 30010.
    const double first = held.First <= held.Last ? std::min<double>(low, held.First) : low;
    const double last = held.First <= held.Last ? std::max<double>(high, held.Last) : high;
    message = ": rows " + RowText(first) + " to " + RowText(last) + " would result, too far apart for one series";
  } else {
    return true;
  }
  // A refusal sets ErrorFlag and warns under the destination's caption.
  ErrorFlag = true;
  ReportWarning(ColumnCaption(destination) + message);
  return false;
}

void NoSource(const char* operation, char op) {
  ErrorFlag = true;
  std::string message = "No source for ";
  message += operation;
  message += ' ';
  message += op;
  ReportWarning(message);
}

// The in-place store: rounded to single, tiny magnitudes as 0; marks the series
// modified when the stored value changes.
void StoreInPlace(ColumnRecord& a, int d, double r) {
  // Magnitudes below TinyValueLimit are stored as 0; Modified is set only when the stored single
  // changes, so rewriting the same value leaves the series unmodified.
  if (std::fabs(r) < TinyValueLimit) r = 0;
  const float value = static_cast<float>(r);
  float& slot = a.Chunks.At(d);
  if (slot != value) {
    slot = value;
    a.Modified = true;
  }
}

}  // namespace

CalcOutcome UNARYCALCS(char op, ColumnRecord& destination, ColumnRecord& source) {
  CalcOutcome outcome;
  if (!source.StoreLink) {
    NoSource("UNARYCALCS", op);
    return outcome;
  }
  // A destination without a series gets an empty one.
  if (!destination.StoreLink) NewSeries(destination, {});
  const char code = UpCaseAscii(op);
  const RowRange rows = OperationRows(source);
  // Checked before the loop so a refusal writes nothing.
  if (!RowsFit(destination, rows.First, rows.Last, rows.First)) return outcome;
  bool missingMark = false;
  double runningSum = 0;
  Writer out(destination);
  Ui& ui = CurrentUi();
  ui.SetCursor(Cursor::Hourglass);
  for (int i = rows.First; i <= rows.Last; ++i) {
    const double v = GETVAL(source, static_cast<std::int16_t>(i));
    double r = kMissing;
    // Any missing input sets missingMark, which decides ErrorFlag and FailedOnMissing; a result
    // missing for another reason, such as the log of a value at or below 0, is only counted.
    if (IsMissing(v)) {
      missingMark = true;
    } else {
      switch (code) {
        case 'N': r = -v; break;
        case 'I':
          if (std::fabs(v) >= DivisionEpsilon) {
            r = 1.0 / v;
          } else {
            // The default cursor is restored around each warning, which shows once for every value
            // below DivisionEpsilon.
            ui.SetCursor(Cursor::Default);
            ReportWarning("Inverse OVFL");
            ui.SetCursor(Cursor::Hourglass);
          }
          break;
        case 'L': if (v > 0) r = std::log(v); break;
        case 'E': if (v <= kExponentLimit) r = std::exp(v); break;
        case 'C':
          // Once an input is missing, the running sum stops and every later cumulative result is
          // missing too.
          if (!missingMark) {
            runningSum += v;
            // A sum a single cannot hold is missing, and so is every later one.
            if (Overflows(runningSum))
              missingMark = true;
            else
              r = runningSum;
          }
          break;
        default: r = v; break;
      }
    }
    if (IsMissing(r)) ++outcome.MissingResults;
    out.Put(i, r);
  }
  // ErrorFlag reports missing input or a refused store, FailedOnMissing only the former, so
  // ReportMissingResults stays silent after a refusal.
  ErrorFlag = missingMark || out.Refused();
  outcome.FailedOnMissing = missingMark && !out.Refused();
  ui.SetCursor(Cursor::Default);
  return outcome;
}

CalcOutcome CONSTCALCS(char op, ColumnRecord& destination, ColumnRecord& source, double c) {
  CalcOutcome outcome;
  if (!source.StoreLink) {
    NoSource("CONSTCALCS", op);
    return outcome;
  }
  if (!destination.StoreLink) NewSeries(destination, {});
  const char code = UpCaseAscii(op);
  const RowRange rows = OperationRows(source);
  bool missingMark = false;
  // A divisor below DivisionEpsilon stops the operation before anything is written; the negated
  // test also catches NaN.
  if (code == '/' && !(std::fabs(c) >= DivisionEpsilon)) {
    ErrorFlag = true;
    ReportWarning("Div by const zero");
    return outcome;
  }
  Ui& ui = CurrentUi();
  Writer out(destination);

  if (code == 'S') {
    // c rounded by RoundHalfEven is the shift k; in the RowsFit check below the last argument is
    // the row stored first: rows.First + k for k <= 0, copied upward in row order, rows.Last + k
    // for k > 0, copied from the bottom.
    const double k = RoundHalfEven(c);
    // A target row outside the 16-bit index range would wrap onto some other row.
    if (!RowsFit(destination, rows.First + k, rows.Last + k, k <= 0 ? rows.First + k : rows.Last + k))
      return outcome;
    // With an empty source range nothing is shifted and no row is written.
    const int shift = rows.First <= rows.Last ? static_cast<int>(k) : 0;
    ui.SetCursor(Cursor::Hourglass);
    // Order the rows so a shift onto the same series reads each value before it is overwritten.
    if (shift <= 0) {
      for (int i = rows.First; i <= rows.Last; ++i)
        out.Put(i + shift, GETVAL(source, static_cast<std::int16_t>(i)));
    } else {
      for (int i = rows.Last; i >= rows.First; --i)
        out.Put(i + shift, GETVAL(source, static_cast<std::int16_t>(i)));
    }
    // A shift copies missing values as they are and fails only on a refused store.
    ErrorFlag = out.Refused();
    ui.SetCursor(Cursor::Default);
    return outcome;
  }

  if (!RowsFit(destination, rows.First, rows.Last, rows.First)) return outcome;
  ui.SetCursor(Cursor::Hourglass);
  for (int i = rows.First; i <= rows.Last; ++i) {
    const double v = GETVAL(source, static_cast<std::int16_t>(i));
    double r = kMissing;
    if (!IsMissing(v)) {
      switch (code) {
        case '*': r = v * c; break;
        case '+': r = v + c; break;
        case '/': r = v / c; break;
        case 'X':
          // Powers go through exp and log for positive bases, e.g. 8 to the 1/3 is exp(log 8 / 3)
          // = 2; a zero base gives 0 for any c >= 0, and a negative base gives missing.
          if (v > 0)
            r = std::exp(c * std::log(v));
          else if (v == 0 && c >= 0)
            r = 0;
          break;
        default: r = v; break;
      }
      if (Overflows(r)) r = kMissing;
    }
    // Here every missing result, whatever its reason, sets missingMark.
    if (IsMissing(r)) {
      missingMark = true;
      ++outcome.MissingResults;
    }
    out.Put(i, r);
  }
  ErrorFlag = missingMark || out.Refused();
  outcome.FailedOnMissing = missingMark && !out.Refused();
  ui.SetCursor(Cursor::Default);
  return outcome;
}

CalcOutcome BINARYCALCS(char op, ColumnRecord& destination, ColumnRecord& c1, ColumnRecord& c2) {
  CalcOutcome outcome;
  if (!c1.StoreLink || !c2.StoreLink) {
    NoSource("BINARYCALCS", op);
    return outcome;
  }
  if (!destination.StoreLink) NewSeries(destination, {});
  const char code = UpCaseAscii(op);
  // Only rows both sources hold inside the row-use range are computed.
  const RowRange rows = OperationRows(c1, c2);
  if (!RowsFit(destination, rows.First, rows.Last, rows.First)) return outcome;
  bool missingMark = false;
  Writer out(destination);
  Ui& ui = CurrentUi();
  ui.SetCursor(Cursor::Hourglass);
  for (int i = rows.First; i <= rows.Last; ++i) {
    const double a = GETVAL(c1, static_cast<std::int16_t>(i));
    const double b = GETVAL(c2, static_cast<std::int16_t>(i));
    const double r = CombineValues(code, a, b);
    if (IsMissing(r)) {
      missingMark = true;
      ++outcome.MissingResults;
    }
    out.Put(i, r);
  }
  ErrorFlag = missingMark || out.Refused();
  outcome.FailedOnMissing = missingMark && !out.Refused();
  ui.SetCursor(Cursor::Default);
  return outcome;
}

void ReportMissingResults(const ColumnRecord& destination, const CalcOutcome& outcome) {
  // Nothing is shown unless the operation failed on missing values without a refused store.
  if (!outcome.FailedOnMissing) return;
  const int n = outcome.MissingResults;
  ReportWarning(ColumnCaption(destination) + ": " + std::to_string(n) + (n == 1 ? " value" : " values") +
                " missing after the operation");
}

void NewNamedSeries(ColumnRecord& column, std::string_view name, std::string_view description) {
  // Any existing series is freed first; description and name are cut to their capacities.
  if (column.StoreLink) FreeSeries(column);
  NewSeries(column, CutTo(description, kDescriptionCapacity));
  column.StoreLink->SeriesPath = CutTo(name, kSeriesPathCapacity);
}

std::string IndexTag(int index) {
  std::string tag(1, index < 0 ? 'M' : 'P');
  // Negating as long keeps the most negative int from overflowing; e.g. -5 gives M5 and 12 gives
  // P12, so rows -5..12 make the name ixM5toP12.
  tag += std::to_string(index < 0 ? -static_cast<long>(index) : index);
  return tag;
}

void MakeIndexSeries(ColumnRecord& column) {
  NewNamedSeries(column, "ix" + IndexTag(RowUseLow) + "to" + IndexTag(RowUseHigh), "Index series");
  // Each row holds its own row number.
  for (int i = RowUseLow; i <= RowUseHigh; ++i) PUTVAL(column, static_cast<std::int16_t>(i), i);
}

void MakeDifferenceSeries(ColumnRecord& column, double start, double step) {
  if (column.StoreLink) FreeSeries(column);
  NewSeries(column, {});
  double x = start;
  // Row RowUseLow + j gets start plus j steps by repeated addition, so rounding can build up over
  // long ranges.
  for (int i = RowUseLow; i <= RowUseHigh; ++i) {
    PUTVAL(column, static_cast<std::int16_t>(i), x);
    x += step;
  }
}

void FillSeries(ColumnRecord& column, double c) {
  // Keeps an existing series and only overwrites the rows of the row-use range.
  if (!column.StoreLink) NewSeries(column, {});
  for (int i = RowUseLow; i <= RowUseHigh; ++i) PUTVAL(column, static_cast<std::int16_t>(i), c);
}

std::optional<ValueSlot> GETVPT(const ColumnRecord& record, std::int16_t index) {
  const SeriesHeader* h = record.Header.get();
  // d is the index's slot number from the series base; no series, or an index below the first held
  // slot or above HighestIndex, is out of range.
  const int d = h ? int{index} - h->BaseIndex : 0;
  const bool outOfRange = !record.StoreLink || !h || h->FirstSlot < 0 || index > h->HighestIndex || d < h->FirstSlot;
  // ErrorFlag is set on every call, cleared on success.
  ErrorFlag = outOfRange;
  if (outOfRange) {
    std::string message = "GETVPT beyond rnge";
    if (record.StoreLink) message += record.StoreLink->SeriesPath;
    ReportWarning(message);
    return std::nullopt;
  }
  // Slot d lies in chunk d / kChunkSlots at place d % kChunkSlots; e.g. d = 2 * kChunkSlots + 3
  // gives chunk 2, place 3.
  return ValueSlot{static_cast<std::size_t>(d) / kChunkSlots, d % kChunkSlots};
}

void MODIFYBIN(char op, ColumnRecord& a, ColumnRecord& b) {
  if (!b.StoreLink) {
    NoSource("MODIFYBIN", op);
    return;
  }
  // Without a series in a there is nothing to modify, and this counts as no error.
  if (!a.StoreLink) {
    ErrorFlag = false;
    return;
  }
  const SeriesBounds bb = GetSeriesBounds(b);
  // b must hold every row of the row-use range, not just the rows a holds.
  if (RowUseLow < bb.First || RowUseHigh > bb.Last) {
    NoSource("MODIFYBIN", op);
    return;
  }
  const RowRange rows = OperationRows(a);
  const int base = a.Header->BaseIndex;
  bool missingMark = false;
  for (int i = rows.First; i <= rows.Last; ++i) {
    const double bv = GETVAL(b, static_cast<std::int16_t>(i));
    // a's own values are read and overwritten straight in its slots at i - base.
    const double r = CombineValues(op, a.Chunks.At(i - base), bv);
    if (IsMissing(r)) missingMark = true;
    StoreInPlace(a, i - base, r);
  }
  ErrorFlag = missingMark;
}

void MODIFYUN(char op, ColumnRecord& a) {
  // Without a series this returns without touching ErrorFlag.
  if (!a.StoreLink) return;
  const char code = UpCaseAscii(op);
  const RowRange rows = OperationRows(a);
  const int base = a.Header->BaseIndex;
  bool missingMark = false;
  for (int i = rows.First; i <= rows.Last; ++i) {
    const double v = a.Chunks.At(i - base);
    double r = kMissing;
    if (!IsMissing(v)) {
      switch (code) {
        case 'E': if (v <= kExponentLimit) r = std::exp(v); break;
        // The warning shows for each value below DivisionEpsilon, and that result stays missing.
        case 'I':
          if (std::fabs(v) >= DivisionEpsilon)
            r = 1.0 / v;
          else
            ReportWarning("Inverse OVFL");
          break;
        case 'L': if (v > 0) r = std::log(v); break;
        case 'N': r = -v; break;
        default: r = v; break;
      }
      if (Overflows(r)) r = kMissing;
    }
    if (IsMissing(r)) missingMark = true;
    StoreInPlace(a, i - base, r);
  }
  ErrorFlag = missingMark;
}

// The question defaults to No.
bool ConfirmValueDeletion() { return AskYesNo("Data value deletion---Are you sure?", Answer::No); }

bool DeleteEndValue(ColumnRecord& record, std::int16_t index) {
  if (!record.StoreLink || !record.Header) return false;
  const SeriesBounds bounds = GetSeriesBounds(record);
  // Only a series of at least two values can lose an end value; indexes other than the two ends
  // are refused without asking.
  if (bounds.Last <= bounds.First) return false;
  SeriesHeader& h = *record.Header;
  if (index == bounds.First) {
    if (!ConfirmValueDeletion()) return false;
    // A deleted value must not come back when the range widens over its slot again.
    record.Chunks.At(h.FirstSlot) = MissingValue;
    // Inside the chunk the first slot moves on; from the chunk's last slot the whole first chunk
    // is dropped and BaseIndex moves a chunk ahead, so slot numbering starts again at 0.
    if (h.FirstSlot < kChunkSlots - 1) {
      ++h.FirstSlot;
    } else {
      record.Chunks.RemoveFirstChunk();
      h.FirstSlot = 0;
      h.BaseIndex = static_cast<std::int16_t>(h.BaseIndex + kChunkSlots);
    }
    record.Modified = true;
    return true;
  }
  if (index == bounds.Last) {
    if (!ConfirmValueDeletion()) return false;
    const int d = int{h.HighestIndex} - h.BaseIndex;
    record.Chunks.At(d) = MissingValue;
    h.HighestIndex = static_cast<std::int16_t>(h.HighestIndex - 1);
    // When the removed value was the first slot of its chunk, that chunk and any later ones are
    // dropped; e.g. d = 2 * kChunkSlots keeps chunks 0 and 1.
    if (d % kChunkSlots == 0) {
      const std::size_t keep = static_cast<std::size_t>(d) / kChunkSlots;
      while (record.Chunks.Count() > keep) record.Chunks.RemoveLastChunk();
    }
    record.Modified = true;
    return true;
  }
  return false;
}

}  // namespace zk
