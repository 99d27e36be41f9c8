#include "shell/batch_window.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "data/column_formulas.h"
#include "data/column_selection.h"
#include "data/log_access.h"
#include "data/worksheet_columns.h"
#include "graphics/drawing_window.h"
#include "platform/file_services.h"
#include "platform/process.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "shell/main_bar.h"

namespace zk {

TBatFrm* BatFrm = nullptr;
TRunImmFrm* RunImmFrm = nullptr;

namespace {

constexpr int kLastColumn = 509;
constexpr std::size_t kParameterRows = 9;

// Before the first statement a selection the worksheet shows ends quietly, so
// that its OK cannot later run the code of a script's command. In a person's
// run, what that person is doing in the Drawing window ends too: the statements
// would write over its typing position and its arc. A run from the script's
// start also resets every mode, as Esc does; a later Step keeps the modes that
// the script's own statements set (an @E, say).
void NotifyRunStarting(bool fromStart) {
  CancelShownColumnSelection(SelectionEnd::ScriptRun);
  if (InUserRun() && DrFrm) DrFrm->LeaveInteractiveStates(fromStart);
}

// Run, Step and F8 are a person's runs: a @QUIT in one closes the program once
// the run has stopped, asking as that person's own close would.
template <class Run>
void RunAsPerson(Run&& run) {
  bool quit = false;
  {
    UserRunScope scope;
    run();
    quit = scope.QuitRequested();
  }
  if (quit) CloseMainBar();
}

// The lines naming data a run gave up are in the log window, which the windows
// that the rest of the run shows may cover: it comes to the front once more
// when the run has ended. A run that gave up nothing leaves the windows alone.
class DiscardNotice {
 public:
  DiscardNotice() : before_(DiscardedDataLogged()) {}
  ~DiscardNotice() {
    if (DiscardedDataLogged() != before_ && LogFrm && LogFrm->View()) LogFrm->Show();
  }
  DiscardNotice(const DiscardNotice&) = delete;
  DiscardNotice& operator=(const DiscardNotice&) = delete;

