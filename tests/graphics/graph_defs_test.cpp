/*
 * Exercises the graph-definition record and its GRD files. EncodeGraphDefs and DecodeGraphDefs
 * turn the record into a fixed 1570-byte image. SaveGRD writes a 6-byte header followed by that
 * image. LoadGRD accepts that form and several older ones, and refuses damaged files. Each test
 * starts in a fresh temporary folder from the InitGraphDefs defaults, and the user is reached only
 * through a ScriptedUi whose recorded messages the tests compare. After every load or save the
 * tests check GraphDefsChanged, GRDFileName and SavedGraphDefs, to show which calls commit a new
 * state and which leave everything as it was.
 */
#include "graphics/graph_defs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Yields an empty string when the file cannot be read, so a missing file compares equal to an
// empty one.
std::string ReadAll(const fs::path& p) { return ReadFileBytes(p).value_or(std::string()); }

void WriteAll(const fs::path& p, std::string_view bytes) {
  // Binary mode with truncation writes NUL and control bytes exactly and leaves nothing of an
  // earlier, longer file.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns the encoded image into a std::string so that whole records can be compared byte for byte
// with EXPECT_EQ.
std::string ImageBytes(const GraphDefsRecord& d) {
  const GraphDefsImage image = EncodeGraphDefs(d);
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

void PutDouble(std::string& bytes, std::size_t offset, double v) {
  // Writes v as eight little-endian bytes starting at offset, the order the image uses
  // (RecordLayoutOffsets finds the top byte of 2.0 at +7). The caller must keep offset + 8 within
  // bytes.
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(u >> (8 * i));
}

// A definition that differs from the defaults almost everywhere.
GraphDefsRecord SampleDefs() {
  // Every value lies inside the ranges a load accepts, so a save and reload must return the same
  // bytes with no warning. The title uses all 67 characters and slot 22 a full 35-character name,
  // to reach both string limits.
  GraphDefsRecord d;
  d.CurveCount = 3;
  d.OptionFlags = 1;
  d.XAxis.AxisMin = 2.5;  // a logarithmic user limit lies above 0
  d.XAxis.AxisMax = 1e6;
  d.XAxis.UnitsPerTick = 0.25;
  d.XAxis.TickLength = 0.07f;
  d.XAxis.NominalTicks = 9;
  d.XAxis.TickIntervals = 4.5f;
  d.XAxis.Logarithmic = 1;
  d.XAxis.MinUser = 1;
  d.XAxis.GridLines = 1;
  d.XAxis.ClosedBox = 0;
  d.XAxis.NumberFontCode = 105;
  d.XAxis.AxisLineCode = 4;
  d.XAxis.LabelMode = 1;
  d.XAxis.LabelFontCode = -2;
  // The literal is split in two so that the hex escape \x15 cannot swallow the following '2' as
  // another hex digit.
  d.XAxis.AxisLabel.Set("Time \x15" "2\x0e [s]");
  d.YAxis.ManualScaling = 1;
  d.YAxis.DecimalPlaces = 3;
  d.YAxis.NumberingStartDelay = 2;
  d.YAxis.AxisLabel.Set("Y");
  // Fields in order: XColumn, YColumn, FirstIndex, LastIndex, CurveType, PointShape, SizeCode,
  // BarCurve, as the clamping test's expectations show.
  d.Curve(1) = {1, 0, -400, 12000, CurveTypeDashed, 4, 3, 0};
  d.Curve(2) = {3, 2, 0, 99, CurveTypeConnectedPoints, 11, -2, 1};
  d.Curve(3) = {-1, 509, 5, 6, CurveTypeDots, 0, 0, 2};
  d.GraphPosAX = 0.5;
  d.GraphPosAY = 1.25;
  d.GraphPosBX = 9.5;
  d.GraphPosBY = 7.75;
  d.EqualScale = 1;
  d.TitleMode = 1;
  d.Orientation = 1;
  d.TitleFontCode = 122;
  d.Title.Set(std::string(67, 'T'));
  d.Slot(1).FontName.Set("Liberation Serif");
  d.Slot(1).PointSize = 14;
  d.Slot(1).FontStyle = 3;
  d.Slot(22).FontName.Set(std::string(35, 'V'));
  d.Slot(22).PointSize = 80;
  return d;
}

class GrdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the random seed and the test name, so repeated or concurrent runs do
    // not share files; remove_all clears anything left by an aborted run.
    dir_ = fs::temp_directory_path() /
           ("zk_grd_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The stores are reset before InitGraphDefs, so the defaults and the state GraphDefsChanged
    // compares against come from a clean start. Tests read ErrorFlag after each call, so it must
    // start false.
    ResetSeriesStore();
    ResetDrawingStateForTests();
    ResetGraphDefsForTests();
    InitGraphDefs();
    ErrorFlag = false;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // ExePath is global; clearing it keeps the startup test's folder out of later tests.
    ExePath.clear();
    ResetSeriesStore();
    ResetDrawingStateForTests();
    ResetGraphDefsForTests();
  }
  fs::path File(const std::string& name) const { return dir_ / name; }

  // The definitions, the saved copy and the file name must be what they were.
  void ExpectUnchanged(const std::string& defs, const std::string& saved, const fs::path& name) {
    // Compares encoded images rather than fields, so even bytes behind a string's length must
    // match.
    EXPECT_EQ(ImageBytes(GraphDefs), defs);
    EXPECT_EQ(ImageBytes(SavedGraphDefs), saved);
    EXPECT_EQ(GRDFileName, name);
  }

  fs::path dir_;
  ScriptedUi ui_;
  // ui_ is declared before scoped_, so it is built before, and destroyed after, the ScopedUi that
  // takes it for the test's duration.
  ScopedUi scoped_{ui_};
};

TEST_F(GrdTest, ResetDefinitionIsTheGoldenFile) {
  // A file written from the pure defaults must match the fixture byte for byte. The position
  // checks pin the default corners that other tests rely on.
  SaveGRD(File("reset.grd"));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ReadAll(File("reset.grd")), ReadAll(fs::path(ZK_FIXTURES) / "graphics" / "reset.grd"));
  EXPECT_FALSE(GraphDefsChanged());
  EXPECT_EQ(GraphDefs.CurveCount, 0);
  EXPECT_EQ(GraphDefs.GraphPosAX, 1.1);
  EXPECT_EQ(GraphDefs.GraphPosBY, 9.6);
}

