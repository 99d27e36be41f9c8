/*
 * ParallelParts picks a part count once and caches it. RunParts runs the parts on worker threads
 * and the caller's thread, gathers each part's exception, and rethrows one after all threads have
 * joined.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace zk {

int ParallelParts() {
  // Beyond four the thread starts cost what the split saves, and scripts are
  // often run side by side.
  static const int parts = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  return parts;
}

void RunParts(int parts, const std::function<void(int)>& work) {
  if (parts <= 1) {
    if (parts == 1) work(0);
    return;
  }
  // There is one slot per part, and each part writes only its own slot, so the threads share no
  // entry.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  auto guarded = [&](int k) {
    try {
      work(k);
    } catch (...) {
      failures[static_cast<std::size_t>(k)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<int> inlineParts;
  threads.reserve(static_cast<std::size_t>(parts - 1));
  for (int k = 1; k < parts; ++k) {
    try {
      threads.emplace_back(guarded, k);
    } catch (const std::system_error&) {
      // A part whose thread could not start runs on the calling thread, after part 0.
      inlineParts.push_back(k);
    }
  }
  guarded(0);
  for (int k : inlineParts) guarded(k);
  // Every thread is joined before any rethrow, because the threads still use work and failures by
  // reference.
  for (std::thread& t : threads) t.join();
  // Only the first failure by part index is thrown; the others are dropped.
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
}

}  // namespace zk
