#include "graphics/text_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/page.h"
#include "graphics/stroke_glyphs.h"
#include "graphics/system_fonts.h"
#include "platform/numbers.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

struct Segment {
  std::uint8_t Pen;
  double X1, Y1, X2, Y2, Thickness;
};

class TextEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGraphDefsForTests();
    ResetDrawingStateForTests();
    ResetTextEngineForTests();
    CreateDrawingDocument();
    SetLineSegmentTap([this](std::uint8_t pen, double x1, double y1, double x2, double y2, double t) {
      drawn.push_back({pen, x1, y1, x2, y2, t});
    });
  }
  void TearDown() override {
    SetLineSegmentTap({});
    CloseDrawingDocument();
    ResetTextEngineForTests();
    ResetDrawingStateForTests();
    ResetGraphDefsForTests();
  }

  // Draws text from (x, y); returns the point after it.
  DrawPoint Draw(const std::string& text, double x = 1, double y = 5, TextForm form = TextForm::CaretNotation) {
    DrawPoint p = PointFromInches(x, y);
    DrawTextString(p, text, form);
    return p;
  }

  // The segments a glyph gives at an origin, as the engine draws them.
  static void AppendGlyph(std::vector<Segment>& out, std::string_view glyph, double ox, double oy,
                          double charSize, bool letter, double angle = 0) {
    const double unit = charSize / 36 * (letter ? 0.955555555556 : 1.0);
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    if (letter) {
      const double d = 0.4 * charSize / 36;
      ox += d * c - d * s;
      oy += d * s + d * c;
    }
    for (std::size_t i = 0; i < GlyphSegmentCount(glyph); ++i) {
      const GlyphSegment g = GlyphSegmentAt(glyph, i);
      out.push_back({1, ox + (g.X1 * c - g.Y1 * s) * unit, oy + (g.X1 * s + g.Y1 * c) * unit,
                     ox + (g.X2 * c - g.Y2 * s) * unit, oy + (g.X2 * s + g.Y2 * c) * unit, StrokeWidth});
    }
  }

  void ExpectDrawn(const std::vector<Segment>& expected) {
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(drawn[i].X1, expected[i].X1, 1e-9) << "segment " << i;
      EXPECT_NEAR(drawn[i].Y1, expected[i].Y1, 1e-9) << "segment " << i;
      EXPECT_NEAR(drawn[i].X2, expected[i].X2, 1e-9) << "segment " << i;
      EXPECT_NEAR(drawn[i].Y2, expected[i].Y2, 1e-9) << "segment " << i;
      EXPECT_EQ(drawn[i].Pen, expected[i].Pen) << "segment " << i;
      EXPECT_DOUBLE_EQ(drawn[i].Thickness, expected[i].Thickness) << "segment " << i;
    }
  }

  std::vector<Segment> drawn;
};

// --- Stroke fonts ------------------------------------------------------------------

TEST_F(TextEngineTest, RaisedTextSitsWhereTheLayoutSays) {
  // x^U2^N+1 in font 3: the 2 is 0.07 wide, starts 0.0034 before the end of
  // the x cell and 0.063 above the baseline; the + starts 0.0966 after the end
  // of the x cell, on the baseline, at full size.
  ASSERT_EQ(FontCode, 3);
  const DrawPoint end = Draw("x^U2^N+1");
  std::vector<Segment> expected;
  AppendGlyph(expected, GetRomanGlyph('x'), 1, 5, 0.1, true);
  AppendGlyph(expected, GetPrintableGlyph('2'), 1 + 0.1 - 0.0034, 5 + 0.063, 0.07, false);
  AppendGlyph(expected, GetPrintableGlyph('+'), 1 + 0.1 + 0.0966, 5, 0.1, false);
  AppendGlyph(expected, GetPrintableGlyph('1'), 1 + 0.2966, 5, 0.1, false);
  ExpectDrawn(expected);
  EXPECT_NEAR(end.X, 1.3966, 1e-12);
  EXPECT_NEAR(end.Y, 5, 1e-12);
  EXPECT_DOUBLE_EQ(CharSize, 0.1);

  // Lowered text that the string leaves open is closed at its end.
  drawn.clear();
  const DrawPoint low = Draw("a^D1");
  EXPECT_NEAR(low.Y, 5, 1e-12);
  EXPECT_NEAR(low.X, 1 + 0.38 * 0.07 + 2 * 0.07, 1e-12);  // back a cell, in, the ^D cell, the 1
  EXPECT_NEAR(drawn.back().Y1 - 5, -0.035 + GlyphSegmentAt(GetPrintableGlyph('1'), GlyphSegmentCount(GetPrintableGlyph('1')) - 1).Y1 * 0.07 / 36, 1e-12);
  EXPECT_DOUBLE_EQ(CharSize, 0.1);
}

