/*
 * Reads a script's bytes as a stream in which every line end is the pair CR LF. The current and
 * look-ahead characters are kept both as chars and as places: twice the byte, plus one for the LF
 * half of a lone line end. ScanPos counts offsets in that reading. GetToken builds tokens from the
 * stream, skipping blanks and comments and applying carets, quotes, upper-casing and UTF-8
 * conversion. The Read*Param methods take one token per parameter and parse it into a text,
 * column, range, number or point code. Every failure goes through Refuse, and once ScriptError is
 * set later reads return placeholders without scanning, until BeginStatement clears it.
 */
#include "shell/batch_scanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace zk {

namespace {

constexpr char kQuote = '\'';

bool IsLetter(char c) {
  const char u = UpCaseAscii(c);
  return u >= 'A' && u <= 'Z';
}

// Accepts leading blanks and one plus sign, which std::from_chars alone would refuse, then needs
// every remaining character to belong to the number: "  +12" gives 12, while "12x", "++1" and a
// value beyond long long give nothing.
std::optional<long long> ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '+') ++i;
  long long value = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first == last || *first == '+') return std::nullopt;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

// A delimiter as a message quotes it.
std::string Quoted(char c) {
  std::string quoted(1, '"');
  // The delimiter goes through ShownText, so a control character appears in caret notation, CR as
  // "^M".
  quoted.append(ShownText(std::string_view(&c, 1))).append(1, '"');
  return quoted;
}

}  // namespace

// CR and LF are each searched for again only once the cached hit lies before `from`. A search that
// finds none stores the text's size, which then satisfies the check for good, so a text without
// CRs is searched for CR once in all.
std::size_t LineEndFinder::Next(std::size_t from) {
  auto seek = [&](char c, std::size_t& at, bool& found) {
    if (found && (at >= from || at >= text_.size())) return;
    const std::size_t f = text_.find(c, from);
    at = f == std::string_view::npos ? text_.size() : f;
    found = true;
  };
  seek('\r', cr_, crFound_);
  seek('\n', lf_, lfFound_);
  return std::min(cr_, lf_);
}

// Walks line by line, adding each line's bytes to the reading offset `at`, then two for a lone
// line end, or one for each byte of a CR LF pair. Example "a\nb": a=0, CR=1, LF=2, b=3; offset 2
// gives {1, true} and offset 3 gives {2, false}.
TextPlace PlaceOfOffset(std::string_view text, std::int64_t offset) {
  if (offset <= 0) return {};
  LineEndFinder ends(text);
  std::size_t byte = 0;
  std::int64_t at = 0;  // the offset of `byte` in the reading
  for (;;) {
    // Up to the next line end the reading and the bytes go in step.
    const std::size_t end = ends.Next(byte);
    // The offset lies on this line or on its ending byte, which for a lone end is the CR half.
    if (static_cast<std::uint64_t>(offset - at) <= end - byte)
      return {byte + static_cast<std::size_t>(offset - at), false};
    at += static_cast<std::int64_t>(end - byte);
    if (end >= text.size()) return {text.size(), false};
    if (IsLoneLineEnd(text, end)) {
      // The second reading of a lone line end is the LF its single byte also stands for.
      if (offset == at + 1) return {end, true};
      at += 2;
    } else {
      at += 1;
    }
    byte = end + 1;
  }
}

// Each lone CR or LF adds one to the reading: "a\nb" gives 3 + 1 = 4.
std::size_t CrLfSize(std::string_view text) {
  std::size_t size = text.size();
  LineEndFinder ends(text);
  for (std::size_t e = ends.Next(0); e < text.size(); e = ends.Next(e + 1)) size += IsLoneLineEnd(text, e);
  return size;
}

int LineOfByte(std::string_view text, std::size_t at) {
  int line = 1;
  LineEndFinder ends(text);
  for (std::size_t e = ends.Next(0); e < std::min(at, text.size()); e = ends.Next(e + 1))
    line += text[e] == '\n' || IsLoneLineEnd(text, e);
  return line;
}

// Shows at most `shown` bytes, a control byte as a caret and the character 64 above it (CR as ^M)
// and DEL as ^?, with "..." when bytes were left out.
std::string ShownText(std::string_view text, std::size_t shown) {
  if (text.empty()) return "an empty text";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 32) {
      out += '^';
      out += static_cast<char>(u + 64);
    } else if (u == 127) {
      out += "^?";
    } else {
      out += text[i];
    }
  }
  if (text.size() > shown) out += "...";
  return out;
}

