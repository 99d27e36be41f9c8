#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/dsf_walk_env.h"
#include "data/worksheet_display_hooks.h"
#include "platform/runtime_error.h"

namespace zk::test {
namespace {

using Lines = std::vector<std::string>;

FxStamp Now() { return {2024, 5, 6, 7, 8}; }  // the tests' clock

// A column with the given values from index `first` on.
ColumnRecord& Column(int n, int first, const std::vector<float>& values, const std::string& description = "") {
  ColumnRecord& c = ColumnTable[static_cast<std::size_t>(n)];
  NewSeries(c, description);
  for (std::size_t i = 0; i < values.size(); ++i) PUTVAL(c, static_cast<std::int16_t>(first + static_cast<int>(i)), values[i]);
  return c;
}

std::vector<float> Values(const ColumnRecord& c) {
  std::vector<float> out;
  const SeriesBounds b = GetSeriesBounds(c);
  for (int i = b.First; i <= b.Last; ++i) out.push_back(GETVAL(c, static_cast<std::int16_t>(i)));
  return out;
}

// 31-value slices of a column's values as a DSF data chain holds them.
std::vector<std::vector<float>> Chunks(const ColumnRecord& c) {
  std::vector<std::vector<float>> out;
  for (std::size_t k = 0; k < c.Chunks.Count(); ++k)
    out.emplace_back(c.Chunks.Values(k).begin(), c.Chunks.Values(k).end());
  return out;
}

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Transfer : public DsfWalkBothTest {};

TEST_P(Transfer, SaveNewGrowShrink) {
  DsfFixture expected = DsfFixture::Empty(Older());
  Attach(expected);
  ColumnRecord& c = Column(0, 0, {1, 2, 3}, "first\\second");
  SaveColumnAsSeries(c, " S  extra");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  EXPECT_FALSE(c.Modified);
  EXPECT_EQ(c.StoreLink->HeaderRecord, 2);
  EXPECT_EQ(c.StoreLink->SeriesPath, ".S");
  EXPECT_EQ(c.Header->LastSave, (SaveStamp{2024, 5, 6, 7, 8}));
  expected.SetDir(1, 0, {{2, "S", 0}});
  expected.SeriesHeader(3, {0, 2, 0, "first\\second", Now(), 0});
  expected.Data(0, {1, 2, 3});
  EXPECT_EQ(FileBytes(), expected.Bytes());

  // Grow to three chunks: the old chain is not written over. The new one is
  // appended, the header switches to it, and record 3 is free.
  PUTVAL(c, 70, 9);
  SaveColumnAsSeries(c, ".s");
  EXPECT_FALSE(ErrorFlag);
  expected.SetSeriesHeader(2, 4, {0, 70, 0, "first\\second", Now(), 0});
  const auto grown = Chunks(c);
  expected.Data(5, grown[0]);
  expected.Data(6, grown[1]);
  expected.Data(0, grown[2]);
  EXPECT_EQ(FileBytes(), expected.Bytes());

  // Shrink to one chunk: it goes into the free record 3; 4 to 6 are free now, and
  // the file does not grow.
  ColumnRecord& d = Column(1, 5, {4, 5}, "first\\second");
  SaveColumnAsSeries(d, ".S");
  expected.SetSeriesHeader(2, 3, {5, 6, 0, "first\\second", Now(), 0});
  expected.SetData(3, 0, Chunks(d)[0]);
  EXPECT_EQ(FileBytes(), expected.Bytes());

  // Grown again: into the free run 4..6.
  ColumnRecord& e = Column(2, 0, std::vector<float>(93, 2.5f), "first\\second");
  SaveColumnAsSeries(e, ".S");
  expected.SetSeriesHeader(2, 4, {0, 92, 0, "first\\second", Now(), 0});
  expected.SetData(4, 5, Chunks(e)[0]);
  expected.SetData(5, 6, Chunks(e)[1]);
  expected.SetData(6, 0, Chunks(e)[2]);
  EXPECT_EQ(FileBytes(), expected.Bytes());
  EXPECT_EQ(expected.Count(), 7);
}

TEST_P(Transfer, SaveWithoutValuesAndIntoAFullDSDir) {
  WalkTree t(Older());
  t.F.SetDir(t.Root2, 0, {{t.Pressure, "Pressure", 0}, {t.S1, "Q1", 0}, {t.S1, "Q2", 0}, {t.S1, "Q3", 0}});
  t.F.SetDir(t.Root, t.Root2, {{t.A, "A", 1}, {t.S1, "S1", 0}, {t.B, "B", 1}, {t.S1, "Q0", 0}});
  Attach(t.F);
  ColumnRecord& c = Column(0, 0, {});
  SaveColumnAsSeries(c, "NEW");
  EXPECT_FALSE(ErrorFlag);
  // Directory record, header, first data record, in that order.
  const int dir = t.F.Count();
  t.F.Link(t.Root2, dir);
  t.F.Dir(0, {{dir + 1, "NEW", 0}});
  t.F.SeriesHeader(dir + 2, {0, 0, -1, "", Now(), 0});
  t.F.Data(0, {});
  EXPECT_EQ(FileBytes(), t.F.Bytes());
}

TEST_P(Transfer, SaveRefusals) {
  WalkTree t(Older());
  Attach(t.F);
  const std::string before = FileBytes();
  ColumnRecord& c = Column(0, 0, {1});
  struct Case { const char* path; Lines messages; };
  const Case cases[] = {
      {".A", {".A is not a series"}},          // a DSDir of that name
      {".a.c", {".a.c is not a series"}},
      {".A.", {"Name syntax err"}},            // empty last name
      {".NOPE.X", {"Path does not exist"}},
      {".S1.X", {"Path does not exist"}},      // a series is no DSDir
      {".A.X*", {"Name syntax err"}},
      {".A..X", {"Name syntax err"}},
  };
  for (const auto& k : cases) {
    Ui.Clear();
    ErrorFlag = false;
    SaveColumnAsSeries(c, k.path);
    EXPECT_TRUE(ErrorFlag) << k.path;
    EXPECT_EQ(Ui.Messages(), k.messages) << k.path;
    EXPECT_EQ(FileBytes(), before) << k.path;
    EXPECT_TRUE(c.Modified) << k.path;
  }
  // A column without a series fails silently.
  Ui.Clear();
  SaveColumnAsSeries(ColumnTable[5], ".Q");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  // A relative path that completes beyond 87 characters.
  CurrentDSDirPath = "." + std::string(80, 'D');
  SaveColumnAsSeries(c, "ABCDEFGHIJ");
  EXPECT_TRUE(ErrorFlag);
  CurrentDSDirPath.clear();
  EXPECT_EQ(FileBytes(), before);
  DetachDSF();
  Ui.Clear();
  SaveColumnAsSeries(c, ".Q");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"No DSF attached"});
}

