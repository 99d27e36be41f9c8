/*
 * Draws text strings and typed characters in two ways. Stroke fonts are drawn as line segments in
 * inches. Windows fonts are rendered one character at a time into page and screen bitmaps, whose
 * black pixels are then copied into the current screen image and the page dot rows. Globals shared
 * by every function hold the pen position TextPos, the metrics of the current size, the values
 * saved across a sub- or superscript, the pending-prefix flags, and a table of Windows-font
 * advances used by accents and backspacing. DrawTextString and BeginTypingAtCursor first call
 * BeginTextString, then send each character to DrawStrokeChar or DrawWindowsFontChar, depending on
 * StrokeFontMode. Both report whether the pen moved.
 */
#include "graphics/text_engine.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "data/report.h"
#include "graphics/page.h"
#include "graphics/stroke_glyphs.h"
#include "graphics/system_fonts.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace zk {

// The origin of the next character cell: stroke glyphs put their y = 0 baseline here, and the
// Windows-font bitmaps are copied from here.
InchPoint TextPos;
// One stroke-glyph unit, CharSize / 36, so the 36-unit glyph height fills the character size.
double GlyphUnit = 0;
InchPoint TypingStart;
// The step after a character. It is CharSize for stroke fonts, and for Windows fonts the measured
// width of the last character.
double TextAdvance = 0;
double TextHalfSize = 0;
double AccentShift = 0;
// The vertical offset of the current sub- or superscript or accent: negative raises and positive
// lowers, since text moves by -RaiseOffset.
double RaiseOffset = 0;
double SavedCharSize = 0, SavedGlyphUnit = 0, SavedAdvance = 0, SavedHalfSize = 0;
std::uint8_t PrevLetter = ' ';
std::uint8_t OnBaseLine = 1;
std::uint8_t PrevLetterRoman = 1;
std::uint8_t SymbolPending = 0, DelimiterPending = 0, AccentPending = 0;
// Entry k is the advance of the k-th Windows-font character of the string. Index 0 is never
// written, so AdvanceEntry(0) stays 0.
std::vector<double> AdvanceTable(1, 0.0);
std::int32_t AdvanceCount = 0;
// The prefix indicator, 12 columns of two-character marks, which SetTextModeIndicator can extend
// to 13.
std::string TextModeLabel(12, ' ');

const char* const kWindowsFontAngleMessage = "Windows fonts are drawn only at 0 or 90 degrees";
const char* const kWindowsFontsMissingMessage = "Windows fonts cannot be drawn";

