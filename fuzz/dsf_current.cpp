// libFuzzer target: DSF files of the current generation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsf_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Keep the mark, so the fuzzer spends its time past the generation test.
  if (bytes.size() < 4) bytes.resize(4);
  bytes[0] = 0x50;
  bytes[1] = 0x50;
  bytes[2] = 0x50;
  bytes[3] = 0x00;
  zk::fuzz::RunDsfInput(bytes);
  return 0;
}