// The shortest text that reads back as the same double, in %g style (3e+38, -398); a conversion
// that fails gives "?".
std::string ShownNumber(double value) {
  char buffer[40];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::optional<int> ScriptColumnIndex(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  // Nothing, or no letter first, names no column: an unset %2 must not erase A.
  if (start == text.size() || !IsLetter(text[start])) return std::nullopt;
  return ParseColumnLetters(text);
}

// Needs two characters and compares them as they stand, without case folding; the matching pair's
// index in the table is the code.
int PointShapeIndex(std::string_view text) {
  if (text.size() < 2) return -1;
  static constexpr const char* kPairs[] = {"OP", "OX", "OH", "OV", "OC", "OD", "OS", "OT", "SC", "SD", "SS", "ST"};
  for (int code = 0; code < 12; ++code)
    if (text[0] == kPairs[code][0] && text[1] == kPairs[code][1]) return code;
  return -1;
}

std::string StripQuotes(std::string_view raw) {
  // A quote stays only where another one follows it, so '''' gives '''.
  // '' alone is the empty parameter, as scripts have always read it.
  if (raw.size() == 2 && raw[0] == kQuote && raw[1] == kQuote) return {};
  std::string out;
  out.reserve(raw.size());
  // A quote is dropped unless another follows it: 'IT''S' gives IT'S, since of the two inner
  // quotes only the first is kept.
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (raw[i] != kQuote || (i + 1 < raw.size() && raw[i + 1] == kQuote)) out.push_back(raw[i]);
  return out;
}

// The places are kept only when the same text object comes back at the size it was placed in. Any
// other text, or null read as the empty one, has its places re-derived from ScanPos, while
// ScanCurChar and ScanNextChar stay as they were.
void ScriptScanner::Attach(const std::string* text, const std::vector<std::string>* parameters, bool utf8) {
  const std::string* now = text ? text : &empty_;
  const bool placed = now == text_ && now->size() == placedSize_;
  text_ = now;
  parameters_ = parameters;
  utf8_ = utf8;
  if (!placed) PlaceFromScanPos();
}

// ScanPos - 1 is the look-ahead's reading offset and ScanPos - 2 the current's. So at ScanPos 1
// only the look-ahead lies in the text, at byte 0, and the current is still the blank before it.
void ScriptScanner::PlaceFromScanPos() {
  next_ = ScanPos >= 1 ? Key(PlaceOfOffset(*text_, ScanPos - 1)) : -1;
  cur_ = ScanPos >= 2 ? Key(PlaceOfOffset(*text_, ScanPos - 2)) : -1;
  placedSize_ = text_->size();
}

// Each inserted byte moves a place by two and the reading by one, since CR LF lines read as their
// bytes: 4 bytes add 8 to both places and 4 to ScanPos. placedSize_ takes the present size, so
// this is called once the text holds the lines, and a later Attach of that text keeps these
// places.
void ScriptScanner::LinesInsertedAtStart(std::size_t length) {
  placedSize_ = text_->size();
  if (ScanPos <= 0 || length == 0) return;
  // One blank before the text was current: now the LF that ends the lines is.
  const auto moved = static_cast<std::int64_t>(length) * 2;
  // When the blank was current, moved - 2 is the place of the last inserted byte.
  cur_ = cur_ < 0 ? moved - 2 : cur_ + moved;
  next_ += moved;
  ScanPos += static_cast<std::int32_t>(length);
}

std::string ScriptScanner::Shown(std::string_view piece) const {
  return utf8_ ? Utf8ToCp1252(piece) : std::string(piece);
}

char ScriptScanner::Formed(CharForm form, char c) {
  switch (form) {
    case CharForm::Upper: return UpCaseAscii(c);
    // Upper-cases, then subtracts 64 within a byte: ^M gives 13 (CR) and ^[ gives 27.
    case CharForm::Control: return static_cast<char>((static_cast<unsigned char>(UpCaseAscii(c)) - 64) & 0xFF);
    case CharForm::Same: break;
  }
  return c;
}

// Runs after `raw` has taken the character. While every byte is ASCII, `text` stays empty and raw
// serves for both. The first byte from 0x80 up starts `text` as raw without that byte. From then
// on each character is added converted, and a sequence's further bytes are only counted off
// through `skip`.
void ScriptScanner::AppendAsText(CharForm form, const std::string& raw, std::string& text, bool& twoForms,
                                 int& skip) const {
  if (!twoForms) {
    if (static_cast<unsigned char>(ScanCurChar) < 0x80) return;
    twoForms = true;
    text.assign(raw, 0, raw.size() - 1);
  }
  if (skip > 0) {
    --skip;
    return;
  }
  text.push_back(Formed(form, CurrentAsText(skip)));
}

// Reads the sequence at the current character's byte (cur_ halved). A sequence of two or more
// bytes becomes one Windows-1252 character, and `skip` is set to the bytes left: 1 for a two-byte
// letter.
char ScriptScanner::CurrentAsText(int& skip) const {
  skip = 0;
  const char c = ScanCurChar;
  if (!utf8_ || static_cast<unsigned char>(c) < 0x80) return c;
  const auto at = static_cast<std::size_t>(cur_ >> 1);
  const std::size_t length = Utf8SequenceLength(*text_, at);
  // A byte of no sequence stands for itself.
  if (length < 2) return c;
  skip = static_cast<int>(length) - 1;
  return Utf8ToCp1252(std::string_view(*text_).substr(at, length))[0];
}

void ScriptScanner::Refuse(std::string reason) {
  ScriptError = true;
  if (FailReason.empty()) FailReason = std::move(reason);
}

// ParamsRead was raised before the token was read, so N is the 1-based number of the parameter
// just read.
void ScriptScanner::RefuseParameter(std::string_view reason) {
  Refuse("parameter " + std::to_string(ParamsRead) + ": " + std::string(reason));
}

// ScriptEnded is left as it is, so a statement after the script's end still reads nothing.
void ScriptScanner::BeginStatement() {
  ScriptError = false;
  FailReason.clear();
  ParamsRead = 0;
}

// Both characters start as the blanks before the text at place -1, so two advances bring a
// non-empty text's first character to current with ScanPos at 2. FailReason and ParamsRead are
// left to BeginStatement.
void ScriptScanner::ResetScript() {
  ScanPos = 0;
  ScanCurChar = ' ';
  ScanNextChar = ' ';
  ScriptEnded = false;
  ScriptError = false;
  cur_ = next_ = -1;
  placedSize_ = text_->size();
}

void ScriptScanner::AdvanceAnyChar() {
  const std::string& text = *text_;
  // Past the end the scan stays where it is, just past the text.
  if (CurrentLive()) ++ScanPos;
  ScanCurChar = ScanNextChar;
  cur_ = next_;
  if (next_ >= End()) {
    next_ = End();
    ScanNextChar = '\0';
    return;
  }
  // An even place is a byte's first reading; only a lone CR or LF gets an odd place next, its LF
  // half.
  if (next_ >= 0 && (next_ & 1) == 0) {
    const auto at = static_cast<std::size_t>(next_ >> 1);
    // A lone line end is read twice: as CR, then as LF.
    if ((text[at] == '\r' || text[at] == '\n') && IsLoneLineEnd(text, at)) {
      ++next_;
      ScanNextChar = '\n';
      return;
    }
  }
  // The next byte (from the blank before the text, its first).
  next_ = next_ < 0 ? 0 : (next_ | 1) + 1;
  const auto b = static_cast<std::size_t>(next_ >> 1);
  if (b >= text.size()) {
    ScanNextChar = '\0';
    return;
  }
  const char c = text[b];
  // A lone LF shows first as CR, so its two readings are CR then LF, like a lone CR's.
  ScanNextChar = c == '\n' && (b == 0 || text[b - 1] != '\r') ? '\r' : c;
}

std::int32_t ScriptScanner::CurrentOffset() const { return std::max<std::int32_t>(ScanPos - 2, 0); }

// A tab is not a separator, and "(" starts a comment only with "*" right after it.
bool ScriptScanner::IsSeparator() const {
  const char c = ScanCurChar;
  return c == ' ' || c == '\r' || c == '\n' || c == '{' || (c == '(' && ScanNextChar == '*');
}

// stopAt is read as exactly five characters, as GetToken's delimiter array holds them without a
// null. A separator among them, such as a blank used as a delimiter, ends the skip so it can be
// the terminator.
void ScriptScanner::SkipSeparators(const char* stopAt) {
  while (CurrentLive() && IsSeparator()) {
    if (stopAt && std::string_view(stopAt, 5).find(ScanCurChar) != std::string_view::npos) return;
    if (ScanCurChar == '{') {
      while (CurrentLive() && ScanCurChar != '}') AdvanceChar();
      // Steps past the closing brace; an unclosed brace runs to the text's end.
      AdvanceChar();
    } else if (ScanCurChar == '(') {
      AdvanceChar();
      while (CurrentLive() && !(ScanCurChar == '*' && ScanNextChar == ')')) AdvanceChar();
      AdvanceChar();
      AdvanceChar();
    } else {
      AdvanceChar();
    }
  }
}

ScriptToken ScriptScanner::GetToken(char d1, char d2, char d3, char d4, char d5) {
  ScriptToken token;
  // After BEGIN, END or the text's end, every call gives an empty token with no terminator and
  // Offset -1.
  if (ScriptEnded) return token;
  const char delims[5] = {d1, d2, d3, d4, d5};
  auto isDelim = [&](char c) { return std::find(delims, delims + 5, c) != delims + 5; };

  SkipSeparators(nullptr);
  std::string raw;
  // A UTF-8 script's token as program text, made beside the bytes from its
  // first byte beyond ASCII on (up to there both are the same).
  std::string text;
  bool twoForms = false;
  int skip = 0;  // further bytes of a UTF-8 sequence whose character is in `text`
  bool tooLong = false;
  // Appends the current character, in the form `form` gives it.
  auto append = [&](CharForm form) {
    // Collection stops at kMaxScriptToken + 1 characters, quotes counted. The scan still runs to
    // the token's end, so the next token starts where it should.
    if (raw.size() >= kMaxScriptToken + 1) {
      tooLong = true;
      return;
    }
    raw.push_back(Formed(form, ScanCurChar));
    if (utf8_) [[unlikely]]
      AppendAsText(form, raw, text, twoForms, skip);
  };
  if (CurrentLive() && !IsSeparator() && !isDelim(ScanCurChar)) token.Offset = CurrentOffset();
  while (CurrentLive() && !IsSeparator() && !isDelim(ScanCurChar)) {
    // A caret takes the next character as a control character; a caret at the text's end is
    // dropped.
    if (ScanCurChar == '^') {
      AdvanceChar();
      if (!CurrentLive()) break;
      append(CharForm::Control);
    } else {
      append(CharForm::Upper);
    }
    // A quote opens a stretch read as it stands, delimiters and separators included, up to and
    // with the closing quote. A doubled quote reopens at once, so 'A''B' arrives whole for
    // StripQuotes.
    if (ScanCurChar == kQuote) {
      token.HadQuotes = true;
      do {
        AdvanceChar();
        if (!CurrentLive()) break;
        append(CharForm::Same);
      } while (ScanCurChar != kQuote);
      if (!CurrentLive()) break;
    }
    AdvanceChar();
  }

  // Compared after upper-casing and with quotes still on, so end matches and 'END' does not.
  token.EndWord = raw == "BEGIN" || raw == "END";
  ScriptEnded = token.EndWord || !CurrentLive();
  if (ScriptEnded) {
    // Cut off by the end: a delimiter standing there is still the terminator,
    // anything else leaves none, so a cut statement cannot act.
    if (CurrentLive() && isDelim(ScanCurChar)) {
      token.HasTerminator = true;
      token.Terminator = ScanCurChar;
      token.FirstDelimiter = ScanCurChar == d1;
    }
  } else {
    // Whatever character stops the separators becomes the terminator, delimiter or not, but only a
    // delimiter is stepped over. Reading "A B" up to ',', A ends with terminator 'B' and B stays
    // to be read.
    SkipSeparators(delims);
    // Separators that run to the text's end leave no terminator; the next call sets ScriptEnded.
    if (CurrentLive()) {
      token.HasTerminator = true;
      token.Terminator = ScanCurChar;
      token.FirstDelimiter = ScanCurChar == d1;
      if (isDelim(ScanCurChar)) AdvanceChar();
    }
  }
  if (twoForms) {
    token.Bytes = token.HadQuotes ? StripQuotes(raw) : std::move(raw);
    token.Text = token.HadQuotes ? StripQuotes(text) : std::move(text);
    token.BytesDiffer = true;
  } else {
    token.Text = token.HadQuotes ? StripQuotes(raw) : std::move(raw);
  }
  if (tooLong) {
    token.TooLong = true;
    ScriptError = true;
  }
  return token;
}

ScriptToken ScriptScanner::GetNonEmptyToken(char d1, char d2, char d3, char d4, char d5) {
  ScriptToken token = GetToken(d1, d2, d3, d4, d5);
  while (token.Text.empty() && !token.HadQuotes && !ScriptEnded) token = GetToken(d1, d2, d3, d4, d5);
  return token;
}

std::string ScriptScanner::Parameter(std::size_t index) const {
  if (!parameters_ || index >= parameters_->size()) return {};
  return (*parameters_)[index];
}

std::string ScriptScanner::ReadParam(char expected) { return ReadParamForms(expected, nullptr); }

std::string ScriptScanner::ReadParam(char expected, std::string& bytes) { return ReadParamForms(expected, &bytes); }

std::string ScriptScanner::ReadParamForms(char expected, std::string* bytes) {
  // After a failure the statement reads nothing more: "!" comes back without scanning, and
  // ParamsRead stays at the failed parameter.
  if (ScriptError) {
    if (bytes) bytes->clear();
    return "!";
  }
  ++ParamsRead;
  // The last two slots repeat ';', so the delimiters are ',', ')' and ';'.
  ScriptToken token = GetNonEmptyToken(',', ')', ';', ';', ';');
  std::string text = std::move(token.Text);
  if (bytes) *bytes = token.BytesDiffer ? std::move(token.Bytes) : text;
  // Only the first two characters are replaced: "%2B" becomes the value at index 2 followed by B,
  // and a missing row leaves "B".
  if (text.size() >= 2 && text[0] == '%' && text[1] >= '1' && text[1] <= '9') {
    // The value goes in as it stands and is never scanned again, so nothing in
    // it can reshape the statement.
    const std::string value = Parameter(static_cast<std::size_t>(text[1] - '0'));
    text.replace(0, 2, value);
    if (bytes) bytes->replace(0, 2, value);
  }
  // One reason at most, in this order, worded with the substituted text; the text is returned even
  // when refused.
  if (token.TooLong) {
    RefuseParameter("a text of more than " + std::to_string(kMaxScriptToken) + " characters");
  } else if (token.EndWord) {
    RefuseParameter(text + " ends the script");
  } else if (!token.HasTerminator) {
    RefuseParameter(text.empty() && !token.HadQuotes ? std::string("the script ends before it")
                                                     : "the script ends after " + ShownText(text));
  } else if (token.Terminator != expected) {
    RefuseParameter(Quoted(expected) + " expected after " + ShownText(text) + ", " + Quoted(token.Terminator) +
                    " found");
  }
  return text;
}

ColumnParam ScriptScanner::ReadColumnParam(char expected) {
  ColumnParam param;
  param.Text = ReadParam(expected);
  // On any failure the result is empty, Column 0.
  if (ScriptError) return {};
  if (param.Text.size() > kColumnParamCapacity) {
    RefuseParameter("a column of more than " + std::to_string(kColumnParamCapacity) + " characters");
    return {};
  }
  auto column = ScriptColumnIndex(param.Text);
  if (!column) {
    RefuseParameter(ShownText(param.Text) + " is not a column");
    return {};
  }
  param.Column = *column;
  return param;
}

ColumnRangeParam ScriptScanner::ReadColumnRangeParam(char expected) {
  const std::string text = ReadParam(expected);
  if (ScriptError) return {};
  ColumnRangeParam range;
  if (text.size() > kColumnParamCapacity) {
    RefuseParameter("a column range of more than " + std::to_string(kColumnParamCapacity) + " characters");
    return {};
  }
  // Split at the first dot, and the last column is at most two characters after the run of dots.
  // "A..C" gives A and C, "AB..CDE" gives AB and CD, and "A.." leaves ".", which is no column.
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) {
    range.FirstText = range.LastText = text;
  } else {
    range.FirstText = text.substr(0, dot);
    std::size_t i = dot;
    while (i + 1 < text.size() && text[i] == '.') ++i;
    range.LastText = text.substr(i, 2);
  }
  auto first = ScriptColumnIndex(range.FirstText);
  auto last = ScriptColumnIndex(range.LastText);
  if (!first || !last) {
    RefuseParameter(ShownText(text) + " is not a column range");
    return {};
  }
  if (*last < *first) {
    RefuseParameter(ShownText(text) + " ends before it begins");
    return {};
  }
  range.First = *first;
  range.Last = *last;
  return range;
}

