// Statements of a ZKS script: the command word, the family that owns it, its
// parameters read into values and only then the action, the end check and the
// one failure message. Families (WW, GW, DW, @) register a table by prefix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "shell/batch_scanner.h"

namespace zk {

enum class ParamKind {
  Text,         // cut to Capacity, or refused when longer and Cut is false
  FileName,     // never cut; control characters refused; Extension appended
  Column,       // one column
  ColumnRange,  // first and last column
  Integer,      // Lo..Hi
  Real,         // Lo..Hi
  GraphXY,      // x and y in graph units: two parameters
  PointShape,   // point symbol code from a text
};

struct ParamSpec {
  ParamKind Kind = ParamKind::Text;
  std::size_t Capacity = 87;
  bool Cut = true;
  const char* Extension = "";  // ".DSF", ...: a literal, so a table's specs are plain data
  double Lo = 0;
  double Hi = 0;
};

namespace param {
ParamSpec Text(std::size_t capacity = 87, bool cut = true);
ParamSpec FileName(const char* extension);
ParamSpec Column();
ParamSpec ColumnRange();
ParamSpec Integer(std::int16_t lo, std::int16_t hi);
ParamSpec Real(double lo, double hi);
ParamSpec GraphXY();
ParamSpec PointShape();
}  // namespace param

struct ParamValue {
  std::string Text;   // Text, FileName (with its extension), first column's text
  std::string Text2;  // the range's last column text
  std::filesystem::path Path;  // FileName
  int Column = 0;     // Column, ColumnRange's first
  int Column2 = 0;    // ColumnRange's last
  long Int = 0;       // Integer, PointShape
  double Real = 0;    // Real, GraphXY's x
  double Real2 = 0;   // GraphXY's y
};

// The action gets every parameter, already read and checked, and returns the
// outcome of its operation (false fails the statement).
using CommandAction = std::function<bool(const std::vector<ParamValue>&)>;

struct ScriptCommand {
  std::string Word;
  std::vector<ParamSpec> Params;
  bool EF = false;  // ErrorFlag is cleared before the action
  CommandAction Action;
  // Runs before the parameters are read, whatever the reading gives.
  std::function<void()> BeforeRead = {};
};

// A family's table from a list written in place: each command is made once
// and moved in, where a vector made from the list would copy every one.
template <std::size_t N>
std::vector<ScriptCommand> CommandTable(ScriptCommand (&&commands)[N]) {
  return std::vector<ScriptCommand>(std::make_move_iterator(std::begin(commands)),
                                    std::make_move_iterator(std::end(commands)));
}

struct CommandFamily {
  std::string Prefix;  // "WW", "GW", "DW" or "@"
  std::vector<ScriptCommand> Commands;  // compared in this order
};

void RegisterCommandFamily(CommandFamily family);
// A family whose table is made when a statement first names one of its words,
// so that a run builds only the tables it uses.
using CommandTableMaker = std::vector<ScriptCommand> (*)();
void RegisterCommandFamily(std::string prefix, CommandTableMaker makeCommands);
void UnregisterCommandFamily(std::string_view prefix);
const CommandFamily* FindCommandFamily(std::string_view word);

// Where a statement stands in the text.
struct ScriptPosition {
  std::int32_t Offset = 0;  // 0-based, every line end counted as CR LF (batch_scanner.h)
  int Line = 1;             // 1-based; CR LF, CR or LF end a line
  int Column = 1;           // 1-based; in a UTF-8 text in characters, else in bytes
};
ScriptPosition PositionOf(std::string_view text, std::int32_t offset, bool utf8 = false);

struct StatementOutcome {
  enum class Result { Done, Failed, Ended };
  Result What = Result::Done;
  ScriptPosition Where;    // line and column only for a failed statement
  std::string Statement;  // a failed statement's text as far as it was read, on one line, as program text
  std::string Reason;     // why it failed: "parameter 1: 50 is not a font code"
};

// For a command's action: fails the statement with the reason given (returns
// false, the action's outcome). Without one, a failed action's reason is the
// cause its operation noted, else the last message it showed (report.h).
bool RefuseStatement(std::string reason);
// The same for one of the statement's parameters: "parameter N: " + reason.
bool RefuseParameter(int number, std::string_view reason);

// The lines of the box that a failed statement shows: "Error...cannot
// continue:", where it stood ("SCRIPT.ZKS: line L, column C: statement", the
// name left out when the script has none) and why.
std::vector<std::string> FailureLines(std::string_view scriptName, const StatementOutcome& outcome);

// Called after a statement failed and before its box is shown (the batch
// window marks the statement in its memo there).
using StatementFailureHook = std::function<void(const ScriptScanner&, const StatementOutcome&)>;
void SetStatementFailureHook(StatementFailureHook hook);

// Called before every statement to give drawing commands a page (set by the
// program's start; the hook in the shell's window hooks otherwise).
void ExecuteStatementPrologue();

// Runs the statement at the scan position.
StatementOutcome ExecuteStatement(ScriptScanner& scan);

// Run: statements while the script has not ended, none failed and the program
// has not been ended (nor asked to close after the run). Returns the last
// statement's outcome.
StatementOutcome RunStatements(ScriptScanner& scan);

// A run that a person started from a window (Run, Step, F8) for the guard's
// lifetime. The data may be that person's own, so @QUIT in it does not close
// under the statement, where no question is asked: it asks for the close, the
// run stops, and the window that started the run closes the program afterwards
// with the usual questions.
class UserRunScope {
 public:
  UserRunScope();
  ~UserRunScope();
  UserRunScope(const UserRunScope&) = delete;
  UserRunScope& operator=(const UserRunScope&) = delete;
  bool QuitRequested() const;

 private:
  bool previousRun_;
  bool previousQuit_;
};
bool InUserRun();
void RequestQuitAfterRun();

// The scanner of the program's one script (the batch window's).
ScriptScanner& Scanner();

inline constexpr const char* kStatementFailed = "Error...cannot continue:";

}  // namespace zk
