// zkvor started as another program starts it, without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file_services.h"
#include "support/library_refusal.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zkrunXXXXXX";
    dir = fs::path(mkdtemp(pattern));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs zkvor in the folder; returns the exit status, stderr in err.
  int Run(const std::string& args, const std::string& env = "env -u DISPLAY -u WAYLAND_DISPLAY") {
    const std::string command = "cd '" + dir.string() + "' && " + env + " '" + program + "' " + args +
                                " </dev/null >/dev/null 2>'" + (dir / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    err = ReadFileBytes(dir / "stderr").value_or("");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  void Script(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }

  fs::path dir;
  std::string err;
  std::string program = ZK_ZKVOR;
};

// The program's folder is the real file's: started through a link in another
// folder, by an absolute name or a relative one, it loads the StartUp.GRD
// beside the file itself.
TEST_F(HeadlessRun, StartedThroughALinkItFindsItsOwnFolder) {
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "link");
  fs::copy_file(ZK_ZKVOR, dir / "real" / "zkvor");
  fs::create_symlink(dir / "real" / "zkvor", dir / "link" / "zkvor");
  Script("real/make.zks", "WWUSELIMS(0,3);\r\nWWNEWDIFFSPECDIFF(A,1,1);\r\nGWCURVENEWDEF(A,A,0,3);\r\n"
                          "GWFILESAVE(real/StartUp);\r\nEND\r\n");
  ASSERT_EQ(Run("real/make"), 0) << err;
  const std::optional<std::string> startUp = ReadFileBytes(dir / "real" / "STARTUP.GRD");
  ASSERT_TRUE(startUp);
  Script("save.zks", "GWFILESAVE(saved);\r\nEND\r\n");
  ASSERT_EQ(Run("save"), 0) << err;
  ASSERT_NE(ReadFileBytes(dir / "SAVED.GRD"), startUp);  // this build's own folder has none
  for (const std::string& started : {(dir / "link" / "zkvor").string(), std::string("link/zkvor")}) {
    SCOPED_TRACE(started);
    fs::remove(dir / "SAVED.GRD");
    program = started;
    ASSERT_EQ(Run("save"), 0) << err;
    EXPECT_EQ(ReadFileBytes(dir / "SAVED.GRD"), startUp);
  }
}

TEST_F(HeadlessRun, ExitStatusesAndWhatTheySay) {
  Script("ok.zks", "{ nothing to do }\r\n(* but end *)\r\nEND\r\n");
  EXPECT_EQ(Run("OK"), 0);
  EXPECT_EQ(err, "");

  Script("job.zks", "\r\n  XXNONE(%1);\r\nEND\r\n");
  EXPECT_EQ(Run("JOB A7"), 1);
  EXPECT_EQ(err, "Error...cannot continue:\nJOB.ZKS: line 2, column 3: XXNONE(\nXXNONE is not a command\n");

  EXPECT_EQ(Run("NOSUCH"), 2);
  EXPECT_NE(err.find("NOSUCH.ZKS"), std::string::npos) << err;
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;

  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(err, "No display and no script: nothing to run\n");
}

// The program ends with its script: reaching END (or the end of the text), or
// stopping at a failed statement, names what it gives up in the same lines as
// @QUIT.
TEST_F(HeadlessRun, TheEndNamesTheDiscardedDataAsQuitDoes) {
  const std::string changes =
      "WWUSELIMS(0,3);\r\nWWNEWDIFFSPECDIFF(A,1,1);\r\n@NEGATE(C,A);\r\nDWMAAF(1,1);\r\nDWMBAF(3,3);\r\n"
      "DWDRAWLINE;\r\nGWCURVENEWDEF(C,A,0,3);\r\n";
  const std::string named =
      "Script discarded unsaved data: columns A, C\n"
      "Script discarded unsaved data: the drawing\n"
      "Script discarded unsaved data: the graph definitions\n";
  for (const char* end : {"END\r\n", "", "@QUIT;\r\n"}) {
    SCOPED_TRACE(end);
    Script("job.zks", changes + end);
    EXPECT_EQ(Run("JOB"), 0);
    EXPECT_EQ(err, named);
  }
  Script("job.zks", changes + "XXNONE;\r\nEND\r\n");
  EXPECT_EQ(Run("JOB"), 1);
  EXPECT_EQ(err, "Error...cannot continue:\nJOB.ZKS: line 8, column 1: XXNONE;\nXXNONE is not a command\n" + named);
  // Saved or unchanged data is not named.
  Script("saved.zks", "WWCREATE(%1);\r\nWWUSELIMS(0,3);\r\nWWNEWDIFFSPECDIFF(A,1,1);\r\nWWCOLNAME(A,X,'','');\r\n"
                      "WWCOLSAVE(A);\r\nDWMAAF(1,1);\r\nEND\r\n");
  EXPECT_EQ(Run("saved"), 0);
  EXPECT_EQ(err, "");
}

