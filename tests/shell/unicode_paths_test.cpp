// Paths are the file system's bytes wherever they come from: the command line,
// %2, a script's own text. zkvor writes and reads the demo's files in folders
// named in Latin, Cyrillic and CJK letters and with blanks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_services.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// zkvor without a display in the folder, its arguments passed as they are (no
// shell between); the exit status, standard error in err.
int RunZkvor(const fs::path& cwd, const std::vector<std::string>& args, std::string& err) {
  const fs::path errFile = cwd / "stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(121);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv{const_cast<char*>(ZK_ZKVOR)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ZK_ZKVOR, argv.data());
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  err = ReadFileBytes(errFile).value_or("");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class UnicodePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zk_unicodeXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::copy_file(fs::path(ZK_EXAMPLES) / "Demo.ZKS", dir / "Demo.ZKS");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(UnicodePathsTest, TheDemosFilesAreWrittenAndReadInFoldersOfAnyName) {
  const char* const folders[] = {
      "D\xc3\xa4t\xc3\xa4",                          // Latin letters of Windows-1252
      "\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5",  // Cyrillic
      "\xe6\x95\xb0\xe6\x8d\xae",                      // CJK
      "two  blanks and a ' quote",
      "\xc3\x9cn\xc3\xaf \xd0\xb4 \xe6\x95\xb0",          // all of them
  };
  for (const std::string folder : folders) {
    SCOPED_TRACE(folder);
    fs::create_directory(dir / folder);
    std::string err;
    ASSERT_EQ(RunZkvor(dir, {"Demo", folder + "/demo"}, err), 0) << err;
    EXPECT_EQ(err, "");
    for (const char* ext : {".DSF", ".TXT", ".WKS", ".GRL", ".GRD"})
      EXPECT_TRUE(fs::is_regular_file(dir / folder / (std::string("demo") + ext))) << ext;

    // Read back by a script in a folder of such a name, through %2 and through
    // the folder written in the script's own text (its quote doubled).
    std::string quoted;
    for (char c : folder) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    const fs::path scripts = dir / ("Skr\xc3\xafpt " + folder);
    fs::create_directory(scripts);
    std::ofstream(scripts / "Read.ZKS", std::ios::binary)
        << "WWATTACH('%2/demo');\r\n@LOAD(D,'.RUN1.SINE');\r\nWWFILEREADTXT('" << quoted
        << "/demo',E);\r\nDWFILEOPEN('%2/demo');\r\nDWFILESAVE('" << quoted << "/again');\r\nGWFILELOAD('"
        << quoted << "/demo');\r\nWWFILEREADWKS('%2/demo');\r\nEND\r\n";
    ASSERT_EQ(RunZkvor(dir, {scripts.filename().string() + "/Read", folder}, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(ReadFileBytes(dir / folder / "again.GRL"), ReadFileBytes(dir / folder / "demo.GRL"));
  }
}

// A path that cannot be used is named in the message as program text: its
// Windows-1252 letters as they are.
TEST_F(UnicodePathsTest, AFailedPathIsShownAsTheProgramsText) {
  std::string err;
  EXPECT_EQ(RunZkvor(dir, {"Demo", "N\xc3\xb6pe/demo"}, err), 1);
  EXPECT_EQ(err.rfind("Error: Cannot create file \"N\xc3\xb6pe/demo.DSF\": No such file or directory\n", 0), 0u) << err;
  EXPECT_EQ(RunZkvor(dir, {"Skr\xc3\xafpt/S"}, err), 2);
  EXPECT_EQ(err, "Error: Cannot read the script \"Skr\xc3\xafpt/S.ZKS\": No such file or directory\n");

  // The line that says where the script stood shows the name as the message does.
  const std::pair<const char*, const char*> names[] = {
      {"D\xc3\xa4t", "D\xc3\xa4t"},                           // a Windows-1252 letter: itself
      {"\xd0\x9a\xd0\xb8\xd1\x80", "???"},                  // Cyrillic: one ? a letter
      {"\xe6\x95\xb0 \xe6\x8d\xae", "? ?"}};                  // CJK
  for (const auto& [name, shown] : names) {
    std::ofstream(dir / "A.ZKS", std::ios::binary) << "WWATTACH('" << name << "/x');\r\nEND\r\n";
    EXPECT_EQ(RunZkvor(dir, {"A"}, err), 1);
    EXPECT_EQ(err, std::string(shown) + "/x.DSF not found\nError...cannot continue:\nA.ZKS: line 1, column 1: WWATTACH('" +
                       shown + "/x')\nthere is no file " + shown + "/x.DSF\n");
  }
}

// A script that is no file says what it is.
TEST_F(UnicodePathsTest, AScriptThatIsNoFileSaysWhatItIs) {
  fs::create_directory(dir / "Folder.ZKS");
  ASSERT_EQ(::mkfifo((dir / "Pipe.ZKS").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "Device.ZKS").c_str()), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"Folder", "Is a folder"}, {"Pipe", "Is a FIFO"}, {"Device", "Is a device"}};
  for (const auto& [name, reason] : cases) {
    std::string err;
    EXPECT_EQ(RunZkvor(dir, {name}, err), 2) << name;
    EXPECT_EQ(err, std::string("Error: Cannot read the script \"") + name + ".ZKS\": " + reason + "\n");
  }
}

}  // namespace
}  // namespace zk
