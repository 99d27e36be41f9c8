#include "data/dsf_write_batch.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/memory.h"
#include "platform/runtime_error.h"

namespace zk {

namespace {

// Records [First, First + Count), their images one after another at Bytes, from
// the batch's write number Write.
struct Segment {
  std::int64_t First;
  std::int64_t Count;
  std::size_t Write;
  const std::uint8_t* Bytes;
  std::int64_t End() const { return First + Count; }
};

// The part of s from record n on.
Segment From(const Segment& s, std::int64_t n) {
  Segment r = s;
  r.Bytes += static_cast<std::size_t>(n - s.First) * kDsfRecordSize;
  r.First = n;
  r.Count = s.End() - n;
  return r;
}

// Lays s over the segments (disjoint, by first record): where they overlap, the
// later write wins.
void Paint(std::map<std::int64_t, Segment>& m, const Segment& s) {
  const std::int64_t f = s.First, e = s.End();
  auto it = m.lower_bound(f);
  if (it != m.begin()) {
    auto p = std::prev(it);
    if (p->second.End() > f) {
      if (p->second.End() > e) m.emplace(e, From(p->second, e));
      p->second.Count = f - p->second.First;
    }
  }
  it = m.lower_bound(f);
  while (it != m.end() && it->first < e) {
    if (it->second.End() > e) {
      const Segment right = From(it->second, e);
      m.erase(it);
      m.emplace(e, right);
      break;
    }
    it = m.erase(it);
  }
  m.emplace(f, s);
}

// Waits for the disk. Afterwards every record freed so far is free there too.
void SyncDsfFile() {
  DsfFile.Flush();
  AttachedDsfFreeRecords().NoteSynced();
}

}  // namespace

DsfWriteBatch::DsfWriteBatch() : outer_(active_) {
  if (outer_) return;
  active_ = this;
  holding_ = true;
  header_ = DsfHeaderBuffer;
  recordsOnDisk_ = DsfRecordsOnDisk();
  fileBytes_ = DsfFileBytes();
  // Record 0 as written last, or as read by the attach.
  if (DsfIsAttached()) NoteDiskImage(0, DsfHeaderBuffer.Raw.data());
}

DsfWriteBatch::~DsfWriteBatch() {
  if (outer_) return;
  if (!done_) RestoreBeforeBatch();
  active_ = nullptr;
}

void DsfWriteBatch::Write() {
  if (outer_ || done_) return;
  done_ = true;
  try {
    WriteHeld();
  } catch (...) {
    RestoreBeforeBatch();
    throw;
  }
  ClearHeld();
  takenRuns_.clear();
  AttachedDsfFreeRecords().Free(freedByBatch_);
  freedByBatch_.clear();
  std::vector<std::function<void()>> actions;
  actions.swap(whenWritten_);
  for (const auto& a : actions) a();
}

void DsfWriteBatch::NoteDiskImage(std::int64_t n, const std::uint8_t* bytes) {
  if (!holding_ || diskImages_.count(n)) return;
  DsfRecord& r = diskImages_[n];
  std::memcpy(r.data(), bytes, kDsfRecordSize);
}

std::uint64_t DsfWriteBatch::FileSizeSeen() {
  if (!fileSizeSeen_) fileSizeSeen_ = DsfFile.Size();
  return *fileSizeSeen_;
}

void DsfWriteBatch::MarkHeld(std::int64_t first, std::int64_t count, bool on) {
  if (count <= 0) return;
  const auto last = static_cast<std::size_t>(first + count - 1) / 64;
  if (on && heldBits_.size() <= last) heldBits_.resize(last + 1, 0);
  for (std::int64_t k = first; k < first + count && static_cast<std::size_t>(k) / 64 < heldBits_.size();) {
    const auto word = static_cast<std::size_t>(k) / 64;
    const int bit = static_cast<int>(k % 64);
    const std::int64_t take = std::min<std::int64_t>(64 - bit, first + count - k);
    const std::uint64_t mask = (take == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << take) - 1)) << bit;
    if (on) heldBits_[word] |= mask;
    else heldBits_[word] &= ~mask;
    k += take;
  }
}

bool DsfWriteBatch::AnyHeld(std::int64_t first, std::int64_t count) const {
  for (std::int64_t k = first; k < first + count;) {
    const auto word = static_cast<std::size_t>(k) / 64;
    if (word >= heldBits_.size()) return false;
    const int bit = static_cast<int>(k % 64);
    const std::int64_t take = std::min<std::int64_t>(64 - bit, first + count - k);
    const std::uint64_t mask = (take == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << take) - 1)) << bit;
    if (heldBits_[word] & mask) return true;
    k += take;
  }
  return false;
}