TEST_F(GrdTest, ResetLeavesTheOptionMirrorsAlone) {
  // DecimalComma and MmUnits mirror bits of OptionFlags, but InitGraphDefs resets only the record
  // and leaves these mirrors alone.
  DecimalComma = 1;
  MmUnits = 1;
  GraphDefs.CurveCount = 5;
  InitGraphDefs();
  EXPECT_EQ(DecimalComma, 1);
  EXPECT_EQ(MmUnits, 1);
  EXPECT_EQ(GraphDefs.CurveCount, 0);
  EXPECT_FALSE(GraphDefsChanged());
}

TEST_F(GrdTest, RecordLayoutOffsets) {
  // Pins the layout: CurveCount at 0, the Y axis block from 124, 32 curve records of 12 bytes from
  // 246, the title's length byte at 666 with 67 characters behind it, and 22 font slots of 38
  // bytes from 734, which ends at 1570.
  GraphDefsRecord d;
  d.CurveCount = 7;
  d.YAxis.AxisMin = 2.0;
  d.YAxis.LabelFontCode = -1;
  d.Curve(32).LastIndex = 0x1234;
  d.Curve(32).BarCurve = 9;
  d.Title.Set("ab");
  d.Slot(22).FontStyle = 2;
  const GraphDefsImage img = EncodeGraphDefs(d);
  EXPECT_EQ(img[0], 7);
  EXPECT_EQ(img[124 + 7], 0x40);  // 2.0 = 0x4000000000000000
  EXPECT_EQ(img[124 + 53], 0xFF);
  // Curve 32 is the last record, 246 + 12·31 = 618; LastIndex sits little-endian at +6..7 and
  // BarCurve at +11.
  EXPECT_EQ(img[246 + 12 * 31 + 6], 0x34);
  EXPECT_EQ(img[246 + 12 * 31 + 7], 0x12);
  EXPECT_EQ(img[246 + 12 * 31 + 11], 9);
  EXPECT_EQ(img[666], 2);
  EXPECT_EQ(img[667], 'a');
  // Slot 22's style is the last of its 38 bytes: 734 + 38·21 + 37 = 1569, the final byte of the
  // image.
  EXPECT_EQ(img[734 + 38 * 21 + 37], 2);
  EXPECT_EQ(ImageBytes(DecodeGraphDefs(img.data())), ImageBytes(d));
}

