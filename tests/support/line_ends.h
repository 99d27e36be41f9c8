// A text written with CR LF line ends, as other systems and editors write it:
// LF alone (Linux), CR alone, or all three mixed in one file.
#pragma once

#include <string>
#include <string_view>

namespace zk::test {

enum class LineEnds { CrLf, Lf, Cr, Mixed };

inline constexpr LineEnds kEveryLineEnds[] = {LineEnds::CrLf, LineEnds::Lf, LineEnds::Cr, LineEnds::Mixed};

inline const char* LineEndsName(LineEnds ends) {
  switch (ends) {
    case LineEnds::CrLf: return "CR LF";
    case LineEnds::Lf: return "LF";
    case LineEnds::Cr: return "CR";
    case LineEnds::Mixed: return "mixed";
  }
  return "?";
}

// Mixed takes LF, CR LF, CR, CR LF in turn: a CR alone is never followed by
// an LF alone, which would make one line end of the two.
inline std::string WithLineEnds(std::string_view crlfText, LineEnds ends) {
  static constexpr const char* kMixed[] = {"\n", "\r\n", "\r", "\r\n"};
  std::string out;
  std::size_t turn = 0;
  for (std::size_t i = 0; i < crlfText.size(); ++i) {
    if (crlfText.compare(i, 2, "\r\n") != 0) {
      out += crlfText[i];
      continue;
    }
    ++i;
    switch (ends) {
      case LineEnds::CrLf: out += "\r\n"; break;
      case LineEnds::Lf: out += '\n'; break;
      case LineEnds::Cr: out += '\r'; break;
      case LineEnds::Mixed: out += kMixed[turn++ % 4]; break;
    }
  }
  return out;
}

}  // namespace zk::test
