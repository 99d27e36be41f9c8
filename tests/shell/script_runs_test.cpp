// Whole scripts on the road from series to saved page and definitions.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"
#include "platform/file_services.h"
#include "script_fixture.h"
#include "support/mono_png.h"
#include "support/sha256.h"

namespace zk {
namespace {

// The road's pages, portrait and landscape: the graph of three curves, the
// title in a stroke font, the rectangle and the circle.
constexpr const char* kRoadPortraitGrlSha256 = "e01ae7038e7376cf869698da847a79be2459e8c4234bb4a6abe477e601438a54";
constexpr const char* kRoadLandscapeGrlSha256 = "39548a1be5a2633ffe4709c09d46b65b31f0caa57a1e1af4af6ed915a616910f";

// A GRL against its golden hash. On a mismatch the decoded page and screen
// image are left as PNG files to look at.
void ExpectGoldenGrl(const std::string& grl, const std::string& sha256, const std::string& name) {
  const std::string actual = test::Sha256Hex(grl);
  if (actual == sha256) return;
  const std::filesystem::path out(ZK_TEST_OUTPUT);
  std::filesystem::create_directories(out);
  const GrlDecodeResult decoded = DecodeGrl(grl);
  std::string where;
  if (decoded.Outcome == GrlDecodeResult::Status::Ok) {
    const auto page = out / (name + "_page.png"), screen = out / (name + "_screen.png");
    test::WriteMonoPng(page, decoded.Page, kPageDotsX, kPageDotsY, kPageBytesPerRow, true);
    test::WriteMonoPng(screen, decoded.Screen, 800, 1000, 100, false);
    where = "; the page is in " + page.string() + ", the screen image in " + screen.string();
  } else {
    where = "; the file does not decode";
  }
  ADD_FAILURE() << name << ": GRL SHA-256 " << actual << ", expected " << sha256 << where;
}

// A DSF with an X series and three Y series over rows 0..100.
class ScriptRunsTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    CreateDSF(dir / "FLOW.DSF");
    ASSERT_FALSE(ErrorFlag);
    Series(0, "t", 0, 100, [](int i) { return i * 0.1; });
    Series(1, "q1", 0, 100, [](int i) { return std::sin(i * 0.1); });
    Series(2, "q2", 0, 100, [](int i) { return 0.5 * std::cos(i * 0.1); });
    Series(3, "q3", 0, 100, [](int i) { return i * 0.01 - 0.5; });
    for (int c = 0; c < 4; ++c) {
      SaveColumnAsSeries(Col(c), Col(c).StoreLink->SeriesPath);
      ASSERT_FALSE(ErrorFlag);
      FreeSeries(Col(c));
    }
    ui.Clear();
  }

  std::string Road(bool landscape) const {
    return std::string("@LOAD(A,t); @LOAD(B,q1); @LOAD(C,q2); @LOAD(D,q3);\n") +
           "GWCURVENEWDEF(B,A,0,100); GWCURVENEWDEF(C,A,0,100); GWCURVENEWDEF(D,A,10,90);\n"
           "@CURVLINE(2,D,1); @CURVPTS(3,POC,2);\n" +
           (landscape ? "@CLEARDRAWING; DWSETFONT(5);\n" : "") +
           "GWGODODRAWGRAPH;\n"
           "DWMAAF(1,0.5); @T('Flow ^Gr');\n"
           "DWMAAF(0.5,0.2); DWMBAF(7.5,1.2); DWDRAWRECT;\n"
           "DWMAAF(4,0.7); DWMBAF(4.3,0.7); @DRAWCIRCLE;\n"
           "DWFILESAVE('" + File("PIC") + "'); GWFILESAVE('" + File("DEFS") + "');\nEND\n";
  }

  std::string Bytes(const std::string& name) const { return ReadFileBytes(dir / name).value_or("<missing>"); }
};

