/*
 * Runs the copy, move and export block commands on the drawing page as a small state machine held
 * in BlockState. BeginBlockCommand moves it from None to Selecting and shows BlkBox1. That box's
 * OK either writes the block to a file or moves to Placing and shows BlkBox2; OK there performs
 * the copy or move, and every end path goes back to None and restores the orientation.
 * ComputeBlockBounds stores the block's dot bounds, at 300 dpi for the page and 100 dpi for the
 * screen, in BlockBounds; CopyMoveBlock later shifts those bits on both images by the distance
 * cursor A moved from BlockOrigin.
 */
#include "graphics/blocks.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "data/report.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {

std::uint8_t BlockMoveMode = 0;
std::uint8_t BlockSaveMode = 0;
std::uint8_t BlockWasLandscape = 0;
BlockBoundsRecord BlockBounds;
TBlkBox1* BlkBox1 = nullptr;
TBlkBox2* BlkBox2 = nullptr;

namespace {

// The owning pointers live in function-local statics, and the exported raw pointers BlkBox1 and
// BlkBox2 mirror them; DestroyBlockBoxes clears both together.
std::unique_ptr<TBlkBox1>& OwnedBox1() {
  static std::unique_ptr<TBlkBox1> box;
  return box;
}
std::unique_ptr<TBlkBox2>& OwnedBox2() {
  static std::unique_ptr<TBlkBox2> box;
  return box;
}
std::function<void()>& KeyboardHook() {
  static std::function<void()> hook;
  return hook;
}

// Does nothing until SetReturnKeyboardToDrawing has installed a hook.
void ReturnKeyboard() {
  if (KeyboardHook()) KeyboardHook()();
}

// Round into a dot index; far-off values stay far off without overflow.
int RoundDot(double v) {
  const double r = RoundHalfEven(v);
  // The negated comparison also catches NaN, which maps to the far negative value.
  if (!(r > -1e6)) return -1000000;
  if (r > 1e6) return 1000000;
  return static_cast<int>(r);
}

bool PortraitPageExists() { return !DrawingWindowClosed && PageRows.Allocated() && !Landscape; }

// Bounds of one image (dpi 300 or 100, maxColumn and maxRow its last dot).
struct Span2 {
  int First, Last, Top, Bottom;
};
Span2 ClampedBounds(double dpi, int maxColumn, int maxRow) {
  // b is the upper-right corner in inches. Rows count down from the top of a 10-inch page, so y
  // flips as 10 - y. For example, at 300 dpi with A.y = 2 and height 3, the top row is (10-5)*300
  // = 1500 and the bottom row is (10-2)*300 = 2400.
  const InchPoint b{CursorA.x + BlockSize.width, CursorA.y + BlockSize.height};
  return {std::max(RoundDot(CursorA.x * dpi), 0), std::min(RoundDot(b.x * dpi), maxColumn),
          std::max(RoundDot((10 - b.y) * dpi), 0), std::min(RoundDot((10 - CursorA.y) * dpi), maxRow)};
}

enum class BlitOp { Copy, Or, And };

// The 8 bits of src from bit pos on (src has a spare byte after its bits).
inline unsigned Get8(const std::uint8_t* src, int pos) {
  // When pos is byte aligned, only one byte is read. At pos 13 it takes the low 3 bits of byte 1
  // and the top 5 bits of byte 2.
  const int byte = pos >> 3;
  const int sh = pos & 7;
  unsigned v = static_cast<unsigned>(src[byte]) << sh;
  if (sh) v |= static_cast<unsigned>(src[byte + 1]) >> (8 - sh);
  return v & 0xFF;
}

// n bits of src from bit srcBit on into dst from bit dstBit on.
void BlitBits(const std::uint8_t* src, int srcBit, std::uint8_t* dst, int dstBit, int n, BlitOp op) {
  while (n > 0) {
    const int off = dstBit & 7;
    const int take = std::min(8 - off, n);
    // Bits are numbered from the most significant end. With off 3 and take 4, 0x1F & 0x1FE gives
    // 0x1E, which covers bits 3 to 6.
    const auto mask = static_cast<std::uint8_t>((0xFFu >> off) & (0xFFu << (8 - off - take)));
    const auto bits = static_cast<std::uint8_t>(Get8(src, srcBit) >> off);
    std::uint8_t& d = dst[dstBit >> 3];
    switch (op) {
      case BlitOp::Copy: d = static_cast<std::uint8_t>((d & ~mask) | (bits & mask)); break;
      case BlitOp::Or: d = static_cast<std::uint8_t>(d | (bits & mask)); break;
      // Clears destination dots whose source bit is 0 inside the mask and keeps the rest, so set
      // bits act as white.
      case BlitOp::And: d = static_cast<std::uint8_t>(d & (bits | ~mask)); break;
    }
    dstBit += take;
    srcBit += take;
    n -= take;
  }
}

// One image as rows of bits: its size, its rows and how white is stored.
struct BitPlane {
  std::uint8_t* Data;
  int Columns, Rows, RowBytes;
  bool BlackIsSet;
  // The size_t product keeps large row offsets from overflowing int.
  std::uint8_t* Row(int r) const { return Data + static_cast<std::size_t>(r) * RowBytes; }
};

// Snapshot, clear (move), then write: every source dot is read before any
// write, whatever the direction and overlap.
void MoveBits(const BitPlane& plane, const Span2& src, int dx, int dy, bool move, bool orMode) {
  const int width = src.Last - src.First + 1;
  const int height = src.Bottom - src.Top + 1;
  if (width <= 0 || height <= 0) return;
  // Each snapshot row is rounded up to whole bytes plus the spare byte that Get8 reads past the
  // last bit, so a width of 10 gives 3 bytes.
  const int snapBytes = (width + 7) / 8 + 1;
  std::vector<std::uint8_t> snap(static_cast<std::size_t>(snapBytes) * height, 0);
  for (int r = 0; r < height; ++r)
    ExtractDots(plane.Row(src.Top + r), plane.RowBytes, src.First, width, snap.data() + r * snapBytes);
  if (move) {
    // White is all zero bits where black is the set bit, and all one bits otherwise.
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(snapBytes), plane.BlackIsSet ? 0x00 : 0xFF);
    for (int r = src.Top; r <= src.Bottom; ++r) BlitBits(white.data(), 0, plane.Row(r), src.First, width, BlitOp::Copy);
  }
  const int c0 = src.First + dx;
  // These trim the columns that land off the left or right edge. With c0 = -3, width 10 and 100
  // columns, only snapshot bits 3 to 9 are written, starting at column 0.
  const int kFirst = std::max(0, -c0);
  const int kEnd = std::min(width, plane.Columns - c0);
  if (kFirst >= kEnd) return;
  // OR mode merges black with the destination: bitwise Or where black is set, and And where black
  // is clear (the screen).
  const BlitOp op = !orMode ? BlitOp::Copy : plane.BlackIsSet ? BlitOp::Or : BlitOp::And;
  for (int r = 0; r < height; ++r) {
    const int row = src.Top + r + dy;
    // Rows shifted above or below the image are dropped.
    if (row < 0 || row >= plane.Rows) continue;
    BlitBits(snap.data() + r * snapBytes, kFirst, plane.Row(row), c0 + kFirst, kEnd - kFirst, op);
  }
}

