// Allocation of records in the attached DSF, and the records no link reaches.
//
// - AllocateDsfRecords(n) hands out numbers from RecordCount() on and advances it
//   in memory; an operation first asks CheckDsfWritable(need), which refuses a
//   read-only or locked DSF, one that another program has grown, and one that
//   would pass the generation's record limit ("DSF full"), writing nothing. It
//   writes its new records first, then the slot or link that makes them reachable,
//   and WriteDSFHeader() last, so a failure midway never leaves a link to an
//   unwritten record (a batch sends record 0 before the links; dsf_write_batch.h).
// - Free records: a record that no link reaches looks like any other (the format
//   has no mark for it). The first allocation after an attach walks every link from
//   the root and finds them (dsf_link_scan.h); the chains that saves replace, the
//   header and chain of an erased series and the records of a removed DSDir are
//   added as they go, once the batch that unlinks them is written (so no walk that
//   is still open meets them again). Every allocation takes free records first
//   and appends only what they lack. A record that an X link or a loaded column
//   may still name never becomes another series' header: it serves as a data or
//   directory record only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/dsf_format.h"
#include "data/dsf_link_scan.h"

namespace zk {

// What is known of the records of the attached DSF that no link reaches.
class DsfFreeRecords {
 public:
  // Nothing known: the scan is still to run.
  void Forget();
  // checked: the scan need not run (a new DSF, which has no free records), else
  // it runs at the first allocation; either way nothing is free.
  void SetLinksChecked(bool checked);
  bool LinksChecked() const { return linksChecked_; }
  // The scan has run, whether or not it learnt the free records.
  void MarkLinksChecked() { linksChecked_ = true; }
  // Are the free records known?
  bool Known() const { return known_; }
  // What the scan found: the records 2..end-1 that no link reaches are free.
  void Learn(DsfRecordUse&& use, std::int64_t end);
  std::int64_t Count() const { return count_; }
  // Up to n records for a chain, in chain order, added to runs: the lowest free run
  // that holds them all, else the free runs from the lowest on. Returns how many.
  std::int32_t Take(std::int32_t n, std::vector<DsfRun>& runs);
  // A series' header and its n data records after it: the first record of the
  // lowest free run of n + 1 that may be a header. False when there is none.
  bool TakeSeries(std::int32_t n, const std::function<bool(std::int32_t)>& mayBeHeader, std::int32_t& header,
                  std::vector<DsfRun>& runs);
  // One record (a header, a directory record) that `may` allows, from the
  // smallest free run that has one, so that long runs stay whole for chains.
  // False when there is none.
  bool TakeOne(const std::function<bool(std::int32_t)>& may, std::int32_t& record);
  // Records that a stored X link names: no other series' header while it may.
  bool XNamed(std::int32_t record) const { return xNamed_.count(record) != 0; }
  void NoteXLink(std::int32_t record) {
    if (record != 0) xNamed_.insert(record);
  }
  // Runs taken and not used after all.
  void GiveBack(std::span<const DsfRun> runs);
  // Frees the records of replaced chains: valid ones that no other link reaches
  // and that are not free already (a cross-linked chain of a damaged file).
  void Free(std::vector<DsfRun>& runs);
  // Records freed since the file was last synced, and those the scan found: the
  // writes that unlinked them may not be on the disk yet, so a power loss could
  // still find them linked. Writing into one waits for a sync.
  bool AnyUnsynced(std::span<const DsfRun> runs) const;
  // The file has been synced: every free record is free on the disk too.
  void NoteSynced() { unsynced_.clear(); }
  // The data chain of a series by its header record (null when not known).
  const std::vector<DsfRun>* Chain(std::int32_t headerRecord) const;
  void NoteChain(std::int32_t headerRecord, std::vector<DsfRun> runs);
  void ForgetChain(std::int32_t headerRecord) { chains_.erase(headerRecord); }

