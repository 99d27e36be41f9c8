// The TXT and WKS readers and writers against their plain forms kept with the
// tests, on random worksheets and random files: the same bytes written, and the
// same worksheet, messages and flags after a read.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/txt_table.h"
#include "data/wks_file.h"
#include "exchange_fixture.h"
#include "exchange_reference.h"
#include "store_state.h"

namespace zk {
namespace {

class ExchangeDifferentialTest : public ExchangeTest {
 protected:
  std::mt19937 random{20240611};

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // Values of every kind the store holds: any single, missing, tiny, whole.
  double AnyValue() {
    switch (Uniform(0, 5)) {
      case 0: return M;
      case 1: return Uniform(-1000, 1000);
      case 2: return Uniform(-3, 3) * 1e-39;
      case 3: {
        float f;
        do f = std::bit_cast<float>(static_cast<std::uint32_t>(random())); while (!std::isfinite(f));
        return f;
      }
      default: return Uniform(-999999, 999999) * std::pow(10.0, Uniform(-12, 12));
    }
  }

  // A few columns (some holding a series without values, some without a
  // name), each over its own rows, and a row-use range that may cut them.
  void RandomSheet() {
    ResetSeriesStore();
    ui.Clear();
    RowUseLow = static_cast<std::int16_t>(Uniform(-400, 60));
    RowUseHigh = static_cast<std::int16_t>(RowUseLow + Uniform(-1, 80));
    for (int k = Uniform(0, 8); k > 0; --k) {
      const int column = Uniform(0, 12);
      ColumnRecord& r = Col(column);
      NewSeries(r, "kept");
      if (Uniform(0, 3)) r.StoreLink->SeriesPath = ".S.C" + std::to_string(column);
      if (Uniform(0, 5)) {
        const int first = RowUseLow + Uniform(-5, 20), count = Uniform(1, 90);
        for (int i = 0; i < count; ++i) PUTVAL(r, static_cast<std::int16_t>(first + i), AnyValue());
      }
      r.Modified = Uniform(0, 1);
    }
  }

  static std::string State() { return StoreState(); }

