// Stroke-font glyphs: every character as a handful of straight segments, so
// that text reaches the page through the same thick-line rasteriser as every
// other mark.
//
// A glyph is a byte string of 4n bytes holding n segments x1 y1 x2 y2, each
// coordinate a byte code less a bias: x = code - 65, y = code - 60 (y = 0 is
// the baseline; codes below "<" reach below it). 36 units make one character
// size. Capitals and digits span y 0..36 within x 0..28; lower case has its
// x-height at 22 and descenders to -10; accents sit at y 26..38 (low form) or
// 40..52 (high form); tall delimiters span -36..72.
//
// The shapes live in tools/make_stroke_glyphs.py, which writes the tables.
#pragma once

#include <cstddef>
#include <string_view>

namespace zk {

// A glyph holds at most this many bytes (31 segments).
constexpr std::size_t kGlyphCapacity = 127;

// The "blank" glyph: what the symbol and delimiter sets give for a key they
// lack. The text engine draws nothing for it and does not advance.
inline constexpr std::string_view kBlankGlyph = "      ";
inline bool IsBlankGlyph(std::string_view glyph) { return glyph == kBlankGlyph; }

struct GlyphSegment {
  int X1, Y1, X2, Y2;
};

// Complete segments only: a trailing part of fewer than four bytes is ignored.
inline std::size_t GlyphSegmentCount(std::string_view glyph) { return glyph.size() / 4; }
inline GlyphSegment GlyphSegmentAt(std::string_view glyph, std::size_t index) {
  auto code = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(glyph[4 * index + k])); };
  return {code(0) - 65, code(1) - 60, code(2) - 65, code(3) - 60};
}

// The glyph of a letter, c in A..Z or a..z; the empty glyph for anything else.
std::string_view GetRomanGlyph(unsigned char c);
// The Greek letter keyed by a Latin letter (A Alpha, B Beta, C Chi, D Delta,
// ... V Theta, X Xi). Capitals that share their form with a Roman capital give
// the Roman glyph (C the Roman X, R the Roman P, U W Y the Roman Y).
std::string_view GetGreekGlyph(unsigned char c);
// The symbol of an upper-case key (D nabla, F infinity, I integral, P partial,
// R root, S summation, T tall root), or the blank glyph.
std::string_view GetMathSymbolGlyph(unsigned char c);
// The tall delimiter of ( ) [ ] |, or the blank glyph.
std::string_view GetDelimiterGlyph(unsigned char c);
// The accent of key c (' . C E S ^ _ ` ~) over the previous letter, in the low
// form over a short lower-case letter and in the high form over a capital, a
// tall lower-case letter or the blank that starts a string; the empty glyph
// for any other key. Tall lower case: Roman b d f h k l t; Greek keys
// b d f j l v x z.
std::string_view GetAccentGlyph(unsigned char accent, unsigned char previousLetter,
                                bool previousLetterRoman);
// Whether the accent over this letter takes the high form.
bool AccentTakesHighForm(unsigned char previousLetter, bool previousLetterRoman);
// The glyph of a printable character 32..126 that is not a letter (the blank
// is the empty glyph); the empty glyph for letters and any other code.
std::string_view GetPrintableGlyph(unsigned char c);

}  // namespace zk
