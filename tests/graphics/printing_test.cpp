/*
 * Drives the printing module along its two paths: PCL bytes that EncodePcl makes from the page and
 * sends to a raw target or a file, and Windows mode, where a PagePrinter gets the raster with the
 * chosen dots per inch. A factory installed in SetUp builds FakeTarget objects that share the
 * fixture's Sent, Calls and FailAt, and SetPagePrinter swaps in a FakePrinter whose dialog answer
 * is scripted. Setting the factory to nullptr lets the real file or queue path run. Global print
 * state such as PrintMode, LastPrintDestination, GRLFileName and the dots per inch carries from
 * one call to the next within a test, so later steps build on earlier ones.
 */
#include "graphics/printing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/series_store.h"
#include "export_fixture.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"

namespace zk::test {
namespace {

// Encodes the current PageRows, so each call sees every dot set so far. A failed encode is
// reported in the calling test, and whatever reached the sink is still returned.
std::string Pcl() {
  StringSink sink;
  EXPECT_TRUE(EncodePcl(PageRows, sink));
  return sink.Bytes;
}

// A raw target that keeps what it got and can fail at one step.
struct FakeTarget : RawPrintTarget {
  enum class FailAt { Nothing, Begin, Write, End };
  FailAt Fail = FailAt::Nothing;
  // Both point into the fixture, so the bytes and calls of every target made in a test pile up in
  // one Sent string and one call list.
  std::string* Bytes;
  std::vector<std::string>* Calls;
  // Fail is fixed when the factory builds the target, so changing the fixture's FailAt affects
  // only jobs started afterwards.
  FakeTarget(std::string* bytes, std::vector<std::string>* calls, FailAt fail)
      : Fail(fail), Bytes(bytes), Calls(calls) {}
  bool Begin(std::string_view) override {
    Calls->push_back("begin");
    return Fail != FailAt::Begin;
  }
  // Writes are not logged in Calls, so a job that succeeds shows only begin and end there. A
  // failing write appends nothing.
  bool Write(const void* data, std::size_t size) override {
    if (Fail == FailAt::Write) return false;
    Bytes->append(static_cast<const char*>(data), size);
    return true;
  }
  bool End() override {
    Calls->push_back("end");
    return Fail != FailAt::End;
  }
  void Cancel() override { Calls->push_back("cancel"); }
  // Empty until a failure is configured. Otherwise it supplies the text the statement is expected
  // to show after "Printing failed: ".
  std::string LastError() const override { return Fail == FailAt::Nothing ? "" : "queue is stopped"; }
};

struct FakePrinter : PagePrinter {
  std::optional<PrintDestination> Choice;
  bool Succeed = true;
  std::vector<std::string> Calls;
  std::optional<PrintDialogOffer> Offer;
  // Keeps the offer for inspection and returns Choice. An empty Choice stands for a cancelled
  // dialog.
  std::optional<PrintDestination> ShowPrintDialog(const PrintDialogOffer& offer) override {
    Offer = offer;
    Calls.push_back("dialog");
    return Choice;
  }
  // Logs the printer name, the dots per inch and whether Printing is set during the call, e.g.
  // "bitmap office 360x180 printing". With Succeed false it hands back "out of paper" as the
  // error.
  bool PrintBitmap(const PageRaster&, const PrintDestination& d, int dpiX, int dpiY, std::string& error) override {
    Calls.push_back("bitmap " + d.Printer + " " + std::to_string(dpiX) + "x" + std::to_string(dpiY) +
                    (Printing ? " printing" : ""));
    if (!Succeed) error = "out of paper";
    return Succeed;
  }
};

class PrintTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    ResetPrintingForTests();
    ui.RecordCursor = false;
    // Each target opened is listed as its file path, or as "queue " plus the printer name. An
    // empty name, the default queue, therefore reads "queue ".
    SetRawPrintTargetFactory([this](const PrintDestination& d) {
      Targets.push_back(d.ToFile() ? d.File.string() : "queue " + d.Printer);
      return std::make_unique<FakeTarget>(&Sent, &Calls, FailAt);
    });
  }
  void TearDown() override {
    ResetPrintingForTests();
    ExportTest::TearDown();
  }
  std::string Sent;
  std::vector<std::string> Calls, Targets;
  FakeTarget::FailAt FailAt = FakeTarget::FailAt::Nothing;
};