namespace {

constexpr double kLetterScale = 0.955555555556;
void (*indicatorListener)(const std::string&) = nullptr;
bool angleWarned = false;  // the angle warning, once a string
// The innermost WindowsFontWatch alive; each watch keeps the previous one in outer_ and puts it
// back when it ends.
WindowsFontWatch* fontWatch = nullptr;
bool fontsMissingShown = false;  // the missing libraries, once a run

// SetFontCode resets the text metrics through this hook.
const bool metricsHookRegistered = (SetTextMetricsResetHook(&ResetTextMetrics), true);

// (u, v) are measured along and across the text direction, and RotateX and RotateY turn them into
// page inches.
InchPoint Offset(InchPoint from, double u, double v) {
  return {from.x + RotateX(u, v), from.y + RotateY(u, v)};
}

// Puts the A cursor half a character above the baseline, in the middle of the cell;
// BeginTypingAtCursor makes the reverse move.
void ShowAToTextPos() {
  const InchPoint a = Offset(TextPos, 0, TextHalfSize);
  SetACursor(a.x, a.y);
}

// A glyph's segments from an origin with a unit, turned by the text angle.
void DrawGlyph(std::string_view glyph, InchPoint origin, double unit) {
  // A glyph longer than 127 bytes is cut, so at most 31 segments are drawn; leftover bytes after
  // the last full segment are ignored.
  glyph = glyph.substr(0, kGlyphCapacity);
  for (std::size_t i = 0; i < GlyphSegmentCount(glyph); ++i) {
    const GlyphSegment s = GlyphSegmentAt(glyph, i);
    const InchPoint p1 = Offset(origin, s.X1 * unit, s.Y1 * unit);
    const InchPoint p2 = Offset(origin, s.X2 * unit, s.Y2 * unit);
    DrawLineSegment(PenDraw, p1.x, p1.y, p2.x, p2.y, StrokeWidth);
  }
}

// The table grows on demand, zero-filled, so any positive index can be written.
void SetAdvanceEntry(std::int32_t index, double advance) {
  if (static_cast<std::size_t>(index) >= AdvanceTable.size()) AdvanceTable.resize(static_cast<std::size_t>(index) + 1, 0.0);
  AdvanceTable[static_cast<std::size_t>(index)] = advance;
}

// Index 0, negative indices and indices past the table give 0.
double AdvanceEntry(std::int32_t index) {
  if (index <= 0 || static_cast<std::size_t>(index) >= AdvanceTable.size()) return 0.0;
  return AdvanceTable[static_cast<std::size_t>(index)];
}

SystemFontSpec FontOf(const TextBitmap& bitmap) {
  return {bitmap.FontName, bitmap.FontStyle, bitmap.FontHeight};
}

// Clears the bitmap (its copy mode is whiteness) and writes the character with
// its baseline on the given row; returns the pen position after it.
int WriteCharIntoBitmap(TextBitmap& bitmap, std::uint8_t c, int baseline) {
  MonoImage& image = bitmap.Image;
  if (image.Empty()) return 0;
  image.FillAll(false);
  const SystemGlyph& g = RenderSystemFontChar(FontOf(bitmap), c);
  for (int r = 0; r < g.Rows; ++r) {
    const int y = baseline - g.Top + r;
    if (y < 0 || y >= image.Height()) continue;
    for (int col = 0; col < g.Width; ++col)
      if (g.IsBlack(col, r)) image.SetPixel(g.Left + col, y, true);
  }
  return g.Advance;
}

// Every black text pixel (i 0..lastI, j 0..lastJ) sets or clears one image
// pixel; the loops never leave the text bitmap, the target clips itself.
template <typename Target>
void CopyTextPixels(const MonoImage& text, int lastI, int lastJ, Target&& target) {
  // The limits are cut to the text bitmap, so a width larger than the bitmap cannot read outside
  // it.
  lastI = std::min(lastI, text.Width() - 1);
  lastJ = std::min(lastJ, text.Height() - 1);
  for (int j = 0; j <= lastJ; ++j)
    for (int i = 0; i <= lastI; ++i)
      if (text.IsBlack(i, j)) target(i, j);
}

// Clamping to ±1e6 keeps the conversion to int in range for any finite input.
int RoundedInt(double x) {
  // Positions far off the image only need to stay far off it; a position that
  // is not a number is off every image.
  if (std::isnan(x)) return -1000000;
  const double r = RoundHalfEven(std::clamp(x, -1e6, 1e6));
  return static_cast<int>(r);
}

// wS is the character's width in screen pixels; rows run from the baseline's top margin down to
// `below` rows under the baseline.
void CopyToScreen(int wS, bool at90) {
  MonoImage& image = DrawDoc.CurrentScreen();
  const MonoImage& text = ScreenTextBitmap.Image;
  if (image.Empty() || text.Empty()) return;
  double fx = 0, fy = 0;
  ScreenDotFromInches(TextPos.x, TextPos.y, fx, fy);
  const int sx = RoundedInt(fx);
  const int sy = RoundedInt(fy);
  const int base = DrawDoc.ScreenTextBaseline;
  // Rows kept under the baseline grow with the size: CharSize 0.2 gives RoundedInt(9) = 9 rows.
  const int below = RoundedInt(CharSize * 45);
  const bool black = PenDraw != 0;
  if (!at90) {
    // The rectangle copy: destination columns max(sx, 0) .. +wS and rows
    // max(sy - base, 0) .. sy + below (right and bottom edges exclusive), taken
    // from the bitmap shifted by (-sx, base - sy).
    const int left = std::max(sx, 0);
    // Starting at column and row 0 skips bitmap pixels that would land left of or above the image;
    // x - sx and y + base - sy then index the bitmap.
    const int top = std::max(sy - base, 0);
    const int right = std::min(left + wS, image.Width());
    const int bottom = std::min(sy + below, image.Height());
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (text.IsBlack(x - sx, y + base - sy)) image.SetPixel(x, y, black);
    return;
  }
  // A quarter turn anticlockwise: text pixel (d, t) to row sy - d, column
  // sx - base + t.
  CopyTextPixels(text, wS, base + below, [&](int d, int t) { image.SetPixel(sx - base + t, sy - d, black); });
}

void CopyToPage(int wP, bool at90) {
  const MonoImage& text = PageTextBitmap.Image;
  if (!PageRows.Allocated() || text.Empty()) return;
  double fc = 0, fr = 0;
  PageDotFromInches(TextPos.x, TextPos.y, fc, fr);
  const int col = RoundedInt(fc);
  const int row = RoundedInt(fr);
  const int base = DrawDoc.PageTextBaseline;
  // The last bitmap row copied: with base 60 and CharSize 0.2 it is 60 + 27 = 87.
  const int lastJ = base + RoundedInt(CharSize * 135);
  const bool black = PenDraw != 0;
  auto dot = [&](int c, int r) {
    // Every dot is checked against the page, so text running off an edge is cut there.
    if (c >= 0 && c < kPageDotsX && r >= 0 && r < kPageDotsY) PageRows.SetDot(c, r, black);
  };
  // Landscape pages are stored a quarter turn from the drawing. Text at 90 degrees on a landscape
  // page is therefore copied straight, and text at 0 degrees is turned the other way.
  const bool straight = Landscape ? at90 : !at90;
  if (straight)
    CopyTextPixels(text, wP, lastJ, [&](int i, int j) { dot(col + i, row - base + j); });
  else if (!Landscape)
    CopyTextPixels(text, wP, lastJ, [&](int i, int j) { dot(col - base + j, row - i); });
  else
    CopyTextPixels(text, wP, lastJ, [&](int i, int j) { dot(col + base - j, row + i); });
}

// The character of the "Special character code" dialog; nullopt on Cancel and
// for an empty entry, which has no first digit.
std::optional<std::uint8_t> AskSpecialCharacter() {
  SpecialCharDialog dialog;
  if (!CurrentUi().RunDialog(dialog) || dialog.Entry.empty()) return std::nullopt;
  const int high = HexDigitValue(dialog.Entry[0]);
  const int low = dialog.Entry.size() > 1 ? HexDigitValue(dialog.Entry[1]) : 0;
  return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

// --- Indicator ---------------------------------------------------------------------

void SetTextModeIndicator(std::string_view text, int position) {
  // Position is 1-based, and up to two characters are written from it within the first 13 columns.
  // ("^U", 11) fills columns 10 and 11, and ("^U", 12) grows the label to 13 columns.
  if (position < 1) return;
  std::string label = TextModeLabel.substr(0, 13);
  for (int k = 0; k < 2 && k < static_cast<int>(text.size()); ++k) {
    const std::size_t at = static_cast<std::size_t>(position - 1 + k);
    if (at >= 13) break;
    if (label.size() <= at) label.resize(at + 1, ' ');
    label[at] = text[static_cast<std::size_t>(k)];
  }
  TextModeLabel = label;
  if (indicatorListener) indicatorListener(TextModeLabel);
}

void BlankTextModeIndicator() {
  TextModeLabel.assign(12, ' ');
  if (indicatorListener) indicatorListener(TextModeLabel);
}

void SetTextModeIndicatorListener(void (*listener)(const std::string&)) { indicatorListener = listener; }

// --- Metrics and moves ---------------------------------------------------------------

void ResetTextMetrics() {
  GlyphUnit = CharSize / 36;
  TextHalfSize = CharSize * 0.5;
  TextAdvance = CharSize;
}

// Moves along the text direction (u) and across it (v), turned by the text angle.
void MoveTextPos(double u, double v) {
  TextPos.x += RotateX(u, v);
  TextPos.y += RotateY(u, v);
}

int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

// fmod keeps the sign of TextAngle, so -90 becomes 270 after the correction and 450 becomes 90.
double NormalisedTextAngle() {
  double a = std::fmod(TextAngle, 360.0);
  if (a < 0) a += 360.0;
  return a;
}

// Saves the current metrics, then scales everything to 0.7 of the size. Callers check OnBaseLine
// first, so a second call cannot overwrite the saved values before EndSubSuperscript restores
// them.
void BeginSubSuperscript() {
  SavedCharSize = CharSize;
  CharSize = CharSize * 0.7;
  SavedGlyphUnit = GlyphUnit;
  GlyphUnit = CharSize / 36;
  SavedAdvance = TextAdvance;
  TextAdvance = CharSize;
  SavedHalfSize = TextHalfSize;
  TextHalfSize = CharSize * 0.5;
  OnBaseLine = 0;
  // Windows fonts follow the new size through their bitmap heights as well.
  if (!StrokeFontMode) SetWindowsFontHeights(CharSize);
}

void EndSubSuperscript() {
  CharSize = SavedCharSize;
  GlyphUnit = SavedGlyphUnit;
  TextAdvance = SavedAdvance;
  TextHalfSize = SavedHalfSize;
  OnBaseLine = 1;
  if (!StrokeFontMode) SetWindowsFontHeights(CharSize);
}

// Resets all per-string state. The accent's previous letter starts as the blank, which takes the
// high accent form.
void BeginTextString() {
  OnBaseLine = 1;
  ResetTextMetrics();
  AccentPending = 0;
  PrevLetter = ' ';
  PrevLetterRoman = 1;
  angleWarned = false;
  if (StrokeFontMode) {
    RomanAlphabet = 1;
    SymbolPending = 0;
    DelimiterPending = 0;
    // Font codes 5 and above 6 draw with a two-pixel screen pen; the others use one pixel.
    SetScreenPenWidth((FontCode == 5 || FontCode > 6) ? 2 : 1);
  }
  // Every string starts a fresh advance table, also one that switches to a
  // Windows font with ^F.
  AdvanceCount = 0;
}

// --- Stroke fonts --------------------------------------------------------------------

bool DrawStrokeChar(std::uint8_t c) {
  std::string_view glyph;
  bool letter = false;
  // Each prefix applies to exactly one following key and is cleared before that key is looked up.
  if (SymbolPending) {
    SymbolPending = 0;
    glyph = GetMathSymbolGlyph(static_cast<std::uint8_t>(UpCaseAscii(static_cast<char>(c))));
    SetTextModeIndicator("  ", 1);
  } else if (DelimiterPending) {
    DelimiterPending = 0;
    glyph = GetDelimiterGlyph(c);
    SetTextModeIndicator("  ", 3);
  } else if (AccentPending) {
    AccentPending = 0;
    glyph = GetAccentGlyph(c, PrevLetter, PrevLetterRoman != 0);
    // The accent is drawn over the previous cell; the advance at the end brings the pen back, so
    // the net move is zero.
    MoveTextPos(-TextAdvance, 0);  // into the previous cell
    SetTextModeIndicator("  ", 5);
  } else {
    switch (c) {
      case 1:
        SymbolPending = 1;
        SetTextModeIndicator("^A", 1);
        return false;
      case 2:
        DelimiterPending = 1;
        SetTextModeIndicator("^B", 3);
        return false;
      case 16:
        AccentPending = 1;
        SetTextModeIndicator("^P", 5);
        return false;
      case 7:
      case 18:
        RomanAlphabet = c == 18;
        SetTextModeIndicator(RomanAlphabet ? "  " : "^G", 9);
        return false;
      case 21:
      case 4:
        MoveTextPos(-TextAdvance, 0);
        // With CharSize 0.1, the size drops to 0.07 and ^U sets RaiseOffset to -0.063. The pen
        // then moves 0.0266 along the text and 0.063 up. The offset uses the reduced size because
        // it is computed after BeginSubSuperscript.
        if (OnBaseLine) {
          BeginSubSuperscript();
          RaiseOffset = c == 21 ? -0.9 * CharSize : 0.5 * CharSize;
          MoveTextPos(0.38 * TextAdvance, -RaiseOffset);
          SetTextModeIndicator(c == 21 ? "^U" : "^D", c == 21 ? 11 : 7);
        }
        // The pen first steps back by the full advance, and the closing advance adds the reduced
        // one. Each control step therefore takes up a reduced cell.
        break;  // the empty glyph takes the reduced advance
      case 14:
        MoveTextPos(-TextAdvance, 0);
        if (!OnBaseLine) {
          MoveTextPos(0, RaiseOffset);
          EndSubSuperscript();
          SetTextModeIndicator("  ", 7);
          SetTextModeIndicator("  ", 11);
        }
        break;  // the empty glyph takes the restored advance
      case 32:
        break;
      default:
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
          glyph = RomanAlphabet ? GetRomanGlyph(c) : GetGreekGlyph(c);
          letter = true;
        } else if (c >= 33 && c <= 126) {
          glyph = GetPrintableGlyph(c);
        } else {
          return false;
        }
    }
  }
  // A missing symbol or delimiter draws nothing and keeps its cell. The empty glyph of a space or
  // control step still advances.
  if (IsBlankGlyph(glyph)) return false;
  // Letters start 0.4 units in from the cell origin and are scaled down slightly from the glyph
  // unit.
  if (letter)
    DrawGlyph(glyph, Offset(TextPos, 0.4 * GlyphUnit, 0.4 * GlyphUnit), GlyphUnit * kLetterScale);
  else
    DrawGlyph(glyph, TextPos, GlyphUnit);
  // Only letters are recorded, so an accent placed after punctuation still sits over the last
  // letter drawn.
  if (letter) {
    PrevLetter = c;
    PrevLetterRoman = RomanAlphabet;
  }
  MoveTextPos(TextAdvance, 0);
  return true;
}

// --- Windows fonts ---------------------------------------------------------------------

bool DrawWindowsFontChar(std::uint8_t c) {
  // Only exactly 0 or 90 degrees after normalising is accepted; any other angle draws nothing and
  // warns once per string.
  const double angle = NormalisedTextAngle();
  const bool at90 = angle == 90.0;
  if (angle != 0.0 && !at90) {
    if (!angleWarned) {
      angleWarned = true;
      ReportWarning(kWindowsFontAngleMessage);
    }
    return false;
  }
  switch (c) {
    case 21:
    case 4:
      if (OnBaseLine) {
        BeginSubSuperscript();
        RaiseOffset = c == 21 ? -0.9 * CharSize : 0.5 * CharSize;
        MoveTextPos(0.38 * TextAdvance, -RaiseOffset);
        SetTextModeIndicator(c == 21 ? "^U" : "^D", c == 21 ? 11 : 7);
      }
      return true;
    case 14:
      if (!OnBaseLine) {
        MoveTextPos(0, RaiseOffset);
        EndSubSuperscript();
        SetTextModeIndicator("  ", 7);
        SetTextModeIndicator("  ", 11);
      }
      return true;
    // Only arms the accent; the next character is drawn as the accent over the previous one.
    case 16:
      AccentPending = 1;
      return true;
    case 5:
      // When the dialog is cancelled, c stays 5 and is dropped below as a control code.
      if (const auto chosen = AskSpecialCharacter()) c = *chosen;
      break;
    default:
      break;
  }

  // The accent's own raise lives for this one character; raised or lowered
  // text keeps its offset for the ^N that ends it.
  const double textRaise = RaiseOffset;
  const bool accent = AccentPending != 0;
  if (accent) {
    // Capitals and the listed lower-case letters count as tall. With CharSize 0.1, a tall letter
    // gets RaiseOffset -0.092 and a short one -0.062, and Courier New scales these to -0.0736 and
    // -0.0496.
    const bool tall = (PrevLetter >= 'A' && PrevLetter <= 'Z') ||
                      std::string_view("bdfhijklt").find(static_cast<char>(PrevLetter)) != std::string_view::npos;
    RaiseOffset = CharSize * (tall ? -0.92 : -0.62);
    if (EqualsIgnoreAsciiCase(PageTextBitmap.FontName, "Courier New")) RaiseOffset *= 0.8;
    if (c == '^') {
      // A caret accent sits half a size lower: -0.092 + 0.05 gives -0.042.
      RaiseOffset += 0.5 * CharSize;
      c = 136;
    } else if (c == '.') {
      c = 149;
    } else if (c == '_') {
      // The underscore accent is chosen by the last character's width: a ratio of 0.3 gives 45,
      // 0.8 gives 150 and 1.2 gives 151.
      const double ratio = TextAdvance / CharSize;
      c = ratio < 0.35 ? 45 : (ratio <= 1.1 ? 150 : 151);
    } else {
      // Any other accent key cancels the accent, restores the raise and draws nothing.
      AccentPending = 0;
      RaiseOffset = textRaise;
      return false;
    }
  }
  if (c < 32) return false;
  // The libraries are checked only once a drawable character is reached. Clearing the accent here
  // leaves the pen and state as they were.
  if (const std::string& problem = SystemFontsProblem(); !problem.empty()) {
    AccentPending = 0;
    RaiseOffset = textRaise;
    WindowsFontWatch::Missing(problem);
    return false;
  }

  DrawingModified = 1;
  const int wP = WriteCharIntoBitmap(PageTextBitmap, c, DrawDoc.PageTextBaseline);
  const int wS = WriteCharIntoBitmap(ScreenTextBitmap, c, DrawDoc.ScreenTextBaseline);
  // Page pixels become inches by dividing by 300: a 30-pixel character advances the pen by 0.1.
  TextAdvance = wP / 300.0;

  if (accent) {
    // The accent is centred by mixing its own width with the previous letter's. An accent 0.05
    // wide after a letter 0.08 wide shifts back 0.0135 + 0.0584 = 0.0719.
    AccentShift = 0.27 * TextAdvance + 0.73 * AdvanceEntry(AdvanceCount);
    MoveTextPos(-AccentShift, -RaiseOffset);
  } else {
    // Only real characters enter the advance table; accents add nothing, so a backspace steps over
    // the letter as a whole.
    AdvanceCount += 1;
    SetAdvanceEntry(AdvanceCount, TextAdvance);
  }

  CopyToScreen(wS, at90);
  CopyToPage(wP, at90);

  // Undoes the accent's shift exactly. TextAdvance is set back to the letter's width, so a later
  // backspace erases the letter and its accent together.
  if (accent) {
    MoveTextPos(AccentShift, RaiseOffset);
    TextAdvance = AdvanceEntry(AdvanceCount);
    AccentPending = 0;
    RaiseOffset = textRaise;
  } else {
    MoveTextPos(TextAdvance, 0);
    // Any drawn character becomes the previous letter here, including punctuation and digits.
    PrevLetter = c;
  }
  return true;
}

// A Windows-font character cannot be drawn: the watch keeps why, or the user
// is told once.
void WindowsFontWatch::Missing(const std::string& problem) {
  if (fontWatch) {
    // Only the first problem is kept; later ones do not overwrite it.
    if (fontWatch->problem_.empty()) fontWatch->problem_ = problem;
    return;
  }
  if (fontsMissingShown) return;
  fontsMissingShown = true;
  CurrentUi().ShowMessageLines({kWindowsFontsMissingMessage, problem});
}

// Watches nest: each one replaces the innermost and brings the previous one back when it ends.
WindowsFontWatch::WindowsFontWatch() : outer_(fontWatch) { fontWatch = this; }
WindowsFontWatch::~WindowsFontWatch() {
  fontWatch = outer_;
  // An outer watch learns of it too.
  if (fontWatch && fontWatch->problem_.empty()) fontWatch->problem_ = problem_;
}

// --- Strings -------------------------------------------------------------------------

void DrawTextString(DrawPoint& p, std::string_view text, TextForm form) {
  // The string is cut to its capacity before any control code is read.
  const std::string s = CutTo(text, kTextStringCapacity);
  BeginTextString();
  TextPos = {p.X, p.Y};
  const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  bool caret = false;
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint8_t code = at(i++);
    // In caret notation, "^A" becomes code 1 (for 'A' - 64) and "^^" a literal '^'. A trailing
    // lone caret is dropped.
    if (form == TextForm::CaretNotation) {
      if (caret) {
        caret = false;
        if (code != '^') code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(UpCaseAscii(static_cast<char>(code))) - 64);
      } else if (code == '^') {
        caret = true;
        continue;
      }
    }
    const std::size_t rest = s.size() - i;
    // Two bytes must follow. "C" gives code 103, "5" gives 5, and "-3" gives -3. With fewer than
    // two bytes left, only the 6 itself is dropped.
    if (code == 6) {
      // A font code follows; an invalid one is consumed and changes nothing.
      if (rest >= 2) {
        const auto c = static_cast<std::uint8_t>(UpCaseAscii(static_cast<char>(at(i++))));
        if (c == '-')
          SetFontCode(-(static_cast<int>(at(i++)) - '0'));
        else if (c >= 'A')
          SetFontCode(c - 'A' + 101);
        else
          SetFontCode(c - '0');
      }
      continue;
    }
    // Two hex digits follow: "4A" draws character 74. With fewer than two bytes left, only the 5
    // is dropped.
    if (code == 5 && !StrokeFontMode) {
      if (rest >= 2) {
        const int value = HexDigitValue(static_cast<char>(at(i))) * 16 + HexDigitValue(static_cast<char>(at(i + 1)));
        i += 2;
        DrawWindowsFontChar(static_cast<std::uint8_t>(value));
      }
      continue;
    }
    if (StrokeFontMode)
      DrawStrokeChar(code);
    else
      DrawWindowsFontChar(code);
  }
  // An unclosed sub- or superscript is ended, so p returns to the baseline at full size.
  if (!OnBaseLine) {
    MoveTextPos(0, RaiseOffset);
    EndSubSuperscript();
  }
  // The point takes the end position, so the next string continues where this one stopped.
  PointFromInches(p, TextPos.x, TextPos.y);
  RomanAlphabet = 1;
  SetScreenPenWidth(LinePenWidth);
  BlankTextModeIndicator();
}