TEST_P(Transfer, NamesLongerThanASlotHolds) {
  Attach(DsfFixture::Empty(Older()));
  ColumnRecord& c = Column(0, 0, {1});
  const std::string name27(27, 'N');
  SaveColumnAsSeries(c, "." + name27);
  if (Older()) {
    // The older generation stores 27 characters: the name is found again.
    EXPECT_FALSE(ErrorFlag);
    EXPECT_EQ(FindSeriesEntry("." + name27).Entry.Record, 2);
  } else {
    // Stored cut to 25 it could never be found again.
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Ui.Messages(), Lines{"Name syntax err"});
    EXPECT_EQ(FileBytes(), DsfFixture::Empty(false).Bytes());
  }
}

TEST_P(Transfer, SaveWritesNoXLinkAndKeepsTheOneInMemory) {
  WalkTree t(Older());
  Attach(t.F);
  ColumnRecord& c = ColumnTable[0];
  LoadSeriesToColumn(c, ".A.C.Y");
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(c.Header->XLinkRecord, t.X);
  SaveColumnAsSeries(c, ".A.C.Y");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(c.Header->XLinkRecord, t.X);
  FxSeries y{0, 40, 0, "y\\second", Now(), 0};
  const int chain = t.F.Count();
  t.F.SetSeriesHeader(t.Y, chain, y);
  const auto chunks = Chunks(c);
  t.F.Data(chain + 1, chunks[0]);
  t.F.Data(0, chunks[1]);
  EXPECT_EQ(FileBytes(), t.F.Bytes());
}

TEST_P(Transfer, LoadByPath) {
  WalkTree t(Older());
  Attach(t.F);
  ColumnRecord& c = ColumnTable[3];
  LoadSeriesToColumn(c, ".a.c.y");
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(c.StoreLink->SeriesPath, ".a.c.y");
  EXPECT_EQ(c.StoreLink->HeaderRecord, t.Y);
  EXPECT_EQ(c.StoreLink->DsfName, Older() ? "\\W.DSF" : "\\WALK.DSF");
  EXPECT_EQ(c.StoreLink->DsfCreated, (SaveStamp{2024, 1, 2, 3, 4}));
  EXPECT_EQ(c.Header->Description, "y\\second");
  EXPECT_EQ(c.Header->LastSave, (SaveStamp{2024, 1, 2, 3, 6}));
  EXPECT_FALSE(c.Modified);
  const std::vector<float> v = Values(c);
  ASSERT_EQ(v.size(), 41u);
  EXPECT_EQ(v[30], 15.0f);
  EXPECT_EQ(v[40], -9.0f);
  // Loaded before its X: no live link, a warning, no error.
  EXPECT_EQ(c.XSeries, nullptr);
  EXPECT_EQ(Ui.Messages(), Lines{"Warning, x not avail for .a.c.y"});
  Ui.Clear();

  LoadSeriesToColumn(ColumnTable[4], "   .A.X");
  EXPECT_EQ(ColumnTable[4].StoreLink->SeriesPath, ".A.X");
  CurrentDSDirPath = ".A";
  LoadSeriesToColumn(ColumnTable[5], "X");
  EXPECT_EQ(ColumnTable[5].StoreLink->SeriesPath, ".A.X");
  // A wildcard leaves the series' own path in the column.
  LoadSeriesToColumn(ColumnTable[6], "?");
  EXPECT_EQ(ColumnTable[6].StoreLink->SeriesPath, ".A.X");
  LoadSeriesToColumn(ColumnTable[8], "C&");  // so does "anything below"
  EXPECT_EQ(ColumnTable[8].StoreLink->SeriesPath, ".A.C.Y");
  CurrentDSDirPath.clear();
  LoadSeriesToColumn(ColumnTable[7], ".Pressure");
  EXPECT_EQ(GetSeriesBounds(ColumnTable[7]).First, -5);
  EXPECT_EQ(ColumnTable[7].Header->BaseIndex, -31);
  EXPECT_TRUE(Ui.Messages().empty());

  for (const char* p : {".A", ".NOPE", "."}) {
    Ui.Clear();
    LoadSeriesToColumn(ColumnTable[9], p);
    EXPECT_TRUE(ErrorFlag) << p;
    EXPECT_EQ(Ui.Messages(), Lines{std::string(p) + " is not a series"}) << p;
    EXPECT_FALSE(ColumnTable[9].StoreLink) << p;
  }
  Ui.Clear();
  LoadSeriesToColumn(ColumnTable[9], "&.X");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
}

