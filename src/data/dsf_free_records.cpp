/*
 * Tracks the records of the attached DSF that no link reaches, kept as a sorted map of runs (first
 * -> count) in one shared instance, and hands them out before any record is appended.
 * CheckDsfWritable runs the link scan at the first allocation after an attach and passes its
 * findings to Learn. The allocators then take records through Take, TakeSeries or TakeOne and
 * report each taken run to the active batch through Took. Replaced or erased chains come back
 * through Free, deferred until their batch is written. Alongside the runs it keeps the ranges
 * freed since the last sync, each series' chain and the records that X links name.
 */
#include "data/dsf_free_records.h"

#include <algorithm>

#include "data/dsf_records.h"
#include "data/dsf_write_batch.h"
#include "data/report.h"

namespace zk {

// Clears everything the scan learnt but keeps linksChecked_; shrink_to_fit releases the memory of
// the shared_ bitmap.
void DsfFreeRecords::Forget() {
  known_ = false;
  runs_.clear();
  unsynced_.clear();
  count_ = 0;
  shared_.clear();
  shared_.shrink_to_fit();
  anyShared_ = false;
  chains_.clear();
  xNamed_.clear();
}

void DsfFreeRecords::SetLinksChecked(bool checked) {
  linksChecked_ = checked;
  // Forget clears known_ as well, so the assignment below must come after it.
  Forget();
  // A new DSF: everything in it is reached, nothing is free.
  known_ = checked;
}

// Records 0 and 1 are never free, so the scan starts at 2 and joins each maximal stretch of
// unreached records into one run. Example: reached = [T,T,T,F,F,T,F] with end 7 gives the runs
// {3:2} and {6:1}, so Count() is 3.
void DsfFreeRecords::Learn(DsfRecordUse&& use, std::int64_t end) {
  Forget();
  const std::vector<bool>& reached = use.Reached;
  // Records past the end of the scan's bitmap are never made free.
  end = std::min<std::int64_t>(static_cast<std::int64_t>(reached.size()), end);
  for (std::int64_t n = 2; n < end;) {
    if (reached[static_cast<std::size_t>(n)]) {
      ++n;
      continue;
    }
    std::int64_t m = n + 1;
    while (m < end && !reached[static_cast<std::size_t>(m)]) ++m;
    AddRun(static_cast<std::int32_t>(n), static_cast<std::int32_t>(m - n));
    n = m;
  }
  shared_ = std::move(use.Shared);
  // anyShared_ lets IsShared skip the bitmap entirely when no record is shared.
  anyShared_ = std::find(shared_.begin(), shared_.end(), true) != shared_.end();
  chains_ = std::move(use.Chains);
  xNamed_ = std::move(use.XLinks);
  known_ = true;
  // The scan read the file as it is, which may be ahead of the disk: the last
  // run's switches need not have reached it.
  unsynced_ = runs_;
}

// Unlike AddRun, this joins ranges that overlap or merely touch, because a range freed again may
// already be listed. Example: unsynced_ {10:5} plus (13,4): the previous range ends at 15 >= 13,
// so the result is {10:7}.
void DsfFreeRecords::AddUnsynced(std::int32_t first, std::int32_t count) {
  auto next = unsynced_.lower_bound(first);
  if (next != unsynced_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second >= first) {
      const std::int32_t end = std::max(prev->first + prev->second, first + count);
      first = prev->first;
      count = end - first;
      unsynced_.erase(prev);
    }
  }
  // Absorbs every later range that starts at or before the new end, which may make the range
  // longer still.
  while (next != unsynced_.end() && next->first <= first + count) {
    count = std::max(first + count, next->first + next->second) - first;
    next = unsynced_.erase(next);
  }
  unsynced_.emplace(first, count);
}

bool DsfFreeRecords::AnyUnsynced(std::span<const DsfRun> runs) const {
  for (const DsfRun& r : runs) {
    // upper_bound on the run's last record finds the last range that starts at or before it; they
    // overlap if that range ends past r.First. Example: {10:7} against the run {16,3} gives 17 >
    // 16, so true.
    auto it = unsynced_.upper_bound(r.First + r.Count - 1);
    if (it != unsynced_.begin() && std::prev(it)->first + std::prev(it)->second > r.First) return true;
  }
  return false;
}