// --- Typing --------------------------------------------------------------------------

void BeginTypingAtCursor() {
  // TextPos starts half a character below the cursor, so the cursor sits in the middle of the
  // first cell.
  BeginTextString();
  TypingStart = CursorA;
  TextPos = Offset(CursorA, 0, -TextHalfSize);
}

void TypeTextChar(std::uint8_t c) {
  // The cursor follows only when the pen moved, so prefix keys leave it in place.
  const bool moved = StrokeFontMode ? DrawStrokeChar(c) : DrawWindowsFontChar(c);
  if (moved) ShowAToTextPos();
}

// Six vertical strokes, width / 6 apart, cover the cell from 14 units below the baseline to 3
// above the size. For width 0.1 the stroke is 0.0278 inches thick and the screen pen Trunc(2.22) +
// 1 = 3 pixels.
void EraseCharCell(double width) {
  const double thickness = width * 0.2777777778;
  SetScreenPenColor(0);
  SetScreenPenWidth(static_cast<std::uint8_t>(std::clamp(Trunc(thickness * 80) + 1, 1.0, 255.0)));
  for (int k = 0; k < 6; ++k) {
    const double u = k * width / 6;
    const InchPoint p1 = Offset(TextPos, u, -14 * GlyphUnit);
    const InchPoint p2 = Offset(TextPos, u, CharSize + 3 * GlyphUnit);
    DrawLineSegment(0, p1.x, p1.y, p2.x, p2.y, thickness);
  }
  SetScreenPenColor(1);
  SetScreenPenWidth(StrokePenWidth);
}

