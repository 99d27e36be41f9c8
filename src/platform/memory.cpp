#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zk {

void PrefaultForWriting(void* block, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Below this a block lies mostly in pages the heap has touched already.
  constexpr std::size_t kWorthIt = 64 * 1024;
  if (!block || bytes < kWorthIt) return;
  static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (at + pageSize - 1) & ~(pageSize - 1);
  const std::uintptr_t end = (at + bytes) & ~(pageSize - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace zk
