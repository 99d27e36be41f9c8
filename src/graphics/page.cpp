/*
 * Holds the one drawing document and the pixel storage of its page raster and 1-bit images, made
 * only when first touched. PageRaster and MonoImage keep no memory until Data() or a row is used;
 * Materialise then makes a zeroed page block (white, as a set bit is black) or an image filled
 * with 0xFF (white, as a clear bit is black). Allocate and Free mark whether the page exists and
 * drop its block unless the test hook keeps it. CreateDrawingDocument and CloseDrawingDocument set
 * up and tear down every part in a fixed order, and StretchKeepingBlack scales an image so that
 * black wins.
 */
#include "graphics/page.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/line_dots.h"
#include "platform/memory.h"

namespace zk {

// The references below bind to members of this object, so they are defined after it in the same
// unit and stay valid when DrawDoc is reassigned.
DrawingDocument DrawDoc;
PageRaster& PageRows = DrawDoc.PageRows;
MonoImage& ScreenImage = DrawDoc.ScreenImage;
MonoImage& LandscapeImage = DrawDoc.LandscapeImage;
TextBitmap& PageTextBitmap = DrawDoc.PageTextBitmap;
TextBitmap& ScreenTextBitmap = DrawDoc.ScreenTextBitmap;

namespace {

// Sums the set bits of n bytes; on the page raster a set bit is a black dot.
std::size_t CountSetBits(const std::uint8_t* p, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += static_cast<std::size_t>(std::popcount(p[i]));
  return count;
}

#ifdef ZK_TEST_HOOKS
bool keepPageStorage = false;
#else
// Without the hooks this is a constant false, so every keep branch drops out.
constexpr bool keepPageStorage = false;
#endif

}  // namespace

// 3000 rows of 300 bytes: 900000 bytes.
constexpr std::size_t kPageBytes = static_cast<std::size_t>(kPageDotsY) * kPageBytesPerRow;

// The block comes from calloc, so it is given back with free.
void PageRaster::FreeBlock::operator()(std::uint8_t* p) const { std::free(p); }

// Runs only when bits_ is null, through Data(); const because bits_ is mutable. Returns nullptr
// while no page is allocated.
std::uint8_t* PageRaster::Materialise() const {
  if (!allocated_) return nullptr;  // no page: no rows
  // A block this large comes straight from the kernel, zeroed. Its pages are
  // made writable in one call: the rasteriser reads a byte before it writes
  // it, which would otherwise cost two faults a page.
  auto* p = static_cast<std::uint8_t*>(std::calloc(kPageBytes, 1));
  // A failed calloc becomes bad_alloc, so an allocated page never yields a null row pointer.
  if (!p) throw std::bad_alloc();
  bits_.reset(p);
  PrefaultForWriting(p, kPageBytes);
  return p;
}

// Either way the page starts white: a kept block is zeroed in place, otherwise the old block is
// dropped and the next Data() gets a fresh zeroed one.
void PageRaster::Allocate() {
  if (keepPageStorage && bits_)
    std::memset(bits_.get(), 0, kPageBytes);
  else
    bits_.reset();
  allocated_ = true;
}

// allocated_ false makes IsBlack, CountBlack and Materialise treat the page as absent even when
// the hook keeps the block.
void PageRaster::Free() {
  if (!keepPageStorage) bits_.reset();
  allocated_ = false;
}

#ifdef ZK_TEST_HOOKS
void PageRaster::KeepStorageWhenFreed(bool keep) { keepPageStorage = keep; }
#endif

// The page is moved out before DrawDoc is reset; with the hook on, Free marks it absent but keeps
// its block, which is moved back. Without the hook the moved-out page is destroyed on return,
// releasing the block.
void ResetDrawingDocumentForTests() {
  PageRaster page = std::move(DrawDoc.PageRows);
  DrawDoc = DrawingDocument{};
  if (keepPageStorage) {
    page.Free();
    DrawDoc.PageRows = std::move(page);
  }
}

// A page in use is blanked where it is (its pages are the process's already);
// one never used is white as it stands.
void PageRaster::Clear() {
  if (bits_) std::memset(bits_.get(), 0, kPageBytes);
}

// The !bits_ test answers false for a page never written, without making its storage.
bool PageRaster::IsBlack(int column, int row) const {
  if (!Allocated() || !bits_ || column < 0 || row < 0 || column >= kPageDotsX || row >= kPageDotsY)
    return false;
  // Column 10, for example, is byte 1 of the row, mask entry 2.
  return ((*this)[row][column >> 3] & DotMasks[column & 7]) != 0;
}

// Row and bounds are not checked here; row access makes the page's storage if it has none.
void PageRaster::FillRowSpan(int row, int a, int b, bool black) {
  if (b < a) return;
  FillDotSpan((*this)[row], a, b, black);
}

// An unused page counts 0 without allocating.
std::size_t PageRaster::CountBlack() const {
  return allocated_ && bits_ ? CountSetBits(bits_.get(), kPageBytes) : 0;
}

// stride_ x height_ bytes of 0xFF: every pixel white.
std::uint8_t* MonoImage::Materialise() const {
  bits_.assign(static_cast<std::size_t>(stride_) * height_, 0xFF);
  return bits_.data();
}

// Negative sizes become 0, giving an Empty image. Width 13 gives a stride of (13 + 7) / 8 = 2
// bytes. Old pixels are released, so the new image is white when next materialised.
void MonoImage::Create(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = (width_ + 7) / 8;
  bits_.clear();
  bits_.shrink_to_fit();
  PenBlack = true;
  PenWidth = 1;
}

// Zero sizes make Empty() true.
void MonoImage::Free() {
  bits_.clear();
  bits_.shrink_to_fit();
  width_ = height_ = stride_ = 0;
}

// Clipped first: x0 = -5, x1 = 3000 on an 800-wide image fills 0..799.
void MonoImage::FillRowSpan(int y, int x0, int x1, bool black) {
  if (y < 0 || y >= height_) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_ - 1);
  if (x1 < x0) return;
  FillDotSpan(Row(y), x0, x1, !black);  // black is a clear bit
}