// The shift of one axis: the anchors of a move toward the far edge are the
// unclamped far edges, of any other move the near edges.
int AxisShift(bool towardFar, double farNew, double farOld, double nearNew, double nearOld) {
  return towardFar ? RoundDot(farNew) - RoundDot(farOld) : RoundDot(nearNew) - RoundDot(nearOld);
}

enum class BoxState { None, Selecting, Placing };
BoxState BlockState = BoxState::None;

// Refuses while another command runs, when the Drawing window is closed or when no page is
// allocated.
void BeginBlockCommand(std::uint8_t moveMode, std::uint8_t saveMode) {
  if (BlockState != BoxState::None || DrawingWindowClosed || !PageRows.Allocated()) return;
  if (!EnsurePortrait()) return;
  // Save mode leaves BlockMoveMode as it was.
  if (saveMode)
    BlockSaveMode = 1;
  else
    BlockMoveMode = moveMode;
  if (!BlkBox1) CreateBlkBox1();
  if (!BlkBox2) CreateBlkBox2();
  BlockState = BoxState::Selecting;
  BlkBox1->Show();
  ReturnKeyboard();
}

}  // namespace

ExportArea BlockExportArea() {
  return {BlockBounds.Page.FirstColumn, BlockBounds.Page.TopRow, BlockBounds.PageWidth, BlockBounds.PageHeight};
}

