#include "graphics/grl_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/series_store.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"
#include "raster_fixture.h"
#include "support/reference_grl.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// A reader of the file format written from its description alone, sharing
// nothing with the program's decoder: item by item over a vector of words.
struct ReferenceGrl {
  int VideoType = 0;
  std::vector<std::vector<std::uint8_t>> Rows;  // page rows, then screen rows, as stored
  bool Ok = false;
};

ReferenceGrl ReferenceDecode(const std::string& file, int screenRows, int screenBytes) {
  ReferenceGrl g;
  std::size_t pos = 0;
  auto word = [&](int& w) {
    if (pos + 2 > file.size()) return false;
    w = static_cast<std::int16_t>(static_cast<std::uint8_t>(file[pos]) |
                                  static_cast<std::uint8_t>(file[pos + 1]) << 8);
    pos += 2;
    return true;
  };
  int magic, type;
  if (!word(magic) || !word(type) || magic != 32682) return g;
  g.VideoType = type & 0xFF;
  for (int r = 0; r < 3000 + screenRows; ++r) {
    const std::size_t width = r < 3000 ? 300 : static_cast<std::size_t>(screenBytes);
    std::vector<std::uint8_t> row;
    int w;
    while (word(w) && w > -10000) {
      if (w > 0) {
        if (pos + w > file.size()) return g;
        row.insert(row.end(), file.begin() + pos, file.begin() + pos + w);
        pos += w;
      } else {
        row.insert(row.end(), static_cast<std::size_t>(-w), 0);
      }
    }
    if (row.size() != width) return g;
    g.Rows.push_back(row);
  }
  g.Ok = pos == file.size();
  return g;
}

std::vector<int> Items(const std::string& coded) {
  // Words, with literal bytes shown as themselves after their count.
  std::vector<int> out;
  std::size_t pos = 0;
  while (pos + 2 <= coded.size()) {
    const int w = static_cast<std::int16_t>(static_cast<std::uint8_t>(coded[pos]) |
                                            static_cast<std::uint8_t>(coded[pos + 1]) << 8);
    pos += 2;
    out.push_back(w);
    for (int i = 0; w > 0 && i < w; ++i) out.push_back(static_cast<std::uint8_t>(coded[pos++]));
  }
  return out;
}

std::string Word(int w) {
  const auto u = static_cast<std::uint16_t>(w);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class GrlTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    dir_ = fs::temp_directory_path() / ("zk_grl_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    GRLFileName.clear();
    ErrorFlag = false;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    GRLFileName.clear();
    RasterTest::TearDown();
  }

  // A drawing with something on both images, in both halves of the page.
  static void DrawSomething() {
    DrawLineSegment(1, 0.5, 0.5, 7.5, 9.5, 0.02);
    DrawLineSegment(1, 1.0, 8.0, 6.0, 8.0, 0.003);
    DrawLineSegment(1, 4.0, 1.0, 4.0, 9.0, 0.05);
  }
  static std::vector<std::uint8_t> PageBytes() {
    return {PageRows.Data(), PageRows.Data() + 3000 * 300};
  }
  static std::vector<std::uint8_t> ScreenBytes() {
    return {ScreenImage.Data(), ScreenImage.Data() + 1000 * 100};
  }

  fs::path dir_;
  ScriptedUi ui_;
  ScopedUi scope_{ui_};
};

TEST(GrlRowCode, RowsCodeAsTheirZeroRunsDemand) {
  struct Case {
    std::vector<std::uint8_t> Head;  // the row's first bytes; the rest of 300 are zero
    std::vector<int> Items;
  };
  const std::vector<Case> cases = {
      {{}, {-300, -32768}},
      {{0x80}, {1, 0x80, -299, -32768}},
      {{5, 0, 0, 0, 7}, {5, 5, 0, 0, 0, 7, -295, -32768}},
      {{5, 0, 0, 0, 0, 7}, {1, 5, -4, 1, 7, -294, -32768}},
      {{0, 0, 9}, {3, 0, 0, 9, -297, -32768}},  // a short leading run stays literal too
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> row(300, 0);
    std::copy(c.Head.begin(), c.Head.end(), row.begin());
    std::string coded;
    EncodeGrlRow(row.data(), 300, coded);
    EXPECT_EQ(Items(coded), c.Items) << "row starting with " << c.Head.size() << " bytes";
  }

  // A short zero run at the end still becomes an item of its own, and a row
  // without zeros is one literal.
  std::vector<std::uint8_t> row(100, 0xFF);
  row[98] = row[99] = 0;
  std::string coded;
  EncodeGrlRow(row.data(), 100, coded);
  std::vector<int> items = Items(coded);
  ASSERT_EQ(items.size(), 1u + 98 + 2);
  EXPECT_EQ(items.front(), 98);
  EXPECT_EQ(items[99], -2);
  EXPECT_EQ(items.back(), -32768);
  std::fill(row.begin(), row.end(), 1);
  coded.clear();
  EncodeGrlRow(row.data(), 100, coded);
  EXPECT_EQ(coded.size(), 2u + 100 + 2);
}

