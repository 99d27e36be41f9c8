// DSF record layer: the 128-byte records of both DSF generations behind one codec
// interface, the state of the attached DSF, record transfer and allocation.
//
// How the layer is used
// - Everything above (attach, DSDirs, walks, save and load) is written once against
//   ActiveDsfCodec(), which OldFormatFlag selects; a DsfCodec knows where each field
//   of a record lies in its generation. Nothing above touches record offsets.
// - Records are plain byte images (DsfRecord). Decode* returns a field or a whole
//   struct; Encode* writes fields into an existing image IN PLACE: a name or a
//   description writes its length byte and characters only, the bytes after them keep
//   what the image held, and bytes a generation never interprets are kept. A new
//   record starts from New*Record(), which is all zeros apart from its Kind byte.
// - Record numbers are int32 in both generations; the older generation's 16-bit
//   free slot 0xFFFF is -1 here, like the current one's.
// - Nothing read from a file is trusted. A link is followed only when
//   IsValidDsfRecord(n) (1..RecordCount()-1); ReadLinkedRecord checks and reports.
//   A used slot that names any other record is damage wherever a slot is read.
// - Records past the real end of a file cut short read as the padding record
//   (see DsfRecordsOnDisk), which every reader takes for lost: damage.
//   Chains are followed through DsfDirChain (directory records) and DsfDataChain
//   (data records), which stop at the end, at an invalid link, at a record already
//   seen, or after a step cap, and report damage: never a hang. Length bytes are
//   clamped to their field on decode.
// - Damage is reported by ReportDsfDamage ("DSF file has been damaged", ErrorFlag);
//   inside a DsfOperationScope the message is shown once per command.
// - Record transfer (ReadDsfRecord, WriteDsfRecord) runs with checking on: an I/O
//   failure throws RunTimeError, which ends the command at its boundary.
// - Allocation: AllocateDsfRecords(n) hands out numbers from RecordCount() on and
//   advances it in memory; an operation first asks CheckDsfWritable(need), which
//   refuses a read-only or locked DSF, one that another program has grown, and one
//   that would pass the generation's record limit ("DSF full"), writing nothing. It
//   writes its new records first, then the slot or link that makes them reachable,
//   and WriteDSFHeader() last, so a failure midway never leaves a link to an
//   unwritten record (a batch sends record 0 before the links; see below).
// - Free records: a record that no link reaches looks like any other (the format
//   has no mark for it). The first allocation after an attach walks every link from
//   the root and finds them; the chains that saves replace are added as they go.
//   Data chains are taken from them first (AllocateDsfDataRecords); headers and
//   directory records are always appended, so a record that an X link or a loaded
//   column may still name never becomes another series' header.
// - Saves run in a DsfWriteBatch: a replaced series' new chain goes into records
//   the old one does not use, its header record (one 128-byte write) switches to
//   it after all of them are written, and the old chain is free only after that.
//   A failed write puts back what went out; a kill leaves every series old or new.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/series_store.h"
#include "platform/file_services.h"

namespace zk {

inline constexpr std::size_t kDsfRecordSize = 128;
inline constexpr std::uint32_t kDsfMagic = 0x00505050u;
inline constexpr int kDsfSlotsPerRecord = 4;
inline constexpr int kDsfValuesPerRecord = 31;
// Entry name capacity: 25 in the current generation, 27 in the older one.
inline constexpr std::size_t kDsfEntryNameCapacity = 25;
inline constexpr std::size_t kOldDsfEntryNameCapacity = 27;
// Names are compared up to this many characters (UpcaseName).
inline constexpr std::size_t kDsfCompareNameCapacity = 27;
inline constexpr std::size_t kDsfFileNameCapacity = 25;
inline constexpr std::size_t kOldDsfFileNameCapacity = 9;
// The most records a file of each generation can number.
inline constexpr std::int64_t kDsfMaxRecordCount = 0x7FFFFFFF;
inline constexpr std::int64_t kOldDsfMaxRecordCount = 0xFFFF;

inline constexpr std::string_view kDsfDamagedMessage = "DSF file has been damaged";
inline constexpr std::string_view kDsfDamageFixMessage = "DSF file has been damaged, fixing it:";
inline constexpr std::string_view kDsfFullMessage = "DSF full";
inline constexpr std::string_view kDsfReadOnlyMessage = "DSF is read-only or in use";
inline constexpr std::string_view kDsfChangedMessage = "DSF file has been changed by another program";

using DsfRecord = std::array<std::uint8_t, kDsfRecordSize>;

enum class DsfGeneration { Current, Older };

// Record 0 decoded. Raw is the record as read (or as built on create), into which
// EncodeHeader writes the fields, so the bytes a generation does not interpret stay.
struct DsfHeader {
  std::uint32_t Magic = kDsfMagic;  // current generation; the older keeps its 4 bytes in Raw
  std::int32_t RecordCount = 0;     // older generation: 0..65535
  std::string FileName;             // up to 25 (older: 9) characters
  SaveStamp Created;
  DsfRecord Raw{};
};

// One slot of a DSDir, generation-neutral.
struct DsfDirEntry {
  std::int32_t Record = -1;  // first directory record of a DSDir, header record of a series; -1 = free
  std::string Name;          // up to 25 (older: 27) characters, case as stored
  std::uint8_t IsDir = 0;    // 1 = DSDir, 0 = series (other values come only from damaged files)

