// Column names: two characters per column index ("A " .. "Z ", "AA" .. "SP").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk {

// "A " for 0 .. "Z " for 25, then two letters ("AA" for 26, "SP" for 509).
// Indices outside 0..701 give two blanks.
std::string ColumnLetters(int index);
// The same without the blank, as messages name a column: "A", "AK".
std::string ColumnName(int index);

// The scripts' and formulas' reading: leading blanks dropped (one character
// kept), the first two characters upper-cased, one letter or two, clamped to
// 0..509. Never refuses: "1" gives A, an empty text gives A.
int ParseColumnLetters(std::string_view text);

// One or two letters (blanks around them ignored) that name a column 0..509
// (the formulas' column references); anything else is nullopt.
std::optional<int> ParseColumnLettersStrict(std::string_view text);

// The selection boxes' reading: one or two letters (blanks around them
// ignored), clamped to 0..509 as ParseColumnLetters clamps ("ZZ" gives SP);
// anything else is nullopt.
std::optional<int> ParseSelectionLetters(std::string_view text);

}  // namespace zk