void DsfWriteBatch::Hold(std::int32_t n, std::span<const DsfRecordPiece> pieces) {
  const std::size_t begin = heldPieces_.size();
  std::int64_t end = n;
  for (const DsfRecordPiece& p : pieces) {
    if (p.Lasting) {
      heldPieces_.push_back(p);
    } else {
      for (std::size_t k = 0; k < p.Count; ++k) {
        DsfRecord& copy = heldCopies_.emplace_back();
        std::memcpy(copy.data(), p.Bytes + k * kDsfRecordSize, kDsfRecordSize);
        heldPieces_.push_back({copy.data(), 1, true});
      }
    }
    end += static_cast<std::int64_t>(p.Count);
  }
  held_.push_back({n, begin, heldPieces_.size()});
  heldEnd_ = std::max(heldEnd_, end);
  MarkHeld(n, end - n, true);
}

void DsfWriteBatch::Overlay(std::int64_t n, std::int64_t count, std::uint8_t* out) const {
  if (!AnyHeld(n, count)) return;
  const std::int64_t end = n + count;
  for (const HeldWrite& w : held_) {
    std::int64_t at = w.First;
    for (std::size_t i = w.PieceBegin; i < w.PieceEnd && at < end; ++i) {
      const DsfRecordPiece& p = heldPieces_[i];
      const std::int64_t pEnd = at + static_cast<std::int64_t>(p.Count);
      const std::int64_t from = std::max(at, n), to = std::min(pEnd, end);
      if (from < to)
        std::memcpy(out + static_cast<std::size_t>(from - n) * kDsfRecordSize,
                    p.Bytes + static_cast<std::size_t>(from - at) * kDsfRecordSize,
                    static_cast<std::size_t>(to - from) * kDsfRecordSize);
      at = pEnd;
    }
  }
}

void DsfWriteBatch::ClearHeld() {
  holding_ = false;
  fileSizeSeen_.reset();
  diskImages_.clear();
  keptInBatch_.clear();
  held_.clear();
  heldPieces_.clear();
  heldCopies_.clear();
  heldBits_.clear();
  heldEnd_ = 0;
}

// The state in memory as the outermost batch found it, where the file is as it
// was too.
void DsfWriteBatch::RestoreBeforeBatch() {
  ClearHeld();
  DsfHeaderBuffer = header_;
  if (fileAsFound_) {
    RestoreDsfFileSize(recordsOnDisk_, fileBytes_);
    AttachedDsfFreeRecords().GiveBack(takenRuns_);
  } else {
    // What the batch could not put back stays: the records it appended stay in
    // the file and are counted (a header may name them), and which records are
    // free is learnt from the file again at the next allocation.
    std::uint64_t size = std::max(fileBytes_, static_cast<std::uint64_t>(heldEndWritten_) * kDsfRecordSize);
    try {
      size = DsfFile.Size();
    } catch (const RunTimeError&) {
    }
    const auto records = static_cast<std::int64_t>(size / kDsfRecordSize);
    RestoreDsfFileSize(records, size);
    DsfHeaderBuffer.RecordCount =
        static_cast<std::int32_t>(std::max<std::int64_t>(DsfHeaderBuffer.RecordCount, records));
    SetDsfLinksChecked(false);
  }
  takenRuns_.clear();
  freedByBatch_.clear();
  whenWritten_.clear();
  // The kept directory records followed the held writes.
  ForgetDsfDirRecords();
}