  bool IsFree() const { return Record == -1; }
  bool IsDirectory() const { return IsDir == 1; }
  bool operator==(const DsfDirEntry&) const = default;
};

// The root has no slot anywhere; this stands for it (both generations).
extern const DsfDirEntry RootDirEntry;
// The four free slots of a new directory record.
extern const std::array<DsfDirEntry, kDsfSlotsPerRecord> EmptyDirEntries;

// Where the fields of each record kind lie in one generation.
class DsfCodec {
 public:
  virtual ~DsfCodec() = default;
  virtual DsfGeneration Generation() const = 0;
  virtual std::size_t NameCapacity() const = 0;      // 25 or 27
  virtual std::size_t FileNameCapacity() const = 0;  // 25 or 9
  virtual std::int64_t MaxRecordCount() const = 0;   // 2^31-1 or 65535

  // Record 0.
  virtual DsfHeader DecodeHeader(const DsfRecord& r) const = 0;
  // Writes Magic (current only), RecordCount, FileName and Created into h.Raw.
  virtual void EncodeHeader(DsfHeader& h) const = 0;

  // The link every other record begins with: the next directory record of a
  // DSDir, the first data record of a series header record, the next data record
  // of a data record. 0 = none.
  std::int32_t DecodeLink(const DsfRecord& r) const { return DecodeLinkField(r.data()); }
  // The same from the record's first 4 bytes alone.
  virtual std::int32_t DecodeLinkField(const std::uint8_t* first4) const = 0;
  void EncodeLink(DsfRecord& r, std::int32_t link) const { EncodeLinkField(r.data(), link); }
  // Changes only the link's own bytes (older: bytes 0 and 1).
  virtual void EncodeLinkField(std::uint8_t* first4, std::int32_t link) const = 0;

  // Directory records: slot 0..3.
  virtual DsfDirEntry DecodeSlot(const DsfRecord& r, int slot) const = 0;
  // The slot's Record and its name (clamped, a view into r), without a copy.
  virtual std::int32_t DecodeSlotRecord(const DsfRecord& r, int slot) const = 0;
  virtual std::string_view SlotName(const DsfRecord& r, int slot) const = 0;
  // Record, Name (length byte and characters, cut to the capacity) and IsDir.
  virtual void EncodeSlot(DsfRecord& r, int slot, const DsfDirEntry& e) const = 0;
  // Record only (freeing a slot keeps its Name and IsDir).
  virtual void EncodeSlotRecord(DsfRecord& r, int slot, std::int32_t record) const = 0;
  // Link 0 and EmptyDirEntries (older: Kind 0).
  virtual DsfRecord NewDirRecord() const = 0;

  // Series header records. The link is FirstDataRecord (DecodeLink/EncodeLink).
  // Description is clamped to 108 characters on decode.
  virtual SeriesHeader DecodeSeriesHeader(const DsfRecord& r) const = 0;
  // All fields of the header, XLinkRecord included (older: its reserved byte := 0).
  virtual void EncodeSeriesHeader(DsfRecord& r, const SeriesHeader& h) const = 0;
  virtual std::int32_t DecodeXLink(const DsfRecord& r) const = 0;
  virtual void EncodeXLink(DsfRecord& r, std::int32_t xRecord) const = 0;
  virtual DsfRecord NewSeriesHeaderRecord() const = 0;  // older: Kind 1

