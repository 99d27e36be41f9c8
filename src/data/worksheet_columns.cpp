/*
 * Converts between worksheet column indices and their one- or two-letter names, counting in base
 * 26 on ASCII codes with A as 0 and AA following Z. ColumnLetters gives a fixed two-character form
 * and ColumnName trims it. The three parsers differ in what they refuse: ParseColumnLetters never
 * refuses and clamps, ParseColumnLettersStrict rejects anything but one or two letters within
 * LastColumnIndex, and ParseSelectionLetters checks like the strict form but clamps like the
 * lenient one.
 */
#include "data/worksheet_columns.h"

#include <algorithm>

#include "data/series_store.h"
#include "platform/text.h"

namespace zk {

std::string ColumnLetters(int index) {
  // Indices that have no name give two blanks, so the result stays two characters wide.
  if (index < 0 || index > 701) return "  ";
  if (index < 26) return std::string{static_cast<char>('A' + index), ' '};
  // 27 gives 27/26+64 = 'A' and 27%26+65 = 'B', so "AB"; 701 gives "ZZ".
  return std::string{static_cast<char>(index / 26 + 64), static_cast<char>(index % 26 + 65)};
}

std::string ColumnName(int index) {
  std::string s = ColumnLetters(index);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int ParseColumnLetters(std::string_view text) {
  text = text.substr(0, 35);
  while (text.size() > 1 && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return 0;
  const int first = static_cast<unsigned char>(UpCaseAscii(text[0]));
  int index;
  if (text.size() == 1 || text[1] == ' ') {
    index = first - 65;
  } else {
    const int second = static_cast<unsigned char>(UpCaseAscii(text[1]));
    // This is the inverse of ColumnLetters: "AB" gives (65-64)*26 + (66-65) = 27.
    index = (first - 64) * 26 + (second - 65);
  }
  return std::clamp(index, 0, static_cast<int>(LastColumnIndex));
}

std::optional<int> ParseColumnLettersStrict(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  auto letter = [](char c) { c = UpCaseAscii(c); return c >= 'A' && c <= 'Z'; };
  if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), letter)) return std::nullopt;
  const int first = UpCaseAscii(text[0]);
  const int index = text.size() == 1 ? first - 65 : (first - 64) * 26 + (UpCaseAscii(text[1]) - 65);
  if (index > LastColumnIndex) return std::nullopt;
  return index;
}

std::optional<int> ParseSelectionLetters(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  auto letter = [](char c) { c = UpCaseAscii(c); return c >= 'A' && c <= 'Z'; };
  if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), letter)) return std::nullopt;
  // The text is already trimmed and checked here, so the call only adds the clamp: a pair past
  // LastColumnIndex becomes LastColumnIndex instead of nullopt.
  return ParseColumnLetters(text);
}

}  // namespace zk
