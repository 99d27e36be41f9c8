// A save of many columns holds its writes back and sends them out together: the
// file must read as the same saves one by one leave it (every series, header and
// values), with the same messages, whatever the saves do (new series, series
// replaced and grown or cut, directory records appended, one path or one column
// twice, a failed save, a file cut short). The records may differ: saves one by
// one reuse the chains they replace at once, a batch only after it is written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk_env.h"

namespace zk::test {
namespace {

ColumnRecord& Column(int n, int first, int count, float scale) {
  ColumnRecord& c = ColumnTable[static_cast<std::size_t>(n)];
  NewSeries(c, "col " + std::to_string(n));
  for (int i = 0; i < count; ++i) PUTVAL(c, static_cast<std::int16_t>(first + i), scale * static_cast<float>(i) + 0.5f);
  return c;
}

struct Outcome {
  std::string Content;  // every series as a load reads it
  std::uint64_t Size = 0;
  std::vector<std::string> Messages;
  bool Error = false;
};

// Path, header and value bits of every series in the file, in walk order.
std::string ReadBack(const std::filesystem::path& path) {
  ResetSeriesStore();
  AttachDSF(path);
  LoadSeriesToColumns(0, "&");
  std::string out = ErrorFlag ? "load failed\n" : "";
  for (ColumnRecord* c = UsedListHead; c; c = c->Next) {
    const SeriesHeader& h = *c->Header;
    out += c->StoreLink->SeriesPath + " " + std::to_string(h.BaseIndex) + " " + std::to_string(h.HighestIndex) + " " +
           std::to_string(h.FirstSlot) + " " + h.Description + " " + std::to_string(h.XLinkRecord) + ":";
    for (std::size_t k = 0; k < c->Chunks.Count(); ++k)
      out.append(reinterpret_cast<const char*>(c->Chunks.Values(k).data()), sizeof(c->Chunks.Values(k)));
    out += "\n";
  }
  DetachDSF();
  return out;
}

struct Case {
  const char* Name;
  std::vector<std::pair<int, std::string>> Saves;  // column, path
  int Check;                                       // the save whose series is loaded back
  int CutRecords = 0;                              // records cut off the file's end
};

class DsfSaveManyTest : public DsfWalkTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
 public:
  static std::string CaseName(int i) { return Cases()[static_cast<std::size_t>(i)].Name; }

 protected:
  static const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"NewAndOverwritten",
         {{0, "N1"}, {1, ".A.X"}, {2, ".A.C.Y"}, {3, ".Pressure"}, {4, "N2"}, {5, "N3"}, {6, ".A.N4"}, {7, "N5"},
          {3, "N6"}, {8, "N7"}},
         1},
        // The second save of a path reads what the first wrote; the second save of
        // a column relinks its chunks.
        {"TwiceOver", {{0, "P"}, {1, "P"}, {1, "Q"}, {2, "P"}, {0, ".A.X"}, {4, "R"}}, 3},
        {"StopsAtFailure", {{0, "N1"}, {1, ".A.X"}, {2, ".NONE.Z"}, {3, "N2"}}, 1},
        // The lost records at the end are padded before what the saves append.
        {"CutFile", {{0, "N1"}, {1, ".Pressure"}, {2, "N2"}}, 1, 1},
    };
    return cases;
  }

  void SetUp() override {
    DsfWalkTest::SetUp();
    SetUpColumns();
  }

  Outcome Run(const Case& k, bool older, bool together, const std::string& name) {
    WalkTree tree(older);
    std::string bytes = tree.F.Bytes();
    bytes.resize(bytes.size() - static_cast<std::size_t>(k.CutRecords) * kDsfRecordSize);
    const auto path = PutBytes(name, bytes);
    AttachDSF(path);
    std::vector<ColumnSave> saves;
    for (const auto& [c, p] : k.Saves) saves.push_back({&ColumnTable[static_cast<std::size_t>(c)], p});
    if (together) {
      SaveColumnsAsSeries(saves);
    } else {
      for (const ColumnSave& s : saves) {
        SaveColumnAsSeries(*s.Column, s.Path);
        if (ErrorFlag) break;
      }
    }
    Outcome o;
    o.Error = ErrorFlag;
    DetachDSF();
    o.Messages = Ui.Messages();
    o.Size = Bytes(path).size();
    Ui.Clear();
    ErrorFlag = false;
    o.Content = ReadBack(path);
    EXPECT_TRUE(Ui.Messages().empty()) << name << ": " << Ui.Messages().front();
    // The read-back took the columns: make them again (they are made the same way).
    ResetSeriesStore();
    SetUpColumns();
    Ui.Clear();
    ErrorFlag = false;
    return o;
  }

  static void SetUpColumns() {
    Column(0, -40, 300, 1.0f);
    Column(1, 0, 100, -2.0f);
    Column(2, 5, 3, 3.0f);
    Column(3, 0, 0, 1.0f);  // no values
    for (int c = 4; c < 9; ++c) Column(c, c * 7, 40 * c, 0.25f);
  }
};

TEST_P(DsfSaveManyTest, EndsAsTheSavesOneByOne) {
  const auto [older, index] = GetParam();
  const Case& k = Cases()[static_cast<std::size_t>(index)];
  const Outcome one = Run(k, older, false, "ONE.DSF");
  const Outcome all = Run(k, older, true, "ALL.DSF");
  EXPECT_EQ(all.Error, one.Error);
  EXPECT_EQ(all.Messages, one.Messages);
  EXPECT_NE(one.Content.find(".A.X "), std::string::npos);
  EXPECT_TRUE(all.Content == one.Content) << "the files read differently";
  // What the batch could not reuse is at most a chain of each save (none has more
  // than 11 chunks).
  EXPECT_GE(all.Size, one.Size);
  EXPECT_LE(all.Size, one.Size + k.Saves.size() * 11 * kDsfRecordSize);
  EXPECT_EQ(one.Error, std::string(k.Name) == "StopsAtFailure");

  // What went out is what the columns held.
  AttachDSF(PathOf("ALL.DSF"));
  ASSERT_FALSE(ErrorFlag);
  const auto& [first, path] = k.Saves[static_cast<std::size_t>(k.Check)];
  ColumnRecord& back = ColumnTable[100];
  NewSeries(back, "");
  LoadSeriesToColumn(back, path);
  ASSERT_FALSE(ErrorFlag) << path;
  const ColumnRecord& saved = ColumnTable[static_cast<std::size_t>(first)];
  const SeriesBounds b = GetSeriesBounds(saved), got = GetSeriesBounds(back);
  ASSERT_EQ(got.First, b.First);
  ASSERT_EQ(got.Last, b.Last);
  for (int i = b.First; i <= b.Last; ++i)
    ASSERT_EQ(GETVAL(back, static_cast<std::int16_t>(i)), GETVAL(saved, static_cast<std::int16_t>(i))) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, DsfSaveManyTest, ::testing::Combine(::testing::Bool(), ::testing::Range(0, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Older" : "Current") + "_" +
                                  DsfSaveManyTest::CaseName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace zk::test