  // Series data records: 31 singles at offset 4 in both generations.
  virtual void DecodeValues(const DsfRecord& r, float* values) const = 0;
  virtual void EncodeValues(DsfRecord& r, const float* values) const = 0;
  virtual DsfRecord NewDataRecord() const = 0;  // older: Kind 2
};

const DsfCodec& CodecFor(DsfGeneration generation);
// The codec of the attached DSF's generation (OldFormatFlag).
const DsfCodec& ActiveDsfCodec();

// ---- state of the attached DSF ----

// The attached DSF, open exactly while one is attached (either generation).
extern BinaryFile DsfFile;
// Record 0 of the attached DSF; RecordCount advances here as records are allocated.
extern DsfHeader DsfHeaderBuffer;
// The slot of the current DSDir (RootDirEntry for the root).
extern DsfDirEntry CurrentDSDirEntry;
// True while the attached (or last attached) DSF is of the older generation.
extern bool OldFormatFlag;
// True when the attached DSF could be opened for reading only, or another program
// holds its lock: nothing may be written.
extern bool DsfReadOnly;

inline std::int32_t RecordCount() { return DsfHeaderBuffer.RecordCount; }
inline bool DsfIsAttached() { return DsfFile.IsOpen() && !AttachedDsfPath.empty(); }

// Writes DsfHeaderBuffer as record 0. Every operation that allocated records calls
// it last.
void WriteDSFHeader();
// CurrentDSDirPath := empty, CurrentDSDirEntry := RootDirEntry.
void ResetCurrentDSDir();
// Closes the file and forgets the DSF (tests, and the store's start-up state).
void ResetDsfState();

// ---- record transfer ----

// One 128-byte read or write at record n; an I/O failure throws RunTimeError.
void ReadDsfRecord(std::int32_t n, DsfRecord& r);
void WriteDsfRecord(std::int32_t n, const DsfRecord& r);
// Records n, n+1, ... in one transfer, from pieces of whole records in memory.
struct DsfRecordPiece {
  const std::uint8_t* Bytes;
  std::size_t Count;  // records
  // The bytes stay as they are until held writes are flushed, so holding the write
  // need not copy them (a column's chunks during a save of many columns).
  bool Lasting = false;
};
void WriteDsfRecordPieces(std::int32_t n, std::span<const DsfRecordPiece> pieces);

// ---- write batches ----
// A save holds its writes and sends them out when it is done, each record once
// with its last image, in an order that a kill at any moment cannot tear:
//   1. the records appended at the end of the file, in a few large transfers;
//   2. the free records taken for new chains, in runs;
//   3. record 0;
//   4. the records that make the new ones reachable (series headers, directory
//      records), each a single record write, in the order of their last writes.
// Nothing that a link reaches changes before step 4, and each write of step 4
// switches whole series. The appends of step 1 come before anything in the file
// changes, so where the file system writes in place a full disk stops a batch
// before it has changed a byte. Whatever write fails, what went out is put back
// (the images taken before writing), the file is cut back to its old length, the
// state in memory is as before the batch, and the RunTimeError goes on. While writes are held, reads see them, and the file's size counts them.
// Batches nest: an inner one is part of the outermost, which alone writes.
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

 private:
  bool outermost_;
  bool done_ = false;
};
bool DsfWritesHeld();
// Runs the action when the outermost batch has been written (at once outside a
// batch); a batch that fails or is dropped never runs it.
void WhenDsfWritten(std::function<void()> action);
// Changes with every outermost batch begun.
std::uint64_t DsfWriteBatchSerial();
// ReadDsfRecord for directory records: they are kept in memory once read, so that
// every save need not read the chain of its DSDir again. Every write above keeps
// the kept images current; they are forgotten when a DSF is attached, created or
// detached, and at the start of each command when another program may have
// written the file (read-only, or its size no longer matches RecordCount).
void ReadDsfDirRecord(std::int32_t n, DsfRecord& r);
void ForgetDsfDirRecords();
// Grows whenever a kept directory record is written or the kept ones are
// forgotten: what was learnt from kept records holds while it stays the same.
std::uint64_t DsfDirRecordChanges();

// Is n a record that a link may name? 1..RecordCount()-1.
inline bool IsValidDsfRecord(std::int64_t n) { return n >= 1 && n < RecordCount(); }
// A used slot (Record not -1) that names a record no link may name.
inline bool IsDamagedSlot(std::int32_t record) { return record != -1 && !IsValidDsfRecord(record); }

