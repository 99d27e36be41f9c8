/*
 * Tests the WKS worksheet file: its fixed header, how series are written as label and number
 * cells, and how cells read back into fresh columns. The helpers at the top build records byte by
 * byte: a two-byte opcode and two-byte length, then for cells a 0xFF byte, column, row and
 * payload. Every read test compares a Snapshot taken before the read, so a refused file must leave
 * the store exactly as it was. The last test runs an installed spreadsheet program on a written
 * file and skips when none is available.
 */
#include "data/wks_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>

#include "exchange_fixture.h"

namespace zk {
namespace {

using WksTest = ExchangeTest;

// Low byte first, independent of the host's byte order: U16(0x1234) gives "\x34\x12".
std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Head(unsigned opcode, unsigned length) { return U16(opcode) + U16(length); }
// The length counts the 5 bytes before the payload (0xFF, column, row), so a number cell with its
// 8-byte double has length 13.
std::string Cell(unsigned opcode, unsigned col, unsigned row, std::string_view data) {
  return Head(opcode, static_cast<unsigned>(5 + data.size())) + '\xFF' + U16(col) + U16(row) + std::string(data);
}
// The IEEE-754 bits, least significant byte first, as the format stores them.
std::string Double(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  std::string s;
  for (int k = 0; k < 8; ++k) s += static_cast<char>((bits >> (8 * k)) & 0xFF);
  return s;
}
std::string NumberCell(unsigned col, unsigned row, double v) { return Cell(14, col, row, Double(v)); }
// The payload is an apostrophe, the text and a NUL: ".S.A" makes 6 bytes and length 11, which is
// the head expected in WritesLabelsNumbersAndEnd.
std::string LabelCell(unsigned col, unsigned row, std::string_view text) {
  return Cell(15, col, row, "'" + std::string(text) + '\0');
}
// The same 6 bytes open WksHeader, as the header test checks at offsets 0 and 4.
const std::string kBof = Head(0, 2) + "\x04\x04";
const std::string kEndRecord = Head(1, 0);

// Each offset is the previous offset plus 4 plus that record's length: 0+4+2 gives 6, 6+4+1 gives
// 11, and 191+4+437 gives 632. The checks below pin payload bytes, so any change to the writer's
// header must be deliberate.
TEST(WksHeaderTest, HasTheFixedRecordsAtTheirOffsets) {
  const std::string& h = WksHeader();
  ASSERT_EQ(h.size(), kWksHeaderSize);
  const struct {
    std::size_t Offset;
    unsigned Opcode, Length;
  } records[] = {{0, 0x00, 2},   {6, 0x02, 1},   {11, 0x05, 1},  {16, 0x04, 1},   {21, 0x07, 31},  {56, 0x27, 1},
                 {61, 0x24, 1},  {66, 0x25, 1},  {71, 0x26, 1},  {76, 0x28, 10},  {90, 0x29, 1},   {95, 0x18, 25},
                 {124, 0x19, 25}, {153, 0x1B, 8}, {165, 0x1D, 9}, {178, 0x23, 9}, {191, 0x2D, 437}};
  for (const auto& r : records) EXPECT_EQ(h.substr(r.Offset, 4), Head(r.Opcode, r.Length)) << r.Offset;
  EXPECT_EQ(h.substr(4, 2), "\x04\x04");
  EXPECT_EQ(h.substr(25, 31), std::string("\x00\x00\x00\x00\x7F\x00\x09\x00\x08\x00\x14\x00\x00\x00\x00\x00"
                                          "\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x04\x00\x48\x00\x00", 31));
  EXPECT_EQ(h.substr(80, 10), std::string("\x00\x00\x50\x00\x42\x00\x02\x00\x02\x00", 10));
  EXPECT_EQ(h[94], '\x27');
  EXPECT_EQ(h[99], '\0');
  EXPECT_EQ(h.substr(100, 4), std::string("\xFF\xFF\x00\x00", 4));
  EXPECT_EQ(h.substr(128 + 20, 5), std::string("\xFF\xFF\x00\x00\x00", 5));
  EXPECT_EQ(h.substr(169, 9), std::string("\xFF\xFF\x00\x00\xFF\xFF\x00\x00\xFF", 9));
  // g is the 437-byte payload of the last record, so g.substr(433) holds its final 4 bytes.
  const std::string g = h.substr(195);
  EXPECT_EQ(g.substr(100, 4), std::string("\xFF\xFF\x00\x00", 4));
  EXPECT_EQ(g.substr(104, 9), std::string("\x00\x00\x00\x03\x03\x03\x03\x03\x03", 9));
  for (std::size_t at : {126u, 134u, 143u, 151u}) EXPECT_EQ(g.substr(at, 2), "\xE0\x37") << at;
  EXPECT_EQ(g.substr(153, 280), std::string(280, '\0'));
  EXPECT_EQ(g.substr(433), "\x01\x02\x05\x05");
}

// A named series gets its label in row 0. With the lowest first index at 0, index i goes to row
// i+1, so column 2, starting at 5, fills rows 6 and 7. An unnamed series writes no label.
TEST_F(WksTest, WritesLabelsNumbersAndEnd) {
  std::vector<double> a;
  for (int i = 0; i < 10; ++i) a.push_back(i * 1.5);
  NewNamedSeriesAt(0, ".S.A", a);
  MakeSeries(2, 5, {-1, 2.5});
  ASSERT_TRUE(WriteWKSFile(File("w.wks")));
  EXPECT_FALSE(ErrorFlag);
  std::string want = WksHeader() + Head(15, 11) + '\xFF' + U16(0) + U16(0) + "'.S.A" + '\0';
  for (int i = 0; i < 10; ++i) want += NumberCell(0, static_cast<unsigned>(i + 1), i * 1.5);
  want += NumberCell(2, 6, -1) + NumberCell(2, 7, 2.5) + kEndRecord;
  EXPECT_EQ(ReadBytes("w.wks"), want);
  EXPECT_FALSE(Col(0).Modified);
  EXPECT_FALSE(Col(2).Modified);

  // An empty store still gives a valid file: the header, then END.
  ResetSeriesStore();
  ASSERT_TRUE(WriteWKSFile(File("e.wks")));
  EXPECT_EQ(ReadBytes("e.wks"), WksHeader() + kEndRecord);
}

// Every existing column is dropped. A row-0 label does not decide the name: the first label met in
// a column does, with spaces turned into underscores. A column holding only a label makes no
// series. Row r lands at index r+1, so rows 1..100 fill 2..101.
TEST_F(WksTest, ReadsCellsIntoFreshColumns) {
  MakeSeries(7, 0, {1, 2});  // every column is replaced
  std::string f = kBof + Head(0x27, 1) + '\0' + LabelCell(0, 0, "Flow rate");
  for (unsigned r = 1; r <= 100; ++r) f += NumberCell(0, r, r * 0.25);
  // Opcode 13 carries a 16-bit two's-complement integer, so 0xFFF9 reads as -7.
  f += Cell(13, 1, 3, U16(static_cast<unsigned>(-7) & 0xFFFF));
  // Only the leading double of this opcode-16 payload is used. The trailing bytes are ignored.
  f += Cell(16, 1, 4, Double(12.5) + "\x01\x02\x03");
  f += LabelCell(3, 0, "only a label");
  f += LabelCell(1, 9, "first label");
  f += LabelCell(1, 0, "second");
  f += kEndRecord + NumberCell(5, 1, 99);  // nothing after END counts
  WriteBytes("r.wks", f);
  ASSERT_TRUE(ReadWKSFile(File("r.wks")));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(UsedColumns(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Col(0).StoreLink->SeriesPath, "Flow_rate");
  EXPECT_EQ(Col(0).Header->Description, "from file " + File("r.wks"));
  EXPECT_EQ(GetSeriesBounds(Col(0)).First, 2);
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 101);
  EXPECT_EQ(GETVAL(Col(0), 101), 25.0);
  EXPECT_EQ(Col(1).StoreLink->SeriesPath, "first_label");
  EXPECT_EQ(Values(Col(1), 4, 5), (std::vector<double>{-7, 12.5}));
  EXPECT_FALSE(Col(0).Modified);
}

TEST_F(WksTest, OwnFilesComeBackShiftedByTwoLessTheFirstIndex) {
  NewNamedSeriesAt(0, ".my path", {1, 2, 3}, -3);
  NewNamedSeriesAt(1, "B", {5e-39, 1e300}, 0);  // stored as 0 and missing
  ASSERT_TRUE(WriteWKSFile(File("o.wks")));
  ASSERT_TRUE(ReadWKSFile(File("o.wks")));
  // m = -3: every index moves up by 2 - m = 5.
  EXPECT_EQ(Col(0).StoreLink->SeriesPath, ".my_path");
  EXPECT_EQ(Values(Col(0), 2, 4), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(Col(1), 5, 6), (std::vector<double>{0, M}));
}

// Each case must fail with one "File error" before anything in the store changes.
TEST_F(WksTest, DamagedFilesLeaveTheWorksheetAsItWas) {
  NewNamedSeriesAt(4, ".keep", {9, 9});
  const std::string before = Snapshot();
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"text", "1 2 3\n4 5 6\n"},
      {"empty", ""},
      {"truncated record", kBof + NumberCell(0, 1, 1).substr(0, 10)},
      {"truncated head", kBof + "\x0E\x00"},
      {"short number", kBof + Cell(14, 0, 1, "\x01\x02")},
      {"short integer", kBof + Cell(13, 0, 1, "")},
      {"oversize length", kBof + Head(14, 0xFFFF) + "abc"},
  };
  for (const auto& c : cases) {
    ui.Clear();
    WriteBytes("bad.wks", c.Bytes);
    EXPECT_FALSE(ReadWKSFile(File("bad.wks"))) << c.What;
    EXPECT_TRUE(ErrorFlag) << c.What;
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"File error"}) << c.What;
    EXPECT_TRUE(Snapshot() == before) << c.What;
  }
  ui.Clear();
  EXPECT_FALSE(ReadWKSFile(File("missing.wks")));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"File error"});

  ui.Clear();
  EXPECT_FALSE(WriteWKSFile((Dir / "no" / "dir.wks").string()));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(Col(4).Modified);  // nothing was saved
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"File ERR"});
}

