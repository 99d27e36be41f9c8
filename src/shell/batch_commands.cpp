#include "shell/batch_commands.h"

#include <algorithm>
#include <exception>
#include <map>

#include "data/batch_state.h"
#include "data/report.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/text_engine.h"
#include "platform/file_services.h"
#include "platform/form.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "shell/window_hooks.h"

namespace zk {

namespace param {
ParamSpec Text(std::size_t capacity, bool cut) {
  ParamSpec p;
  p.Kind = ParamKind::Text;
  p.Capacity = capacity;
  p.Cut = cut;
  return p;
}
ParamSpec FileName(const char* extension) {
  ParamSpec p;
  p.Kind = ParamKind::FileName;
  p.Extension = extension;
  return p;
}
ParamSpec Column() {
  ParamSpec p;
  p.Kind = ParamKind::Column;
  return p;
}
ParamSpec ColumnRange() {
  ParamSpec p;
  p.Kind = ParamKind::ColumnRange;
  return p;
}
ParamSpec Integer(std::int16_t lo, std::int16_t hi) {
  ParamSpec p;
  p.Kind = ParamKind::Integer;
  p.Lo = lo;
  p.Hi = hi;
  return p;
}
ParamSpec Real(double lo, double hi) {
  ParamSpec p;
  p.Kind = ParamKind::Real;
  p.Lo = lo;
  p.Hi = hi;
  return p;
}
ParamSpec GraphXY() {
  ParamSpec p;
  p.Kind = ParamKind::GraphXY;
  return p;
}
ParamSpec PointShape() {
  ParamSpec p;
  p.Kind = ParamKind::PointShape;
  return p;
}
}  // namespace param

namespace {

bool userRun = false;
bool quitAfterRun = false;
// The reason an action gave for its refusal, taken by RunCommand.
std::string actionReason;
StatementFailureHook failureHook;

std::map<std::string, CommandFamily, std::less<>>& Families() {
  static std::map<std::string, CommandFamily, std::less<>> families;
  return families;
}

// Families whose table is made when a statement first asks for one of them.
std::map<std::string, CommandTableMaker, std::less<>>& PendingFamilies() {
  static std::map<std::string, CommandTableMaker, std::less<>> pending;
  return pending;
}

// A file name is the file system's bytes as they stand (UTF-8 letters
// included); only control characters name no file a person means.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
  });
}

// Reads one parameter; the last one of the statement expects ")".
ParamValue ReadOne(ScriptScanner& scan, const ParamSpec& spec, bool isLast) {
  const char expected = isLast ? ')' : ',';
  ParamValue value;
  switch (spec.Kind) {
    case ParamKind::Text:
      value.Text = scan.ReadParam(expected);
      if (value.Text.size() > spec.Capacity && !scan.ScriptError) {
        if (spec.Cut)
          value.Text.resize(spec.Capacity);
        else
          scan.RefuseParameter("a text of " + std::to_string(value.Text.size()) + " characters, more than " +
                               std::to_string(spec.Capacity));
      }
      break;
    case ParamKind::FileName: {
      // The name is the script's own bytes, whatever its letters are as text.
      const std::string shown = scan.ReadParam(expected, value.Text);
      if (scan.ScriptError) break;
      // A cut or garbled name would name another file.
      if (value.Text.empty()) {
        scan.RefuseParameter("an empty text is not a file name");
        break;
      }
      if (HasControlCharacter(value.Text)) {
        scan.RefuseParameter(ShownText(shown) + " is not a file name: it holds a control character");
        break;
      }
      if (*spec.Extension) value.Text = AppendExtension(value.Text, spec.Extension);
      value.Path = PathFromName(value.Text);
      break;
    }
    case ParamKind::Column: {
      ColumnParam c = scan.ReadColumnParam(expected);
      value.Column = c.Column;
      value.Text = std::move(c.Text);
      break;
    }
    case ParamKind::ColumnRange: {
      ColumnRangeParam r = scan.ReadColumnRangeParam(expected);
      value.Column = r.First;
      value.Column2 = r.Last;
      value.Text = std::move(r.FirstText);
      value.Text2 = std::move(r.LastText);
      break;
    }
    case ParamKind::Integer:
      value.Int = scan.ReadIntParam(isLast, static_cast<std::int16_t>(spec.Lo), static_cast<std::int16_t>(spec.Hi));
      break;
    case ParamKind::Real:
      value.Real = scan.ReadRealParam(isLast, spec.Lo, spec.Hi);
      break;
    case ParamKind::GraphXY: {
      // x and y are a pair of parameters; only the statement's last pair ends with ")".
      const GraphXY xy = scan.ReadGraphXY(isLast);
      value.Real = xy.X;
      value.Real2 = xy.Y;
      break;
    }
    case ParamKind::PointShape:
      value.Text = scan.ReadParam(expected);
      value.Int = scan.PointShapeCode(value.Text);
      break;
  }
  return value;
}

