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

// The interactive reading of the selection boxes: one or two letters (blanks
// around them ignored) that name a column 0..509; anything else is nullopt.
std::optional<int> ParseColumnLettersStrict(std::string_view text);

}  // namespace zk
