// WKS reader: any bytes are either refused with the worksheet unchanged, or give
// sound series in columns 0..509 and rows up to 12000.
#include "data/wks_file.h"
#include "exchange_fuzz_common.h"

using namespace zk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::WriteInput(data, size, ".wks");
  fuzz::PrepareWorksheet();
  if (!ReadWKSPath(path)) fuzz::Check(fuzz::KeptSeriesIntact());
  fuzz::CheckStoreSound();
  return 0;
}