  std::string Messages() const {
    std::string all;
    for (const std::string& m : ui.Messages()) all += m + "|";
    return all;
  }
};

TEST_F(ExchangeDifferentialTest, WritersGiveTheSameBytesAndFlags) {
  for (int round = 0; round < 40; ++round) {
    const unsigned seed = static_cast<unsigned>(random());
    const bool headers = round % 2;
    const int first = Uniform(-1, 6), last = Uniform(first, 14);
    std::string want[3], got[3], stateWant, stateGot;
    for (int pass = 0; pass < 2; ++pass) {
      random.seed(seed);
      RandomSheet();
      std::string* out = pass == 0 ? want : got;
      const bool ok = pass == 0 ? reference::WriteTXTPath(Dir / "t.txt", headers, first, last)
                                : WriteTXTPath(Dir / "t.txt", headers, first, last);
      const bool okWks = pass == 0 ? reference::WriteWKSPath(Dir / "w.wks") : WriteWKSPath(Dir / "w.wks");
      out[0] = ReadBytes("t.txt");
      out[1] = ReadBytes("w.wks");
      out[2] = std::to_string(ok) + std::to_string(okWks) + Messages();
      (pass == 0 ? stateWant : stateGot) = State();
    }
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(got[k] == want[k]) << "round " << round << "\n" << FirstDifference(got[k], want[k]);
    ASSERT_TRUE(stateGot == stateWant) << "round " << round << "\n" << FirstDifference(stateGot, stateWant);
  }
}

// Tables of many blocks: columns starting and ending anywhere in them, across
// the chunks of their series, and the block the row-use range ends in.
TEST_F(ExchangeDifferentialTest, LongTablesGiveTheSameBytes) {
  for (int round = 0; round < 3; ++round) {
    ResetSeriesStore();
    RowUseLow = static_cast<std::int16_t>(-400 + Uniform(0, 40));
    RowUseHigh = static_cast<std::int16_t>(12000 - Uniform(0, 700));
    for (int column = 0; column < 12; ++column) {
      ColumnRecord& r = Col(column);
      NewSeries(r, "long");
      r.StoreLink->SeriesPath = ".L.C" + std::to_string(column);
      const int first = Uniform(-420, 9000), last = std::min(first + Uniform(0, 14000), 12100);
      for (int i = first; i <= last; ++i) PUTVAL(r, static_cast<std::int16_t>(i), Uniform(0, 20) ? AnyValue() : i * 0.37);
    }
    std::string want, got;
    ASSERT_TRUE(reference::WriteTXTPath(Dir / "t.txt", round != 1, 0, 11));
    want = ReadBytes("t.txt");
    ASSERT_TRUE(WriteTXTPath(Dir / "t.txt", round != 1, 0, 11));
    got = ReadBytes("t.txt");
    ASSERT_GT(got.size(), 1000000u);
    ASSERT_TRUE(got == want) << "round " << round << "\n" << FirstDifference(got, want);
  }
}

// Random tables, then damaged: lines cut short, numbers in other forms, stray
// words, blank lines, header lines, tabs.
TEST_F(ExchangeDifferentialTest, TxtReadsGiveTheSameWorksheet) {
  const char* const forms[] = {"1", "-.5", "+3e2", "1.5E+400", "1e-400", "12345678901234567890123", "0x1", "1,5",
                               "--1", "7.", "e5", "\t2\t", "Temperature", "*", "-", "."};
  for (int round = 0; round < 400; ++round) {
    // A table as the writer makes them: header lines or none, 14-character
    // fields, blank ones where a column has no value.
    const int columns = Uniform(1, 6), rows = Uniform(0, 60);
    std::string text;
    if (round % 3 != 0)
      for (int c = 0; c < columns; ++c) text += "*    .T.C" + std::to_string(c) + "\r\n";
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        text += ' ';
        if (Uniform(0, 30) == 0)
          text += std::string(13, ' ');
        else
          reference::AppendNumber(text, 13, -1, AnyValue());
      }
      text += "\r\n";
    }
    for (int k = Uniform(0, 4); k > 0 && !text.empty(); --k) {
      const std::size_t at = static_cast<std::size_t>(Uniform(0, static_cast<int>(text.size()) - 1));
      switch (Uniform(0, 4)) {
        case 0: text.erase(at, static_cast<std::size_t>(Uniform(1, 30))); break;
        case 1: text.insert(at, std::string(" ") + forms[Uniform(0, 15)] + " "); break;
        case 2: text.insert(at, "\r\n"); break;
        case 3: text.insert(at, "\n  \n"); break;
        default: text += "\r\n\r\n"; break;
      }
    }
    // A new file each time: replacing one makes the file system flush it.
    const std::string name = "d" + std::to_string(round) + ".txt";
    WriteBytes(name, text);
    const unsigned seed = static_cast<unsigned>(random());
    const int start = Uniform(-1, 508);
    std::string want, got;
    for (int pass = 0; pass < 2; ++pass) {
      random.seed(seed);
      RandomSheet();
      const bool ok = pass == 0 ? reference::ReadTXTPath(Dir / name, start) : ReadTXTPath(Dir / name, start);
      (pass == 0 ? want : got) = std::to_string(ok) + Messages() + State();
    }
    ASSERT_TRUE(got == want) << "round " << round << "\n" << text << "\n" << FirstDifference(got, want);
  }
}