TEST_F(GrdTest, SaveAndReloadCurrentForm) {
  // PrintMode 0 and unusual dpi values show that the header carries the print settings and that a
  // reload restores them over different current ones.
  GraphDefs = SampleDefs();
  PrintMode = 0;
  PrintDpiX = 360;
  PrintDpiY = 180;
  SaveGRD(File("a.grd"));
  ASSERT_FALSE(ErrorFlag);
  const std::string file = ReadAll(File("a.grd"));
  ASSERT_EQ(file.size(), 1576u);
  // 0xF4 marks the current form, and the image follows the 6-byte header, 6 + 1570 = 1576. Byte 1
  // is the inverse of PrintMode, so mode 0 writes 1.
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xF4);
  EXPECT_EQ(file[1], 1);  // PCL
  EXPECT_EQ(file.substr(6), ImageBytes(GraphDefs));
  EXPECT_EQ(GRDFileName, File("a.grd"));
  EXPECT_FALSE(GraphDefsChanged());

  InitGraphDefs();
  PrintMode = 1;
  PrintDpiX = PrintDpiY = 600;
  LoadGRD(File("a.grd"));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ImageBytes(GraphDefs), ImageBytes(SampleDefs()));
  EXPECT_EQ(PrintMode, 0);
  EXPECT_EQ(PrintDpiX, 360);
  EXPECT_EQ(PrintDpiY, 180);
  // SampleDefs' OptionFlags 1 sets the decimal-comma mirror and clears the millimetre one on load.
  EXPECT_EQ(DecimalComma, 1);
  EXPECT_EQ(MmUnits, 0);
  EXPECT_FALSE(GraphDefsChanged());
  // Manual scaling in a current file: no warning.
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(GrdTest, BytesBehindAStringTravelAsTheyStand) {
  std::string file = EncodeGrdFile(GraphDefsRecord{}, 1, 600, 600);
  // The length byte says 1 while stale characters stay behind it, up to 732 inside the 67-byte
  // title field. The resave must reproduce them, so the load keeps bytes beyond the length as they
  // are.
  file[6 + 666] = 1;  // title "x" with leftovers behind it
  file[6 + 667] = 'x';
  file[6 + 668] = 'y';
  file[6 + 732] = 'z';
  WriteAll(File("s.grd"), file);
  LoadGRD(File("s.grd"));
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(GraphDefs.Title.Str(), "x");
  SaveGRD(File("t.grd"));
  EXPECT_EQ(ReadAll(File("t.grd")), file);
}

TEST_F(GrdTest, OlderFormsLoadIntoTheCurrentForm) {
  const GraphDefsRecord sample = SampleDefs();
  const std::string image = ImageBytes(sample);
  // Font slots defined before the load; 734-byte forms keep them.
  GraphDefs.Slot(3).FontName.Set("Liberation Mono");
  GraphDefs.Slot(3).PointSize = 9;
  const GraphDefsRecord before = GraphDefs;
  PrintMode = 1;
  PrintDpiX = 300;
  PrintDpiY = 301;

  struct Case {
    std::string name;
    std::string bytes;
    bool slotsFromFile;
    std::uint8_t printMode;
  };
  // 0xF3 files hold 2 header bytes and the full 1570-byte image, but no dpi. 0xF2 files hold 2
  // header bytes and only the first 734 bytes, so no font slots come from the file and those
  // already in GraphDefs stay.
  const Case cases[] = {
      {"previous", std::string("\xF3\x01", 2) + image, true, 0},
      {"previous-windows", std::string("\xF3\x00", 2) + image, true, 1},
      {"older242", std::string("\xF2\x01", 2) + image.substr(0, 734), false, 1},
  };
  for (const Case& c : cases) {
    GraphDefs = before;
    PrintMode = 1;
    // Trailing text beyond each form's length is appended to show that it is ignored.
    WriteAll(File(c.name), c.bytes + "trailing bytes are ignored");
    LoadGRD(File(c.name));
    ASSERT_FALSE(ErrorFlag) << c.name;
    EXPECT_EQ(GraphDefs.CurveCount, 3) << c.name;
    EXPECT_EQ(GraphDefs.Curve(2).CurveType, CurveTypeConnectedPoints) << c.name;
    EXPECT_EQ(GraphDefs.Title.Str(), sample.Title.Str()) << c.name;
    EXPECT_EQ(GraphDefs.Slot(3).FontName.Str(), c.slotsFromFile ? "" : "Liberation Mono") << c.name;
    EXPECT_EQ(GraphDefs.Slot(1).FontName.Str(), c.slotsFromFile ? "Liberation Serif" : "") << c.name;
    // For 0xF3 byte 1 is read inverted, as in the current form. For 0xF2 the byte is 1 and
    // PrintMode stays 1, so that form does not read it the inverted way.
    EXPECT_EQ(PrintMode, c.printMode) << c.name;
    EXPECT_EQ(PrintDpiX, 300) << c.name;  // only the current form carries the dpi
    EXPECT_EQ(PrintDpiY, 301) << c.name;
    EXPECT_FALSE(GraphDefsChanged()) << c.name;
  }
  // 242 and 243 never warn about manual scaling.
  EXPECT_TRUE(ui_.Messages().empty());

  // Saving afterwards writes the 1576-byte current form.
  SaveGRD(File("resaved.grd"));
  EXPECT_EQ(ReadAll(File("resaved.grd")).size(), 1576u);
}