TEST_P(Transfer, LoadByPatternLinksXAndReusesColumns) {
  WalkTree t(Older());
  Attach(t.F);
  std::vector<int> refreshed, cleared;
  WorksheetDisplay.RefreshColumn = [&](int col) { refreshed.push_back(col); };
  WorksheetDisplay.ClearColumnDisplay = [&](int col) { cleared.push_back(col); };
  Column(1, 0, {5});  // in use: skipped
  LoadSeriesToColumns(0, "&");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  EXPECT_EQ(ColumnTable[0].StoreLink->SeriesPath, ".A.X");
  EXPECT_EQ(ColumnTable[2].StoreLink->SeriesPath, ".A.C.Y");
  EXPECT_EQ(ColumnTable[3].StoreLink->SeriesPath, ".S1");
  EXPECT_EQ(ColumnTable[4].StoreLink->SeriesPath, ".Pressure");
  EXPECT_EQ(ColumnTable[2].XSeries, &ColumnTable[0]);
  EXPECT_EQ(refreshed, (std::vector<int>{0, 2, 3, 4}));
  EXPECT_TRUE(cleared.empty());

  // Again, with a column named in another case: the same columns are filled.
  ColumnTable[0].StoreLink->SeriesPath = ".a.x";
  PUTVAL(ColumnTable[0], 0, 100);
  refreshed.clear();
  LoadSeriesToColumns(0, ".A&");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ColumnTable[0].Chunks.At(0), 1.0f);
  EXPECT_FALSE(ColumnTable[5].StoreLink);
  EXPECT_EQ(cleared, (std::vector<int>{0, 2}));
  EXPECT_EQ(refreshed, (std::vector<int>{0, 2}));
  WorksheetDisplay = {};
}

TEST_P(Transfer, LoadRunsOutOfColumns) {
  WalkTree t(Older());
  Attach(t.F);
  LoadSeriesToColumns(508, "&");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"LOAD ovflow"});
  EXPECT_EQ(ColumnTable[508].StoreLink->SeriesPath, ".A.X");
  EXPECT_EQ(ColumnTable[509].StoreLink->SeriesPath, ".A.C.Y");
}

TEST_P(Transfer, LoadWithoutXLinksNeitherWarnsNorLinks) {
  WalkTree t(Older());
  Attach(t.F);
  ColumnRecord& y = ColumnTable[3];
  LoadSeriesToColumn(y, ".A.C.Y", XLinkLoad::Ignore);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  EXPECT_EQ(y.XSeries, nullptr);
  EXPECT_EQ(Values(y).size(), 41u);
  // Its X loaded: still no link.
  LoadSeriesToColumn(ColumnTable[0], ".A.X");
  LoadSeriesToColumn(y, ".A.C.Y", XLinkLoad::Ignore);
  EXPECT_EQ(y.XSeries, nullptr);
  LoadSeriesToColumn(y, ".A.C.Y");
  EXPECT_EQ(y.XSeries, &ColumnTable[0]);
  EXPECT_TRUE(Ui.Messages().empty());
}

TEST_P(Transfer, DamagedSeriesAreNotInstalled) {
  WalkTree t(Older());
  t.F.SetSeriesHeader(t.X, t.X + 1, {0, 2, 31, "", {}, 0});  // FirstSlot out of range
  t.F.Link(t.Y + 1, 0);                                      // Y's chain one record short
  Attach(t.F);
  ColumnRecord& c = Column(0, 0, {42});
  LoadSeriesToColumn(c, ".A.X");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), Lines{"DSF file has been damaged"});
  EXPECT_EQ(Values(c), std::vector<float>{42});
  Ui.Clear();
  // A short chain is padded with missing values and reported.
  LoadSeriesToColumn(c, ".A.C.Y");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), (Lines{"DSF file has been damaged", "Warning, x not avail for .A.C.Y"}));
  ASSERT_EQ(c.Chunks.Count(), 2u);
  EXPECT_EQ(c.Chunks.At(30), 15.0f);
  EXPECT_TRUE(IsMissing(c.Chunks.At(31)));
}