// Columns 510 and 600 and row 12000 lie outside the worksheet. Row 11999 is inside and lands at
// index 12000. Several skipped cells give a single message.
TEST_F(WksTest, CellsOutsideTheWorksheetAreSkippedWithOneMessage) {
  std::string f = kBof + NumberCell(510, 1, 1) + NumberCell(600, 2, 2) + NumberCell(0, 12000, 3) + NumberCell(0, 11999, 4);
  // An unknown opcode is stepped over by its length, even one this long.
  f += Head(0x66, 3000) + std::string(3000, 'x');  // a long record of another kind is passed over
  f += NumberCell(0, 1, 5);                         // no END record: read to the end
  WriteBytes("o.wks", f);
  ASSERT_TRUE(ReadWKSFile(File("o.wks")));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cells outside the worksheet were skipped"});
  EXPECT_EQ(UsedColumns(), std::vector<int>{0});
  EXPECT_EQ(GETVAL(Col(0), 12000), 4.0);
  EXPECT_EQ(GETVAL(Col(0), 2), 5.0);
}

// A spreadsheet program reads the numbers we write.
TEST_F(WksTest, OpensInASpreadsheetProgram) {
  // The `command -v` check lets machines without the program skip the test instead of failing it.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  // Its own profile, so that runs beside each other do not share one.
  auto convert = [&](const std::string& file, const std::string& to) {
    // The timeout keeps a hung converter from stalling the suite.
    const std::string command = "cd '" + Dir.string() + "' && timeout 120 soffice -env:UserInstallation=file://" + Dir.string() +
                                "/profile --headless --convert-to " + to + " " + file + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && FileExists(Dir / (file.substr(0, file.find('.')) + "." + to));
  };
  WriteBytes("probe.csv", "1,2\n");
  // A CSV probe separates "no spreadsheet component" from a WKS file the program rejects.
  if (!convert("probe.csv", "ods")) GTEST_SKIP() << "soffice cannot open spreadsheets here (no Calc)";
  NewNamedSeriesAt(0, "Flow", {1.5, 2.5, 3.5});
  MakeSeries(1, 1, {-4});
  ASSERT_TRUE(WriteWKSFile(File("peer.wks")));
  ASSERT_TRUE(convert("peer.wks", "csv"));
  std::string csv = ReadBytes("peer.csv");
  std::erase(csv, '\r');
  // The unnamed column has no label, so the header row ends in an empty field. Its first index of
  // 1 puts -4 on the second data row.
  EXPECT_EQ(csv, "Flow,\n1.5,\n2.5,-4\n3.5,\n");
}

}  // namespace
}  // namespace zk
