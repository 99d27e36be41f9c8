// The GRL row encoder in its first, byte-by-byte form, kept as the reference
// that the faster encoder is checked against, byte for byte: a copy of that
// code, not a use of it.
#pragma once

#include <cstdint>
#include <string>

namespace zk::test::reference {

inline void PutGrlWord(std::string& out, std::int16_t w) {
  const auto u = static_cast<std::uint16_t>(w);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

inline void EncodeGrlRow(const std::uint8_t* row, int length, std::string& out) {
  int s = 0;
  int p = 0;
  for (;;) {
    int z = p;
    while (z < length && row[z] != 0) ++z;
    int e = z;
    while (e < length && row[e] == 0) ++e;
    // Short inner zero runs travel inside the literal run.
    if (e - z >= 1 && e - z <= 3 && e < length) {
      p = e;
      continue;
    }
    if (z > s) {
      PutGrlWord(out, static_cast<std::int16_t>(z - s));
      out.append(reinterpret_cast<const char*>(row + s), static_cast<std::size_t>(z - s));
    }
    if (e > z) PutGrlWord(out, static_cast<std::int16_t>(-(e - z)));
    s = p = e;
    if (e >= length) break;
  }
  PutGrlWord(out, -32768);
}

}  // namespace zk::test::reference
