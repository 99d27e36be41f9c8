// A small 1-bit image for the pixel tests, with readable dumps of rows and columns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/line_dots.h"

namespace zk::test {

// Holds a packed 1-bit image with rows padded to whole bytes. Stride is Width rounded up to bytes,
// so a width of 10 gives Stride 2 and 6 unused bits per row.
struct DotImage {
  int Width, Height, Stride;
  std::vector<std::uint8_t> Bytes;

  DotImage(int width, int height, std::uint8_t fill = 0)
      : Width(width), Height(height), Stride((width + 7) / 8),
        Bytes(static_cast<std::size_t>(Stride) * height, fill) {}

  DotRowsView View() { return {Bytes.data(), Stride, Width, Height}; }
  // Bits run most significant first within a byte: x = 9 reads byte 1 of the row with mask 0x40.
  // There is no bounds check, so x and y must lie inside the image.
  bool Bit(int x, int y) const { return Bytes[y * Stride + x / 8] & (0x80 >> (x % 8)); }
  void SetBit(int x, int y, bool on) {
    auto& b = Bytes[y * Stride + x / 8];
    if (on) b |= 0x80 >> (x % 8); else b &= ~(0x80 >> (x % 8));
  }
  // Runs of set bits in a row, as "a-b a-b".
  std::string RowRuns(int y, bool on = true) const {
    std::string s;
    for (int x = 0; x < Width; ++x) {
      if (Bit(x, y) != on) continue;
      // The run extends while the next bit matches, and the loop then resumes after it. Bits 2, 3,
      // 4 and 7 set give "2-4 7-7", and a row with none gives an empty string.
      int e = x;
      while (e + 1 < Width && Bit(e + 1, y) == on) ++e;
      if (!s.empty()) s += ' ';
      s += std::to_string(x) + "-" + std::to_string(e);
      x = e;
    }
    return s;
  }
  std::string ColumnRuns(int x, bool on = true) const {
    std::string s;
    for (int y = 0; y < Height; ++y) {
      if (Bit(x, y) != on) continue;
      int e = y;
      while (e + 1 < Height && Bit(x, e + 1) == on) ++e;
      if (!s.empty()) s += ' ';
      s += std::to_string(y) + "-" + std::to_string(e);
      y = e;
    }
    return s;
  }
  // Counts only the Width × Height bits, not the padding bits at the end of each row.
  int Count(bool on = true) const {
    int n = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) n += Bit(x, y) == on;
    return n;
  }
  // Every row that differs from the other image, with both row's runs.
  std::string Differences(const DotImage& other, int limit = 8) const {
    std::string s;
    for (int y = 0; y < Height && limit > 0; ++y) {
      // Compares whole row bytes, so padding bits count too. It reads other at this image's
      // Stride, so other needs the same width and at least as many rows; at most limit rows are
      // listed.
      if (std::equal(Bytes.begin() + y * Stride, Bytes.begin() + (y + 1) * Stride,
                     other.Bytes.begin() + y * Stride))
        continue;
      s += "row " + std::to_string(y) + ": [" + RowRuns(y) + "] vs [" + other.RowRuns(y) + "]\n";
      --limit;
    }
    return s;
  }
};

// Spans of one row (or one column): index, first, last.
struct Span {
  int Line, A, B;
};

// Span bounds are inclusive: {2, 3, 5} sets dots 3 to 5, and a span with A above B sets none.
inline DotImage FromRowSpans(int width, int height, const std::vector<Span>& spans) {
  DotImage img(width, height);
  for (const auto& s : spans)
    for (int x = s.A; x <= s.B; ++x) img.SetBit(x, s.Line, true);
  return img;
}
inline DotImage FromColumnSpans(int width, int height, const std::vector<Span>& spans) {
  DotImage img(width, height);
  for (const auto& s : spans)
    for (int y = s.A; y <= s.B; ++y) img.SetBit(s.Line, y, true);
  return img;
}

}  // namespace zk::test
