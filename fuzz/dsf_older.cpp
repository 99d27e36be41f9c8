// libFuzzer target: DSF files of the older generation (anything without the mark).
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsf_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= 4 && bytes.compare(0, 4, std::string("\x50\x50\x50\x00", 4)) == 0) bytes[3] = 0x01;
  zk::fuzz::RunDsfInput(bytes);
  return 0;
}