TEST_F(GrdTest, HeaderlessFileConvertsCurveTypesOfUsedCurvesOnly) {
  // A headerless file is the first 734 image bytes with nothing before them. Only in curves
  // 1..CurveCount do the old type codes 2 and 4 become 3 and 5. Curve 4 lies beyond CurveCount 3
  // and keeps 2, and SizeCode is never touched.
  GraphDefsRecord old;
  old.CurveCount = 3;
  old.Curve(1).CurveType = 1;
  old.Curve(2).CurveType = 2;  // old points
  old.Curve(2).SizeCode = 7;   // a point size code
  old.Curve(3).CurveType = 4;  // old dots
  old.Curve(4).CurveType = 2;  // beyond the count: stays
  const std::string bytes = ImageBytes(old).substr(0, 734);
  WriteAll(File("old.grd"), bytes);
  LoadGRD(File("old.grd"));
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(GraphDefs.Curve(1).CurveType, 1);
  EXPECT_EQ(GraphDefs.Curve(2).CurveType, 3);
  EXPECT_EQ(GraphDefs.Curve(2).SizeCode, 7);
  EXPECT_EQ(GraphDefs.Curve(3).CurveType, 5);
  EXPECT_EQ(GraphDefs.Curve(4).CurveType, 2);
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_FALSE(GraphDefsChanged());
}

TEST_F(GrdTest, OldFormsWithManualScalingWarnOnce) {
  // Manual scaling on the Y axis in the 734-byte layout: headerless and 0xF1 files show the
  // warning once, 0xF2 files show nothing.
  GraphDefsRecord d;
  d.YAxis.ManualScaling = 1;
  const std::string image = ImageBytes(d).substr(0, 734);
  struct Case {
    std::string bytes;
    bool warns;
  };
  const Case cases[] = {
      {image, true},
      {std::string("\xF1\x00", 2) + image, true},
      {std::string("\xF2\x00", 2) + image, false},
  };
  for (const Case& c : cases) {
    // Clearing drops earlier messages and captions, so each case is judged on its own.
    ui_.Clear();
    WriteAll(File("m.grd"), c.bytes);
    LoadGRD(File("m.grd"));
    ASSERT_FALSE(ErrorFlag);
    const std::vector<std::string> expected =
        c.warns ? std::vector<std::string>{"Fix the manual scaling--it's old format"}
                : std::vector<std::string>{};
    EXPECT_EQ(ui_.Messages(), expected);
    if (c.warns) {
      EXPECT_EQ(ui_.Captions, std::vector<std::string>{"WARNING"});
    }
  }
}

