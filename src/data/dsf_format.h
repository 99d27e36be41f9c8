// DSF record layer: the 128-byte records of both DSF generations behind one codec
// interface, and the state of the attached DSF.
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
//   (see dsf_records.h), which every reader takes for lost: damage.
//   Chains are followed through DsfDirChain (directory records) and DsfDataChain
//   (data records), which stop at the end, at an invalid link, at a record already
//   seen, or after a step cap, and report damage: never a hang. Length bytes are
//   clamped to their field on decode.
// - Damage is reported by ReportDsfDamage ("DSF file has been damaged", ErrorFlag);
//   inside a DsfOperationScope the message is shown once per command.
// - The rest of the layer, each in a file of its own: record transfer, read-ahead
//   and the directory records kept in memory (dsf_records.h); the batch that holds
//   a save's writes and sends them out in a crash-safe order (dsf_write_batch.h);
//   the allocation of records and the free records (dsf_free_records.h); the scan
//   of every link reachable from the root (dsf_link_scan.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// Is n a record that a link may name? 1..RecordCount()-1.
inline bool IsValidDsfRecord(std::int64_t n) { return n >= 1 && n < RecordCount(); }
// A used slot (Record not -1) that names a record no link may name.
inline bool IsDamagedSlot(std::int32_t record) { return record != -1 && !IsValidDsfRecord(record); }

// A record the file lost (past the real end of a file cut short): every byte 0xFF,
// which no record of either generation can be (its link is -1 or 0xFFFF, never
// valid, and its values are not numbers). See dsf_records.h.
extern const DsfRecord kDsfPaddingRecord;
bool IsDsfPadding(const std::uint8_t* record);
inline bool IsDsfPadding(const DsfRecord& r) { return IsDsfPadding(r.data()); }

// ---- damage ----

// "DSF file has been damaged" and ErrorFlag := true. Inside a DsfOperationScope the
// message is shown only once.
void ReportDsfDamage();
// Was damage reported since the outermost scope began?
bool DsfDamageReported();
// Is a DsfOperationScope open?
bool InDsfOperation();

// One command's worth of DSF work: damage is reported once in it.
class DsfOperationScope {
 public:
  DsfOperationScope();
  ~DsfOperationScope();
  DsfOperationScope(const DsfOperationScope&) = delete;
  DsfOperationScope& operator=(const DsfOperationScope&) = delete;
};

// ---- chains ----

// Records First..First+Count-1: a chain, or free records, in runs.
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
