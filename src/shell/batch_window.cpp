#include "shell/batch_window.h"

#include <algorithm>
#include <memory>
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

// Lines in any of CR LF, LF or CR, each ended by CR LF as the memo holds them.
std::string MemoTextFrom(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 32 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      text += "\r\n";
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text.push_back(c);
    }
  }
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  return text;
}

struct ScriptFile {
  std::string Text;
  bool Utf8 = false;
};

// A script file as the memo holds it (MemoTextFrom), made in one copy: a first
// pass measures the text and tells UTF-8 from Windows-1252, the second makes it
// in place. A UTF-8 file's byte order mark is no part of its text.
std::optional<ScriptFile> ReadScript(FileReader& file) {
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  const std::unique_ptr<char[]> buffer(new char[kPiece]);
  Utf8Check utf8;
  std::uint64_t size = 0, added = 0;
  bool lastCr = false;
  std::string start;  // the first three bytes
  for (;;) {
    const long r = file.Read(buffer.get(), kPiece);
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    const std::string_view piece(buffer.get(), static_cast<std::size_t>(r));
    utf8.Add(piece);
    if (start.size() < 3) start.append(piece.substr(0, 3 - start.size()));
    // A CR or an LF alone becomes CR LF; a CR LF stays.
    added += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\n') +
                                        std::count(piece.begin(), piece.end(), '\r'));
    if (lastCr && piece.front() == '\n') added -= 2;
    for (std::size_t at = piece.find("\r\n"); at != std::string_view::npos; at = piece.find("\r\n", at + 2)) added -= 2;
    lastCr = piece.back() == '\r';
    size += piece.size();
  }
  ScriptFile script;
  script.Utf8 = utf8.Valid();
  const bool mark = script.Utf8 && start == "\xEF\xBB\xBF";
  script.Text.reserve(static_cast<std::size_t>(size + added + 2 - (mark ? 3 : 0)));
  if (!file.Rewind()) return std::nullopt;
  bool first = true;
  lastCr = false;
  for (;;) {
    const long r = file.Read(buffer.get(), kPiece);
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    std::string_view piece(buffer.get(), static_cast<std::size_t>(r));
    if (first && mark) piece.remove_prefix(std::min<std::size_t>(3, piece.size()));
    first = false;
    if (lastCr && !piece.empty() && piece.front() == '\n') piece.remove_prefix(1);
    lastCr = !piece.empty() && piece.back() == '\r';
    for (std::size_t i = 0; i < piece.size();) {
      const std::size_t stop = std::min(piece.find('\r', i), piece.find('\n', i));
      script.Text.append(piece.substr(i, stop - i));
      if (stop == std::string_view::npos) break;
      script.Text += "\r\n";
      i = stop + (piece.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
  const std::string& text = script.Text;
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) script.Text += "\r\n";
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

std::string CommandLineScriptName(const std::string& argument, std::filesystem::path* path) {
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

void TBatFrm::LoadScript(const std::filesystem::path& path) {
  FileReader file;
  std::optional<ScriptFile> script;
  if (file.Open(path, kLargestScriptSize)) script = ReadScript(file);
  if (!script) ThrowFileProblem("Cannot read the script", file.Problem());
  Memo1Text = std::move(script->Text);
  ScriptUtf8 = script->Utf8;
  ScriptModified = false;
}

bool TBatFrm::SaveTo(const std::string& name) {
  const std::filesystem::path path = PathFromName(name);
  std::string bytes = Memo1Text;
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) bytes += "\r\n";
  FileProblem problem;
  if (!WriteFileAtomically(path, bytes, &problem)) ThrowFileProblem("Cannot write the script", problem);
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
  LoadScript(*chosen);  // a failed load keeps the previous script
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
    Memo1Text = MemoTextFrom(Memo1Text);
    if (Memo1Text != Memo2Text) ScriptModified = true;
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
  if (&scan.Text() == &Memo1Text && scan.ScanPos > 0) scan.ScanPos += moved;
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
  LoadScript(script);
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
  const std::string name = CommandLineScriptName(ParamStr(1), &path);
  LoadScript(path);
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