 private:
  std::uint64_t before_;
};

// A script's text a piece at a time, each of its lines ended by CR LF.
template <class Put>
void ForEachCrLfPiece(std::string_view text, Put&& put) {
  LineEndFinder ends(text);
  std::size_t from = 0;
  for (std::size_t e = ends.Next(0); e < text.size(); e = ends.Next(from)) {
    put(text.substr(from, e - from));
    put(std::string_view("\r\n"));
    from = e + (text.compare(e, 2, "\r\n") == 0 ? 2 : 1);
  }
  put(text.substr(from));
  if (text.empty() || (text.back() != '\n' && text.back() != '\r')) put(std::string_view("\r\n"));
}

struct ScriptFile {
  std::string Text;
  bool Utf8 = false;
  // The line of the first byte that is not UTF-8 in a script that seemed to
  // be UTF-8; 0 for any other.
  int NotUtf8Line = 0;
};

// A script file as the memo holds it: the file's bytes with its own line ends
// (the scanner reads each as CR LF), read in place, so the text is the one
// copy; a line end after the last line. A byte order mark is no part of the
// text. The text is UTF-8 when every byte of it is; one that seems to be
// (the mark, or sequences of several bytes) but is not is Windows-1252 too,
// and says where it is not.
std::optional<ScriptFile> ReadScript(FileReader& file) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  ScriptFile script;
  std::string& text = script.Text;
  text.reserve(static_cast<std::size_t>(file.Size()) + 2);
  text.resize(static_cast<std::size_t>(file.Size()));
  std::size_t used = 0;
  while (used < text.size()) {
    const long r = file.Read(text.data() + used, std::min(kPiece, text.size() - used));
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    used += static_cast<std::size_t>(r);
  }
  text.resize(used);
  // What a file that grew since it was opened holds beyond (Read refuses it
  // past the largest size).
  char more[4096];
  for (long r; (r = file.Read(more, sizeof more)) != 0;) {
    if (r < 0) return std::nullopt;
    text.append(more, static_cast<std::size_t>(r));
  }
  const bool mark = text.starts_with("\xEF\xBB\xBF");
  if (mark) text.erase(0, 3);
  const Utf8Survey utf8 = SurveyUtf8(text);
  script.Utf8 = utf8.Valid();
  if (!utf8.Valid() && (mark || utf8.MultiByte)) script.NotUtf8Line = LineOfByte(text, utf8.FirstStray);
  if (text.empty() || (text.back() != '\n' && text.back() != '\r')) text += "\r\n";
  return script;
}

std::string DoubledQuotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

// The script's path for %1: its name without ".ZKS" (in any case), nothing else cut.
std::string WithoutZksExtension(const std::string& name) {
  if (name.size() >= 4 && EqualsIgnoreAsciiCase(std::string_view(name).substr(name.size() - 4), ".ZKS"))
    return name.substr(0, name.size() - 4);
  return name;
}

std::string TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

// The batch windows that exist (tests make their own beside the program's).
std::vector<TBatFrm*>& LiveBatchWindows() {
  static std::vector<TBatFrm*> windows;
  return windows;
}

// A failed statement of a window's own script is marked in its memo, from its
// first character to where the scan stopped, before the box waits for OK.
void MarkFailedStatement(const ScriptScanner& scan, const StatementOutcome& outcome) {
  for (TBatFrm* w : LiveBatchWindows())
    if (&scan.Text() == &w->Memo1Text) w->MarkFailure(scan, outcome);
}

// An entry without a folder part of its own is taken from the folder that holds
// the list, wherever the program was started.
bool IsAbsoluteName(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

}  // namespace

std::string CrLfLines(std::string_view text) {
  std::string lines;
  lines.reserve(CrLfSize(text) + 2);
  ForEachCrLfPiece(text, [&lines](std::string_view piece) { lines.append(piece); });
  return lines;
}

std::string CommandLineScriptName(const std::string& argument, std::filesystem::path* path, bool* found) {
  std::string name = AppendExtension(argument, ".ZKS");
  bool regular = false;
  std::filesystem::path chosen = PathFromName(name, &regular);
  if (!regular && WithoutZksExtension(argument) != argument) {
    std::filesystem::path given = PathFromName(argument, &regular);
    if (regular) {
      name = argument;
      chosen = std::move(given);
    }
  }
  if (path) *path = std::move(chosen);
  if (found) *found = regular;
  return name;
}

std::vector<std::string> RunImmediateEntries(std::string_view fileText) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < fileText.size()) {
    std::size_t end = fileText.find('\n', start);
    if (end == std::string_view::npos) end = fileText.size();
    std::string line = TrimLineEnd(fileText.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line[0] != '*' && UpperAscii(line).find(".ZKS") != std::string::npos)
      entries.push_back(std::move(line));
  }
  return entries;
}

TBatFrm::TBatFrm() : Form("BatFrm", "Run ZKS"), Parameters(kParameterRows + 1) {
  Parameters[0] = "Value";
  LiveBatchWindows().push_back(this);
  SetStatementFailureHook(&MarkFailedStatement);
  Scanner().Attach(&Memo1Text, &Parameters, ScriptUtf8);
  // The scan starts rewound, so the first word never runs into the zeroed state.
  Scanner().ResetScript();
}

TBatFrm::~TBatFrm() {
  auto& live = LiveBatchWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (&Scanner().Text() == &Memo1Text) Scanner().Attach(nullptr, nullptr);
}

void TBatFrm::FormCreate() {
  FileName.clear();
  ScriptFileName.clear();
  for (std::size_t row = 1; row <= kParameterRows; ++row) {
    std::string arg = ParamStr(static_cast<int>(row));
    if (!arg.empty()) Parameters[row] = std::move(arg);
  }
  EditingMemo = false;
  EditingActive = false;
}

FileChoice TBatFrm::OpenDialog1(const std::string& fileName) {
  FileChoice c;
  c.Filter = "ZKS files|*.ZKS";
  c.DefaultExt = "ZKS";
  c.FileName = fileName;
  c.MustExist = true;
  return c;
}

FileChoice TBatFrm::SaveDialog1(const std::string& fileName) {
  FileChoice c;
  c.Filter = "ZKS file|*.ZKS";
  c.DefaultExt = "ZKS";
  c.FileName = fileName;
  c.OverwritePrompt = true;
  return c;
}

bool TBatFrm::Busy() {
  if (!running_ && !EditingActive) return false;
  CurrentUi().Beep();
  return true;
}

