#include "graphics/page.h"

#include <algorithm>
#include <bit>

#include "graphics/line_dots.h"

namespace zk {

DrawingDocument DrawDoc;
PageRaster& PageRows = DrawDoc.PageRows;
MonoImage& ScreenImage = DrawDoc.ScreenImage;
MonoImage& LandscapeImage = DrawDoc.LandscapeImage;
TextBitmap& PageTextBitmap = DrawDoc.PageTextBitmap;
TextBitmap& ScreenTextBitmap = DrawDoc.ScreenTextBitmap;

namespace {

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
  FillDotSpan((*this)[row], a, b, black);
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
  FillDotSpan(Row(y), x0, x1, !black);  // black is a clear bit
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
