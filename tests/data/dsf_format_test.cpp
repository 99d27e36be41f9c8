/*
 * Checks the per-generation DSF codecs against records built by DsfFixture, which shares no code
 * with them. It also covers ChunkCountFor on sound and impossible series headers, the directory
 * and data chain walkers on an attached file, and DsfSeenRecords. Most tests loop over
 * kGenerations, so each layout is checked at the offsets of both generations, with SCOPED_TRACE
 * naming the failing one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_test_env.h"

namespace zk {
namespace {

using test::DsfFixture;
using test::DsfTest;
using test::FxSeries;
using test::FxSlot;

// Copies the fixture's bytes into the codec's record type, so that built and decoded records
// compare as one type with EXPECT_EQ.
DsfRecord ToRecord(const DsfFixture::Record& r) {
  DsfRecord out;
  std::memcpy(out.data(), r.data(), out.size());
  return out;
}

// Pairs the codec's generation with the fixture's constructor flag, so one loop drives both sides
// with matching layouts.
struct GenerationCase {
  DsfGeneration generation;
  bool older;
  const char* name;
};
const GenerationCase kGenerations[] = {{DsfGeneration::Current, false, "current"},
                                       {DsfGeneration::Older, true, "older"}};

TEST(DsfCodec, HeaderDecodesAndEncodesAtTheGenerationsOffsets) {
  for (const auto& g : kGenerations) {
    SCOPED_TRACE(g.name);
    DsfFixture f(g.older);
    f.Header("\\A.DSF", {2003, 12, 31, 23, 59}, 77);
    const DsfRecord raw = ToRecord(f.HeaderRecord());
    const DsfCodec& codec = CodecFor(g.generation);
    DsfHeader h = codec.DecodeHeader(raw);
    EXPECT_EQ(h.RecordCount, 77);
    EXPECT_EQ(h.FileName, g.older ? "\\A.DSF" : "\\A.DSF");
    EXPECT_EQ(h.Created, (SaveStamp{2003, 12, 31, 23, 59}));
    if (!g.older) {
      EXPECT_EQ(h.Magic, kDsfMagic);
    }
    // Re-encoding a decoded header gives the same bytes, the uninterpreted ones kept.
    h.Raw[100] = 0xAB;
    codec.EncodeHeader(h);
    DsfRecord expected = raw;
    expected[100] = 0xAB;
    EXPECT_EQ(h.Raw, expected);
    // Changing only the count must re-encode just that field. The fixture is rebuilt with the same
    // count so that both sides can be compared.
    h.RecordCount = 78;
    codec.EncodeHeader(h);
    f.SetRecordCount(78);
    expected = ToRecord(f.HeaderRecord());
    expected[100] = 0xAB;
    EXPECT_EQ(h.Raw, expected);
  }
}

TEST(DsfCodec, DirectoryRecordsMatchTheLayoutBuiltByHand) {
  for (const auto& g : kGenerations) {
    SCOPED_TRACE(g.name);
    const DsfCodec& codec = CodecFor(g.generation);
    DsfFixture f(g.older);
    // The slots cover a used entry, a free slot (-1), a directory flag and a record number above
    // 255, which spans two bytes in both layouts.
    const std::vector<FxSlot> slots = {{7, "Pressure", 0}, {-1, "", 0}, {12, "Sub", 1}, {300, "X", 0}};
    const int n = f.Dir(42, slots);
    const DsfRecord raw = ToRecord(f.At(n));
    EXPECT_EQ(codec.DecodeLink(raw), 42);
    EXPECT_EQ(codec.DecodeSlot(raw, 0), (DsfDirEntry{7, "Pressure", 0}));
    EXPECT_TRUE(codec.DecodeSlot(raw, 1).IsFree());
    EXPECT_EQ(codec.DecodeSlot(raw, 2), (DsfDirEntry{12, "Sub", 1}));
    EXPECT_TRUE(codec.DecodeSlot(raw, 2).IsDirectory());
    EXPECT_EQ(codec.DecodeSlot(raw, 3), (DsfDirEntry{300, "X", 0}));

    DsfRecord built = codec.NewDirRecord();
    codec.EncodeLink(built, 42);
    for (int i = 0; i < 4; ++i) {
      const FxSlot& s = slots[static_cast<std::size_t>(i)];
      codec.EncodeSlot(built, i, DsfDirEntry{static_cast<std::int32_t>(s.Record), s.Name,
                                             static_cast<std::uint8_t>(s.IsDir)});
    }
    EXPECT_EQ(built, raw);
    DsfFixture empty(g.older);
    // A fresh directory record must equal the fixture's Dir(0): link 0 and four free slots, with
    // -1 stored as 0xFFFF in the older layout and as four 0xFF bytes in the current one.
    EXPECT_EQ(codec.NewDirRecord(), ToRecord(empty.At(empty.Dir(0))));
  }
}

TEST(DsfCodec, SeriesRecordsMatchTheLayoutBuiltByHand) {
  for (const auto& g : kGenerations) {
    SCOPED_TRACE(g.name);
    const DsfCodec& codec = CodecFor(g.generation);
    DsfFixture f(g.older);
    // Base is negative so that its 16-bit two's-complement encoding is exercised. The description
    // holds a backslash, which the fixture stores like any other character.
    const FxSeries s{-31, 100, 5, "first\\second", {2001, 2, 3, 4, 5}, 9};
    const int h = f.SeriesHeader(8, s);
    const DsfRecord raw = ToRecord(f.At(h));
    EXPECT_EQ(codec.DecodeLink(raw), 8);
    const SeriesHeader d = codec.DecodeSeriesHeader(raw);
    EXPECT_EQ(d.BaseIndex, -31);
    EXPECT_EQ(d.HighestIndex, 100);
    EXPECT_EQ(d.FirstSlot, 5);
    EXPECT_EQ(d.Description, "first\\second");
    EXPECT_EQ(d.LastSave, (SaveStamp{2001, 2, 3, 4, 5}));
    EXPECT_EQ(d.XLinkRecord, 9);
    EXPECT_EQ(codec.DecodeXLink(raw), 9);

    DsfRecord built = codec.NewSeriesHeaderRecord();
    codec.EncodeLink(built, 8);
    codec.EncodeSeriesHeader(built, d);
    EXPECT_EQ(built, raw);
    // Rewriting the cross-link alone must leave a value that decodes as 0.
    codec.EncodeXLink(built, 0);
    EXPECT_EQ(codec.DecodeXLink(built), 0);

    std::vector<float> values(31);
    for (int i = 0; i < 31; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(i) * -1.5f;
    // The missing marker and a denormal sit among ordinary values. The values are compared as bit
    // patterns, so an encode or decode that rounds or normalises them would fail.
    values[3] = MissingValue;
    values[4] = std::bit_cast<float>(0x00000001u);  // a denormal survives bit for bit
    const int dn = f.Data(0, values);
    const DsfRecord dataRaw = ToRecord(f.At(dn));
    float decoded[31];
    codec.DecodeValues(dataRaw, decoded);
    for (int i = 0; i < 31; ++i)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded[i]), std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(i)]));
    DsfRecord dataBuilt = codec.NewDataRecord();
    codec.EncodeValues(dataBuilt, values.data());
    EXPECT_EQ(dataBuilt, dataRaw);
  }
}

TEST(DsfCodec, OlderRecordsCarryTheirKindAndFreeSlotsAre0xFFFF) {
  const DsfCodec& codec = CodecFor(DsfGeneration::Older);
  // Byte 3 holds the record kind in the older layout: 0 for a directory, 1 for a series header and
  // 2 for data, as the fixture writes them.
  EXPECT_EQ(codec.NewDirRecord()[3], 0);
  EXPECT_EQ(codec.NewSeriesHeaderRecord()[3], 1);
  EXPECT_EQ(codec.NewDataRecord()[3], 2);
  const DsfRecord dir = codec.NewDirRecord();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dir[4 + 31 * static_cast<std::size_t>(i)], 0xFF);
    EXPECT_EQ(dir[5 + 31 * static_cast<std::size_t>(i)], 0xFF);
  }
  // The older header's first four bytes are the file's own.
  DsfFixture f = DsfFixture::Older();
  // The header's first four bytes are given as 0xCAFEBABE. Stored little-endian, they put 0xBE at
  // byte 0 and 0xCA at byte 3, and they must survive a re-encode that changes only the count.
  f.Header("OLD", {1999, 1, 2, 3, 4}, 5, 0xCAFEBABEu);
  DsfHeader h = codec.DecodeHeader(ToRecord(f.HeaderRecord()));
  h.RecordCount = 6;
  codec.EncodeHeader(h);
  EXPECT_EQ(h.Raw[0], 0xBE);
  EXPECT_EQ(h.Raw[3], 0xCA);
}

TEST(DsfCodec, LengthBytesAreClampedToTheirFields) {
  struct Case {
    DsfGeneration generation;
    std::size_t nameAt, nameCapacity, descAt, fileNameAt, fileNameCapacity;
  };
  // nameAt is slot 3's length byte. For the current layout it is 4 + 93 + 4 = 101, after the
  // 32-bit record number; for the older one it is 4 + 93 + 2 = 99, after the 16-bit one. The other
  // offsets and capacities match those the fixture uses.
  const Case cases[] = {{DsfGeneration::Current, 4 + 31 * 3 + 4, 25, 9, 8, 25},
                        {DsfGeneration::Older, 4 + 31 * 3 + 2, 27, 16, 6, 9}};
  for (const auto& c : cases) {
    const DsfCodec& codec = CodecFor(c.generation);
    DsfRecord r;
    // A record full of 'Z' with an oversized length byte checks that the decoded string is cut to
    // the field's capacity and never read past it.
    r.fill('Z');
    r[c.nameAt] = 255;
    EXPECT_EQ(codec.DecodeSlot(r, 3).Name.size(), c.nameCapacity);
    r.fill('Z');
    r[c.descAt] = 255;
    EXPECT_EQ(codec.DecodeSeriesHeader(r).Description.size(), kDescriptionCapacity);
    r.fill('Z');
    r[c.fileNameAt] = 200;
    EXPECT_EQ(codec.DecodeHeader(r).FileName.size(), c.fileNameCapacity);
  }
}

TEST(DsfCodec, NamesAreWrittenInPlaceKeepingTheBytesAfterThem) {
  for (const auto& g : kGenerations) {
    SCOPED_TRACE(g.name);
    const DsfCodec& codec = CodecFor(g.generation);
    DsfRecord r = codec.NewDirRecord();
    codec.EncodeSlot(r, 1, DsfDirEntry{5, "LONGNAME", 0});
    codec.EncodeSlot(r, 1, DsfDirEntry{6, "AB", 1});
    EXPECT_EQ(codec.DecodeSlot(r, 1), (DsfDirEntry{6, "AB", 1}));
    // Slot 1 starts at 35, and its length byte follows the record number. After "LONGNAME", the
    // characters sit at nameAt+1 onward, so nameAt+3 holds 'N'; writing "AB" over it shortens only
    // the length byte and the first two characters.
    const std::size_t nameAt = 4 + 31 + (g.older ? 2 : 4);
    EXPECT_EQ(r[nameAt + 3], 'N');  // the old tail stays, as a short-string assignment leaves it
    // Only the record number changes. The name and directory flag stay, so the slot reads as free
    // while keeping its old text.
    codec.EncodeSlotRecord(r, 1, -1);
    EXPECT_EQ(codec.DecodeSlot(r, 1), (DsfDirEntry{-1, "AB", 1}));
    // A name longer than the slot is cut to it.
    codec.EncodeSlot(r, 2, DsfDirEntry{9, std::string(40, 'Q'), 0});
    EXPECT_EQ(codec.DecodeSlot(r, 2).Name, std::string(codec.NameCapacity(), 'Q'));
  }
}

TEST(ChunkCountFor, FollowsTheIndexRangeAndRefusesImpossibleHeaders) {
  struct Case {
    int base, high, firstSlot;
    std::int64_t chunks;
  };
  // Every sound row fits (High − Base) / 31 + 1, for example -62..100 gives 162 / 31 = 5, plus 1 =
  // 6, and 0..12000 gives 387 + 1 = 388. A count of 0 marks the headers these rows expect to be
  // refused.
  const Case cases[] = {
      {0, 0, -1, 1},       {0, 0, 0, 1},          {0, 30, 0, 1},       {0, 31, 0, 2},    {-62, 100, 30, 6},
      {0, 12000, 0, 388},  {-400, 12000, 0, 401}, {0, 5, 31, 0},       {0, 5, -2, 0},    {10, 5, 0, 0},
      {0, 3, 5, 0},        {-32768, 32767, 0, 0}, {5, -5, -1, 1},
  };
  for (const auto& c : cases) {
    SeriesHeader h;
    h.BaseIndex = static_cast<std::int16_t>(c.base);
    h.HighestIndex = static_cast<std::int16_t>(c.high);
    h.FirstSlot = static_cast<std::int8_t>(c.firstSlot);
    EXPECT_EQ(ChunkCountFor(h), c.chunks) << c.base << " " << c.high << " " << c.firstSlot;
  }
}

// ---- chains on an attached file ----

class DsfChainTest : public DsfTest {};

TEST_F(DsfChainTest, DirectoryChainsStopAtDamageWithOneReport) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> links;  // NextDirRecord of records 1, 2, 3
    int expectedRecords;
    bool damaged;
  };
  // Records 1, 2 and 3 are directory records linked as listed. In the cycle, 1→2→3→1 yields three
  // records before the revisit. A self-link yields records 1 and 2, and link 99 points past the
  // four-record file.
  const Case cases[] = {
      {"sound chain", {2, 3, 0}, 3, false},
      {"cycle back to the start", {2, 3, 1}, 3, true},
      {"record chained to itself", {2, 2, 0}, 2, true},
      {"link past the end", {2, 99, 0}, 2, true},
      {"negative link", {2, -5, 0}, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DsfFixture f = DsfFixture::Current();
    f.Header("\\C.DSF", kNow);
    for (std::int64_t link : c.links) f.Dir(link);
    AttachDSF(Put("c.dsf", f));
    ASSERT_FALSE(ErrorFlag);
    Ui.Clear();
    DsfOperationScope scope;
    // Two passes in one scope: the damage message appears once.
    for (int pass = 0; pass < 2; ++pass) {
      DsfDirChain chain(1);
      int n = 0;
      while (chain.Next()) ++n;
      EXPECT_EQ(n, c.expectedRecords);
      EXPECT_EQ(chain.Damaged(), c.damaged);
    }
    // Both passes run inside one operation scope, so a damaged chain is expected to raise a single
    // message and set ErrorFlag.
    EXPECT_EQ(Ui.Messages().size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
      EXPECT_EQ(Ui.Messages()[0], "DSF file has been damaged");
      EXPECT_TRUE(ErrorFlag);
    }
    // ErrorFlag is cleared so the next case starts without the previous case's damage.
    ErrorFlag = false;
  }
}

TEST_F(DsfChainTest, DataChainsAreCappedAtTheChunkCount) {
  DsfFixture f = DsfFixture::Older();
  f.Header("C", kNow);
  f.Dir(0);
  // Records 0 and 1 are the header and the root, so a, b and c are records 2, 3 and 4, chained
  // a→b→c with c ending at 0.
  const int a = f.Data(0), b = f.Data(0), c = f.Data(0);
  f.Link(a, b);
  f.Link(b, c);
  AttachDSF(Put("d.dsf", f));
  ASSERT_TRUE(OldFormatFlag);
  {
    DsfDataChain chain(a, 3);
    int n = 0;
    while (chain.Next()) ++n;
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(chain.Damaged());
  }
  {
    // With a cap of 2, the walk stops after a and b. Because b still links on to c, the chain
    // counts as damaged, and Count reports the two records visited.
    DsfDataChain chain(a, 2);  // goes on past what its header needs
    while (chain.Next()) {}
    EXPECT_TRUE(chain.Damaged());
    EXPECT_EQ(chain.Count(), 2);
  }
  {
    DsfDataChain chain(0, 5);  // a first data record is never 0
    EXPECT_FALSE(chain.Next());
    EXPECT_TRUE(chain.Damaged());
  }
}

TEST(DsfSeenRecords, DetectsRevisitsInAnyOrder) {
  // Insert returns true only the first time a record number is seen. The numbers are added out of
  // order to show that a revisit is found wherever it lies.
  DsfSeenRecords seen;
  EXPECT_TRUE(seen.Insert(3));
  EXPECT_TRUE(seen.Insert(9));
  EXPECT_TRUE(seen.Insert(4));
  EXPECT_FALSE(seen.Insert(9));
  EXPECT_FALSE(seen.Insert(3));
  EXPECT_TRUE(seen.Insert(10));
  EXPECT_FALSE(seen.Insert(4));
}

}  // namespace
}  // namespace zk