void TBatFrm::ResetScript() {
  Scanner().Attach(&Memo1Text, &Parameters, ScriptUtf8);
  Scanner().ResetScript();
  Scanner().Name = ScriptFileName;
  failureMarked_ = false;
  scanFresh_ = true;
  Memo1SelStart = Scanner().SelectionStart();
  Memo1SelLength = ScriptScanner::SelectionLength();
  RunButtonEnabled = true;
  StepButtonEnabled = true;
  RefreshView();
}

void TBatFrm::ShowScanPosition() {
  // A failed statement stays marked as it was when its box was shown.
  if (!failureMarked_) {
    Memo1SelStart = Scanner().SelectionStart();
    Memo1SelLength = ScriptScanner::SelectionLength();
  }
  RefreshView();
}

void TBatFrm::MarkFailure(const ScriptScanner& scan, const StatementOutcome& outcome) {
  const std::int32_t end = scan.SelectionStart() + ScriptScanner::SelectionLength();
  Memo1SelStart = std::min(outcome.Where.Offset, scan.SelectionStart());
  Memo1SelLength = end - Memo1SelStart;
  failureMarked_ = true;
  RefreshView();
}

void TBatFrm::SetScriptName(const std::string& name) {
  SetCaption("Run --- " + ShownName(name));
  if (Parameters.size() < 2) Parameters.resize(2);
  Parameters[1] = WithoutZksExtension(name);
}

void TBatFrm::LoadScript(const std::filesystem::path& path, const std::string& name, bool knownRegular) {
  FileReader file;
  std::optional<ScriptFile> script;
  if (file.Open(path, kLargestScriptSize, knownRegular)) script = ReadScript(file);
  if (!script) ThrowFileProblem("Cannot read the script", file.Problem());
  Memo1Text = std::move(script->Text);
  ScriptUtf8 = script->Utf8;
  ScriptModified = false;
  if (script->NotUtf8Line > 0)
    LogScriptNotice(ShownName(name) + " is marked as UTF-8 but line " + std::to_string(script->NotUtf8Line) +
                    " is not UTF-8: read as Windows-1252");
}

bool TBatFrm::SaveTo(const std::string& name) {
  // Each line ended by CR LF, written through a buffer rather than copied whole.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  AtomicFileWriter out;
  bool ok = out.Open(PathFromName(name));
  if (ok) {
    std::string buffer;
    buffer.reserve(kPiece);
    ForEachCrLfPiece(Memo1Text, [&](std::string_view piece) {
      if (buffer.size() + piece.size() > kPiece) {
        out.Write(buffer);
        buffer.clear();
      }
      if (piece.size() >= kPiece)
        out.Write(piece);
      else
        buffer.append(piece);
    });
    ok = out.Write(buffer) && out.Commit();
  }
  if (!ok) ThrowFileProblem("Cannot write the script", out.Problem());
  ScriptModified = false;
  return true;
}

bool TBatFrm::ConfirmReplaceScript() {
  if (!ScriptModified) return true;
  switch (AskYesNoCancel(kScriptChanged, Answer::Cancel)) {
    case Answer::No: return true;
    case Answer::Cancel: return false;
    case Answer::Yes: break;
  }
  // Back into the file it came from, which a file run may have made another
  // than FileName.
  std::string name = ScriptFileName;
  if (name.empty()) {
    auto chosen = CurrentUi().ChooseSaveFile(SaveDialog1(FileName));
    if (!chosen) return false;
    name = PathBytes(*chosen);
  }
  return SaveTo(name);
}

void TBatFrm::Open1Click() {
  if (Busy()) return;
  auto chosen = CurrentUi().ChooseOpenFile(OpenDialog1(FileName));
  if (!chosen || !ConfirmReplaceScript()) return;
  const std::string name = PathBytes(*chosen);
  LoadScript(*chosen, name);  // a failed load keeps the previous script
  FileName = ScriptFileName = name;
  SetScriptName(name);
  ResetScript();
}

void TBatFrm::Save1Click() {
  if (Busy()) return;
  auto chosen = CurrentUi().ChooseSaveFile(SaveDialog1(FileName));
  if (!chosen) return;
  const std::string name = PathBytes(*chosen);
  SaveTo(name);
  FileName = ScriptFileName = name;
  SetScriptName(name);
  ResetScript();
}