// An Empty image is left alone; otherwise the image is materialised white and then overwritten.
void MonoImage::FillAll(bool black) {
  if (Empty()) return;
  if (bits_.empty() && !black) return;  // still white
  Materialise();
  std::fill(bits_.begin(), bits_.end(), black ? 0x00 : 0xFF);
}

// Tests pixel by pixel up to width_, so the spare bits of a row's last byte, which FillAll(true)
// clears, are never counted. Reading a row materialises an unused image.
std::size_t MonoImage::CountBlack() const {
  std::size_t black = 0;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* r = Row(y);
    for (int x = 0; x < width_; ++x)
      if ((r[x >> 3] & DotMasks[x & 7]) == 0) ++black;
  }
  return black;
}

// The screen image is sized from ScreenMode and the landscape image freed before ClearDrawing
// runs; the text bitmaps come last.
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

// A second call does nothing while DrawingWindowClosed is set; SetPortrait runs before any image
// is freed.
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

// Enlarging 100 columns to 300 gives c0[1] = 0, so b = max(1, 0) = 1 and target column 0 reads
// source column 0; reducing 800 to 400 gives each target column source columns 2x and 2x + 1. Rows
// use the same rule, r1 at least r0 + 1.
MonoImage StretchKeepingBlack(const MonoImage& image, int width, int height) {
  MonoImage out;
  if (image.Empty() || width <= 0 || height <= 0) return out;
  out.Create(width, height);
  const int sw = image.Width();
  const int sh = image.Height();
  const std::size_t bytes = static_cast<std::size_t>(image.BytesPerRow());
  // merged holds the AND of source rows r0 .. r1 - 1.
  std::vector<std::uint8_t> merged(bytes);
  // Source columns of each target column: c0[x] .. c0[x + 1] - 1.
  std::vector<int> c0(static_cast<std::size_t>(width) + 1);
  // The product is taken in long long so that x * sw cannot overflow int.
  for (int x = 0; x <= width; ++x) c0[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * sw / width);
  for (int y = 0; y < height; ++y) {
    const int r0 = static_cast<int>(static_cast<long long>(y) * sh / height);
    const int r1 = std::max(r0 + 1, static_cast<int>(static_cast<long long>(y + 1) * sh / height));
    // Black is a clear bit: AND keeps every black dot of the rows.
    std::copy_n(image.Row(r0), bytes, merged.begin());
    for (int r = r0 + 1; r < r1; ++r) {
      const std::uint8_t* row = image.Row(r);
      for (std::size_t i = 0; i < bytes; ++i) merged[i] &= row[i];
    }
    std::uint8_t* dst = out.Row(y);
    for (int x = 0; x < width; ++x) {
      const int a = c0[static_cast<std::size_t>(x)];
      const int b = std::max(a + 1, c0[static_cast<std::size_t>(x) + 1]);
      bool black = false;
      // Stops at the first black source column of the span.
      for (int c = a; c < b && !black; ++c) black = (merged[static_cast<std::size_t>(c >> 3)] & DotMasks[c & 7]) == 0;
      // out was created white, so only black pixels need writing.
      if (black) dst[x >> 3] &= DotClearMasks[x & 7];
    }
  }
  return out;
}

}  // namespace zk