// Long tables, several buffers long, in the writer's fields and in a
// simulation's (tabs, nine digits, line feeds alone), some ending around the
// last row, damaged at a few places anywhere: the same worksheet, messages and
// flags as the plain reader gives.
TEST_F(ExchangeDifferentialTest, LongTxtReadsGiveTheSameWorksheet) {
  const char* const damage[] = {" x ", "\r\n", "\n\n", "\n 1\n", " 1e-400 ", "\t", "1.5.5", "\r"};
  for (int round = 0; round < 16; ++round) {
    // Some tables end a row before the last row, at it, or a row after it
    // (a late first row brings the last row into the first buffer).
    const int low = round % 4 == 3 ? Uniform(5000, 8000) : Uniform(-400, 10), lastRows = 12000 - low + 1;
    const int columns = Uniform(1, 4), rows = round % 4 == 3 ? lastRows + round / 4 % 3 - 1 : Uniform(5000, 12400);
    const bool simulation = round % 2 == 1;
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns + 1) * 16);
    char field[64];
    for (int r = 0; r < rows; ++r) {
      if (simulation) {
        std::snprintf(field, sizeof field, "%.2f", r * 0.01);
        text += field;
        for (int c = 0; c < columns; ++c) {
          std::snprintf(field, sizeof field, "\t% .8e", std::sin(r * 0.025 * (c + 1)) * std::pow(10.0, Uniform(-3, 3)));
          text += field;
        }
        text += '\n';
      } else {
        for (int c = 0; c <= columns; ++c) {
          text += ' ';
          reference::AppendNumber(text, 13, -1, AnyValue());
        }
        text += "\r\n";
      }
    }
    // Other rounds damaged in a place or two, at the start, inside or near the
    // end.
    for (int k = round % 4 == 3 || round % 8 == 0 ? 0 : Uniform(1, 2); k > 0; --k) {
      const int where = Uniform(0, 2);
      const std::size_t at = where == 0   ? static_cast<std::size_t>(Uniform(0, 2000))
                             : where == 1 ? static_cast<std::size_t>(Uniform(0, static_cast<int>(text.size()) - 1))
                                          : text.size() - static_cast<std::size_t>(Uniform(1, 3000));
      text.insert(at, damage[Uniform(0, 7)]);
    }
    const std::string name = "long" + std::to_string(round) + ".txt";
    WriteBytes(name, text);
    ASSERT_GT(text.size(), 80000u);
    const unsigned seed = static_cast<unsigned>(random());
    const int start = Uniform(0, 6);
    std::string want, got;
    for (int pass = 0; pass < 2; ++pass) {
      random.seed(seed);
      ResetSeriesStore();
      ui.Clear();
      RowUseLow = static_cast<std::int16_t>(low);
      RowUseHigh = RowUseLow;
      const bool ok = pass == 0 ? reference::ReadTXTPath(Dir / name, start) : ReadTXTPath(Dir / name, start);
      (pass == 0 ? want : got) = std::to_string(ok) + Messages() + State();
    }
    ASSERT_TRUE(got == want) << "round " << round << "\n" << FirstDifference(got, want);
  }
}

// Files written from random sheets, and files of random cells: integers,
// numbers, formulas and labels anywhere, other records, a cut end.
TEST_F(ExchangeDifferentialTest, WksReadsGiveTheSameWorksheet) {
  auto put16 = [](std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  for (int round = 0; round < 300; ++round) {
    std::string file;
    if (round % 6 == 0) {
      RandomSheet();
      reference::WriteWKSPath(Dir / "w.wks");
      file = ReadBytes("w.wks");
    } else {
      file = WksHeader();
      for (int k = Uniform(0, 200); k > 0; --k) {
        const int opcode = Uniform(0, 5) ? Uniform(13, 16) : Uniform(0, 40);
        const unsigned col = static_cast<unsigned>(Uniform(0, 3) ? Uniform(0, 9) : Uniform(500, 600));
        const unsigned row = static_cast<unsigned>(Uniform(0, 5) ? Uniform(0, 60) : Uniform(11990, 12010));
        std::string data = "\xFF";
        put16(data, col);
        put16(data, row);
        if (opcode == 13) {
          put16(data, static_cast<unsigned>(Uniform(0, 65535)));
        } else if (opcode == 15) {
          data += "'name " + std::to_string(Uniform(0, 9));
          data += '\0';
        } else {
          const double v = AnyValue();
          const auto bits = std::bit_cast<std::uint64_t>(v);
          for (int b = 0; b < 8; ++b) data += static_cast<char>((bits >> (8 * b)) & 0xFF);
          if (opcode == 16) data += "formula";
        }
        put16(file, static_cast<unsigned>(opcode));
        put16(file, static_cast<unsigned>(data.size()));
        file += data;
      }
      if (Uniform(0, 3)) {
        put16(file, 1);
        put16(file, 0);
      }
      if (Uniform(0, 5) == 0) file.resize(file.size() - static_cast<std::size_t>(Uniform(1, 5)));
    }
    const std::string name = "d" + std::to_string(round) + ".wks";
    WriteBytes(name, file);
    const unsigned seed = static_cast<unsigned>(random());
    std::string want, got;
    for (int pass = 0; pass < 2; ++pass) {
      random.seed(seed);
      RandomSheet();
      const bool ok = pass == 0 ? reference::ReadWKSPath(Dir / name) : ReadWKSPath(Dir / name);
      (pass == 0 ? want : got) = std::to_string(ok) + Messages() + State();
    }
    ASSERT_TRUE(got == want) << "round " << round << "\n" << FirstDifference(got, want);
  }
}

}  // namespace
}  // namespace zk