TEST_F(ScriptRunsTest, TheRoadSavesPageAndDefinitionsThatReloadAsTheyWere) {
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    if (landscape) {
      // A graph position that lies on a landscape page.
      GraphDefs.Orientation = 1;
      GraphDefs.GraphPosAX = 1.2;
      GraphDefs.GraphPosAY = 1.6;
      GraphDefs.GraphPosBX = 9.5;
      GraphDefs.GraphPosBY = 7.6;
    }
    const std::string script = Road(landscape);
    ASSERT_TRUE(Run(script)) << Joined(ui.Messages());
    EXPECT_TRUE(ui.Messages().empty()) << Joined(ui.Messages());
    const std::string grl = Bytes("PIC.GRL"), grd = Bytes("DEFS.GRD");
    ExpectGoldenGrl(grl, landscape ? kRoadLandscapeGrlSha256 : kRoadPortraitGrlSha256,
                    landscape ? "road_landscape" : "road_portrait");
    const auto golden = std::filesystem::path(ZK_FIXTURES) / "shell" /
                        (landscape ? "road_landscape.grd" : "road_portrait.grd");
    EXPECT_TRUE(grd == ReadFileBytes(golden).value_or("<missing>")) << "the GRD differs from " << golden;
    const std::string page(reinterpret_cast<const char*>(PageRows.Data()), static_cast<std::size_t>(kPageBytesPerRow) * kPageDotsY);
    EXPECT_GT(PageRows.CountBlack(), 10000u);
    EXPECT_EQ(Landscape, landscape ? 1 : 0);
    const GraphDefsRecord defs = GraphDefs;
    EXPECT_EQ(defs.CurveCount, 3);
    EXPECT_EQ(defs.Curve(2).CurveType, CurveTypeDashed);
    EXPECT_EQ(defs.Curve(3).CurveType, CurveTypePoints);

    // The same script gives the same bytes.
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(Bytes("PIC.GRL"), grl);
    EXPECT_EQ(Bytes("DEFS.GRD"), grd);

    // Both read back in a fresh state.
    ResetProgramState();
    CreateProgramWindows();
    ASSERT_TRUE(Run("DWFILEOPEN('" + File("PIC") + "'); GWFILELOAD('" + File("DEFS") + "');"))
        << Joined(ui.Messages());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(PageRows.Data()), page.size()), page);
    EXPECT_TRUE(EncodeGraphDefs(GraphDefs) == EncodeGraphDefs(defs));
    ResetProgramState();
    CreateProgramWindows();
    AttachDSF(dir / "FLOW.DSF");
    ui.Clear();
  }
}