void RunCommand(ScriptScanner& scan, const ScriptCommand& command, const ScriptToken& word) {
  if (!command.Params.empty() && !(word.HasTerminator && word.Terminator == '(')) {
    scan.Refuse("\"(\" expected after " + ShownText(word.Text));
    return;
  }
  if (command.BeforeRead) command.BeforeRead();
  std::vector<ParamValue> values;
  values.reserve(command.Params.size());
  for (std::size_t i = 0; i < command.Params.size() && !scan.ScriptError; ++i)
    values.push_back(ReadOne(scan, command.Params[i], i + 1 == command.Params.size()));
  if (scan.ScriptError) return;
  if (command.EF) ErrorFlag = false;
  actionReason.clear();
  ClearFailureCause();
  bool done;
  {
    // Windows-font text that could not be drawn for want of the font libraries
    // fails the statement that drew it, with the line that names what is missing.
    WindowsFontWatch fonts;
    done = command.Action && command.Action(values);
    if (!fonts.Problem().empty()) done = RefuseStatement(fonts.Problem());
  }
  if (!done) {
    // The action's own reason, else what its operation said of the cause.
    std::string reason = std::move(actionReason);
    if (reason.empty()) reason = FailureCauseOrMessage();
    if (reason.empty()) reason = ShownText(word.Text) + " did not say why it failed";
    scan.Refuse(std::move(reason));
  }
  actionReason.clear();
}

void Dispatch(ScriptScanner& scan, const ScriptToken& word) {
  if (word.Text == "END" && word.EndWord) return;
  const CommandFamily* family = FindCommandFamily(word.Text);
  if (family) {
    for (const auto& command : family->Commands) {
      if (command.Word == word.Text) {
        RunCommand(scan, command, word);
        return;
      }
    }
  }
  scan.Refuse(ShownText(word.Text) + " is not a command");
}

// The characters a failure line shows of its statement.
constexpr std::size_t kShownStatement = 200;

// The statement from its first character to where the scan stopped, on its
// first line: only its start is made a string, however long it is.
std::string StatementText(const ScriptScanner& scan, std::int32_t from, std::int32_t to) {
  const std::string_view text = scan.Text();
  const TextPlace start = PlaceOfOffset(text, from);
  // On its line the reading and the bytes go in step.
  if (start.SecondHalf || to <= from) return {};
  std::string_view s = text.substr(start.Byte, static_cast<std::size_t>(to - from));
  s = s.substr(0, LineEndFinder(s).Next(0));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // A character takes at most four bytes of UTF-8.
  s = s.substr(0, kShownStatement * 4);
  return CutTo(scan.Shown(s), kShownStatement);
}

}  // namespace

bool RefuseStatement(std::string reason) {
  if (actionReason.empty()) actionReason = std::move(reason);
  return false;
}

bool RefuseParameter(int number, std::string_view reason) {
  return RefuseStatement("parameter " + std::to_string(number) + ": " + std::string(reason));
}

std::vector<std::string> FailureLines(std::string_view scriptName, const StatementOutcome& outcome) {
  std::string where;
  if (!scriptName.empty()) where.append(scriptName).append(": ");
  where += "line " + std::to_string(outcome.Where.Line) + ", column " + std::to_string(outcome.Where.Column);
  if (!outcome.Statement.empty()) where += ": " + ShownText(outcome.Statement, outcome.Statement.size());
  return {kStatementFailed, where, outcome.Reason};
}

void SetStatementFailureHook(StatementFailureHook hook) { failureHook = std::move(hook); }

void RegisterCommandFamily(CommandFamily family) {
  std::string prefix = family.Prefix;
  UnregisterCommandFamily(prefix);
  Families()[prefix] = std::move(family);
}

void RegisterCommandFamily(std::string prefix, CommandTableMaker makeCommands) {
  UnregisterCommandFamily(prefix);
  PendingFamilies()[std::move(prefix)] = makeCommands;
}

void UnregisterCommandFamily(std::string_view prefix) {
  if (auto it = Families().find(prefix); it != Families().end()) Families().erase(it);
  if (auto it = PendingFamilies().find(prefix); it != PendingFamilies().end()) PendingFamilies().erase(it);
}

const CommandFamily* FindCommandFamily(std::string_view word) {
  if (word.empty()) return nullptr;
  std::string_view prefix = word[0] == '@' ? word.substr(0, 1) : word.substr(0, std::min<std::size_t>(2, word.size()));
  if (prefix != "@" && prefix != "WW" && prefix != "GW" && prefix != "DW") return nullptr;
  auto it = Families().find(prefix);
  if (it != Families().end()) return &it->second;
  auto pending = PendingFamilies().find(prefix);
  if (pending == PendingFamilies().end()) return nullptr;
  CommandFamily family{pending->first, pending->second()};
  PendingFamilies().erase(pending);
  return &(Families()[family.Prefix] = std::move(family));
}