// The blank page has 3000 rows. There are 12 header bytes, then 6 bytes per row that still carry
// one zero data byte, then a 4-byte trailer: 12 + 3000 × 6 + 4 = 18016.
TEST_F(PrintTest, BlankPagePclStream) {
  const std::string pcl = Pcl();
  ASSERT_EQ(pcl.size(), 18016u);
  EXPECT_EQ(pcl.substr(0, 12), "\x1B*t300R\x1B*r0A");
  for (int r = 0; r < 3000; ++r) ASSERT_EQ(pcl.substr(12 + 6 * r, 6), std::string("\x1B*b1W\0", 6)) << r;
  EXPECT_EQ(pcl.substr(18012), "\x1B*rB");
}

// Dot 2399 of row 0 is the lowest bit of byte 299 (2399 / 8 = 299, remainder 7), so row 0 carries
// 300 bytes ending in 0x01. Dot 8 of row 1 is the top bit of byte 1, so that row holds the two
// bytes 0x00 0x80, followed by the next row's escape.
TEST_F(PrintTest, PclRowsEndAtTheirLastBlackByte) {
  PageRows.SetDot(2399, 0, true);
  PageRows.SetDot(8, 1, true);
  const std::string pcl = Pcl();
  std::string row0 = "\x1B*b300W" + std::string(299, '\0') + "\x01";
  EXPECT_EQ(pcl.substr(12, row0.size()), row0);
  EXPECT_EQ(pcl.substr(12 + row0.size(), 8), std::string("\x1B*b2W\0\x80\x1B", 8));
}

// The rectangle is 8 × dpiX by 10 × dpiY: 360 by 180 gives 2880 by 1800, and 32767 gives 262136 by
// 327670, which is beyond what 16 bits hold.
TEST(PrintRectangles, PrinterDots) {
  EXPECT_EQ(PrintRect(300, 300), (PrintRectangle{2400, 3000}));
  EXPECT_EQ(PrintRect(360, 180), (PrintRectangle{2880, 1800}));
  EXPECT_EQ(PrintRect(600, 600), (PrintRectangle{4800, 6000}));
  EXPECT_EQ(PrintRect(32767, 32767), (PrintRectangle{262136, 327670}));
}

TEST_F(PrintTest, PclToAFileIsFramedByResetsUnderTheNameChosen) {
  SetRawPrintTargetFactory(nullptr);
  PageRows.SetDot(100, 100, true);
  const auto file = Dir / "chosen.pdf";  // the print dialog's kind of name for a file
  // With no factory the real file path runs. The name is used as chosen, .pdf and all, and holds
  // the page's PCL between two resets.
  EXPECT_TRUE(PrintPagePCLTo({"", file}));
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(ReadFileBytes(file), "\x1B" "E" + Pcl() + "\x1B" "E");
  EXPECT_EQ(Files(), (std::vector<std::string>{"chosen.pdf"}));

  // A folder that is not there: a message, ErrorFlag, nothing left behind.
  EXPECT_FALSE(PrintPagePCLTo({"", Dir / "missing" / "x.prn"}));
  // The failed write sets ErrorFlag and shows one message with the fixed prefix.
  EXPECT_TRUE(ErrorFlag);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Printing failed: ", 0), 0u);
}

TEST_F(PrintTest, DwPrintGoesToTheLastChosenPrinterInPclWhateverTheMode) {
  // Mode 1 is Windows mode, yet DWPRINT still sends PCL to a raw target. With no destination
  // chosen yet, it uses an empty printer name.
  PrintMode = 1;
  EXPECT_TRUE(DwPrintCommand());
  EXPECT_EQ(Targets, (std::vector<std::string>{"queue "}));  // the default queue
  EXPECT_EQ(Sent, "\x1B" "E" + Pcl() + "\x1B" "E");
  // There is no cancel, since a job that succeeds closes with End alone.
  EXPECT_EQ(Calls, (std::vector<std::string>{"begin", "end"}));
  // Once a printer is remembered, later DWPRINTs go to it.
  LastPrintDestination = PrintDestination{"laser", {}};
  EXPECT_TRUE(DwPrintCommand());
  EXPECT_EQ(Targets.back(), "queue laser");
  EXPECT_FALSE(Printing);
  EXPECT_TRUE(ui.Messages().empty());
}

