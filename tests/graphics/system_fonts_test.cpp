#include "graphics/system_fonts.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

// Fonts differ between machines: these are smoke tests against the Liberation
// set that the project installs.

TEST(SystemFonts, CommonNamesTakeTheirLiberationStandIns) {
  EXPECT_EQ(SystemFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(SystemFontFamily("times new roman"), "Liberation Serif");
  EXPECT_EQ(SystemFontFamily("Courier New"), "Liberation Mono");
  EXPECT_EQ(SystemFontFamily("Liberation Mono"), "Liberation Mono");
  const std::string file = SystemFontFile("Arial", 2);
  if (file.find("Liberation") == std::string::npos) GTEST_SKIP() << "Liberation fonts are not installed";
  EXPECT_NE(file.find("LiberationSans-Bold"), std::string::npos) << file;
  EXPECT_NE(SystemFontFile("Courier New", 3).find("LiberationMono-BoldItalic"), std::string::npos);
}

TEST(SystemFonts, RendersACharacterOnItsBaseline) {
  if (SystemFontFile("Arial", 0).find("Liberation") == std::string::npos) GTEST_SKIP() << "Liberation fonts are not installed";
  const SystemFontSpec font{"Arial", 0, -39};  // 10 points at 300 dpi
  const SystemGlyph& h = RenderSystemFontChar(font, 'H');
  EXPECT_GT(h.Advance, 20);
  EXPECT_LT(h.Advance, 39);
  // A capital stands on the baseline and is about 0.72 em tall.
  EXPECT_NEAR(h.Top, 28, 3);
  EXPECT_NEAR(h.Rows, 28, 3);
  int black = 0;
  for (int r = 0; r < h.Rows; ++r)
    for (int c = 0; c < h.Width; ++c) black += h.IsBlack(c, r);
  EXPECT_GT(black, 100);

  // A descender reaches below the baseline.
  const SystemGlyph& p = RenderSystemFontChar(font, 'p');
  EXPECT_GT(p.Rows, p.Top);

  // Courier's stand-in is monospaced; bold is at least as wide as regular.
  const SystemFontSpec mono{"Courier New", 0, -39};
  EXPECT_EQ(SystemFontTextWidth(mono, "iiii"), SystemFontTextWidth(mono, "WWWW"));
  EXPECT_GE(SystemFontTextWidth({"Arial", 2, -39}, "Hello"), SystemFontTextWidth(font, "Hello"));
  // The same request gives the same dots.
  const SystemGlyph copy = RenderSystemFontChar(font, 'H');
  EXPECT_EQ(copy.Black, RenderSystemFontChar(font, 'H').Black);
}

TEST(SystemFonts, DegenerateRequestsDrawNothing) {
  EXPECT_EQ(RenderSystemFontChar({"Arial", 0, 0}, 'H').Advance, 0);
  EXPECT_EQ(SystemFontTextWidth({"Arial", 0, 0}, "abc"), 0);
  // Windows-1252 characters above 127 map to their Unicode forms (the bullet).
  if (SystemFontFile("Arial", 0).find("Liberation") == std::string::npos) GTEST_SKIP() << "Liberation fonts are not installed";
  EXPECT_GT(RenderSystemFontChar({"Arial", 0, -39}, 149).Advance, 0);
}

}  // namespace
}  // namespace zk
