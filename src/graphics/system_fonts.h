// Windows-font text (font codes 101..122): characters of a named system font,
// rendered by FreeType into 1-bit glyph images, the face found by fontconfig.
//
// The names of the font slots are those of the original platform; the three
// common ones are taken by their metric-compatible stand-ins: "Arial" by
// Liberation Sans, "Times New Roman" by Liberation Serif, "Courier New" by
// Liberation Mono. An empty or unknown name gets fontconfig's best match.
//
// Rendering is monochrome and hinted, so the same font files give the same
// dots on every run; the glyphs are cached by face, size and character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// A font as a text bitmap carries it: the slot's name and style (0 regular,
// 1 italic, 2 bold, 3 bold italic) and a height in pixels, negative for the
// character (em) height, positive for the cell height.
struct SystemFontSpec {
  std::string Name;
  int Style = 0;
  int Height = 0;
  bool operator==(const SystemFontSpec&) const = default;
};

// One rendered character. Its pixels lie at columns Left.. and rows
// -Top.. relative to the pen on the baseline (Top = rows above the baseline);
// Black holds Width x Rows bytes, 1 = black. Advance is where the pen stands
// after the character, in whole pixels.
struct SystemGlyph {
  int Advance = 0;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Rows = 0;
  std::vector<std::uint8_t> Black;
  bool IsBlack(int column, int row) const { return Black[static_cast<std::size_t>(row) * Width + column] != 0; }
};

// The glyph of a Windows-1252 character in the font. A font that cannot be
// found or opened, or a height of 0, gives an empty glyph with advance 0. The
// reference stays valid until the next call that renders a character.
const SystemGlyph& RenderSystemFontChar(const SystemFontSpec& font, unsigned char c);

// Width in pixels of a text drawn character after character.
int SystemFontTextWidth(const SystemFontSpec& font, std::string_view text);

// Why no Windows-font text can be drawn in this run: the line that names the
// library (fontconfig, FreeType) or function that cannot be loaded. Empty when
// both load; the first call loads them.
const std::string& SystemFontsProblem();

// The family asked of fontconfig for a slot's name.
std::string SystemFontFamily(std::string_view slotName);
// The font file that serves a name and style, empty when none does (for the
// sample sheets and error reports).
std::string SystemFontFile(std::string_view slotName, int style);

}  // namespace zk