// DWPRINT to the file chosen for an earlier print replaces it only after a Yes.
TEST_F(PrintTest, DwPrintAsksBeforeOverwritingTheFileChosenEarlier) {
  SetRawPrintTargetFactory(nullptr);
  const auto file = Dir / "chosen.pdf";
  LastPrintDestination = PrintDestination{"", file};
  EXPECT_TRUE(DwPrintCommand());  // not there yet: nothing to ask
  EXPECT_TRUE(ui.Record.empty());
  const auto first = ReadFileBytes(file);
  ASSERT_TRUE(first);

  PageRows.SetDot(5, 5, true);
  // The page now differs, so a No must leave the earlier bytes in place. It must also fail the
  // statement with a message naming the kept file.
  ui.Answers = {Answer::No};
  EXPECT_FALSE(DwPrintCommand());
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"ask: " + OverwriteQuestion(file) + " -> No",
                                                  "message: Printing failed: chosen.pdf exists and was kept"}));
  EXPECT_EQ(ReadFileBytes(file), first);

  ui.Clear();
  // After a Yes the file is replaced whole, and no other file is left in the folder.
  ui.Answers = {Answer::Yes};
  EXPECT_TRUE(DwPrintCommand());
  EXPECT_EQ(ReadFileBytes(file), "\x1B" "E" + Pcl() + "\x1B" "E");
  EXPECT_EQ(Files(), (std::vector<std::string>{"chosen.pdf"}));
}

TEST_F(PrintTest, EachRawFailureCancelsTheJobAndFailsTheStatement) {
  // FailAt is set before each DwPrintCommand, so each job's fresh target fails at that one step.
  // In every case Cancel is the last call, even after a failed End, and the message carries
  // LastError.
  for (auto fail : {FakeTarget::FailAt::Begin, FakeTarget::FailAt::Write, FakeTarget::FailAt::End}) {
    FailAt = fail;
    Calls.clear();
    ui.Clear();
    EXPECT_FALSE(DwPrintCommand());
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(Calls.back(), "cancel");
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Printing failed: queue is stopped"}));
    EXPECT_FALSE(Printing);
  }
}

TEST_F(PrintTest, NoPrintingSystemIsAFailureNotACrash) {
  SetRawPrintTargetFactory(nullptr);
  // Meaningful only where no CUPS default queue exists; there DWPRINT must fail with exactly one
  // message.
  if (!DefaultCupsQueue().empty()) GTEST_SKIP() << "a CUPS default printer exists here";
  EXPECT_FALSE(DwPrintCommand());
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(PrintTest, ARealRawQueueTakesTheJob) {
  const char* queue = std::getenv("ZK_TEST_RAW_QUEUE");
  // Needs a raw CUPS queue named in the environment. The page gets a full-width line on row 1500
  // so the job is not blank.
  if (!queue || !*queue) GTEST_SKIP() << "set ZK_TEST_RAW_QUEUE to a raw CUPS queue to print to it";
  SetRawPrintTargetFactory(nullptr);
  PageRows.FillRowSpan(1500, 0, 2399, true);
  EXPECT_TRUE(PrintPagePCLTo({queue, {}}));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PrintTest, PrintMenuFollowsTheMode) {
  FakePrinter printer;
  SetPagePrinter(&printer);
  Print1Click();  // cancelled
  EXPECT_EQ(printer.Calls, (std::vector<std::string>{"dialog"}));
  // A cancelled dialog leaves no destination remembered.
  EXPECT_FALSE(LastPrintDestination);

  // From here the dialog picks the printer office. In Windows mode the bitmap goes to it at the
  // set dots per inch, with Printing raised only during the call, and no raw target is opened.
  printer.Choice = PrintDestination{"office", {}};
  WindowsPrintMode1Click();
  PrintDpiX = 360;
  PrintDpiY = 180;
  Print1Click();
  EXPECT_EQ(printer.Calls.back(), "bitmap office 360x180 printing");
  EXPECT_FALSE(Printing);
  EXPECT_TRUE(Targets.empty());

  // In PCL mode the same choice opens a raw queue and is remembered as LastPrintDestination.
  PCLPrintingMode1Click();
  Print1Click();
  EXPECT_EQ(Targets, (std::vector<std::string>{"queue office"}));
  EXPECT_EQ(LastPrintDestination->Printer, "office");

  // Failures of Windows mode: the printer's, and printer dots that print nothing.
  WindowsPrintMode1Click();
  printer.Succeed = false;
  Print1Click();
  EXPECT_TRUE(ErrorFlag);
  printer.Succeed = true;
  // Zero dots per inch also fails the statement. The two failures give exactly two messages, the
  // first carrying the printer's own error.
  PrintDpiX = 0;
  Print1Click();
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[0], "Printing failed: out of paper");
}

