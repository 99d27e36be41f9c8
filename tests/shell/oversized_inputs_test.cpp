// Inputs of any size get a clear answer at once and in bounded memory: each
// reader refuses a file larger than the largest of its kind before reading it,
// or (a TXT table) reads it in pieces, no further than its answer needs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "data/txt_table.h"
#include "data/wks_file.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "platform/file_services.h"
#include "platform/runtime_error.h"
#include "script_fixture.h"
#include "shell/batch_window.h"
#include "shell/main_bar.h"
#include "support/child_process.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing_support::RunInChild;

constexpr std::uint64_t kMemoryBound = 512ull << 20;

// A file of that size that takes no room on the disk: its start, then a hole.
void Sparse(const fs::path& p, std::uint64_t size, const std::string& start = {}) {
  std::ofstream(p, std::ios::binary) << start;
  ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(size)), 0);
}

class OversizedInputsTest : public ScriptFixture {};

TEST_F(OversizedInputsTest, EachReaderRefusesAFileBeyondTheLargestOfItsKindAtOnce) {
  if (testing_support::kUnderAddressSanitizer)
    std::cout << "[   NOTE   ] AddressSanitizer reserves more address space than the bound: no RLIMIT_AS, "
                 "the peak resident memory is checked instead\n";
  // A current GRD at the start of a huge file: only the bytes its form needs
  // are read, the rest is ignored.
  const std::string grd = EncodeGrdFile(GraphDefsRecord{}, 1, 600, 600);
  struct Case {
    const char* Kind;
    std::string File;
    std::uint64_t Size;
    std::string Statement;  // empty: the kind's own way below
    std::string Expected;   // the start of what the user is told
  };
  const std::string txt = File("big.TXT"), wks = File("big.WKS"), grl = File("big.GRL"), zks = File("big.ZKS"),
                    imm = File("IMMZKS.TXT"), grdFile = File("big.GRD");
  const Case cases[] = {
      // A table has no largest size: this one's first line holds a text that
      // is no number, and the rest is never read.
      {"TXT", txt, 2ull << 30, "WWFILEREADTXT('" + File("big") + "',A);", "message: Error in input data\n"},
      {"WKS", wks, kLargestWksFileSize + 1, "WWFILEREADWKS('" + File("big") + "');",
       "message: File error\nnote: File too large (over 107567286 bytes): " + wks + "\n"},
      {"GRL", grl, 2ull << 30, "DWFILEOPEN('" + File("big") + "');",
       "message: FILE ERROR\nnote: File too large (over 3008004 bytes): " + grl + "\n"},
      // 2 GiB and more once read as an empty script.
      {"script", zks, (2ull << 30) + 5, "",
       "error: Cannot read the script \"" + zks + "\": File too large (over 268435456 bytes)\n"},
      {"IMMZKS.TXT", imm, kLargestRunImmediateListSize + 1, "",
       "message: Run Immediate File problem\nnote: File too large (over 16777216 bytes): " + imm + "\n"},
      {"GRD", grdFile, 2ull << 30, "GWFILELOAD('" + File("big") + "');", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    Sparse(c.File, c.Size, c.File == grdFile ? grd : c.File == txt ? std::string("0 x\n") : std::string());
    const auto run = RunInChild(
        [&] {
          ui.Clear();
          if (!c.Statement.empty()) {
            Run(c.Statement);
          } else if (c.File == zks) {
            RunGuarded([&] { BatFrm->RunFile(zks); });
          } else {
            ProgramDir = dir / "";
            BatFrm->RunImmediate();
          }
          return Joined(ui.Record);
        },
        {.AddressSpace = testing_support::kUnderAddressSanitizer ? 0 : kMemoryBound});
    ASSERT_EQ(run.Status, 0) << run.Output;
    if (c.Expected.empty())
      EXPECT_EQ(run.Output, "") << run.Output;
    else
      EXPECT_EQ(run.Output.rfind(c.Expected, 0), 0u) << run.Output;
    EXPECT_LT(run.Seconds, 1.0);
    EXPECT_LT(static_cast<std::uint64_t>(run.PeakKb) * 1024, kMemoryBound);
    fs::remove(c.File);
  }
}

// A script is held once, with the line ends its file has: the largest one
// allowed, of lines ended by LF alone, costs its own size and no copy beside,
// and runs within the bound. Its first statement, a word of 100 MiB, fails
// and is named by its start.
TEST_F(OversizedInputsTest, AScriptIsHeldInOneCopy) {
  const std::string zks = File("long.ZKS");
  constexpr std::size_t kWord = 100u << 20, kLine = 1024;
  {
    std::ofstream out(zks, std::ios::binary);
    out << std::string(kWord, 'X') << ";\n";
    const std::string block = [] {
      std::string b;
      for (int k = 0; k < 1024; ++k) b += std::string(kLine - 1, 'x') + "\n";
      return b;
    }();
    std::size_t left = kLargestScriptSize - kWord - 2;
    for (; left >= block.size(); left -= block.size()) out << block;
    out << std::string(left, '\n');
  }
  const auto run = RunInChild(
      [&] {
        ui.Clear();
        const long startKb = testing_support::StatusKb("VmRSS:");
        RunGuarded([&] { BatFrm->RunFile(zks); });
        return Joined(ui.Record) + std::to_string(BatFrm->Memo1Text.size()) + "|" +
               std::to_string(testing_support::StatusKb("VmHWM:") - startKb);
      },
      {.AddressSpace = testing_support::kUnderAddressSanitizer ? 0 : kMemoryBound});
  const std::uint64_t size = fs::file_size(zks);
  fs::remove(zks);
  ASSERT_EQ(size, kLargestScriptSize);
  ASSERT_EQ(run.Status, 0) << run.Output;
  const std::size_t bar = run.Output.rfind('|');
  ASSERT_NE(bar, std::string::npos) << run.Output;
  EXPECT_EQ(run.Output.substr(0, bar), "message: " + std::string(kStatementFailed) + "\nmore: " + zks +
                                           ": line 1, column 1: " + std::string(200, 'X') +
                                           "\nmore: a command word of more than 4096 characters\n" +
                                           std::to_string(size));
  const std::uint64_t grownKb = std::strtoull(run.Output.c_str() + bar + 1, nullptr, 10);
  std::cout << "[   INFO   ] a script of " << (size >> 20) << " MiB: " << run.Seconds << " s, " << (grownKb >> 10)
            << " MiB\n";
  EXPECT_LT(grownKb * 1024, size + (16ull << 20));
}

// The limits are no smaller than the largest files the program itself writes,
// or can read: a worksheet of every column over every row, and a page whose
// every byte is an item of its own; the largest table it writes reads back.
TEST_F(OversizedInputsTest, TheLargestFilesOfTheirKindAreWithinTheLimits) {
  const std::string path87 = "." + std::string(86, 'P');
  for (int c = 0; c < 510; ++c) {
    ColumnRecord& r = Col(c);
    NewSeries(r, "");
    r.StoreLink->SeriesPath = path87;
  }
  // One column of every index, the rest from it: the same length a column.
  for (int i = -400; i <= 12000; ++i) PUTVAL(Col(0), static_cast<std::int16_t>(i), i);
  for (int c = 1; c < 510; ++c) {
    CopySeries(Col(c), Col(0));
    Col(c).StoreLink->SeriesPath = path87;
  }
  Given("WWFILEWRITEWKS('" + File("all") + "');");
  EXPECT_EQ(fs::file_size(File("all.WKS")), kLargestWksFileSize);

  // The table of every column over the rows the row-use limits can span, with
  // the longest names, reads back whole.
  Given("WWUSELIMS(-398,12000); WWFILEWRITEHTXT('" + File("all") + "',A..SP);");
  EXPECT_EQ(fs::file_size(File("all.TXT")), 510u * (5 + 87 + 2) + 12399u * (510 * 14 + 2));
  Given("WWFILEREADTXT('" + File("all") + "',A);");
  EXPECT_EQ(RowUseHigh, 12000);
  EXPECT_EQ(Col(509).StoreLink->SeriesPath, path87);
  EXPECT_EQ(GETVAL(Col(509), 12000), 12000);
  EXPECT_EQ(GETVAL(Col(509), -399), MissingValue);

  std::string page;
  const auto word = [&](int w) {
    page += static_cast<char>(w & 0xFF);
    page += static_cast<char>((w >> 8) & 0xFF);
  };
  word(kGrlMagic);
  word(1);
  for (int row = 0; row < 4000; ++row) {
    for (int b = 0; b < (row < 3000 ? 300 : 100); ++b) {
      word(1);
      page += static_cast<char>(row == b ? 0x80 : 0);
    }
    word(kGrlRowEnd);
  }
  ASSERT_EQ(page.size(), kLargestGrlFileSize);
  ASSERT_TRUE(WriteFileAtomically(File("all.GRL"), page));
  Given("DWFILEOPEN('" + File("all") + "');");
  EXPECT_TRUE(PageRows.IsBlack(0, 0));
}

}  // namespace
}  // namespace zk