TEST_F(GrdTest, ShortMissingAndForeignFilesChangeNothing) {
  GraphDefs = SampleDefs();
  SaveGRD(File("good.grd"));
  // After the save, this edit makes GraphDefs differ from SavedGraphDefs, so a failed load that
  // reset or overwrote either one would be caught.
  GraphDefs.CurveCount = 1;  // unsaved edit that must survive
  const std::string defs = ImageBytes(GraphDefs);
  const std::string saved = ImageBytes(SavedGraphDefs);
  const fs::path name = GRDFileName;
  const std::string good = ReadAll(File("good.grd"));

  std::string nanFile = good;
  // Image offset 630 is the first byte after the 32 curve records (246 + 12·32).
  PutDouble(nanFile, 6 + 630, std::numeric_limits<double>::quiet_NaN());
  std::string infAxis = good;
  PutDouble(infAxis, 6 + 2 + 8, std::numeric_limits<double>::infinity());
  std::string tooManyCurves = good;
  // CurveCount 33 is one more than the 32 curve records.
  tooManyCurves[6] = 33;
  std::string text(2000, 'x');  // "x" = 120 curves
  // Each truncated case is one byte short of its form: current 1576 → 1575, 0xF3 2 + 1570 → 1571,
  // 0xF2 2 + 734 → 735, headerless 734 → 733.
  const std::pair<std::string, std::string> cases[] = {
      {"empty", ""},
      {"current-1", good.substr(0, 1575)},
      {"previous-1", "\xF3" + good.substr(1, 1570)},
      {"older-1", "\xF2" + good.substr(1, 734)},
      {"headerless-1", std::string(733, '\0')},
      {"nan", nanFile},
      {"inf", infAxis},
      {"33 curves", tooManyCurves},
      {"text", text},
  };
  for (const auto& [label, bytes] : cases) {
    ui_.Clear();
    ErrorFlag = false;
    WriteAll(File("bad.grd"), bytes);
    LoadGRD(File("bad.grd"));
    // Every refusal sets ErrorFlag, shows exactly one message, and touches neither the record, the
    // saved copy nor the file name.
    EXPECT_TRUE(ErrorFlag) << label;
    ExpectUnchanged(defs, saved, name);
    EXPECT_EQ(ui_.Messages().size(), 1u) << label;
  }

  ui_.Clear();
  LoadGRD(File("missing.grd"));
  EXPECT_TRUE(ErrorFlag);
  ExpectUnchanged(defs, saved, name);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].rfind("Cannot open GRD file", 0), 0u);

  ui_.Clear();
  ErrorFlag = false;
  // At start-up a missing file is silent but still sets ErrorFlag.
  LoadGRD(File("missing.grd"), /*atStartUp=*/true);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(ui_.Messages().empty());
  ExpectUnchanged(defs, saved, name);

  LoadGRD(dir_);  // a folder is no file
  EXPECT_TRUE(ErrorFlag);
}