TEST_P(Transfer, ASeriesWithoutValuesLoadsAsOneChunk) {
  WalkTree t(Older());
  t.F.SetSeriesHeader(t.Y, t.Y + 1, {0, 40, -1, "", {}, 0});
  Attach(t.F);
  LoadSeriesToColumn(ColumnTable[0], ".A.C.Y");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ColumnTable[0].Chunks.Count(), 1u);
  EXPECT_TRUE(SeriesLayoutValid(ColumnTable[0]));
}

TEST_P(Transfer, ReplaceWritesLoadedColumnsBack) {
  WalkTree t(Older());
  Attach(t.F);
  const std::string before = FileBytes();
  ReplaceLoadedSeries("&");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(FileBytes(), before);

  LoadSeriesToColumn(ColumnTable[0], ".A.X");
  PUTVAL(ColumnTable[0], 1, 20);
  ASSERT_TRUE(ColumnTable[0].Modified);
  ColumnTable[0].StoreLink->SeriesPath = ".a.X";
  ReplaceLoadedSeries(".A.?");
  EXPECT_FALSE(ErrorFlag);
  EXPECT_FALSE(ColumnTable[0].Modified);
  t.F.SetSeriesHeader(t.X, t.F.Count(), {0, 2, 0, "x values", Now(), 0});
  t.F.Data(0, {1, 20, 3});
  EXPECT_EQ(FileBytes(), t.F.Bytes());
}

// Older generation: the records of a new chain copy bytes 2 and 3 of the chain it
// replaces' first record. The column is loaded first, so its chunks come from the
// file with the old records' first bytes.
TEST_F(DsfWalkTest, OlderNewChainCopiesBytesTwoAndThreeOfTheOldOne) {
  DsfFixture f = DsfFixture::Empty(true);
  f.SetDir(1, 0, {{2, "S", 0}});
  f.SeriesHeader(3, {0, 40, 0, "old", {2020, 1, 1, 1, 1}, 0});
  f.Data(4, {1});
  f.Data(0, {2});
  f.At(3)[2] = 0x11;
  f.At(4)[2] = 0x22;
  f.At(4)[3] = 0x07;
  Attach(f);
  ColumnRecord& c = ColumnTable[0];
  LoadSeriesToColumn(c, ".S");
  ASSERT_FALSE(ErrorFlag);
  std::vector<float> values;
  for (int i = 0; i < 4 * 31; ++i) values.push_back(static_cast<float>(i));
  for (std::size_t i = 0; i < values.size(); ++i) PUTVAL(c, static_cast<std::int16_t>(i), values[i]);
  SaveColumnAsSeries(c, ".S");
  ASSERT_FALSE(ErrorFlag);

  auto slice = [&](int k) { return std::vector<float>(values.begin() + 31 * k, values.begin() + 31 * (k + 1)); };
  DsfFixture before = f;
  f.SetSeriesHeader(2, 5, {0, 123, 0, "old", Now(), 0});
  f.Data(6, slice(0));
  f.Data(7, slice(1));
  f.Data(8, slice(2));
  f.Data(0, slice(3));
  for (int n : {5, 6, 7, 8}) f.At(n)[2] = 0x11;
  // The old chain stays as it was, free.
  EXPECT_EQ(f.At(3), before.At(3));
  EXPECT_EQ(f.At(4), before.At(4));
  EXPECT_TRUE(FileBytes() == f.Bytes());
}

TEST_P(Transfer, ErasedSeriesLeaveTheirSlotAndRecordsToTheNextSave) {
  WalkTree t(Older());
  Attach(t.F);
  LoadSeriesToColumn(ColumnTable[0], ".A.X");
  EraseSeries("&.?");
  EXPECT_FALSE(ErrorFlag);
  t.F.SetDir(t.A, 0, {{-1, "X", 0}, {t.C, "C", 1}});
  t.F.SetDir(t.C, 0, {{-1, "Y", 0}});
  EXPECT_EQ(FileBytes(), t.F.Bytes());
  EXPECT_TRUE(ColumnTable[0].StoreLink);
  // The freed slot is reused, and so are the erased series' records, at once:
  // the new series' header and data go where Y's were. X's header is not taken
  // for a header: the column loaded from X still names it, and a load would link
  // an X series through it.
  SaveColumnAsSeries(ColumnTable[0], ".A.N");
  t.F.SetDir(t.A, 0, {{t.Y, "N", 0}, {t.C, "C", 1}});
  t.F.SetSeriesHeader(t.Y, t.Y + 1, {0, 2, 0, "x values", Now(), 0});
  t.F.SetData(t.Y + 1, 0, {1, 2, 3});
  EXPECT_EQ(FileBytes(), t.F.Bytes());
  Ui.Clear();
  EraseSeries(".A..N");
  EXPECT_TRUE(ErrorFlag);
}

