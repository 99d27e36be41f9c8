#include "data/txt_table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>

#include "data/number_format.h"
#include "exchange_fixture.h"
#include "support/child_process.h"

namespace zk {
namespace {

using TxtTest = ExchangeTest;

TEST_F(TxtTest, WritesFieldsOfFourteenCharactersWithHeaders) {
  RowUseLow = 0;
  RowUseHigh = 1;
  NewNamedSeriesAt(0, ".S.A", {1.5, -2.25});
  MakeSeries(2, 1, {3});  // unnamed, row 0 outside its values
  NewNamedSeriesAt(3, ".S.D", {M}, 1);
  NewNamedSeriesAt(4, ".S.E", {});  // a series without values
  ASSERT_TRUE(WriteTXTFile(File("t.txt"), true, 0, 4));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ReadBytes("t.txt"),
            "*    .S.A\r\n"
            "*    ***noname***\r\n"
            "*    .S.D\r\n"
            "*    .S.E\r\n"
            "  1.500000E+00                                          \r\n"
            " -2.250000E+00  3.000000E+00  3.400000E+38              \r\n");
  ASSERT_TRUE(WriteTXTFile(File("p.txt"), false, 0, 2));
  EXPECT_EQ(ReadBytes("p.txt"), "  1.500000E+00              \r\n -2.250000E+00  3.000000E+00\r\n");
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(TxtTest, RoundTripRestoresNamesValuesAndMissingValues) {
  RowUseLow = -2;
  RowUseHigh = 3;
  NewNamedSeriesAt(0, ".S.A", {1, M, 3, -4e-5, 5e30, 6}, -2);
  NewNamedSeriesAt(1, ".S.B", {7, 8, 9, 10, 11, 12, M, 14}, -2);
  ASSERT_TRUE(WriteTXTFile(File("t.txt"), true, 0, 1));
  // Rows 4 and 5 of B lie outside the rows written: B still counts as unsaved.
  EXPECT_FALSE(Col(0).Modified);
  EXPECT_TRUE(Col(1).Modified);

  // A plain whitespace reader sees complete lines.
  std::istringstream in(ReadBytes("t.txt"));
  std::string line;
  int dataLines = 0;
  while (std::getline(in, line)) {
    if (line[0] == '*') continue;
    std::istringstream fields(line);
    double a, b;
    ASSERT_TRUE(fields >> a >> b) << line;
    ++dataLines;
  }
  EXPECT_EQ(dataLines, 6);

  RowUseHigh = 100;
  ASSERT_TRUE(ReadTXTFile(File("t.txt"), 10));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(RowUseHigh, 3);
  EXPECT_EQ(Col(10).StoreLink->SeriesPath, ".S.A");
  EXPECT_EQ(Col(11).StoreLink->SeriesPath, ".S.B");
  EXPECT_EQ(Col(10).Header->Description, "from file " + File("t.txt"));
  const std::vector<double> a = Values(Col(10), -2, 3);
  const std::vector<double> want = {1, M, 3, -4e-5, 5e30, 6};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(a[i], want[i], std::fabs(want[i]) * 1e-6) << i;
  EXPECT_EQ(Values(Col(11), -2, 3), (std::vector<double>{7, 8, 9, 10, 11, 12}));
  EXPECT_FALSE(Col(10).Modified);
}

// A table of many blocks is made a few blocks at once: its rows still come
// in their order, each whole, the blank fields of a shorter column included.
TEST_F(TxtTest, ALargeTableIsWrittenRowByRowInOrder) {
  RowUseLow = -400;
  RowUseHigh = 4000;
  constexpr int kColumns = 40;
  for (int c = 0; c < kColumns; ++c) {
    const int first = c == 7 ? 100 : RowUseLow, last = c == 7 ? 2000 : RowUseHigh;
    std::vector<double> v;
    for (int i = first; i <= last; ++i) v.push_back(c * 1000 + i * 0.25);
    NewNamedSeriesAt(c, ".T.C" + std::to_string(c), v, first);
  }
  ASSERT_TRUE(WriteTXTFile(File("big.txt"), false, 0, kColumns - 1));
  std::string want;
  for (int i = RowUseLow; i <= RowUseHigh; ++i) {
    for (int c = 0; c < kColumns; ++c)
      want += c == 7 && (i < 100 || i > 2000) ? std::string(14, ' ') : " " + FormatExpNumber(13, c * 1000 + i * 0.25);
    want += "\r\n";
  }
  const std::string got = ReadBytes("big.txt");
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  EXPECT_FALSE(Col(7).Modified);
}

// Blank fields leave too few numbers on their lines: the table reads up to the
// first such line that is not at the end; a short last line keeps its values.
TEST_F(TxtTest, ColumnsOfDifferentLengthsReadBackOnlyToTheFirstShortLine) {
  const struct {
    int AFirst, ALast, BFirst, BLast;
    const char* Message;  // empty: none
    int RowsRead;         // -1: refused, the worksheet as it was
    int ALastRead;
  } cases[] = {
      {0, 3, 0, 1, "Not enough numbers in a line ", 2, 1},
      {0, 1, 0, 3, "Not enough numbers in a line ", 2, 1},
      {0, 3, 0, 2, "", 3, 3},  // only the last line is short: A reads back whole
      {0, 3, 2, 3, "Not enough numbers in a line ", -1, 0},
      {0, 3, 0, -1, "Not enough numbers in a line ", -1, 0},  // B holds no value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << c.AFirst << ".." << c.ALast << ", B " << c.BFirst << ".." << c.BLast);
    ResetSeriesStore();
    ui.Clear();
    RowUseLow = 0;
    RowUseHigh = 3;
    auto fill = [](int column, int first, int last) {
      std::vector<double> v;
      for (int i = first; i <= last; ++i) v.push_back(10 * column + i);
      NewNamedSeriesAt(column, column == 0 ? ".A" : ".B", v, first);
    };
    fill(0, c.AFirst, c.ALast);
    fill(1, c.BFirst, c.BLast);
    ASSERT_TRUE(WriteTXTFile(File("d.txt"), true, 0, 1));
    const std::string before = Snapshot();

    const bool read = ReadTXTFile(File("d.txt"), 0);
    EXPECT_EQ(read, c.RowsRead >= 0);
    EXPECT_EQ(ErrorFlag, *c.Message != '\0');
    EXPECT_EQ(ui.Messages(), *c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    if (c.RowsRead < 0) {
      EXPECT_TRUE(Snapshot() == before);
      continue;
    }
    EXPECT_EQ(RowUseHigh, c.RowsRead - 1);
    EXPECT_EQ(GetSeriesBounds(Col(0)).Last, c.ALastRead);
    const std::vector<double> a = {0, 1, 2, 3};
    EXPECT_EQ(Values(Col(0), 0, c.ALastRead), std::vector<double>(a.begin(), a.begin() + c.ALastRead + 1));
    const std::vector<double> b = {10, 11, 12};
    EXPECT_EQ(Values(Col(1), 0, c.RowsRead - 1), std::vector<double>(b.begin(), b.begin() + c.RowsRead));
  }
}

TEST_F(TxtTest, ReadsHeadersAndTellsThemFromDataLines) {
  RowUseLow = 5;
  WriteBytes("h.txt",
             "*    X1\r\n"
             "  Temperature deg C\n"
             "-.5\t1\n"
             "+1.5 +2 99\n"
             "3 4\n"
             "\n  \n");
  ASSERT_TRUE(ReadTXTFile(File("h.txt"), 3));
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(RowUseHigh, 7);
  EXPECT_EQ(Col(3).StoreLink->SeriesPath, "X1");
  EXPECT_EQ(Col(4).StoreLink->SeriesPath, "Temperature");
  EXPECT_EQ(Values(Col(3), 5, 7), (std::vector<double>{-0.5, 1.5, 3}));
  EXPECT_EQ(Values(Col(4), 5, 7), (std::vector<double>{1, 2, 4}));
  EXPECT_FALSE(Col(5).StoreLink);

  WriteBytes("e.txt", "e 1\n.A.B\n1 2\n");
  ASSERT_TRUE(ReadTXTFile(File("e.txt"), 0));
  EXPECT_EQ(Col(0).StoreLink->SeriesPath, "e");
  EXPECT_EQ(Col(1).StoreLink->SeriesPath, ".A.B");

  // Without headers the first line's numbers give the columns.
  WriteBytes("n.txt", "1 2 3\n4 5 6\n");
  ASSERT_TRUE(ReadTXTFile(File("n.txt"), 0));
  EXPECT_EQ(Col(2).StoreLink->SeriesPath, kNoNameSeriesPath);
  EXPECT_EQ(Values(Col(2), 5, 6), (std::vector<double>{3, 6}));
}

TEST_F(TxtTest, AShortLineKeepsTheCompleteRowsOnlyUnlessItIsTheLast) {
  RowUseLow = 0;
  WriteBytes("s.txt", "1 2\n3 4\n5\n7 8\n");
  EXPECT_TRUE(ReadTXTFile(File("s.txt"), 0));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Not enough numbers in a line "});
  EXPECT_EQ(RowUseHigh, 1);
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 1);  // nothing of the short row is kept

  // A short last line ends the table quietly, its values kept past the rows read.
  ui.Clear();
  WriteBytes("l.txt", "1 2\n3 4\n5\n\n");
  EXPECT_TRUE(ReadTXTFile(File("l.txt"), 0));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(RowUseHigh, 1);
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 2);
  EXPECT_EQ(GetSeriesBounds(Col(1)).Last, 1);
}

// The numbers of a short last line stay in their columns past the new row-use
// range, whether the line fits the buffer or is read byte by byte, with a line
// end or without.
TEST_F(TxtTest, AShortLastLineKeepsItsValuesPastTheRowsRead) {
  const std::string padding(300'000, ' ');
  const struct {
    std::string Bytes;
    std::vector<double> A, B, C;  // from row 10 on
  } cases[] = {
      {"1 2 3\n4 5 6\n7", {1, 4, 7}, {2, 5}, {3, 6}},
      {"1 2 3\n4 5 6\n7 8\n", {1, 4, 7}, {2, 5, 8}, {3, 6}},
      {"1 2 3\r\n4 5 6\r\n\t7 8\r\n\r\n \t\n", {1, 4, 7}, {2, 5, 8}, {3, 6}},
      {"* A\n* B\n* C\n1 2 3\n4 5 6\n7 8", {1, 4, 7}, {2, 5, 8}, {3, 6}},
      {"1 2 3\n4 5 6\n" + padding + "7" + padding + "8" + padding, {1, 4, 7}, {2, 5, 8}, {3, 6}},
      {"1 2 3\n4 5 6\n" + padding + "7\r\n\n", {1, 4, 7}, {2, 5}, {3, 6}},
      {"1 2 3\n4 5 6\n  \n", {1, 4}, {2, 5}, {3, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes.substr(0, 40));
    ResetSeriesStore();
    ui.Clear();
    RowUseLow = 10;
    RowUseHigh = 20;
    WriteBytes("t.txt", c.Bytes);
    EXPECT_TRUE(ReadTXTFile(File("t.txt"), 0));
    EXPECT_FALSE(ErrorFlag);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(RowUseHigh, 11);
    const std::vector<double>* want[] = {&c.A, &c.B, &c.C};
    for (int k = 0; k < 3; ++k) {
      const int last = 10 + static_cast<int>(want[k]->size()) - 1;
      EXPECT_EQ(GetSeriesBounds(Col(k)).First, 10) << k;
      EXPECT_EQ(GetSeriesBounds(Col(k)).Last, last) << k;
      EXPECT_EQ(Values(Col(k), 10, last), *want[k]) << k;
      EXPECT_FALSE(Col(k).Modified) << k;
    }
  }
  // No complete row: nothing is read, as before.
  ResetSeriesStore();
  ui.Clear();
  const std::string before = Snapshot();
  WriteBytes("t.txt", "* A\n* B\n5\n");
  EXPECT_FALSE(ReadTXTFile(File("t.txt"), 0));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Data in Txt file"});
  EXPECT_TRUE(Snapshot() == before);
}

// Each line's numbers are read in column order, and the first text that is no
// number ends the read with its message, on the last line too; a short line
// ends the table, quietly and with its values kept when only blank lines follow.
// A "+" starts a number, not a header.
TEST_F(TxtTest, LinesAreReadInOrderToTheirFirstTextThatIsNoNumber) {
  const struct {
    const char* Bytes;
    const char* Message;  // empty: none
    std::vector<double> A, B;  // the columns read; none when refused; B's rows are the rows read
    const char* NameA;
  } cases[] = {
      {"1 2 3\n4 x\n", "Error in input data", {}, {}, ""},
      {"1 2\nx\n", "Error in input data", {}, {}, ""},
      {"1 2\n3 4\n5 x", "Error in input data", {}, {}, ""},  // no line end
      {"1 2\n3 4x\n5 6\n", "Error in input data", {}, {}, ""},
      {"1 2\n3 4\r\n\t5\t-.5e1\r\n", "", {1, 3, 5}, {2, 4, -5}, ""},
      {"1 2\n3 4\n5\n", "", {1, 3, 5}, {2, 4}, ""},  // a short last line
      {"1 2\n3 4\n5\r\n\r\n \t\n  ", "", {1, 3, 5}, {2, 4}, ""},
      {"1 2\n3 4\n\n5 6\n", "Not enough numbers in a line ", {1, 3}, {2, 4}, ""},
      {"1 2\n3 4\n5\nx\n", "Not enough numbers in a line ", {1, 3}, {2, 4}, ""},  // x is never read
      {"1 2\n3 4 x\n", "", {1, 3}, {2, 4}, ""},  // past the table's columns nothing counts
      {"+1.5 2\n+3 -4e1\n", "", {1.5, 3}, {2, -40}, kNoNameSeriesPath.data()},
      {"* A\n* B\n+1.5 +2\n-3 4\n", "", {1.5, -3}, {2, 4}, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    ResetSeriesStore();
    ui.Clear();
    RowUseLow = 0;
    RowUseHigh = 9;
    NewNamedSeriesAt(0, ".keep", {9, 9});
    const std::string before = Snapshot();
    WriteBytes("t.txt", c.Bytes);
    const bool read = ReadTXTFile(File("t.txt"), 0);
    EXPECT_EQ(read, !c.A.empty());
    EXPECT_EQ(ErrorFlag, *c.Message != '\0');
    EXPECT_EQ(ui.Messages(), *c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{});
    if (c.A.empty()) {
      EXPECT_TRUE(Snapshot() == before);
      continue;
    }
    const int last = static_cast<int>(c.B.size()) - 1, lastA = static_cast<int>(c.A.size()) - 1;
    EXPECT_EQ(RowUseHigh, last);
    EXPECT_EQ(Values(Col(0), 0, lastA), c.A);
    EXPECT_EQ(Values(Col(1), 0, last), c.B);
    EXPECT_EQ(GetSeriesBounds(Col(0)).Last, lastA);
    EXPECT_EQ(GetSeriesBounds(Col(1)).Last, last);
    if (*c.NameA) {
      EXPECT_EQ(Col(0).StoreLink->SeriesPath, c.NameA);
    }
  }
}

// Written with header lines or without, every column whose values all lie in
// the rows written counts as saved; a failed write saves nothing.
TEST_F(TxtTest, ColumnsWrittenWholeCountAsSavedWithOrWithoutHeaders) {
  for (const bool headers : {true, false}) {
    SCOPED_TRACE(headers);
    ResetSeriesStore();
    RowUseLow = 0;
    RowUseHigh = 2;
    NewNamedSeriesAt(0, ".A", {1, 2, 3});
    NewNamedSeriesAt(1, ".B", {1, 2, 3, 4});  // row 3 is not written
    NewNamedSeriesAt(3, ".D", {5});
    EXPECT_FALSE(WriteTXTFile((Dir / "none" / "t.txt").string(), headers, 0, 3));
    EXPECT_TRUE(Col(0).Modified && Col(1).Modified && Col(3).Modified);
    ASSERT_TRUE(WriteTXTFile(File("t.txt"), headers, 0, 1));
    EXPECT_FALSE(Col(0).Modified);
    EXPECT_TRUE(Col(1).Modified);
    EXPECT_TRUE(Col(3).Modified);  // outside the range
  }
}

TEST_F(TxtTest, UnusableFilesLeaveTheWorksheetAsItWas) {
  RowUseLow = 0;
  RowUseHigh = 4;
  NewNamedSeriesAt(0, ".keep", {9, 9});
  const std::string before = Snapshot();
  const struct {
    const char* Bytes;
    int Start;
    const char* Message;
  } cases[] = {
      {"1 2\n3 x\n", 0, "Error in input data"},
      {"", 0, "No Data in Txt file"},
      {"\n1 2\n", 0, "No Data in Txt file"},
      {"* A\n* B\n", 0, "No Data in Txt file"},
      {"* A\n\n\n", 0, "No Data in Txt file"},
      {"1 2 3\n", 508, "Too many columns in Txt file"},
  };
  for (const auto& c : cases) {
    ui.Clear();
    WriteBytes("bad.txt", c.Bytes);
    EXPECT_FALSE(ReadTXTFile(File("bad.txt"), c.Start)) << c.Bytes;
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.Message}) << c.Bytes;
    EXPECT_TRUE(Snapshot() == before) << c.Bytes;
  }
  ui.Clear();
  EXPECT_FALSE(ReadTXTFile(File("none.txt"), 0));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"File error"});