 private:
  // Adds [first, first + count), which holds no free record, joining its neighbours.
  void AddRun(std::int32_t first, std::int32_t count);
  void AddUnsynced(std::int32_t first, std::int32_t count);
  bool IsShared(std::int64_t n) const;
  void TakeFromRun(std::map<std::int32_t, std::int32_t>::iterator it, std::int32_t k, std::vector<DsfRun>& runs);
  // Takes record r out of the run at it.
  void TakeRecord(std::map<std::int32_t, std::int32_t>::iterator it, std::int32_t r);

  // Has the link scan run since the DSF was attached?
  bool linksChecked_ = false;
  bool known_ = false;
  // Free records, first -> count.
  std::map<std::int32_t, std::int32_t> runs_;
  std::int64_t count_ = 0;
  // Records freed since the last sync, first -> count (free or taken since).
  std::map<std::int32_t, std::int32_t> unsynced_;
  // Records that the scan found reached by more than one chain: never freed.
  std::vector<bool> shared_;
  bool anyShared_ = false;
  // Each series' chain by its header record.
  std::unordered_map<std::int32_t, std::vector<DsfRun>> chains_;
  // The records that stored X links name (the scan's, and those set since).
  std::unordered_set<std::int32_t> xNamed_;
};

// The attached DSF's.
DsfFreeRecords& AttachedDsfFreeRecords();

// May the operation write, and allocate up to `need` records? Refuses (message,
// ErrorFlag := true, result false) a read-only or locked DSF, a file that another
// program has grown since it was attached, and a need that would pass the
// generation's record limit ("DSF full"), and an allocation while a reachable link
// names a record at or past RecordCount() (damage; see SetDsfLinksChecked). Checks
// nothing when no DSF is attached. Free records count against the need.
bool CheckDsfWritable(std::int64_t need);
// A link at or past RecordCount() is damage while it stays there, but it would name
// a record once RecordCount() grows past it: the first operation after an attach
// that allocates records therefore scans every link reachable from the root, and
// while such a link is reachable every allocation is refused as damage (erasing
// the damaged entry, which allocates nothing, stays possible). The same scan finds
// the free records. Attach and create set whether the scan is still to run (a new
// DSF has no free records); either forgets the free records known.
void SetDsfLinksChecked(bool checked);

// The first of n new record numbers, from RecordCount() on; RecordCount() += n.
std::int32_t AllocateDsfRecords(std::int32_t n = 1);

// n records for a data chain, in chain order: the lowest free run that holds
// them all, else the free runs from the lowest on; what they lack is appended.
// Free records are known after CheckDsfWritable has allowed an allocation.
void AllocateDsfDataRecords(std::int32_t n, std::vector<DsfRun>& runs);
// A new series' header record, and its n data records in runs: together where a
// free run holds them, else a free record that nothing may name as a header
// (neither a stored X link nor one of `named`, the header records that loaded
// columns name) or an appended one, and the data records as above.
std::int32_t AllocateDsfSeriesRecords(std::int32_t n, const std::unordered_set<std::int32_t>& named,
                                      std::vector<DsfRun>& runs);
// A directory record: a free one, else appended.
std::int32_t AllocateDsfDirRecord();
// The records of a chain that the batch has replaced: free once it is written
// (at once outside a batch). Records that another link may reach stay.
void FreeDsfRecordsWhenWritten(std::span<const DsfRun> runs);
// An erased series' header record and chain, the same way; its chain is then
// known no more.
void FreeDsfSeriesWhenWritten(std::int32_t headerRecord, std::span<const DsfRun> chain);
// A stored X link now names the record.
void NoteDsfXLink(std::int32_t record);
// The data chain of the series whose header record is given, as the scan found it
// or the last save wrote it (null when not known). It holds while the header's
// link names its first record: a chain replaced in a batch not yet written is
// not known here.
const std::vector<DsfRun>* KnownDsfChain(std::int32_t headerRecord);
// The chain a save gives the series: known once the batch is written.
void NoteDsfChainWhenWritten(std::int32_t headerRecord, std::span<const DsfRun> runs);

}  // namespace zk