// Puts back what the batch wrote: the old images of the records that links reach
// (record 0, headers, directory records) in reverse order, then those of the
// free records it took, then the old length (and the bytes of a partial last
// record, which an append wrote over). undo holds the free records' images first,
// `unreached` of them. Best effort: the error that got here is what the user hears
// of. While a linked record may still name what the batch wrote (its undo failed),
// nothing of that is put back or cut off: the file stays longer, every series old
// or new. Returns whether the file is as the batch found it.
bool DsfWriteBatch::PutBack(const std::vector<Undo>& undo, std::size_t unreached, bool appended,
                            std::uint64_t oldSize, std::int64_t oldRecords, const std::string& tail) {
  auto put = [&](const Undo& u) {
    try {
      DsfFile.WriteAt(static_cast<std::uint64_t>(u.First) * kDsfRecordSize, undoBytes_.get() + u.At,
                      static_cast<std::size_t>(u.Count) * kDsfRecordSize);
      return true;
    } catch (const RunTimeError&) {
      return false;
    }
  };
  bool ok = true;
  for (std::size_t i = undo.size(); i > unreached; --i) ok = put(undo[i - 1]) && ok;
  if (!ok) return false;
  // The old links reach the disk before the records the new ones named are
  // put back or cut off.
  if (undo.size() > unreached) {
    try {
      SyncDsfFile();
    } catch (const RunTimeError&) {
      return false;
    }
  }
  for (std::size_t i = std::min(unreached, undo.size()); i > 0; --i) ok = put(undo[i - 1]) && ok;
  if (!ok) return false;
  if (!appended) return true;
  try {
    DsfFile.Truncate(oldSize);
    if (!tail.empty()) DsfFile.WriteAt(static_cast<std::uint64_t>(oldRecords) * kDsfRecordSize, tail.data(), tail.size());
  } catch (const RunTimeError&) {
    return false;
  }
  return true;
}

