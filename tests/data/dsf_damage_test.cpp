// Files cut short and chains or slots that name what they should not: what the
// user sees through attach, listings, details, the tree, loads and saves, in
// both generations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/dsf_walk_env.h"
#include "platform/file_services.h"

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;

const std::string kFixing = "DSF file has been damaged, fixing it:";
const std::string kDamaged = "DSF file has been damaged";

// 1 root [K -> 2, D -> 6, S -> 7]   2 K header   3 K data   4 T header   5 T data
// 6 dir D [T -> 4]   7 S header (indices 0..92)   8, 9, 10 S data (values 1..93)
struct CutTree {
  DsfFixture F;
  explicit CutTree(bool older) : F(older) {
    F.Header(older ? "\\CUT" : "\\CUT.DSF", {2024, 1, 2, 3, 4});
    F.Dir(0, {{2, "K", 0}, {6, "D", 1}, {7, "S", 0}});
    F.Series({0, 2, 0, "", {}, 0}, {{1, 2, 3}});
    F.Series({0, 0, 0, "", {}, 0}, {{7}});
    F.Dir(0, {{4, "T", 0}});
    std::vector<std::vector<float>> chunks(3, std::vector<float>(31));
    for (int i = 0; i < 93; ++i) chunks[static_cast<std::size_t>(i / 31)][static_cast<std::size_t>(i % 31)] = static_cast<float>(i + 1);
    F.Series({0, 92, 0, "", {}, 0}, chunks);
  }
};

class DsfDamage : public DsfWalkBothTest {
 protected:
  // Writes the bytes and attaches them; the messages of the attach are kept.
  void AttachBytes(const std::string& bytes) {
    Path = Dir / "CUT.DSF";
    DsfFixture::WriteBytes(Path, bytes);
    AttachDSF(Path);
    ASSERT_FALSE(ErrorFlag);
  }

  // Takes the messages shown so far and clears them, with ErrorFlag.
  Lines Shown() {
    Lines out = Ui.Messages();
    Ui.Clear();
    ErrorFlag = false;
    return out;
  }

  Lines Listing(void (*list)(std::string_view)) {
    Log.ClearLog();
    list("&");
    return LogLines();
  }

  static Lines ChildNames(const DsfTreeNode& n) {
    Lines out;
    for (const DsfTreeNode& c : n.Children) out.push_back(c.Name);
    return out;
  }

  // The paths of the loaded columns, in column order.
  static Lines LoadedPaths() {
    Lines out;
    for (const ColumnRecord& c : ColumnTable)
      if (c.StoreLink) out.push_back(c.StoreLink->SeriesPath);
    return out;
  }

  static std::vector<float> Values(const ColumnRecord& c) {
    std::vector<float> out;
    const SeriesBounds b = GetSeriesBounds(c);
    for (int i = b.First; i <= b.Last; ++i) out.push_back(GETVAL(c, static_cast<std::int16_t>(i)));
    return out;
  }

  static const ColumnRecord* Loaded(const std::string& path) {
    for (const ColumnRecord& c : ColumnTable)
      if (c.StoreLink && c.StoreLink->SeriesPath == path) return &c;
    return nullptr;
  }

  // S's values: those of the records kept, missing (never 0) for those lost.
  static void ExpectSeriesS(const ColumnRecord* c, int keptRecords) {
    ASSERT_NE(c, nullptr);
    const SeriesBounds b = GetSeriesBounds(*c);
    ASSERT_EQ(b.First, 0);
    ASSERT_EQ(b.Last, 92);
    for (int i = 0; i <= 92; ++i) {
      const float v = GETVAL(*c, static_cast<std::int16_t>(i));
      if (i < 31 * keptRecords)
        EXPECT_EQ(v, static_cast<float>(i + 1)) << i;
      else
        EXPECT_TRUE(IsMissing(v)) << i << ": " << v;
    }
  }

  // A new series of two chunks saved as path.
  void SaveNew(const std::string& path) {
    ColumnRecord& c = ColumnTable[400];
    NewSeries(c, "");
    for (int i = 0; i < 40; ++i) PUTVAL(c, static_cast<std::int16_t>(i), 100.0 + i);
    SaveColumnAsSeries(c, path);
  }
};