  std::string many;
  for (int i = 0; i <= 12001; ++i) many += "1\n";
  WriteBytes("many.txt", many);
  ui.Clear();
  EXPECT_FALSE(ReadTXTFile(File("many.txt"), 0));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Too many rows in Txt file"});
  EXPECT_TRUE(Snapshot() == before);

  // Above row 12000 (a range taken from a series) the rows end at the last
  // 16-bit index instead of wrapping round to negative ones.
  RowUseLow = 32000;
  WriteBytes("high.txt", many.substr(0, 2 * 768));
  ui.Clear();
  EXPECT_TRUE(ReadTXTFile(File("high.txt"), 5));
  EXPECT_EQ(RowUseHigh, 32767);
  WriteBytes("higher.txt", many.substr(0, 2 * 769));
  ui.Clear();
  const std::string full = Snapshot();
  EXPECT_FALSE(ReadTXTFile(File("higher.txt"), 5));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Too many rows in Txt file"});
  EXPECT_TRUE(Snapshot() == full);
  RowUseLow = 0;
  RowUseHigh = 4;

  ui.Clear();
  EXPECT_FALSE(WriteTXTFile((Dir / "no" / "such" / "dir.txt").string(), true, 0, 0));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"File ERR"});
}

// A line longer than the reader's buffer is read number by number: each text
// reads as it does in a short line, the same number or the same refusal.
TEST_F(TxtTest, ALineLongerThanTheBufferReadsAsAShortOne) {
  const std::string padding(300'000, ' ');
  const std::string forms[] = {"1", "-.5", "+3e2", "7.", "0", "-0", "1.5E+400", "1e-400", "0.000123",
                               "12345678901234567890123", "9007199254740993", "2.5000000000000000000001e-3",
                               "00000000000000000000000000042", "1e", "1e+", ".", "-", "+", "--1", "e5", "1.5.3",
                               "0x1", "1,5", "1e5x", std::string(1, '\0'), "3\r",
                               // Long ones that still fit in the buffer on a short line.
                               "0." + std::string(200'000, '0') + "1e200000",
                               "1" + std::string(200'000, '0') + "e-200000",
                               "16777217." + std::string(900, '0') + "1"};
  for (const std::string& form : forms) {
    SCOPED_TRACE(form.substr(0, 40));
    std::string got[2];
    for (int longLine = 0; longLine < 2; ++longLine) {
      ResetSeriesStore();
      ui.Clear();
      RowUseLow = 0;
      WriteBytes("f.txt", "1 2\n" + (longLine ? padding : "") + "4\t" + form + "\n");
      const bool read = ReadTXTFile(File("f.txt"), 0);
      got[longLine] = std::to_string(read) + (ui.Messages().empty() ? "" : ui.Messages()[0]);
      if (read) {
        char value[40];
        std::snprintf(value, sizeof value, " %a %d", GETVAL(Col(1), 1), RowUseHigh);
        got[longLine] += value;
      }
    }
    EXPECT_EQ(got[1], got[0]);
  }
}

// count copies of text, in blocks.
void Repeat(std::FILE* f, std::string_view text, std::size_t count) {
  std::string block;
  const std::size_t perBlock = std::max<std::size_t>(1, (1 << 20) / text.size());
  for (std::size_t k = 0; k < std::min(perBlock, count); ++k) block += text;
  for (std::size_t done = 0; done < count; done += perBlock)
    std::fwrite(block.data(), 1, std::min(perBlock, count - done) * text.size(), f);
}

// The widest table the worksheet holds in the digits other programs write: a
// value for every row and column, 17 significant digits each.
double WideValue(int row, int column) {
  static constexpr double kScale[] = {1e-3, 1e-1, 1, 1e2, 1e5, 1e9, 1e-7};
  return (1 + (static_cast<long>(row) * 510 + column) * 7919 % 100003) * 1.0000000000000002 * kScale[column % 7];
}

// Tables made to wear a reader out, at full size, each read in a child held to
// 512 MiB of address space: every one gets its answer (the table, or the
// message of the limit it passes) within seconds and in memory of the order
// of the columns it fills, and the wide tables read with every value right.
TEST_F(TxtTest, HostileTablesGetTheirAnswersInBoundedMemory) {
  constexpr std::uint64_t kMemoryBound = 512ull << 20;
  if (testing_support::kUnderAddressSanitizer)
    std::cout << "[   NOTE   ] AddressSanitizer reserves more address space than the bound: no RLIMIT_AS, "
                 "only the resident memory each read adds is checked\n";
  struct Case {
    const char* Kind;
    std::function<void(std::FILE*)> Write;
    std::string Answer;  // messages, then the rows and columns read
    std::function<double(int, int)> Value = {};  // what row, column reads as, when checked
    std::uint64_t Size = 0;                       // the file's, when checked
  };
  constexpr int kPadding = 150000;
  const Case cases[] = {
      {"88 MB of line feeds after one data line", [](std::FILE* f) {
         std::fputs("1 2\n", f);
         Repeat(f, "\n", 88'000'000);
       }, "rows 1, columns 2"},
      {"a first line of 44 M numbers", [](std::FILE* f) { Repeat(f, "1 ", 44'000'000); },
       "Too many columns in Txt file\n"},
      {"29 M lines of one number", [](std::FILE* f) { Repeat(f, "1\n", 29'000'000); },
       "Too many rows in Txt file\n"},
      {"22 M header lines", [](std::FILE* f) { Repeat(f, "* A\n", 22'000'000); }, "Too many columns in Txt file\n"},
      {"510 x 7,600 fields of 17 digits", [](std::FILE* f) {
         char field[40] = " ";
         std::string line;
         for (int row = 0; row < 7600; ++row) {
           line.clear();
           for (int column = 0; column < 510; ++column) {
             char* end = std::to_chars(field + 1, field + sizeof field, WideValue(row, column),
                                       std::chars_format::scientific, 16).ptr;
             *std::find(field, end, 'e') = 'E';
             line.append(field, end);
           }
           line += '\n';
           std::fwrite(line.data(), 1, line.size(), f);
         }
       }, "rows 7600, columns 510", WideValue, 89'155'600},
      // Lines of 450 KB: numbers behind wide runs of blanks and tabs, one of
      // them longer than any buffer.
      {"tabs and wide padding", [](std::FILE* f) {
         for (int row = 0; row < 200; ++row) {
           for (int column = 0; column < 3; ++column) {
             Repeat(f, " \t", kPadding / 2);
             if (column == 0) std::fprintf(f, "%d", row);
             if (column == 1) std::fprintf(f, "-%d.25e-1", row);
             if (column == 2 && row != 100) std::fprintf(f, "+%d", row);
             if (column == 2 && row == 100) {
               std::fputs("100.", f);
               Repeat(f, "0", 400'000);
             }
           }
           std::fputs("\r\n", f);
         }
       }, "rows 200, columns 3", [](int row, int column) {
         return column == 1 ? -(row + 0.25) / 10 : row;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    const std::filesystem::path path = Dir / "hostile.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    c.Write(f);
    ASSERT_EQ(std::fclose(f), 0);
    if (c.Size) {
      EXPECT_EQ(std::filesystem::file_size(path), c.Size);
    }

    const auto run = testing_support::RunInChild(
        [&] {
          ResetSeriesStore();
          ui.Clear();
          RowUseLow = 0;
          const long startKb = testing_support::StatusKb("VmRSS:");
          const auto grown = [&] { return "|" + std::to_string(testing_support::StatusKb("VmHWM:") - startKb); };
          std::string out;
          if (!ReadTXTPath(path, 0)) {
            for (const std::string& m : ui.Messages()) out += m + "\n";
            return out + grown();
          }
          int columns = 0;
          while (columns < kColumnCount && Col(columns).StoreLink) ++columns;
          out += "rows " + std::to_string(RowUseHigh - RowUseLow + 1) + ", columns " + std::to_string(columns);
          if (c.Value) {
            long wrong = 0;
            for (int column = 0; column < columns; ++column)
              for (int row = 0; row <= RowUseHigh; ++row)
                wrong += GETVAL(Col(column), static_cast<std::int16_t>(row)) != StoredValue(c.Value(row, column));
            if (wrong) out += ", " + std::to_string(wrong) + " values wrong";
          }
          return out + grown();
        },
        {.AddressSpace = testing_support::kUnderAddressSanitizer ? 0 : kMemoryBound});
    std::filesystem::remove(path);
    EXPECT_EQ(run.Status, 0);
    const std::size_t bar = run.Output.rfind('|');
    ASSERT_NE(bar, std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.substr(0, bar), c.Answer);
    const long grownKb = std::atol(run.Output.c_str() + bar + 1);
    std::cout << "[   INFO   ] " << c.Kind << ": " << run.Seconds << " s, " << grownKb / 1024 << " MiB\n";
    // A guard against a pass per line, not a measurement.
    EXPECT_LT(run.Seconds, testing_support::kUnderAddressSanitizer ? 60.0 : 10.0);
    // The widest table fills 16 MiB of chains; no reading holds a file. (The
    // sanitizer's quarantine keeps up to 256 MiB of what was freed.)
    EXPECT_LT(grownKb, (testing_support::kUnderAddressSanitizer ? 320 : 64) * 1024);
  }
}

}  // namespace
}  // namespace zk