TEST_F(TextEngineTest, AlphabetsSymbolsAndDelimiters) {
  struct Case {
    const char* Text;
    std::vector<std::pair<std::string_view, bool>> Glyphs;  // glyph, is a letter
    double Advance;                                          // in cells
  } cases[] = {
      {"^GA^Rb", {{GetRomanGlyph('A'), true}, {GetRomanGlyph('b'), true}}, 2},
      {"^Gq", {{GetGreekGlyph('q'), true}}, 1},
      {"^ga^rA", {{GetGreekGlyph('a'), true}, {GetRomanGlyph('A'), true}}, 2},
      {"^A?", {}, 0},
      {"^AS", {{GetMathSymbolGlyph('S'), false}}, 1},
      {"^As", {{GetMathSymbolGlyph('S'), false}}, 1},  // symbols take the upper-cased key
      {"^BW", {}, 0},
      {"^B(", {{GetDelimiterGlyph('('), false}}, 1},
      {"a b", {{GetRomanGlyph('a'), true}, {GetRomanGlyph('b'), true}}, 3},
      {"^^", {{GetPrintableGlyph('^'), false}}, 1},
      {"a^", {{GetRomanGlyph('a'), true}}, 1},   // a lone caret at the end draws nothing
      {"^E41", {{GetPrintableGlyph('4'), false}, {GetPrintableGlyph('1'), false}}, 2},
      {"\x03\x1f" "a\x7f\xe9", {{GetRomanGlyph('a'), true}}, 1},  // other codes draw nothing
  };
  for (const Case& c : cases) {
    drawn.clear();
    const DrawPoint end = Draw(c.Text);
    std::vector<Segment> expected;
    double x = 1;
    bool skipBlank = std::string_view(c.Text) == "a b";
    for (auto [glyph, letter] : c.Glyphs) {
      AppendGlyph(expected, glyph, x, 5, 0.1, letter);
      x += skipBlank && x == 1 ? 0.2 : 0.1;
    }
    SCOPED_TRACE(c.Text);
    ExpectDrawn(expected);
    EXPECT_NEAR(end.X, 1 + 0.1 * c.Advance, 1e-12);
    EXPECT_EQ(RomanAlphabet, 1);  // every string leaves the alphabet Roman
  }
}

TEST_F(TextEngineTest, AccentsFallIntoThePreviousCell) {
  struct Case {
    const char* Text;
    unsigned char Letter;
    bool Roman;
  } cases[] = {{"e^P'", 'e', true}, {"E^P'", 'E', true}, {"t^P'", 't', true},
               {"j^P'", 'j', true}, {"^Gj^P'", 'j', false}, {"^P'", ' ', true}};
  for (const Case& c : cases) {
    drawn.clear();
    const DrawPoint end = Draw(c.Text);
    std::vector<Segment> expected;
    if (c.Letter != ' ')
      AppendGlyph(expected, c.Roman ? GetRomanGlyph(c.Letter) : GetGreekGlyph(c.Letter), 1, 5, 0.1, true);
    // At the start of a string the accent goes over the blank before it.
    const double cell = c.Letter == ' ' ? 0.9 : 1;
    AppendGlyph(expected, GetAccentGlyph('\'', c.Letter, c.Roman), cell, 5, 0.1, false);
    SCOPED_TRACE(c.Text);
    ExpectDrawn(expected);
    EXPECT_NEAR(end.X, c.Letter == ' ' ? 1.0 : 1.1, 1e-12);  // an accent does not advance
  }
  // The low and high forms: e takes the low one, E, b and t the high one.
  EXPECT_NE(GetAccentGlyph('\'', 'e', true), GetAccentGlyph('\'', 'E', true));
  // An unknown accent key draws nothing and does not move.
  drawn.clear();
  EXPECT_NEAR(Draw("e^PZ").X, 1.1, 1e-12);
  EXPECT_EQ(drawn.size(), GlyphSegmentCount(GetRomanGlyph('e')));
}

