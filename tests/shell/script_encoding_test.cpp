// A script written in UTF-8 reads as its author wrote it: its texts become the
// program's Windows-1252 where they are shown or drawn, its file names stay the
// bytes they are. Any other script is Windows-1252, as Windows wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_services.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "script_fixture.h"
#include "shell/batch_window.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

class ScriptEncodingTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    home = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(home);
    ScriptFixture::TearDown();
  }
  void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string Read(const fs::path& path) { return ReadFileBytes(path).value_or("<missing>"); }

  // Runs a script file as F8 and the command line load it, in a fresh program.
  std::string RunScriptFile(const std::string& bytes) {
    fs::current_path(home);
    ResetProgramState();
    CreateProgramWindows();
    ui.Clear();
    Write(dir / "S.ZKS", bytes);
    RunGuarded([&] { BatFrm->RunFile((dir / "S.ZKS").string()); });
    return Joined(ui.Record);
  }

  fs::path home;
};

// The same script in both encodings: its lines in program text, and the one
// text that Windows-1252 cannot hold, which the UTF-8 script writes in Cyrillic.
std::string TwinScript(bool utf8) {
  auto text = [utf8](std::string_view programText) { return utf8 ? Cp1252ToUtf8(programText) : std::string(programText); };
  return text("DWMAAF(1,1); @T('D\xE4t\xE4 folder \xC0\xC9\xCE\xF5\xFC \x80 ^\xE4');\r\n"
              "DWMAAF(1,2); @T(x^\xE4\xE9);\r\n"
              "DWMAAF(1,3); @T('") +
         (utf8 ? "\xD0\x9A\xD0\xB8\xD1\x80" : "???") +
         text("');\r\n"
              "DWFILESAVE('D\xE4t\xE4');\r\n"
              "@T('\xE4'); DWSETFONT('\xFC');\r\n");
}

TEST_F(ScriptEncodingTest, AUtf8ScriptAndAWindows1252ScriptGiveTheSamePageAndMessages) {
  const std::string utf8 = RunScriptFile(TwinScript(true));
  EXPECT_TRUE(BatFrm->ScriptUtf8);
  const std::string utf8Memo = BatFrm->Memo1Text;
  const std::string cp1252 = RunScriptFile(TwinScript(false));
  EXPECT_FALSE(BatFrm->ScriptUtf8);

  // The memo keeps each file's bytes; what it shows is the same text.
  EXPECT_EQ(utf8Memo, TwinScript(true));
  EXPECT_EQ(BatFrm->Memo1Text, TwinScript(false));
  EXPECT_EQ(Utf8ToCp1252(utf8Memo), BatFrm->Memo1Text);

  EXPECT_EQ(utf8, cp1252);
  const std::string where = "line 5, column 10: DWSETFONT('\xFC')\n";
  EXPECT_NE(cp1252.find(where), std::string::npos) << cp1252;
  EXPECT_NE(cp1252.find("parameter 1: \xFC is not a font code\n"), std::string::npos) << cp1252;

  // The page is the same; each file name is its script's own bytes.
  const std::string utf8Page = Read(dir / "D\xC3\xA4t\xC3\xA4.GRL");
  EXPECT_EQ(utf8Page.size(), Read(dir / "D\xE4t\xE4.GRL").size());
  EXPECT_TRUE(utf8Page == Read(dir / "D\xE4t\xE4.GRL"));
  EXPECT_GT(utf8Page.size(), 1000u);
}

// Each letter of a UTF-8 text is one character of the program's text (one
// glyph, one column, one character against a capacity); a letter that
// Windows-1252 lacks is "?".
TEST_F(ScriptEncodingTest, TextsOfAUtf8ScriptAreProgramText) {
  const std::string script =
      "WWSETDSDIR('.\xC3\xA4\xE2\x82\xAC\xD0\x96');\r\n"  // fails at once: no DSF
      "END\r\n";
  RunScriptFile(script);
  EXPECT_NE(Joined(ui.Record).find("WWSETDSDIR('.\xE4\x80?')"), std::string::npos) << Joined(ui.Record);

  // A text cut at its capacity is cut in letters, not in bytes.
  std::string letters;
  for (int i = 0; i < 40; ++i) letters += "\xC3\xA4";
  RunScriptFile("@SHIFT(B,A,'" + letters + "');\r\n");
  EXPECT_NE(Joined(ui.Record).find("parameter 3: " + std::string(35, '\xE4') + " is not a whole number"),
            std::string::npos)
      << Joined(ui.Record);
}

}  // namespace
}  // namespace zk