void DsfWriteBatch::WriteHeld() {
  if (held_.empty()) return;
  ForgetDsfRecordsAhead();
  // The appended records: each one's last image, padding where none was written.
  const std::int64_t start = DsfRecordsOnDisk();
  std::vector<const std::uint8_t*> last(static_cast<std::size_t>(std::max<std::int64_t>(heldEnd_ - start, 0)),
                                        kDsfPaddingRecord.data());
  // The records there before, each with its last image.
  std::map<std::int64_t, Segment> painted;
  for (std::size_t w = 0; w < held_.size(); ++w) {
    std::int64_t at = held_[w].First;
    for (std::size_t i = held_[w].PieceBegin; i < held_[w].PieceEnd; ++i) {
      const DsfRecordPiece& p = heldPieces_[i];
      const auto count = static_cast<std::int64_t>(p.Count);
      const std::int64_t inFile = std::clamp<std::int64_t>(start - at, 0, count);
      if (inFile > 0) Paint(painted, {at, inFile, w, p.Bytes});
      for (std::int64_t k = inFile; k < count; ++k)
        last[static_cast<std::size_t>(at + k - start)] = p.Bytes + static_cast<std::size_t>(k) * kDsfRecordSize;
      at += count;
    }
  }
  // Free records taken for new chains (nothing reaches them yet), in record order;
  // then record 0 and the records that links reach, one by one, in the order of
  // their last writes.
  std::vector<DsfRun> taken = takenRuns_;
  std::sort(taken.begin(), taken.end(), [](const DsfRun& a, const DsfRun& b) { return a.First < b.First; });
  std::vector<Segment> unreached, singles;
  for (const auto& [first, seg] : painted) {
    std::int64_t at = seg.First;
    while (at < seg.End()) {
      auto it = std::upper_bound(taken.begin(), taken.end(), at,
                                 [](std::int64_t v, const DsfRun& r) { return v < r.First; });
      if (it != taken.begin() && at < std::prev(it)->First + std::prev(it)->Count) {
        const std::int64_t end = std::min<std::int64_t>(seg.End(), std::prev(it)->First + std::prev(it)->Count);
        unreached.push_back(From(seg, at));
        unreached.back().Count = end - at;
        at = end;
        continue;
      }
      const std::int64_t end = std::min<std::int64_t>(seg.End(), it == taken.end() ? seg.End() : it->First);
      for (; at < end; ++at) {
        singles.push_back(From(seg, at));
        singles.back().Count = 1;
      }
    }
  }
  std::stable_sort(singles.begin(), singles.end(), [](const Segment& a, const Segment& b) {
    if ((a.First == 0) != (b.First == 0)) return a.First == 0;
    return a.Write < b.Write;
  });

  // What the file holds where the batch writes, read before anything is written.
  std::vector<Undo> undo;
  std::size_t bytes = 0;
  for (const Segment& s : unreached) bytes += static_cast<std::size_t>(s.Count) * kDsfRecordSize;
  // Filled by the reads below: a fresh block, made writable in one call.
  const std::size_t undoSize = bytes + singles.size() * kDsfRecordSize;
  undoBytes_.reset(new std::uint8_t[undoSize]);
  PrefaultForWriting(undoBytes_.get(), undoSize);
  std::size_t used = 0;
  // Unreached segments that follow on go out, and are read, in one transfer.
  struct Run {
    std::size_t Begin, End;  // in unreached
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < unreached.size();) {
    std::size_t j = i + 1;
    while (j < unreached.size() && unreached[j].First == unreached[j - 1].End()) ++j;
    runs.push_back({i, j});
    i = j;
  }
  for (const Run& r : runs) {
    const std::int64_t count = unreached[r.End - 1].End() - unreached[r.Begin].First;
    undo.push_back({unreached[r.Begin].First, count, used});
    DsfFile.ReadAt(static_cast<std::uint64_t>(unreached[r.Begin].First) * kDsfRecordSize, undoBytes_.get() + used,
                   static_cast<std::size_t>(count) * kDsfRecordSize);
    used += static_cast<std::size_t>(count) * kDsfRecordSize;
  }
  for (const Segment& s : singles) {
    undo.push_back({s.First, 1, used});
    if (const auto it = diskImages_.find(s.First); it != diskImages_.end())
      std::memcpy(undoBytes_.get() + used, it->second.data(), kDsfRecordSize);
    else
      DsfFile.ReadAt(static_cast<std::uint64_t>(s.First) * kDsfRecordSize, undoBytes_.get() + used, kDsfRecordSize);
    used += kDsfRecordSize;
  }
  const std::uint64_t oldSize = DsfFileBytes();
  std::string tail;
  if (oldSize > static_cast<std::uint64_t>(start) * kDsfRecordSize) {
    tail.resize(static_cast<std::size_t>(oldSize - static_cast<std::uint64_t>(start) * kDsfRecordSize));
    DsfFile.ReadAt(static_cast<std::uint64_t>(start) * kDsfRecordSize, tail.data(), tail.size());
  }

  bool appended = false;
  std::size_t touched = 0;  // undo entries whose records may have changed
  try {
    // Records that saves before freed, whose switches may not be on the disk yet:
    // a power loss could still find them linked, so those switches go first.
    if (AttachedDsfFreeRecords().AnyUnsynced(takenRuns_)) SyncDsfFile();
    std::vector<BinaryFile::Piece> pieces;
    auto add = [&pieces](const std::uint8_t* b, std::size_t n) {
      if (!pieces.empty() && static_cast<const std::uint8_t*>(pieces.back().Data) + pieces.back().Size == b)
        pieces.back().Size += n;
      else
        pieces.push_back({b, n});
    };
    if (!last.empty()) {
      for (const std::uint8_t* b : last) {
        if (b == kDsfPaddingRecord.data())
          pieces.push_back({b, kDsfRecordSize});
        else
          add(b, kDsfRecordSize);
      }
      appended = true;
      heldEndWritten_ = start + static_cast<std::int64_t>(last.size());
      DsfFile.WriteGatheredAt(static_cast<std::uint64_t>(start) * kDsfRecordSize, pieces);
      NoteDsfRecordsWritten(start, static_cast<std::int64_t>(last.size()));
    }
    for (const Run& r : runs) {
      pieces.clear();
      for (std::size_t i = r.Begin; i < r.End; ++i)
        add(unreached[i].Bytes, static_cast<std::size_t>(unreached[i].Count) * kDsfRecordSize);
      touched = static_cast<std::size_t>(&r - runs.data()) + 1;
      DsfFile.WriteGatheredAt(static_cast<std::uint64_t>(unreached[r.Begin].First) * kDsfRecordSize, pieces);
    }
    // What the links will name is on the disk before any of them changes.
    if ((appended || !runs.empty()) && !singles.empty()) SyncDsfFile();
    // Record 0 and the links, each a single record, and only where it changes.
    for (std::size_t i = 0; i < singles.size(); ++i) {
      const Undo& u = undo[runs.size() + i];
      touched = runs.size() + i + 1;
      if (std::memcmp(singles[i].Bytes, undoBytes_.get() + u.At, kDsfRecordSize) == 0) continue;
      DsfFile.WriteAt(static_cast<std::uint64_t>(u.First) * kDsfRecordSize, singles[i].Bytes, kDsfRecordSize);
    }
  } catch (const RunTimeError&) {
    undo.resize(touched);
    fileAsFound_ = PutBack(undo, runs.size(), appended, oldSize, start, tail);
    throw;
  }
}

bool DsfWritesHeld() { return DsfWriteBatch::Holding() != nullptr; }

void WhenDsfWritten(std::function<void()> action) {
  if (DsfWriteBatch* batch = DsfWriteBatch::Active())
    batch->WhenWritten(std::move(action));
  else
    action();
}

}  // namespace zk