TEST_F(TextEngineTest, FontChangesInsideAString) {
  GraphDefs.Slot(2).FontName.Set("Arial");
  Draw("^FBab");
  EXPECT_EQ(FontCode, 102);
  EXPECT_EQ(StrokeFontMode, 0);

  SetFontCode(3);
  Draw("x^F-1y");
  EXPECT_EQ(FontCode, -1);

  // A string that ends in ^F3 draws the 3 and leaves the font as it was.
  SetFontCode(4);
  drawn.clear();
  const DrawPoint end = Draw("^F3");
  EXPECT_EQ(FontCode, 4);
  std::vector<Segment> expected;
  AppendGlyph(expected, GetPrintableGlyph('3'), 1, 5, 0.125, false);
  ExpectDrawn(expected);
  EXPECT_NEAR(end.X, 1.125, 1e-12);

  // Invalid codes are consumed and ignored: ^FZ (126), ^F: (10), ^F! (-15), ^F-x (-72).
  for (const char* text : {"a^FZb", "a^F:b", "a^F!b", "a^F-xb"}) {
    SetFontCode(3);
    drawn.clear();
    const DrawPoint p = Draw(text);
    EXPECT_EQ(FontCode, 3) << text;
    EXPECT_NEAR(p.X, 1.2, 1e-12) << text;
  }
  // Stored control characters take the same path as their caret forms.
  SetFontCode(3);
  Draw("\x06" "5a", 1, 5, TextForm::Stored);
  EXPECT_EQ(FontCode, 5);
}

TEST_F(TextEngineTest, StoredTextDrawsItsCaretsLiterally) {
  // A typed a^^b is stored as a^b; drawn as stored text it is a, caret, b.
  const DrawPoint end = Draw("a^b", 1, 5, TextForm::Stored);
  std::vector<Segment> expected;
  AppendGlyph(expected, GetRomanGlyph('a'), 1, 5, 0.1, true);
  AppendGlyph(expected, GetPrintableGlyph('^'), 1.1, 5, 0.1, false);
  AppendGlyph(expected, GetRomanGlyph('b'), 1.2, 5, 0.1, true);
  ExpectDrawn(expected);
  EXPECT_NEAR(end.X, 1.3, 1e-12);
  // Its control characters still act: code 21 raises.
  drawn.clear();
  Draw("x\x15" "2", 1, 5, TextForm::Stored);
  EXPECT_GT(drawn.back().Y1, 5.05);
}

TEST_F(TextEngineTest, StringsAreCutTo87Characters) {
  EXPECT_NEAR(Draw(std::string(100, 'a'), 0.1).X, 0.1 + 87 * 0.1, 1e-9);
}

TEST_F(TextEngineTest, TurnedText) {
  for (double angle : {30.0, 90.0}) {
    SetTextAngle(angle);
    drawn.clear();
    const DrawPoint end = Draw("I1");
    std::vector<Segment> expected;
    AppendGlyph(expected, GetRomanGlyph('I'), 1, 5, 0.1, true, angle);
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    AppendGlyph(expected, GetPrintableGlyph('1'), 1 + 0.1 * c, 5 + 0.1 * s, 0.1, false, angle);
    SCOPED_TRACE(angle);
    ExpectDrawn(expected);
    EXPECT_NEAR(end.X, 1 + 0.2 * c, 1e-12);
    EXPECT_NEAR(end.Y, 5 + 0.2 * s, 1e-12);
  }
}

