/*
 * Checks how DSF files of both generations are attached, created, detached and grown with DSDirs,
 * and what damaged or shared files do. Each test builds a file with DsfFixture, writes it with Put
 * or PutBytes, attaches it and runs commands against the global attach state (AttachedDsfPath,
 * OldFormatFlag, DsfFile, CurrentDSDirPath, RecordCount). It then checks ErrorFlag, the queued Ui
 * messages and the exact bytes on disk. That state and the message queue carry over between steps
 * and loop cases, so tests clear Ui, and sometimes ErrorFlag, before the next check. Every refusal
 * is expected to leave the file byte for byte as it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_test_env.h"
#include "data/dsf_walk.h"
#include "data/report.h"
#include "platform/runtime_error.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::DsfFixture;
using test::DsfTest;
using test::FxSeries;
using test::FxSlot;

using Messages = std::vector<std::string>;

// A DSF with a DSDir A (holding series S2) and a series S1 in the root:
//   1 root [S1 -> 2, A -> 4]   2 header S1 -> 3   3 data   4 dir A [S2 -> 5]   5 header -> 6   6 data
DsfFixture SmallTree(bool older) {
  // Records are 128 bytes each; the header takes record 0, so SmallTree's six records give a file
  // of seven, the RecordCount several tests expect.
  DsfFixture f(older);
  // Each generation gets its own header name, so a check of DsfHeaderBuffer.FileName also shows
  // which generation was read.
  f.Header(older ? "SMALL" : "\\SMALL.DSF", {2020, 1, 2, 3, 4});
  // A slot is {record, name, kind}; kind 1 marks a DSDir, so A at record 4 is a directory and S1
  // at record 2 a series.
  f.Dir(0, {{2, "S1", 0}, {4, "A", 1}});
  f.Series(FxSeries{0, 2, 0, "one", {2021, 1, 1, 1, 1}, 0}, {{1, 2, 3}});
  f.Dir(0, {{5, "S2", 0}});
  f.Series(FxSeries{0, 0, 0, "two", {}, 2}, {{9}});
  return f;
}

class DsfFileTest : public DsfTest {
 protected:
  // Attaching must succeed; on failure the last message is shown. The queue is then cleared so
  // later message checks see only what follows the attach.
  void AttachOk(const fs::path& p) {
    AttachDSF(p);
    ASSERT_FALSE(ErrorFlag) << (Ui.Messages().empty() ? "" : Ui.Messages().back());
    Ui.Clear();
  }
};

// ---- attach ----

TEST_F(DsfFileTest, AttachesEitherGenerationWithoutChangingIt) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    const auto p = Put(older ? "old.dsf" : "new.dsf", SmallTree(older));
    const std::string before = Bytes(p);
    // A current DSDir left over from before the attach, so that the checks below show the attach
    // resets it to the root.
    CurrentDSDirPath = ".A";
    AttachDSF(p);
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(Ui.Messages().empty());
    EXPECT_EQ(OldFormatFlag, older);
    EXPECT_EQ(AttachedDsfPath, p);
    EXPECT_EQ(DsfFile.Path(), p);
    EXPECT_EQ(RecordCount(), 7);
    EXPECT_EQ(DsfHeaderBuffer.FileName, older ? "SMALL" : "\\SMALL.DSF");
    EXPECT_EQ(DsfHeaderBuffer.Created, (SaveStamp{2020, 1, 2, 3, 4}));
    EXPECT_EQ(CurrentDSDirPath, "");
    EXPECT_EQ(CurrentDSDirEntry, RootDirEntry);
    EXPECT_FALSE(DsfReadOnly);
    // Attaching an intact file reads it and writes nothing.
    EXPECT_EQ(Bytes(p), before);
  }
}

TEST_F(DsfFileTest, AFailedAttachKeepsTheDsfAttachedBeforeOfEitherGeneration) {
  struct Case {
    const char* what;
    std::string bytes;  // empty name: the file is missing
    const char* message;
  };
  // A thousand bytes of text span more than seven whole records, so size alone cannot be what
  // makes it "not a DSF".
  std::string text(1000, 'x');
  DsfFixture zeroRoot = DsfFixture::Current();
  zeroRoot.Header("\\Z", kNow);
  // A root record of all zeros has every slot naming record 0, which is no directory record.
  zeroRoot.Raw(DsfFixture::Record{});  // slots naming record 0: no directory record
  const Case cases[] = {
      {"missing", "", " not found"},
      {"empty file", std::string(), " is not a DSF"},
      {"three bytes", "abc", " is not a DSF"},
      {"no root record", std::string(200, '\0'), " is not a DSF"},
      {"a text file", text, " is not a DSF"},
      {"root record of zeros", zeroRoot.Bytes(), " is not a DSF"},
  };
  // Each bad file is tried after a good file of either generation, since the failed attach must
  // not disturb the generation flag.
  for (bool olderFirst : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (olderFirst ? " after older" : " after current"));
      const auto first = Put("first.dsf", SmallTree(olderFirst));
      AttachOk(first);
      const auto p = PathOf("other.dsf");
      // Removing the path first makes the "missing" case truly missing; every other case rewrites
      // it, the empty one as a zero-length file.
      fs::remove(p);
      if (std::string(c.what) != "missing") PutBytes("other.dsf", c.bytes);
      AttachDSF(p);
      EXPECT_TRUE(ErrorFlag);
      EXPECT_EQ(Ui.Messages(), Messages{ShownPath(p) + c.message});
      if (fs::exists(p)) {
        EXPECT_EQ(Bytes(p), c.bytes);
      }
      // After every failure the first file is still attached, open and readable, with its
      // generation flag and record count kept.
      EXPECT_EQ(AttachedDsfPath, first);
      EXPECT_EQ(OldFormatFlag, olderFirst);
      EXPECT_TRUE(DsfFile.IsOpen());
      EXPECT_EQ(RecordCount(), 7);
      // The old one still works.
      EXPECT_TRUE(LookUpDsfPath(".A.S2").Entry.Record == 5);
      Ui.Clear();
    }
  }
}

TEST_F(DsfFileTest, SwitchingBetweenGenerationsLeavesOnlyTheNewFileAttached) {
  const auto a = Put("a.dsf", SmallTree(false));
  const auto b = Put("b.dsf", SmallTree(true));
  AttachOk(a);
  AttachOk(b);
  EXPECT_TRUE(OldFormatFlag);
  EXPECT_EQ(DsfFile.Path(), b);
  AttachOk(a);
  EXPECT_FALSE(OldFormatFlag);
  EXPECT_EQ(DsfFile.Path(), a);
  // Attaching the same file again is no conflict with its own lock.
  AttachOk(a);
  // Re-attaching the same file does not make it read-only.
  EXPECT_FALSE(DsfReadOnly);
}

// Files of as many records as a generation can number, and of one more (sparse:
// only the first two records hold anything).
TEST_F(DsfFileTest, AFileOfMoreRecordsThanItsGenerationCanNumberIsRefused) {
  struct Case {
    bool older;
    std::uint64_t records;
    const char* cause;  // null: attached
  };
  // The boundary for each generation: 65535 records for the older, 2147483647 for the current; one
  // record more is refused.
  const Case cases[] = {
      {true, 65535, nullptr},
      {true, 65536, " is not a DSF: it has more than 65535 records, the most an older-generation DSF can number"},
      {false, (1ull << 31) - 1, nullptr},
      {false, 1ull << 31,
       " is not a DSF: it has more than 2147483647 records, the most a current-generation DSF can number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + (c.older ? " older" : " current"));
    DetachDSF();
    const auto p = Put("big.dsf", DsfFixture::Empty(c.older, "BIG"));
    std::error_code ec;
    // Growing the two-record empty file sparsely to c.records * 128 bytes, e.g. 65536 * 128 =
    // 8388608, without writing the records.
    fs::resize_file(p, c.records * 128, ec);
    if (ec) GTEST_SKIP() << "no sparse file of " << c.records << " records here: " << ec.message();
    // Clearing the stored cause, so the check below sees only what this attach set.
    ClearFailureCause();
    Ui.Clear();
    AttachDSF(p);
    if (c.cause) {
      EXPECT_TRUE(ErrorFlag);
      EXPECT_EQ(Ui.Messages(), Messages{ShownPath(p) + " is not a DSF"});
      EXPECT_EQ(FailureCauseOrMessage(), ShownPath(p) + c.cause);
      EXPECT_TRUE(AttachedDsfPath.empty());
    } else {
      EXPECT_FALSE(ErrorFlag);
      // An accepted file is reported as damaged and mended, since its size disagrees with the
      // record count Empty wrote.
      EXPECT_EQ(Ui.Messages(), Messages{std::string(kDsfDamageFixMessage)});
      EXPECT_EQ(static_cast<std::uint64_t>(RecordCount()), c.records);
    }
  }
}

TEST_F(DsfFileTest, TheDamageCheckMendsRecordCountOnDisk) {
  struct Case {
    bool older;
    std::int64_t stated;
  };
  // The stated counts are too high, too low, zero and negative, against seven records actually
  // present.
  for (const Case c : {Case{false, 9}, Case{false, 1}, Case{true, 9}, Case{true, 0}, Case{false, -4}}) {
    SCOPED_TRACE(std::to_string(c.stated) + (c.older ? " older" : " current"));
    DsfFixture f = SmallTree(c.older);
    f.SetRecordCount(c.stated);
    const auto p = Put("dmg.dsf", f);
    AttachDSF(p);
    EXPECT_FALSE(ErrorFlag);
    EXPECT_EQ(Ui.Messages(), Messages{"DSF file has been damaged, fixing it:"});
    EXPECT_EQ(RecordCount(), 7);
    // Dropping the forced count makes the fixture write its own count of 7, which gives the bytes
    // the mended file should have.
    f.SetRecordCount(std::nullopt);
    EXPECT_EQ(Bytes(p), f.Bytes());
    Ui.Clear();
  }
}

TEST_F(DsfFileTest, APartialLastRecordIsNoDamage) {
  DsfFixture f = SmallTree(false);
  // 7 * 128 + 50 bytes: the 50 extra bytes make no whole record, so the count stays 7.
  const auto p = PutBytes("part.dsf", f.Bytes() + std::string(50, 'p'));
  AttachOk(p);
  EXPECT_EQ(RecordCount(), 7);
  // The next record allocated is written over the partial one.
  MakeDSDir(".B");
  EXPECT_FALSE(ErrorFlag);
  // The new record is number 7, written at bytes 896 to 1023 over the 50 stray bytes, so the file
  // ends at 8 * 128 = 1024.
  EXPECT_EQ(fs::file_size(p), 8u * 128);
}

TEST_F(DsfFileTest, AFileCutShortKeepsTheRecordNumbersItsLinksStillName) {
  // Stated 7 records, only 5 left: DSDir A at 4 survives, its series at 5 is gone.
  DsfFixture f = SmallTree(false);
  // Keeping 640 bytes leaves records 0 to 4; A at record 4 still names S2's header at 5.
  std::string bytes = f.Bytes().substr(0, 5 * 128);
  const auto p = PutBytes("cut.dsf", bytes);
  AttachDSF(p);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Messages{"DSF file has been damaged, fixing it:"});
  // Record 5 is named by A's slot: new records must come after it. The file
  // itself is not grown: the lost record is no record of zeros.
  EXPECT_EQ(RecordCount(), 6);
  // Mending the count does not write the missing record.
  EXPECT_EQ(fs::file_size(p), 5u * 128);
  MakeDSDir(".NEW");
  EXPECT_FALSE(ErrorFlag);
  // The new DSDir skips the lost record 5 and takes record 6.
  EXPECT_EQ(LookUpDsfPath(".NEW").Entry.Record, 6);
  // Writing past the gap filled it with the padding that reads as lost.
  const std::string after = Bytes(p);
  // Writing record 6 first padded record 5, so the file grew to 7 * 128 bytes.
  ASSERT_EQ(after.size(), 7u * 128);
  EXPECT_EQ(after.substr(5 * 128, 128), std::string(128, '\xFF'));
}

// A link past the end in a file whose size agrees with RecordCount would name the
// records allocated next: nothing is allocated while it is reachable.
TEST_F(DsfFileTest, ALinkPastTheEndIsNeverTakenForANewRecord) {
  struct Case {
    const char* what;
    void (*spoil)(DsfFixture&);
  };
  // Each spoil makes a reachable link name a record at or past 7, the first one a new record would
  // take: a slot naming 9, A's next-record link naming 8, and S2's data record 6 linking on to 7.
  const Case cases[] = {
      {"slot", [](DsfFixture& f) { f.SetDir(4, 0, {{5, "S2", 0}, {9, "GHOST", 0}}); }},
      {"directory link", [](DsfFixture& f) { f.SetDir(4, 8, {{5, "S2", 0}}); }},
      {"data link", [](DsfFixture& f) { f.At(6)[0] = 7; }},
  };
  for (bool older : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (older ? " older" : " current"));
      DsfFixture f = SmallTree(older);
      c.spoil(f);
      const auto p = Put("ghost.dsf", f);
      AttachOk(p);
      const std::string before = Bytes(p);
      // MakeDSDir would allocate record 7, so it is refused with the damage message and the file
      // and count stay as they were.
      MakeDSDir(".NEW");
      EXPECT_TRUE(ErrorFlag);
      EXPECT_EQ(Ui.Messages(), Messages{"DSF file has been damaged"});
      EXPECT_EQ(Bytes(p), before);
      EXPECT_EQ(RecordCount(), 7);
      Ui.Clear();
      DetachDSF();
    }
  }
  // Once the damaged entry is erased (which allocates nothing), saving works again.
  DsfFixture f = SmallTree(false);
  // The ghost sits in the root this time, where RemoveDirEntry can reach it by name and kind.
  f.SetDir(1, 0, {{2, "S1", 0}, {4, "A", 1}, {9, "GHOST", 0}});
  AttachOk(Put("ghost2.dsf", f));
  MakeDSDir(".NEW");
  EXPECT_TRUE(ErrorFlag);
  ASSERT_TRUE(RemoveDirEntry(RootDirEntry, "GHOST", 0));
  Ui.Clear();
  MakeDSDir(".NEW");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  // With the ghost gone, the first new record is 7, the one the file's size names next.
  EXPECT_EQ(LookUpDsfPath(".NEW").Entry.Record, 7);
}

TEST_F(DsfFileTest, ALockedFileIsAttachedReadOnlyAndNeverWritten) {
  DsfFixture f = SmallTree(false);
  // The count of 3 against seven records is mended in memory; the file itself, held by another
  // program, is not rewritten.
  f.SetRecordCount(3);  // damaged, too: reported, but not mended on disk
  const auto p = Put("locked.dsf", f);
  // A second handle takes the lock first, so the attach finds the file in use.
  BinaryFile other;
  ASSERT_TRUE(other.Open(p, BinaryFile::Mode::ReadWrite));
  ASSERT_TRUE(other.TryLock());
  const std::string before = Bytes(p);
  AttachDSF(p);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(DsfReadOnly);
  EXPECT_EQ(RecordCount(), 7);
  EXPECT_EQ(LookUpDsfPath(".A.S2").Entry.Record, 5);
  MakeDSDir(".B");
  EXPECT_TRUE(ErrorFlag);
  // The attach's damage message is still queued, since Ui was not cleared; then the write is
  // refused.
  EXPECT_EQ(Ui.Messages(), (Messages{"DSF file has been damaged, fixing it:", "DSF is read-only or in use"}));
  EXPECT_EQ(Bytes(p), before);
}

// Directory records kept in memory never hide what another program wrote: kept
// across commands only while the file is ours, checked again when it has changed.
TEST_F(DsfFileTest, KeptDirectoryRecordsFollowChangesOnDisk) {
  // Rewrites the whole file with S1's root slot renamed; grow appends one zero record, so the
  // file's size changes as well.
  auto renameS1 = [](const fs::path& p, const char* name, bool grow) {
    DsfFixture f = SmallTree(false);
    f.SetDir(1, 0, {{2, name, 0}, {4, "A", 1}});
    std::string bytes = f.Bytes();
    if (grow) bytes += std::string(128, '\0');
    DsfFixture::WriteBytes(p, bytes);
  };
  // Another program holds the lock: we only read, it may write at any time.
  const auto p = Put("shared.dsf", SmallTree(false));
  {
    BinaryFile other;
    ASSERT_TRUE(other.Open(p, BinaryFile::Mode::ReadWrite));
    ASSERT_TRUE(other.TryLock());
    AttachOk(p);
    // The first lookup reads the root record; after another program renames S1, lookups return the
    // new name, so what was read before is not reused.
    EXPECT_EQ(FindSeriesEntry(".S1").Entry.Record, 2);
    renameS1(p, "T1", false);
    EXPECT_EQ(FindSeriesEntry(".T1").Entry.Record, 2);
    EXPECT_TRUE(FindSeriesEntry(".S1").Entry.IsFree());
  }
  // Ours, then grown by someone who ignored the lock.
  const auto q = Put("ours.dsf", SmallTree(false));
  AttachOk(q);
  EXPECT_FALSE(DsfReadOnly);
  EXPECT_EQ(FindSeriesEntry(".S1").Entry.Record, 2);
  // While the file is ours, another program grows it and renames S1; the next lookup still follows
  // the change on disk.
  renameS1(q, "U1", true);
  EXPECT_EQ(FindSeriesEntry(".U1").Entry.Record, 2);
  // And our own writes are seen at once.
  DetachDSF();
  const auto r = Put("again.dsf", SmallTree(false));
  AttachOk(r);
  // Our own MakeDSDir and RemoveDirEntry are visible to the very next lookup.
  EXPECT_TRUE(FindSeriesEntry(".NEW").Entry.IsFree());
  MakeDSDir(".NEW");
  EXPECT_EQ(FindSeriesEntry(".NEW").Entry.Record, 7);
  // Kind 1: NEW was made as a DSDir, and removal matches the kind as well as the name.
  ASSERT_TRUE(RemoveDirEntry(RootDirEntry, "NEW", 1));
  EXPECT_TRUE(FindSeriesEntry(".NEW").Entry.IsFree());
}

TEST_F(DsfFileTest, AReadOnlyFileIsAttachedReadOnly) {
  // Root ignores file permissions, so the read-only attach could not be seen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const auto p = Put("ro.dsf", SmallTree(true));
  // Owner-read only: the file can be opened for reading but not for writing.
  fs::permissions(p, fs::perms::owner_read);
  AttachOk(p);
  EXPECT_TRUE(DsfReadOnly);
  MakeDSDir(".B");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Messages{"DSF is read-only or in use"});
}

TEST_F(DsfFileTest, RecordsAppendedByAnotherProgramAreNotOverwritten) {
  const auto p = Put("shared.dsf", SmallTree(false));
  AttachOk(p);
  {
    // Appending one record the attached state does not count; the file's size now disagrees with
    // RecordCount.
    std::ofstream out(p, std::ios::binary | std::ios::app);
    out << std::string(128, 'o');
  }
  const std::string before = Bytes(p);
  MakeDSDir(".B");
  EXPECT_TRUE(ErrorFlag);
  // Writing would overwrite the record appended by another program, so the write is refused and
  // the bytes stay.
  EXPECT_EQ(Ui.Messages(), Messages{"DSF file has been changed by another program"});
  EXPECT_EQ(Bytes(p), before);
}

TEST_F(DsfFileTest, WritingTheHeaderChangesOnlyRecordCount) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    const DsfFixture f = SmallTree(older);
    std::string bytes = f.Bytes();
    bytes[older ? 6 : 8] = static_cast<char>(200);  // a damaged length byte of FileName
    bytes[90] = 0x5A;                                // a byte nobody interprets
    const auto p = PutBytes("h.dsf", bytes);
    AttachOk(p);
    MakeDSDir(".NEW");
    ASSERT_FALSE(ErrorFlag);
    // The header expected after the write is the damaged one read from disk with only the count
    // raised, so it is not rebuilt from parsed fields.
    std::string want = bytes.substr(0, 128);
    want[4] = 8;  // RecordCount 7 -> 8, in either generation's field at offset 4
    EXPECT_EQ(Bytes(p).substr(0, 128), want);
  }
}

// ---- create and detach ----

TEST_F(DsfFileTest, CreateWritesTheTwoRecordsOfANewDsf) {
  const auto old = Put("old.dsf", SmallTree(true));
  AttachOk(old);
  const auto p = PathOf("NEW.DSF");
  CreateDSF(p);
  EXPECT_FALSE(ErrorFlag);
  // The new file is always current-generation, even with an older DSF attached before. Its name
  // "\\NEW.DSF" comes from DsfFileNameFor on the path, and its stamp is kNow.
  EXPECT_EQ(Bytes(p), DsfFixture::Empty(false, "\\NEW.DSF", kNow).Bytes());
  EXPECT_FALSE(OldFormatFlag);
  EXPECT_EQ(AttachedDsfPath, p);
  EXPECT_EQ(RecordCount(), 2);
  EXPECT_EQ(CurrentDSDirPath, "");
  MakeDSDir(".D");
  EXPECT_FALSE(ErrorFlag);
  // The empty DSF has records 0 and 1; the new DSDir adds record 2, giving 3 * 128 bytes.
  EXPECT_EQ(fs::file_size(p), 3u * 128);
}

TEST_F(DsfFileTest, CreateRefusesAnythingThatExistsAndKeepsTheOldDsf) {
  const auto old = Put("old.dsf", SmallTree(false));
  const auto taken = Put("taken.dsf", DsfFixture::Empty(true, "X"));
  // A folder with the DSF's name is refused like an existing file.
  fs::create_directory(PathOf("folder.dsf"));
  for (const fs::path& p : {taken, PathOf("folder.dsf")}) {
    AttachOk(old);
    // A folder has no bytes to compare, so only a regular file is checked after the refusal.
    const std::string before = fs::is_regular_file(p) ? Bytes(p) : "";
    CreateDSF(p);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Ui.Messages(), Messages{"DSF already exists"});
    if (fs::is_regular_file(p)) {
      EXPECT_EQ(Bytes(p), before);
    }
    EXPECT_EQ(AttachedDsfPath, old);
    EXPECT_TRUE(DsfFile.IsOpen());
    Ui.Clear();
  }
}

TEST_F(DsfFileTest, AFailedCreateLeavesTheOldDsfAttached) {
  const auto old = Put("old.dsf", SmallTree(false));
  AttachOk(old);
  // A folder that does not exist raises RunTimeError rather than a queued message, and the old DSF
  // is still attached.
  EXPECT_THROW(CreateDSF(PathOf("no/such/folder/NEW.DSF")), RunTimeError);
  EXPECT_EQ(AttachedDsfPath, old);
  EXPECT_EQ(LookUpDsfPath(".A").Entry.Record, 4);
}

TEST(DsfFileNameFor, TakesTheBaseNameAfterEitherSeparator) {
  struct Case {
    const char* path;
    const char* name;
  };
  // A separator adds a leading backslash; either way the name is cut to 25 characters: 1 + 24
  // letters after a separator, 25 letters without one.
  const Case cases[] = {
      {"/home/user/data/NEW.DSF", "\\NEW.DSF"},
      {"C:\\DATA\\OLD.DSF", "\\OLD.DSF"},
      {"mixed/a\\b.dsf", "\\b.dsf"},
      {"PLAIN.DSF", "PLAIN.DSF"},
      {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZ.DSF", "\\ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.DSF", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
  };
  for (const auto& c : cases) EXPECT_EQ(DsfFileNameFor(c.path), c.name) << c.path;
}

TEST_F(DsfFileTest, DetachClosesTheFileAndKeepsTheRest) {
  AttachOk(Put("o.dsf", SmallTree(true)));
  CurrentDSDirPath = ".A";
  CurrentDSDirEntry = LookUpDsfPath(".A").Entry;
  DetachDSF();
  EXPECT_TRUE(AttachedDsfPath.empty());
  EXPECT_FALSE(DsfFile.IsOpen());
  // Detaching keeps the generation flag and the current DSDir; only the file and its path go.
  EXPECT_TRUE(OldFormatFlag);
  EXPECT_EQ(CurrentDSDirPath, ".A");
  EXPECT_EQ(CurrentDSDirEntry.Record, 4);
  DetachDSF();  // twice is harmless
  // With nothing attached, DSDir commands are refused with "No DSF attached".
  MakeDSDir(".B");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Messages{"No DSF attached"});
}

// ---- DSDirs ----

TEST_F(DsfFileTest, MakeDSDirWritesTheRecordsOfBothGenerations) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    const auto p = Put("m.dsf", DsfFixture::Empty(older));
    AttachOk(p);
    MakeDSDir(".Alpha");
    EXPECT_FALSE(ErrorFlag);
    // ALPHA matches Alpha, ignoring case, and the words after the space are dropped, so the new
    // DSDir is named Beta.
    MakeDSDir(".ALPHA.Beta extra words");
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(Ui.Messages().empty());
    // Expected layout: the root slot names Alpha at 2, record 2 holds Beta at 3, and record 3 is
    // an empty directory record.
    DsfFixture want = DsfFixture::Empty(older);
    want.SetDir(1, 0, {{2, "Alpha", 1}});
    want.Dir(0, {{3, "Beta", 1}});
    want.Dir(0);
    EXPECT_EQ(Bytes(p), want.Bytes());
    // The lookup ignores case; the canonical path keeps each name as stored.
    const DsfPathLookup found = LookUpDsfPath(".alpha.BETA");
    EXPECT_EQ(found.Entry, (DsfDirEntry{3, "Beta", 1}));
    EXPECT_EQ(found.CanonicalPath, ".Alpha.Beta");
  }
}

TEST_F(DsfFileTest, AFullDirectoryRecordGrowsTheChainBeforeTheNewDSDir) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    DsfFixture f(older);
    f.Header("\\F", kNow);
    // Four slots fill a directory record, so the root has no free slot left.
    f.Dir(0, {{2, "S1", 0}, {2, "S2", 0}, {2, "S3", 0}, {2, "S4", 0}});
    f.Series(FxSeries{}, {{}});
    const auto p = Put("full.dsf", f);
    AttachOk(p);
    MakeDSDir(".E");
    EXPECT_FALSE(ErrorFlag);
    DsfFixture want = f;
    // The root chain grows by record 4, linked from record 1; slot 0 of record 4 names E's new
    // directory record 5.
    want.Link(1, 4);
    want.Dir(0, {{5, "E", 1}});
    want.Dir(0);
    EXPECT_EQ(Bytes(p), want.Bytes());
    EXPECT_EQ(RecordCount(), 6);
    // The next one goes into the appended record's free slot 1.
    MakeDSDir(".F");
    // F takes slot 1 of record 4 and new record 6; the chain is not grown again.
    want.SetDir(4, 0, {{5, "E", 1}, {6, "F", 1}});
    want.Dir(0);
    EXPECT_EQ(Bytes(p), want.Bytes());
  }
}

TEST_F(DsfFileTest, AFreedSlotIsReusedAndKeepsTheTailOfItsOldName) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older" : "current");
    DsfFixture f(older);
    f.Header("\\R", kNow);
    f.Dir(0, {{2, "KEEP", 0}, {2, "LONGSERIES", 0}});
    f.Series(FxSeries{}, {{}});
    const auto p = Put("reuse.dsf", f);
    AttachOk(p);
    // A name in another case, or the same name with the directory kind, finds nothing to remove.
    EXPECT_FALSE(RemoveDirEntry(RootDirEntry, "longseries", 0));  // exact names only
    EXPECT_FALSE(RemoveDirEntry(RootDirEntry, "LONGSERIES", 1));  // and the same kind
    EXPECT_TRUE(RemoveDirEntry(RootDirEntry, "LONGSERIES", 0));
    DsfFixture want = f;
    // A removed slot gets record -1 but keeps its name bytes on disk.
    want.SetDir(1, 0, {{2, "KEEP", 0}, {-1, "LONGSERIES", 0}});
    EXPECT_EQ(Bytes(p), want.Bytes());
    // The freed slot 1 is taken before any new slot or record.
    MakeDSDir("AB");  // relative: the current DSDir is the root
    EXPECT_FALSE(ErrorFlag);
    // Slot 1: the new record, "AB" over the old name's first bytes, IsDir 1.
    auto& slot = want.At(1);
    // Slots are 31 bytes after the record's 4-byte link, so slot 1 starts at 35. The record number
    // takes 2 bytes in the older generation and 4 in the current, then one length byte, then the
    // name. The name space thus ends at byte 29 of the slot: 27 bytes for older names, 25 for
    // current ones.
    const std::size_t at = 4 + 31;
    if (older) {
      DsfFixture::Put16(slot, at, 4);
      slot[at + 2] = 2;
      slot[at + 3] = 'A';
      slot[at + 4] = 'B';
    } else {
      DsfFixture::Put32(slot, at, 4);
      slot[at + 4] = 2;
      slot[at + 5] = 'A';
      slot[at + 6] = 'B';
    }
    // Byte 30 of a slot holds its kind; 1 is a DSDir. The name bytes after "AB" keep the tail of
    // LONGSERIES.
    slot[at + 30] = 1;
    want.Dir(0);
    EXPECT_EQ(Bytes(p), want.Bytes());
  }
}

TEST_F(DsfFileTest, MakeDSDirRefusalsChangeNothing) {
  struct Case {
    std::string path;
    Messages messages;
  };
  // 26 characters are one more than a current-generation slot holds, so the name is refused, not
  // cut.
  const std::string name26(26, 'N');
  // Paths that are empty, end in a dot, hold wildcards or are blank are refused with no message;
  // paths through a missing DSDir or a series, names that already exist in any case, and bad names
  // each get their own message.
  const Case cases[] = {
      {"", {}},
      {".A.", {}},
      {".A.X*", {}},
      {".A.&", {}},
      {"  ", {}},
      {".NOPE.B", {"Path does not exist"}},
      {".S1.B", {"Path does not exist"}},
      {".A.S2.B", {"Path does not exist"}},
      {".S1", {"Directory already exists"}},
      {".a", {"Directory already exists"}},
      {".A.s2", {"Directory already exists"}},
      {"A more", {"Directory already exists"}},
      {".A." + name26, {"Name syntax err"}},
      {"&.A.B", {}},
      {".*A.B", {}},
      {".*A*.B", {"Name syntax err"}},
      {".A..B", {"Name syntax err"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.path + "\"");
    const auto p = Put("t.dsf", SmallTree(false));
    AttachOk(p);
    const std::string before = Bytes(p);
    MakeDSDir(c.path);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Ui.Messages(), c.messages);
    EXPECT_EQ(Bytes(p), before);
    EXPECT_EQ(RecordCount(), 7);
    Ui.Clear();
  }
}

TEST_F(DsfFileTest, OlderNamesOf27CharactersAreFoundAgain) {
  // 27 characters fill an older-generation name to its last byte.
  const std::string name27 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1";
  AttachOk(Put("o.dsf", DsfFixture::Empty(true, "O")));
  MakeDSDir("." + name27);
  EXPECT_FALSE(ErrorFlag);
  MakeDSDir("." + name27 + ".SUB");
  EXPECT_FALSE(ErrorFlag);
  // The sub-DSDir is found under the full 27-character name, so the name was stored uncut.
  EXPECT_EQ(LookUpDsfPath("." + name27 + ".sub").CanonicalPath, "." + name27 + ".SUB");
  MakeDSDir("." + name27);
  EXPECT_EQ(Ui.Messages(), Messages{"Directory already exists"});
}

TEST_F(DsfFileTest, RelativePathsStartAtTheCurrentDSDir) {
  const auto p = Put("rel.dsf", SmallTree(false));
  AttachOk(p);
  CurrentDSDirPath = ".A";
  CurrentDSDirEntry = LookUpDsfPath(".A").Entry;
  // Relative paths start at .A, so B lands at .A.B and B.C at .A.B.C.
  MakeDSDir("B");
  MakeDSDir("B.C");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  const DsfPathLookup c = LookUpDsfPath(".A.B.C");
  EXPECT_TRUE(c.Entry.IsDirectory());
  EXPECT_EQ(LookUpDsfPath("B.C").Entry, c.Entry);
  EXPECT_TRUE(IsDSDirEmpty(c.Entry));
  EXPECT_FALSE(IsDSDirEmpty(LookUpDsfPath(".A.B").Entry));
  // A completed path that would have to be cut is refused, not cut.
  CurrentDSDirPath = "." + std::string(85, 'Q');
  const DsfPathLookup tooLong = LookUpDsfPath("B");
  EXPECT_TRUE(tooLong.Failed);
  EXPECT_EQ(Ui.Messages(), Messages{"Name syntax err"});
}

TEST_F(DsfFileTest, ResolveParentDSDirSplitsOffTheLastName) {
  AttachOk(Put("p.dsf", SmallTree(false)));
  struct Case {
    const char* path;
    const char* name;
    std::int32_t parent;
    bool failed;
  };
  // The parent is the record of the DSDir above the last name: 1 for the root, 4 for A. A series
  // on the path fails, a trailing dot gives an empty name, and a 30-character name comes back as
  // its first 27.
  const Case cases[] = {
      {"X", "X", 1, false},         {".X", "X", 1, false},     {".A.X", "X", 4, false},
      {"A.X", "X", 4, false},       {".S1.X", "X", -1, true},  {".A.", "", 4, false},
      {".A.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0", 4, false},
  };
  for (const auto& c : cases) {
    const ParentDSDir r = ResolveParentDSDir(c.path);
    EXPECT_EQ(r.Failed, c.failed) << c.path;
    EXPECT_EQ(r.Name, c.name) << c.path;
    if (!c.failed) {
      EXPECT_EQ(r.Parent.Record, c.parent) << c.path;
    }
  }
}

TEST_F(DsfFileTest, AddDirEntryReturnsAnExistingEntryOfEitherKind) {
  AttachOk(Put("a.dsf", SmallTree(false)));
  // An existing entry is returned, not added, and its kind need not match the flag.
  const DirEntryAddition series = AddDirEntry(RootDirEntry, "s1", true);
  EXPECT_FALSE(series.Added);
  EXPECT_FALSE(series.Refused);
  EXPECT_EQ(series.Entry, (DsfDirEntry{2, "S1", 0}));
  const DirEntryAddition dir = AddDirEntry(RootDirEntry, "A", false);
  EXPECT_EQ(dir.Record, 4);
  EXPECT_TRUE(dir.Entry.IsDirectory());
  // A name with a wildcard is refused, and ErrorFlag is set.
  const DirEntryAddition refused = AddDirEntry(RootDirEntry, "X?", false);
  EXPECT_TRUE(refused.Refused);
  EXPECT_TRUE(ErrorFlag);
  // A new one is prepared, not yet written: its record is the caller's to give.
  const auto before = Bytes(AttachedDsfPath);
  // A new entry comes back marked Added with record -1, and nothing is written; the caller must
  // give it a record and write it.
  const DirEntryAddition fresh = AddDirEntry(RootDirEntry, "NEW", false);
  EXPECT_TRUE(fresh.Added);
  EXPECT_EQ(fresh.Entry.Name, "NEW");
  EXPECT_EQ(fresh.Record, -1);
  EXPECT_EQ(Bytes(AttachedDsfPath), before);
}

TEST_F(DsfFileTest, OlderGenerationRefusesToPassRecord65535) {
  for (std::int64_t count : {65533, 65534}) {
    // The root's chain holds every record, so none is free to be taken instead.
    DsfFixture f = DsfFixture::Empty(true, "FULL");
    // Records 2 to count-1 are empty directory records chained from the root, so the file has
    // count records and none is free.
    for (int n = 2; n < count; ++n) {
      f.Dir(0);
      f.Link(n - 1, n);
    }
    const auto p = Put("full.dsf", f);
    ASSERT_EQ(fs::file_size(p), static_cast<std::uintmax_t>(count) * 128);
    AttachOk(p);
    const std::string header = Bytes(p).substr(0, 256);
    MakeDSDir(".D");
    // With 65533 records the new DSDir takes record 65533 and the count becomes 65534. With 65534
    // records the next record is refused as "DSF full", leaving the header, root record and size
    // unchanged.
    if (count == 65533) {
      EXPECT_FALSE(ErrorFlag);
      EXPECT_EQ(RecordCount(), 65534);
    } else {
      EXPECT_TRUE(ErrorFlag);
      EXPECT_EQ(Ui.Messages(), Messages{"DSF full"});
      EXPECT_EQ(Bytes(p).substr(0, 256), header);
      EXPECT_EQ(fs::file_size(p), static_cast<std::uintmax_t>(count) * 128);
    }
    Ui.Clear();
  }
}

// ---- damaged trees ----

TEST_F(DsfFileTest, DamagedTreesAreReportedNeverFollowedBlindly) {
  struct Case {
    const char* what;
    std::vector<FxSlot> rootSlots;
    std::int64_t rootNext;
    const char* path;
  };
  // A DSDir naming its own record, one past the end, record 0 or a negative one, and a root chain
  // linking back to itself, each reached through the path given.
  const Case cases[] = {
      {"a DSDir inside itself", {{1, "LOOP", 1}}, 0, ".LOOP.X.Y"},
      {"a DSDir past the end", {{99, "FAR", 1}}, 0, ".FAR.X"},
      {"a DSDir at record 0", {{0, "ZERO", 1}, {2, "S", 0}}, 0, ".ZERO.X"},
      {"a negative DSDir", {{-7, "NEG", 1}}, 0, ".NEG.X"},
      {"a cyclic root chain", {{2, "S1", 0}, {2, "S2", 0}, {2, "S3", 0}, {2, "S4", 0}}, 1, ".NEW"},
  };
  for (bool older : {false, true}) {
    for (const auto& c : cases) {
      // In the older generation a "negative" record is the free slot 0xFFFF.
      if (older && c.rootSlots[0].Record < 0) continue;
      SCOPED_TRACE(std::string(c.what) + (older ? " older" : " current"));
      DsfFixture f(older);
      f.Header("\\D", kNow);
      std::vector<FxSlot> slots = c.rootSlots;
      // rootNext 1 makes the root record link back to itself in the cyclic case.
      f.Dir(c.rootNext, slots);
      f.Series(FxSeries{}, {{}});
      const auto p = Put("d.dsf", f);
      AttachDSF(p);
      // An attach that already finds the damage and refuses the file also passes, as long as the
      // message is the plain refusal.
      if (ErrorFlag) {
        // Refused at the door is fine too, as long as nothing was written.
        EXPECT_EQ(Ui.Messages(), Messages{ShownPath(p) + " is not a DSF"});
      } else {
        Ui.Clear();
        const std::string before = Bytes(p);
        MakeDSDir(c.path);
        EXPECT_TRUE(ErrorFlag);
        EXPECT_EQ(Ui.Messages(), Messages{"DSF file has been damaged"});
        EXPECT_EQ(Bytes(p), before);
      }
      Ui.Clear();
      ErrorFlag = false;
    }
  }
}

TEST_F(DsfFileTest, ADamagedDSDirIsNeverEmpty) {
  DsfFixture f = DsfFixture::Current();
  f.Header("\\E", kNow);
  f.Dir(0, {{2, "BAD", 1}});
  // BAD's directory record has no slots, but its link names record 77, past the end of the file.
  f.Dir(77);  // a free chain whose link leads nowhere
  AttachOk(Put("e.dsf", f));
  // Reading the damaged chain reports the damage and answers "not empty".
  EXPECT_FALSE(IsDSDirEmpty(DsfDirEntry{2, "BAD", 1}));
  EXPECT_EQ(Ui.Messages(), Messages{"DSF file has been damaged"});
}

}  // namespace
}  // namespace zk
