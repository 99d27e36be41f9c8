// Saves and reads as a user without the right to a file: nothing is replaced,
// the save fails with its own message and the reason follows on a line of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "graphics/image_export.h"
#include "platform/file_services.h"
#include "script_fixture.h"
#include "support/child_process.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing_support::RunInChild;

class FileRightsTest : public ScriptFixture {
 protected:
  // A page, a graph definition and a column to save.
  void GivenSomethingToSave() {
    Series(0, ".S.A", 0, 9);
    Given("DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE;");
  }
  static void Put(const fs::path& p, const std::string& bytes, mode_t mode, bool ownedByNobody) {
    ASSERT_TRUE(WriteFileAtomically(p, bytes));
    if (ownedByNobody) {
      ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  }
};

TEST_F(FileRightsTest, AsAnotherUserNoSaveReplacesAFileItMayNotWrite) {
  if (const auto why = testing_support::CannotBecomeNobody()) GTEST_SKIP() << *why;
  GivenSomethingToSave();
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  struct Case {
    const char* Extension;
    std::string Statement;  // %F is the file's name without its extension
    const char* Message;
  };
  const Case cases[] = {
      {".GRD", "GWFILESAVE('%F');", "File error"},
      {".GRL", "DWFILESAVE('%F');", "FILE ERROR"},
      {".TXT", "WWFILEWRITEHTXT('%F',A..A);", "File ERR"},
      {".WKS", "WWFILEWRITEWKS('%F');", "File ERR"},
      {".PCX", "", "FILE ERROR"},  // the image export has no statement
  };
  for (const Case& c : cases) {
    for (const bool own : {true, false}) {
      SCOPED_TRACE(std::string(c.Extension) + (own ? ", 0444 of its own" : ", root's 0644"));
      const fs::path file = dir / (std::string(own ? "own" : "roots") + c.Extension);
      Put(file, "kept", own ? 0444 : 0644, own);
      const auto run = RunInChild(
          [&] {
            ui.Clear();
            const std::string stem = file.parent_path() / file.stem();
            if (!c.Statement.empty()) {
              std::string statement = c.Statement;
              statement.replace(statement.find("%F"), 2, stem);
              Run(statement);
            } else {
              WritePagePCX(file);
            }
            return Joined(ui.Record);
          },
          {.AsNobody = true});
      ASSERT_EQ(run.Status, 0) << run.Output;
      EXPECT_EQ(run.Output.rfind(std::string("message: ") + c.Message + "\nnote: Permission denied: " +
                                     file.string() + "\n",
                                 0),
                0u)
          << run.Output;
      EXPECT_EQ(ReadFileBytes(file), "kept");
    }
  }
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << e.path();
}

// A DSF that cannot be read is not said to be missing.
TEST_F(FileRightsTest, AsAnotherUserAnUnreadableDsfSaysWhy) {
  if (const auto why = testing_support::CannotBecomeNobody()) GTEST_SKIP() << *why;
  Given("WWCREATE('" + File("closed") + "'); WWDETACH;");
  ASSERT_EQ(::chmod(File("closed.DSF").c_str(), 0600), 0);
  const auto run = RunInChild(
      [&] {
        ui.Clear();
        Run("WWATTACH('" + File("closed") + "');");
        Run("WWATTACH('" + File("missing") + "');");
        return Joined(ui.Messages()) + Joined(ui.Record);
      },
      {.AsNobody = true});
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("message: " + File("closed.DSF") + " cannot be opened\nnote: Permission denied: " +
                            File("closed.DSF") + "\n"),
            std::string::npos)
      << run.Output;
  EXPECT_NE(run.Output.find("message: " + File("missing.DSF") + " not found\nmessage: "), std::string::npos)
      << run.Output;
}

// Through a link the file it names is saved and the link stays; a folder in the
// way of a save is named for what it is.
TEST_F(FileRightsTest, SavesFollowLinksAndNameWhatStandsInTheWay) {
  GivenSomethingToSave();
  fs::create_directory(dir / "real");
  ASSERT_EQ(::symlink("real/page.GRL", File("page.GRL").c_str()), 0);
  Given("DWFILESAVE('" + File("page") + "');");
  EXPECT_TRUE(fs::is_symlink(File("page.GRL")));
  EXPECT_GT(fs::file_size(dir / "real" / "page.GRL"), 16000u);

  fs::create_directory(File("in the way.GRD"));
  EXPECT_FALSE(Run("GWFILESAVE('" + File("in the way") + "');"));
  EXPECT_EQ(ui.Record.at(0), "message: File error");
  EXPECT_EQ(ui.Record.at(1), "note: Is a folder: " + File("in the way.GRD"));
}

}  // namespace
}  // namespace zk
