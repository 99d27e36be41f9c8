/*
 * Looks up stroke glyph strings in the tables of stroke_glyph_tables.inc. Roman and Greek letters
 * are found by alphabet position, the other printable ASCII characters by code, and math symbols,
 * delimiters and accents by a linear search on their keys. An accent takes a high or a low form,
 * depending on the letter before it.
 */
#include "graphics/stroke_glyphs.h"

namespace zk {
namespace {

struct KeyedGlyph {
  char Key;
  std::string_view Glyph;
};

#include "graphics/stroke_glyph_tables.inc"

template <std::size_t N>
const std::string_view* FindKeyed(const KeyedGlyph (&table)[N], unsigned char key) {
  // Keys are compared as unsigned char, so keys above 127 match too; the first entry with the key
  // wins, and the pointer refers into the static table.
  for (const KeyedGlyph& entry : table)
    if (static_cast<unsigned char>(entry.Key) == key) return &entry.Glyph;
  return nullptr;
}

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string_view GetRomanGlyph(unsigned char c) {
  if (IsUpper(c)) return kRomanUpper[c - 'A'];
  if (IsLower(c)) return kRomanLower[c - 'a'];
  return {};
}

std::string_view GetGreekGlyph(unsigned char c) {
  if (IsUpper(c)) return kGreekUpper[c - 'A'];
  if (IsLower(c)) return kGreekLower[c - 'a'];
  return {};
}

std::string_view GetMathSymbolGlyph(unsigned char c) {
  const std::string_view* glyph = FindKeyed(kMathSymbols, c);
  // An unknown math symbol or delimiter gives the blank glyph, while an unknown letter or accent
  // gives an empty view.
  return glyph ? *glyph : kBlankGlyph;
}

std::string_view GetDelimiterGlyph(unsigned char c) {
  const std::string_view* glyph = FindKeyed(kDelimiters, c);
  return glyph ? *glyph : kBlankGlyph;
}

bool AccentTakesHighForm(unsigned char previousLetter, bool previousLetterRoman) {
  // A space or a capital before the accent selects the high form, as does a tall lowercase letter
  // from the list for that alphabet.
  if (previousLetter == ' ' || IsUpper(previousLetter)) return true;
  const std::string_view tall = previousLetterRoman ? "bdfhklt" : "bdfjlvxz";
  return tall.find(static_cast<char>(previousLetter)) != std::string_view::npos;
}

std::string_view GetAccentGlyph(unsigned char accent, unsigned char previousLetter,
                                bool previousLetterRoman) {
  const bool high = AccentTakesHighForm(previousLetter, previousLetterRoman);
  const std::string_view* glyph = FindKeyed(high ? kAccentsHigh : kAccentsLow, accent);
  return glyph ? *glyph : std::string_view{};
}

std::string_view GetPrintableGlyph(unsigned char c) {
  // Only codes 32..126 that are not letters, so c - 32 indexes kPrintable from 0; letters give an
  // empty view here even though they fall within that range.
  if (c < 32 || c > 126 || IsUpper(c) || IsLower(c)) return {};
  return kPrintable[c - 32];
}

}  // namespace zk
