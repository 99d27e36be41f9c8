// GRL reader: any bytes are either refused or give a whole page and screen
// image, and what was read codes back to a file that reads the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "graphics/drawing_state.h"
#include "graphics/grl_file.h"
#include "graphics/page.h"

using namespace zk;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const GrlDecodeResult r = DecodeGrl(bytes);
  if (r.Outcome != GrlDecodeResult::Status::Ok) return 0;
  Check(r.VideoType >= 1 && r.VideoType <= 4);
  Check(r.Page.size() == 3000u * 300 && r.Screen.size() == 1000u * 100);

  static PageRaster page;
  static MonoImage screen;
  if (!page.Allocated()) page.Allocate();
  if (screen.Empty()) screen.Create(800, 1000);
  std::memcpy(page.Data(), r.Page.data(), r.Page.size());
  std::memcpy(screen.Data(), r.Screen.data(), r.Screen.size());
  const GrlDecodeResult again = DecodeGrl(EncodeGrl(page, screen));
  Check(again.Outcome == GrlDecodeResult::Status::Ok && again.VideoType == 1);
  Check(again.Page == r.Page && again.Screen == r.Screen);
  return 0;
}