double ScriptScanner::ReadRealParam(bool isLast, double lo, double hi) {
  const std::string text = ReadParam(isLast ? ')' : ',');
  if (ScriptError) return 0;
  // A cursor word gives a cursor coordinate without the range check.
  if (text == "%NRCURAX") return CursorA.x;
  if (text == "%NRCURAY") return CursorA.y;
  if (text == "%NRCURBX") return CursorB.x;
  if (text == "%NRCURBY") return CursorB.y;
  if (text.size() > kNumberParamCapacity) {
    RefuseParameter("a number of more than " + std::to_string(kNumberParamCapacity) + " characters");
    return 0;
  }
  std::optional<double> value = ParseNumber(text);
  // Infinity and NaN from ParseNumber are refused like any text.
  if (!value || !std::isfinite(*value)) {
    RefuseParameter(ShownText(text) + " is not a number");
    return 0;
  }
  if (*value < lo || *value > hi) {
    RefuseParameter(ShownText(text) + " is outside " + ShownNumber(lo) + ".." + ShownNumber(hi));
    return 0;
  }
  return *value;
}

std::int16_t ScriptScanner::ReadIntParam(bool isLast, std::int16_t lo, std::int16_t hi) {
  const std::string text = ReadParam(isLast ? ')' : ',');
  if (ScriptError) return 0;
  // The row-limit words give RowUseLow and RowUseHigh without the range check.
  if (text == "%NILOLIM") return RowUseLow;
  if (text == "%NIUPLIM") return RowUseHigh;
  if (text.size() > kNumberParamCapacity) {
    RefuseParameter("a number of more than " + std::to_string(kNumberParamCapacity) + " characters");
    return 0;
  }
  std::optional<long long> value = ParseInteger(text);
  if (!value) {
    // A text ParseNumber reads but ParseInteger does not, such as 2.5, is called not whole.
    RefuseParameter(ShownText(text) + (ParseNumber(text) ? " is not a whole number" : " is not a number"));
    return 0;
  }
  if (*value < lo || *value > hi) {
    RefuseParameter(ShownText(text) + " is outside " + ShownNumber(lo) + ".." + ShownNumber(hi));
    return 0;
  }
  return static_cast<std::int16_t>(*value);
}