TEST_P(DsfDamage, AFileCutInsideOrAfterADataRecordLoadsTheLostValuesAsMissing) {
  // S's second data record (9) cut inside and at its start: 9 and 10 are lost.
  for (const std::size_t cut : {9 * 128 + 40, 9 * 128}) {
    SCOPED_TRACE(cut);
    ResetSeriesStore();
    ResetDsfState();
    AttachBytes(CutTree(Older()).F.Bytes().substr(0, cut));
    EXPECT_EQ(Shown(), Lines{kFixing});
    EXPECT_EQ(RecordCount(), 10);  // S's chain still names 9; what 9 named is lost with it
    // Until something is written past the end, every attach finds the file short.
    DetachDSF();
    AttachDSF(Path);
    EXPECT_EQ(Shown(), Lines{kFixing});
    EXPECT_EQ(RecordCount(), 10);

    // Listings, details and the tree read no lost record.
    EXPECT_EQ(Listing(ListSeriesToLog), (Lines{"     .K", "     .D.T", "     .S"}));
    EXPECT_EQ(Listing(ShowSeriesDetails).size(), 3 * 13u);
    DsfTreeNode tree;
    FillDSFTreeView(true, tree);
    EXPECT_EQ(ChildNames(tree), (Lines{"K", "D", "S"}));
    EXPECT_TRUE(Shown().empty());

    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      LoadSeriesToColumns(0, "&");
      EXPECT_TRUE(ErrorFlag);
      EXPECT_EQ(Shown(), Lines{kDamaged});
      // The load stops after the damaged series, so N (after S) stays out.
      EXPECT_EQ(LoadedPaths(), (Lines{".K", ".D.T", ".S"}));
      ExpectSeriesS(Loaded(".S"), 1);
      if (pass == 1) break;

      // A new series goes after the lost records, which are padded on disk.
      SaveNew(".N");
      EXPECT_FALSE(ErrorFlag);
      EXPECT_TRUE(Shown().empty());
      const std::string bytes = FileBytes();
      ASSERT_EQ(bytes.size(), 13u * 128);
      EXPECT_EQ(bytes.substr(9 * 128, 128), std::string(128, '\xFF'));
      DetachDSF();
      ResetSeriesStore();
      AttachDSF(Path);
      EXPECT_TRUE(Shown().empty());  // the size agrees now; the loss is still there
    }
    LoadSeriesToColumn(ColumnTable[10], ".N");
    EXPECT_FALSE(ErrorFlag);
    EXPECT_EQ(Values(ColumnTable[10]).at(39), 139.0f);
  }
}

TEST_P(DsfDamage, AFileCutInsideADirectoryRecordShowsNoEntryOfIt) {
  // D's directory record (6) is cut; S (7..10) goes with it.
  AttachBytes(CutTree(Older()).F.Bytes().substr(0, 6 * 128 + 100));
  EXPECT_EQ(Shown(), Lines{kFixing});
  EXPECT_EQ(RecordCount(), 8);  // the root still names 7

  EXPECT_EQ(Listing(ListSeriesToLog), (Lines{"     .K", "     .S"}));
  EXPECT_EQ(Shown(), Lines{kDamaged});
  // K's details; S's header is lost.
  const Lines details = Listing(ShowSeriesDetails);
  EXPECT_EQ(details.size(), 13u);
  EXPECT_EQ(details[1], " .K");
  EXPECT_EQ(Shown(), Lines{kDamaged});
  DsfTreeNode tree;
  FillDSFTreeView(true, tree);
  EXPECT_EQ(ChildNames(tree), (Lines{"K", "D", "S"}));
  EXPECT_TRUE(tree.Children[1].Children.empty());
  EXPECT_EQ(Shown(), Lines{kDamaged});

  auto load = [&] {
    LoadSeriesToColumns(0, "&");
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Shown(), Lines{kDamaged});
    // The load stops at the damage, after K.
    EXPECT_EQ(LoadedPaths(), Lines{".K"});
  };
  load();
  // Nothing is filed into the lost DSDir; the root takes a new series.
  SaveNew(".D.N");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Shown(), Lines{kDamaged});
  SaveNew(".N");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Shown().empty());
  // Into T's records, which only the lost directory record named.
  EXPECT_EQ(LookUpDsfPath(".N").Entry.Record, 4);

  DetachDSF();
  ResetSeriesStore();
  AttachDSF(Path);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Listing(ListSeriesToLog), (Lines{"     .K", "     .S", "     .N"}));
  EXPECT_EQ(Shown(), Lines{kDamaged});
  load();
}