void TBatFrm::Commands1Click() {
  if (Busy()) return;
  RunButtonEnabled = StepButtonEnabled = false;
  EditOKEnabled = CanButtonEnabled = true;
  EditingMemo = EditingActive = true;
  Edit1Enabled = false;
  StringGrid1Visible = false;
  Memo1Visible = true;
  Memo1ReadOnly = false;
  Memo2Text = Memo1Text;
  SavedCaption = CutTo(Caption(), 87);
  SetCaption("Edit Commands");
  RefreshView();
}

void TBatFrm::Parameters1Click() {
  if (Busy()) return;
  RunButtonEnabled = StepButtonEnabled = false;
  Memo1Visible = false;
  EditOKEnabled = CanButtonEnabled = true;
  Edit1Enabled = false;
  EditingMemo = false;
  EditingActive = true;
  StringGrid1Visible = true;
  Memo2Values = Parameters;
  SavedCaption = CutTo(Caption(), 87);
  SetCaption("Edit Command-line Parameters");
  RefreshView();
}

void TBatFrm::EditOKClick() {
  if (!EditingActive || running_) return;
  if (EditingMemo) {
    Memo1ReadOnly = true;
    Memo1Text = CrLfLines(Memo1Text);
    // Lines not changed keep the line ends of their file.
    if (Memo1Text == CrLfLines(Memo2Text))
      Memo1Text = std::move(Memo2Text);
    else
      ScriptModified = true;
  } else {
    StringGrid1Visible = false;
    Memo1Visible = true;
    EditingMemo = true;
  }
  EditingActive = false;
  EditOKEnabled = CanButtonEnabled = false;
  SetCaption(SavedCaption);
  Edit1Enabled = true;
  ResetScript();
}

void TBatFrm::CanButtonClick() {
  if (!EditingActive || running_) return;
  if (EditingMemo) {
    Memo1Text = Memo2Text;
    Memo1ReadOnly = true;
  } else {
    Parameters = Memo2Values;
    StringGrid1Visible = false;
    Memo1Visible = true;
    EditingMemo = true;
  }
  EditingActive = false;
  RunButtonEnabled = StepButtonEnabled = true;
  EditOKEnabled = CanButtonEnabled = false;
  SetCaption(SavedCaption);
  Edit1Enabled = true;
  RefreshView();
}

void TBatFrm::RunButtonClick() {
  if (Busy()) return;
  Scanner().Attach(&Memo1Text, &Parameters, ScriptUtf8);
  // After a failure Run does nothing until Step or Reset.
  const bool runs = !Scanner().ScriptEnded && !Scanner().ScriptError;
  RunAsPerson([this, runs] { RunFromScanner(&RunStatements, runs); });
}

void TBatFrm::StepButtonClick() {
  if (Busy()) return;
  Scanner().Attach(&Memo1Text, &Parameters, ScriptUtf8);
  if (Scanner().ScriptEnded) return;
  RunAsPerson([this] { RunFromScanner(&ExecuteStatement, true); });
}

// The window is busy while statements run, and shows where the scan stopped
// afterwards, also when a statement throws.
void TBatFrm::RunFromScanner(StatementOutcome (*run)(ScriptScanner&), bool statementsRun) {
  const DiscardNotice notice;  // after the scan position is shown
  running_ = true;
  struct Done {
    TBatFrm& f;
    ~Done() {
      f.running_ = false;
      f.ShowScanPosition();
    }
  } done{*this};
  if (statementsRun) {
    NotifyRunStarting(scanFresh_);
    scanFresh_ = false;
    failureMarked_ = false;
  }
  last_ = run(Scanner());
}

void TBatFrm::Reset1Click() {
  if (Busy()) return;
  ResetScript();
}

void TBatFrm::HideRunZKS1Click() { Close(); }

void TBatFrm::GetFormulas1Click() {
  if (Busy()) return;
  std::string lines;
  for (int column = 0; column <= kLastColumn; ++column) {
    const std::string& formula = ColumnFormulas[static_cast<std::size_t>(column)];
    // Quotes doubled, so a formula holding one cannot open a quote that runs on.
    if (!formula.empty()) {
      // A formula is program text: in a UTF-8 script its letters are UTF-8.
      const std::string text = DoubledQuotes(formula);
      lines += "wwFormula(" + ColumnLetters(column) + ",'" + (ScriptUtf8 ? Cp1252ToUtf8(text) : text) + "');\r\n";
    }
  }
  if (lines.empty()) return;
  Memo1Text.insert(0, lines);
  ScriptModified = true;
  // The scan is not reset: it stays at its character of the script, which
  // moved down by the lines. One that has read nothing yet starts at the top,
  // with the new lines.
  const auto moved = static_cast<std::int32_t>(lines.size());
  ScriptScanner& scan = Scanner();
  if (&scan.Text() == &Memo1Text) scan.LinesInsertedAtStart(lines.size());
  if (failureMarked_) {
    Memo1SelStart += moved;
    RefreshView();
  } else {
    ShowScanPosition();
  }
}

