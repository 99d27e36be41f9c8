// zkvor started as another program starts it, without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_services.h"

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
    const std::string command = "cd '" + dir.string() + "' && " + env + " '" + ZK_ZKVOR + "' " + args +
                                " </dev/null >/dev/null 2>'" + (dir / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    err = ReadFileBytes(dir / "stderr").value_or("");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  void Script(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }

  fs::path dir;
  std::string err;
};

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

// The program ends with its script: reaching END (or the end of the text)
// names what it gives up in the same lines as @QUIT.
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
  // Saved or unchanged data is not named.
  Script("saved.zks", "WWCREATE(%1);\r\nWWUSELIMS(0,3);\r\nWWNEWDIFFSPECDIFF(A,1,1);\r\nWWCOLNAME(A,X,'','');\r\n"
                      "WWCOLSAVE(A);\r\nDWMAAF(1,1);\r\nEND\r\n");
  EXPECT_EQ(Run("saved"), 0);
  EXPECT_EQ(err, "");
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

}  // namespace
}  // namespace zk