TEST_F(ScriptRunsTest, FailingRunsStopBeforeAnythingIsWritten) {
  struct Case {
    std::string script;
    std::vector<std::string> messages;
  };
  const std::string save = " DWFILESAVE('" + File("PIC") + "'); GWFILESAVE('" + File("DEFS") + "');";
  const Case cases[] = {
      // The X column is loaded over: the curve has lost its X.
      {"@LOAD(A,t); @LOAD(B,q1); GWCURVENEWDEF(B,A,0,100); FreeX; GWGODODRAWGRAPH;" + save,
       {"Error in graph data specifications.", kFailedLine}},
      {"GWFILELOAD('" + File("NONE") + "'); GWGODODRAWGRAPH;" + save,
       {"Cannot open GRD file " + File("NONE") + ".GRD", kFailedLine}},
      {"@LOAD(A,t); @LOAD(B,q1); GWCURVENEWDEF(B,A,0,100); @CURVLINE(%NIUPLIM,L,1);" + save, {kFailedLine}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string script = c.script;
    const auto at = script.find(" FreeX;");
    if (at != std::string::npos) {
      ASSERT_TRUE(Run(script.substr(0, at)));
      FreeSeries(Col(0));
      script = script.substr(at + 7);
    }
    ui.Clear();
    EXPECT_FALSE(Run(script));
    EXPECT_EQ(ui.Messages(), c.messages);
    EXPECT_FALSE(std::filesystem::exists(dir / "PIC.GRL"));
    EXPECT_FALSE(std::filesystem::exists(dir / "DEFS.GRD"));
  }
}

// zkvor started by another program, without a display.
int RunZkvor(const std::filesystem::path& dir, const std::string& args, std::string& err, const std::string& env = "") {
  const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + env + " '" + ZK_ZKVOR +
                              "' " + args + " </dev/null >/dev/null 2>'" + (dir / "stderr").string() + "'";
  const int raw = std::system(command.c_str());
  err = ReadFileBytes(dir / "stderr").value_or("");
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(ScriptRunsTest, HeadlessExitStatuses) {
  auto script = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  };
  std::string err;
  script("DRAW.ZKS", "DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE; DWFILESAVE('A1');\r\nEND\r\n");
  EXPECT_EQ(RunZkvor(dir, "DRAW", err), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "A1.GRL"));

  script("QUIT.ZKS", "DWFILESAVE('B1'); @QUIT; DWFILESAVE('B2');\r\nEND\r\n");
  EXPECT_EQ(RunZkvor(dir, "QUIT", err), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "B1.GRL"));
  EXPECT_FALSE(std::filesystem::exists(dir / "B2.GRL")) << "the statement after @QUIT is not run";

  // No question headless: what @QUIT gives up is named on standard error.
  script("LOSE.ZKS", "DWMAAF(1,1); DWMBAF(3,3); DWDRAWLINE; @QUIT;\r\nEND\r\n");
  EXPECT_EQ(RunZkvor(dir, "LOSE", err), 0);
  EXPECT_EQ(err, "Script discarded unsaved data: the drawing\n");

  script("BAD.ZKS", "GWCURVENEWDEF(B,A,0,10);\r\nEND\r\n");
  EXPECT_EQ(RunZkvor(dir, "BAD", err), 1);
  EXPECT_EQ(err.rfind("Y variable not defined\nError...cannot continue:\nBAD.ZKS: line 1, column 1: GWCURVENEWDEF(", 0), 0u)
      << err;
}

// A script that computes: the math functions the started program loads on
// demand compute what this process, linked to the library, computes: the same
// worksheet and page.
std::string MathScript() {
  return "WWUSELIMS(1,400);\r\nWWNEWDIFFSPECDIFF(A,0.37,0.731);\r\n"
         "WWFORMULA(B,'@SIN(A)*@COS(A)+@LN(A)^1.5+@EXP(A/40)');\r\nWWRECALCALL;\r\n"
         "@LN(C,A);\r\n@EXP(D,C);\r\nGWCURVENEWDEF(A,B,1,400);\r\nGWCURVENEWDEF(A,D,1,400);\r\n"
         "DWMAAF(1,1);\r\nDWMBAF(9,9);\r\nDWDRAWGRAPH;\r\nDWSETANGLE(33.3);\r\n@T('turned');\r\n"
         "DWMAAF(5,5);\r\nDWMBAF(6.3,5.7);\r\n@DRAWCIRCLE;\r\nDWDRAWARROW;\r\n";
}

TEST_F(ScriptRunsTest, TheStartedProgramComputesAsThisProcessDoes) {
  auto saves = [](const std::string& name) {
    return "WWFILEWRITEWKS('" + name + "');\r\nDWFILESAVE('" + name + "');\r\n";
  };
  std::ofstream(dir / "MATH.ZKS", std::ios::binary) << MathScript() << saves("ZK") << "END\r\n";
  std::string err;
  ASSERT_EQ(RunZkvor(dir, "MATH", err), 0) << err;
  Given(MathScript() + saves(File("LIB")));
  for (const char* extension : {".WKS", ".GRL"}) {
    const auto started = ReadFileBytes(dir / (std::string("ZK") + extension));
    const auto here = ReadFileBytes(dir / (std::string("LIB") + extension));
    ASSERT_TRUE(started && here) << extension;
    EXPECT_TRUE(*started == *here) << extension;
  }
}

