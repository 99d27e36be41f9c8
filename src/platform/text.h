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

}  // namespace zk