void TBatFrm::Help1Click() {
  HelpRequest request;
  request.What = HelpRequest::Kind::Context;
  request.Context = 112;
  CurrentUi().ShowHelp(request);
}

ScriptOutcome TBatFrm::RunLoaded() {
  ResetScript();
  const DiscardNotice notice;
  running_ = true;
  struct Done {
    TBatFrm& f;
    ~Done() {
      f.running_ = false;
      f.ShowScanPosition();
    }
  } done{*this};
  NotifyRunStarting(true);
  scanFresh_ = false;
  last_ = RunStatements(Scanner());
  return last_.What == StatementOutcome::Result::Failed ? ScriptOutcome::Failed : ScriptOutcome::Ended;
}

ScriptOutcome TBatFrm::RunFile(const std::string& name) {
  if (Busy()) return ScriptOutcome::Failed;
  if (!ConfirmReplaceScript()) return ScriptOutcome::Failed;
  // The whole name first, from where we stand; only then into its folder.
  std::filesystem::path script = PathFromName(name);
  std::error_code ec;
  script = std::filesystem::absolute(script, ec);
  if (ec) ThrowIoError("Cannot find the script", PathFromName(name));
  const std::filesystem::path folder = script.parent_path();
  if (!folder.empty()) {
    std::filesystem::current_path(folder, ec);
    if (ec) ThrowIoError("Cannot change to the folder", folder);
  }
  LoadScript(script, name);
  // Only the caption follows the script: %1 is set by the command line and by
  // Open and Save, and FileName belongs to the file dialogs.
  ScriptFileName = PathBytes(script);
  SetCaption("Run --- " + ShownName(ScriptFileName));
  return RunLoaded();
}

ScriptOutcome TBatFrm::RunCommandLine() {
  const int count = ParamCount();
  if (Parameters.size() < static_cast<std::size_t>(count) + 1) Parameters.resize(static_cast<std::size_t>(count) + 1);
  for (int i = 1; i <= count; ++i) Parameters[static_cast<std::size_t>(i)] = ParamStr(i);
  std::filesystem::path path;
  bool found = false;
  const std::string name = CommandLineScriptName(ParamStr(1), &path, &found);
  LoadScript(path, name, found);
  ScriptFileName = name;
  SetCaption("Run --- " + ShownName(name));
  return RunLoaded();
}

void TBatFrm::RunImmediate() {
  if (Busy()) return;
  FileProblem problem;
  std::optional<std::string> bytes =
      ReadFileBytes(ResolveCaseInsensitive(ProgramDir / "IMMZKS.TXT"), kLargestRunImmediateListSize, &problem);
  if (!bytes) {
    CurrentUi().ShowMessage(kRunImmediateProblem);
    LogFileProblem(problem);
    return;
  }
  TRunImmFrm local;
  TRunImmFrm& dialog = RunImmFrm ? *RunImmFrm : local;
  dialog.ComboBox1Items = RunImmediateEntries(*bytes);
  dialog.ComboBox1ItemIndex = dialog.ComboBox1Items.empty() ? -1 : 0;
  dialog.ComboBox1Text = dialog.ComboBox1Items.empty() ? std::string() : dialog.ComboBox1Items.front();
  if (!CurrentUi().RunDialog(dialog)) return;
  const std::string entry = TrimLineEnd(dialog.ComboBox1Text);
  RunAsPerson([&] {
    if (!IsAbsoluteName(entry) && !ProgramDir.empty()) {
      std::error_code ec;
      std::filesystem::current_path(ProgramDir, ec);
      if (ec) ThrowIoError("Cannot change to the folder", ProgramDir);
    }
    RunFile(entry);
  });
}

TRunImmFrm::TRunImmFrm() : Form("RunImmFrm", "Run Immediately-created ZKS") {}

}  // namespace zk