// The math library is loaded when a run first computes; a run that computes
// nothing does not load it.
TEST_F(ScriptRunsTest, TheStartedProgramLoadsItsMathLibraryOnlyToCompute) {
#ifndef ZK_MATH_ON_DEMAND
  GTEST_SKIP() << "the sanitizer and fuzzing builds link the math library as usual";
#else
  std::string err;
  std::ofstream(dir / "PLAIN.ZKS", std::ios::binary) << "WWUSELIMS(1,100);\r\nDWMAAF(1,1);\r\nDWMBAF(7.5,9.5);\r\nEND\r\n";
  ASSERT_EQ(RunZkvor(dir, "PLAIN", err, "LD_DEBUG=files"), 0) << err;
  ASSERT_NE(err.find("file=libc.so"), std::string::npos) << "the loader said nothing: " << err;
  EXPECT_EQ(err.find("file=libm.so"), std::string::npos) << err;
  std::ofstream(dir / "MATH.ZKS", std::ios::binary) << MathScript() << "END\r\n";
  ASSERT_EQ(RunZkvor(dir, "MATH", err, "LD_DEBUG=files"), 0) << err;
  EXPECT_NE(err.find("file=libm.so"), std::string::npos) << err;
#endif
}

// The samples as the installer delivers them: run from their folder, as the
// launcher starts zkvor, they end without a failed statement. They leave their
// graph to be looked at: without windows its end names what it gives up.
TEST_F(ScriptRunsTest, TheDeliveredSampleScriptsRun) {
  const auto examples = std::filesystem::path(ZK_EXAMPLES);
  for (const char* name : {"SinASQ.ZKS", "Histog.ZKS", "Histog.GRD", "Histog.TXT", "StartUp.GRD"})
    std::filesystem::copy_file(examples / name, dir / name);
  for (const char* script : {"SinASQ", "Histog"}) {
    std::string err;
    EXPECT_EQ(RunZkvor(dir, script, err), 0) << script << ": " << err;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.rfind("Script discarded unsaved data: ", 0), 0u) << script << ": " << line;
  }
}

TEST_F(ScriptRunsTest, TheDemoScriptSavesItsPageAndDefinitions) {
  const auto demo = std::filesystem::path(ZK_EXAMPLES) / "Demo.ZKS";
  std::filesystem::copy_file(demo, dir / "Demo.ZKS");
  std::filesystem::create_directories(dir / "out");
  std::string err;
  EXPECT_EQ(RunZkvor(dir, "Demo '" + (dir / "out").string() + "'", err), 0) << err;
  EXPECT_EQ(err, "");
  const auto grl = ReadFileBytes(dir / "out.GRL");
  ASSERT_TRUE(grl);
  const GrlDecodeResult page = DecodeGrl(*grl);
  ASSERT_EQ(page.Outcome, GrlDecodeResult::Status::Ok);
  std::size_t black = 0;
  for (std::uint8_t b : page.Page) black += static_cast<std::size_t>(__builtin_popcount(b));
  EXPECT_GT(black, 10000u);
  for (const char* ext : {".DSF", ".TXT", ".WKS", ".GRD"}) EXPECT_TRUE(std::filesystem::exists(dir / ("out" + std::string(ext)))) << ext;

  // Without its argument the demo would write into the root folder: it stops
  // first, and its failure line says how to call it.
  std::filesystem::remove_all(dir / "empty");
  std::filesystem::create_directories(dir / "empty");
  std::filesystem::copy_file(dir / "Demo.ZKS", dir / "empty" / "Demo.ZKS");
  EXPECT_EQ(RunZkvor(dir / "empty", "Demo", err), 1);
  EXPECT_NE(err.find("Demo.ZKS: line 4, column 1: WWCREATE({ call it as: zkvor examples/Demo NAME"), std::string::npos)
      << err;
  EXPECT_FALSE(std::filesystem::exists("/demo.DSF"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir / "empty")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Demo.ZKS", "stderr"}));
}

}  // namespace
}  // namespace zk