ScriptPosition PositionOf(std::string_view text, std::int32_t offset, bool utf8) {
  ScriptPosition where;
  where.Offset = offset;
  const TextPlace place = PlaceOfOffset(text, offset);
  std::size_t lineStart = 0;
  LineEndFinder ends(text);
  for (std::size_t e = ends.Next(0); e < place.Byte; e = ends.Next(e + 1)) {
    if (text[e] == '\n' || IsLoneLineEnd(text, e)) {
      ++where.Line;
      lineStart = e + 1;
    }
  }
  // The LF that a lone line end stands for is a column after its CR.
  where.Column = 1 + (place.SecondHalf ? 1 : 0);
  if (!utf8) {
    where.Column += static_cast<int>(place.Byte - lineStart);
  } else {
    // A character a column, however many bytes it takes.
    for (std::size_t i = lineStart; i < place.Byte; i += std::max<std::size_t>(1, Utf8SequenceLength(text, i)))
      ++where.Column;
  }
  return where;
}

void ExecuteStatementPrologue() {
  if (DrawingWindowClosed && Hooks().DrawingWindow) Hooks().DrawingWindow();
}

StatementOutcome ExecuteStatement(ScriptScanner& scan) {
  StatementOutcome outcome;
  ExecuteStatementPrologue();
  scan.BeginStatement();
  std::int32_t start = scan.CurrentOffset();
  {
    BatchStatementScope running;
    try {
      // A blank is no delimiter here: blanks before "(" or ";" are skipped as
      // line breaks are, so "WWATTACH ('x');" cannot act on "(x".
      ScriptToken word = scan.GetNonEmptyToken(';', '(', ')', ',', ',');
      if (word.Offset >= 0) start = word.Offset;
      if (word.TooLong) scan.Refuse("a command word of more than " + std::to_string(kMaxScriptToken) + " characters");
      if (word.Text.empty() && !word.HadQuotes && scan.ScriptEnded && !scan.ScriptError) {
        // Nothing but blanks and comments up to the end: no statement.
        outcome.What = StatementOutcome::Result::Ended;
        outcome.Where.Offset = start;
        return outcome;
      }
      // A bare word must end the statement or the script before it acts.
      const bool bare = !(word.HasTerminator && (word.Terminator == ';' || word.Terminator == '('));
      if (bare && !scan.ScriptEnded && !scan.ScriptError) {
        scan.GetToken(';', '(', ')', ',', ',');
        if (!scan.ScriptEnded) scan.Refuse("\";\" expected after " + ShownText(word.Text));
      }
      if (!scan.ScriptError) Dispatch(scan, word);
    } catch (const std::exception& e) {
      // The run time's error box, caught here: the statement failed and the run stops.
      const std::string text = ErrorBoxText(e);
      CurrentUi().ShowError(text);
      scan.Refuse(text);
    }
  }
  outcome.Where.Offset = start;
  if (scan.ScriptError) {
    // Line and column cost a pass over the text before the statement: only
    // for the one that failed.
    outcome.Where = PositionOf(scan.Text(), start, scan.Utf8());
    outcome.Statement = StatementText(scan, start, scan.CurrentOffset());
    outcome.Reason = scan.FailReason.empty() ? std::string("the statement cannot be run") : scan.FailReason;
    outcome.What = StatementOutcome::Result::Failed;
    // The window shows the statement before the box waits for its OK.
    if (failureHook) failureHook(scan, outcome);
    CurrentUi().ShowMessageLines(FailureLines(ShownName(scan.Name), outcome));
  } else if (scan.ScriptEnded) {
    outcome.What = StatementOutcome::Result::Ended;
  }
  return outcome;
}

StatementOutcome RunStatements(ScriptScanner& scan) {
  StatementOutcome last;
  last.What = scan.ScriptEnded ? StatementOutcome::Result::Ended : StatementOutcome::Result::Done;
  while (!scan.ScriptEnded && !scan.ScriptError && !App().Terminated() && !quitAfterRun) last = ExecuteStatement(scan);
  return last;
}

UserRunScope::UserRunScope() : previousRun_(userRun), previousQuit_(quitAfterRun) {
  userRun = true;
  quitAfterRun = false;
}

UserRunScope::~UserRunScope() {
  userRun = previousRun_;
  quitAfterRun = previousQuit_;
}

bool UserRunScope::QuitRequested() const { return quitAfterRun; }

bool InUserRun() { return userRun; }

void RequestQuitAfterRun() { quitAfterRun = true; }

ScriptScanner& Scanner() {
  static ScriptScanner scanner;
  return scanner;
}

}  // namespace zk
