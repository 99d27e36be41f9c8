// Blocks of the drawing page: the rectangle between cursors A (lower left) and B
// (upper right), copied or moved to a new place on both images, or written to
// an image file. The operations work in portrait only.
//
// One block command at a time: from its menu item until the last box closes,
// BlockCommandActive() is true; the Drawing window then refuses another block
// command and a turn of the page with a beep, and everything else stays as it
// is (the cursors placed by the numeric dialogs, say). Closing the window or a
// script run that a person starts calls CancelBlockCommand() first.
#pragma once

#include <cstdint>
#include <functional>

#include "graphics/image_export.h"
#include "platform/form.h"

namespace zk {

extern std::uint8_t BlockMoveMode;      // 1 move (the source is cleared), 0 copy
extern std::uint8_t BlockSaveMode;      // 1 the block goes to an image file
extern std::uint8_t BlockWasLandscape;  // landscape when the command began

// First column, bottom row, last column, top row, in dots.
struct DotBounds {
  std::int16_t FirstColumn = 0;
  std::int16_t BottomRow = 0;
  std::int16_t LastColumn = 0;
  std::int16_t TopRow = 0;
};
struct BlockBoundsRecord {
  DotBounds Page;
  DotBounds Screen;
  std::int16_t PageWidth = 0, PageHeight = 0;
  std::int16_t ScreenWidth = 0, ScreenHeight = 0;  // 0 or less: nothing on the screen
};
extern BlockBoundsRecord BlockBounds;

// The page part of BlockBounds as an export area.
ExportArea BlockExportArea();

// BlockWasLandscape := Landscape; in landscape asks "Portrait mode is
// required! Switch?" and switches on Yes. True when the page is now portrait.
bool EnsurePortrait();
// Back to landscape when the command began there (once).
void RestoreOrientation();

// BlockOrigin := A, BlockSize := B - A and the clamped bounds on both images;
// "Bad block definition" and false when B is not right of and above A or the
// clamped block is empty.
bool ComputeBlockBounds();

// Moves or copies the block taken by ComputeBlockBounds so that its lower-left
// corner is at A, on PageRows and ScreenImage; dots that fall off an image are
// lost; in move mode the whole source is cleared. Nothing without a portrait page.
void CopyMoveBlock(bool orWithDestination);

// --- The two guide windows ---------------------------------------------------------

class TBlkBox1 : public Form {
 public:
  TBlkBox1();
  std::string Label1 = "Use cursors to select block,";
  std::string Label2 = "Then press ";
  void Button1Click();  // OK
  void Button2Click();  // Cancel

 protected:
  // The window manager's close is a Cancel.
  CloseAction FormClose() override;
};

class TBlkBox2 : public Form {
 public:
  TBlkBox2();
  std::string Label1 = "Do block operation";
  bool ORBox1Checked = false;  // "OR with destination"
  void Button1Click();  // OK
  void Button2Click();  // Cancel

 protected:
  CloseAction FormClose() override;
};

extern TBlkBox1* BlkBox1;
extern TBlkBox2* BlkBox2;

// The windows, created once (the main block's windows 20 and 21); the commands
// create them when they are still missing. The views come from App().ViewFactory.
Form* CreateBlkBox1();
Form* CreateBlkBox2();
void DestroyBlockBoxes();

// What the Drawing window gives the boxes: the keyboard back after a box is shown.
void SetReturnKeyboardToDrawing(std::function<void()> hook);

// The Drawing window's menu items "&Copy block", "&Move block" and the export
// menu's "Block".
void Copyblock1Click();
void Moveblock1Click();
void Block1Click();

bool BlockCommandActive();
// Whichever box is up is cancelled as its Cancel button does.
void CancelBlockCommand();

// Everything above back to its start-up value, for tests.
void ResetBlocksForTests();

}  // namespace zk
