#include "graphics/page.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zk {

DrawingDocument DrawDoc;
PageRaster& PageRows = DrawDoc.PageRows;
MonoImage& ScreenImage = DrawDoc.ScreenImage;
MonoImage& LandscapeImage = DrawDoc.LandscapeImage;
TextBitmap& PageTextBitmap = DrawDoc.PageTextBitmap;
TextBitmap& ScreenTextBitmap = DrawDoc.ScreenTextBitmap;

namespace {

// Bits a..b (0..7, a <= b, counted from bit 7) of one byte.
inline std::uint8_t SpanMask(int a, int b) {
  return static_cast<std::uint8_t>((0xFFu >> a) & (0xFFu << (7 - b)));
}

// Sets (set = true) or clears the bits of dots a..b in a row of bytes.
inline void FillBits(std::uint8_t* row, int a, int b, bool set) {
  const int first = a >> 3;
  const int last = b >> 3;
  if (first == last) {
    const std::uint8_t m = SpanMask(a & 7, b & 7);
    row[first] = set ? (row[first] | m) : (row[first] & ~m);
    return;
  }
  const std::uint8_t head = SpanMask(a & 7, 7);
  const std::uint8_t tail = SpanMask(0, b & 7);
  row[first] = set ? (row[first] | head) : (row[first] & ~head);
  if (last - first > 1) std::memset(row + first + 1, set ? 0xFF : 0x00, static_cast<std::size_t>(last - first - 1));
  row[last] = set ? (row[last] | tail) : (row[last] & ~tail);
}

std::size_t CountSetBits(const std::uint8_t* p, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += static_cast<std::size_t>(std::popcount(p[i]));
  return count;
}

}  // namespace

void PageRaster::Allocate() { bits_.assign(static_cast<std::size_t>(kPageDotsY) * kPageBytesPerRow, 0); }

void PageRaster::Free() {
  bits_.clear();
  bits_.shrink_to_fit();
}

void PageRaster::Clear() { std::fill(bits_.begin(), bits_.end(), std::uint8_t{0}); }

bool PageRaster::IsBlack(int column, int row) const {
  if (!Allocated() || column < 0 || row < 0 || column >= kPageDotsX || row >= kPageDotsY) return false;
  return ((*this)[row][column >> 3] & DotMasks[column & 7]) != 0;
}

void PageRaster::FillRowSpan(int row, int a, int b, bool black) {
  if (b < a) return;
  FillBits((*this)[row], a, b, black);
}

std::size_t PageRaster::CountBlack() const { return CountSetBits(bits_.data(), bits_.size()); }

void MonoImage::Create(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = (width_ + 7) / 8;
  bits_.assign(static_cast<std::size_t>(stride_) * height_, 0xFF);
  PenBlack = true;
  PenWidth = 1;
}

void MonoImage::Free() {
  bits_.clear();
  bits_.shrink_to_fit();
  width_ = height_ = stride_ = 0;
}

void MonoImage::FillRowSpan(int y, int x0, int x1, bool black) {
  if (y < 0 || y >= height_) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_ - 1);
  if (x1 < x0) return;
  FillBits(Row(y), x0, x1, !black);  // black is a clear bit
}

void MonoImage::FillAll(bool black) { std::fill(bits_.begin(), bits_.end(), black ? 0x00 : 0xFF); }

std::size_t MonoImage::CountBlack() const {
  std::size_t black = 0;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* r = Row(y);
    for (int x = 0; x < width_; ++x)
      if ((r[x >> 3] & DotMasks[x & 7]) == 0) ++black;
  }
  return black;
}

void CreateDrawingDocument() {
  DrawingWindowClosed = 0;
  DrawingModified = 0;
  InitPageModel();
  ScreenImage.Create(ScreenMode.ScreenWidth, ScreenMode.ScreenHeight);
  LandscapeImage.Free();
  ClearDrawing();
  PageTextBitmap.Image.Create(kPageTextBitmapSize, kPageTextBitmapSize);
  ScreenTextBitmap.Image.Create(kScreenTextBitmapSize, kScreenTextBitmapSize);
}

void CloseDrawingDocument() {
  if (DrawingWindowClosed) return;
  SetPortrait();
  PageRows.Free();
  ScreenImage.Free();
  LandscapeImage.Free();
  PageTextBitmap.Image.Free();
  ScreenTextBitmap.Image.Free();
  DrawingWindowClosed = 1;
}

}  // namespace zk