TEST_F(GrdTest, OutOfRangeCodesAreClampedWithOneWarning) {
  GraphDefsRecord d;
  d.CurveCount = 2;
  // Every value lies just outside what a load accepts. All of them are repaired in place with a
  // single warning, and the load still counts as unchanged.
  d.Curve(1) = {600, 510, 0, 5, CurveTypeLine, 4, 9, 40};
  d.Curve(2) = {-7, 1, 0, 5, CurveTypePoints, 40, -20, 2};
  // Curve 30 lies beyond CurveCount 2, yet its type is still repaired, unlike in the headerless
  // type conversion.
  d.Curve(30).CurveType = 99;
  d.XAxis.NumberFontCode = 50;
  d.XAxis.LabelFontCode = -3;
  d.YAxis.AxisLineCode = 9;
  d.YAxis.NominalTicks = 0;
  d.XAxis.NominalTicks = -3;
  d.TitleFontCode = 100;
  // Dpi values -5 and 0 each come back as 600.
  std::string file = EncodeGrdFile(d, 1, -5, 0);
  file[6 + 666] = static_cast<char>(200);  // title length beyond 67
  file[6 + 734] = static_cast<char>(99);   // slot A name length beyond 35
  WriteAll(File("c.grd"), file);
  LoadGRD(File("c.grd"));
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"GRD file values out of range were corrected"});
  // Columns 600 and 510 become -1 (none), SizeCode 9 on a line curve drops to 4, and BarCurve 40
  // drops to 0.
  const CurveDef& c1 = GraphDefs.Curve(1);
  EXPECT_EQ(c1.XColumn, -1);
  EXPECT_EQ(c1.YColumn, -1);
  EXPECT_EQ(c1.SizeCode, 4);
  EXPECT_EQ(c1.BarCurve, 0);
  const CurveDef& c2 = GraphDefs.Curve(2);
  EXPECT_EQ(c2.XColumn, -7);  // negative is "none" already
  // On a points curve SizeCode -20 rises to -2 and shape 40 falls to 4.
  EXPECT_EQ(c2.SizeCode, -2);
  EXPECT_EQ(c2.PointShape, 4);  // an unknown shape would read beyond the symbol tables
  EXPECT_EQ(GraphDefs.Curve(30).CurveType, CurveTypeLine);
  EXPECT_EQ(GraphDefs.XAxis.NumberFontCode, 3);
  EXPECT_EQ(GraphDefs.XAxis.LabelFontCode, 3);
  EXPECT_EQ(GraphDefs.YAxis.AxisLineCode, 4);
  EXPECT_EQ(GraphDefs.YAxis.NominalTicks, 14);
  EXPECT_EQ(GraphDefs.XAxis.NominalTicks, 14);
  EXPECT_EQ(GraphDefs.TitleFontCode, 3);
  EXPECT_EQ(GraphDefs.Title.Length, 67);
  EXPECT_EQ(GraphDefs.Slot(1).FontName.Length, 35);
  EXPECT_EQ(PrintDpiX, 600);
  EXPECT_EQ(PrintDpiY, 600);
  EXPECT_FALSE(GraphDefsChanged());
}

TEST_F(GrdTest, PrintModeByteOfTheCurrentForm) {
  // Byte 1 inverts the print mode: encoding mode 1 writes 0, loading 1 gives mode 0, and encoding
  // mode 0 writes 1.
  std::string file = EncodeGrdFile(GraphDefsRecord{}, 1, 600, 600);
  EXPECT_EQ(file[1], 0);
  file[1] = 1;
  WriteAll(File("p.grd"), file);
  LoadGRD(File("p.grd"));
  EXPECT_EQ(PrintMode, 0);
  EXPECT_EQ(static_cast<unsigned char>(EncodeGrdFile(GraphDefs, 0, 1, 2)[1]), 1);
}

