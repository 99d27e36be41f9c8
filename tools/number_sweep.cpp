// Every finite single through the TXT writer's field (WriteExpNumber and
// FormatExpNumber at width 13, and WriteExpFields a row of 32 at a time) and
// back through ParseNumber, against the plain
// to_chars/from_chars reference kept with the tests. Run by hand:
// number_sweep [threads] (all 2^32 patterns take a few minutes on four
// threads). Prints the first mismatches and a count.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/number_reference.h"
#include "data/number_format.h"
#include "platform/numbers.h"

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 4;
  std::atomic<std::uint64_t> mismatches{0}, checked{0};
  std::mutex printing;
  auto work = [&](unsigned part) {
    std::uint64_t bad = 0, done = 0;
    // The last singles' fields as the reference writes them, and the row.
    float row[32];
    std::string rowWant;
    int inRow = 0;
    const auto checkRow = [&](std::uint64_t b) {
      char fields[32 * 14 + 1];
      const std::string got(fields, zk::WriteExpFields(fields, row, inRow));
      if (got != rowWant && ++bad <= 5) {
        std::lock_guard lock(printing);
        std::printf("row mismatch up to %08llx: \"%s\" against \"%s\"\n", static_cast<unsigned long long>(b),
                    got.c_str(), rowWant.c_str());
      }
      inRow = 0;
      rowWant.clear();
    };
    for (std::uint64_t b = part; b <= 0xFFFFFFFFull; b += threads) {
      const float f = std::bit_cast<float>(static_cast<std::uint32_t>(b));
      if (!std::isfinite(f)) continue;
      const std::string text = zk::FormatExpNumber(13, f);
      const std::string want = zk::reference::FormatNumber(13, -1, f);
      row[inRow++] = f;
      rowWant += ' ';
      rowWant += want;
      if (inRow == 32) checkRow(b);
      char field[32];
      const std::string written(field, zk::WriteExpNumber(field, 13, f));
      const auto read = zk::ParseNumber(text);
      const auto wantRead = zk::reference::ParseNumber(want);
      ++done;
      if (text != want || written != want || !read || std::bit_cast<std::uint64_t>(*read) != std::bit_cast<std::uint64_t>(*wantRead)) {
        if (++bad <= 5) {
          std::lock_guard lock(printing);
          std::printf("mismatch at %08llx: \"%s\" against \"%s\"\n", static_cast<unsigned long long>(b), text.c_str(),
                      want.c_str());
        }
      }
    }
    if (inRow > 0) checkRow(0xFFFFFFFFull);
    mismatches += bad;
    checked += done;
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (auto& t : pool) t.join();
  std::printf("%llu singles checked, %llu mismatches\n", static_cast<unsigned long long>(checked.load()),
              static_cast<unsigned long long>(mismatches.load()));
  return mismatches == 0 ? 0 : 1;
}