GraphXY ScriptScanner::ReadGraphXY(bool isLast) {
  GraphXY xy;
  auto read = [this](bool isLast, bool logarithmic, const char* axis) {
    // Both coordinates have the range ±3e38. On a logarithmic axis the value then goes through
    // GraphUnitsOfValue, so what comes back there is units rather than the value.
    const double v = ReadRealParam(isLast, -3E38, 3E38);
    if (ScriptError || !logarithmic) return v;
    // A cursor word is taken unchecked; its logarithm still needs a positive value.
    const std::optional<double> units = v >= 1E-38 ? GraphUnitsOfValue(v, true) : std::nullopt;
    if (!units) {
      RefuseParameter(ShownNumber(v) + " is outside 1e-38..3e+38 of the logarithmic " + axis + " axis");
      return 0.0;
    }
    return *units;
  };
  // The axes of the map the units go through, not of the definitions loaded since.
  xy.X = read(false, GraphLogX != 0, "X");
  xy.Y = read(isLast, GraphLogY != 0, "Y");
  return xy;
}

int ScriptScanner::PointShapeCode(std::string_view text) {
  // 0 is also a valid code, so callers tell failure only by ScriptError.
  if (ScriptError) return 0;
  const int code = PointShapeIndex(text);
  if (code < 0) {
    RefuseParameter(ShownText(text) + " is not a point symbol");
    return 0;
  }
  return code;
}

}  // namespace zk