// The encoder scans a word at a time; it must give the bytes of the plain one
// on rows of every length (word ends anywhere) and of every texture: zero runs
// of every length from 0 to past a word, at both ends and inside, dense and
// sparse bytes.
TEST(GrlRowCode, CodesAsThePlainEncoderOnRandomRows) {
  std::mt19937 rng(24);
  for (int trial = 0; trial < 6000; ++trial) {
    const int length = trial < 600 ? trial % 40 : trial % 3 == 0 ? 300 : trial % 3 == 1 ? 100 : 1 + static_cast<int>(rng() % 700);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(length));
    const unsigned density = rng() % 9;  // in eighths: 0 all zero .. 8 no zeros
    for (int i = 0; i < length;) {
      const int run = 1 + static_cast<int>(rng() % (rng() % 2 ? 4 : 20));
      const bool zeros = rng() % 8 >= density;
      for (int k = 0; k < run && i < length; ++k, ++i)
        row[static_cast<std::size_t>(i)] = zeros ? 0 : static_cast<std::uint8_t>(1 + rng() % 255);
    }
    std::string got = "x", want = "x";  // appended to what is there
    EncodeGrlRow(row.data(), length, got);
    reference::EncodeGrlRow(row.data(), length, want);
    ASSERT_EQ(got, want) << "trial " << trial << ", length " << length;
  }
}

// The file is coded and written in pieces: a page sparse in places, dense with
// short zero runs in others (as steep curves leave it) and blank elsewhere,
// its file several pieces long, codes and saves as the plain encoder codes it
// row by row.
TEST_F(GrlTest, APageCodesAndSavesAsRowByRowWithThePlainEncoder) {
  std::mt19937 rng(7);
  for (int r = 0; r < kPageDotsY; ++r) {
    const int band = r / 400 % 3;
    if (band == 0 && rng() % 20 == 0)
      for (int k = 0; k < 20; ++k) PageRows[r][rng() % kPageBytesPerRow] = static_cast<std::uint8_t>(rng());
    if (band == 1)
      for (int i = 0; i < kPageBytesPerRow; i += 1 + static_cast<int>(rng() % 7))
        PageRows[r][i] = static_cast<std::uint8_t>(1 + rng() % 255);
  }
  for (int y = 0; y < ScreenImage.Height(); y += 1 + static_cast<int>(rng() % 30))
    ScreenImage.SetPixel(static_cast<int>(rng() % 800), y, true);
  std::string want;
  reference::PutGrlWord(want, kGrlMagic);
  reference::PutGrlWord(want, 1);
  for (int r = 0; r < kPageDotsY; ++r) reference::EncodeGrlRow(PageRows[r], kPageBytesPerRow, want);
  for (int y = 0; y < ScreenImage.Height(); ++y) {
    std::uint8_t inverted[100];
    for (int i = 0; i < 100; ++i) inverted[i] = static_cast<std::uint8_t>(~ScreenImage.Row(y)[i]);
    reference::EncodeGrlRow(inverted, 100, want);
  }
  ASSERT_GT(want.size(), 4u * 64 * 1024);
  EXPECT_TRUE(EncodeGrl(PageRows, ScreenImage) == want);
  GRLFileName = dir_ / "dense.GRL";
  SaveGRL();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(Slurp(GRLFileName) == want);
}

TEST_F(GrlTest, BlankPageSavesAsItsKnownBytes) {
  GRLFileName = dir_ / "blank.GRL";
  DrawingModified = 1;
  SaveGRL();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(DrawingModified, 0);
  std::string expected = Word(32682) + Word(1);
  for (int r = 0; r < 3000; ++r) expected += Word(-300) + Word(-32768);
  for (int r = 0; r < 1000; ++r) expected += Word(-100) + Word(-32768);
  const std::string file = Slurp(GRLFileName);
  EXPECT_EQ(file.size(), 16004u);
  EXPECT_EQ(file, expected);
  EXPECT_TRUE(ui_.Record.empty() || ui_.Messages().empty());
}