// Joins only exact neighbours, since the range must share no record with existing runs. Example:
// runs {3:2, 8:1} plus (5,3) gives 3:5, then 8 == 3 + 5 gives 3:6.
void DsfFreeRecords::AddRun(std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  count_ += count;
  auto next = runs_.lower_bound(first);
  if (next != runs_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == first) {
      first = prev->first;
      count += prev->second;
      runs_.erase(prev);
    }
  }
  if (next != runs_.end() && next->first == first + count) {
    count += next->second;
    runs_.erase(next);
  }
  runs_.emplace(first, count);
}

bool DsfFreeRecords::IsShared(std::int64_t n) const {
  // Records past the bitmap, which were appended after the scan, count as not shared.
  return anyShared_ && static_cast<std::size_t>(n) < shared_.size() && shared_[static_cast<std::size_t>(n)];
}

void DsfFreeRecords::Free(std::vector<DsfRun>& runs) {
  if (!known_) return;
  std::sort(runs.begin(), runs.end(), [](const DsfRun& a, const DsfRun& b) { return a.First < b.First; });
  // done also skips the overlapping parts of runs that were already handled, so no record is
  // counted twice.
  std::int64_t done = 2;  // records below are handled (or never freed)
  for (const DsfRun& run : runs) {
    std::int64_t at = std::max<std::int64_t>(run.First, done);
    // Records at or past RecordCount() are never freed.
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{run.First} + run.Count, RecordCount());
    done = std::max(done, end);
    while (at < end) {
      auto it = runs_.upper_bound(static_cast<std::int32_t>(at));
      // If at lies inside a free run, it jumps to that run's end rather than adding the records
      // again.
      if (it != runs_.begin() && std::prev(it)->first + std::prev(it)->second > at) {
        at = std::prev(it)->first + std::prev(it)->second;
        continue;
      }
      // Only the gap up to the next free run is added here. Example: runs_ {5:3} and freeing
      // {4,6}: 4:1 is added, joining 5:3 into 4:4; then at jumps to 8, and 8:2 gives 4:6.
      const std::int64_t stop = it == runs_.end() ? end : std::min<std::int64_t>(end, it->first);
      while (at < stop) {
        if (IsShared(at)) {
          ++at;
          continue;
        }
        std::int64_t m = at + 1;
        while (m < stop && !IsShared(m)) ++m;
        AddRun(static_cast<std::int32_t>(at), static_cast<std::int32_t>(m - at));
        AddUnsynced(static_cast<std::int32_t>(at), static_cast<std::int32_t>(m - at));
        at = m;
      }
    }
  }
}

// Takes the first k records of the run and puts the rest back as a new run; k must not exceed the
// run's count.
void DsfFreeRecords::TakeFromRun(std::map<std::int32_t, std::int32_t>::iterator it, std::int32_t k,
                                 std::vector<DsfRun>& runs) {
  const std::int32_t first = it->first, count = it->second;
  runs_.erase(it);
  if (count > k) runs_.emplace(first + k, count - k);
  count_ -= k;
  runs.push_back({first, k});
}

std::int32_t DsfFreeRecords::Take(std::int32_t n, std::vector<DsfRun>& runs) {
  std::int32_t left = n;
  if (!known_ || count_ == 0 || left <= 0) return 0;
  // First fit in order of record number. Example: runs {3:2, 9:4} and n = 3 takes {9,3} and leaves
  // {12:1}.
  auto fit = std::find_if(runs_.begin(), runs_.end(), [&](const auto& r) { return r.second >= left; });
  if (fit != runs_.end()) {
    TakeFromRun(fit, left, runs);
    return n;
  }
  // With no run long enough, it drains runs from the lowest. With n = 7 it takes {3,2} and {9,4}
  // and returns 6, and the caller appends the missing record.
  while (left > 0 && !runs_.empty()) {
    const std::int32_t k = std::min(left, runs_.begin()->second);
    TakeFromRun(runs_.begin(), k, runs);
    left -= k;
  }
  return n - left;
}

// Splits the run around r. Example: {10:5} with r = 12 leaves {10:2} and {13:2}.
void DsfFreeRecords::TakeRecord(std::map<std::int32_t, std::int32_t>::iterator it, std::int32_t r) {
  const std::int32_t first = it->first, count = it->second;
  runs_.erase(it);
  if (r > first) runs_.emplace(first, r - first);
  if (first + count > r + 1) runs_.emplace(r + 1, first + count - r - 1);
  --count_;
}

