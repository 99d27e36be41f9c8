// The Drawing window's JPEG export and Windows-font typing with their libraries
// refused (tests/support/graphics_probe.cpp under the refusing preload).
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file_services.h"
#include "support/library_refusal.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing_support::LibraryRefusalEnvironment;

class MissingLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zk_librariesXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // The probe's exit status; its standard error in err.
  int Probe(const std::string& env, const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && " + env + " '" + ZK_GRAPHICS_PROBE + "' " + args +
                                " </dev/null >/dev/null 2>'" + (dir / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    err = ReadFileBytes(dir / "stderr").value_or("");
    fs::remove(dir / "stderr");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir;
  std::string err;
};

const std::string kMissing = " cannot be loaded: cannot open shared object file: No such file or directory";
const std::string kJpeg = "libjpeg.so." + std::to_string(JPEG_LIB_VERSION);

// "FILE ERROR" as for any file that cannot be written, then the line that
// names the library; the old file stays as it was and nothing is left beside it.
TEST_F(MissingLibraries, AJpegExportWithoutLibjpegFailsNamingIt) {
  ASSERT_TRUE(WriteFileAtomically(dir / "page.jpg", "old"));
  const std::pair<std::string, std::string> cases[] = {
      {LibraryRefusalEnvironment("libjpeg"), kJpeg + kMissing},
      {LibraryRefusalEnvironment("", "libjpeg"), kJpeg + " has no function jpeg_std_error"}};
  for (const auto& [env, line] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Probe(env, "jpeg page.jpg"), 1);
    EXPECT_EQ(err, "FILE ERROR\n" + line + "\n");
    EXPECT_EQ(ReadFileBytes(dir / "page.jpg"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
  // The other libraries refused, JPEG is written as ever.
  EXPECT_EQ(Probe(LibraryRefusalEnvironment("libfontconfig:libfreetype:libcups"), "jpeg page.jpg"), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(ReadFileBytes(dir / "page.jpg").value_or("").substr(0, 2), "\xFF\xD8");
}

// Typed text draws nothing, and the person is told once in the run, not at
// every key.
TEST_F(MissingLibraries, TypingInAWindowsFontWithoutItsLibrariesSaysSoOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {LibraryRefusalEnvironment("libfontconfig"), "libfontconfig.so.1" + kMissing},
      {LibraryRefusalEnvironment("", "libfreetype"), "libfreetype.so.6 has no function FT_Init_FreeType"}};
  for (const auto& [env, line] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Probe(env, "type Hello"), 1);  // no dot on the page
    EXPECT_EQ(err, "Windows fonts cannot be drawn\n" + line + "\n");
  }
  if (Probe("env", "type Hello") != 0) GTEST_SKIP() << "no font draws here: " << err;
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace zk