TEST_F(GrdTest, FailedSaveSetsErrorFlagAndKeepsState) {
  GraphDefs = SampleDefs();
  SaveGRD(File("keep.grd"));
  const std::string old = ReadAll(File("keep.grd"));
  GraphDefs.CurveCount = 2;
  const std::string saved = ImageBytes(SavedGraphDefs);
  const fs::path name = GRDFileName;
  ErrorFlag = false;
  // The folder is missing, so the save fails at once. The 'File error' message with its reason as
  // a note, the unchanged saved copy and name, and GraphDefsChanged still true all show that
  // nothing was committed.
  SaveGRD(File("no such folder") / "x.grd");
  EXPECT_TRUE(ErrorFlag);
  // The reason on a line of its own after the message.
  EXPECT_EQ(ui_.Record, (std::vector<std::string>{"message: File error", "note: No such file or directory: " +
                                                                             (File("no such folder") / "x.grd").string()}));
  EXPECT_EQ(ImageBytes(SavedGraphDefs), saved);
  EXPECT_EQ(GRDFileName, name);
  EXPECT_TRUE(GraphDefsChanged());

  // A folder where the file should go makes the final rename fail: nothing is
  // replaced and no temporary is left beside it.
  fs::create_directory(File("in the way.grd"));
  ErrorFlag = false;
  SaveGRD(File("in the way.grd"));
  EXPECT_TRUE(ErrorFlag);
  EXPECT_TRUE(fs::is_directory(File("in the way.grd")));
  EXPECT_EQ(ReadAll(File("keep.grd")), old);
  // Any entry whose name contains '.tmp~' would be a leftover temporary.
  for (auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << e.path();
}

TEST_F(GrdTest, LongPathsAreNeverCut) {
  fs::path deep = dir_;
  // Six 30-character folders push the path past 200 characters. Save, load, GRDFileName and the
  // caption must all keep it whole.
  for (int i = 0; i < 6; ++i) deep /= std::string(30, static_cast<char>('a' + i));
  fs::create_directories(deep);
  const fs::path file = deep / "graph.GRD";
  ASSERT_GT(file.string().size(), 200u);
  GraphDefs = SampleDefs();
  SaveGRD(file);
  ASSERT_FALSE(ErrorFlag);
  EXPECT_TRUE(FileExists(file));
  std::string caption;
  // The lambda captures caption by reference, so the test sees the exact text the load passes to
  // the hook.
  GraphDefsHooks().SetCaption = [&](const std::string& c) { caption = c; };
  InitGraphDefs();
  LoadGRD(file);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(GRDFileName, file);
  EXPECT_EQ(caption, "Current Graph Definitions -- " + file.string());
  EXPECT_EQ(GraphDefs.CurveCount, 3);
}

TEST_F(GrdTest, LoadingAgainstOtherWorksheetLinksDoesNotCountAsChanged) {
  // Column A (Y) links to column C as its X; the file says X = column F.
  NewSeries(ColumnTable[0], "y");
  NewSeries(ColumnTable[2], "x");
  for (int i = 0; i <= 10; ++i) {
    PUTVAL(ColumnTable[0], static_cast<std::int16_t>(i), i);
    PUTVAL(ColumnTable[2], static_cast<std::int16_t>(i), i);
  }
  ColumnTable[0].XSeries = &ColumnTable[2];
  GraphDefsRecord d;
  d.CurveCount = 1;
  d.Curve(1) = {5, 0, 0, 10, CurveTypeLine, 4, 2, 0};
  WriteAll(File("x.grd"), EncodeGrdFile(d, 1, 600, 600));
  int repaints = 0;
  GraphDefsHooks().PaintCurveList = [&] {
    ++repaints;
    ValidateAllCurves();
  };
  LoadGRD(File("x.grd"));
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(GraphDefs.Curve(1).XColumn, 2);
  EXPECT_TRUE(CurveFlags.CurveXDefined[0]);
  EXPECT_TRUE(CurveFlags.CurveRangeOK[0]);
  EXPECT_FALSE(GraphDefsChanged());
}

TEST_F(GrdTest, LoadResetsCursorStepsToTheFileUnits) {
  // The load resnaps cursor A to the new grid. In millimetres the step is 1 mm = 1/25.4 inch, and
  // y 6.0 inch = 152.4 mm rounds to 152.
  CreateDrawingDocument();
  GraphDefsRecord d;
  d.OptionFlags = 2;  // millimetres
  WriteAll(File("mm.grd"), EncodeGrdFile(d, 1, 600, 600));
  CursorA = {1.1, 6.0};
  LoadGRD(File("mm.grd"));
  ASSERT_FALSE(ErrorFlag);
  EXPECT_EQ(MmUnits, 1);
  EXPECT_DOUBLE_EQ(CursorStep, 1 / 25.4);
  EXPECT_DOUBLE_EQ(CursorA.x, 28 / 25.4);  // 27.94 mm snaps to 28
  EXPECT_DOUBLE_EQ(CursorA.y, 152 / 25.4);
}

TEST_F(GrdTest, StartupFileIsFoundBesideTheExecutableInAnyCase) {
  fs::create_directories(File("bin"));
  ExePath = File("bin") / "zkvor";
  // LoadStartupGRD looks beside ExePath. With no file there it sets no name and records nothing.
  LoadStartupGRD();  // no file: nothing happens
  EXPECT_TRUE(GRDFileName.empty());
  EXPECT_TRUE(ui_.Record.empty());

  GraphDefsRecord d;
  d.CurveCount = 2;
  WriteAll(File("bin") / "STARTUP.grd", EncodeGrdFile(d, 1, 600, 600));
  LoadStartupGRD();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(GraphDefs.CurveCount, 2);
  EXPECT_EQ(GRDFileName, File("bin") / "STARTUP.grd");
  EXPECT_FALSE(GraphDefsChanged());

  // A damaged one is named: at start-up the user gave no name.
  ui_.Clear();
  // These 2000 'x' bytes are refused like the text case. The message is prefixed with the file
  // name, and the note carries the full path.
  WriteAll(File("bin") / "STARTUP.grd", std::string(2000, 'x'));
  LoadStartupGRD();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui_.Record, (std::vector<std::string>{
                            "message: STARTUP.grd: Not a GRD file or damaged--definitions not changed",
                            "note: Not a GRD file or damaged: " + (File("bin") / "STARTUP.grd").string()}));
}

