// TXT reader: any bytes are either refused with the worksheet unchanged, or read
// into sound series within the worksheet's rows and columns.
#include "data/txt_table.h"
#include "exchange_fuzz_common.h"

using namespace zk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::WriteInput(data, size, ".txt");
  fuzz::PrepareWorksheet();
  const int start = size > 0 ? data[0] % 8 * 64 : 0;  // near the last column too
  if (!ReadTXTPath(path, start)) fuzz::Check(fuzz::KeptSeriesIntact());
  fuzz::CheckStoreSound();
  return 0;
}