// An erased X series' header is free, but while Y's X link names it no new series
// takes it for its header: Y would load with the new series as its X.
TEST_P(Transfer, ARecordThatAnXLinkNamesIsNoNewSeriesHeader) {
  DsfFixture f = DsfFixture::Empty(Older());
  Attach(f);
  SaveColumnAsSeries(Column(0, 0, {1, 2}), ".X");
  SaveColumnAsSeries(Column(1, 0, {3, 4}), ".Y");
  SetXSeriesLink(".X", ".Y");
  ASSERT_FALSE(ErrorFlag);
  const std::int32_t x = LookUpDsfPath(".X").Entry.Record;
  for (bool newRun : {false, true}) {
    if (newRun) {
      // The scan of a new run finds the link.
      SaveColumnAsSeries(Column(0, 0, {1, 2}), ".X");
      DetachDSF();
      AttachDSF(Path);
    }
    EraseSeries(".X");
    SaveColumnAsSeries(Column(2, 0, {5, 6}), ".N");
    ASSERT_FALSE(ErrorFlag);
    EXPECT_NE(LookUpDsfPath(".N").Entry.Record, x);
    while (UsedListHead) FreeSeries(*UsedListHead);
    LoadSeriesToColumns(0, "&");
    EXPECT_EQ(Ui.Messages(), Lines{"Warning, x not avail for .Y"}) << newRun;
    Ui.Clear();
    EraseSeries(".N");
  }
}

// The same for a column loaded from the erased series: it still names the header
// record, so a Y whose X link names the record would load with that column as its X.
TEST_P(Transfer, ARecordThatALoadedColumnNamesIsNoNewSeriesHeader) {
  DsfFixture f = DsfFixture::Empty(Older());
  Attach(f);
  SaveColumnAsSeries(Column(0, 0, {1, 2}), ".X");
  SaveColumnAsSeries(Column(1, 0, {3, 4}), ".Y");
  while (UsedListHead) FreeSeries(*UsedListHead);
  LoadSeriesToColumn(ColumnTable[0], ".X");
  ASSERT_FALSE(ErrorFlag);
  const std::int32_t x = ColumnTable[0].StoreLink->HeaderRecord;
  EraseSeries(".X");
  SaveColumnAsSeries(Column(2, 0, {5, 6}), ".N");
  ASSERT_FALSE(ErrorFlag);
  EXPECT_NE(LookUpDsfPath(".N").Entry.Record, x);
  SetXSeriesLink(".N", ".Y");
  LoadSeriesToColumn(ColumnTable[3], ".Y");
  // .N is not loaded: no column may pass for it.
  EXPECT_EQ(ColumnTable[3].XSeries, nullptr);
  EXPECT_EQ(Ui.Messages(), Lines{"Warning, x not avail for .Y"});
}

// Series saved one after another into one DSDir, with an erase and a save over an
// existing name between them: each step must leave the file as the walk of the
// DSDir's chain says, whatever was remembered from the steps before.
TEST_P(Transfer, SavesOneAfterAnotherIntoOneDSDir) {
  DsfFixture expected = DsfFixture::Empty(Older());
  Attach(expected);
  std::vector<int> dirs{1};  // the root's chain
  std::vector<std::vector<FxSlot>> slots(1);
  auto setDirs = [&] {
    for (std::size_t k = 0; k < dirs.size(); ++k)
      expected.SetDir(dirs[k], k + 1 < dirs.size() ? dirs[k + 1] : 0, slots[k]);
  };
  // headerAt: the free record its header takes, else appended; dataAt: where a
  // free record takes its data, else after its header (appended, -1).
  auto saveNew = [&](const std::string& name, float value, int headerAt = 0, int dataAt = 0) {
    ColumnRecord& c = Column(0, 0, {value});
    SaveColumnAsSeries(c, name);
    ASSERT_FALSE(ErrorFlag) << name;
    if (slots.back().size() == 4) {
      dirs.push_back(expected.Dir(0));
      slots.emplace_back();
    }
    // The first free slot in chain order, else the end of the last record.
    FxSlot* taken = nullptr;
    for (auto& rec : slots)
      for (auto& slot : rec)
        if (!taken && slot.Record == -1) taken = &slot;
    const int header = headerAt ? headerAt : expected.Count();
    if (taken)
      *taken = {header, name, 0};
    else
      slots.back().push_back({header, name, 0});
    if (headerAt && dataAt < 0) {
      expected.SetSeriesHeader(header, expected.Count(), {0, 0, 0, "", Now(), 0});
      expected.Data(0, {value});
    } else if (headerAt) {
      expected.SetSeriesHeader(header, header + 1, {0, 0, 0, "", Now(), 0});
      expected.SetData(header + 1, 0, {value});
    } else if (dataAt) {
      expected.SeriesHeader(dataAt, {0, 0, 0, "", Now(), 0});
      expected.SetData(dataAt, 0, {value});
    } else {
      expected.SeriesHeader(header + 1, {0, 0, 0, "", Now(), 0});
      expected.Data(0, {value});
    }
    setDirs();
    ASSERT_TRUE(FileBytes() == expected.Bytes()) << name;
  };
  for (int i = 0; i < 10; ++i) saveNew("S" + std::to_string(i), static_cast<float>(i));

  EraseSeries(".S5");
  ASSERT_FALSE(ErrorFlag);
  const int s5 = static_cast<int>(slots[1][1].Record);
  slots[1][1].Record = -1;
  setDirs();
  EXPECT_TRUE(FileBytes() == expected.Bytes());
  // Into the slot S5 had (a name as long: a slot keeps the rest of an old one),
  // and into its records, free since the erase.
  saveNew("Q5", 50, s5);

  // An existing name, in other case: no entry added, a new chain.
  ColumnRecord& c = Column(0, 0, {7});
  SaveColumnAsSeries(c, "s2");
  EXPECT_FALSE(ErrorFlag);
  const int s2 = static_cast<int>(slots[0][2].Record);
  expected.SetSeriesHeader(s2, expected.Count(), {0, 0, 0, "", Now(), 0});
  expected.Data(0, {7});
  EXPECT_TRUE(FileBytes() == expected.Bytes());
  // The chain s2 had is free: the next series' header goes there, a single free
  // record that no column or X link names, and its data after the end.
  saveNew("T", 60, s2 + 1, -1);
}

