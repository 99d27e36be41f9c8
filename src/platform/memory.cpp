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

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::size_t LargeBlockSpan(std::size_t bytes) {
  return (bytes + kHugePage - 1) & ~static_cast<std::size_t>(kHugePage - 1);
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  const std::size_t span = LargeBlockSpan(bytes);
  // Twice the span, less the parts before and after an aligned one.
  void* const mapped = ::mmap(nullptr, 2 * span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t first = (at + kHugePage - 1) & ~(kHugePage - 1);
  if (first > at) ::munmap(mapped, first - at);
  const std::uintptr_t end = first + span;
  if (at + 2 * span > end) ::munmap(reinterpret_cast<void*>(end), at + 2 * span - end);
  void* const block = reinterpret_cast<void*>(first);
#ifdef MADV_HUGEPAGE
  ::madvise(block, span, MADV_HUGEPAGE);
#endif
  // Only the bytes asked for: without huge pages the rest is never touched.
  PrefaultForWriting(block, bytes);
  return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) {
  if (block) ::munmap(block, LargeBlockSpan(bytes));
}

}  // namespace zk
