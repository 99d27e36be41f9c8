// Statements whose path names one DSDir take wildcards as Find does: the first
// match, by its stored names.
#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/worksheet.h"
#include "platform/file_services.h"
#include "script_fixture.h"

namespace zk {
namespace {

// A DSF holding .A and .A.S1 (rows 0..3 of 1, 2, 3, 4), then .RUN1 and the
// series .R2.
class DSDirPatternsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Given("WWCREATE('" + File("w") + "');WWMKDSDIR('.A');WWUSELIMS(0,3);WWNEWDIFFSPECDIFF(A,1,1);"
          "WWCOLNAME(A,'.A.S1','','');WWCOLSAVE(A);WWMKDSDIR('.RUN1');WWCOLNAME(A,'.R2','','');WWCOLSAVE(A);"
          "WWCOLERASE(A);");
  }
  static bool IsSeries(const std::string& path) {
    const DsfPathLookup found = LookUpDsfPath(path);
    return !found.Entry.IsFree() && !found.Entry.IsDirectory();
  }
};

TEST_F(DSDirPatternsTest, TheFourStatementsOfTheDSDirRules) {
  Given("WWSETDSDIR('.?');");
  EXPECT_EQ(CurrentDSDirPath, ".A");
  EXPECT_EQ(WkFrm->DSDirLblCaption, ".A");
  Given("WWSETDSDIR('.');WWSETDSDIR('.A*');");
  EXPECT_EQ(CurrentDSDirPath, ".A");
  Given("WWSETDSDIR('.');WWMKDSDIR('.?.NEW');");
  const DsfPathLookup made = LookUpDsfPath(".A.NEW");
  EXPECT_TRUE(!made.Entry.IsFree() && made.Entry.IsDirectory());
  Given("@SERIESCOPY('.A.S1','.?.S3');@LOAD(B,'.A.S3');");
  ASSERT_TRUE(Col(1).StoreLink);
  EXPECT_EQ(Col(1).StoreLink->SeriesPath, ".A.S3");
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(Val(1, i), i + 1.0);
  EXPECT_TRUE(ui.Messages().empty());
}

// The copy's destination: the first match of its parent, or the statement
// fails with the reason and writes nothing.
TEST_F(DSDirPatternsTest, CopyDestinations) {
  struct Case {
    const char* destination;
    const char* written;  // empty: refused
    std::vector<std::string> messages;
    const char* reason;
  };
  const Case cases[] = {
      {".?.S3", ".A.S3", {}, ""},
      {"?.S3", ".A.S3", {}, ""},
      {".a*.S3", ".A.S3", {}, ""},
      {".R*N1.S3", ".RUN1.S3", {}, ""},  // "*" inside a name: one character
      {".R?N?.S3", ".RUN1.S3", {}, ""},
      {"&.A.S3", "", {}, "&.A: a path to one entry may not begin with \"&\""},
      {".*A.S3", "", {}, ".*A: a name in a path to one entry may not begin with \"*\" (*A)"},
      {".*A*.S3", "", {"Name syntax err"}, ".*A*: a name that begins with \"*\" may hold no second \"*\""},
      {".R?.S3", "", {"Path does not exist"}, ".R? matches the series .R2 first, not a DSDir"},
      {".Z?.S3", "", {"Path does not exist"}, "no DSDir matches .Z?"},
      {".A.S?", "", {"Name syntax err"}, "the name S? holds \"?\", which a stored name may not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    ui.Clear();
    const std::string before = ReadFileBytes(dir / "w.DSF").value_or("");
    const bool ok = Run(std::string("@SERIESCOPY('.A.S1','") + c.destination + "');");
    if (*c.written) {
      EXPECT_TRUE(ok) << Joined(ui.Messages());
      EXPECT_TRUE(IsSeries(c.written));
      continue;
    }
    EXPECT_FALSE(ok);
    std::vector<std::string> messages = c.messages;
    messages.push_back(kFailedLine);
    EXPECT_EQ(ui.Messages(), messages);
    EXPECT_EQ(ui.LastMessageLines().back(), c.reason);
    EXPECT_EQ(ReadFileBytes(dir / "w.DSF").value_or(""), before);
  }
  EXPECT_FALSE(IsSeries(".A.S?"));
}

// An entry whose path is longer than a path may be could never be named again:
// whatever would make one (a DSDir, a saved column, a copy) is refused alike,
// by the stored names the path ends up with, and writes nothing. One of 87
// characters is made and reached.
TEST_F(DSDirPatternsTest, NoEntryIsMadeBeyondTheLongestPath) {
  const std::string p(25, 'P'), q(25, 'Q'), r(25, 'R');
  // Down by relative steps, as a user goes.
  Given("WWMKDSDIR('." + p + "');WWSETDSDIR('" + p + "');WWMKDSDIR('" + q + "');WWSETDSDIR('" + q +
        "');WWMKDSDIR('" + r + "');WWSETDSDIR('" + r + "');");
  const std::string deep = "." + p + "." + q + "." + r;
  ASSERT_EQ(CurrentDSDirPath, deep);
  const std::string over = deep + ".SSSSSSSSS";  // 88 characters
  const std::string tooLong = over + " is longer than 87 characters";
  struct Case {
    std::string statement;
    std::vector<std::string> messages;  // before the failed line
    std::string reason;
  };
  const Case cases[] = {
      {"WWMKDSDIR('SSSSSSSSS');", {"Name syntax err"}, tooLong},
      {"WWMKDSDIR('.P*.Q*.R*.SSSSSSSSS');", {"Name syntax err"}, tooLong},
      {"@SERIESCOPY('.A.S1','SSSSSSSSS');", {"Name syntax err"}, tooLong},
      {"@SERIESCOPY('.A.S1','.P*.Q*.R*.SSSSSSSSS');", {"Name syntax err"}, tooLong},
      {"@SERIESCOPYNE('.A.S1','SSSSSSSSS');", {"Name syntax err"}, tooLong},
      {"@LOAD(B,'.A.S1');WWCOLNAME(B,'SSSSSSSSS','','');WWCOLSAVE(B);", {"Name syntax err"}, tooLong},
      // Given whole, such a path is refused as a text, never cut to another one.
      {"WWMKDSDIR('" + over + "');", {}, "parameter 1: a text of 88 characters, more than 87"},
      {"@SERIESCOPY('.A.S1','" + over + "');", {}, "parameter 2: a text of 88 characters, more than 87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ui.Clear();
    const std::string before = ReadFileBytes(dir / "w.DSF").value_or("");
    EXPECT_FALSE(Run(c.statement));
    std::vector<std::string> messages = c.messages;
    messages.push_back(kFailedLine);
    EXPECT_EQ(ui.Messages(), messages);
    EXPECT_EQ(ui.LastMessageLines().back(), c.reason);
    EXPECT_EQ(ReadFileBytes(dir / "w.DSF").value_or(""), before);
  }
  EXPECT_EQ(CurrentDSDirPath, deep);

  Given("WWMKDSDIR('SSSSSSSS');@SERIESCOPY('.A.S1','.P*.Q*.R*.TTTTTTTT');WWSETDSDIR('SSSSSSSS');");
  EXPECT_EQ(CurrentDSDirPath, deep + ".SSSSSSSS");
  EXPECT_TRUE(IsSeries(deep + ".TTTTTTTT"));
}

}  // namespace
}  // namespace zk
