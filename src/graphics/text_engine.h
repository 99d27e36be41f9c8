// The text engine: strings drawn character by character onto the page raster
// and the screen image, in stroke fonts (codes -2..9, segments through
// DrawLineSegment, at any angle) or Windows fonts (codes 101..122, rendered by
// system_fonts into the two text bitmaps and copied dot by dot, at 0 or 90
// degrees).
//
// How it is used:
// - DrawTextString(P, S) draws a whole string from P and leaves P after its last
//   character. Text given in caret notation (the default: "@T", tick numbers)
//   reads a caret and the character after it as one control character, two
//   carets as one caret. Text stored with control characters (titles and axis
//   labels from the dialogs, which keep a typed double caret as one caret) is
//   passed as TextForm::Stored, where a caret is an ordinary character.
// - Interactive typing: BeginTypingAtCursor, then TypeTextChar per key,
//   EraseCharForward / EraseCharBackward, and EndTyping.
// - The pending states show in the text-mode indicator (TextModeLabel, 12
//   characters); a view follows it through SetTextModeIndicatorListener.
// - Control characters: 1 ^A symbol, 2 ^B tall delimiter, 4 ^D down, 5 ^E
//   character by hexadecimal code, 6 ^F font code, 7 ^G Greek, 14 ^N back to the
//   baseline, 16 ^P accent over the previous letter, 18 ^R Roman, 21 ^U up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/rasteriser.h"
#include "platform/ui.h"

namespace zk {

// --- Text state ------------------------------------------------------------------
extern InchPoint TextPos;  // baseline point where the next character cell starts
extern double GlyphUnit;   // CharSize / 36
extern InchPoint TypingStart;
extern double TextAdvance;   // advance of the current character
extern double TextHalfSize;  // CharSize * 0.5: cursor A stands this far above the baseline
extern double AccentShift;
extern double RaiseOffset;
extern double SavedCharSize, SavedGlyphUnit, SavedAdvance, SavedHalfSize;
extern std::uint8_t PrevLetter;
extern std::uint8_t OnBaseLine;
extern std::uint8_t PrevLetterRoman;
extern std::uint8_t SymbolPending, DelimiterPending, AccentPending;
// Advances of the Windows-font characters since the string began, entries
// 1..AdvanceCount; entry 0 is the blank before the string (advance 0). It grows
// as needed, so a long line can always be stepped back over.
extern std::vector<double> AdvanceTable;
extern std::int32_t AdvanceCount;

constexpr std::size_t kTextStringCapacity = 87;

// How DrawTextString reads carets.
enum class TextForm {
  CaretNotation,  // a caret and a character are one control character
  Stored,         // control characters are stored as such; a caret is drawn
};

// --- Drawing ---------------------------------------------------------------------
void DrawTextString(DrawPoint& p, std::string_view text, TextForm form = TextForm::CaretNotation);
void BeginTextString();
// One character; true when the typing code moves cursor A after it.
bool DrawStrokeChar(std::uint8_t c);
bool DrawWindowsFontChar(std::uint8_t c);

void BeginSubSuperscript();
void EndSubSuperscript();
// TextPos += the offset (u along the baseline, v across it, inches) turned by
// the text angle.
void MoveTextPos(double u, double v);
void ResetTextMetrics();
int HexDigitValue(char ch);

// The text angle normalised to 0 <= angle < 360 (Windows fonts draw only at 0
// and 90 of it).
double NormalisedTextAngle();
// "Windows fonts are drawn only at 0 or 90 degrees": shown once a string.
extern const char* const kWindowsFontAngleMessage;

// A Windows-font character that cannot be drawn because the font libraries
// cannot be loaded draws nothing. While a watch lives, the watch keeps the line
// that names what is missing, so that the statement that drew the text fails
// with it; without one (text typed or drawn from the menus) the lack is shown
// in a message once in the run: kWindowsFontsMissingMessage and that line.
class WindowsFontWatch {
 public:
  WindowsFontWatch();
  ~WindowsFontWatch();
  WindowsFontWatch(const WindowsFontWatch&) = delete;
  WindowsFontWatch& operator=(const WindowsFontWatch&) = delete;
  // Empty when every Windows-font character since the watch began could be drawn.
  const std::string& Problem() const { return problem_; }

 private:
  friend bool DrawWindowsFontChar(std::uint8_t c);
  static void Missing(const std::string& problem);
  WindowsFontWatch* outer_;
  std::string problem_;
};
extern const char* const kWindowsFontsMissingMessage;

// --- Interactive typing ------------------------------------------------------------
void BeginTypingAtCursor();
void TypeTextChar(std::uint8_t c);
void EraseCharForward();
void EraseCharBackward();
void EndTyping();
void EraseCharCell(double width);

// --- Text-mode indicator -------------------------------------------------------------
// Label3 of the Drawing window: 12 characters, blank outside text entry.
extern std::string TextModeLabel;
// Writes the first two characters of text at position and position + 1 (from
// 1) of the label, which is taken as at most 13 characters.
void SetTextModeIndicator(std::string_view text, int position);
void BlankTextModeIndicator();
// Called with the label after every change; nullptr removes it.
void SetTextModeIndicatorListener(void (*listener)(const std::string& label));

// --- The "Special character code" dialog -------------------------------------------
class SpecialCharDialog : public Dialog {
 public:
  const char* FormName() const override { return "TSpecialCharDlg"; }
  std::string Caption = "Special character code";
  std::string Prompt = "Enter 2 hex digit character code:";
  std::string Entry;  // empty when shown
};

// Everything above back to its start-up value, for tests.
void ResetTextEngineForTests();

}  // namespace zk