// A damaged file whose two chains run together: A is 3 -> 4 -> 7, B is 6 -> 4 -> 7.
// Replacing A frees record 3 only; what B still reaches is never reused.
TEST_P(Transfer, RecordsThatTwoChainsReachAreNeverFreed) {
  DsfFixture f = DsfFixture::Empty(Older());
  const FxSeries three{0, 92, 0, "", {}, 0};
  f.SetDir(1, 0, {{2, "A", 0}, {5, "B", 0}});
  f.SeriesHeader(3, three);
  f.Data(4, std::vector<float>(31, 1.0f));
  f.Data(7, std::vector<float>(31, 2.0f));
  f.SeriesHeader(6, three);
  f.Data(4, std::vector<float>(31, 5.0f));
  f.Data(0, std::vector<float>(31, 3.0f));
  Attach(f);
  SaveColumnAsSeries(Column(0, 0, std::vector<float>(93, 9.0f)), ".A");
  SaveColumnAsSeries(Column(1, 0, std::vector<float>(93, 8.0f)), ".C");
  ASSERT_FALSE(ErrorFlag);
  EXPECT_TRUE(Ui.Messages().empty());
  const std::string bytes = FileBytes();
  for (int shared : {4, 7})
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(shared) * 128, 128), f.Bytes().substr(static_cast<std::size_t>(shared) * 128, 128))
        << shared;
  LoadSeriesToColumn(ColumnTable[2], ".B");
  EXPECT_EQ(Values(ColumnTable[2]), (std::vector<float>(31, 5.0f) + std::vector<float>(31, 2.0f) + std::vector<float>(31, 3.0f)));
}

TEST_P(Transfer, SetXSeriesLink) {
  WalkTree t(Older());
  Attach(t.F);
  SetXSeriesLink(".S1", ".A&");
  EXPECT_FALSE(ErrorFlag);
  t.F.SetSeriesHeader(t.X, t.X + 1, {0, 2, 0, "x values", {2024, 1, 2, 3, 5}, t.S1});
  t.F.SetSeriesHeader(t.Y, t.Y + 1, {0, 40, 0, "y\\second", {2024, 1, 2, 3, 6}, t.S1});
  EXPECT_EQ(FileBytes(), t.F.Bytes());
  // X loaded first links the Y series on load.
  LoadSeriesToColumns(0, "&.S1");
  LoadSeriesToColumns(0, ".A.&");
  EXPECT_EQ(ColumnTable[1].XSeries, &ColumnTable[0]);
  EXPECT_EQ(ColumnTable[2].XSeries, &ColumnTable[0]);
  EXPECT_TRUE(Ui.Messages().empty());

  SetXSeriesLink("", ".A.X");
  t.F.SetSeriesHeader(t.X, t.X + 1, {0, 2, 0, "x values", {2024, 1, 2, 3, 5}, 0});
  EXPECT_EQ(FileBytes(), t.F.Bytes());

  for (const char* x : {".A", ".", ".NOPE", "&.S1"}) {
    Ui.Clear();
    SetXSeriesLink(x, ".A.X");
    EXPECT_TRUE(ErrorFlag) << x;
    EXPECT_EQ(Ui.Messages(), Lines{"X series missing"}) << x;
  }
  Ui.Clear();
  SetXSeriesLink(".S1", ".A..X");
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(Ui.Messages(), (Lines{"Name syntax err", "Y series name error"}));
  Ui.Clear();
  SetXSeriesLink(".S1", ".NONE");  // nothing matches: no failure
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(FileBytes(), t.F.Bytes());
}

TEST_P(Transfer, SaveIntoAnotherDsfClearsTheLoadedIdentity) {
  WalkTree t(Older());
  Attach(t.F);
  ColumnRecord& c = ColumnTable[0];
  LoadSeriesToColumn(c, ".A.X");
  SaveColumnAsSeries(c, ".A.X");
  EXPECT_EQ(c.StoreLink->DsfName, Older() ? "\\W.DSF" : "\\WALK.DSF");
  Attach(DsfFixture::Empty(Older(), "\\OTHER.DSF"), "O.DSF");
  SaveColumnAsSeries(c, ".X");
  EXPECT_EQ(c.StoreLink->HeaderRecord, 2);
  EXPECT_EQ(c.StoreLink->DsfName, "");
  EXPECT_EQ(c.StoreLink->DsfCreated, SaveStamp{});
}