bool EnsurePortrait() {
  // Recorded before the question, so a No still leaves BlockWasLandscape set to the current
  // orientation.
  BlockWasLandscape = Landscape;
  if (!Landscape) return true;
  if (!AskYesNo("Portrait mode is required! Switch?")) return false;
  SetPortrait();
  return true;
}

void RestoreOrientation() {
  if (!BlockWasLandscape) return;
  BlockWasLandscape = 0;
  SetLandscape();
}

bool ComputeBlockBounds() {
  // Kept so that CopyMoveBlock can compare cursor A after placing with where the block started.
  BlockOrigin = CursorA;
  BlockSize = {CursorB.x - CursorA.x, CursorB.y - CursorA.y};
  bool valid = BlockSize.width > 0 && BlockSize.height > 0;
  Span2 page{}, screen{};
  if (valid) {
    page = ClampedBounds(300, kPageDotsX - 1, kPageDotsY - 1);
    screen = ClampedBounds(100, ScreenMaxCol, ScreenMaxRow);
    // A block wholly off the page clamps to nothing.
    valid = page.Last >= page.First && page.Bottom >= page.Top;
  }
  if (!valid) {
    ShowPlainMessage("Bad block definition");
    return false;
  }
  // Saturates rather than wrapping when a far-off cursor gives a huge dot index.
  const auto i16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  // Fields follow DotBounds order: first column, bottom row, last column, top row.
  BlockBounds.Page = {i16(page.First), i16(page.Bottom), i16(page.Last), i16(page.Top)};
  BlockBounds.Screen = {i16(screen.First), i16(screen.Bottom), i16(screen.Last), i16(screen.Top)};
  BlockBounds.PageWidth = i16(page.Last - page.First + 1);
  BlockBounds.PageHeight = i16(page.Bottom - page.Top + 1);
  // The screen part may clamp to nothing while the page part is valid; zero then makes
  // CopyMoveBlock skip the screen.
  BlockBounds.ScreenWidth = i16(std::max(screen.Last - screen.First + 1, 0));
  BlockBounds.ScreenHeight = i16(std::max(screen.Bottom - screen.Top + 1, 0));
  return true;
}

void CopyMoveBlock(bool orWithDestination) {
  if (!PortraitPageExists() || BlockBounds.PageWidth <= 0 || BlockBounds.PageHeight <= 0) return;
  HourglassCursor hourglass;
  // Each direction compares the new cursor A with BlockOrigin; a move toward the far edge anchors
  // on far edges.
  const bool right = CursorA.x > BlockOrigin.x;
  const bool up = CursorA.y > BlockOrigin.y;
  const double oldFarX = BlockOrigin.x + BlockSize.width, newFarX = CursorA.x + BlockSize.width;
  // The block's top edge measured down from the top of the 10-inch page, old and new.
  const double oldTop = 10 - (BlockOrigin.y + BlockSize.height), newTop = 10 - (CursorA.y + BlockSize.height);
  const bool move = BlockMoveMode != 0;

  const auto& p = BlockBounds.Page;
  // On the page plane black is the set bit; the screen plane below uses false.
  const BitPlane page{PageRows.Data(), kPageDotsX, kPageDotsY, kPageBytesPerRow, true};
  MoveBits(page, {p.FirstColumn, p.LastColumn, p.TopRow, p.BottomRow},
           AxisShift(right, newFarX * 300, oldFarX * 300, CursorA.x * 300, BlockOrigin.x * 300),
           AxisShift(up, newTop * 300, oldTop * 300, (10 - CursorA.y) * 300, (10 - BlockOrigin.y) * 300), move,
           orWithDestination);

  if (ScreenImage.Empty() || BlockBounds.ScreenWidth <= 0 || BlockBounds.ScreenHeight <= 0) return;
  const auto& s = BlockBounds.Screen;
  const BitPlane screen{ScreenImage.Data(), ScreenImage.Width(), ScreenImage.Height(), ScreenImage.BytesPerRow(),
                        false};
  MoveBits(screen, {s.FirstColumn, s.LastColumn, s.TopRow, s.BottomRow},
           AxisShift(right, newFarX * 100, oldFarX * 100, CursorA.x * 100, BlockOrigin.x * 100),
           AxisShift(up, newTop * 100, oldTop * 100, (10 - CursorA.y) * 100, (10 - BlockOrigin.y) * 100), move,
           orWithDestination);
}