TEST_F(TextEngineTest, StrokeTextReachesBothImages) {
  SetTextAngle(0);
  SetLineSegmentTap({});
  Draw("Hello", 1, 5);
  EXPECT_GT(PageRows.CountBlack(), 200u);
  EXPECT_GT(ScreenImage.CountBlack(), 20u);
  // The H stands on the baseline (row 1500) and reaches one character size up.
  int top = 3000, bottom = -1;
  for (int r = 1400; r < 1560; ++r)
    for (int c = 300; c < 330; ++c)
      if (PageRows.IsBlack(c, r)) {
        top = std::min(top, r);
        bottom = std::max(bottom, r);
      }
  EXPECT_NEAR(top, 1500 - 30, 3);
  EXPECT_NEAR(bottom, 1500, 3);
}

// --- Typing -----------------------------------------------------------------------

TEST_F(TextEngineTest, TypingMovesCursorAAndShowsPendingStates) {
  std::vector<std::string> labels;
  static std::vector<std::string>* seen = nullptr;
  seen = &labels;
  SetTextModeIndicatorListener([](const std::string& label) { seen->push_back(label); });

  SetACursor(1, 5);
  BeginTypingAtCursor();
  EXPECT_NEAR(TextPos.y, 4.95, 1e-12);  // the baseline half a size below A
  TypeTextChar('a');
  EXPECT_NEAR(CursorA.x, 1.1, 1e-12);
  EXPECT_NEAR(CursorA.y, 5, 1e-12);
  TypeTextChar(1);  // ^A: pending, A stays
  EXPECT_NEAR(CursorA.x, 1.1, 1e-12);
  EXPECT_EQ(TextModeLabel, "^A          ");
  TypeTextChar('S');
  EXPECT_EQ(TextModeLabel, std::string(12, ' '));
  EXPECT_NEAR(CursorA.x, 1.2, 1e-12);
  TypeTextChar(7);
  EXPECT_EQ(TextModeLabel, "        ^G  ");
  TypeTextChar(21);
  EXPECT_EQ(TextModeLabel, "        ^G^U");
  EXPECT_EQ(OnBaseLine, 0);
  EndTyping();
  EXPECT_EQ(OnBaseLine, 1);
  EXPECT_DOUBLE_EQ(CharSize, 0.1);
  EXPECT_EQ(RomanAlphabet, 1);
  EXPECT_NEAR(CursorA.x, 1, 1e-12);
  EXPECT_NEAR(CursorA.y, 5, 1e-12);
  EXPECT_EQ(TextModeLabel, std::string(12, ' '));
  EXPECT_FALSE(labels.empty());
  SetTextModeIndicatorListener(nullptr);
}

TEST_F(TextEngineTest, ErasingACellUsesSixClearingStrokes) {
  SetACursor(2, 5);
  BeginTypingAtCursor();
  TypeTextChar('W');
  drawn.clear();
  EraseCharBackward();
  ASSERT_EQ(drawn.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(drawn[k].Pen, 0);
    EXPECT_NEAR(drawn[k].Thickness, 0.1 * 0.2777777778, 1e-12);
    EXPECT_NEAR(drawn[k].X1, 2 + k * 0.1 / 6, 1e-12);
    EXPECT_NEAR(drawn[k].Y1, 4.95 - 14 * 0.1 / 36, 1e-12);
    EXPECT_NEAR(drawn[k].Y2, 4.95 + 0.1 + 3 * 0.1 / 36, 1e-12);
  }
  EXPECT_NEAR(CursorA.x, 2, 1e-12);
  EXPECT_TRUE(ScreenImage.PenBlack);
  EraseCharForward();
  EXPECT_NEAR(CursorA.x, 2.1, 1e-12);
}

// --- Windows fonts ----------------------------------------------------------------