// Random series, saved and loaded back bit for bit.
TEST_P(Transfer, RoundTripOfRandomSeries) {
  Attach(DsfFixture::Empty(Older()));
  MakeDSDir(".D");
  std::mt19937 rng(7);
  constexpr int kColumns = 40;
  for (int n = 0; n < kColumns; ++n) {
    ColumnRecord& c = ColumnTable[static_cast<std::size_t>(n)];
    NewSeries(c, n % 3 ? "desc " + std::to_string(n) + "\\two" : std::string(108, 'd'));
    const int first = static_cast<int>(rng() % 800) - 400;
    const int count = n == 0 ? 0 : static_cast<int>(rng() % 300);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t bits = rng();
      float v = std::bit_cast<float>(bits);
      if (!std::isfinite(v) || rng() % 5 == 0) v = MissingValue;
      PUTVAL(c, static_cast<std::int16_t>(first + i), v);
    }
    SaveColumnAsSeries(c, (n % 2 ? ".D.R" : ".R") + std::to_string(n));
    ASSERT_FALSE(ErrorFlag) << n;
  }
  std::vector<SeriesHeader> headers;
  std::vector<std::vector<SeriesChunk>> chains;
  for (int n = 0; n < kColumns; ++n) {
    headers.push_back(*ColumnTable[static_cast<std::size_t>(n)].Header);
    chains.push_back(ColumnTable[static_cast<std::size_t>(n)].Chunks.ToVector());
  }
  // Reattach the file, then load everything back into fresh columns.
  ResetSeriesStore();
  AttachDSF(Path);
  ASSERT_FALSE(ErrorFlag);
  LoadSeriesToColumns(0, "&");
  ASSERT_FALSE(ErrorFlag);
  for (ColumnRecord* r = UsedListHead; r; r = r->Next) EXPECT_TRUE(SeriesLayoutValid(*r));
  for (int n = 0; n < kColumns; ++n) {
    const std::string path = (n % 2 ? ".D.R" : ".R") + std::to_string(n);
    ColumnRecord* c = nullptr;
    for (ColumnRecord* r = UsedListHead; r; r = r->Next)
      if (r->StoreLink->SeriesPath == path) c = r;
    ASSERT_NE(c, nullptr) << path;
    const SeriesHeader& h = headers[static_cast<std::size_t>(n)];
    EXPECT_EQ(c->Header->BaseIndex, h.BaseIndex) << path;
    EXPECT_EQ(c->Header->HighestIndex, h.HighestIndex) << path;
    EXPECT_EQ(c->Header->FirstSlot, h.FirstSlot) << path;
    EXPECT_EQ(c->Header->Description, h.Description) << path;
    EXPECT_EQ(c->Header->LastSave, h.LastSave) << path;
    const auto chain = c->Chunks.ToVector();
    ASSERT_EQ(chain.size(), chains[static_cast<std::size_t>(n)].size()) << path;
    for (std::size_t k = 0; k < chain.size(); ++k)
      EXPECT_EQ(std::memcmp(chain[k].Values.data(), chains[static_cast<std::size_t>(n)][k].Values.data(),
                            sizeof(chain[k].Values)),
                0)
          << path << " chunk " << k;
  }
}

// A load reads the series of a directory record, and those guessed to follow it,
// in one transfer. Every way the guess can miss must still load what was saved.
TEST_P(Transfer, LoadsRightWhereverTheReadAheadGuessesWrong) {
  Attach(DsfFixture::Empty(Older()));
  std::map<std::string, std::vector<float>> saved;
  auto save = [&](int n, int count, const std::string& path) {
    std::vector<float> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(n * 1000 + i);
    SaveColumnAsSeries(Column(n % 10, -3, v), path);
    ASSERT_FALSE(ErrorFlag) << path;
    saved[path] = v;
  };
  // Three directory records of alike series: each guessed right from the one before.
  for (int n = 0; n < 12; ++n) save(n, 100, ".S" + std::to_string(n));
  // The fourth is not like them: other lengths, and a DSDir whose records lie between.
  save(12, 40, ".S12");
  MakeDSDir(".D");
  save(13, 250, ".D.S13");
  save(14, 100, ".S14");
  save(15, 100, ".S15");
  save(16, 1, ".S16");
  // Saved again: longer (the chain goes on at the end of the file), and shorter (its
  // records end before the next header).
  save(2, 200, ".S2");
  save(6, 10, ".S6");
  // A freed slot taken again: the series lies at the end, out of order.
  EraseSeries(".S9");
  save(9, 100, ".S9B");
  saved.erase(".S9");

  auto expectLoaded = [&](const std::string& pattern, std::size_t series) {
    ResetSeriesStore();
    AttachDSF(Path);
    Ui.Clear();
    LoadSeriesToColumns(0, pattern);
    EXPECT_FALSE(ErrorFlag) << pattern;
    EXPECT_TRUE(Ui.Messages().empty()) << pattern;
    std::size_t loaded = 0;
    for (ColumnRecord* c = UsedListHead; c; c = c->Next, ++loaded) {
      const std::string& path = c->StoreLink->SeriesPath;
      ASSERT_TRUE(saved.count(path)) << path;
      EXPECT_EQ(Values(*c), saved[path]) << pattern << " " << path;
      EXPECT_TRUE(SeriesLayoutValid(*c)) << path;
    }
    EXPECT_EQ(loaded, series) << pattern;
  };
  expectLoaded("&", saved.size());
  // The level walk reads ahead only the series it visits.
  expectLoaded(".S1*", 7);
  expectLoaded(".D.&", 1);
}

