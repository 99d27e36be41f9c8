// A 1-bit image as a PNG file, so that a failed golden check leaves a picture
// to look at. Uncompressed (stored deflate blocks): no library needed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zk::test {

namespace png_detail {

inline std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

inline void Be32(std::string& s, std::uint32_t v) {
  for (int i = 24; i >= 0; i -= 8) s += static_cast<char>((v >> i) & 0xff);
}

inline void Chunk(std::string& out, const char* type, const std::string& data) {
  Be32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Be32(out, Crc32(body));
}

}  // namespace png_detail

// rows of bytesPerRow bytes, the most significant bit leftmost; blackBit tells
// which bit value is black (1 for the page, 0 for the screen image).
inline bool WriteMonoPng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rows,
                         int width, int height, int bytesPerRow, bool blackBit) {
  using namespace png_detail;
  // PNG grey 1-bit: 0 is black.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (bytesPerRow + 1));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < bytesPerRow; ++x) {
      const std::uint8_t b = rows[static_cast<std::size_t>(y) * bytesPerRow + x];
      raw += static_cast<char>(blackBit ? static_cast<std::uint8_t>(~b) : b);
    }
  }
  std::string z = "\x78\x01";
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xff);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xff);
    z += static_cast<char>((~n >> 8) & 0xff);
    z.append(raw, at, n);
    if (raw.empty()) break;
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);

  std::string ihdr;
  Be32(ihdr, static_cast<std::uint32_t>(width));
  Be32(ihdr, static_cast<std::uint32_t>(height));
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no filter, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  std::ofstream f(file, std::ios::binary);
  f << out;
  return static_cast<bool>(f);
}

}  // namespace zk::test
