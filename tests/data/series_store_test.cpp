/*
 * Tests the chunked series store. A column's values live in a chain of 31-slot chunks whose header
 * records BaseIndex, HighestIndex and FirstSlot, with FirstSlot -1 for a series that holds
 * nothing. PUTVAL grows the chain at either end and GETVAL reads it; both report trouble through
 * the global ErrorFlag and ui messages. Columns holding a series sit on a used list with a head, a
 * tail and a cursor. XSeries pointers between columns must be cleared or redirected whenever a
 * series is freed, moved or replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "data/series_store.h"
#include "data/store_fixture.h"
#include "platform/clock.h"

namespace zk {
namespace {

using SeriesStore = StoreTest;

// Checks the shape each layout must keep. An empty series has exactly one chunk. Otherwise the
// chunk count covers BaseIndex..HighestIndex at kChunkSlots per chunk, and the first used slot is
// at most 30. For base -21 and highest 40 that is 61/31 + 1 = 2 chunks.
void ExpectChainInvariant(const ColumnRecord& r) {
  const SeriesHeader& h = *r.Header;
  if (h.FirstSlot < 0) {
    EXPECT_EQ(r.Chunks.Count(), 1u);
    return;
  }
  EXPECT_EQ(r.Chunks.Count(), static_cast<std::size_t>((h.HighestIndex - h.BaseIndex) / kChunkSlots + 1));
  EXPECT_LE(h.FirstSlot, 30);
}

TEST_F(SeriesStore, StartUpState) {
  // Every global is changed and column 3 given a series first, so the checks below show that the
  // reset undoes each of them.
  RowUseLow = 7;
  RowUseHigh = 9;
  ErrorFlag = true;
  AttachedDsfPath = "/tmp/x.DSF";
  MakeSeries(3, 0, {1});
  InitWorksheetDeclarations();
  ResetSeriesStore();
  EXPECT_EQ(RowUseLow, 0);
  EXPECT_EQ(RowUseHigh, 400);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(AttachedDsfPath.empty());
  EXPECT_EQ(LastColumnIndex, 509);
  EXPECT_EQ(UsedListHead, nullptr);
  EXPECT_EQ(UsedListTail, nullptr);
  EXPECT_EQ(UsedListCurrent, nullptr);
  // DivisionEpsilon is the reciprocal of the missing-value magnitude.
  EXPECT_DOUBLE_EQ(DivisionEpsilon, 1.0 / 3.3999999521443642E38);
  for (const auto& r : ColumnTable) EXPECT_FALSE(r.StoreLink);
}

TEST_F(SeriesStore, MissingValueIsTheSingle34E38) {
  // MissingValue is a single that widens to 3.3999999521443642E38, and every slot of a fresh chunk
  // holds it.
  EXPECT_EQ(static_cast<double>(MissingValue), 3.3999999521443642E38);
  for (float v : EmptyChunkTemplate.Values) EXPECT_EQ(v, MissingValue);
}

TEST_F(SeriesStore, NewSeriesStartsEmptyWithOneMissingChunk) {
  ColumnRecord& r = Col(4);
  ErrorFlag = true;
  // A 120-character description is cut to 108 characters.
  NewSeries(r, std::string(120, 'd'));
  EXPECT_FALSE(ErrorFlag);
  ASSERT_TRUE(r.StoreLink);
  EXPECT_EQ(r.StoreLink->HeaderRecord, -1);
  EXPECT_EQ(r.StoreLink->SeriesPath, "***noname***");
  EXPECT_TRUE(r.StoreLink->DsfName.empty());
  EXPECT_EQ(r.StoreLink->DsfCreated, SaveStamp{});
  EXPECT_FALSE(r.Modified);
  EXPECT_EQ(r.Header->BaseIndex, 0);
  EXPECT_EQ(r.Header->HighestIndex, 0);
  EXPECT_EQ(r.Header->FirstSlot, -1);
  EXPECT_EQ(r.Header->Description, std::string(108, 'd'));
  EXPECT_EQ(r.Header->XLinkRecord, 0);
  EXPECT_EQ(r.XSeries, nullptr);
  ASSERT_EQ(r.Chunks.Count(), 1u);
  for (float v : r.Chunks.Values(0)) EXPECT_EQ(v, MissingValue);
  // The column joins the used list and becomes its cursor.
  EXPECT_EQ(UsedColumns(), std::vector<int>{4});
  EXPECT_EQ(UsedListCurrent, &r);
}

TEST_F(SeriesStore, FirstStoreFixesBaseIndex) {
  ColumnRecord& r = Col(0);
  NewSeries(r, {});
  // The first store into an empty series sets BaseIndex to that index with FirstSlot 0, even for a
  // negative index.
  PUTVAL(r, -5, 2.0);
  EXPECT_EQ(r.Header->BaseIndex, -5);
  EXPECT_EQ(r.Header->FirstSlot, 0);
  EXPECT_EQ(r.Header->HighestIndex, -5);
  EXPECT_TRUE(r.Modified);
  const SeriesBounds b = GetSeriesBounds(r);
  EXPECT_EQ(b.First, -5);
  EXPECT_EQ(b.Last, -5);
  EXPECT_EQ(GETVAL(r, -5), 2.0f);
}

TEST_F(SeriesStore, StoresBeforeTheFirstChunkPrependWholeChunks) {
  struct Case { int index; int base; int firstSlot; std::size_t chunks; };
  // Stores before BaseIndex prepend whole 31-slot chunks until the index fits in the first one.
  // For -400 from base 0 that takes ceil(400/31) = 13 chunks, giving base -403, slot -400 - (-403)
  // = 3, and 14 chunks in all.
  const Case cases[] = {{-1, -31, 30, 2}, {-31, -31, 0, 2}, {-32, -62, 30, 3},
                        {-62, -62, 0, 3}, {-63, -93, 30, 4}, {-400, -403, 3, 14}};
  for (const auto& c : cases) {
    ColumnRecord& r = MakeSeries(0, 0, {1.5});
    PUTVAL(r, static_cast<std::int16_t>(c.index), 7.0);
    EXPECT_EQ(r.Header->BaseIndex, c.base) << c.index;
    EXPECT_EQ(r.Header->FirstSlot, c.firstSlot) << c.index;
    EXPECT_EQ(r.Header->HighestIndex, 0) << c.index;
    EXPECT_EQ(r.Chunks.Count(), c.chunks) << c.index;
    EXPECT_EQ(GETVAL(r, static_cast<std::int16_t>(c.index)), 7.0f) << c.index;
    EXPECT_EQ(GETVAL(r, 0), 1.5f) << c.index;
    FreeSeries(r);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SeriesStore, StoresBeyondTheLastChunkAppendMissingChunks) {
  ColumnRecord& r = MakeSeries(0, 0, {1});
  // Index 100 from base 0 needs 100/31 + 1 = 4 chunks. The slots in between are MissingValue, and
  // reading them inside the range raises no error.
  PUTVAL(r, 100, 5);
  EXPECT_EQ(r.Chunks.Count(), 4u);
  EXPECT_EQ(r.Header->HighestIndex, 100);
  for (int i = 31; i < 100; ++i) {
    EXPECT_EQ(GETVAL(r, static_cast<std::int16_t>(i)), MissingValue);
    EXPECT_FALSE(ErrorFlag);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SeriesStore, StoresInsideTheFirstChunkWidenBackwards) {
  ColumnRecord& r = MakeSeries(0, 10, {1});  // base 10, slot 0
  PUTVAL(r, -1, 2);                          // base -21, first slot 20
  PUTVAL(r, -5, 3);                          // same chunk, earlier slot
  EXPECT_EQ(r.Header->BaseIndex, -21);
  // The second store lands in the chunk already prepended, so only FirstSlot moves back, from 20
  // to 16, and -4 between them stays missing.
  EXPECT_EQ(r.Header->FirstSlot, 16);
  EXPECT_EQ(GETVAL(r, -4), MissingValue);
  EXPECT_FALSE(ErrorFlag);
}

TEST_F(SeriesStore, StoredValuesAreSingles) {
  const double big = static_cast<double>(std::numeric_limits<float>::max());
  struct Case { double in; double stored; };
  // Values are stored as singles. Magnitudes below the smallest normal single become 0, while
  // anything beyond single range, the infinities and NaN read back as M.
  const Case cases[] = {{1.0E-39, 0},
                        {-1.0E-38, 0},
                        {1.3E-38, static_cast<double>(1.3E-38f)},
                        {0.1, static_cast<double>(0.1f)},
                        {big, big},
                        {1.0E39, M},
                        {-1.0E39, M},
                        {std::numeric_limits<double>::infinity(), M},
                        {-std::numeric_limits<double>::infinity(), M},
                        {std::numeric_limits<double>::quiet_NaN(), M},
                        {M, M}};
  for (const auto& c : cases) {
    ColumnRecord& r = MakeSeries(0, 0, {1});
    PUTVAL(r, 1, c.in);
    EXPECT_EQ(static_cast<double>(GETVAL(r, 1)), c.stored) << c.in;
    EXPECT_EQ(r.Header->HighestIndex, 1);
    FreeSeries(r);
  }
}

TEST_F(SeriesStore, ModifiedOnlyWhenTheStoredValueDiffers) {
  ColumnRecord& r = MakeSeries(0, 0, {2.5, 0.1});
  r.Modified = false;
  // Rewriting the value already stored does not mark the series modified.
  PUTVAL(r, 0, 2.5);
  EXPECT_FALSE(r.Modified);
  PUTVAL(r, 1, 0.1);  // 0.1 widened from single differs from 0.1
  EXPECT_TRUE(r.Modified);
}

TEST_F(SeriesStore, PutvalLeavesErrorFlagAlone) {
  ColumnRecord& r = MakeSeries(0, 0, {1});
  for (bool before : {false, true}) {
    // A successful store neither sets nor clears ErrorFlag, whatever its earlier value.
    ErrorFlag = before;
    PUTVAL(r, 5, 3);
    PUTVAL(r, -50, 3);
    EXPECT_EQ(ErrorFlag, before);
  }
}

TEST_F(SeriesStore, PutvalRefusesIndicesBeyondA16BitDistance) {
  struct Case { int first; int index; bool refused; };
  // The distance from BaseIndex to HighestIndex must fit in 32767, and prepends count whole
  // chunks. Going from 0 to -32768 needs 1058 chunks and base -32798; going from 30000 to -3000
  // needs 1065 chunks and a span of 33015.
  const Case cases[] = {
      {0, 32767, false},    // span exactly 32767
      {-1, 32767, true},    // distance 32768
      {0, -32767, false},   // 1057 chunks in front, base -32767
      {0, -32768, true},    // base would be -32798
      {-400, 12000, false}, // the worksheet's whole range
      {12000, -400, false},
      {30000, -3000, true}, // span over 32767 after prepending
  };
  for (const auto& c : cases) {
    ColumnRecord& r = MakeSeries(0, c.first, {1});
    const SeriesHeader before = *r.Header;
    const std::size_t chunks = r.Chunks.Count();
    ErrorFlag = false;
    PUTVAL(r, static_cast<std::int16_t>(c.index), 9);
    EXPECT_EQ(ErrorFlag, c.refused) << c.first << " " << c.index;
    // A refused store sets ErrorFlag and leaves the header and the chain untouched.
    if (c.refused) {
      EXPECT_EQ(r.Header->BaseIndex, before.BaseIndex);
      EXPECT_EQ(r.Header->HighestIndex, before.HighestIndex);
      EXPECT_EQ(r.Header->FirstSlot, before.FirstSlot);
      EXPECT_EQ(r.Chunks.Count(), chunks);
    } else {
      EXPECT_EQ(GETVAL(r, static_cast<std::int16_t>(c.index)), 9.0f);
      ExpectChainInvariant(r);
    }
    FreeSeries(r);
  }
}

TEST_F(SeriesStore, GetvalOutOfRangeWarnsEveryTime) {
  // Values exist at 3 and 4 only. Reads above or below them warn and set ErrorFlag each time, and
  // an in-range read clears it.
  ColumnRecord& r = MakeSeries(0, 3, {1, 2});
  r.StoreLink->SeriesPath = "DIR.SER";
  EXPECT_EQ(GETVAL(r, 5), MissingValue);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(GETVAL(r, 4), 2.0f);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(GETVAL(r, 2), MissingValue);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Warning, GETVAL beyond range for DIR.SER",
                                                     "Warning, GETVAL beyond range for DIR.SER"}));

  ui.Clear();
  ColumnRecord& empty = Col(1);
  NewSeries(empty, {});
  empty.StoreLink->SeriesPath = std::string(80, 'P');
  EXPECT_EQ(GETVAL(empty, 0), MissingValue);
  EXPECT_TRUE(ErrorFlag);
  ASSERT_EQ(ui.Messages().size(), 1u);
  // The warning is cut to 87 characters, so the 80-character path does not appear whole.
  EXPECT_EQ(ui.Messages()[0].size(), 87u);
}

TEST_F(SeriesStore, ColumnWithoutSeriesIsRefusedSafely) {
  // Column 9 has no series. Reads, stores, bounds and name all set ErrorFlag, and a store does not
  // create a series.
  ColumnRecord& r = Col(9);
  ErrorFlag = false;
  EXPECT_EQ(GETVAL(r, 0), MissingValue);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Warning, GETVAL beyond range for "});

  ErrorFlag = false;
  PUTVAL(r, 0, 1);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_FALSE(r.StoreLink);
  EXPECT_TRUE(UsedColumns().empty());

  ErrorFlag = false;
  const SeriesBounds b = GetSeriesBounds(r);
  EXPECT_EQ(b.First, 0);
  EXPECT_EQ(b.Last, -1);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(GetSeriesName(r), "");
  EXPECT_TRUE(ErrorFlag);
}

TEST_F(SeriesStore, BoundsAndNameOfAUsedSeries) {
  ColumnRecord& r = Col(2);
  NewSeries(r, {});
  ErrorFlag = true;
  // A series with no values gives the same empty bounds of 0 and -1 but, unlike a missing series,
  // clears ErrorFlag.
  SeriesBounds b = GetSeriesBounds(r);
  EXPECT_EQ(b.First, 0);
  EXPECT_EQ(b.Last, -1);
  EXPECT_FALSE(ErrorFlag);
  PUTVAL(r, 40, 1);
  PUTVAL(r, -3, 1);
  b = GetSeriesBounds(r);
  EXPECT_EQ(b.First, -3);
  EXPECT_EQ(b.Last, 40);
  ErrorFlag = true;
  EXPECT_EQ(GetSeriesName(r), "***noname***");
  EXPECT_FALSE(ErrorFlag);
}

TEST_F(SeriesStore, NewSeriesOnAUsedColumnReplacesItWithoutBreakingTheList) {
  MakeSeries(1, 0, {1});
  ColumnRecord& r = MakeSeries(2, 0, {1, 2, 3});
  MakeSeries(3, 0, {1});
  Col(3).XSeries = &r;
  NewSeries(r, "again");
  // Replacing a used column's series moves the column to the list tail, resets it to one empty
  // chunk, and clears the XSeries of columns that pointed at it.
  EXPECT_EQ(UsedColumns(), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(UsedListTail, &r);
  EXPECT_EQ(r.Header->FirstSlot, -1);
  EXPECT_EQ(r.Header->Description, "again");
  EXPECT_EQ(r.Chunks.Count(), 1u);
  EXPECT_EQ(Col(3).XSeries, nullptr);
}

TEST_F(SeriesStore, FreeSeriesUnlinksAndClearsXLinks) {
  for (int c : {0, 1, 2, 3}) MakeSeries(c, 0, {1});
  // Columns 1 and 3 point at column 2, and column 0 points at column 3, which must survive the
  // free.
  Col(1).XSeries = &Col(2);
  Col(3).XSeries = &Col(2);
  Col(0).XSeries = &Col(3);
  FreeSeries(Col(2));
  EXPECT_FALSE(Col(2).StoreLink);
  EXPECT_FALSE(Col(2).Header);
  EXPECT_EQ(Col(1).XSeries, nullptr);
  EXPECT_EQ(Col(3).XSeries, nullptr);
  EXPECT_EQ(Col(0).XSeries, &Col(3));
  EXPECT_EQ(UsedColumns(), (std::vector<int>{0, 1, 3}));
  // Freeing a series resets the cursor to the head.
  EXPECT_EQ(UsedListCurrent, UsedListHead);

  FreeSeries(Col(3));  // the tail
  EXPECT_EQ(UsedListTail, &Col(1));
  EXPECT_EQ(Col(1).Next, nullptr);
  FreeSeries(Col(3));  // not in the list any more: nothing happens
  EXPECT_EQ(UsedColumns(), (std::vector<int>{0, 1}));
  FreeSeries(Col(0));  // the head
  EXPECT_EQ(UsedListHead, &Col(1));
  FreeSeries(Col(1));  // the only one
  EXPECT_EQ(UsedListHead, nullptr);
  EXPECT_EQ(UsedListTail, nullptr);
  // On an empty list every search fails.
  EXPECT_FALSE(SelectColumnInUse(Col(1)));
  // The list works again from empty.
  MakeSeries(5, 0, {1});
  EXPECT_EQ(UsedColumns(), std::vector<int>{5});
}

TEST_F(SeriesStore, MoveSeriesCarriesEverythingAndRedirectsXLinks) {
  ColumnRecord& c = MakeSeries(2, 10, {1, 2, 3});
  MakeSeries(0, 0, {1});
  MakeSeries(4, 0, {1});
  c.StoreLink->SeriesPath = "A.B";
  c.XSeries = &Col(0);
  c.Modified = false;
  Col(4).XSeries = &c;
  UsedListCurrent = &c;

  ColumnRecord& d = Col(3);
  // Moving hands StoreLink, header, chunks, XSeries and Modified to d. It puts d in c's place on
  // the used list and redirects the cursor and the other columns' XSeries from c to d.
  MoveSeries(d, c);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_FALSE(c.StoreLink);
  ASSERT_TRUE(d.StoreLink);
  EXPECT_EQ(d.StoreLink->SeriesPath, "A.B");
  EXPECT_EQ(d.XSeries, &Col(0));
  EXPECT_FALSE(d.Modified);
  EXPECT_EQ(Values(d, 10, 12), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Col(4).XSeries, &d);
  EXPECT_EQ(UsedColumns(), (std::vector<int>{3, 0, 4}));
  EXPECT_EQ(UsedListHead, &d);
  EXPECT_EQ(UsedListCurrent, &d);
  EXPECT_TRUE(SelectColumnInUse(d));
  EXPECT_FALSE(SelectColumnInUse(c));
}

TEST_F(SeriesStore, MoveOntoAUsedColumnFreesItFirst) {
  MakeSeries(0, 0, {1});
  MakeSeries(1, 0, {5});
  MakeSeries(2, 0, {1});
  Col(2).XSeries = &Col(1);
  // The destination's own series is freed first, which clears column 2's link to it. Column 0's
  // series then takes column 0's list place, ahead of column 2.
  MoveSeries(Col(1), Col(0));
  EXPECT_EQ(Col(2).XSeries, nullptr);
  EXPECT_EQ(GETVAL(Col(1), 0), 1.0f);
  EXPECT_EQ(UsedColumns(), (std::vector<int>{1, 2}));
  EXPECT_EQ(UsedListTail, &Col(2));
}

TEST_F(SeriesStore, MoveOfTheTailKeepsTheTail) {
  MakeSeries(0, 0, {1});
  MakeSeries(1, 0, {2});
  // The moved series keeps the tail, so a later append goes after column 7.
  MoveSeries(Col(7), Col(1));
  EXPECT_EQ(UsedListTail, &Col(7));
  MakeSeries(8, 0, {3});
  EXPECT_EQ(UsedColumns(), (std::vector<int>{0, 7, 8}));
}

TEST_F(SeriesStore, CopySeriesIntoEmptyAndUsedColumns) {
  ColumnRecord& s = MakeSeries(0, -40, {1, 2, 3});
  s.StoreLink->SeriesPath = "SRC";
  s.StoreLink->HeaderRecord = 12;
  s.Header->Description = "desc";
  s.Header->XLinkRecord = 77;
  s.Header->LastSave = {2024, 5, 6, 7, 8};
  s.XSeries = &Col(9);
  s.Modified = false;

  ColumnRecord& d = Col(1);
  // A copy gets a fresh identity: placeholder name, HeaderRecord -1, a cleared save stamp, no
  // XSeries, and Modified set. Description, XLinkRecord and layout come from the source.
  CopySeries(d, s);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(d.StoreLink->SeriesPath, "***noname***");
  EXPECT_EQ(d.StoreLink->HeaderRecord, -1);
  EXPECT_EQ(d.Header->LastSave, SaveStamp{});
  EXPECT_EQ(d.Header->Description, "desc");
  EXPECT_EQ(d.Header->XLinkRecord, 77);
  EXPECT_EQ(d.Header->BaseIndex, s.Header->BaseIndex);
  EXPECT_EQ(d.Header->FirstSlot, s.Header->FirstSlot);
  EXPECT_EQ(d.XSeries, nullptr);
  EXPECT_TRUE(d.Modified);
  EXPECT_EQ(Values(d, -40, -38), (std::vector<double>{1, 2, 3}));
  PUTVAL(d, -40, 99);  // the copy owns its chunks
  EXPECT_EQ(GETVAL(s, -40), 1.0f);
  EXPECT_EQ(s.Header->LastSave, (SaveStamp{2024, 5, 6, 7, 8}));

  ColumnRecord& used = MakeSeries(2, 0, {5});
  used.StoreLink->SeriesPath = "KEEP";
  // Copying into a used column keeps its name and list place and replaces only the values.
  CopySeries(used, s);
  EXPECT_EQ(used.StoreLink->SeriesPath, "KEEP");
  EXPECT_EQ(Values(used, -40, -38), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(UsedColumns(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SeriesStore, CopyAndMoveFromAnEmptyColumnOrOntoItselfChangeNothing) {
  ColumnRecord& s = MakeSeries(0, 0, {1, 2});
  s.Modified = false;
  // For both operations an empty source sets ErrorFlag and creates nothing. Using one column as
  // both source and destination changes nothing and raises no error.
  for (auto op : {&CopySeries, &MoveSeries}) {
    op(Col(1), Col(5));
    EXPECT_TRUE(ErrorFlag);
    EXPECT_FALSE(Col(1).StoreLink);
    op(s, s);
    EXPECT_FALSE(ErrorFlag);
    ASSERT_TRUE(s.StoreLink);
    EXPECT_FALSE(s.Modified);
    EXPECT_EQ(Values(s, 0, 1), (std::vector<double>{1, 2}));
    EXPECT_EQ(UsedColumns(), std::vector<int>{0});
  }
}

TEST_F(SeriesStore, SelectColumnInUseSearchesFromTheCursor) {
  // The search starts at the cursor and wraps past the tail. A hit moves the cursor; a miss leaves
  // it.
  EXPECT_FALSE(SelectColumnInUse(Col(0)));
  for (int c : {4, 5, 6}) MakeSeries(c, 0, {1});
  EXPECT_TRUE(SelectColumnInUse(Col(6)));
  EXPECT_EQ(UsedListCurrent, &Col(6));
  EXPECT_TRUE(SelectColumnInUse(Col(4)));  // wraps past the tail
  EXPECT_EQ(UsedListCurrent, &Col(4));
  EXPECT_FALSE(SelectColumnInUse(Col(7)));
  EXPECT_EQ(UsedListCurrent, &Col(4));
  // FindSeriesPred gives nullptr as the head's predecessor and Found false for a column not on the
  // list.
  const SeriesPredecessor p = FindSeriesPred(Col(5));
  EXPECT_TRUE(p.Found);
  EXPECT_EQ(p.Predecessor, &Col(4));
  EXPECT_EQ(FindSeriesPred(Col(4)).Predecessor, nullptr);
  EXPECT_FALSE(FindSeriesPred(Col(8)).Found);
  const SeriesPair pair = SeriesPairInList(Col(6), Col(8));
  EXPECT_TRUE(pair.AInList);
  EXPECT_FALSE(pair.BInList);
}

TEST_F(SeriesStore, NamesAndWords) {
  struct NameCase { const char* a; const char* b; bool same; };
  // Names compare ignoring ASCII case only; trailing spaces and non-ASCII letters still count.
  const NameCase names[] = {{"Dir.Series", "DIR.SERIES", true}, {"ab", "ab ", false}, {"", "", true},
                            {"a1_z", "A1_Z", true}, {"\xe9", "\xc9", false}};
  for (const auto& c : names) EXPECT_EQ(SameSeriesName(c.a, c.b), c.same) << c.a << "|" << c.b;

  struct WordCase { const char* in; const char* out; };
  // FirstWord drops leading spaces and everything from the next space on.
  const WordCase words[] = {{"   word more words", "word"}, {"word", "word"}, {"", ""}, {"   ", ""}, {"a b", "a"}};
  for (const auto& c : words) {
    std::string t = c.in;
    FirstWord(t);
    EXPECT_EQ(t, c.out) << '"' << c.in << '"';
  }
}

TEST_F(SeriesStore, SaveStampsToTheMinute) {
  // A fixed clock makes the stamp predictable. The source is cleared right after, so the following
  // code gets the default clock.
  SetClockSource([] { return LocalDateTime{2023, 12, 31, 23, 59, 58}; });
  SaveStamp s;
  SetSaveStampNow(s);
  SetClockSource({});
  // The seconds are dropped.
  EXPECT_EQ(s, (SaveStamp{2023, 12, 31, 23, 59}));
  ClearSaveStamp(s);
  EXPECT_EQ(s, SaveStamp{});
}

TEST_F(SeriesStore, CheckDSFAttached) {
  // CheckDSFAttached returns true when no DSF is attached, with ErrorFlag and a message. Once a
  // path is set it returns false, with neither.
  EXPECT_TRUE(CheckDSFAttached());
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No DSF attached"});
  AttachedDsfPath = "/data/A.DSF";
  EXPECT_FALSE(CheckDSFAttached());
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(SeriesStore, ChainOperationsForFileCode) {
  SeriesChain chain;
  chain.AppendChunks(2);
  chain.Values(0)[0] = 1;
  chain.Values(1)[30] = 2;
  // Each prepend puts a missing-filled chunk in front and shifts the earlier chunks up by one
  // index.
  for (int k = 0; k < 50; ++k) chain.PrependChunks(1);
  ASSERT_EQ(chain.Count(), 52u);
  EXPECT_EQ(chain.Values(50)[0], 1.0f);
  EXPECT_EQ(chain.Values(51)[30], 2.0f);
  EXPECT_EQ(chain.Values(0)[5], MissingValue);
  chain.RemoveFirstChunk();
  chain.RemoveLastChunk();
  ASSERT_EQ(chain.Count(), 50u);
  EXPECT_EQ(chain.Values(49)[0], 1.0f);
  std::vector<SeriesChunk> built(3);
  built[2].Values[4] = 8;
  chain.Assign(built);
  EXPECT_EQ(chain.Count(), 3u);
  // At takes a flat slot number, chunk * 31 + slot.
  EXPECT_EQ(chain.At(2 * 31 + 4), 8.0f);
  EXPECT_EQ(chain.ToVector().size(), 3u);
  chain.Clear();
  // Removing from an empty chain does nothing.
  chain.RemoveFirstChunk();
  chain.RemoveLastChunk();
  EXPECT_TRUE(chain.Empty());
}

TEST_F(SeriesStore, LayoutCheckForInstalledChains) {
  ColumnRecord& r = MakeSeries(0, 0, {1});
  PUTVAL(r, 70, 2);
  EXPECT_TRUE(SeriesLayoutValid(r));
  struct Case { int base, high, slot; std::size_t chunks; bool valid; };
  // A layout is valid only if the chunk count equals (HighestIndex - BaseIndex)/31 + 1 and
  // FirstSlot lies in 0..30 without passing HighestIndex, or if FirstSlot is -1 with exactly one
  // chunk. A span of 65535 fails even with the matching 2115 chunks.
  const Case cases[] = {{0, 70, 0, 3, true},   {0, 70, 0, 2, false}, {0, 70, 0, 4, false},
                        {0, 70, 31, 3, false}, {0, 70, -2, 3, false}, {0, 5, 6, 1, false},
                        {0, 0, -1, 1, true},   {0, 0, -1, 0, false}, {-32768, 32767, 0, 2115, false}};
  for (const auto& c : cases) {
    r.Header->BaseIndex = static_cast<std::int16_t>(c.base);
    r.Header->HighestIndex = static_cast<std::int16_t>(c.high);
    r.Header->FirstSlot = static_cast<std::int8_t>(c.slot);
    r.Chunks.Assign(std::vector<SeriesChunk>(c.chunks));
    EXPECT_EQ(SeriesLayoutValid(r), c.valid) << c.base << " " << c.high << " " << c.slot << " " << c.chunks;
  }
  // A column without a series is never valid.
  EXPECT_FALSE(SeriesLayoutValid(Col(1)));
}

// Random stores at both ends and inside, against a plain map.
TEST_F(SeriesStore, RandomStoresAgreeWithAMap) {
  std::mt19937 rng(12345);
  // The indices cover the whole worksheet row range.
  std::uniform_int_distribution<int> index(-400, 12000);
  ColumnRecord& r = Col(0);
  NewSeries(r, {});
  std::map<int, float> model;
  int firstStored = 0;
  for (int n = 0; n < 3000; ++n) {
    const int i = index(rng);
    // The first store fixes BaseIndex, so every later prepend keeps it a multiple of 31 away from
    // this index.
    if (n == 0) firstStored = i;
    const float v = static_cast<float>(n) + 0.25f;
    PUTVAL(r, static_cast<std::int16_t>(i), v);
    model[i] = v;
  }
  ExpectChainInvariant(r);
  EXPECT_EQ((firstStored - r.Header->BaseIndex) % 31, 0);  // BaseIndex moves in steps of 31
  const SeriesBounds b = GetSeriesBounds(r);
  EXPECT_EQ(b.First, model.begin()->first);
  EXPECT_EQ(b.Last, model.rbegin()->first);
  for (int i = b.First; i <= b.Last; ++i) {
    auto it = model.find(i);
    // Each index within the bounds must read back the last value stored there, or MissingValue
    // where nothing was stored.
    ASSERT_EQ(GETVAL(r, static_cast<std::int16_t>(i)), it == model.end() ? MissingValue : it->second) << i;
  }
  EXPECT_TRUE(ui.Messages().empty());
}

}  // namespace
}  // namespace zk