INSTANTIATE_TEST_SUITE_P(Generations, Transfer, ::testing::Bool(), GenerationName);

// ---- robustness ----

class TransferRobustness : public DsfWalkBothTest {
 protected:
  // Attach, list, details, load and save on one file image; a damage report or a
  // clean refusal is fine, a crash or a hang is not. Returns whether the run time's
  // error box ended a command.
  bool Exercise(const std::string& bytes) {
    DsfFixture::WriteBytes(Path, bytes);
    ResetSeriesStore();
    ResetDsfState();
    bool ioError = false;
    auto guarded = [&](auto&& f) {
      try {
        f();
      } catch (const RunTimeError&) {
        ioError = true;
      }
    };
    guarded([&] { AttachDSF(Path); });
    if (AttachedDsfPath.empty()) return ioError;
    guarded([&] { ListSeriesToLog("&"); });
    guarded([&] { ShowSeriesDetails("&"); });
    guarded([&] { LoadSeriesToColumns(0, "&"); });
    for (ColumnRecord* c = UsedListHead; c; c = c->Next)
      EXPECT_TRUE(SeriesLayoutValid(*c)) << c->StoreLink->SeriesPath;
    guarded([&] {
      ColumnRecord& c = ColumnTable[300];
      if (!c.StoreLink) NewSeries(c, "");
      for (int i = -40; i < 80; i += 7) PUTVAL(c, static_cast<std::int16_t>(i), 1.5);
      SaveColumnAsSeries(c, ".A.X");
      SaveColumnAsSeries(c, ".A.C.NEW");
    });
    guarded([&] { ReplaceLoadedSeries("&"); });
    guarded([&] { ListDSFTree(); });
    Log.ClearLog();
    return ioError;
  }
};

TEST_P(TransferRobustness, EverySingleByteChange) {
  WalkTree t(Older());
  const std::string good = t.F.Bytes();
  Path = Dir / "M.DSF";
  const auto start = std::chrono::steady_clock::now();
  int ioErrors = 0;
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (unsigned char delta : {0xFFu, 0x01u}) {
      std::string bytes = good;
      bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ delta);
      ioErrors += Exercise(bytes);
    }
  }
  EXPECT_EQ(ioErrors, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_P(TransferRobustness, CraftedFiles) {
  WalkTree t(Older());
  Path = Dir / "C.DSF";
  std::vector<std::string> files;
  // Truncated at every record boundary and inside records.
  const std::string good = t.F.Bytes();
  for (std::size_t n = 0; n < good.size(); n += 64) files.push_back(good.substr(0, n));
  // A data chain that loops, one that runs into a directory record, a header whose
  // span needs more chunks than the file has.
  {
    WalkTree c(Older());
    c.F.Link(c.Y + 2, c.Y + 1);
    files.push_back(c.F.Bytes());
    c.F.Link(c.Y + 1, c.Root);
    files.push_back(c.F.Bytes());
    c.F.SetSeriesHeader(c.X, c.X + 1, {-32000, 32000, 0, "", {}, 0});
    files.push_back(c.F.Bytes());
  }
  // Oversized length bytes: a slot name (slot 3 would run past the record), a
  // description, the header's file name.
  {
    WalkTree c(Older());
    c.F.SetDir(c.Root2, 0, {{c.Pressure, "Pressure", 0}, {}, {}, {c.S1, "LAST", 0}});
    c.F.At(c.Root2)[4 + 31 * 3 + (Older() ? 2 : 4)] = 0xFF;
    c.F.At(c.A)[4 + (Older() ? 2 : 4)] = 0xFF;
    c.F.At(c.X)[Older() ? 16 : 9] = 0xFF;
    std::string b = c.F.Bytes();
    b[Older() ? 6 : 8] = static_cast<char>(0xFF);
    files.push_back(b);
  }
  // Links to record 0, negative links, links far beyond the end.
  for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{70000}, std::int64_t{0x7FFFFFFF}}) {
    WalkTree c(Older());
    c.F.SetDir(c.A, 0, {{bad, "X", 0}, {bad, "C", 1}});
    c.F.Link(c.X, bad);
    files.push_back(c.F.Bytes());
  }
  int ioErrors = 0;
  for (const std::string& f : files) ioErrors += Exercise(f);
  EXPECT_EQ(ioErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Generations, TransferRobustness, ::testing::Bool(), GenerationName);

}  // namespace
}  // namespace zk::test
