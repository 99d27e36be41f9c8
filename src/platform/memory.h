// Large fresh blocks made writable at once.
#pragma once

#include <cstddef>

namespace zk {

// Makes the pages of a large block that is about to be filled writable in one
// call. Touched one by one, each page would cost a fault of its own, and a
// fault is dear on a virtual machine. Only a hint: small blocks, and systems
// without the call, are left as they are.
void PrefaultForWriting(void* block, std::size_t bytes);

// A large block of zero bytes straight from the kernel, made writable at once,
// and aligned to 2 MB so that a system with huge pages can hand it over as one
// page (one fault and one page to clear and account for, not hundreds); null
// when there is no memory. Freed with FreeLargeBlock and the same size.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes);

}  // namespace zk
