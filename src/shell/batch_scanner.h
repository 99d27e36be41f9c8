// The ZKS scanner: reads the batch window's script text one character at a time
// (by reference, never copied), hands out tokens and reads a statement's
// parameters into values. Readers report failure only through ScriptError; they
// write no worksheet state, the command that asked for the value acts on it.
//
// A script's text keeps the line ends its file has: CR LF, LF or CR alone. The
// scanner reads every line end as the pair CR LF, and every offset into a
// script (ScanPos, a token's, the memo's selection, a statement's position)
// counts the two characters of that pair, so that a script reads, fails and
// is marked alike whichever way its lines end, without being copied to CR LF.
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

// The byte at `at` is a CR or an LF that ends a line without the other.
inline bool IsLoneLineEnd(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (c == '\n') return at == 0 || text[at - 1] != '\r';
  return c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
}

// Finds the CRs and LFs of a text from front to back, each search made once:
// the next CR and the next LF are kept until they are passed, so a text with
// only one of the two is not searched to its end at every line.
class LineEndFinder {
 public:
  explicit LineEndFinder(std::string_view text) : text_(text) {}
  // The first CR or LF at `from` or after, the text's size when there is none;
  // `from` never goes back.
  std::size_t Next(std::size_t from);

 private:
  std::string_view text_;
  std::size_t cr_ = 0, lf_ = 0;
  bool crFound_ = false, lfFound_ = false;
};

// A character of a text read with CR LF line ends: its byte, and for a lone
// line end whether it is the LF that the byte stands for as well.
struct TextPlace {
  std::size_t Byte = 0;
  bool SecondHalf = false;
};
// The place of a 0-based offset in that reading; the text's size past its end.
TextPlace PlaceOfOffset(std::string_view text, std::int64_t offset);
// The size of a text in that reading.
std::size_t CrLfSize(std::string_view text);
// The 1-based line of a byte (lines end in CR LF, LF or CR).
int LineOfByte(std::string_view text, std::size_t at);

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
  // lacks as '?'), and hold their own bytes beside for file names. A text
  // other than the last one, or changed in size since, is read afresh from
  // ScanPos on.
  void Attach(const std::string* text, const std::vector<std::string>* parameters, bool utf8 = false);
  // Lines of `length` bytes ended by CR LF were put before the text: the scan
  // stays at its character, unless it has read nothing yet.
  void LinesInsertedAtStart(std::size_t length);
  const std::string& Text() const { return *text_; }
  bool Utf8() const { return utf8_; }
  // A piece of the script's text as program text.
  std::string Shown(std::string_view piece) const;

  void ResetScript();
  void AdvanceChar() {
    // Inside a line the reading and the bytes go in step: the look-ahead moves
    // to its next byte, unless it is a line end or the text's start or end.
    const std::int64_t next = next_;
    if (next >= 0 && (next & 1) == 0) {
      const std::string& text = *text_;
      const auto b = static_cast<std::size_t>(next >> 1) + 1;
      if (b < text.size()) {
        const char now = text[b - 1], after = text[b];
        if (now != '\r' && now != '\n') {
          // Characters stored last: a char may alias the rest.
          const char current = ScanNextChar;
          ++ScanPos;
          cur_ = next;
          next_ = next + 2;
          ScanCurChar = current;
          ScanNextChar = after == '\n' ? '\r' : after;  // an LF after no CR is read as CR LF
          return;
        }
      }
    }
    AdvanceAnyChar();
  }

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
  bool CurrentLive() const { return cur_ < End(); }
  // A place as one number, 2 x byte + 1 for the LF of a lone line end; -1 the
  // blank before the text, End() just past it.
  static std::int64_t Key(TextPlace place) { return static_cast<std::int64_t>(place.Byte) * 2 + place.SecondHalf; }
  std::int64_t End() const { return static_cast<std::int64_t>(text_->size()) * 2; }
  // Places of the current and look-ahead characters from ScanPos.
  void PlaceFromScanPos();
  void AdvanceAnyChar();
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
  // Where the current and the look-ahead character stand in the text (Key),
  // and the text's size they were found in.
  std::int64_t cur_ = -1, next_ = -1;
  std::size_t placedSize_ = 0;
  bool utf8_ = false;
  const std::vector<std::string>* parameters_ = nullptr;
  std::string empty_;
};

}  // namespace zk