// Forward erasing always clears and steps one full CharSize, whatever the last character's width.
void EraseCharForward() {
  EraseCharCell(CharSize);
  MoveTextPos(CharSize, 0);
  ShowAToTextPos();
}

// Steps back by the last advance, then takes the previous Windows-font width from the table.
// Stroke fonts, or an emptied table, fall back to CharSize.
void EraseCharBackward() {
  MoveTextPos(-TextAdvance, 0);
  EraseCharCell(TextAdvance);
  ShowAToTextPos();
  if (AdvanceCount > 0) AdvanceCount -= 1;
  TextAdvance = (!StrokeFontMode && AdvanceCount > 0) ? AdvanceEntry(AdvanceCount) : CharSize;
}

// No move back to the baseline is needed, because the cursor returns to where typing started.
void EndTyping() {
  if (!OnBaseLine) EndSubSuperscript();
  SetACursor(TypingStart.x, TypingStart.y);
  RomanAlphabet = 1;
  SetScreenPenWidth(LinePenWidth);
  BlankTextModeIndicator();
}

void ResetTextEngineForTests() {
  TextPos = TypingStart = {};
  GlyphUnit = TextAdvance = TextHalfSize = AccentShift = RaiseOffset = 0;
  SavedCharSize = SavedGlyphUnit = SavedAdvance = SavedHalfSize = 0;
  PrevLetter = ' ';
  OnBaseLine = 1;
  PrevLetterRoman = 1;
  SymbolPending = DelimiterPending = AccentPending = 0;
  AdvanceTable.assign(1, 0.0);
  AdvanceCount = 0;
  TextModeLabel.assign(12, ' ');
  indicatorListener = nullptr;
  angleWarned = false;
  fontsMissingShown = false;
  // Registers the hook again, since a test may have replaced it.
  SetTextMetricsResetHook(&ResetTextMetrics);
  (void)metricsHookRegistered;
}

}  // namespace zk
