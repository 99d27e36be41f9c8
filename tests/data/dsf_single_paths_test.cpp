// Paths that name one DSDir (the current one, the parent of a new DSDir or of a
// saved series) go through Find: "?" and "*" inside a name take the first match,
// a leading "&" and a name that begins with "*" are refused silently, and only
// an empty name and a second "*" after a leading one are syntax errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_test_env.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/report.h"

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;

enum class Outcome {
  Found,       // the DSDir `dir`
  Refused,     // silently
  Syntax,      // "Name syntax err"
  NoDSDir,     // nothing matches, or a series first: silent for the current
               // DSDir, "Path does not exist" for a parent
};

struct PathCase {
  const char* pattern;
  Outcome outcome;
  const char* dir;  // Found: the DSDir, by its stored names
};

const PathCase kCases[] = {
    {".?", Outcome::Found, ".A"},
    {"?", Outcome::Found, ".A"},  // relative to the root
    {".a*", Outcome::Found, ".A"},
    {".R*N1", Outcome::Found, ".RUN1"},  // "*" inside a name: one character
    {".R?N?", Outcome::Found, ".RUN1"},
    {".RUN?.DATA", Outcome::Found, ".RUN1.DATA"},
    {".?.*", Outcome::Refused, ""},
    {".*A", Outcome::Refused, ""},
    {"&.A", Outcome::Refused, ""},
    {"&", Outcome::Refused, ""},
    {".*A*", Outcome::Syntax, ""},
    {".A..B", Outcome::Syntax, ""},
    {".R?", Outcome::NoDSDir, ""},  // the series .R2 comes first
    {".A&", Outcome::NoDSDir, ""},  // the series .A.S1 comes first
    {".Z?", Outcome::NoDSDir, ""},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.pattern; }

class SinglePaths : public DsfTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    DsfTest::SetUp();
    Ui.RecordCursor = false;
    // .A, .A.S1, .RUN1, .RUN1.DATA and the series .R2, in that order.
    File = PathOf("w.DSF");
    CreateDSF(File);
    MakeDSDir(".A");
    Save(".A.S1");
    MakeDSDir(".RUN1");
    MakeDSDir(".RUN1.DATA");
    Save(".R2");
    ASSERT_FALSE(ErrorFlag);
    ASSERT_TRUE(Ui.Messages().empty());
    FreeSeries(Column());
    Before = Bytes(File);
  }
  void TearDown() override {
    ResetSeriesStore();
    DsfTest::TearDown();
  }

  static ColumnRecord& Column() { return ColumnTable[0]; }
  static void Save(const std::string& path) {
    if (!Column().StoreLink) NewSeries(Column(), "");
    PUTVAL(Column(), 0, 1.5);
    SaveColumnAsSeries(Column(), path);
  }
  static DsfDirEntry EntryAt(const std::string& path) { return LookUpDsfPath(path).Entry; }

  // The outcome of one operation: what it showed, and on failure that the file
  // is as it was and the reason line has something to say.
  void ExpectFailure(const Lines& messages) {
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Ui.Messages(), messages);
    EXPECT_EQ(Bytes(File), Before);
    EXPECT_FALSE(FailureCauseOrMessage().empty());
  }
  Lines Messages(bool parent) const {
    switch (GetParam().outcome) {
      case Outcome::Syntax: return {"Name syntax err"};
      case Outcome::NoDSDir: return parent ? Lines{"Path does not exist"} : Lines{};
      default: return {};
    }
  }

  std::filesystem::path File;
  std::string Before;
};

TEST_P(SinglePaths, SetCurrentDSDir) {
  const PathCase& c = GetParam();
  ClearFailureCause();
  SetCurrentDSDir(c.pattern);
  if (c.outcome == Outcome::Found) {
    EXPECT_FALSE(ErrorFlag);
    EXPECT_EQ(CurrentDSDirPath, c.dir);
    EXPECT_EQ(CurrentDSDirEntry, EntryAt(c.dir));
    EXPECT_TRUE(Ui.Messages().empty());
  } else {
    ExpectFailure(Messages(false));
    EXPECT_EQ(CurrentDSDirPath, "");
  }
}

TEST_P(SinglePaths, MakeDSDir) {
  const PathCase& c = GetParam();
  ClearFailureCause();
  MakeDSDir(c.pattern + std::string(".NEW"));
  if (c.outcome == Outcome::Found) {
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(Ui.Messages().empty());
    const DsfDirEntry made = EntryAt(c.dir + std::string(".NEW"));
    EXPECT_FALSE(made.IsFree());
    EXPECT_TRUE(made.IsDirectory());
  } else {
    ExpectFailure(Messages(true));
  }
}

TEST_P(SinglePaths, SaveColumnAsSeries) {
  const PathCase& c = GetParam();
  NewSeries(Column(), "");
  PUTVAL(Column(), 3, 7.0);
  ClearFailureCause();
  SaveColumnAsSeries(Column(), c.pattern + std::string(".S3"));
  if (c.outcome == Outcome::Found) {
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(Ui.Messages().empty());
    const std::string saved = c.dir + std::string(".S3");
    const DsfDirEntry entry = EntryAt(saved);
    ASSERT_FALSE(entry.IsFree());
    EXPECT_FALSE(entry.IsDirectory());
    // The column is tied to the series' own path, never to the pattern.
    EXPECT_EQ(Column().StoreLink->SeriesPath, saved);
    EXPECT_EQ(Column().StoreLink->HeaderRecord, entry.Record);
    FreeSeries(Column());
    LoadSeriesToColumn(Column(), saved);
    ASSERT_FALSE(ErrorFlag);
    EXPECT_EQ(GETVAL(Column(), 3), 7.0f);
  } else {
    ExpectFailure(Messages(true));
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, SinglePaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.pattern)) {
                             if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
                               name += ch;
                             else if (ch == '.')
                               name += "Dot";
                             else if (ch == '?')
                               name += "Any";
                             else if (ch == '*')
                               name += "Star";
                             else if (ch == '&')
                               name += "Amp";
                           }
                           return name;
                         });

}  // namespace
}  // namespace zk::test