// The print dialog proposes the page's own name, in the current folder when
// relative, with what the mode writes; after a print to a file, that file.
TEST_F(PrintTest, TheDialogProposesThePagesOwnFileThenTheLastOne) {
  // Relative page names are resolved against this folder in the offer.
  const std::filesystem::path here = std::filesystem::current_path();
  FakePrinter printer;
  SetPagePrinter(&printer);
  const auto offered = [&printer] {
    Print1Click();
    EXPECT_TRUE(printer.Offer);
    return printer.Offer ? *printer.Offer : PrintDialogOffer{};
  };
  // GRLFileName is global, so it is cleared here and again at the end.
  GRLFileName.clear();
  // With no page name the offer is print.pdf in the current folder, with Pcl false in Windows
  // mode.
  EXPECT_EQ(offered().ProposedFile, here / "print.pdf");
  EXPECT_FALSE(printer.Offer->Pcl);
  GRLFileName = "asc/t1.GRL";
  PCLPrintingMode1Click();
  EXPECT_EQ(offered().ProposedFile, here / "asc" / "t1.pcl");
  EXPECT_TRUE(printer.Offer->Pcl);
  GRLFileName = Dir / "page.GRL";
  WindowsPrintMode1Click();
  EXPECT_EQ(offered().ProposedFile, Dir / "page.pdf");

  // A print to a file makes that file the next offer, whatever the page is called.
  printer.Choice = PrintDestination{"", Dir / "out.prn"};
  Print1Click();
  printer.Choice.reset();
  EXPECT_EQ(offered().ProposedFile, Dir / "out.prn");
  // A PCL print of the same page must not be offered the Windows-mode file,
  // nor lose it to a print on a printer in between.
  printer.Choice = PrintDestination{"office", {}};
  Print1Click();
  printer.Choice.reset();
  PCLPrintingMode1Click();
  // The earlier file keeps its name but takes .pcl for PCL mode, even though a printer print came
  // in between.
  EXPECT_EQ(offered().ProposedFile, Dir / "out.pcl");
  GRLFileName.clear();
}

// With no last file, the page name takes the mode's extension and no folder is added. A last file
// is kept when its mode matches; otherwise its extension is replaced, or added when it has none.
TEST(PrintProposal, TheLastFileTakesTheExtensionOfANewMode) {
  const std::filesystem::path page = "asc/t1.GRL";
  struct Case {
    std::optional<PrintedFile> last;
    bool pcl;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {std::nullopt, false, "asc/t1.pdf"},
      {std::nullopt, true, "asc/t1.pcl"},
      {PrintedFile{"/d/sine.pdf", false}, false, "/d/sine.pdf"},
      {PrintedFile{"/d/sine.pdf", false}, true, "/d/sine.pcl"},
      {PrintedFile{"/d/sine.pcl", true}, true, "/d/sine.pcl"},
      {PrintedFile{"/d/sine.pcl", true}, false, "/d/sine.pdf"},
      // As typed: no extension, or one of its own.
      {PrintedFile{"/d/sine", false}, false, "/d/sine"},
      {PrintedFile{"/d/sine", false}, true, "/d/sine.pcl"},
      {PrintedFile{"/d/out.prn", true}, true, "/d/out.prn"},
      {PrintedFile{"/d/out.prn", true}, false, "/d/out.pdf"},
      {PrintedFile{"/d/SINE.PDF", false}, true, "/d/SINE.pcl"},
      // A dot in a folder's name is no extension.
      {PrintedFile{"/d/v1.2/sine", true}, false, "/d/v1.2/sine.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.last ? c.last->File.string() + (c.last->Pcl ? " pcl" : " pdf") : "none") +
                 (c.pcl ? " -> pcl" : " -> pdf"));
    EXPECT_EQ(ProposedPrintFile(c.last, c.pcl, page), c.expected);
  }
  // An empty page name falls back to the bare name print with the mode's extension.
  EXPECT_EQ(ProposedPrintFile(std::nullopt, true, {}), "print.pcl");
}

