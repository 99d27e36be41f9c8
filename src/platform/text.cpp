/*
 * Converts between Windows-1252 and UTF-8 and checks UTF-8 well-formedness, alongside cutting and
 * ASCII-only case helpers. Both converters use the kHigh table, so a byte that goes out through it
 * comes back as the same byte. Bytes the table leaves unassigned travel as the C1 code point of
 * equal value. SurveyUtf8 applies Utf8SequenceLength, with the strict lead ranges of LeadOf,
 * across a whole text after an ASCII fast path.
 */
#include "platform/text.h"

#include <cstdint>
#include <cstring>

namespace zk {

std::string CutTo(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, capacity));
}

char UpCaseAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCaseAscii(c);
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpCaseAscii(a[i]) != UpCaseAscii(b[i])) return false;
  return true;
}

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough because every value passed here is below 0x10000. For example, 0xE9 gives
// 0xC3 0xA9.
void PutUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) {
    std::uint32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : b;  // unassigned: keep as C1
    PutUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp;
    std::size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    // A sequence cut off by the end of the text yields one '?' and ends the conversion.
    if (i + len > text.size()) { out += '?'; break; }
    bool bad = false;
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) { bad = true; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Only the lead byte is consumed, so the byte that broke the sequence is read again on its
    // own: "\xC3A" gives "?A".
    if (bad) { out += '?'; ++i; continue; }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
    // C1 code points go back to the byte of the same value, which undoes what Cp1252ToUtf8 does
    // with unassigned bytes.
    if (cp >= 0x80 && cp < 0xA0) { out += static_cast<char>(cp); continue; }
    char mapped = '?';
    // The zero entries of kHigh never match, because code point 0 was already handled as ASCII
    // above.
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp) { mapped = static_cast<char>(0x80 + k); break; }
    out += mapped;
  }
  return out;
}

namespace {
// What follows a lead byte of well-formed UTF-8: how many continuation bytes
// and the range of the first; count 0 for a byte that leads nothing.
struct Lead {
  int Count;
  unsigned char Low, High;
};
Lead LeadOf(unsigned char b) {
  // The narrowed first ranges reject overlong forms (after E0 and F0), surrogates (after ED) and
  // values above U+10FFFF (after F4). C0, C1 and F5 to FF lead nothing.
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}
}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return 1;
  const Lead lead = LeadOf(b);
  if (lead.Count == 0 || at + static_cast<std::size_t>(lead.Count) >= text.size()) return 0;
  unsigned char low = lead.Low, high = lead.High;
  // Only the first continuation byte uses the lead's range; later ones take 80..BF. E0 80 80 fails
  // at once, while E2 82 AC gives 3.
  for (int k = 1; k <= lead.Count; ++k) {
    const auto c = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
    if (c < low || c > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return static_cast<std::size_t>(lead.Count) + 1;
}

Utf8Survey SurveyUtf8(std::string_view text) {
  Utf8Survey survey;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end;) {
    // ASCII eight bytes at a time: most of a script is.
    std::uint64_t word;
    while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0)) p += 8;
    if (p == end) break;
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(p - begin);
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      // Only the first stray position is kept; later ones are skipped one byte at a time.
      if (survey.Valid()) survey.FirstStray = at;
      ++p;
    } else {
      survey.MultiByte = true;
      p += length;
    }
    // Once both a stray byte and a multi-byte sequence are known, no later byte can change the
    // result.
    if (survey.MultiByte && !survey.Valid()) break;
  }
  return survey;
}

}  // namespace zk
