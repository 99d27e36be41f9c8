#include "data/txt_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "exchange_fixture.h"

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

// Blank fields leave too few numbers on their lines: the table reads up to the
// first such line that is not at the end.
TEST_F(TxtTest, ColumnsOfDifferentLengthsReadBackOnlyToTheFirstShortLine) {
  const struct {
    int AFirst, ALast, BFirst, BLast;
    const char* Message;  // empty: none
    int RowsRead;         // -1: refused, the worksheet as it was
  } cases[] = {
      {0, 3, 0, 1, "Not enough numbers in a line ", 2},
      {0, 1, 0, 3, "Not enough numbers in a line ", 2},
      {0, 3, 0, 2, "", 3},  // only the last line is short
      {0, 3, 2, 3, "Not enough numbers in a line ", -1},
      {0, 3, 0, -1, "Not enough numbers in a line ", -1},  // B holds no value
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
    EXPECT_EQ(GetSeriesBounds(Col(0)).Last, c.RowsRead - 1);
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

TEST_F(TxtTest, ShortLineKeepsTheCompleteRowsOnly) {
  RowUseLow = 0;
  WriteBytes("s.txt", "1 2\n3 4\n5\n7 8\n");
  EXPECT_TRUE(ReadTXTFile(File("s.txt"), 0));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Not enough numbers in a line "});
  EXPECT_EQ(RowUseHigh, 1);
  EXPECT_EQ(GetSeriesBounds(Col(0)).Last, 1);  // nothing of the short row is kept

  // A short last line ends the table quietly.
  ui.Clear();
  WriteBytes("l.txt", "1 2\n3 4\n5\n\n");
  EXPECT_TRUE(ReadTXTFile(File("l.txt"), 0));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(RowUseHigh, 1);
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

}  // namespace
}  // namespace zk