bool DsfFreeRecords::TakeSeries(std::int32_t n, const std::function<bool(std::int32_t)>& mayBeHeader,
                                std::int32_t& header, std::vector<DsfRun>& runs) {
  if (!known_ || n < 1) return false;
  for (auto it = runs_.begin(); it != runs_.end(); ++it) {
    // Only the run's first record is tested as the header, and the run must hold n + 1 records.
    if (it->second < n + 1 || !mayBeHeader(it->first)) continue;
    header = it->first;
    std::vector<DsfRun> taken;
    // taken is scratch: the caller gets only the data run {header + 1, n}, and the header comes
    // back through the header argument.
    TakeFromRun(it, n + 1, taken);
    runs.push_back({header + 1, n});
    return true;
  }
  return false;
}

bool DsfFreeRecords::TakeOne(const std::function<bool(std::int32_t)>& may, std::int32_t& record) {
  if (!known_) return false;
  auto best = runs_.end();
  std::int32_t bestRecord = 0;
  for (auto it = runs_.begin(); it != runs_.end(); ++it) {
    // Only runs shorter than the current best are searched, so on equal lengths the lower run
    // wins.
    if (best != runs_.end() && it->second >= best->second) continue;
    // Few records are ever refused: the first allowed one is near the start.
    for (std::int32_t r = it->first; r < it->first + it->second; ++r)
      if (may(r)) {
        best = it;
        bestRecord = r;
        break;
      }
    // A run of one cannot be beaten, so the search stops there.
    if (best != runs_.end() && best->second == 1) break;
  }
  if (best == runs_.end()) return false;
  record = bestRecord;
  TakeRecord(best, bestRecord);
  return true;
}

void DsfFreeRecords::GiveBack(std::span<const DsfRun> runs) {
  for (const DsfRun& r : runs) AddRun(r.First, r.Count);
}

const std::vector<DsfRun>* DsfFreeRecords::Chain(std::int32_t headerRecord) const {
  if (!known_) return nullptr;
  const auto it = chains_.find(headerRecord);
  // The pointer points into chains_, so it holds only until that entry is replaced or erased.
  return it == chains_.end() ? nullptr : &it->second;
}

void DsfFreeRecords::NoteChain(std::int32_t headerRecord, std::vector<DsfRun> runs) {
  if (known_) chains_.insert_or_assign(headerRecord, std::move(runs));
}

DsfFreeRecords& AttachedDsfFreeRecords() {
  static DsfFreeRecords records;
  return records;
}

bool CheckDsfWritable(std::int64_t need) {
  if (!DsfIsAttached()) return true;
  if (DsfReadOnly) {
    ErrorFlag = true;
    ReportWarning(kDsfReadOnlyMessage);
    return false;
  }
  // Another program that appended records would have them overwritten by ours.
  if (DsfFileSizeAtCommandStart() / kDsfRecordSize > static_cast<std::uint64_t>(RecordCount())) {
    ErrorFlag = true;
    ReportWarning(kDsfChangedMessage);
    return false;
  }
  DsfFreeRecords& free = AttachedDsfFreeRecords();
  // The scan finds the free records too, but only from the file as it is: with
  // writes held, a chain about to be replaced would look free already.
  const DsfWriteBatch* batch = DsfWriteBatch::Holding();
  const bool nothingHeld = !batch || !batch->HoldsWrites();
  // With writes held, the scan still checks links but collects nothing, since the free records it
  // found would include chains that are about to be replaced.
  if (need > 0 && (!free.LinksChecked() || (!free.Known() && nothingHeld))) {
    bool beyond = false;
    const bool collect = nothingHeld;
    DsfRecordUse use;
    ScanDsfLinksPast(RecordCount(), RecordCount(), beyond, collect ? &use : nullptr);
    if (beyond) {
      // The records allocated next would be taken for what those links name.
      // Writes that allocate nothing (erasing the damaged entries) stay allowed;
      // the scan runs again at the next allocation.
      ReportDsfDamage();
      return false;
    }
    free.MarkLinksChecked();
    if (collect) free.Learn(std::move(use), RecordCount());
  }
  // The records to append are the need minus the free records. Example: a need of 10 with 4 free
  // gives 6; a need of 3 with 4 free gives 0.
  const std::int64_t appended = need - std::min(std::max<std::int64_t>(need, 0), (free.Known() ? free.Count() : 0));
  if (need < 0 || static_cast<std::int64_t>(RecordCount()) + appended > ActiveDsfCodec().MaxRecordCount()) {
    ErrorFlag = true;
    ReportWarning(kDsfFullMessage);
    return false;
  }
  return true;
}