TEST_F(GrdTest, CurveValidationAgainstTheStore) {
  // Y in A with values 0..10, X in B with values 2..10.
  NewSeries(ColumnTable[0], "");
  NewSeries(ColumnTable[1], "");
  for (int i = 0; i <= 10; ++i) PUTVAL(ColumnTable[0], static_cast<std::int16_t>(i), i);
  for (int i = 2; i <= 10; ++i) PUTVAL(ColumnTable[1], static_cast<std::int16_t>(i), i);
  ColumnTable[0].XSeries = &ColumnTable[1];
  GraphDefs.CurveCount = 1;
  CurveDef& c = GraphDefs.Curve(1);
  c.YColumn = 0;

  struct Case {
    int first, last;
    bool ok;
  };
  // A range passes only if both series cover it: 2..10 fits, 1..10 misses X's index 1, and 2..11
  // runs past index 10. In each case XColumn is rewritten to the linked column 1.
  for (const Case& k : {Case{2, 10, true}, Case{1, 10, false}, Case{2, 11, false}}) {
    c.FirstIndex = static_cast<std::int16_t>(k.first);
    c.LastIndex = static_cast<std::int16_t>(k.last);
    ValidateCurve(1);
    EXPECT_TRUE(CurveFlags.CurveYDefined[0]);
    EXPECT_TRUE(CurveFlags.CurveXDefined[0]);
    EXPECT_EQ(CurveFlags.CurveRangeOK[0], k.ok) << k.first << ".." << k.last;
    EXPECT_EQ(c.XColumn, 1);
  }

  // X link to an empty column: X not defined, range counts as fine.
  ColumnTable[0].XSeries = &ColumnTable[7];
  c.XColumn = 4;
  ValidateCurve(1);
  EXPECT_TRUE(CurveFlags.CurveYDefined[0]);
  EXPECT_FALSE(CurveFlags.CurveXDefined[0]);
  EXPECT_TRUE(CurveFlags.CurveRangeOK[0]);
  EXPECT_EQ(c.XColumn, 4);

  // -1, 510 and 32767 lie outside the columns, and column D (3) has no series; in every case Y and
  // X count as undefined.
  for (int y : {-1, 510, 32767, 3}) {
    c.YColumn = static_cast<std::int16_t>(y);
    ValidateCurve(1);
    EXPECT_FALSE(CurveFlags.CurveYDefined[0]) << y;
    EXPECT_FALSE(CurveFlags.CurveXDefined[0]) << y;
  }
  ValidateCurve(0);  // out of range: ignored
  ValidateCurve(33);
}

TEST_F(GrdTest, SeriesWithoutValuesCoversNothing) {
  NewSeries(ColumnTable[4], "");  // base 0, highest 0, first slot -1
  EXPECT_FALSE(SeriesCoversRange(ColumnTable[4], 0, 0));
  // A negative start index is never covered.
  EXPECT_FALSE(SeriesCoversRange(ColumnTable[4], -1, 0));
  EXPECT_FALSE(SeriesCoversRange(ColumnTable[5], 0, 0));  // no series at all
  // One value at index 0 is enough to cover the range 0..0.
  PUTVAL(ColumnTable[4], 0, 1.0);
  EXPECT_TRUE(SeriesCoversRange(ColumnTable[4], 0, 0));
  EXPECT_FALSE(SeriesCoversRange(ColumnTable[4], -1, 0));
}

TEST_F(GrdTest, ChangeTestSeesEveryByte) {
  // The change test notices the image's last byte (slot 22's style) and a one-step change of a
  // double, so it compares exact bytes, not rounded values.
  EXPECT_FALSE(GraphDefsChanged());
  GraphDefs.Slot(22).FontStyle = 1;
  EXPECT_TRUE(GraphDefsChanged());
  GraphDefs.Slot(22).FontStyle = 0;
  EXPECT_FALSE(GraphDefsChanged());
  GraphDefs.GraphPosAX = std::nextafter(1.1, 2.0);
  EXPECT_TRUE(GraphDefsChanged());
}

}  // namespace
}  // namespace zk