// ---- records past the real end ----
// A file cut short (a full disk, a copy broken off) can still hold links to the
// records it lost, up to the RecordCount it stated; the attach keeps RecordCount
// past them so that no new record is allocated over one. Those records are lost,
// not zero: they read as the padding record, every byte 0xFF, which no record of
// either generation can be (its link is -1 or 0xFFFF, never valid, and its values
// are not numbers). Readers take it for damage: a directory record that holds
// nothing, a series header that cannot be read, a data record of missing values.
// Nothing is written at attach; a write past the real end first fills the gap
// with padding, so the loss stays visible after the next attach.
extern const DsfRecord kDsfPaddingRecord;
bool IsDsfPadding(const std::uint8_t* record);
inline bool IsDsfPadding(const DsfRecord& r) { return IsDsfPadding(r.data()); }
// Whole records on disk: set when a DSF is attached or created, grown by writes.
std::int64_t DsfRecordsOnDisk();
void SetDsfRecordsOnDisk(std::int64_t records);
// The same from the file's size in bytes, which a partial record may end.
void SetDsfFileSize(std::uint64_t bytes);
// Records n..n+count-1 into dest (count whole records); those at or past the real
// end read as padding.
void ReadDsfRecords(std::int32_t n, std::int64_t count, void* dest);
// The same, for a run of data records: the two records after the run come in the
// same transfer and are kept, so that a single-record read of one of them (the
// next series' header, or a directory record, in a file written by saves) needs
// no transfer of its own. Any write forgets them, and so does every command's start.
void ReadDsfRecordsAhead(std::int32_t n, std::int64_t count, void* dest);
// The same for records n, n+1, ... that go to several places (the runs and headers
// of several series): one transfer, the two records after them kept. Every record
// must be on disk, and no writes held.
void ReadDsfRecordPiecesAhead(std::int32_t n, std::span<const BinaryFile::ReadPiece> pieces);
// Keeps a record that such a read brought in (a directory record between the
// series) for a single-record read of it, as the records after a run are kept.
void KeepDsfRecordAhead(std::int32_t n, const DsfRecord& r);
// Changes whenever the records kept are forgotten (any write, each command's
// start): what was read ahead elsewhere holds while it stays the same.
std::uint64_t DsfAheadGeneration();
// Reads record n after checking it as a link; an invalid one is reported as damage
// and the result is false.
bool ReadLinkedRecord(std::int32_t n, DsfRecord& r);

// ---- allocation ----

// May the operation write, and allocate up to `need` records? Refuses (message,
// ErrorFlag := true, result false) a read-only or locked DSF, a file that another
// program has grown since it was attached, and a need that would pass the
// generation's record limit ("DSF full"), and an allocation while a reachable link
// names a record at or past RecordCount() (damage; see SetDsfLinksChecked). Checks
// nothing when no DSF is attached.
// fromFree: how many of them are data records, which free records may provide.
bool CheckDsfWritable(std::int64_t need, std::int64_t fromFree = 0);
// A link at or past RecordCount() is damage while it stays there, but it would name
// a record once RecordCount() grows past it: the first operation after an attach
// that allocates records therefore scans every link reachable from the root, and
// while such a link is reachable every allocation is refused as damage (erasing
// the damaged entry, which allocates nothing, stays possible). The same scan finds
// the free records. Attach and create set whether the scan is still to run (a new
// DSF has no free records); either forgets the free records known.
void SetDsfLinksChecked(bool checked);
struct DsfRun {
  std::int32_t First;
  std::int32_t Count;
};
// Record n added to the end of a chain's runs.
inline void AddToRuns(std::vector<DsfRun>& runs, std::int32_t n) {
  if (!runs.empty() && runs.back().First + runs.back().Count == n)
    ++runs.back().Count;
  else
    runs.push_back({n, 1});
}
// What a scan learns of the records below `readable`: which a link reaches (record
// 1 included), which more than one chain reaches (a cross-linked, damaged file: a
// record where chains meet and all after it; none of them is ever freed), and each
// series' data chain by its header record.
struct DsfRecordUse {
  std::vector<bool> Reached;
  std::vector<bool> Shared;
  std::unordered_map<std::int32_t, std::vector<DsfRun>> Chains;
};
// The highest link >= `readable` and < `limit` that is reachable from the root
// (0 when none; the current DSDir is always reachable: erasing it makes the root
// current), reading only records below `readable`;
// `beyond` := some reachable link is >= limit. Every record is read at most once
// (a damaged file's shared records twice), so cycles end the scan.
std::int64_t ScanDsfLinksPast(std::int64_t readable, std::int64_t limit, bool& beyond, DsfRecordUse* use = nullptr);