TEST_F(GrlTest, DrawnPageRoundTripsFromLandscapeAndLoadsInPortrait) {
  SetLandscape();
  DrawSomething();
  const auto page = PageBytes();
  GRLFileName = dir_ / "drawn.GRL";
  SaveGRL();
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(Landscape, 1) << "a save keeps the orientation";

  // The file as its own description reads it: the portrait page and the
  // inverted portrait screen image.
  SetPortrait();
  const auto screen = ScreenBytes();
  const ReferenceGrl ref = ReferenceDecode(Slurp(GRLFileName), 1000, 100);
  ASSERT_TRUE(ref.Ok);
  EXPECT_EQ(ref.VideoType, 1);
  std::vector<std::uint8_t> filePage, fileScreen;
  for (int r = 0; r < 3000; ++r) filePage.insert(filePage.end(), ref.Rows[r].begin(), ref.Rows[r].end());
  for (int r = 3000; r < 4000; ++r)
    for (std::uint8_t b : ref.Rows[r]) fileScreen.push_back(static_cast<std::uint8_t>(~b));
  EXPECT_EQ(filePage, page);
  EXPECT_EQ(fileScreen, screen);
  EXPECT_GT(PageRows.CountBlack(), 10000u);
  EXPECT_GT(ScreenImage.CountBlack(), 1000u);

  const fs::path saved = GRLFileName;
  ClearDrawing();
  ScreenImage.FillAll(false);
  SetLandscape();
  DrawingModified = 1;
  LoadGRL();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(Landscape, 0);
  EXPECT_EQ(DrawingModified, 0);
  EXPECT_EQ(GRLFileName, saved);
  EXPECT_EQ(PageBytes(), page);
  EXPECT_EQ(ScreenBytes(), screen);
}

TEST_F(GrlTest, DamagedFilesAreRefusedAndThePageStaysAsItWas) {
  DrawSomething();
  GRLFileName = dir_ / "good.GRL";
  SaveGRL();
  const std::string good = Slurp(GRLFileName);
  ClearDrawing();
  DrawLineSegment(1, 2, 2, 3, 3, 0.01);
  const auto page = PageBytes();
  const auto screen = ScreenBytes();

  std::string overlong = Word(32682) + Word(1) + Word(301);
  overlong += std::string(301, '\x01') + Word(-32768);
  std::string overlongZeros = Word(32682) + Word(1) + Word(-200) + Word(-101) + Word(-32768);
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "Wrong video type"},
      {"bad magic", Word(32681) + good.substr(2), "Wrong video type"},
      {"video type 0", good.substr(0, 2) + Word(0) + good.substr(4), "Wrong video type"},
      {"video type 5", good.substr(0, 2) + Word(5) + good.substr(4), "Wrong video type"},
      {"type 1 in the high byte", good.substr(0, 2) + Word(0x0100) + good.substr(4),
       "Wrong video type"},
      {"cut inside the page rows", good.substr(0, 3001), "FILE ERROR"},
      {"cut halfway", good.substr(0, good.size() / 2 + 1), "FILE ERROR"},
      {"cut before the last end item", good.substr(0, good.size() - 2), "FILE ERROR"},
      {"literal beyond the row", overlong, "FILE ERROR"},
      {"zeros beyond the row", overlongZeros, "FILE ERROR"},
  };
  for (const Case& c : cases) {
    const fs::path p = dir_ / "bad.GRL";
    Spit(p, c.Bytes);
    GRLFileName = p;
    ui_.Clear();
    ErrorFlag = false;
    LoadGRL();
    EXPECT_TRUE(ErrorFlag) << c.Name;
    EXPECT_EQ(ui_.Messages(), std::vector<std::string>{c.Message}) << c.Name;
    EXPECT_TRUE(GRLFileName.empty()) << c.Name;
    EXPECT_EQ(PageBytes(), page) << c.Name;
    EXPECT_EQ(ScreenBytes(), screen) << c.Name;
  }

  GRLFileName = dir_ / "missing.GRL";
  ui_.Clear();
  LoadGRL();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"FILE ERROR"});
  EXPECT_EQ(PageBytes(), page);
}