class WindowsFontTest : public TextEngineTest {
 protected:
  void SetUp() override {
    TextEngineTest::SetUp();
    if (SystemFontFile("Arial", 0).find("Liberation") == std::string::npos)
      GTEST_SKIP() << "Liberation fonts are not installed";
    GraphDefs.Slot(1).FontName.Set("Arial");
    GraphDefs.Slot(1).PointSize = 12;
    GraphDefs.Slot(3).FontName.Set("Courier New");
    GraphDefs.Slot(3).PointSize = 12;
    ASSERT_TRUE(SetFontCode(101));
  }

  struct Box {
    int Left = 1 << 20, Top = 1 << 20, Right = -1, Bottom = -1, Count = 0;
  };
  template <typename IsBlack>
  static Box BoxOf(int width, int height, IsBlack&& isBlack) {
    Box b;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (isBlack(c, r)) {
          b.Left = std::min(b.Left, c);
          b.Right = std::max(b.Right, c);
          b.Top = std::min(b.Top, r);
          b.Bottom = std::max(b.Bottom, r);
          ++b.Count;
        }
    return b;
  }
  static Box PageBox() {
    return BoxOf(kPageDotsX, kPageDotsY, [](int c, int r) { return PageRows.IsBlack(c, r); });
  }
  static Box ScreenBox(const MonoImage& image) {
    return BoxOf(image.Width(), image.Height(), [&](int c, int r) { return image.IsBlack(c, r); });
  }
  ScriptedUi ui;
  ScopedUi scoped{ui};
};

TEST_F(WindowsFontTest, UprightTextInBothImages) {
  DrawingModified = 0;
  const DrawPoint end = Draw("HH", 1, 5);
  EXPECT_EQ(DrawingModified, 1);
  const int w = SystemFontTextWidth({"Arial", 0, PageTextBitmap.FontHeight}, "H");
  EXPECT_NEAR(end.X, 1 + 2 * w / 300.0, 1e-12);
  const Box page = PageBox();
  // Capitals of 12 points (0.108 in): about 0.72 em = 34 dots tall, on row 1500.
  EXPECT_NEAR(page.Bottom, 1499, 1);
  EXPECT_NEAR(page.Bottom - page.Top, 33, 3);
  EXPECT_GE(page.Left, 300);
  EXPECT_LE(page.Right, 300 + 2 * w);
  const Box screen = ScreenBox(ScreenImage);
  EXPECT_NEAR(screen.Bottom, 499, 1);
  EXPECT_GE(screen.Left, 100);
  EXPECT_GT(screen.Count, 20);
  EXPECT_TRUE(ui.Record.empty());

  // The eraser pen clears what the text set.
  PenDraw = 0;
  Draw("HH", 1, 5);
  EXPECT_EQ(PageBox().Count, 0);
  EXPECT_EQ(ScreenBox(ScreenImage).Count, 0);
}

TEST_F(WindowsFontTest, QuarterTurnAndItsEquivalents) {
  SetTextAngle(90);
  Draw("HHH", 1, 5);
  const Box page = PageBox();
  // Upward from the point: columns left of 300 (the glyph's top), rows above 1500.
  EXPECT_LE(page.Right, 300);
  EXPECT_GE(page.Right, 298);
  EXPECT_LE(page.Bottom, 1500);
  EXPECT_GT(page.Bottom - page.Top, 60);
  const Box screen = ScreenBox(ScreenImage);
  EXPECT_LE(screen.Right, 100);
  EXPECT_LE(screen.Bottom, 500);
  const std::vector<std::uint8_t> at90(PageRows.Data(), PageRows.Data() + kPageDotsY * kPageBytesPerRow);

  for (double same : {450.0, -270.0}) {
    PageRows.Clear();
    SetTextAngle(same);
    Draw("HHH", 1, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(PageRows.Data(), PageRows.Data() + kPageDotsY * kPageBytesPerRow), at90) << same;
  }
  EXPECT_TRUE(ui.Record.empty());
}