// The first of n new record numbers, from RecordCount() on; RecordCount() += n.
std::int32_t AllocateDsfRecords(std::int32_t n = 1);

// ---- free records ----
// n records for a data chain, in chain order: the lowest free run that holds
// them all, else the free runs from the lowest on; what they lack is appended.
// Free records are known after CheckDsfWritable has allowed an allocation.
void AllocateDsfDataRecords(std::int32_t n, std::vector<DsfRun>& runs);
// The records of a chain that the batch has replaced: free once it is written
// (at once outside a batch). Records that another link may reach stay.
void FreeDsfRecordsWhenWritten(std::span<const DsfRun> runs);
// The data chain of the series whose header record is given, as the scan found it
// or the last save wrote it (null when not known). It holds while the header's
// link names its first record: a chain replaced in a batch not yet written is
// not known here.
const std::vector<DsfRun>* KnownDsfChain(std::int32_t headerRecord);
// The chain a save gives the series: known once the batch is written.
void NoteDsfChainWhenWritten(std::int32_t headerRecord, std::span<const DsfRun> runs);

// ---- damage ----

// "DSF file has been damaged" and ErrorFlag := true. Inside a DsfOperationScope the
// message is shown only once.
void ReportDsfDamage();
// Was damage reported since the outermost scope began?
bool DsfDamageReported();

// One command's worth of DSF work: damage is reported once in it.
class DsfOperationScope {
 public:
  DsfOperationScope();
  ~DsfOperationScope();
  DsfOperationScope(const DsfOperationScope&) = delete;
  DsfOperationScope& operator=(const DsfOperationScope&) = delete;
};

// ---- chains ----

// The records a chain has passed. Links of chains this program writes grow, so the
// common case is a push; a link that goes back switches to a set.
class DsfSeenRecords {
 public:
  // False when n was seen before.
  bool Insert(std::int32_t n);

 private:
  std::vector<std::int32_t> inOrder_;
  std::unordered_set<std::int32_t> set_;
  bool useSet_ = false;
};

// The directory records of one DSDir, read one by one into Buffer:
//   DsfDirChain chain(dir.Record);
//   while (chain.Next()) { ... chain.Buffer ... chain.Record() ... }
//   if (chain.Damaged()) ...;   // already reported
// Stops at NextDirRecord 0, at an invalid link, at a record already seen in this
// chain, and after RecordCount() records.
class DsfDirChain {
 public:
  explicit DsfDirChain(std::int32_t firstRecord);
  bool Next();
  std::int32_t Record() const { return record_; }      // record held in Buffer
  std::int32_t NextRecord() const { return next_; }    // its NextDirRecord as read
  bool Damaged() const { return damaged_; }
  DsfRecord Buffer{};

 private:
  std::int32_t record_ = 0;
  std::int32_t next_;
  bool damaged_ = false;
  bool started_ = false;
  std::int64_t steps_ = 0;
  DsfSeenRecords seen_;
};

// The data records of one series, at most maxRecords of them (the chunk count that
// its header needs); same stopping rules as DsfDirChain. A chain that goes on after
// maxRecords is damage too.
class DsfDataChain {
 public:
  DsfDataChain(std::int32_t firstRecord, std::int64_t maxRecords);
  bool Next();
  std::int32_t Record() const { return record_; }
  std::int32_t NextRecord() const { return next_; }
  std::int64_t Count() const { return steps_; }
  bool Damaged() const { return damaged_; }
  DsfRecord Buffer{};

 private:
  std::int32_t record_ = 0;
  std::int32_t next_;
  std::int64_t max_;
  bool damaged_ = false;
  bool started_ = false;
  std::int64_t steps_ = 0;
  DsfSeenRecords seen_;
};

// The number of chunks (data records) a series header needs: (High-Base) div 31 + 1
// in 32 bits; 0 for a header that no valid series has (FirstSlot outside -1..30,
// High < Base, or a span over 32767).
std::int64_t ChunkCountFor(const SeriesHeader& h);

}  // namespace zk
