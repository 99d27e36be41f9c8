// The ZKS scanner: reads the batch window's script text one character at a time
// (by reference, never copied), hands out tokens and reads a statement's
// parameters into values. Readers report failure only through ScriptError; they
// write no worksheet state, the command that asked for the value acts on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Tokens are kept whole; one longer than this fails its statement.
constexpr std::size_t kMaxScriptToken = 4096;
// Capacities of the parameter kinds: longer texts fail, they would name
// something else when cut.
constexpr std::size_t kColumnParamCapacity = 35;
constexpr std::size_t kNumberParamCapacity = 27;

struct ScriptToken {
  std::string Text;          // quotes removed; program text (Windows-1252)
  // The token's own bytes where they differ from Text (a UTF-8 script's
  // letters beyond ASCII): what a file name is made of.
  std::string Bytes;
  bool BytesDiffer = false;
  char Terminator = '\0';    // meaningful only when HasTerminator
  bool HasTerminator = false;
  bool FirstDelimiter = false;  // the terminator is d1
  bool HadQuotes = false;       // a quoted token is a parameter even when empty
  bool EndWord = false;         // the unquoted token BEGIN or END
  bool TooLong = false;         // longer than kMaxScriptToken: refused
  std::int32_t Offset = -1;     // 0-based byte offset of its first character, -1 when none was read
};

struct ColumnParam {
  int Column = 0;
  std::string Text;
};

struct ColumnRangeParam {
  int First = 0;
  int Last = 0;
  std::string FirstText;
  std::string LastText;
};

struct GraphXY {
  double X = 0;
  double Y = 0;
};

// The column a script names: blanks skipped, then a letter or the reading
// fails; the letters as the worksheet reads them, clamped to 0..509.
std::optional<int> ScriptColumnIndex(std::string_view text);

// Point symbol code 0..11 from the first two characters, -1 for any other pair.
int PointShapeIndex(std::string_view text);

// Whole-text quote removal: outside, a quote opens; inside, two quotes give one
// and one quote closes.
std::string StripQuotes(std::string_view raw);

// A script's text as a message shows it: on one line, control characters in
// caret notation, a long text cut with "...". An empty text is named as such.
std::string ShownText(std::string_view text, std::size_t shown = 60);
// A bound of a parameter's range as a message shows it (0, -398, 3e+38).
std::string ShownNumber(double value);

class ScriptScanner {
 public:
  // ScriptScanState.
  bool ScriptEnded = false;
  bool ScriptError = false;
  char ScanCurChar = ' ';
  char ScanNextChar = ' ';
  std::int32_t ScanPos = 0;

  // The script's name for messages (empty for a script without a file).
  std::string Name;
  // Why the current statement failed (the first reason given) and how many
  // parameters it has read, for the failure message.
  std::string FailReason;
  int ParamsRead = 0;
  // Fails the current statement; only the first reason is kept.
  void Refuse(std::string reason);
  // The same for the parameter read last: "parameter N: " + reason.
  void RefuseParameter(std::string_view reason);
  // A new statement: no failure, no reason, no parameter read.
  void BeginStatement();

  // The text and the parameter rows are the batch window's; both outlive the
  // scanner. A UTF-8 text's tokens are program text (Windows-1252, a letter it
  // lacks as '?'), and hold their own bytes beside for file names.
  void Attach(const std::string* text, const std::vector<std::string>* parameters, bool utf8 = false);
  const std::string& Text() const { return *text_; }
  bool Utf8() const { return utf8_; }
  // A piece of the script's text as program text.
  std::string Shown(std::string_view piece) const;

  void ResetScript();
  void AdvanceChar();

  ScriptToken GetToken(char d1, char d2, char d3, char d4, char d5);
  ScriptToken GetNonEmptyToken(char d1, char d2, char d3, char d4, char d5);

  std::string ReadParam(char expected);
  // The same, and the parameter's bytes for a file name.
  std::string ReadParam(char expected, std::string& bytes);
  ColumnParam ReadColumnParam(char expected);
  ColumnRangeParam ReadColumnRangeParam(char expected);
  double ReadRealParam(bool isLast, double lo, double hi);
  std::int16_t ReadIntParam(bool isLast, std::int16_t lo, std::int16_t hi);
  GraphXY ReadGraphXYParams() { return ReadGraphXY(true); }
  // A pair that is not the statement's last ends its y with ",".
  GraphXY ReadGraphXY(bool isLast);
  int PointShapeCode(std::string_view text);

  // The memo's selection after the last advance: start (0-based) and length.
  std::int32_t SelectionStart() const { return ScanPos < 4 ? 1 : ScanPos - 3; }
  static constexpr std::int32_t SelectionLength() { return 2; }
  // 0-based offset of the current character (text size when it lies past the end).
  std::int32_t CurrentOffset() const;

 private:
  // The current character lies inside the text (or is one of the blanks before it).
  bool CurrentLive() const { return static_cast<std::size_t>(ScanPos) <= text_->size() + 1; }
  bool IsSeparator() const;
  void SkipSeparators(const char* stopAt);
  std::string Parameter(std::size_t index) const;
  // ReadParam, with the bytes too where they are asked for.
  std::string ReadParamForms(char expected, std::string* bytes);
  // The character at the current position as program text: a UTF-8 sequence
  // gives one character and `skip` its further bytes.
  char CurrentAsText(int& skip) const;
  // How a token takes a character: upper-cased, as the control character a
  // caret makes of it, or as it stands (inside quotes).
  enum class CharForm { Upper, Control, Same };
  static char Formed(CharForm form, char c);
  // A UTF-8 script's token as program text, beside its bytes (GetToken).
  void AppendAsText(CharForm form, const std::string& raw, std::string& text, bool& twoForms, int& skip) const;

  const std::string* text_ = &empty_;
  bool utf8_ = false;
  const std::vector<std::string>* parameters_ = nullptr;
  std::string empty_;
};

}  // namespace zk
