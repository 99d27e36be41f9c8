// Text is bytes in Windows-1252 throughout the cores; these are the helpers that
// every subsystem shares for fixed capacities, case and the Unicode edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk {

// The fixed-capacity cut of a short string: the first `capacity` bytes.
std::string CutTo(std::string_view text, std::size_t capacity);
inline void CutInPlace(std::string& text, std::size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
}

// Upper-casing of "a".."z" only, as the program's name comparisons do.
char UpCaseAscii(char c);
std::string UpperAscii(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Windows-1252 <-> UTF-8, for the Qt edge and file-system names. Unmappable
// characters become '?'; control characters pass unchanged.
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);

// The length of the well-formed UTF-8 sequence that begins at text[at] (1 for
// ASCII), 0 when none begins there (overlong forms and surrogates included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// How far a text is well-formed UTF-8: the first byte that begins no
// well-formed sequence (npos when every one does), and whether a sequence of
// two bytes or more stands anywhere in it.
struct Utf8Survey {
  std::size_t FirstStray = std::string_view::npos;
  bool MultiByte = false;
  bool Valid() const { return FirstStray == std::string_view::npos; }
};
Utf8Survey SurveyUtf8(std::string_view text);

}  // namespace zk
