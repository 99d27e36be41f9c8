/*
 * Checks the drawing window's visible state: status panels, caption, zoom rectangle, which menu
 * items are enabled or checked, the save question on close, prompts and dialogs, and graph and
 * block commands. It also checks a few helpers, such as width padding, the font-code combo and
 * black-keeping image stretching. Most tests use DrawingWindowTest. Replies are queued on the
 * scripted Ui (Answers, FileAnswers, DialogAnswers) and taken in order. ui.Record lists what was
 * asked, noted or beeped, and Drawn lists the segments actually drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "data/series_store.h"
#include "drawing_window_fixture.h"
#include "graphics/blocks.h"
#include "graphics/drawing_commands.h"
#include "graphics/page.h"
#include "graphics/printing.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// Panel 0 shows the font code with its point size, then L, AT and P. Panels 1 and 2 show cursors A
// and B in inches with three decimals, or in millimetres with two decimals once MmUnits is 1. For
// example, 30/25.4 inches shows as 30.00. Code 101, with slot 1 named at 12 points, shows as
// letter A with size 12.
TEST_F(DrawingWindowTest, PanelsShowCodesAndCursorsInTheirPlaces) {
  EXPECT_EQ(dr->StatusPanel0, "F= 3(11)   L= 2   AT=   0.0   P= 3");
  SetACursor(1.1, 6.0);
  dr->ShowACursorPanel();
  EXPECT_EQ(dr->StatusPanel1, "A:  X=  1.100  Y= 6.000");
  MmUnits = 1;
  SetBCursor(30 / 25.4, 150 / 25.4);
  dr->ShowBCursorPanel();
  EXPECT_EQ(dr->StatusPanel2, "B:  X=  30.00  Y=150.00");
  GraphDefs.Slot(1).FontName.Set("Liberation Sans");
  GraphDefs.Slot(1).PointSize = 12;
  SetFontCode(101);
  EXPECT_EQ(dr->StatusPanel0.substr(0, 8), "F= A(12)");
  SetFontCode(-2);
  SetTextAngle(-45.5);
  dr->ShowDrawParamsPanel();
  EXPECT_EQ(dr->StatusPanel0, "F=-2( 7)   L= 2   AT= -45.5   P= 3");
}

// Landscape adds a suffix to the caption, flips the menu item's text and widens the paint box to
// 1000. UpdateDrawingCaption(false) drops the file name from the caption and also clears
// GRLFileName.
TEST_F(DrawingWindowTest, CaptionAndOrientationItemFollowTheOrientation) {
  GRLFileName = "/tmp/page.GRL";
  dr->SetLandscape1Click();
  EXPECT_EQ(dr->Caption(), "Drawing--Landscape    /tmp/page.GRL");
  EXPECT_EQ(dr->SetLandscape1Caption, "Set Portrait");
  EXPECT_EQ(dr->PaintBoxWidth(), 1000);
  dr->UpdateDrawingCaption(false);
  EXPECT_EQ(dr->Caption(), "Drawing--Landscape    ");
  EXPECT_TRUE(GRLFileName.empty());
  dr->SetLandscape1Click();
  EXPECT_EQ(dr->Caption(), "Drawing    ");
  EXPECT_EQ(dr->SetLandscape1Caption, "Set Landscape");
}

// IntToStrWidth pads to the width but never cuts, so -12 keeps three characters. The combo lists
// 12 built-in codes starting at -2, with code 3 at index 5. Code 104 gets an entry only after slot
// 4 has a font name; it is then appended at index 12 as letter D. With nothing selected,
// ReadFontCodeCombo returns false and leaves code at 7.
TEST(DrawingWindowHelpers, IntToStrWidthAndFontCodeLists) {
  EXPECT_EQ(IntToStrWidth(7, 2), " 7");
  EXPECT_EQ(IntToStrWidth(-12, 2), "-12");
  InitGraphDefs();
  FontCodeList combo;
  FillFontCodeCombo(combo, 3);
  ASSERT_EQ(combo.Items.size(), 12u);
  EXPECT_EQ(combo.Items[0], "-2  (  7)");
  EXPECT_EQ(combo.Items[5], "  3  (11)");
  EXPECT_EQ(combo.ItemIndex, 5);
  FillFontCodeCombo(combo, 104);
  EXPECT_EQ(combo.ItemIndex, -1);
  std::int16_t code = 7;
  EXPECT_FALSE(ReadFontCodeCombo(combo, code));
  EXPECT_EQ(code, 7);  // no selection keeps the code
  GraphDefs.Slot(4).FontName.Set("Liberation Serif");
  FillFontCodeCombo(combo, 104);
  ASSERT_EQ(combo.ItemIndex, 12);
  EXPECT_EQ(combo.Items[12], "D  (12)");
  ASSERT_TRUE(ReadFontCodeCombo(combo, code));
  EXPECT_EQ(code, 104);
}

// Each case gives a scroll-box height, an orientation and the expected right and bottom edges. The
// height is held between limits: 0 and 500 both give a bottom of 650, and 1200 gives 999. Inside
// the limits the bottom is one less than the box, so 800 gives 799. The width follows the height
// and is wider in landscape, 968 against 658 at 799.
TEST_F(DrawingWindowTest, ZoomRectFollowsTheScrollBoxHeightWithinItsLimits) {
  struct Case {
    int ScrollBox;
    bool Landscape;
    int W, H;
  } cases[] = {{500, false, 536, 650}, {800, false, 658, 799}, {1200, false, 823, 999},
               {800, true, 968, 799}, {1200, true, 1211, 999}, {0, true, 788, 650}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ScrollBox);
    if (c.Landscape) SetLandscape();
    dr->ScrollBoxHeight = c.ScrollBox;
    const PixelRect r = dr->ZoomRect();
    EXPECT_EQ(r.Right, c.W);
    EXPECT_EQ(r.Bottom, c.H);
    // Portrait is restored so the next case starts from the default orientation.
    if (c.Landscape) SetPortrait();
  }
}

// Reduced, a one-pixel line stays; enlarged, each pixel covers its share.
TEST(StretchKeepingBlack, KeepsThinLinesAndRepeatsPixels) {
  // Shrinking 10x10 to 4x3 maps source row 7 to output row 2 (7*3/10 = 2.1). All four output
  // columns stay black even though most source columns are dropped.
  MonoImage image(10, 10);
  image.FillRowSpan(7, 0, 9, true);  // a line one pixel thin
  const MonoImage reduced = StretchKeepingBlack(image, 4, 3);
  ASSERT_EQ(reduced.Width(), 4);
  ASSERT_EQ(reduced.Height(), 3);
  EXPECT_EQ(reduced.CountBlack(), 4u);
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(reduced.IsBlack(x, 2)) << x;

  MonoImage dot(4, 4);
  dot.SetPixel(1, 2, true);
  // Doubling the width and tripling the height turns source pixel (1,2) into a 2x3 block at
  // columns 2-3 and rows 6-8.
  const MonoImage enlarged = StretchKeepingBlack(dot, 8, 12);
  ASSERT_EQ(enlarged.Width(), 8);
  ASSERT_EQ(enlarged.Height(), 12);
  EXPECT_EQ(enlarged.CountBlack(), 6u);  // 2 columns of 3 rows
  for (int y = 6; y < 9; ++y)
    for (int x = 2; x < 4; ++x) EXPECT_TRUE(enlarged.IsBlack(x, y)) << x << "," << y;
}

// Vernier mode, a cursor move and pen-down (D) are all active before zooming. Zoom clears vernier
// and pen-down, and cursor A's x still reads 2 afterwards.
TEST_F(DrawingWindowTest, ZoomDisablesItemsChecksZoomAndLeavesTheCursorModes) {
  CursorA = {2, 2};
  Key(DrawingKey::V);
  Key(DrawingKey::Right);
  Key(DrawingKey::D);
  dr->Zoom1Click();
  EXPECT_TRUE(ZoomedOut);
  EXPECT_FALSE(VernierMode);
  EXPECT_FALSE(PenDownOnMove);
  EXPECT_EQ(CursorA.x, 2);
  EXPECT_TRUE(dr->ItemChecked("Zoom1"));
  for (const char* name : {"File1", "DrawingProcedures1", "Text1", "MoveNumeric1", "Rectblockop1",
                           "Drawmode1", "Erasemode1", "Charmode1", "Verniermode1", "FreehanddrawingF1"})
    EXPECT_FALSE(dr->ItemEnabled(name)) << name;
  EXPECT_TRUE(dr->ItemEnabled("SetParams1"));
  EXPECT_TRUE(dr->ItemEnabled("Zoom1"));
  // RunMenuItem goes through the enabled state, so a disabled item has no effect.
  dr->RunMenuItem("Text1");  // refused while disabled
  EXPECT_FALSE(TextEntryMode);
  dr->RunMenuItem("Zoom1");
  EXPECT_FALSE(ZoomedOut);
  EXPECT_TRUE(dr->ItemEnabled("File1"));
  EXPECT_TRUE(dr->ItemChecked("WindowsPrintMode1"));
}

TEST_F(DrawingWindowTest, MenuShortcutsAreF5ToF8) {
  std::map<std::string, std::string> shortcuts;
  // A first character of zero marks an item with no shortcut.
  for (const DrawingMenuItem& item : TDrFrm::Menu())
    if (item.Shortcut[0]) shortcuts[item.Name] = item.Shortcut;
  const std::map<std::string, std::string> expected{
      {"Zoom1", "F5"}, {"Dataworksheet1", "F6"}, {"ShowRunZKS1", "F7"}, {"RunImmediateFile1", "F8"}};
  EXPECT_EQ(shortcuts, expected);
}

// --- Closing -------------------------------------------------------------------------------

TEST_F(DrawingWindowTest, CloseQuestionAnswers) {
  // Each case gives the reply to the save question, the file-dialog result (nullopt for a
  // cancelled dialog), whether the window closes, and DrawingModified afterwards. Saving into a
  // folder that does not exist fails and keeps the window open.
  const fs::path dir = fs::temp_directory_path() / "zk_drawing_close";
  fs::create_directories(dir);
  struct Case {
    const char* Name;
    Answer Reply;
    std::optional<fs::path> File;
    bool Closes;
    int ModifiedAfter;
  } cases[] = {
      {"cancel", Answer::Cancel, std::nullopt, false, 1},
      {"no", Answer::No, std::nullopt, true, 0},
      {"yes saved", Answer::Yes, dir / "a.GRL", true, 0},
      {"yes cancelled", Answer::Yes, std::nullopt, false, 1},
      {"yes failed", Answer::Yes, dir / "missing" / "a.GRL", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A case that closed the window leaves it closed, so it is created again before the next
    // question.
    if (DrawingWindowClosed) dr->FormCreate();
    ErrorFlag = 0;
    DrawingModified = 1;
    ui.Clear();
    ui.Answers.push_back(c.Reply);
    ui.FileAnswers.push_back(c.File);
    EXPECT_EQ(dr->Close(), c.Closes);
    // Whatever follows, the save question is the first thing recorded, with the reply appended.
    EXPECT_EQ(ui.Record.front(), std::string("ask: Closing window --- Image has been changed--SAVE? -> ") +
                                     (c.Reply == Answer::Yes ? "Yes" : c.Reply == Answer::No ? "No" : "Cancel"));
    EXPECT_EQ(DrawingWindowClosed, c.Closes ? 1 : 0);
    EXPECT_EQ(DrawingModified, c.ModifiedAfter);
  }
  fs::remove_all(dir);
}

// DrawingCloseQuery only returns a vote. A No allows the close, but the drawing is marked
// unmodified only when Commit runs, once every window has agreed.
TEST_F(DrawingWindowTest, NoGivesUpTheDrawingOnlyWhenEveryWindowAgrees) {
  DrawingModified = 1;
  ui.Answers.push_back(Answer::No);
  CloseVote vote = dr->DrawingCloseQuery();
  EXPECT_TRUE(vote.Allow);
  EXPECT_EQ(DrawingModified, 1);  // a later window may still refuse
  vote.Commit();
  EXPECT_EQ(DrawingModified, 0);
}

// While printing, Close refuses without asking. Inside a batch statement it closes without asking
// and records a note naming the discarded drawing.
TEST_F(DrawingWindowTest, NeverAskedWhilePrintingOrDuringAStatement) {
  DrawingModified = 1;
  Printing = true;
  EXPECT_FALSE(dr->Close());
  Printing = false;
  {
    BatchStatementScope statement;
    EXPECT_TRUE(dr->Close());
  }
  // Nothing asked: the statement only names what it gave up.
  EXPECT_EQ(ui.Record, std::vector<std::string>{"note: Script discarded unsaved data: the drawing"});
  EXPECT_EQ(DrawingWindowClosed, 1);
  EXPECT_FALSE(dr->Visible());
}

// The arc prompt, key F, a mouse press, block placing and zoom are all left active at once. The
// close must clear every one of them.
TEST_F(DrawingWindowTest, ACloseAndCreationResetEveryMode) {
  GRLFileName = "x.GRL";
  dr->CircleArc1Click();
  EXPECT_TRUE(OKFrm->Visible());
  Key(DrawingKey::F);
  dr->PB1MouseDown(MouseButton::Left, false, 10, 10);
  BlockPlacing = 1;
  dr->Zoom1Click();
  DrawingModified = 0;
  ASSERT_TRUE(dr->Close());
  EXPECT_FALSE(OKFrm->Visible());
  EXPECT_TRUE(GRLFileName.empty());
  EXPECT_TRUE(DrawDoc.ScreenImage.Empty());
  // With the page image gone after close, mouse moves and keys must do nothing rather than draw.
  dr->PB1MouseMove(true, 20, 20);  // no page: nothing
  Key(DrawingKey::Right);
  // The same form object is reused, and creating it restores the defaults: portrait width 800 and
  // cursor A at x 1.1.
  ASSERT_EQ(EnsureDrawingWindow(), dr.get());
  EXPECT_FALSE(DrawingWindowClosed);
  EXPECT_TRUE(CursorAMovable);
  EXPECT_FALSE(ZoomedOut || BlockPlacing || FreehandMode || FreehandPenDown || TextEntryMode);
  EXPECT_EQ(dr->Label1, "");
  EXPECT_EQ(dr->PaintBoxWidth(), 800);
  EXPECT_EQ(CursorA.x, 1.1);
}

// --- Commands ------------------------------------------------------------------------------

TEST_F(DrawingWindowTest, DrawGraphCheckedRefusesStaleOrBadCurves) {
  // There are two refusals: no curves at all, and curve flags that claim a valid curve whose Y
  // column is empty. Each shows its own message and draws nothing, and DrawGraphChecked sets
  // ErrorFlag for both.
  dr->Graph1Click();  // no curves: the check passes, the plotter refuses
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No curves defined"});
  ui.Clear();
  GraphDefs.CurveCount = 1;
  GraphDefs.Curve(1).YColumn = 3;  // an empty column
  CurveFlags.CurveYDefined[0] = CurveFlags.CurveXDefined[0] = CurveFlags.CurveRangeOK[0] = true;
  dr->Graph1Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error in graph data specifications."});
  EXPECT_TRUE(Drawn.empty());
  // Both refusals reach a script as failures.
  ErrorFlag = false;
  EXPECT_FALSE(DrawGraphChecked());
  EXPECT_TRUE(ErrorFlag);
  GraphDefs.CurveCount = 0;
  ErrorFlag = false;
  EXPECT_FALSE(DrawGraphChecked());
  EXPECT_TRUE(ErrorFlag);
}

TEST_F(DrawingWindowTest, PointSymbolsAndProceduresEndInTheNeutralState) {
  // D sets pen-down on move. After the point symbol is drawn, the pen is up and the label is
  // blank.
  Key(DrawingKey::D);
  dr->RunMenuItem("Square2");
  EXPECT_FALSE(Drawn.empty());
  EXPECT_FALSE(PenDownOnMove);
  EXPECT_EQ(dr->Label1, "");
}

TEST_F(DrawingWindowTest, ArrowheadPromptDrawsOnOkAndAnyOtherWayOutIsCancel) {
  // OK on the arrowhead prompt draws. Closing the prompt's box, or changing the page, cancels a
  // pending arc and makes cursor A movable again without drawing.
  dr->Arrowhead1Click();
  EXPECT_EQ(OKFrm->Label1, "Arrow--A at head, B in tail direction");
  OKFrm->Button1Click();
  EXPECT_FALSE(Drawn.empty());
  Drawn.clear();
  dr->CircleArc1Click();
  EXPECT_TRUE(OKFrm->Close());  // the close box
  EXPECT_TRUE(CursorAMovable);
  EXPECT_TRUE(Drawn.empty());
  dr->CircleArc1Click();
  dr->SetLandscape1Click();  // the page changes: the arc is given up
  EXPECT_FALSE(OKFrm->Visible());
  EXPECT_TRUE(CursorAMovable);
}

TEST_F(DrawingWindowTest, PageChangingCommandsEndTheTypingFirst) {
  // The typed character must not survive the page change: typing ends and the label is emptied
  // before landscape is set.
  dr->Text1Click();
  dr->FormKeyPress('A');
  dr->SetLandscape1Click();
  EXPECT_FALSE(TextEntryMode);
  EXPECT_EQ(dr->Label1, "");
}

TEST_F(DrawingWindowTest, AngleEntryTakesMinus360To360Only) {
  // Each call queues one typed answer. Non-numeric text, an overflowing value and 400 are each
  // refused with a beep and asked again, and 30 is accepted. Panel 0 holds the angle at columns
  // 21-26.
  auto type = [this](const char* text) {
    ui.DialogAnswers.push_back([text](Dialog& d) {
      static_cast<TRealEntry&>(d).Edit1 = text;
      return true;
    });
  };
  type("abc");
  type("1e999");
  type("400");
  type("30");
  dr->Angleoftext1Click();
  EXPECT_EQ(TextAngle, 30);
  EXPECT_EQ(dr->StatusPanel0.substr(21, 6), "  30.0");
  int beeps = 0;
  for (const auto& r : ui.Record) beeps += r == "beep";
  EXPECT_EQ(beeps, 3);
  // No typed answer is left queued, and the angle stays at 30.
  dr->Angleoftext1Click();  // cancelled: unchanged
  EXPECT_EQ(TextAngle, 30);
}

TEST_F(DrawingWindowTest, WindowsFontAtAnOddAngleAsksForZeroOrNinety) {
  // Slot 2 is given a font so that item index 2 yields code 102. Only 45 asks for the angle choice
  // (TATFrm); 90 passes, and so does 450. Cancelling that choice sets the angle to 0.
  GraphDefs.Slot(2).FontName.Set("Liberation Sans");
  for (double angle : {45.0, 90.0, 450.0}) {
    SCOPED_TRACE(angle);
    SetFontCode(3);
    SetTextAngle(angle);
    ui.Clear();
    ui.DialogAnswers.push_back([](Dialog& d) {
      static_cast<TFontFrm&>(d).ItemIndex = 2;
      return true;
    });
    ui.DialogAnswers.push_back([](Dialog&) { return false; });  // Cancel of the angle choice
    dr->FontCode1Click();
    EXPECT_EQ(FontCode, 102);
    const bool asked = ui.Record.size() > 1 && ui.Record[1] == "dialog: TATFrm -> Cancel";
    EXPECT_EQ(asked, angle == 45.0);
    if (angle == 45.0) {
      EXPECT_EQ(TextAngle, 0);
    }
  }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST_F(DrawingWindowTest, DrawGraphCheckedDrawsAValidGraphAndEndsNeutral) {
  // Two five-point columns are built, with x from 0 to 4 and y = x², and column 2 takes column 1
  // as its X series. CurveFlags is then cleared so the graph only draws if DrawGraphChecked checks
  // the curve again instead of trusting the flags.
  InitWorksheetDeclarations();
  ResetSeriesStore();
  for (int c : {1, 2}) {
    NewSeries(ColumnTable[static_cast<std::size_t>(c)], {});
    for (int i = 0; i < 5; ++i)
      PUTVAL(ColumnTable[static_cast<std::size_t>(c)], static_cast<std::int16_t>(i), c == 1 ? i : i * i);
  }
  ColumnTable[2].XSeries = &ColumnTable[1];
  GraphDefs.CurveCount = 1;
  CurveDef& curve = GraphDefs.Curve(1);
  curve.XColumn = 1;
  curve.YColumn = 2;
  curve.FirstIndex = 0;
  curve.LastIndex = 4;
  CurveFlags = {};  // stale: checked afresh
  Key(DrawingKey::D);
  ErrorFlag = false;
  EXPECT_TRUE(DrawGraphChecked());
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
  EXPECT_GT(Drawn.size(), 4u);
  EXPECT_FALSE(PenDownOnMove);
  ResetSeriesStore();
}

// During a block command every item stays; only another block command and a
// turn of the page are refused, with a beep. A close cancels the command.
TEST_F(DrawingWindowTest, ABlockCommandRefusesOnlyWhatWouldBreakItAndACloseCancelsIt) {
  // Starting a block command ends text typing, yet every menu item stays enabled. Each refused
  // item only beeps and leaves the block modes and orientation untouched, while other modes such
  // as vernier still work. A close then ends the block command, and DestroyBlockBoxes removes what
  // it left behind.
  dr->Text1Click();
  dr->RunMenuItem("Copyblock1");
  EXPECT_FALSE(TextEntryMode);
  ASSERT_TRUE(BlockCommandActive());
  for (const DrawingMenuItem& item : TDrFrm::Menu()) EXPECT_TRUE(dr->ItemEnabled(item.Name)) << item.Name;
  ui.Clear();
  for (const char* refused : {"Copyblock1", "Moveblock1", "Block1", "SetLandscape1"}) {
    SCOPED_TRACE(refused);
    dr->RunMenuItem(refused);
    EXPECT_EQ(ui.Record, std::vector<std::string>{"beep"});
    EXPECT_EQ(BlockMoveMode, 0);
    EXPECT_EQ(BlockSaveMode, 0);
    EXPECT_FALSE(Landscape);
    ui.Clear();
  }
  Key(DrawingKey::V);
  EXPECT_TRUE(VernierMode);
  EXPECT_TRUE(BlockCommandActive());
  DrawingModified = 0;
  ASSERT_TRUE(dr->Close());
  EXPECT_FALSE(BlockCommandActive());
  DestroyBlockBoxes();
}

}  // namespace
}  // namespace zk::test