TEST_F(WindowsFontTest, OtherAnglesDrawNothingAndWarnOnce) {
  SetTextAngle(45);
  const DrawPoint end = Draw("Hello", 1, 5);
  EXPECT_EQ(PageBox().Count, 0);
  EXPECT_NEAR(end.X, 1, 1e-12);
  EXPECT_FALSE(DrawWindowsFontChar('H'));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], kWindowsFontAngleMessage);
  SetTextAngle(0);
  EXPECT_TRUE(DrawWindowsFontChar('H'));
}

TEST_F(WindowsFontTest, AccentsDoNotAdvance) {
  const double ab = Draw("ab").X;
  PageRows.Clear();
  const std::size_t plain = PageBox().Count;
  const DrawPoint end = Draw("a^P^^b");
  EXPECT_NEAR(end.X, ab, 1e-12);  // the next character follows the a directly
  EXPECT_GT(PageBox().Count, plain);
  // An accent as the first character has the blank before the string (advance
  // 0) for its previous character.
  PageRows.Clear();
  Draw("^P^^x");
  EXPECT_GT(PageBox().Count, 0);
  // Inside raised text the accent leaves the raise to ^N.
  const double y = Draw("x^Ua^P.^Nb").Y;
  EXPECT_NEAR(y, 5, 1e-12);
  EXPECT_EQ(OnBaseLine, 1);
}

TEST_F(WindowsFontTest, AccentsAreRaisedByThePreviousLetter) {
  // The circumflex is character 136, raised by 0.92 (tall previous letter) or
  // 0.62 character sizes, less 0.5 for the circumflex itself, times 0.8 in
  // Courier New; it is shifted back by 0.27 of its own advance and 0.73 of
  // the previous character's.
  struct Case {
    int Code;
    char Letter;
    double Raise;  // in character sizes
  } cases[] = {{101, 'a', 0.62 - 0.5}, {101, 'b', 0.92 - 0.5}, {101, 'A', 0.92 - 0.5},
               {103, 'a', 0.62 * 0.8 - 0.5}, {103, 'h', 0.92 * 0.8 - 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.Letter) + " in code " + std::to_string(c.Code));
    ASSERT_TRUE(SetFontCode(c.Code));
    const SystemFontSpec font{PageTextBitmap.FontName, 0, PageTextBitmap.FontHeight};
    PageRows.Clear();
    Draw(std::string(1, "\x88"[0]), 1, 5);
    const Box alone = PageBox();
    PageRows.Clear();
    Draw(std::string(1, c.Letter), 1, 5);
    const std::vector<std::uint8_t> letter(PageRows.Data(), PageRows.Data() + kPageDotsY * kPageBytesPerRow);
    PageRows.Clear();
    Draw(std::string(1, c.Letter) + "^P^^", 1, 5);
    for (std::size_t k = 0; k < letter.size(); ++k) PageRows.Data()[k] ^= letter[k];
    const Box accent = PageBox();

    const double w = SystemFontTextWidth(font, std::string(1, c.Letter)) / 300.0;
    const double shift = 0.27 * SystemFontTextWidth(font, "\x88") / 300.0 + 0.73 * w;
    const int dx = static_cast<int>(RoundHalfEven(300 * (1 + w - shift))) - 300;
    const int dy = static_cast<int>(RoundHalfEven(300 * (10 - 5 - c.Raise * CharSize))) - 1500;
    ASSERT_GT(alone.Count, 0);
    EXPECT_EQ(accent.Count, alone.Count);
    EXPECT_EQ(accent.Left, alone.Left + dx);
    EXPECT_EQ(accent.Top, alone.Top + dy);
  }
}

