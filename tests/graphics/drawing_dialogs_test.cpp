/*
 * Drives the drawing window's dialogs through the fixture's scripted UI. Each callback queued on
 * DialogAnswers fills in the next dialog shown and returns true for OK or false for Cancel, so
 * callbacks must be queued in the order the dialogs open. A dialog that refuses an answer opens
 * again and takes the next queued callback. The tests cover the numeric cursor move, the font slot
 * dialog with its nested code table, slot edits from the system font dialog, the code and line
 * lists, and the text angle dialog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drawing_window_fixture.h"

namespace zk::test {
namespace {

// Queues one answer for the numeric move dialog: the x and y text plus the movement and
// coordinate-system choices, confirmed with OK.
void Move(ScriptedUi& ui, const char* x, const char* y, int type, int system) {
  ui.DialogAnswers.push_back([=](Dialog& d) {
    auto& m = static_cast<TMovNumFrm&>(d);
    m.Edit1 = x;
    m.Edit2 = y;
    m.MovementType = type;
    m.CoordinateSystem = system;
    return true;
  });
}

TEST_F(DrawingWindowTest, NumericMoveRefusesWhatCannotMoveTheCursorAndStaysOpen) {
  // x: 3 decades over 6 inches. The map's axes count, not the definitions loaded since.
  SetGraphToInchMap(1, 1, 7, 9, 0, 0, 3, 8, true, false);
  GraphDefs.XAxis.Logarithmic = 0;
  GraphDefs.YAxis.Logarithmic = 1;
  CursorA = {2, 2};
  // Five answers serve one click. The first four are refused, each with a message and the dialog
  // shown again, and the fifth moves the cursor.
  Move(ui, "abc", "1", 0, 0);
  Move(ui, "0", "1", 0, 1);         // 0 on a log axis
  Move(ui, "50", "1", 0, 0);        // off the page
  Move(ui, "1e-300", "1", 1, 1);    // relative past the edge
  Move(ui, "100", "0.5", 1, 1);     // relative on the log axis: + 2 decades
  dr->Acursor1Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>(4, "Incorrect coordinate specification"));
  // x is logarithmic at 2 inches per decade, so ×100 adds 4 inches: 2 + 4 = 6. y is linear, 8
  // units over 8 inches, so +0.5 unit is +0.5 inch.
  EXPECT_NEAR(CursorA.x, 2 + 2 * 2.0, 1e-9);
  EXPECT_NEAR(CursorA.y, 2 + 0.5, 1e-9);
  EXPECT_EQ(dr->StatusPanel1.substr(7, 6), " 6.000");
  // The groups keep their choice, the fields are emptied.
  ui.Clear();
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& m = static_cast<TMovNumFrm&>(d);
    EXPECT_EQ(m.MovementType, 1);
    EXPECT_TRUE(m.Edit1.empty());
    return false;
  });
  dr->Bcursor1Click();
  EXPECT_FALSE(MovNumFrm.MovingCursorA);
}

TEST_F(DrawingWindowTest, NumericMoveInMillimetreFrameUnits) {
  MmUnits = 1;
  ResetCursorSteps();
  // In millimetre units the frame coordinates are read as millimetres, so 25.4 and 50.8 place B at
  // 1 and 2 inches.
  Move(ui, "25.4", "50.8", 0, 0);
  dr->Bcursor1Click();
  EXPECT_NEAR(CursorB.x, 1, 1e-12);
  EXPECT_NEAR(CursorB.y, 2, 1e-12);
}

TEST_F(DrawingWindowTest, FontDialogSlotsOkCancelDeleteAndTheNestedTable) {
  GraphDefs.Slot(3).FontName.Set("Liberation Serif");
  GraphDefs.Slot(3).PointSize = 14;
  GraphDefs.Slot(3).FontStyle = 3;
  std::int16_t code = 103;
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& f = static_cast<TFontFrm&>(d);
    // Row 0 holds the drawn-line code and row n holds slot n, so code 103 preselects row 3. An
    // unnamed slot shows only its letter.
    EXPECT_EQ(f.ItemIndex, 3);
    EXPECT_EQ(f.Items[3], "C:  Liberation Serif,  14, Bold Italic");
    EXPECT_EQ(f.Items[2], "B:  ");
    EXPECT_EQ(f.Items[0], "Drawn-Line FontCode = " + StrokeFontEntry(3));
    return true;
  });
  EXPECT_TRUE(FontFrm.ChooseFont(code));
  EXPECT_EQ(code, 103);

  // Code 5, changed through the table to 7; an undefined slot refuses OK first.
  code = 5;
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& f = static_cast<TFontFrm&>(d);
    EXPECT_EQ(f.Items[0], "Drawn-Line FontCode =   5  (14)");
    // Row 2 is the unnamed slot B, so this OK is refused and the following answer serves the
    // reopened dialog.
    f.ItemIndex = 2;
    return true;
  });
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& f = static_cast<TFontFrm&>(d);
    f.ItemIndex = 0;
    return true;
  });
  EXPECT_TRUE(FontFrm.ChooseFont(code));
  EXPECT_EQ(code, 5);

  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& f = static_cast<TFontFrm&>(d);
    f.ItemIndex = 0;
    f.Button3Click();  // the code table, answered below
    EXPECT_EQ(f.Items[0], "Drawn-Line FontCode =   7  (20)");
    return true;
  });
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& t = static_cast<TFSelect&>(d);
    // The table preselects row code + 2, which is row 7 for code 5. Choosing row 9 yields code 7,
    // which the font list then shows.
    EXPECT_EQ(t.ItemIndex, 7);
    t.ItemIndex = 9;
    return true;
  });
  EXPECT_TRUE(FontFrm.ChooseFont(code));
  EXPECT_EQ(code, 7);

  // Deleting the selected slot leaves the dialog open; Cancel then.
  code = 103;
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& f = static_cast<TFontFrm&>(d);
    f.LB1KeyDownDelete();
    return true;
  });
  EXPECT_FALSE(FontFrm.ChooseFont(code));
  EXPECT_TRUE(GraphDefs.Slot(3).FontName.Str().empty());
  EXPECT_EQ(GraphDefs.Slot(3).PointSize, 12);
}

TEST_F(DrawingWindowTest, SlotEditsFromTheSystemFontDialog) {
  GraphDefs.Slot(1).FontName.Set("Liberation Sans");
  SetFontCode(101);
  const double before = CharSize;
  // Each edit opens the font dialog and, from it, the system font dialog, which takes the queued
  // choice. The font dialog is then cancelled.
  auto edit = [this](SystemFontChoice c) {
    ui.FontAnswers.push_back(c);
    ui.DialogAnswers.push_back([](Dialog& d) {
      static_cast<TFontFrm&>(d).Button3Click();
      return false;  // Cancel: the slot edit stays, the face is applied
    });
    dr->FontCode1Click();
  };
  edit({std::string(36, 'x'), true, 20, false, false});
  edit({"Liberation Mono", false, 20, false, false});
  edit({"Liberation Mono", true, 90, false, false});
  // The first three choices are refused, each with a message: a 36-character name, the second
  // field cleared, and a size of 90.
  EXPECT_EQ(GraphDefs.Slot(1).FontName.Str(), "Liberation Sans");
  EXPECT_EQ(ui.Messages().size(), 3u);
  edit({"Liberation Mono", true, 24, true, false});
  EXPECT_EQ(GraphDefs.Slot(1).FontName.Str(), "Liberation Mono");
  EXPECT_EQ(GraphDefs.Slot(1).PointSize, 24);
  EXPECT_EQ(GraphDefs.Slot(1).FontStyle, 2);
  EXPECT_NE(CharSize, before);  // the slot in use was applied again
  EXPECT_EQ(dr->StatusPanel0.substr(5, 2), "24");
}

TEST_F(DrawingWindowTest, CodeTableAndLineListPreselectAndReturnNothingWithoutASelection) {
  // Codes are clamped into the table before preselecting. -2..9 map to rows 0..11, -7 takes row 0
  // and 40 takes row 11; OK then returns row - 2.
  for (auto [code, row] : {std::pair{-2, 0}, {9, 11}, {-7, 0}, {40, 11}}) {
    std::int16_t c = static_cast<std::int16_t>(code);
    ui.DialogAnswers.push_back([row = row](Dialog& d) {
      EXPECT_EQ(static_cast<TFSelect&>(d).ItemIndex, row);
      return true;
    });
    EXPECT_TRUE(FSelect.SelectFontCode(c));
    EXPECT_EQ(c, row - 2);
  }
  SetLineCode(3);
  ui.DialogAnswers.push_back([](Dialog& d) {
    auto& l = static_cast<TLSelect&>(d);
    EXPECT_EQ(l.ItemIndex, 3);
    // OK with no row selected leaves LineCode as it was.
    l.ItemIndex = -1;
    return true;
  });
  dr->LineCode1Click();
  EXPECT_EQ(LineCode, 3);
  ui.DialogAnswers.push_back([](Dialog& d) {
    static_cast<TLSelect&>(d).ItemIndex = 0;
    return true;
  });
  dr->LineCode1Click();
  EXPECT_EQ(LineCode, 0);
  EXPECT_EQ(dr->StatusPanel0.substr(13, 2), " 0");
}

TEST(AngleDialog, CancelAppliesTheChoiceOnlyForAnAngleWindowsFontsCannotDraw) {
  ScriptedUi ui;
  ScopedUi scoped(ui);
  // No answer is queued for the first two calls. 45 is replaced by 0 and reported as a change,
  // while 0 is left alone and reported as none.
  double a = 45;
  EXPECT_TRUE(ATFrm.SelectTextAngle(a));
  EXPECT_EQ(a, 0);
  a = 0;
  EXPECT_FALSE(ATFrm.SelectTextAngle(a));
  ui.DialogAnswers.push_back([](Dialog& d) {
    EXPECT_EQ(static_cast<TATFrm&>(d).ItemIndex, 1);
    return false;
  });
  a = -270;
  EXPECT_FALSE(ATFrm.SelectTextAngle(a));
  EXPECT_EQ(a, -270);
}

}  // namespace
}  // namespace zk::test
