// The batch window (TBatFrm): the script memo, the parameter table, Open, Save,
// the edits with OK and Cancel, Run, Step and Reset, GetFormulas, and the two
// ways other programs start scripts: the command line and the run-immediate
// list IMMZKS.TXT (TRunImmFrm).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/ui.h"
#include "shell/batch_commands.h"
#include "shell/startup.h"

namespace zk {

// New texts of the batch window.
inline constexpr const char* kScriptChanged = "Script has been changed--SAVE?";
inline constexpr const char* kRunImmediateProblem = "Run Immediate File problem";

// Larger scripts and run-immediate lists are refused before they are read.
inline constexpr std::uint64_t kLargestScriptSize = 256ull << 20;
inline constexpr std::uint64_t kLargestRunImmediateListSize = 16ull << 20;

class TBatFrm : public Form {
 public:
  TBatFrm();
  ~TBatFrm() override;

  // Memo1: the script as the file holds its letters and line ends (CR LF, LF
  // or CR alone, each read as CR LF: CrLfLines), the last line ended too;
  // what is typed is kept with CR LF.
  std::string Memo1Text = "\r\n";
  // The script is UTF-8 (a file that is well-formed UTF-8, or typed here),
  // else Windows-1252: its texts become program text where they are shown or
  // drawn, its file names stay its bytes.
  bool ScriptUtf8 = true;
  bool Memo1ReadOnly = true;
  bool Memo1Visible = true;
  std::int32_t Memo1SelStart = 1;
  std::int32_t Memo1SelLength = 2;
  // Memo2: what Cancel restores (the script, or the parameter values).
  std::string Memo2Text;
  std::vector<std::string> Memo2Values;
  // StringGrid1's value column: index = row, 0 the header "Value"; rows 1..8 are
  // shown, row 9 holds a ninth command-line argument.
  std::vector<std::string> Parameters;
  bool StringGrid1Visible = false;

  bool RunButtonEnabled = false;
  bool StepButtonEnabled = false;
  bool EditOKEnabled = false;
  bool CanButtonEnabled = false;
  bool Edit1Enabled = true;  // the "Edit" menu

  std::string FileName;
  // The file the memo's script came from or went to last (Open, Save, a file
  // run): failure lines name it, and a changed script is saved back there.
  // A file run changes only this, not FileName.
  std::string ScriptFileName;
  bool EditingMemo = false;
  bool EditingActive = false;
  std::string SavedCaption;
  // The script was changed in the memo (edit or GetFormulas) and not saved since.
  bool ScriptModified = false;

  void FormCreate();
  void Open1Click();
  void Save1Click();
  void Commands1Click();
  void Parameters1Click();
  void EditOKClick();
  void CanButtonClick();
  void RunButtonClick();
  void StepButtonClick();
  void Reset1Click();
  void HideRunZKS1Click();
  void GetFormulas1Click();
  void Help1Click();

  // Loads a script file and runs it to its end or its first failing statement.
  // The parameters and FileName stay as they are.
  ScriptOutcome RunFile(const std::string& name);
  // The command-line run: arguments into the parameters, the first one + ".ZKS"
  // from the current directory. Headless, a failure also says where it stopped.
  ScriptOutcome RunCommandLine();
  void RunImmediate();

  // The view hands over what the user typed before OK, in the script's own
  // encoding (ScriptUtf8).
  void SetMemoText(std::string text) { Memo1Text = std::move(text); }

  static FileChoice OpenDialog1(const std::string& fileName);
  static FileChoice SaveDialog1(const std::string& fileName);

  // How the last run or step ended.
  const StatementOutcome& LastOutcome() const { return last_; }
  // Marks a failed statement of this window's script in the memo.
  void MarkFailure(const ScriptScanner& scan, const StatementOutcome& outcome);

  void ResetScript();

 private:
  bool Busy();  // a run is going, or an edit is open: beeps
  bool ConfirmReplaceScript();
  bool SaveTo(const std::string& name);
  // `name` is the script as the user named it, for what the load says.
  // `knownRegular`: a regular file was just found at `path`.
  void LoadScript(const std::filesystem::path& path, const std::string& name, bool knownRegular = false);
  void SetScriptName(const std::string& name);
  ScriptOutcome RunLoaded();
  void ShowScanPosition();
  void RunFromScanner(StatementOutcome (*run)(ScriptScanner&), bool statementsRun);

  StatementOutcome last_;
  bool running_ = false;
  // No statement has run since the script was last reset.
  bool scanFresh_ = true;
  // The memo marks the statement that failed last, not the scan position.
  bool failureMarked_ = false;
};

extern TBatFrm* BatFrm;

// The run-immediate list: a simple combo box (edit field over its list).
class TRunImmFrm : public Form, public Dialog {
 public:
  TRunImmFrm();
  const char* FormName() const override { return "TRunImmFrm"; }

  std::vector<std::string> ComboBox1Items;
  std::string ComboBox1Text;
  int ComboBox1ItemIndex = -1;
};

extern TRunImmFrm* RunImmFrm;

// The entries of IMMZKS.TXT that are offered: ".ZKS" in any case, not "*" first;
// line ends and trailing blanks dropped.
std::vector<std::string> RunImmediateEntries(std::string_view fileText);

// A script's text with each of its lines ended by CR LF, the last one too:
// what the memo shows and Save writes, whether the lines end in CR LF, LF or
// CR alone.
std::string CrLfLines(std::string_view text);

// The script file of the command line's first argument: the argument + ".ZKS";
// when that names no file but the argument itself ends in ".ZKS" (in any case,
// as tab completion gives it) and names one, the argument as it stands.
// `path` and `found`, when given: the script's path, and whether it names a
// regular file.
std::string CommandLineScriptName(const std::string& argument, std::filesystem::path* path = nullptr,
                                  bool* found = nullptr);

}  // namespace zk
