// Large fresh blocks made writable at once.
#pragma once

#include <cstddef>

namespace zk {

// Makes the pages of a large block that is about to be filled writable in one
// call. Touched one by one, each page would cost a fault of its own, and a
// fault is dear on a virtual machine. Only a hint: small blocks, and systems
// without the call, are left as they are.
void PrefaultForWriting(void* block, std::size_t bytes);

}  // namespace zk