void SetDsfLinksChecked(bool checked) { AttachedDsfFreeRecords().SetLinksChecked(checked); }

std::int32_t AllocateDsfRecords(std::int32_t n) {
  const std::int32_t first = DsfHeaderBuffer.RecordCount;
  // The sum is formed in 64 bits and then narrowed; only the count in the header buffer moves.
  DsfHeaderBuffer.RecordCount = static_cast<std::int32_t>(static_cast<std::int64_t>(first) + n);
  return first;
}

namespace {

// Free records that a batch takes are given back when it fails.
void Took(std::span<const DsfRun> runs) {
  // Outside a batch nothing is recorded, so the records cannot be given back.
  if (DsfWriteBatch* batch = DsfWriteBatch::Active())
    for (const DsfRun& r : runs) batch->TookFree(r);
}

}  // namespace

void AllocateDsfDataRecords(std::int32_t n, std::vector<DsfRun>& runs) {
  runs.clear();
  const std::int32_t taken = AttachedDsfFreeRecords().Take(n, runs);
  Took(runs);
  const std::int32_t left = n - taken;
  // Whatever the free runs lack is appended as one run at the end of the chain.
  if (left > 0) runs.push_back({AllocateDsfRecords(left), left});
}

std::int32_t AllocateDsfSeriesRecords(std::int32_t n, const std::unordered_set<std::int32_t>& named,
                                      std::vector<DsfRun>& runs) {
  DsfFreeRecords& free = AttachedDsfFreeRecords();
  // A record is rejected as a header if a loaded column or a stored X link names it.
  const auto mayBeHeader = [&](std::int32_t r) { return !named.count(r) && !free.XNamed(r); };
  runs.clear();
  std::int32_t header = 0;
  if (free.TakeSeries(n, mayBeHeader, header, runs)) {
    const DsfRun all{header, n + 1};
    // The batch is given the whole run, header included, even though the runs argument holds only
    // the data records.
    Took({&all, 1});
    return header;
  }
  // The header is removed from the free runs before the data records are taken, so the two can
  // never get the same record.
  if (free.TakeOne(mayBeHeader, header)) {
    const DsfRun one{header, 1};
    Took({&one, 1});
  } else {
    header = AllocateDsfRecords(1);
  }
  AllocateDsfDataRecords(n, runs);
  return header;
}

std::int32_t AllocateDsfDirRecord() {
  std::int32_t record = 0;
  // A directory record may be any free record, so every candidate is allowed.
  if (!AttachedDsfFreeRecords().TakeOne([](std::int32_t) { return true; }, record)) return AllocateDsfRecords(1);
  const DsfRun one{record, 1};
  Took({&one, 1});
  return record;
}

void FreeDsfRecordsWhenWritten(std::span<const DsfRun> runs) {
  if (DsfWriteBatch* batch = DsfWriteBatch::Active()) {
    batch->FreeWhenWritten(runs);
    return;
  }
  // Free sorts the runs it is given, so the caller's span is copied first.
  std::vector<DsfRun> now(runs.begin(), runs.end());
  AttachedDsfFreeRecords().Free(now);
}

void FreeDsfSeriesWhenWritten(std::int32_t headerRecord, std::span<const DsfRun> chain) {
  std::vector<DsfRun> runs(chain.begin(), chain.end());
  // The header is freed as a one-record run together with its chain.
  runs.push_back({headerRecord, 1});
  WhenDsfWritten([headerRecord, runs = std::move(runs)]() mutable {
    DsfFreeRecords& free = AttachedDsfFreeRecords();
    // The chain is forgotten before its records are freed, once the batch that unlinks it has been
    // written.
    free.ForgetChain(headerRecord);
    free.Free(runs);
  });
}

void NoteDsfXLink(std::int32_t record) { AttachedDsfFreeRecords().NoteXLink(record); }

const std::vector<DsfRun>* KnownDsfChain(std::int32_t headerRecord) {
  return AttachedDsfFreeRecords().Chain(headerRecord);
}

void NoteDsfChainWhenWritten(std::int32_t headerRecord, std::span<const DsfRun> runs) {
  // When the callback runs, NoteChain ignores the chain if the free records are no longer known.
  WhenDsfWritten([headerRecord, chain = std::vector<DsfRun>(runs.begin(), runs.end())]() mutable {
    AttachedDsfFreeRecords().NoteChain(headerRecord, std::move(chain));
  });
}

}  // namespace zk