TEST_P(DsfDamage, ACutFileThatCannotBeWrittenReadsItsLostRecordsAsLost) {
  const auto bytes = CutTree(Older()).F.Bytes().substr(0, 9 * 128 + 40);
  Path = Dir / "CUT.DSF";
  DsfFixture::WriteBytes(Path, bytes);
  BinaryFile other;
  ASSERT_TRUE(other.Open(Path, BinaryFile::Mode::ReadWrite));
  ASSERT_TRUE(other.TryLock());
  AttachDSF(Path);
  EXPECT_TRUE(DsfReadOnly);
  EXPECT_EQ(Shown(), Lines{kFixing});
  LoadSeriesToColumns(0, "&");
  EXPECT_EQ(Shown(), Lines{kDamaged});
  ExpectSeriesS(Loaded(".S"), 1);
  EXPECT_EQ(FileBytes(), bytes);
}

TEST_P(DsfDamage, ASlotNamingRecordZeroIsDamageWhereverItIsRead) {
  WalkTree t(Older());
  t.F.SetDir(t.A, 0, {{t.X, "X", 0}, {0, "ZERO", 0}, {t.C, "C", 1}});
  Attach(t.F);
  const std::string before = FileBytes();

  EXPECT_EQ(Listing(ListSeriesToLog),
            (Lines{"     .A.X", "     .A.C.Y", "     .S1", "(dir).B", "     .Pressure"}));
  EXPECT_EQ(Shown(), Lines{kDamaged});
  DsfTreeNode tree;
  FillDSFTreeView(true, tree);
  EXPECT_EQ(ChildNames(tree.Children[0]), (Lines{"X", "C"}));
  EXPECT_EQ(Shown(), Lines{kDamaged});
  LoadSeriesToColumn(ColumnTable[0], ".A.ZERO");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Shown(), Lines{kDamaged});
  LoadSeriesToColumns(0, ".A.X");
  EXPECT_EQ(Shown(), Lines{kDamaged});
  EXPECT_EQ(Values(*Loaded(".A.X")), (std::vector<float>{1, 2, 3}));
  // The DSDir takes no new entry while the damaged one stays; erasing it is
  // the way out.
  SaveNew(".A.NEW");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Shown(), Lines{kDamaged});
  EXPECT_EQ(FileBytes(), before);
  EraseSeries(".A.ZERO");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Shown().empty());
  SaveNew(".A.NEW");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Shown().empty());
}

TEST_P(DsfDamage, ADataChainWhoseLastRecordLinksOnIsReportedAndMendedBySaving) {
  WalkTree base(Older());
  const int targets[] = {base.Y + 1, base.Y + 2, base.Root};  // chain's first, itself, a directory record
  for (const int target : targets) {
    SCOPED_TRACE(target);
    ResetSeriesStore();
    ResetDsfState();
    WalkTree t(Older());
    t.F.Link(t.Y + 2, target);
    Attach(t.F);
    LoadSeriesToColumn(ColumnTable[0], ".A.X");
    ColumnRecord& y = ColumnTable[1];
    LoadSeriesToColumn(y, ".A.C.Y");
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Shown(), Lines{kDamaged});
    const std::vector<float> values = Values(y);
    ASSERT_EQ(values.size(), 41u);
    EXPECT_EQ(values[30], 15.0f);
    EXPECT_EQ(values[40], -9.0f);
    SaveColumnAsSeries(y, ".A.C.Y");
    EXPECT_FALSE(ErrorFlag);
    LoadSeriesToColumn(y, ".A.C.Y");
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Values(y), values);
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, DsfDamage, ::testing::Bool(), GenerationName);

}  // namespace
}  // namespace zk::test
