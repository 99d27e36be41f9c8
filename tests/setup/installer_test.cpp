/*
 * Tests copying the program files from a delivery folder into a program folder, writing desktop
 * launchers, the command line's exit statuses, and the built setup program run through a shell.
 * Each Installer test gets its own temporary root holding a fresh delivery and a fake HOME, with
 * the XDG data and config variables pointing into it; TearDown restores the saved environment,
 * clears the write-fault hook and deletes the root. Run wraps CopyProgramFiles with the fixture's
 * delivery folder. Snapshot and Names capture folder contents before and after a run, and ui_
 * records what was asked and said. SetupProgram adds the real executable to the delivery and
 * captures its exit status, stdout and stderr.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/scripted_ui.h"
#include "setup/installer.h"
#include "setup/launcher.h"
#include "setup/setup_cli.h"

namespace fs = std::filesystem;

namespace zk::setup {
namespace {

// An absent file reads as the literal "<missing>", so a comparison fails with a readable value
// instead of aborting the test.
std::string Slurp(const fs::path& p) {
  auto bytes = ReadFileBytes(p);
  return bytes ? *bytes : std::string("<missing>");
}

// Contents, permission bits and modification time: the three properties a copied file must keep.
struct FileInfo {
  std::string Bytes;
  mode_t Mode;
  struct timespec Mtime;
};

// A failed stat is only a non-fatal expectation that names the path. Masking with 07777 drops the
// file-type bits, so 0100755 becomes 0755.
FileInfo Info(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return {Slurp(p), st.st_mode & 07777, st.st_mtim};
}

class Installer : public ::testing::Test {
 protected:
  // The pid and test name keep parallel processes and tests apart. remove_all clears whatever a
  // crashed earlier run left behind.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zk-setup-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    delivery_ = root_ / "delivery";
    fs::create_directories(delivery_);
    MakeDelivery("1");
    home_ = root_ / "home";
    fs::create_directories(home_);
    Setenv("HOME", home_.string());
    Setenv("XDG_DATA_HOME", (home_ / "data").string());
    Setenv("XDG_CONFIG_HOME", (home_ / "config").string());
  }
  // The write-fault hook is cleared first so that a test that stopped mid-way cannot leak it into
  // later tests. Each saved variable is put back, or unset if it was absent before.
  void TearDown() override {
    SetWriteFaultForTests(nullptr);
    for (auto& [name, value] : savedEnv_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  // Only the first change to a name records its value, so a second call in one test (the launcher
  // test sets XDG_DATA_HOME again) keeps the real original for TearDown.
  void Setenv(const std::string& name, const std::string& value) {
    if (!savedEnv_.count(name)) {
      const char* old = std::getenv(name.c_str());
      savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Every manifest file; the companions and the help file are left out, as
  // this build has none. zkvor is executable and dated in the past.
  void MakeDelivery(const std::string& version) {
    for (const ManifestEntry& e : Manifest()) {
      if (e.Optional) continue;
      const fs::path p = delivery_ / e.Name;
      // The version is part of the contents, so a later MakeDelivery("22") makes every delivered
      // file differ from an installed one.
      std::string bytes = std::string(e.Name) + " version " + version + "\n";
      if (std::string(e.Name) == "zkvor") bytes += std::string(70000, 'x');  // more than one block
      ASSERT_TRUE(WriteFileAtomically(p, bytes));
      ::chmod(p.c_str(), std::string(e.Name) == "zkvor" ? 0755 : 0644);
      // times[0] is the access time and times[1] the modification time. The mtime is 1600000000
      // plus the version's length, with 123456789 ns: "1" gives 1600000001.123456789 and "22"
      // gives 1600000002.123456789. A longer version is therefore newer, and the nanoseconds let
      // SameTime check sub-second precision.
      struct timespec times[2] = {{1600000000, 0}, {1600000000 + static_cast<long>(version.size()), 123456789}};
      ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
  }

  // The error_code overload turns a folder that does not exist into an empty map instead of an
  // exception; the tests rely on this for targets that must not exist.
  std::map<std::string, FileInfo> Snapshot(const fs::path& dir) {
    std::map<std::string, FileInfo> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) out[e.path().filename().string()] = Info(e.path());
    return out;
  }

  std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
  }

  // With replace set, an existing installation is replaced without asking. In the cancel test, a
  // progress callback that returns false stops the run.
  InstallReport Run(const fs::path& target, bool replace = false, ProgressFn progress = nullptr) {
    InstallOptions o;
    o.SetupDir = delivery_;
    o.ProgramFolder = target;
    o.Replace = replace;
    o.OnProgress = std::move(progress);
    return CopyProgramFiles(o);
  }

  // Both fields must match exactly; this is how the tests check that a copy keeps the delivery's
  // nanosecond mtime.
  static bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }

  fs::path root_, delivery_, home_;
  std::map<std::string, std::optional<std::string>> savedEnv_;
  // Record holds each question or message as text, and Answers supplies the replies to questions.
  ScriptedUi ui_;
  ScopedUi scope_{ui_};
};

// The targets include a folder inside the delivery itself, spaces, non-ASCII names, shell and
// printf metacharacters, and a 140-character path component.
TEST_F(Installer, FreshInstallKeepsBytesModeAndDateInAnyFolderName) {
  const std::vector<fs::path> targets = {
      delivery_ / "PGM",
      root_ / "with spaces" / "my programs",
      root_ / "Übung" / "Графики",
      root_ / "odd \" $HOME %d \\ chars",
      root_ / std::string(140, 'd') / "PGM",
  };
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    fs::create_directories(target.parent_path());
    // Files marked Move leave the delivery on each install, so the delivery is rebuilt before
    // every target.
    MakeDelivery("1");
    const auto before = Snapshot(delivery_);
    InstallReport report = Run(target);
    ASSERT_EQ(report.Result, InstallResult::Installed) << ::testing::PrintToString(ui_.Record);
    std::set<std::string> expected;
    for (const ManifestEntry& e : Manifest()) {
      if (e.Optional) continue;
      expected.insert(e.Name);
      const FileInfo& source = before.at(e.Name);
      const FileInfo installed = Info(target / e.Name);
      EXPECT_EQ(installed.Bytes, source.Bytes) << e.Name;
      EXPECT_EQ(installed.Mode, source.Mode) << e.Name;
      EXPECT_TRUE(SameTime(installed.Mtime, source.Mtime)) << e.Name;
      // A Move entry must be gone from the delivery; any other entry must still be there.
      EXPECT_EQ(fs::exists(delivery_ / e.Name), !e.Move) << e.Name;
    }
    EXPECT_EQ(Names(target), expected);
    // No ".setup-" staging folder may remain beside the target after a successful install.
    for (const std::string& name : Names(target.parent_path()))
      EXPECT_EQ(name.find(".setup-"), std::string::npos) << name;
    EXPECT_TRUE(ui_.Record.empty()) << ::testing::PrintToString(ui_.Record);
  }
}

// The first install moved zkvor away, so the second run stops at zkvor with exactly two messages.
// The installed files keep their contents, and the delivery keeps the same names.
TEST_F(Installer, ASecondRunAfterTheMovesFailsAtTheProgramAndChangesNothing) {
  const fs::path target = delivery_ / "PGM";
  ASSERT_EQ(Run(target).Result, InstallResult::Installed);
  const auto installed = Snapshot(target);
  const auto delivery = Snapshot(delivery_);
  EXPECT_EQ(Run(target).Result, InstallResult::Failed);
  EXPECT_EQ(ui_.Messages(), (std::vector<std::string>{
                                "ERROR in " + ShownPath(delivery_ / "zkvor") + " copy to " +
                                    ShownPath(target / "zkvor") + ": No such file or directory",
                                "File missing or other problem"}));
  EXPECT_EQ(Snapshot(target).size(), installed.size());
  for (auto& [name, info] : installed) EXPECT_EQ(Slurp(target / name), info.Bytes) << name;
  EXPECT_EQ(Names(delivery_), [&] {
    std::set<std::string> n;
    for (auto& [name, info] : delivery) n.insert(name);
    return n;
  }());
}

TEST_F(Installer, AnExistingInstallationIsReplacedOnlyAfterYesAndUserFilesAreKept) {
  const fs::path target = root_ / "PGM";
  ASSERT_EQ(Run(target).Result, InstallResult::Installed);
  ASSERT_TRUE(WriteFileAtomically(target / "StartUp.GRD", "my own settings"));
  ASSERT_TRUE(WriteFileAtomically(target / "IMMZKS.TXT", "MINE.ZKS\r\n"));
  // The installed README is newer than the delivered one.
  ASSERT_TRUE(WriteFileAtomically(target / "README.TXT", "edited later"));
  // The delivered README now has mtime 1600000002, older than the README just written, so the
  // question lists it as newer.
  MakeDelivery("22");
  const auto before = Snapshot(target);

  // Answering No cancels the run and leaves every installed file and the moved zkvor untouched.
  ui_.Answers = {Answer::No};
  InstallReport no = Run(target);
  EXPECT_EQ(no.Result, InstallResult::Cancelled);
  ASSERT_EQ(ui_.Record.size(), 1u);
  EXPECT_EQ(ui_.Record[0], "ask: ZELKOP is already installed in " + ShownPath(target) +
                               ". Replace its program files? These installed files are newer than the ones "
                               "delivered: README.TXT. -> No");
  for (auto& [name, info] : before) EXPECT_EQ(Slurp(target / name), info.Bytes) << name;
  EXPECT_TRUE(fs::exists(delivery_ / "zkvor"));

  ui_.Clear();
  ui_.Answers = {Answer::Yes};
  InstallReport yes = Run(target);
  ASSERT_EQ(yes.Result, InstallResult::Installed) << ::testing::PrintToString(ui_.Record);
  EXPECT_EQ(Slurp(target / "zkvor").substr(0, 16), "zkvor version 22");
  EXPECT_EQ(Slurp(target / "README.TXT"), "README.TXT version 22\n");
  EXPECT_EQ(Slurp(target / "StartUp.GRD"), "my own settings");
  // Files the user changed are kept, and the delivered copy is put beside them with ".new".
  // Unchanged ones are simply replaced.
  EXPECT_EQ(Slurp(target / "StartUp.GRD.new"), "StartUp.GRD version 22\n");
  EXPECT_EQ(Slurp(target / "IMMZKS.TXT"), "MINE.ZKS\r\n");
  EXPECT_EQ(Slurp(target / "IMMZKS.TXT.new"), "IMMZKS.TXT version 22\n");
  EXPECT_EQ(Slurp(target / "SinASQ.ZKS"), "SinASQ.ZKS version 22\n");  // unchanged by the user: replaced
  EXPECT_FALSE(fs::exists(target / "SinASQ.ZKS.new"));
  EXPECT_EQ(yes.Notes.size(), 2u);
  for (const std::string& name : Names(root_)) EXPECT_EQ(name.find(".setup-"), std::string::npos) << name;

  // Headless, the default loses nothing; --replace says yes.
  ScriptedUi quiet;
  ScopedUi scope(quiet);
  MakeDelivery("333");
  EXPECT_EQ(Run(target).Result, InstallResult::Cancelled);
  EXPECT_EQ(Run(target, true).Result, InstallResult::Installed);
  EXPECT_EQ(Slurp(target / "zkvor").substr(0, 17), "zkvor version 333");
}

TEST_F(Installer, AWriteFailureAtAnyStageLeavesTargetAndDeliveryAsTheyWere) {
  // Each write stage is tried against both a fresh and an already installed target. The trace
  // number is the stage times ten, plus one for an existing target.
  for (WriteStage stage : {WriteStage::Block, WriteStage::Sync, WriteStage::Close}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(static_cast<int>(stage) * 10 + existing);
      const fs::path target = root_ / (existing ? "old" : "new");
      fs::remove_all(target);
      MakeDelivery("1");
      if (existing) {
        ASSERT_EQ(Run(target).Result, InstallResult::Installed);
        MakeDelivery("4444");
      }
      const auto delivery = Snapshot(delivery_);
      const auto installed = Snapshot(target);
      // ENOSPC is injected only for Histog.GRD at the chosen stage; every other write succeeds.
      SetWriteFaultForTests([stage](WriteStage s, std::string_view file) {
        return s == stage && file == "Histog.GRD" ? ENOSPC : 0;
      });
      ui_.Clear();
      ui_.Answers = {Answer::Yes};
      EXPECT_EQ(Run(target).Result, InstallResult::Failed);
      // The hook is cleared before the ASSERTs, because an early return would skip this line.
      SetWriteFaultForTests(nullptr);
      ASSERT_EQ(ui_.Messages().size(), 2u);
      EXPECT_NE(ui_.Messages()[0].find("Histog.GRD: No space left on device"), std::string::npos);
      // A fresh target must not be created at all; an existing one must keep the same file count
      // and contents.
      EXPECT_EQ(fs::exists(target), existing);
      auto now = Snapshot(target);
      ASSERT_EQ(now.size(), installed.size());
      for (auto& [name, info] : installed) EXPECT_EQ(now.at(name).Bytes, info.Bytes) << name;
      auto d = Snapshot(delivery_);
      ASSERT_EQ(d.size(), delivery.size());
      for (auto& [name, info] : delivery) EXPECT_EQ(d.at(name).Bytes, info.Bytes) << name;
      for (const std::string& name : Names(root_)) EXPECT_EQ(name.find(".setup-"), std::string::npos) << name;
    }
  }
}

// Cancelling must leave no target and no staging folder, and zkvor must stay in the delivery.
TEST_F(Installer, ACancelInstallsNothingAndAKilledRunsStagingIsRemovedNextTime) {
  const fs::path target = root_ / "PGM";
  // After the second file, and in the middle of the first (70 KB, two blocks).
  for (int stopAt : {3, 1}) {
    // With stopAt 3, the callback returns true for calls 1 and 2 and false on the third; with 1,
    // it returns false on the first call.
    int calls = 0;
    EXPECT_EQ(Run(target, false, [&](const Progress&) { return ++calls < stopAt; }).Result,
              InstallResult::Cancelled);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(delivery_ / "zkvor"));
    for (const std::string& name : Names(root_)) EXPECT_EQ(name.find(".setup-"), std::string::npos) << name;
  }
  // A staging folder with contents, as a killed run would leave, must be removed by the next
  // successful run.
  fs::create_directories(root_ / ".PGM.setup-abc123" / "half");
  ASSERT_EQ(Run(target).Result, InstallResult::Installed);
  EXPECT_FALSE(fs::exists(root_ / ".PGM.setup-abc123"));
}

// The delivery must be refused whether given directly, through a symlink, or with "." and a
// trailing slash. rfind(..., 0) == 0 checks the message as a prefix.
TEST_F(Installer, TheDeliveryItselfIsRefusedAsTarget) {
  fs::create_symlink(delivery_, root_ / "link");
  for (const fs::path& target : {delivery_, root_ / "link", delivery_ / "." / ""}) {
    ui_.Clear();
    EXPECT_EQ(Run(target).Result, InstallResult::Failed);
    ASSERT_FALSE(ui_.Messages().empty());
    EXPECT_EQ(ui_.Messages()[0].rfind("The program folder may not be the installer's own folder", 0), 0u);
  }
  EXPECT_TRUE(fs::exists(delivery_ / "zkvor"));
  EXPECT_EQ(Slurp(delivery_ / "zkvor").substr(0, 15), "zkvor version 1");
}

// What a desktop reads back from Exec: the string escapes undone, "%%" as
// "%", and the one argument unquoted.
std::string ReadExecBack(const std::string& value) {
  // Three passes, in order. The first undoes backslash escapes, keeping a lone trailing backslash.
  // The second collapses "%%" to "%". The third strips the surrounding quotes and one more level
  // of backslash escapes. For example, "/x/100%% sure/zkvor" in quotes loses one % in the second
  // pass and its quotes in the third.
  std::string s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      s += value[++i];
      continue;
    }
    s += value[i];
  }
  std::string t;
  for (std::size_t i = 0; i < s.size(); ++i) {
    t += s[i];
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  if (t.empty() || t.front() != '"') return t;
  std::string arg;
  // The loop stops before the last character, which is taken to be the closing quote.
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == '\\') ++i;
    arg += t[i];
  }
  return arg;
}

TEST_F(Installer, ExecGivesBackTheExactPath) {
  const std::vector<std::string> paths = {
      "/opt/zk/zkvor", "/home/a b/PGM/zkvor", "/tmp/Übung/Графики/zkvor", "/x/\"q\"/zkvor",
      "/x/$HOME/`id`/zkvor", "/x/100% sure/zkvor", "/x/back\\slash/zkvor", "/" + std::string(140, 'd') + "/zkvor"};
  for (const std::string& p : paths) {
    auto exec = DesktopExecValue(p);
    ASSERT_TRUE(exec) << p;
    EXPECT_EQ(ReadExecBack(*exec), p) << *exec;
    // Every % in the Exec value must be doubled. A lone % at the very end makes at() throw, which
    // also fails the test.
    for (std::size_t i = 0; i < exec->size(); ++i)
      if ((*exec)[i] == '%') {
        EXPECT_EQ(exec->at(i + 1), '%') << *exec;
        ++i;
      }
  }
  // Invalid UTF-8 and a line break cannot be written into Exec, so no value is given for them.
  EXPECT_FALSE(DesktopExecValue("/x/\xff\xfe/zkvor"));
  EXPECT_FALSE(DesktopExecValue("/x/line\nbreak/zkvor"));
}

TEST_F(Installer, TheLauncherGoesToTheMenuAndAnExistingDesktop) {
  const fs::path program = root_ / "Мои программы" / "PGM";
  fs::create_directories(program);
  // With no desktop folder, only the menu launcher under XDG_DATA_HOME is written.
  LauncherReport none = CreateShortcut(program);  // no desktop folder yet
  ASSERT_TRUE(none.Ok) << none.Problem;
  ASSERT_EQ(none.Written.size(), 1u);
  EXPECT_EQ(none.Written[0], home_ / "data" / "applications" / "zkvor.desktop");

  fs::create_directories(home_ / "config");
  // The user-dirs.dirs line names a localized desktop through $HOME, which the launcher code must
  // expand.
  std::ofstream(home_ / "config" / "user-dirs.dirs") << "# localized\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch Ü\"\n";
  fs::create_directories(home_ / "Schreibtisch Ü");
  LauncherReport both = CreateShortcut(program);
  ASSERT_TRUE(both.Ok) << both.Problem;
  ASSERT_EQ(both.Written.size(), 2u);
  EXPECT_EQ(both.Written[1], home_ / "Schreibtisch Ü" / "zkvor.desktop");
  for (const fs::path& p : both.Written) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    const std::string text = Slurp(p);
    EXPECT_NE(text.find("\nExec=\"" + (program / "zkvor").string() + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + program.string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=ZKVOR\n"), std::string::npos);
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
      // Without errors, and without hints either.
      const fs::path remarks = root_ / "remarks";
      const std::string cmd = "desktop-file-validate '" + p.string() + "' >'" + remarks.string() + "' 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << text;
      EXPECT_EQ(Slurp(remarks), "") << text;
    } else {
      std::cout << "[  SKIPPED ] desktop-file-validate is not installed\n";
    }
  }

  // A desktop that is HOME itself gets no copy; without HOME there is no launcher.
  std::ofstream(home_ / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/\"\n";
  LauncherReport homeOnly = CreateShortcut(program);
  EXPECT_EQ(homeOnly.Written.size(), 1u);
  // A launcher that cannot be written is said so, never reported as created.
  ASSERT_TRUE(WriteFileAtomically(home_ / "not a folder", "x"));
  // XDG_DATA_HOME now points at a regular file, so no applications folder can be made below it.
  Setenv("XDG_DATA_HOME", (home_ / "not a folder").string());
  LauncherReport unwritable = CreateShortcut(program);
  EXPECT_FALSE(unwritable.Ok);
  EXPECT_NE(unwritable.Problem.find("could not be written"), std::string::npos) << unwritable.Problem;
  ::unsetenv("HOME");
  // HOME was saved by Setenv in SetUp, so TearDown restores it after this direct unsetenv.
  LauncherReport noHome = CreateShortcut(program);
  EXPECT_FALSE(noHome.Ok);
  EXPECT_EQ(noHome.Problem, "HOME is not set: no launcher was written");
}

TEST_F(Installer, TheCommandLineAnswersThroughItsExitStatus) {
  EXPECT_EQ(ParseCommandLine({"--bogus"}).Error, "Unknown argument: --bogus");
  EXPECT_TRUE(ParseCommandLine({"--install", "--help"}).Help);
  EXPECT_FALSE(ParseCommandLine({}).Any);
  // With no options, the run only says what it would do and where it would install, and exits with
  // 2.
  EXPECT_EQ(RunWithoutWindows(ParseCommandLine({}), delivery_, nullptr), 2);
  EXPECT_EQ(ui_.Messages().at(0), std::string(kStartSentence));
  EXPECT_EQ(ui_.Messages().at(1), "Program folder: " + ShownPath(delivery_ / "PGM"));

  const fs::path target = root_ / "chosen";
  // Starting with the flag already set stops the run before any block is copied, which also gives
  // 2.
  std::atomic<bool> interrupted{true};
  auto line = ParseCommandLine({"--install", "--folder", target.string(), "--launcher"});
  EXPECT_EQ(RunWithoutWindows(line, delivery_, &interrupted), 2);  // Ctrl-C before the first block
  EXPECT_FALSE(fs::exists(target));
  interrupted = false;
  ui_.Clear();
  EXPECT_EQ(RunWithoutWindows(line, delivery_, &interrupted), 0);
  ASSERT_EQ(ui_.Messages().size(), 2u);
  EXPECT_EQ(ui_.Messages()[0].rfind("Icon created\n", 0), 0u);
  EXPECT_EQ(ui_.Messages()[1], "Finished");
  EXPECT_TRUE(fs::exists(home_ / "data" / "applications" / "zkvor.desktop"));
  // The second install finds zkvor moved out of the delivery, fails, and exits with 1.
  EXPECT_EQ(RunWithoutWindows(line, delivery_, &interrupted), 1);  // the program was moved away
}

// The real zkvor-setup, started from the unpacked folder as a user starts it:
// a display that is named but does not answer (ssh without forwarding) is said
// in one line, and the run goes on without windows instead of Qt aborting.
class SetupProgram : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    // ZK_SETUP names the built setup program, which is copied in so that it runs from the
    // delivery, as a user would start it.
    fs::copy_file(ZK_SETUP, delivery_ / "zkvor-setup");
  }
  // Returns the exit status; stdout in out_, stderr in err_.
  int Run(const std::string& env, const std::string& args) {
    // stdin comes from /dev/null, so a prompt cannot wait for input. The paths are single-quoted
    // for the shell, and its output goes to files under the root.
    const std::string command = env + " '" + (delivery_ / "zkvor-setup").string() + "' " + args + " </dev/null >'" +
                                (root_ / "out").string() + "' 2>'" + (root_ / "err").string() + "'";
    const int raw = std::system(command.c_str());
    out_ = Slurp(root_ / "out");
    err_ = Slurp(root_ / "err");
    // A run ended by a signal, such as an abort, gives -1, which no exit status can produce.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string out_, err_;
};

TEST_F(SetupProgram, ADisplayThatDoesNotAnswerIsSaidAndTheRunGoesOnWithoutWindows) {
  // No Wayland socket exists in this runtime folder, so wayland-9 cannot answer.
  const std::string runtime = "XDG_RUNTIME_DIR='" + root_.string() + "'";  // no Wayland socket there
  struct Case {
    std::string Env, Said;
  } cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY", ""},
      {"env -u WAYLAND_DISPLAY DISPLAY=:9731", "The display cannot be reached (DISPLAY=:9731): running without windows\n"},
      {"env -u DISPLAY " + runtime + " WAYLAND_DISPLAY=wayland-9",
       "The display cannot be reached (WAYLAND_DISPLAY=wayland-9): running without windows\n"},
      {"env " + runtime + " WAYLAND_DISPLAY=wayland-9 DISPLAY=:9731",
       "The display cannot be reached (WAYLAND_DISPLAY=wayland-9, DISPLAY=:9731): running without windows\n"},
  };
  const auto before = Names(delivery_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Env);
    EXPECT_EQ(Run(c.Env, ""), 2);
    // After the display line, stderr holds the start sentence, the folder it would install into,
    // and the usage.
    EXPECT_EQ(err_, c.Said + std::string(kStartSentence) + "\nProgram folder: " +
                        ShownPath(delivery_ / "PGM") + "\n" + kUsage + "\n");
    EXPECT_EQ(out_, "");
    EXPECT_EQ(Names(delivery_), before);  // only said where it would install
  }
  // With options the display is not looked at: the install says nothing of it.
  const fs::path target = root_ / "chosen";
  // With options given, the display is never probed, so only "Finished" reaches stderr.
  EXPECT_EQ(Run("env -u WAYLAND_DISPLAY DISPLAY=:9731", "--install --folder '" + target.string() + "'"), 0) << err_;
  EXPECT_EQ(err_, "Finished\n");
  EXPECT_TRUE(fs::exists(target / "zkvor"));
}

TEST_F(SetupProgram, HelpPrintsTheUsageAndDoesNothing) {
  // Help wins even after --install: the usage goes to stdout, exit status is 0, and no program
  // folder is made.
  for (const char* args : {"--help", "--install --help"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run("env -u WAYLAND_DISPLAY DISPLAY=:9731", args), 0);
    EXPECT_EQ(out_, std::string(kUsage) + "\n");
    EXPECT_EQ(err_, "");
    EXPECT_FALSE(fs::exists(delivery_ / "PGM"));
  }
}

}  // namespace
}  // namespace zk::setup