TEST_F(PrintTest, ModeChecksFollowPrintModeAndAGrdFile) {
  // Each menu click sets PrintMode, 0 for PCL and 1 for Windows, and flips both checks.
  PCLPrintingMode1Click();
  EXPECT_EQ(PrintMode, 0);
  EXPECT_TRUE(PrintMenuChecks.PCLPrintingMode1);
  EXPECT_FALSE(PrintMenuChecks.WindowsPrintMode1);
  WindowsPrintMode1Click();
  EXPECT_EQ(PrintMode, 1);
  EXPECT_FALSE(PrintMenuChecks.PCLPrintingMode1);
  EXPECT_TRUE(PrintMenuChecks.WindowsPrintMode1);

  // PrintMode is stored in the GRD file. Loading it changes the mode but leaves the menu checks
  // alone until SetPrintModeChecks runs.
  PrintMode = 0;
  SaveGRD(Dir / "pcl.GRD");
  PrintMode = 1;
  SetPrintModeChecks();
  LoadGRD(Dir / "pcl.GRD");
  ASSERT_EQ(PrintMode, 0);
  EXPECT_TRUE(PrintMenuChecks.WindowsPrintMode1);  // until the window is activated
  SetPrintModeChecks();
  EXPECT_TRUE(PrintMenuChecks.PCLPrintingMode1);
  EXPECT_FALSE(PrintMenuChecks.WindowsPrintMode1);
}

TEST_F(PrintTest, DotsPerInchDialogStoresBothOrNeither) {
  PrintDpiX = 600;
  PrintDpiY = 600;
  // Each answer queued fills the dialog's two fields and presses OK.
  const auto answer = [this](std::string x, std::string y) {
    ui.DialogAnswers.push_back([x, y](Dialog& d) {
      auto& form = dynamic_cast<TPdpifrm&>(d);
      EXPECT_EQ(form.Caption, "Change Windows Printer Dots per Inch");
      form.Edit1 = x;
      form.Edit2 = y;
      return true;
    });
  };
  // Bad text in either field, or a value out of range, keeps the dialog open.
  for (auto [x, y] : {std::pair{"300", "x"}, std::pair{"abc", "300"}, std::pair{"70000", "300"},
                      std::pair{"0", "300"}, std::pair{"300", "-3"}, std::pair{"3.5", "300"}, std::pair{"", "300"}})
    answer(x, y);
  ShowchangeWindowsprintdotsin1Click();  // ends cancelled when the answers run out
  EXPECT_EQ(PrintDpiX, 600);
  EXPECT_EQ(PrintDpiY, 600);
  // There is one message per rejected answer, seven in all, and both values stay at 600.
  EXPECT_EQ(ui.Messages(), std::vector<std::string>(7, "Numerical format error"));

  ui.Clear();
  // A bad x is rejected even with a good y. Spaces around a number are accepted.
  answer("x", "1");
  answer(" 360 ", "180");
  ShowchangeWindowsprintdotsin1Click();
  EXPECT_EQ(PrintDpiX, 360);
  EXPECT_EQ(PrintDpiY, 180);
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"dialog: TPdpifrm -> OK", "message: Numerical format error",
                                                 "dialog: TPdpifrm -> OK"}));

  // On activation a fresh form fills its fields from the stored values.
  TPdpifrm form;
  form.FormActivate();
  EXPECT_EQ(form.Edit1, "360");
  EXPECT_EQ(form.Edit2, "180");
}

}  // namespace
}  // namespace zk::test
