// Work split into parts that run at once on a few threads.
#pragma once

#include <functional>

namespace zk {

// How many parts a large job is worth splitting into here: a few, never more
// than the processors, at least 1.
int ParallelParts();

// Runs work(0) .. work(parts - 1) at once, part 0 on the calling thread, and
// returns when every part is done. A part whose thread cannot be started runs
// on the calling thread; an exception of any part is thrown here, after all
// have ended.
void RunParts(int parts, const std::function<void(int)>& work);

}  // namespace zk
