// Arithmetic on whole series: from one series, a series and a constant, or two
// series; generated series; in-place operations on a column; deleting end values.
// Operations work over the rows RowUseLow..RowUseHigh that lie inside the sources'
// valid indices, and report failure through ErrorFlag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/series_store.h"

namespace zk {

// Above this an exponential gives MissingValue.
inline constexpr double kExponentLimit = 88.7;

// What a whole-series operation came to, beside ErrorFlag.
struct CalcOutcome {
  int MissingResults = 0;        // missing values written into the destination
  bool FailedOnMissing = false;  // ErrorFlag is set only because results were missing
};

// Rows the destination cannot hold (beyond 16 bits, or too far from the values it
// keeps) are refused before anything is written, with a message naming the column
// and the rows that would result; ErrorFlag true.

// "N" negate, "I" reciprocal, "L" ln, "E" exp, "C" running sum (lower case accepted).
CalcOutcome UNARYCALCS(char op, ColumnRecord& destination, ColumnRecord& source);
// "+", "*", "/", "X" power, "S" index shift by c rounded half-to-even.
CalcOutcome CONSTCALCS(char op, ColumnRecord& destination, ColumnRecord& source, double c);
// "+", "-", "*", "/".
CalcOutcome BINARYCALCS(char op, ColumnRecord& destination, ColumnRecord& c1, ColumnRecord& c2);
// After an operation failed only on missing results: "Column C: 12 values missing
// after the operation". Nothing otherwise.
void ReportMissingResults(const ColumnRecord& destination, const CalcOutcome& outcome);

// Discards the column's series and makes an empty one with this name and description.
void NewNamedSeries(ColumnRecord& column, std::string_view name, std::string_view description);
// "ix<low>to<high>" ("M" or "P" before the digits), description "Index series".
void MakeIndexSeries(ColumnRecord& column);
// The tag of an index in an index series' name: P0, M400, P12000.
std::string IndexTag(int index);
// start, start + step, ... by repeated addition over the row-use range; path "***noname***".
void MakeDifferenceSeries(ColumnRecord& column, double start, double step);
// c at every row of the row-use range.
void FillSeries(ColumnRecord& column, double c);

// Where a value lives: chunk number in the chain and slot.
struct ValueSlot {
  std::size_t Chunk = 0;
  int Slot = 0;
};
// Out of range: ErrorFlag true, "GETVPT beyond rnge<path>" and nothing.
std::optional<ValueSlot> GETVPT(const ColumnRecord& record, std::int16_t index);

// A := A op B in place ("+", "-", "*", "/"); B must cover the row-use range.
void MODIFYBIN(char op, ColumnRecord& a, ColumnRecord& b);
// A := op(A) in place ("N", "I", "L", "E").
void MODIFYUN(char op, ColumnRecord& a);

// Deletes the first or last value after "Data value deletion---Are you sure?";
// true when a value was deleted. The freed slot is set to MissingValue.
bool DeleteEndValue(ColumnRecord& record, std::int16_t index);
// Yes/No; without a person the answer is No, so nothing is lost.
bool ConfirmValueDeletion();

}  // namespace zk
