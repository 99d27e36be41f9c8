#include "data/dsf_link_scan.h"

#include <algorithm>

#include "data/dsf_records.h"

namespace zk {

namespace {

// Records for the scan: a read that follows the one before goes ahead by a block,
// since chains lie in runs; any other reads one record.
class ScanReader {
 public:
  explicit ScanReader(std::int64_t readable) : readable_(readable), block_(kBlock) {}
  const DsfRecord& Read(std::int64_t n) {
    if (n >= first_ && n < first_ + count_) return block_[static_cast<std::size_t>(n - first_)];
    const std::int64_t count = n == last_ + 1 ? std::min<std::int64_t>(kBlock, readable_ - n) : 1;
    ReadDsfRecords(static_cast<std::int32_t>(n), count, block_.data());
    first_ = n;
    count_ = count;
    last_ = n;
    return block_[0];
  }
  void Note(std::int64_t n) { last_ = n; }

 private:
  static constexpr std::int64_t kBlock = 512;
  std::int64_t readable_;
  std::int64_t first_ = 0, count_ = 0, last_ = -2;
  std::vector<DsfRecord> block_;
};

}  // namespace

std::int64_t ScanDsfLinksPast(std::int64_t readable, std::int64_t limit, bool& beyond, DsfRecordUse* use) {
  const DsfCodec& codec = ActiveDsfCodec();
  beyond = false;
  const auto size = static_cast<std::size_t>(std::max<std::int64_t>(readable, 0));
  std::vector<bool> seenHere;
  std::vector<bool>& seen = use ? use->Reached : seenHere;
  seen.assign(size, false);
  if (use) use->Shared.assign(size, false);
  std::int64_t highest = 0;
  auto inFile = [&](std::int64_t link) { return link >= 1 && link < readable; };
  // Whether the link leads to a record still to be read.
  auto follow = [&](std::int64_t link) {
    if (link < 1) return false;
    if (link >= readable) {
      if (link >= limit) beyond = true;
      else highest = std::max(highest, link);
      return false;
    }
    if (seen[static_cast<std::size_t>(link)]) return false;
    seen[static_cast<std::size_t>(link)] = true;
    return true;
  };
  ScanReader reader(readable);
  // A data chain that runs into a record seen before shares it, and everything
  // after it, with another chain.
  auto markShared = [&](std::int64_t from) {
    if (!use) return;
    for (std::int64_t at = from; inFile(at) && !use->Shared[static_cast<std::size_t>(at)];) {
      use->Shared[static_cast<std::size_t>(at)] = true;
      const DsfRecord& r = reader.Read(at);
      if (IsDsfPadding(r)) break;
      at = codec.DecodeLink(r);
    }
  };
  std::vector<std::int64_t> dirs;
  if (follow(RootDirEntry.Record)) dirs.push_back(RootDirEntry.Record);
  std::vector<DsfRun> chain;
  while (!dirs.empty()) {
    std::int64_t current = dirs.back();
    dirs.pop_back();
    for (;;) {
      const DsfRecord r = reader.Read(current);
      // A lost record names nothing.
      if (IsDsfPadding(r)) break;
      for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
        const DsfDirEntry e = codec.DecodeSlot(r, slot);
        if (e.IsFree()) continue;
        if (!follow(e.Record)) {
          // A series whose header, or a DSDir whose chain, some other link
          // reaches: all of its records.
          if (inFile(e.Record)) markShared(e.Record);
          continue;
        }
        if (e.IsDirectory()) {
          dirs.push_back(e.Record);
          continue;
        }
        chain.clear();
        for (std::int64_t at = e.Record;;) {
          const DsfRecord& rec = reader.Read(at);
          if (IsDsfPadding(rec)) break;
          if (use && at == e.Record) {
            const std::int32_t x = codec.DecodeXLink(rec);
            if (x != 0) use->XLinks.insert(x);
          }
          const std::int64_t d = codec.DecodeLink(rec);
          if (!follow(d)) {
            if (inFile(d)) markShared(d);
            break;
          }
          if (use) AddToRuns(chain, static_cast<std::int32_t>(d));
          at = d;
        }
        if (use && !chain.empty()) use->Chains.insert_or_assign(e.Record, chain);
      }
      const std::int64_t next = codec.DecodeLink(r);
      if (!follow(next)) {
        if (inFile(next)) markShared(next);
        break;
      }
      current = next;
    }
  }
  return highest;
}

}  // namespace zk
