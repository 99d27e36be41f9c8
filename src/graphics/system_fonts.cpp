/*
 * Renders single Windows-1252 characters of named system fonts into 1-bit images for the text
 * engine. Fonts() loads fontconfig and FreeType on first use and records why either failed.
 * MatchFace asks fontconfig for the file, index, weight and slant that serve a name and style.
 * FontStore opens each name and style pair once, decides whether bold or italic must be
 * synthesised, and caches rendered glyphs by face, height and code point. The config and the store
 * are function-local statics, built on first use and torn down at exit, and the public functions
 * at the end sit on top of them.
 */
#include "graphics/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/shared_library.h"
#include "platform/text.h"

namespace zk {
namespace {

// fontconfig and FreeType are loaded by the first Windows-font text, so that
// a run without one maps neither (nor what they bring: png, zlib, expat, ...).
struct FontCalls {
  // The library handles live as long as the pointers taken from them, which is the whole run since
  // the only instance is a static.
  SharedLibrary FontConfigLibrary, FreeTypeLibrary;
  std::string Problem;  // empty when both load
  bool Loaded() const { return Problem.empty(); }
  // Each pointer has the exact type of the library function through decltype, so every call is
  // checked against the fontconfig and FreeType headers.
  decltype(&FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
  decltype(&FcConfigDestroy) ConfigDestroy = nullptr;
  decltype(&FcFini) Fini = nullptr;
  decltype(&FcPatternCreate) PatternCreate = nullptr;
  decltype(&FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&FcPatternAddString) PatternAddString = nullptr;
  decltype(&FcPatternAddInteger) PatternAddInteger = nullptr;
  decltype(&FcPatternAddBool) PatternAddBool = nullptr;
  decltype(&FcPatternGetString) PatternGetString = nullptr;
  decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&FcFontMatch) FontMatch = nullptr;
  decltype(&FT_Init_FreeType) InitFreeType = nullptr;
  decltype(&FT_Done_FreeType) DoneFreeType = nullptr;
  decltype(&FT_New_Face) NewFace = nullptr;
  decltype(&FT_Done_Face) DoneFace = nullptr;
  decltype(&FT_Set_Pixel_Sizes) SetPixelSizes = nullptr;
  decltype(&FT_Get_Char_Index) GetCharIndex = nullptr;
  decltype(&FT_Load_Glyph) LoadGlyph = nullptr;
  decltype(&FT_Render_Glyph) RenderGlyph = nullptr;
  decltype(&FT_Outline_Transform) OutlineTransform = nullptr;
  decltype(&FT_Outline_Embolden) OutlineEmbolden = nullptr;
  decltype(&FT_MulFix) MulFix = nullptr;
};

// The lambda runs once, on the first call, and every later call returns the same table; until then
// neither library is mapped.
const FontCalls& Fonts() {
  static const FontCalls calls = [] {
    FontCalls c;
    c.FontConfigLibrary = LoadSharedLibrary("libfontconfig.so.1", {{"FcInitLoadConfigAndFonts", c.InitLoadConfigAndFonts},
                                                                   {"FcConfigDestroy", c.ConfigDestroy},
                                                                   {"FcFini", c.Fini},
                                                                   {"FcPatternCreate", c.PatternCreate},
                                                                   {"FcPatternDestroy", c.PatternDestroy},
                                                                   {"FcPatternAddString", c.PatternAddString},
                                                                   {"FcPatternAddInteger", c.PatternAddInteger},
                                                                   {"FcPatternAddBool", c.PatternAddBool},
                                                                   {"FcPatternGetString", c.PatternGetString},
                                                                   {"FcPatternGetInteger", c.PatternGetInteger},
                                                                   {"FcConfigSubstitute", c.ConfigSubstitute},
                                                                   {"FcDefaultSubstitute", c.DefaultSubstitute},
                                                                   {"FcFontMatch", c.FontMatch}});
    c.FreeTypeLibrary = LoadSharedLibrary("libfreetype.so.6", {{"FT_Init_FreeType", c.InitFreeType},
                                                               {"FT_Done_FreeType", c.DoneFreeType},
                                                               {"FT_New_Face", c.NewFace},
                                                               {"FT_Done_Face", c.DoneFace},
                                                               {"FT_Set_Pixel_Sizes", c.SetPixelSizes},
                                                               {"FT_Get_Char_Index", c.GetCharIndex},
                                                               {"FT_Load_Glyph", c.LoadGlyph},
                                                               {"FT_Render_Glyph", c.RenderGlyph},
                                                               {"FT_Outline_Transform", c.OutlineTransform},
                                                               {"FT_Outline_Embolden", c.OutlineEmbolden},
                                                               {"FT_MulFix", c.MulFix}});
    // Config() and Library() test Loaded() before their first call through a pointer, so nothing
    // is called while this string is not empty.
    c.Problem = LibraryProblems({&c.FontConfigLibrary, &c.FreeTypeLibrary});
    return c;
  }();
  return calls;
}

// The code point of a Windows-1252 byte.
std::uint32_t CodePointOf(unsigned char c) {
  // The byte goes through UTF-8 and is decoded back: one byte is taken as is, and two or three
  // bytes are reassembled from their payload bits. For example, 0xE9 becomes C3 A9, and (0x03 <<
  // 6) | 0x29 gives 0xE9 again. Any other length gives '?'.
  const std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.size() == 1) return b(0);
  if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (utf8.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return '?';
}

// What fontconfig matched. Bold and Italic describe the file itself, so FaceFor can tell a real
// bold or italic face from one it must synthesise.
struct FaceFile {
  std::string Path;
  int Index = 0;
  bool Bold = false;    // the file's own weight
  bool Italic = false;  // the file's own slant
};

// fontconfig's configuration, owned here so that it is freed at exit.
class FontConfig {
 public:
  // Fini runs whenever the libraries were loaded, even when creating the config failed; nothing is
  // called when they were never loaded.
  ~FontConfig() {
    if (!loaded_) return;
    if (config_) Fonts().ConfigDestroy(config_);
    Fonts().Fini();
  }
  // Only the first call tries to build the config. After a failure, failed_ keeps it from trying
  // again and every call returns null.
  FcConfig* Get() {
    if (!config_ && !failed_) {
      loaded_ = Fonts().Loaded();
      config_ = loaded_ ? Fonts().InitLoadConfigAndFonts() : nullptr;
      failed_ = config_ == nullptr;
    }
    return config_;
  }

