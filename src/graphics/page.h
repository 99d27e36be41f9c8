// The drawing document: the 300-dpi page raster (PageRows), the 100-dpi screen
// image and its landscape form, and the two text bitmaps of the Windows-font
// renderer. One instance (DrawDoc) exists for the run; the Drawing window's
// view only shows it.
//
// Page raster: 3000 rows of 300 contiguous bytes (2400 dots), row 0 the top of
// the portrait page; dot d of a row is bit 7 - d % 8 of byte d / 8; bit set =
// black. PageRows[r] is the row's first byte.
// Screen images (and text bitmaps) are 1-bit with the polarity of a monochrome
// bitmap: bit CLEAR = black, leftmost pixel in bit 7. A new image is white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/drawing_state.h"

namespace zk {

constexpr int kPageDotsX = 2400;
constexpr int kPageDotsY = 3000;
constexpr int kPageBytesPerRow = 300;

class PageRaster {
 public:
  // The page exists from here on, all white; its memory is taken from the
  // kernel, already zeroed, when a row is first used.
  void Allocate();
  void Free();
#ifdef ZK_TEST_HOOKS
  // Free keeps the storage for the next Allocate instead of giving it back: for
  // the fuzzer, which makes and closes a Drawing window for every input.
  static void KeepStorageWhenFreed(bool keep);
#endif
  bool Allocated() const { return allocated_; }
  // All white again.
  void Clear();

  // Unchecked row access: r must be 0..2999 and the raster allocated.
  std::uint8_t* operator[](int r) { return Data() + static_cast<std::size_t>(r) * kPageBytesPerRow; }
  const std::uint8_t* operator[](int r) const {
    return Data() + static_cast<std::size_t>(r) * kPageBytesPerRow;
  }
  std::uint8_t* Data() { return bits_ ? bits_.get() : Materialise(); }
  const std::uint8_t* Data() const { return bits_ ? bits_.get() : Materialise(); }

  // Checked reads: false outside the page.
  bool IsBlack(int column, int row) const;
  // Unchecked writes of one dot.
  void SetDot(int column, int row, bool black) {
    std::uint8_t& b = (*this)[row][column >> 3];
    if (black)
      b |= DotMasks[column & 7];
    else
      b &= DotClearMasks[column & 7];
  }
  // Dots a..b of a row (0 <= a, b < 2400, nothing when b < a): whole bytes at
  // once, the rasteriser's span fill.
  void FillRowSpan(int row, int a, int b, bool black);
  // Number of black dots (tests).
  std::size_t CountBlack() const;

 private:
  struct FreeBlock {
    void operator()(std::uint8_t* p) const;
  };
  std::uint8_t* Materialise() const;

  bool allocated_ = false;
  // Null until first used (and after Free): a page nobody draws on costs no memory.
  mutable std::unique_ptr<std::uint8_t[], FreeBlock> bits_;
};

// A 1-bit image with a canvas pen (colour and width), bit clear = black.
class MonoImage {
 public:
  MonoImage() = default;
  MonoImage(int width, int height) { Create(width, height); }

  // White, pen black and 1 wide; the pixels are made when first used.
  void Create(int width, int height);
  void Free();
  bool Empty() const { return stride_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BytesPerRow() const { return stride_; }

  std::uint8_t* Row(int r) { return Data() + static_cast<std::size_t>(r) * stride_; }
  const std::uint8_t* Row(int r) const { return Data() + static_cast<std::size_t>(r) * stride_; }
  std::uint8_t* Data() { return bits_.empty() ? Materialise() : bits_.data(); }
  const std::uint8_t* Data() const { return bits_.empty() ? Materialise() : bits_.data(); }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Checked: false (white) outside the image.
  bool IsBlack(int x, int y) const {
    return Contains(x, y) && (Row(y)[x >> 3] & DotMasks[x & 7]) == 0;
  }
  // Checked: nothing outside the image.
  void SetPixel(int x, int y, bool black) {
    if (!Contains(x, y)) return;
    std::uint8_t& b = Row(y)[x >> 3];
    if (black)
      b &= DotClearMasks[x & 7];
    else
      b |= DotMasks[x & 7];
  }
  // Pixels x0..x1 of a row, clipped to the image; nothing when x1 < x0.
  void FillRowSpan(int y, int x0, int x1, bool black);
  void FillAll(bool black);
  std::size_t CountBlack() const;

  // The canvas pen that lines on this image use.
  bool PenBlack = true;
  int PenWidth = 1;

 private:
  std::uint8_t* Materialise() const;

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  // Empty until first used: an image nobody draws on costs no memory.
  mutable std::vector<std::uint8_t> bits_;
};

// A work area of the Windows-font renderer with the font it carries.
struct TextBitmap {
  MonoImage Image;
  std::string FontName;    // the slot's name as it stands (empty: the default family)
  int FontStyle = 0;       // 0 regular, 1 italic, 2 bold, 3 bold italic
  int FontHeight = 0;      // negative: character height in pixels
};

// The rectangle (left, top, right, bottom) the window copies the screen image by.
struct PixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class DrawingDocument {
 public:
  PageRaster PageRows;
  MonoImage ScreenImage;     // ScreenWidth x ScreenHeight, portrait
  MonoImage LandscapeImage;  // ScreenHeight x ScreenWidth, only while Landscape
  TextBitmap PageTextBitmap;    // 384 x 384, 300 dpi
  TextBitmap ScreenTextBitmap;  // 128 x 128, 100 dpi
  std::int32_t PageTextBaseline = 0;
  std::int32_t ScreenTextBaseline = 0;
  PixelRect ScreenRect;

  // The screen image lines go to: LandscapeImage in landscape, else ScreenImage.
  MonoImage& CurrentScreen() { return Landscape ? LandscapeImage : ScreenImage; }
  const MonoImage& CurrentScreen() const { return Landscape ? LandscapeImage : ScreenImage; }
};

extern DrawingDocument DrawDoc;
// The program's names for the document's parts.
extern PageRaster& PageRows;
extern MonoImage& ScreenImage;
extern MonoImage& LandscapeImage;
extern TextBitmap& PageTextBitmap;
extern TextBitmap& ScreenTextBitmap;

constexpr int kPageTextBitmapSize = 384;
constexpr int kScreenTextBitmapSize = 128;

// The image stretched to width x height: a pixel is black when any pixel under
// it is, so thin lines survive a reduced view; an enlarged one repeats pixels.
MonoImage StretchKeepingBlack(const MonoImage& image, int width, int height);

// What creating the Drawing window does to the page: DrawingWindowClosed and
// DrawingModified 0, InitPageModel, a white screen image with a black 1-pixel
// pen, ClearDrawing, the two text bitmaps.
void CreateDrawingDocument();
// What closing it does: back to portrait, then the rows, images and bitmaps are
// freed and DrawingWindowClosed := 1.
void CloseDrawingDocument();
// A document as at the start of the run (tests), with the page's storage kept
// where PageRaster::KeepStorageWhenFreed asks for it.
void ResetDrawingDocumentForTests();

}  // namespace zk