TBlkBox1::TBlkBox1() : Form("BlkBox1", "Select block") {}
TBlkBox2::TBlkBox2() : Form("BlkBox2", "") {}

void TBlkBox1::Button1Click() {
  if (BlockState != BoxState::Selecting) return;
  // The page may have gone or turned while the box was up.
  const bool valid = PortraitPageExists() && ComputeBlockBounds();
  // Set before branching, so save and failure paths clear it again below.
  BlockPlacing = valid ? 1 : 0;
  if (valid && BlockSaveMode) {
    // When no path is chosen, nothing is written, but the command still ends.
    if (const auto path = CurrentUi().ChooseSaveFile(ImageSaveChoice())) WriteImageFile(*path, BlockExportArea());
    BlockState = BoxState::None;
    Hide();
    RestoreOrientation();
    BlockPlacing = 0;
  } else if (valid) {
    BlkBox2->SetCaption(BlockMoveMode ? "Block Move" : "Block Copy");
    BlockState = BoxState::Placing;
    Hide();
    BlkBox2->Show();
    ReturnKeyboard();
  } else {
    BlockState = BoxState::None;
    Hide();
    RestoreOrientation();
  }
  // Cleared on every path, so the next command starts in copy or move mode.
  BlockSaveMode = 0;
  DrawingEvents().RefreshDrawing();
}

void TBlkBox1::Button2Click() {
  if (BlockState != BoxState::Selecting) return;
  BlockState = BoxState::None;
  BlockSaveMode = 0;
  RestoreOrientation();
  Hide();
}

CloseAction TBlkBox1::FormClose() {
  Button2Click();
  return CloseAction::Hide;
}

void TBlkBox2::Button1Click() {
  if (BlockState != BoxState::Placing) return;
  // A page that vanished or turned while the box was up ends the command as Cancel does.
  if (!PortraitPageExists()) {
    Button2Click();
    return;
  }
  // The state is left before the copy, so BlockCommandActive is already false when the redraw
  // runs.
  BlockState = BoxState::None;
  BlockPlacing = 0;
  CopyMoveBlock(ORBox1Checked);
  Hide();
  DrawingModified = 1;
  DrawingEvents().RefreshDrawing();
  RestoreOrientation();
}

void TBlkBox2::Button2Click() {
  if (BlockState != BoxState::Placing) return;
  BlockState = BoxState::None;
  BlockPlacing = 0;
  DrawingEvents().RefreshDrawing();
  RestoreOrientation();
  Hide();
}

CloseAction TBlkBox2::FormClose() {
  Button2Click();
  return CloseAction::Hide;
}

Form* CreateBlkBox1() {
  // Repeated calls return the existing box and call ViewFactory only on creation.
  if (!OwnedBox1()) {
    OwnedBox1() = std::make_unique<TBlkBox1>();
    BlkBox1 = OwnedBox1().get();
    if (App().ViewFactory) App().ViewFactory(*BlkBox1);
  }
  return BlkBox1;
}

Form* CreateBlkBox2() {
  if (!OwnedBox2()) {
    OwnedBox2() = std::make_unique<TBlkBox2>();
    BlkBox2 = OwnedBox2().get();
    if (App().ViewFactory) App().ViewFactory(*BlkBox2);
  }
  return BlkBox2;
}

void DestroyBlockBoxes() {
  // The raw pointers are cleared before their objects are freed.
  BlkBox1 = nullptr;
  BlkBox2 = nullptr;
  OwnedBox1().reset();
  OwnedBox2().reset();
  BlockState = BoxState::None;
}

void SetReturnKeyboardToDrawing(std::function<void()> hook) { KeyboardHook() = std::move(hook); }

void Copyblock1Click() { BeginBlockCommand(0, 0); }
void Moveblock1Click() { BeginBlockCommand(1, 0); }
void Block1Click() { BeginBlockCommand(0, 1); }

bool BlockCommandActive() { return BlockState != BoxState::None; }

void CancelBlockCommand() {
  // With no command active, nothing happens.
  if (BlockState == BoxState::Selecting)
    BlkBox1->Button2Click();
  else if (BlockState == BoxState::Placing)
    BlkBox2->Button2Click();
}

void ResetBlocksForTests() {
  DestroyBlockBoxes();
  KeyboardHook() = nullptr;
  BlockMoveMode = BlockSaveMode = BlockWasLandscape = 0;
  BlockBounds = {};
}

}  // namespace zk