// An editor that puts the UTF-8 mark before an old Windows-1252 script: the
// mark is dropped, the script runs as Windows-1252, and says so.
TEST_F(HeadlessRun, AScriptMarkedAsUtf8ButNotRunsAsWindows1252AndSaysSo) {
  Script("old.zks", "\xEF\xBB\xBFWWUSELIMS(1,10);\n{ M\xFCller }\nXXNONE('\xFC');\n");
  EXPECT_EQ(Run("OLD"), 1);
  EXPECT_EQ(err,
            "OLD.ZKS is marked as UTF-8 but line 2 is not UTF-8: read as Windows-1252\n"
            "Error...cannot continue:\nOLD.ZKS: line 3, column 1: XXNONE(\nXXNONE is not a command\n");
}

TEST_F(HeadlessRun, AnUnreachableDisplayRunsWithoutWindows) {
  Script("ok.zks", "END");
  EXPECT_EQ(Run("OK", "env -u WAYLAND_DISPLAY DISPLAY=:9731"), 0);
  EXPECT_EQ(err, "The display cannot be reached (DISPLAY=:9731): running without windows\n");
}

// Libraries a run maps, as the dynamic loader reports them (LD_DEBUG goes to stderr).
bool Loaded(const std::string& err, const std::string& library) {
  return err.find("file=" + library) != std::string::npos;
}

TEST_F(HeadlessRun, FontAndImageLibrariesAreLoadedOnlyWhenARunNeedsThem) {
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files";
  Script("stroke.zks", "DWMAAF(1,5);\r\n@T('stroke text');\r\nDWFILESAVE('stroke');\r\nEND\r\n");
  ASSERT_EQ(Run("STROKE", env), 0) << err;
  ASSERT_TRUE(Loaded(err, "libc.so")) << "the loader said nothing: " << err;
  for (const char* library : {"libfontconfig", "libfreetype", "libjpeg", "libpng", "libz.", "libexpat", "libQt"})
    EXPECT_FALSE(Loaded(err, library)) << library;

  Script("font.zks", "DWMAAF(1,5);\r\n@T('^FAsystem font');\r\nEND\r\n");
  ASSERT_EQ(Run("FONT", env), 0) << err;
  EXPECT_TRUE(Loaded(err, "libfontconfig"));
  EXPECT_TRUE(Loaded(err, "libfreetype"));
  EXPECT_FALSE(Loaded(err, "libjpeg"));
}

// A library that cannot be loaded, or lacks a function, fails the statement
// that needed it, and the line under the message names it: text in a Windows
// font (fontconfig, FreeType) and printing (libcups).
TEST_F(HeadlessRun, AStatementThatNeedsAMissingLibraryFailsNamingIt) {
  using testing_support::LibraryRefusalEnvironment;
  const std::string missing = " cannot be loaded: cannot open shared object file: No such file or directory";
  Script("font.zks", "DWMAAF(1,5);\r\n@T('^FAsystem font');\r\nDWFILESAVE('font');\r\nEND\r\n");
  const std::string fontFailure = "Error...cannot continue:\nFONT.ZKS: line 2, column 1: @T('^FAsystem font')\n";
  struct Case {
    const char* Refused;
    const char* Hollow;
    std::string Line;
  };
  const Case fonts[] = {
      {"libfontconfig", "", "libfontconfig.so.1" + missing},
      {"libfreetype", "", "libfreetype.so.6" + missing},
      {"libfontconfig:libfreetype", "", "libfontconfig.so.1" + missing + "; libfreetype.so.6" + missing},
      {"", "libfontconfig", "libfontconfig.so.1 has no function FcInitLoadConfigAndFonts"},
      {"", "libfreetype", "libfreetype.so.6 has no function FT_Init_FreeType"},
  };
  for (const Case& c : fonts) {
    SCOPED_TRACE(std::string(c.Refused) + "|" + c.Hollow);
    EXPECT_EQ(Run("FONT", LibraryRefusalEnvironment(c.Refused, c.Hollow)), 1);
    EXPECT_EQ(err, fontFailure + c.Line + "\n");
    // The run stopped there: the page was not saved as if it held the text.
    EXPECT_FALSE(fs::exists(dir / "font.GRL"));
  }

  Script("print.zks", "DWMAAF(1,5);\r\nDWDRAWRECT;\r\nDWPRINT;\r\nEND\r\n");
  const Case printing[] = {{"libcups", "", "libcups.so.2" + missing},
                           {"", "libcups", "libcups.so.2 has no function cupsGetDefault"}};
  for (const Case& c : printing) {
    SCOPED_TRACE(std::string(c.Refused) + "|" + c.Hollow);
    EXPECT_EQ(Run("PRINT", LibraryRefusalEnvironment(c.Refused, c.Hollow)), 1);
    EXPECT_EQ(err, "Printing failed: the printing system is not available\n" + c.Line +
                       "\nError...cannot continue:\nPRINT.ZKS: line 3, column 1: DWPRINT;\n" + c.Line +
                       "\nScript discarded unsaved data: the drawing\n");
  }

  // What does not need them runs as before: stroke text with all four refused.
  Script("stroke.zks", "DWMAAF(1,5);\r\n@T('stroke text');\r\nDWFILESAVE('stroke');\r\nEND\r\n");
  EXPECT_EQ(Run("STROKE", LibraryRefusalEnvironment("libfontconfig:libfreetype:libjpeg:libcups")), 0) << err;
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace zk