TEST_F(GrlTest, ReaderTakesZeroItemsAnyEndItemShortRowsAndOlderScreens) {
  // Video type 3 (640 x 776) and junk in the high byte; page row 0 holds 0x80
  // through an item 0 and the end item -10000; every other row is short (just an
  // end item) and reads as white. Screen row 0 has its first stored dot black.
  std::string file = Word(32682) + Word(0x2A03);
  file += Word(0) + Word(1) + '\x80' + Word(-10000);
  for (int r = 1; r < 3000; ++r) file += Word(-12345);
  file += Word(1) + '\x80' + Word(-32768);
  for (int r = 1; r < 776; ++r) file += Word(-80) + Word(-32768);
  const GrlDecodeResult d = DecodeGrl(file);
  ASSERT_EQ(d.Outcome, GrlDecodeResult::Status::Ok);
  EXPECT_EQ(d.VideoType, 3);
  EXPECT_EQ(d.Page[0], 0x80);
  EXPECT_EQ(std::count(d.Page.begin(), d.Page.end(), 0), 3000 * 300 - 1);

  Spit(dir_ / "old.GRL", file);
  GRLFileName = dir_ / "old.GRL";
  LoadGRL();
  ASSERT_FALSE(ErrorFlag);
  EXPECT_TRUE(PageDot(0, 0));
  EXPECT_EQ(PageRows.CountBlack(), 1u);
  // Source dot (0, 0) covers the target columns 0 and 1 (800 / 640) of rows 0
  // and 1 (1000 / 776).
  EXPECT_EQ(ScreenImage.CountBlack(), 4u);
  for (int x : {0, 1})
    for (int y : {0, 1}) EXPECT_TRUE(ScreenImage.IsBlack(x, y));
}

TEST_F(GrlTest, FailedSaveKeepsTheChangesAndTheOrientation) {
  SetLandscape();
  DrawSomething();
  GRLFileName = dir_ / "no such folder" / "x.GRL";
  SaveGRL();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"FILE ERROR"});
  EXPECT_TRUE(GRLFileName.empty());
  EXPECT_EQ(DrawingModified, 1);
  EXPECT_EQ(Landscape, 1);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(GrlTest, ScriptNamesGetTheExtension) {
  SaveGRLNamed((dir_ / "page").string());
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(fs::exists(dir_ / "page.GRL"));
  LoadGRLNamed((dir_ / "page").string());
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(GRLFileName, dir_ / "page.GRL");
}

TEST_F(GrlTest, OpeningOverUnsavedChangesLosesNothingUnlessTheUserSaysSo) {
  GRLFileName = dir_ / "other.GRL";
  SaveGRL();  // a blank page to open
  const fs::path other = GRLFileName;
  GRLFileName = dir_ / "mine.GRL";

  struct Case {
    const char* Name;
    std::vector<Answer> Answers;
    std::vector<std::optional<fs::path>> Files;  // after the open choice
    bool Loaded;
  };
  const std::vector<Case> cases = {
      {"cancel", {Answer::Cancel}, {}, false},
      {"no", {Answer::No}, {}, true},
      {"yes, save dialog cancelled", {Answer::Yes}, {std::nullopt}, false},
      {"yes, saved", {Answer::Yes}, {dir_ / "kept.GRL"}, true},
  };
  for (const Case& c : cases) {
    ClearDrawing();
    DrawSomething();
    ASSERT_EQ(DrawingModified, 1);
    ui_.Clear();
    ui_.Answers.assign(c.Answers.begin(), c.Answers.end());
    ui_.FileAnswers = {other};
    for (const auto& f : c.Files) ui_.FileAnswers.push_back(f);
    OpenGRLCommand();
    EXPECT_EQ(PageRows.CountBlack() == 0, c.Loaded) << c.Name;
    EXPECT_EQ(GRLFileName == other, c.Loaded) << c.Name;
    if (!c.Loaded) {
      EXPECT_EQ(DrawingModified, 1) << c.Name;
    }
    GRLFileName = dir_ / "mine.GRL";
  }
  // The saved drawing is the one that was replaced.
  ClearDrawing();
  GRLFileName = dir_ / "kept.GRL";
  LoadGRL();
  EXPECT_GT(PageRows.CountBlack(), 10000u);

  // A cancelled save dialog changes nothing, ErrorFlag included.
  ErrorFlag = true;
  ui_.Clear();
  EXPECT_EQ(SaveGRLAs(), GrlSaveOutcome::Cancelled);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(GRLFileName, dir_ / "kept.GRL");
}

}  // namespace
}  // namespace zk::test