 private:
  FcConfig* config_ = nullptr;
  bool loaded_ = false;
  bool failed_ = false;
};

FcConfig* Config() {
  static FontConfig config;
  return config.Get();
}

// Style bit 1 asks for italic and bit 2 for bold. The result has an empty Path when there is no
// config or no match.
FaceFile MatchFace(std::string_view slotName, int style) {
  FaceFile result;
  FcConfig* config = Config();
  if (!config) return result;
  const FontCalls& fc = Fonts();
  FcPattern* pattern = fc.PatternCreate();
  const std::string family = SystemFontFamily(slotName);
  // An empty family adds no family at all, so fontconfig's own default is matched.
  if (!family.empty())
    fc.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fc.PatternAddInteger(pattern, FC_WEIGHT, (style & 2) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc.PatternAddInteger(pattern, FC_SLANT, (style & 1) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Only outline fonts are accepted; Render loads glyphs without bitmaps, and it shears and
  // thickens outlines only.
  fc.PatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Configuration substitutions and then the defaults must fill the pattern before FontMatch can
  // rank fonts against it.
  fc.ConfigSubstitute(config, pattern, FcMatchPattern);
  fc.DefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  FcPattern* match = fc.FontMatch(config, pattern, &status);
  if (match) {
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (fc.PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      result.Path = reinterpret_cast<const char*>(file);
    if (fc.PatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.Index = index;
    // Demibold or heavier counts as bold, so a semibold file is not thickened again.
    if (fc.PatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
      result.Bold = weight >= FC_WEIGHT_DEMIBOLD;
    if (fc.PatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
      result.Italic = slant != FC_SLANT_ROMAN;
    // The match belongs to the caller and is destroyed here; Path already holds its own copy of
    // the file name.
    fc.PatternDestroy(match);
  }
  fc.PatternDestroy(pattern);
  return result;
}

// Faces live in unique_ptrs that stay in the store until it is destroyed, so a Face pointer is
// stable enough to key the glyph cache.
struct Face {
  FT_Face Handle = nullptr;
  bool Embolden = false;  // bold asked of a face without it: thicken the outline
  bool Slant = false;     // italic asked of an upright face: shear it
};

using GlyphKey = std::tuple<const Face*, int, std::uint32_t>;

class FontStore {
 public:
  // Faces are released before the FreeType library that created them.
  ~FontStore() {
    for (auto& [key, face] : faces_)
      if (face->Handle) Fonts().DoneFace(face->Handle);
    if (library_) Fonts().DoneFreeType(library_);
  }

  // The style is masked to its two bits, so style 6 shares the entry of style 2. A failed lookup
  // is also cached, with a null Handle, so a missing font is not searched for again.
  const Face* FaceFor(const std::string& name, int style) {
    const auto key = std::make_pair(name, style & 3);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    auto face = std::make_unique<Face>();
    if (Library()) {
      const FaceFile file = MatchFace(name, style & 3);
      // When Path is empty, NewFace is never called and Handle stays null. A non-zero FreeType
      // error also leaves it null.
      if (!file.Path.empty() && Fonts().NewFace(library_, file.Path.c_str(), file.Index, &face->Handle) != 0)
        face->Handle = nullptr;
      if (face->Handle) {
        // Bold is synthesised only when it is asked for and neither fontconfig's weight nor
        // FreeType's style flags mark the face as bold; italic is decided the same way.
        face->Embolden = (style & 2) && !file.Bold && !(face->Handle->style_flags & FT_STYLE_FLAG_BOLD);
        face->Slant = (style & 1) && !file.Italic && !(face->Handle->style_flags & FT_STYLE_FLAG_ITALIC);
      }
    }
    return faces_.emplace(key, std::move(face)).first->second.get();
  }

  // Clearing the cache frees every glyph, which is why a returned reference lasts only until the
  // next render. Adding an entry to the map does not move the glyphs already in it.
  const SystemGlyph& Glyph(const Face* face, int height, std::uint32_t cp) {
    const GlyphKey key{face, height, cp};
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    if (glyphs_.size() > 8192) glyphs_.clear();  // many sizes over a long run
    return glyphs_.emplace(key, Render(*face, height, cp)).first->second;
  }

  const SystemGlyph& Empty() const { return empty_; }

 private:
  // When init fails, library_ is set back to null, so the next call tries again.
  FT_Library Library() {
    if (!library_ && (!Fonts().Loaded() || Fonts().InitFreeType(&library_) != 0)) library_ = nullptr;
    return library_;
  }

  // A negative height is the em itself, so -20 gives an em of 20 pixels. A positive height is a
  // cell: with height 24, units_per_EM 2048, ascender 1854 and descender -434, the cell is 2288
  // units and the em is lround(24 * 2048 / 2288) = 21.
  static SystemGlyph Render(const Face& face, int height, std::uint32_t cp) {
    SystemGlyph g;
    const FontCalls& ft = Fonts();
    FT_Face f = face.Handle;
    if (!f || height == 0) return g;
    int em = -height;
    if (height > 0) {
      // A cell height: the em is the part of it the face's ascent and descent leave.
      const double cell = static_cast<double>(f->ascender - f->descender);
      em = cell > 0 ? static_cast<int>(std::lround(height * f->units_per_EM / cell)) : height;
    }
    if (em <= 0 || ft.SetPixelSizes(f, 0, static_cast<FT_UInt>(em)) != 0) return g;
    const FT_UInt index = ft.GetCharIndex(f, cp);
    // An unmapped character has index 0, so FreeType's missing-glyph shape is drawn. NO_BITMAP
    // forces an outline even where the font carries bitmaps, so the shear and emboldening below
    // always have an outline to work on.
    if (ft.LoadGlyph(f, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (face.Slant) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        ft.OutlineTransform(&slot->outline, &shear);
      }
      if (face.Embolden) {
        // MulFix gives the em in 26.6 pixels, so the outline grows by a 24th of the em. At a
        // 24-pixel em that is 1536 / 24 = 64, one whole pixel, and the advance widens by the same
        // amount.
        const FT_Pos strength = ft.MulFix(f->units_per_EM, f->size->metrics.y_scale) / 24;
        ft.OutlineEmbolden(&slot->outline, strength);
        slot->advance.x += strength;
      }
    }
    // The advance is rounded from 26.6 to whole pixels: 1000 becomes (1000 + 32) >> 6 = 16. It is
    // set before rendering, so a glyph that fails to render still moves the pen.
    g.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (ft.RenderGlyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.Width = static_cast<int>(bm.width);
    g.Rows = static_cast<int>(bm.rows);
    g.Black.assign(static_cast<std::size_t>(g.Width) * g.Rows, 0);
    // The mono bitmap packs 8 pixels to a byte, the most significant bit first, with pitch bytes
    // per row. It is unpacked here into one byte per pixel.
    for (int r = 0; r < g.Rows; ++r) {
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < g.Width; ++c)
        g.Black[static_cast<std::size_t>(r) * g.Width + c] = (src[c >> 3] >> (7 - (c & 7))) & 1;
    }
    return g;
  }

  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces_;
  std::map<GlyphKey, SystemGlyph> glyphs_;
  SystemGlyph empty_;
};

FontStore& Store() {
  static FontStore store;
  return store;
}

}  // namespace

// Names are compared ignoring ASCII case, so "arial" also gets Liberation Sans.
std::string SystemFontFamily(std::string_view slotName) {
  if (EqualsIgnoreAsciiCase(slotName, "Arial")) return "Liberation Sans";
  if (EqualsIgnoreAsciiCase(slotName, "Times New Roman")) return "Liberation Serif";
  if (EqualsIgnoreAsciiCase(slotName, "Courier New")) return "Liberation Mono";
  // fontconfig takes UTF-8; the slot names are Windows-1252.
  return Cp1252ToUtf8(slotName);
}

std::string SystemFontFile(std::string_view slotName, int style) { return MatchFace(slotName, style & 3).Path; }

const std::string& SystemFontsProblem() { return Fonts().Problem; }

// A face that could not be found or opened gives the shared empty glyph, so the caller draws
// nothing and does not advance.
const SystemGlyph& RenderSystemFontChar(const SystemFontSpec& font, unsigned char c) {
  FontStore& store = Store();
  const Face* face = store.FaceFor(font.Name, font.Style);
  if (!face->Handle) return store.Empty();
  return store.Glyph(face, font.Height, CodePointOf(c));
}

// The advances are summed one character at a time, with no kerning between pairs.
int SystemFontTextWidth(const SystemFontSpec& font, std::string_view text) {
  int width = 0;
  for (char ch : text) width += RenderSystemFontChar(font, static_cast<unsigned char>(ch)).Advance;
  return width;
}

}  // namespace zk
