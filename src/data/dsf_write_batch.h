// The write batch: a save holds its writes and sends them out when it is done,
// each record once with its last image, in an order that neither a kill nor a
// power loss at any moment can tear:
//   1. the records appended at the end of the file, in a few large transfers;
//   2. the free records taken for new chains, in runs;
//   then a sync (fdatasync), so that all of it is on the disk before
//   3. record 0;
//   4. the records that make the new ones reachable (series headers, directory
//      records), each a single record write, in the order of their last writes.
// Nothing that a link reaches changes before step 4, and each write of step 4
// switches whole series. The records it unlinks are free once it is written, but
// are written again only after a sync has put step 4 on the disk: a batch that
// takes one syncs before step 1 (a batch that needs none of them, and one that
// only changes links, syncs less). The first batch after an attach takes the
// free records that the scan found, which the last run's switches may not have
// put on the disk, so it syncs first too. The appends of step 1 come before anything in the file
// changes, so where the file system writes in place a full disk stops a batch
// before it has changed a byte. Whatever write fails, what went out is put back
// (the images taken before writing), the file is cut back to its old length, the
// state in memory is as before the batch, and the RunTimeError goes on. Where the
// putting back fails too (a disk that stays full), the file keeps what it cannot
// lose: it stays longer, each series old or new, and memory follows the file. While
// writes are held, reads see them, and the file's size counts them.
// Batches nest: an inner one is part of the outermost, which alone writes and
// owns everything held; it is freed with the batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/dsf_format.h"
#include "data/dsf_free_records.h"
#include "data/dsf_records.h"

namespace zk {

class DsfWriteBatch {
 public:
  DsfWriteBatch();
  // Without Write (an exception, or an early return): what is held is dropped and
  // the state in memory is as before the batch; the file was not touched.
  ~DsfWriteBatch();
  DsfWriteBatch(const DsfWriteBatch&) = delete;
  DsfWriteBatch& operator=(const DsfWriteBatch&) = delete;
  // Writes what is held (outermost batch only), then frees what it replaced and
  // runs the WhenDsfWritten actions. Throws RunTimeError after putting back.
  void Write();

  // The outermost batch, from its start to its end (null outside a batch).
  static DsfWriteBatch* Active() { return active_; }
  // The same while it still holds its writes (until Write).
  static DsfWriteBatch* Holding() { return active_ && active_->holding_ ? active_ : nullptr; }

  // ---- for the record layer (dsf_records.cpp) ----
  void Hold(std::int32_t n, std::span<const DsfRecordPiece> pieces);
  // Lays the held writes over records [n, n + count) as read from the file.
  void Overlay(std::int64_t n, std::int64_t count, std::uint8_t* out) const;
  bool HoldsWrites() const { return !held_.empty(); }
  // One past the highest record held.
  std::int64_t HeldEnd() const { return heldEnd_; }
  // The file's size when the batch first looked: it does not change here while the
  // batch holds its writes.
  std::uint64_t FileSizeSeen();
  // Record n as the file holds it (read, or kept from before the batch), so that
  // the undo need not read it again. The first image noted counts.
  void NoteDiskImage(std::int64_t n, const std::uint8_t* bytes);
  // A directory record kept since the batch began: its kept image may hold the
  // batch's writes.
  void NoteKept(std::int64_t n) { keptInBatch_.insert(n); }
  bool KeptInBatch(std::int64_t n) const { return keptInBatch_.count(n) != 0; }
  // Is this the first write whose lasting pieces point into the source's memory?
  // A second one must be written from a copy, since the held pieces point there.
  bool FirstWriteFrom(const void* source) { return lastingSources_.insert(source).second; }

  // ---- for the allocation (dsf_free_records.cpp) ----
  // Free records that the batch took: given back when it fails.
  void TookFree(const DsfRun& run) { takenRuns_.push_back(run); }
  // Records the batch replaces: free once it is written.
  void FreeWhenWritten(std::span<const DsfRun> runs) { freedByBatch_.insert(freedByBatch_.end(), runs.begin(), runs.end()); }
  void WhenWritten(std::function<void()> action) { whenWritten_.push_back(std::move(action)); }

 private:
  // Each write's pieces in order; pieces that may change before the flush point
  // at copies.
  struct HeldWrite {
    std::int32_t First;
    std::size_t PieceBegin, PieceEnd;  // in heldPieces_
  };
  // Records as the file held them before the batch wrote them: Count records at At
  // of the bytes kept.
  struct Undo {
    std::int64_t First;
    std::int64_t Count;
    std::size_t At;
  };

  void MarkHeld(std::int64_t first, std::int64_t count, bool on);
  bool AnyHeld(std::int64_t first, std::int64_t count) const;
  void ClearHeld();
  void RestoreBeforeBatch();
  void WriteHeld();
  bool PutBack(const std::vector<Undo>& undo, std::size_t unreached, bool appended, std::uint64_t oldSize,
               std::int64_t oldRecords, const std::string& tail);

  static inline DsfWriteBatch* active_ = nullptr;

  DsfWriteBatch* outer_;  // the outermost batch, when this one is inside it
  bool done_ = false;
  bool holding_ = false;
  // False when a failed write-out could not put everything back.
  bool fileAsFound_ = true;
  // One past the last record the appends reached.
  std::int64_t heldEndWritten_ = 0;

  std::vector<HeldWrite> held_;
  std::vector<DsfRecordPiece> heldPieces_;
  std::deque<DsfRecord> heldCopies_;
  std::int64_t heldEnd_ = 0;
  // The records that held writes cover, so that a read of others (most reads while
  // a batch of many saves holds its writes) skips the overlay.
  std::vector<std::uint64_t> heldBits_;
  std::optional<std::uint64_t> fileSizeSeen_;

  // The state to go back to when the batch fails.
  DsfHeader header_;
  std::int64_t recordsOnDisk_ = 0;
  std::uint64_t fileBytes_ = 0;
  std::vector<DsfRun> takenRuns_;
  std::vector<DsfRun> freedByBatch_;
  std::vector<std::function<void()>> whenWritten_;
  std::unordered_map<std::int64_t, DsfRecord> diskImages_;
  std::unordered_set<std::int64_t> keptInBatch_;
  std::unordered_set<const void*> lastingSources_;
  // What the file holds where the write-out writes, read before it writes.
  std::unique_ptr<std::uint8_t[]> undoBytes_;
};

bool DsfWritesHeld();
// Runs the action when the outermost batch has been written (at once outside a
// batch); a batch that fails or is dropped never runs it.
void WhenDsfWritten(std::function<void()> action);

}  // namespace zk