TEST_F(WindowsFontTest, HexadecimalCodesAndTheSpecialCharacterDialog) {
  const double a = Draw("A").X;
  EXPECT_NEAR(Draw("^E41").X, a, 1e-12);
  // With one character after it the ^E is dropped and the character drawn.
  EXPECT_NEAR(Draw("^e4").X, Draw("4").X, 1e-12);
  // Typed ^E asks for the code; an empty entry counts as Cancel.
  ui.DialogAnswers.push_back([](Dialog& d) {
    static_cast<SpecialCharDialog&>(d).Entry = "";
    return true;
  });
  ui.DialogAnswers.push_back([](Dialog& d) {
    static_cast<SpecialCharDialog&>(d).Entry = "4";  // one digit: that digit x 16, "@"
    return true;
  });
  SetACursor(1, 5);
  BeginTypingAtCursor();
  EXPECT_FALSE(DrawWindowsFontChar(5));
  EXPECT_TRUE(DrawWindowsFontChar(5));
  EXPECT_NEAR(TextPos.x, 1 + SystemFontTextWidth({"Arial", 0, PageTextBitmap.FontHeight}, "@") / 300.0, 1e-12);
  EXPECT_FALSE(DrawWindowsFontChar(5));  // an empty queue cancels
  EndTyping();
}

TEST_F(WindowsFontTest, BackspaceStepsBackByEachCharactersOwnWidth) {
  SetACursor(1, 5);
  BeginTypingAtCursor();
  const SystemFontSpec font{"Arial", 0, PageTextBitmap.FontHeight};
  for (char c : std::string("iWm")) TypeTextChar(static_cast<std::uint8_t>(c));
  double x = TextPos.x;
  for (char c : std::string("mWi")) {
    EraseCharBackward();
    x -= SystemFontTextWidth(font, std::string(1, c)) / 300.0;
    EXPECT_NEAR(TextPos.x, x, 1e-12) << c;
  }
  EXPECT_NEAR(TextPos.x, 1, 1e-12);
  EXPECT_DOUBLE_EQ(TextAdvance, CharSize);

  // Far more than 179 characters still step back exactly.
  for (int k = 0; k < 300; ++k) TypeTextChar('.');
  for (int k = 0; k < 300; ++k) EraseCharBackward();
  EXPECT_NEAR(TextPos.x, 1, 1e-9);
  EndTyping();
}

TEST_F(WindowsFontTest, EveryStringStartsAFreshAdvanceTable) {
  Draw("abcdef");
  EXPECT_EQ(AdvanceCount, 6);
  SetFontCode(3);
  Draw("^FAxy");
  EXPECT_EQ(AdvanceCount, 2);
}

TEST_F(WindowsFontTest, OversizedFontsStayInsideTheTextBitmaps) {
  // Heights beyond what the slot range allows (a damaged file, a direct call):
  // the copy loops stop at the bitmap's edges.
  PageTextBitmap.FontHeight = -900;
  ScreenTextBitmap.FontHeight = -300;
  DrawDoc.PageTextBaseline = 780;
  DrawDoc.ScreenTextBaseline = 260;
  for (double angle : {0.0, 90.0}) {
    SetTextAngle(angle);
    Draw("Wg", 4, 5);
  }
  EXPECT_GT(PageBox().Count, 0);
}

TEST_F(WindowsFontTest, PositionsThatAreNotNumbersDrawNothing) {
  Draw("Hi", std::nan(""), 5);
  Draw("Hi", 1, std::numeric_limits<double>::infinity());
  EXPECT_EQ(PageBox().Count, 0);
  EXPECT_EQ(ScreenBox(ScreenImage).Count, 0);
}

TEST_F(WindowsFontTest, LandscapeTextInBothImages) {
  SetLandscape();
  Draw("Landscape", 1, 4);
  const Box page = PageBox();
  EXPECT_GT(page.Count, 100);
  // Landscape (x, y) lies on page row 300 x, column 300 y: the text runs down
  // the page from row 300, its glyphs standing towards higher columns.
  EXPECT_GE(page.Top, 299);
  EXPECT_GE(page.Left, 1199 - 40);
  EXPECT_GT(ScreenBox(LandscapeImage).Count, 20);
  // At 90 degrees the text runs up the landscape page, along the page row
  // 300 x towards higher columns, its glyphs standing towards lower rows.
  PageRows.Clear();
  SetTextAngle(90);
  Draw("HI", 5, 1);
  const Box up = PageBox();
  EXPECT_GE(up.Left, 300);
  EXPECT_LE(up.Bottom, 1500);
  EXPECT_GE(up.Top, 1500 - 40);
}

}  // namespace
}  // namespace zk
