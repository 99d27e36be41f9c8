#include "data/dsf_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "data/report.h"
#include "platform/runtime_error.h"

namespace zk {

namespace {

// ---- little-endian field access ----

std::uint16_t Get16(const DsfRecord& r, std::size_t at) {
  return static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8));
}
std::uint32_t Get32(const DsfRecord& r, std::size_t at) {
  return static_cast<std::uint32_t>(r[at]) | (static_cast<std::uint32_t>(r[at + 1]) << 8) |
         (static_cast<std::uint32_t>(r[at + 2]) << 16) | (static_cast<std::uint32_t>(r[at + 3]) << 24);
}
void Put16(DsfRecord& r, std::size_t at, std::uint16_t v) {
  r[at] = static_cast<std::uint8_t>(v);
  r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(DsfRecord& r, std::size_t at, std::uint32_t v) {
  r[at] = static_cast<std::uint8_t>(v);
  r[at + 1] = static_cast<std::uint8_t>(v >> 8);
  r[at + 2] = static_cast<std::uint8_t>(v >> 16);
  r[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

// A length-prefixed string of `capacity` characters at `at`; a length byte beyond
// the capacity is damage and read as the capacity.
std::string GetShortString(const DsfRecord& r, std::size_t at, std::size_t capacity) {
  const std::size_t n = std::min<std::size_t>(r[at], capacity);
  return std::string(reinterpret_cast<const char*>(r.data() + at + 1), n);
}
std::string_view ShortStringView(const DsfRecord& r, std::size_t at, std::size_t capacity) {
  return std::string_view(reinterpret_cast<const char*>(r.data() + at + 1), std::min<std::size_t>(r[at], capacity));
}
// Length byte and characters only, as a short-string assignment does.
void PutShortString(DsfRecord& r, std::size_t at, std::size_t capacity, std::string_view s) {
  const std::size_t n = std::min(s.size(), capacity);
  r[at] = static_cast<std::uint8_t>(n);
  std::memcpy(r.data() + at + 1, s.data(), n);
}

SaveStamp GetStamp(const DsfRecord& r, std::size_t at) {
  SaveStamp s;
  s.Year = Get16(r, at);
  s.Month = r[at + 2];
  s.Day = r[at + 3];
  s.Hour = r[at + 4];
  s.Minute = r[at + 5];
  return s;
}
void PutStamp(DsfRecord& r, std::size_t at, const SaveStamp& s) {
  Put16(r, at, s.Year);
  r[at + 2] = s.Month;
  r[at + 3] = s.Day;
  r[at + 4] = s.Hour;
  r[at + 5] = s.Minute;
}

void GetValues(const DsfRecord& r, float* values) {
  for (int i = 0; i < kDsfValuesPerRecord; ++i)
    values[i] = std::bit_cast<float>(Get32(r, 4 + 4 * static_cast<std::size_t>(i)));
}
void PutValues(DsfRecord& r, const float* values) {
  for (int i = 0; i < kDsfValuesPerRecord; ++i)
    Put32(r, 4 + 4 * static_cast<std::size_t>(i), std::bit_cast<std::uint32_t>(values[i]));
}

// FileName and Created are written only when they changed, so that rewriting the
// header of an attached file changes RecordCount alone (a clamped length byte of a
// damaged name stays as it was).
void PutHeaderIdentity(DsfHeader& h, std::size_t nameAt, std::size_t capacity, std::size_t stampAt) {
  if (GetShortString(h.Raw, nameAt, capacity) != h.FileName) PutShortString(h.Raw, nameAt, capacity, h.FileName);
  if (!(GetStamp(h.Raw, stampAt) == h.Created)) PutStamp(h.Raw, stampAt, h.Created);
}

constexpr std::size_t kSlotBase = 4;
constexpr std::size_t kSlotSize = 31;
constexpr std::size_t SlotAt(int slot) { return kSlotBase + kSlotSize * static_cast<std::size_t>(slot); }

// ---- the current generation ----

class CurrentCodec final : public DsfCodec {
 public:
  DsfGeneration Generation() const override { return DsfGeneration::Current; }
  std::size_t NameCapacity() const override { return kDsfEntryNameCapacity; }
  std::size_t FileNameCapacity() const override { return kDsfFileNameCapacity; }
  std::int64_t MaxRecordCount() const override { return kDsfMaxRecordCount; }

  DsfHeader DecodeHeader(const DsfRecord& r) const override {
    DsfHeader h;
    h.Raw = r;
    h.Magic = Get32(r, 0);
    h.RecordCount = static_cast<std::int32_t>(Get32(r, 4));
    h.FileName = GetShortString(r, 8, kDsfFileNameCapacity);
    h.Created = GetStamp(r, 34);
    return h;
  }
  void EncodeHeader(DsfHeader& h) const override {
    Put32(h.Raw, 0, h.Magic);
    Put32(h.Raw, 4, static_cast<std::uint32_t>(h.RecordCount));
    PutHeaderIdentity(h, 8, kDsfFileNameCapacity, 34);
  }

  std::int32_t DecodeLinkField(const std::uint8_t* p) const override {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
  }
  void EncodeLinkField(std::uint8_t* p, std::int32_t link) const override {
    const auto v = static_cast<std::uint32_t>(link);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }

  DsfDirEntry DecodeSlot(const DsfRecord& r, int slot) const override {
    const std::size_t at = SlotAt(slot);
    DsfDirEntry e;
    e.Record = static_cast<std::int32_t>(Get32(r, at));
    e.Name = GetShortString(r, at + 4, kDsfEntryNameCapacity);
    e.IsDir = r[at + 30];
    return e;
  }
  std::int32_t DecodeSlotRecord(const DsfRecord& r, int slot) const override {
    return static_cast<std::int32_t>(Get32(r, SlotAt(slot)));
  }
  std::string_view SlotName(const DsfRecord& r, int slot) const override {
    return ShortStringView(r, SlotAt(slot) + 4, kDsfEntryNameCapacity);
  }
  void EncodeSlot(DsfRecord& r, int slot, const DsfDirEntry& e) const override {
    const std::size_t at = SlotAt(slot);
    Put32(r, at, static_cast<std::uint32_t>(e.Record));
    PutShortString(r, at + 4, kDsfEntryNameCapacity, e.Name);
    r[at + 30] = e.IsDir;
  }
  void EncodeSlotRecord(DsfRecord& r, int slot, std::int32_t record) const override {
    Put32(r, SlotAt(slot), static_cast<std::uint32_t>(record));
  }
  DsfRecord NewDirRecord() const override {
    DsfRecord r{};
    for (int i = 0; i < kDsfSlotsPerRecord; ++i) EncodeSlot(r, i, EmptyDirEntries[static_cast<std::size_t>(i)]);
    return r;
  }

  SeriesHeader DecodeSeriesHeader(const DsfRecord& r) const override {
    SeriesHeader h;
    h.BaseIndex = static_cast<std::int16_t>(Get16(r, 4));
    h.HighestIndex = static_cast<std::int16_t>(Get16(r, 6));
    h.FirstSlot = static_cast<std::int8_t>(r[8]);
    h.Description = GetShortString(r, 9, kDescriptionCapacity);
    h.LastSave = GetStamp(r, 118);
    h.XLinkRecord = static_cast<std::int32_t>(Get32(r, 124));
    return h;
  }
  void EncodeSeriesHeader(DsfRecord& r, const SeriesHeader& h) const override {
    Put16(r, 4, static_cast<std::uint16_t>(h.BaseIndex));
    Put16(r, 6, static_cast<std::uint16_t>(h.HighestIndex));
    r[8] = static_cast<std::uint8_t>(h.FirstSlot);
    PutShortString(r, 9, kDescriptionCapacity, h.Description);
    PutStamp(r, 118, h.LastSave);
    Put32(r, 124, static_cast<std::uint32_t>(h.XLinkRecord));
  }
  std::int32_t DecodeXLink(const DsfRecord& r) const override { return static_cast<std::int32_t>(Get32(r, 124)); }
  void EncodeXLink(DsfRecord& r, std::int32_t xRecord) const override {
    Put32(r, 124, static_cast<std::uint32_t>(xRecord));
  }
  DsfRecord NewSeriesHeaderRecord() const override { return DsfRecord{}; }

  void DecodeValues(const DsfRecord& r, float* values) const override { GetValues(r, values); }
  void EncodeValues(DsfRecord& r, const float* values) const override { PutValues(r, values); }
  DsfRecord NewDataRecord() const override { return DsfRecord{}; }
};

// ---- the older generation ----

constexpr std::uint16_t kOldFreeSlot = 0xFFFF;
constexpr std::uint8_t kOldKindDir = 0, kOldKindHeader = 1, kOldKindData = 2;
constexpr std::size_t kOldDescriptionCapacity = 109;

class OlderCodec final : public DsfCodec {
 public:
  DsfGeneration Generation() const override { return DsfGeneration::Older; }
  std::size_t NameCapacity() const override { return kOldDsfEntryNameCapacity; }
  std::size_t FileNameCapacity() const override { return kOldDsfFileNameCapacity; }
  std::int64_t MaxRecordCount() const override { return kOldDsfMaxRecordCount; }

  DsfHeader DecodeHeader(const DsfRecord& r) const override {
    DsfHeader h;
    h.Raw = r;
    h.Magic = Get32(r, 0);
    h.RecordCount = Get16(r, 4);
    h.FileName = GetShortString(r, 6, kOldDsfFileNameCapacity);
    h.Created = GetStamp(r, 16);
    return h;
  }
  // Bytes 0..3 are the file's own: kept as read.
  void EncodeHeader(DsfHeader& h) const override {
    Put16(h.Raw, 4, To16(h.RecordCount));
    PutHeaderIdentity(h, 6, kOldDsfFileNameCapacity, 16);
  }

  std::int32_t DecodeLinkField(const std::uint8_t* p) const override { return p[0] | (p[1] << 8); }
  void EncodeLinkField(std::uint8_t* p, std::int32_t link) const override {
    const std::uint16_t v = To16(link);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }

  DsfDirEntry DecodeSlot(const DsfRecord& r, int slot) const override {
    const std::size_t at = SlotAt(slot);
    DsfDirEntry e;
    const std::uint16_t rec = Get16(r, at);
    e.Record = rec == kOldFreeSlot ? -1 : rec;
    e.Name = GetShortString(r, at + 2, kOldDsfEntryNameCapacity);
    e.IsDir = r[at + 30];
    return e;
  }
  std::int32_t DecodeSlotRecord(const DsfRecord& r, int slot) const override {
    const std::uint16_t rec = Get16(r, SlotAt(slot));
    return rec == kOldFreeSlot ? -1 : rec;
  }
  std::string_view SlotName(const DsfRecord& r, int slot) const override {
    return ShortStringView(r, SlotAt(slot) + 2, kOldDsfEntryNameCapacity);
  }
  void EncodeSlot(DsfRecord& r, int slot, const DsfDirEntry& e) const override {
    const std::size_t at = SlotAt(slot);
    EncodeSlotRecord(r, slot, e.Record);
    PutShortString(r, at + 2, kOldDsfEntryNameCapacity, e.Name);
    r[at + 30] = e.IsDir;
  }
  void EncodeSlotRecord(DsfRecord& r, int slot, std::int32_t record) const override {
    Put16(r, SlotAt(slot), record == -1 ? kOldFreeSlot : To16(record));
  }
  DsfRecord NewDirRecord() const override {
    DsfRecord r{};
    r[3] = kOldKindDir;
    for (int i = 0; i < kDsfSlotsPerRecord; ++i) EncodeSlot(r, i, EmptyDirEntries[static_cast<std::size_t>(i)]);
    return r;
  }

  SeriesHeader DecodeSeriesHeader(const DsfRecord& r) const override {
    SeriesHeader h;
    h.BaseIndex = static_cast<std::int16_t>(Get16(r, 4));
    h.HighestIndex = static_cast<std::int16_t>(Get16(r, 6));
    h.FirstSlot = static_cast<std::int8_t>(r[8]);
    h.LastSave = GetStamp(r, 10);
    // The field holds 109 characters, the store 108.
    h.Description = GetShortString(r, 16, kDescriptionCapacity);
    h.XLinkRecord = Get16(r, 126);
    return h;
  }
  void EncodeSeriesHeader(DsfRecord& r, const SeriesHeader& h) const override {
    r[2] = 0;
    Put16(r, 4, static_cast<std::uint16_t>(h.BaseIndex));
    Put16(r, 6, static_cast<std::uint16_t>(h.HighestIndex));
    r[8] = static_cast<std::uint8_t>(h.FirstSlot);
    PutStamp(r, 10, h.LastSave);
    PutShortString(r, 16, kOldDescriptionCapacity, h.Description);
    EncodeXLink(r, h.XLinkRecord);
  }
  std::int32_t DecodeXLink(const DsfRecord& r) const override { return Get16(r, 126); }
  void EncodeXLink(DsfRecord& r, std::int32_t xRecord) const override { Put16(r, 126, To16(xRecord)); }
  DsfRecord NewSeriesHeaderRecord() const override {
    DsfRecord r{};
    r[3] = kOldKindHeader;
    return r;
  }

  void DecodeValues(const DsfRecord& r, float* values) const override { GetValues(r, values); }
  void EncodeValues(DsfRecord& r, const float* values) const override { PutValues(r, values); }
  DsfRecord NewDataRecord() const override {
    DsfRecord r{};
    r[3] = kOldKindData;
    return r;
  }

 private:
  // Record numbers of this generation fit 16 bits (CheckDsfWritable keeps
  // RecordCount within 65535); anything else would be a link to nowhere.
  static std::uint16_t To16(std::int32_t v) {
    return v >= 0 && v <= 0xFFFF ? static_cast<std::uint16_t>(v) : 0;
  }
};

const CurrentCodec kCurrentCodec;
const OlderCodec kOlderCodec;

bool damageReported = false;
// Has the link scan run since the DSF was attached? (SetDsfLinksChecked)
bool linksChecked = false;

int damageScopeDepth = 0;

// Whole records on disk (DsfRecordsOnDisk), and the file's size in bytes (a file
// cut inside a record holds part of one more).
std::int64_t recordsOnDisk = 0;
std::uint64_t fileBytes = 0;

// Records read before they were asked for (ReadDsfRecordsAhead, KeepDsfRecordAhead):
// the latest few, each with its number (-1 = none), good until the next write or
// command (aheadGeneration).
constexpr std::int64_t kAheadRecords = 2;  // read after each run
struct AheadRecord {
  std::int64_t Number = -1;
  DsfRecord Image{};
};
std::array<AheadRecord, 8> ahead;
std::size_t aheadNext = 0;  // the slot taken next
std::uint64_t aheadGeneration = 0;
void ForgetAhead() {
  for (AheadRecord& a : ahead) a.Number = -1;
  ++aheadGeneration;
}
// A slot for record n, marked empty until its read has succeeded.
AheadRecord& TakeAheadSlot() {
  AheadRecord& a = ahead[aheadNext];
  aheadNext = (aheadNext + 1) % ahead.size();
  a.Number = -1;
  return a;
}
const AheadRecord* FindAhead(std::int64_t n) {
  for (const AheadRecord& a : ahead)
    if (a.Number == n) return &a;
  return nullptr;
}

// Held writes (DsfWriteBatch): each write's pieces in order; pieces that may
// change before the flush point at copies.
struct HeldWrite {
  std::int32_t First;
  std::size_t PieceBegin, PieceEnd;  // in heldPieces
};
bool holding = false;
std::vector<HeldWrite> held;
std::vector<DsfRecordPiece> heldPieces;
std::deque<DsfRecord> heldCopies;
std::int64_t heldEnd = 0;  // one past the highest record held

// The outermost batch (DsfWriteBatch): the state to go back to when it fails, the
// free runs it took, the records it frees and what runs once it is written.
int batchDepth = 0;
std::uint64_t batchSerial = 0;
DsfHeader batchHeader;
std::int64_t batchRecordsOnDisk = 0;
std::vector<DsfRun> takenRuns;
std::vector<DsfRun> freedByBatch;
std::vector<std::function<void()>> whenWritten;
std::uint64_t batchFileBytes = 0;
// Records as the file holds them, learnt while the batch holds its writes (record
// 0 from its buffer, records read, directory records kept from before), so that
// the undo need not read them again. Only images known to be the file's go here.
std::unordered_map<std::int64_t, DsfRecord> diskImages;
// Directory records kept since the batch began: their kept images may hold its
// writes.
std::unordered_set<std::int64_t> keptInBatch;
void NoteDiskImage(std::int64_t n, const std::uint8_t* bytes) {
  if (!holding || diskImages.count(n)) return;
  DsfRecord& r = diskImages[n];
  std::memcpy(r.data(), bytes, kDsfRecordSize);
}

// Free records (first -> count), known once the scan has run since the attach.
bool recordUseKnown = false;
std::map<std::int32_t, std::int32_t> freeRuns;
std::int64_t freeRecords = 0;
// Records that the scan found reached by more than one chain: never freed.
std::vector<bool> sharedRecords;
bool anyShared = false;
// Each series' chain by its header record (KnownDsfChain).
std::unordered_map<std::int32_t, std::vector<DsfRun>> knownChains;

void ForgetRecordUse() {
  recordUseKnown = false;
  freeRuns.clear();
  freeRecords = 0;
  sharedRecords.clear();
  sharedRecords.shrink_to_fit();
  anyShared = false;
  knownChains.clear();
}

// Adds [first, first + count), which holds no free record, joining its neighbours.
void AddFreeRun(std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  freeRecords += count;
  auto next = freeRuns.lower_bound(first);
  if (next != freeRuns.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == first) {
      first = prev->first;
      count += prev->second;
      freeRuns.erase(prev);
    }
  }
  if (next != freeRuns.end() && next->first == first + count) {
    count += next->second;
    freeRuns.erase(next);
  }
  freeRuns.emplace(first, count);
}

bool IsShared(std::int64_t n) {
  return anyShared && static_cast<std::size_t>(n) < sharedRecords.size() && sharedRecords[static_cast<std::size_t>(n)];
}

// Frees the records of replaced chains: valid ones that no other link reaches and
// that are not free already (a cross-linked chain of a damaged file).
void FreeRecords(std::vector<DsfRun>& runs) {
  if (!recordUseKnown) return;
  std::sort(runs.begin(), runs.end(), [](const DsfRun& a, const DsfRun& b) { return a.First < b.First; });
  std::int64_t done = 2;  // records below are handled (or never freed)
  for (const DsfRun& run : runs) {
    std::int64_t at = std::max<std::int64_t>(run.First, done);
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{run.First} + run.Count, RecordCount());
    done = std::max(done, end);
    while (at < end) {
      auto it = freeRuns.upper_bound(static_cast<std::int32_t>(at));
      if (it != freeRuns.begin() && std::prev(it)->first + std::prev(it)->second > at) {
        at = std::prev(it)->first + std::prev(it)->second;
        continue;
      }
      const std::int64_t stop = it == freeRuns.end() ? end : std::min<std::int64_t>(end, it->first);
      while (at < stop) {
        if (IsShared(at)) {
          ++at;
          continue;
        }
        std::int64_t m = at + 1;
        while (m < stop && !IsShared(m)) ++m;
        AddFreeRun(static_cast<std::int32_t>(at), static_cast<std::int32_t>(m - at));
        at = m;
      }
    }
  }
}

// Takes k records from the start of the run at it.
void TakeFromRun(std::map<std::int32_t, std::int32_t>::iterator it, std::int32_t k, std::vector<DsfRun>& runs) {
  const std::int32_t first = it->first, count = it->second;
  freeRuns.erase(it);
  if (count > k) freeRuns.emplace(first + k, count - k);
  freeRecords -= k;
  runs.push_back({first, k});
  if (batchDepth > 0) takenRuns.push_back({first, k});
}

// The records that held writes cover, so that a read of others (most reads while a
// batch of many saves holds its writes) skips the overlay.
std::vector<std::uint64_t> heldBits;
void MarkHeld(std::int64_t first, std::int64_t count, bool on) {
  if (count <= 0) return;
  const auto last = static_cast<std::size_t>(first + count - 1) / 64;
  if (on && heldBits.size() <= last) heldBits.resize(last + 1, 0);
  for (std::int64_t k = first; k < first + count && static_cast<std::size_t>(k) / 64 < heldBits.size();) {
    const auto word = static_cast<std::size_t>(k) / 64;
    const int bit = static_cast<int>(k % 64);
    const std::int64_t take = std::min<std::int64_t>(64 - bit, first + count - k);
    const std::uint64_t mask = (take == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << take) - 1)) << bit;
    if (on) heldBits[word] |= mask;
    else heldBits[word] &= ~mask;
    k += take;
  }
}
bool AnyHeld(std::int64_t first, std::int64_t count) {
  for (std::int64_t k = first; k < first + count;) {
    const auto word = static_cast<std::size_t>(k) / 64;
    if (word >= heldBits.size()) return false;
    const int bit = static_cast<int>(k % 64);
    const std::int64_t take = std::min<std::int64_t>(64 - bit, first + count - k);
    const std::uint64_t mask = (take == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << take) - 1)) << bit;
    if (heldBits[word] & mask) return true;
    k += take;
  }
  return false;
}

void Hold(std::int32_t n, std::span<const DsfRecordPiece> pieces) {
  const std::size_t begin = heldPieces.size();
  std::int64_t end = n;
  for (const DsfRecordPiece& p : pieces) {
    if (p.Lasting) {
      heldPieces.push_back(p);
    } else {
      for (std::size_t k = 0; k < p.Count; ++k) {
        DsfRecord& copy = heldCopies.emplace_back();
        std::memcpy(copy.data(), p.Bytes + k * kDsfRecordSize, kDsfRecordSize);
        heldPieces.push_back({copy.data(), 1, true});
      }
    }
    end += static_cast<std::int64_t>(p.Count);
  }
  held.push_back({n, begin, heldPieces.size()});
  heldEnd = std::max(heldEnd, end);
  MarkHeld(n, end - n, true);
}

// Lays the held writes over records [n, n + count) as read from the file.
void OverlayHeld(std::int64_t n, std::int64_t count, std::uint8_t* out) {
  if (!AnyHeld(n, count)) return;
  const std::int64_t end = n + count;
  for (const HeldWrite& w : held) {
    std::int64_t at = w.First;
    for (std::size_t i = w.PieceBegin; i < w.PieceEnd && at < end; ++i) {
      const DsfRecordPiece& p = heldPieces[i];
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

// The file's size as the command found it (one look a command): only another
// program's changes are looked for with it, and those count from the command's
// start.
std::optional<std::uint64_t> commandFileSize;
// While a batch holds its writes the file does not change here: one look serves
// all of its saves.
std::optional<std::uint64_t> batchFileSize;
std::uint64_t FileSizeAtCommandStart() {
  if (commandFileSize) return *commandFileSize;
  std::uint64_t size;
  if (holding) {
    if (!batchFileSize) batchFileSize = DsfFile.Size();
    size = std::max(*batchFileSize, static_cast<std::uint64_t>(heldEnd) * kDsfRecordSize);
  } else {
    size = DsfFile.Size();
  }
  if (damageScopeDepth > 0) commandFileSize = size;
  return size;
}

// Ordered, so that a long write finds the kept records it covers in one step.
std::map<std::int32_t, DsfRecord> dirRecords;
// Counts the changes to what dirRecords says (DsfDirRecordChanges).
std::uint64_t dirRecordChanges = 0;

// Does a write of [n, end) touch a kept record? Appends never do.
bool TouchesKept(std::int64_t n) { return !dirRecords.empty() && n <= dirRecords.rbegin()->first; }

// The kept directory records among those just written at n follow the write.
void KeepCurrent(std::int32_t n, std::span<const DsfRecordPiece> pieces) {
  if (!TouchesKept(n)) return;
  auto it = dirRecords.lower_bound(n);
  std::int64_t first = n;
  for (const DsfRecordPiece& p : pieces) {
    const std::int64_t end = first + static_cast<std::int64_t>(p.Count);
    for (; it != dirRecords.end() && it->first < end; ++it) {
      // Kept from before the batch, a record is as the file holds it.
      if (holding && !keptInBatch.count(it->first)) NoteDiskImage(it->first, it->second.data());
      std::memcpy(it->second.data(), p.Bytes + static_cast<std::size_t>(it->first - first) * kDsfRecordSize,
                  kDsfRecordSize);
      ++dirRecordChanges;
    }
    first = end;
  }
}

// Records from the real end up to n are lost: padding goes there first, so that a
// write further on leaves no hole of zeros that would read as records.
void PadUpTo(std::int64_t n) {
  if (n <= recordsOnDisk) return;
  ForgetAhead();
  static const std::vector<DsfRecord> padding(512, kDsfPaddingRecord);
  while (recordsOnDisk < n) {
    const std::int64_t count = std::min<std::int64_t>(n - recordsOnDisk, static_cast<std::int64_t>(padding.size()));
    DsfFile.WriteAt(static_cast<std::uint64_t>(recordsOnDisk) * kDsfRecordSize, padding.data(),
                    static_cast<std::size_t>(count) * kDsfRecordSize);
    recordsOnDisk += count;
  }
  fileBytes = std::max(fileBytes, static_cast<std::uint64_t>(recordsOnDisk) * kDsfRecordSize);
}

void Written(std::int64_t n, std::int64_t count) {
  recordsOnDisk = std::max(recordsOnDisk, n + count);
  fileBytes = std::max(fileBytes, static_cast<std::uint64_t>(recordsOnDisk) * kDsfRecordSize);
}

constexpr DsfRecord MakePadding() {
  DsfRecord r{};
  for (std::uint8_t& b : r) b = 0xFF;
  return r;
}

}  // namespace

const DsfRecord kDsfPaddingRecord = MakePadding();

bool IsDsfPadding(const std::uint8_t* record) {
  return std::memcmp(record, kDsfPaddingRecord.data(), kDsfRecordSize) == 0;
}

std::int64_t DsfRecordsOnDisk() { return recordsOnDisk; }
void SetDsfFileSize(std::uint64_t bytes) {
  SetDsfRecordsOnDisk(static_cast<std::int64_t>(bytes / kDsfRecordSize));
  fileBytes = bytes;
}

void SetDsfRecordsOnDisk(std::int64_t records) {
  recordsOnDisk = records;
  fileBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(records, 0)) * kDsfRecordSize;
  commandFileSize.reset();
  ForgetAhead();
}

void ReadDsfRecords(std::int32_t n, std::int64_t count, void* dest) {
  if (n < 0 || count < 0) ThrowIoError("Bad DSF record number", DsfFile.Path());
  auto* out = static_cast<std::uint8_t*>(dest);
  if (count == 1) {
    if (const AheadRecord* a = FindAhead(n)) {
      std::memcpy(out, a->Image.data(), kDsfRecordSize);
      return;
    }
  }
  const std::int64_t there = std::clamp<std::int64_t>(recordsOnDisk - n, 0, count);
  if (there > 0)
    DsfFile.ReadAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, out, static_cast<std::size_t>(there) * kDsfRecordSize);
  for (std::int64_t k = there; k < count; ++k)
    std::memcpy(out + static_cast<std::size_t>(k) * kDsfRecordSize, kDsfPaddingRecord.data(), kDsfRecordSize);
  if (holding) {
    if (count == 1 && there == 1) NoteDiskImage(n, out);
    OverlayHeld(n, count, out);
  }
}

void ReadDsfRecordsAhead(std::int32_t n, std::int64_t count, void* dest) {
  const std::int64_t end = static_cast<std::int64_t>(n) + count;
  if (n < 0 || count <= 0 || end >= recordsOnDisk || end >= RecordCount() || holding) {
    ReadDsfRecords(n, count, dest);
    return;
  }
  const BinaryFile::ReadPiece piece{dest, static_cast<std::size_t>(count) * kDsfRecordSize};
  ReadDsfRecordPiecesAhead(n, {&piece, 1});
}

void ReadDsfRecordPiecesAhead(std::int32_t n, std::span<const BinaryFile::ReadPiece> pieces) {
  std::int64_t count = 0;
  for (const BinaryFile::ReadPiece& p : pieces) count += static_cast<std::int64_t>(p.Size / kDsfRecordSize);
  const std::int64_t end = static_cast<std::int64_t>(n) + count;
  if (n < 0 || end > recordsOnDisk || holding) ThrowIoError("Bad DSF read ahead", DsfFile.Path());
  const std::int64_t more = std::clamp<std::int64_t>(std::min(recordsOnDisk, std::int64_t{RecordCount()}) - end, 0,
                                                     kAheadRecords);
  static std::vector<BinaryFile::ReadPiece> all;
  all.assign(pieces.begin(), pieces.end());
  std::array<AheadRecord*, kAheadRecords> slots{};
  for (std::int64_t k = 0; k < more; ++k) {
    slots[static_cast<std::size_t>(k)] = &TakeAheadSlot();
    all.push_back({slots[static_cast<std::size_t>(k)]->Image.data(), kDsfRecordSize});
  }
  DsfFile.ReadScatteredAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, all);
  for (std::int64_t k = 0; k < more; ++k) slots[static_cast<std::size_t>(k)]->Number = end + k;
}

void KeepDsfRecordAhead(std::int32_t n, const DsfRecord& r) {
  AheadRecord& a = TakeAheadSlot();
  a.Image = r;
  a.Number = n;
}

std::uint64_t DsfAheadGeneration() { return aheadGeneration; }

const DsfDirEntry RootDirEntry{1, "", 1};
const std::array<DsfDirEntry, kDsfSlotsPerRecord> EmptyDirEntries{
    DsfDirEntry{-1, "", 0}, DsfDirEntry{-1, "", 0}, DsfDirEntry{-1, "", 0}, DsfDirEntry{-1, "", 0}};

BinaryFile DsfFile;
DsfHeader DsfHeaderBuffer;
DsfDirEntry CurrentDSDirEntry = RootDirEntry;
bool OldFormatFlag = false;
bool DsfReadOnly = false;

const DsfCodec& CodecFor(DsfGeneration generation) {
  if (generation == DsfGeneration::Older) return kOlderCodec;
  return kCurrentCodec;
}

const DsfCodec& ActiveDsfCodec() { return OldFormatFlag ? static_cast<const DsfCodec&>(kOlderCodec) : kCurrentCodec; }

void WriteDSFHeader() {
  ActiveDsfCodec().EncodeHeader(DsfHeaderBuffer);
  WriteDsfRecord(0, DsfHeaderBuffer.Raw);
}

void ResetCurrentDSDir() {
  CurrentDSDirPath.clear();
  CurrentDSDirEntry = RootDirEntry;
}

void ResetDsfState() {
  DsfFile.Close();
  recordsOnDisk = 0;
  ForgetAhead();
  linksChecked = false;
  ForgetRecordUse();
  ForgetDsfDirRecords();
  DsfHeaderBuffer = DsfHeader{};
  AttachedDsfPath.clear();
  OldFormatFlag = false;
  DsfReadOnly = false;
  ResetCurrentDSDir();
}

void ReadDsfRecord(std::int32_t n, DsfRecord& r) { ReadDsfRecords(n, 1, r.data()); }

void WriteDsfRecord(std::int32_t n, const DsfRecord& r) {
  if (n < 0) ThrowIoError("Bad DSF record number", DsfFile.Path());
  // Operations ask CheckDsfWritable first; this is the last line of defence.
  if (DsfReadOnly) ThrowIoError("DSF is read-only", DsfFile.Path());
  const DsfRecordPiece piece{r.data(), 1};
  ForgetAhead();
  if (holding) {
    Hold(n, {&piece, 1});
  } else {
    PadUpTo(n);
    DsfFile.WriteAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, r.data(), kDsfRecordSize);
    Written(n, 1);
  }
  KeepCurrent(n, {&piece, 1});
}

void WriteDsfRecordPieces(std::int32_t n, std::span<const DsfRecordPiece> pieces) {
  if (n < 0) ThrowIoError("Bad DSF record number", DsfFile.Path());
  if (DsfReadOnly) ThrowIoError("DSF is read-only", DsfFile.Path());
  if (holding) {
    ForgetAhead();
    Hold(n, pieces);
    KeepCurrent(n, pieces);
    return;
  }
  static std::vector<BinaryFile::Piece> out;
  out.clear();
  std::int64_t count = 0;
  for (const DsfRecordPiece& p : pieces) {
    out.push_back({p.Bytes, p.Count * kDsfRecordSize});
    count += static_cast<std::int64_t>(p.Count);
  }
  PadUpTo(n);
  ForgetAhead();
  DsfFile.WriteGatheredAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, out);
  Written(n, count);
  KeepCurrent(n, pieces);
}

namespace {

void ClearHeld() {
  for (const HeldWrite& w : held) {
    std::int64_t count = 0;
    for (std::size_t i = w.PieceBegin; i < w.PieceEnd; ++i) count += static_cast<std::int64_t>(heldPieces[i].Count);
    MarkHeld(w.First, count, false);
  }
  holding = false;
  batchFileSize.reset();
  diskImages.clear();
  keptInBatch.clear();
  held.clear();
  heldPieces.clear();
  heldCopies.clear();
  heldEnd = 0;
}

// The state in memory as the outermost batch found it; the file is as it was too.
void RestoreBeforeBatch() {
  ClearHeld();
  DsfHeaderBuffer = batchHeader;
  recordsOnDisk = batchRecordsOnDisk;
  fileBytes = batchFileBytes;
  commandFileSize.reset();
  for (const DsfRun& r : takenRuns) AddFreeRun(r.First, r.Count);
  takenRuns.clear();
  freedByBatch.clear();
  whenWritten.clear();
  // The kept directory records followed the held writes.
  ForgetDsfDirRecords();
}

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

// Records as the file held them before the batch wrote them: Count records at At
// of the bytes kept.
struct Undo {
  std::int64_t First;
  std::int64_t Count;
  std::size_t At;
};

// Puts back what the batch wrote: the old images in reverse order, then the old
// length (and the bytes of a partial last record, which an append wrote over).
// Best effort: the error that got here is what the user hears of.
void PutBack(const std::vector<Undo>& undo, const std::vector<std::uint8_t>& undoBytes, bool appended,
             std::uint64_t oldSize, std::int64_t oldRecords, const std::string& tail) {
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    try {
      DsfFile.WriteAt(static_cast<std::uint64_t>(it->First) * kDsfRecordSize, undoBytes.data() + it->At,
                      static_cast<std::size_t>(it->Count) * kDsfRecordSize);
    } catch (const RunTimeError&) {
    }
  }
  if (!appended) return;
  try {
    DsfFile.Truncate(oldSize);
    if (!tail.empty()) DsfFile.WriteAt(static_cast<std::uint64_t>(oldRecords) * kDsfRecordSize, tail.data(), tail.size());
  } catch (const RunTimeError&) {
  }
}

void WriteHeld() {
  if (held.empty()) return;
  ForgetAhead();
  // The appended records: each one's last image, padding where none was written.
  const std::int64_t start = recordsOnDisk;
  // Kept from one batch to the next: a large one needs megabytes here, and fresh
  // memory costs a fault a page.
  static std::vector<const std::uint8_t*> last;
  last.assign(static_cast<std::size_t>(std::max<std::int64_t>(heldEnd - start, 0)), kDsfPaddingRecord.data());
  // The records there before, each with its last image.
  std::map<std::int64_t, Segment> painted;
  for (std::size_t w = 0; w < held.size(); ++w) {
    std::int64_t at = held[w].First;
    for (std::size_t i = held[w].PieceBegin; i < held[w].PieceEnd; ++i) {
      const DsfRecordPiece& p = heldPieces[i];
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
  std::vector<DsfRun> taken = takenRuns;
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
  static std::vector<std::uint8_t> undoBytes;
  std::vector<Undo> undo;
  std::size_t bytes = 0;
  for (const Segment& s : unreached) bytes += static_cast<std::size_t>(s.Count) * kDsfRecordSize;
  undoBytes.resize(bytes + singles.size() * kDsfRecordSize);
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
    DsfFile.ReadAt(static_cast<std::uint64_t>(unreached[r.Begin].First) * kDsfRecordSize, undoBytes.data() + used,
                   static_cast<std::size_t>(count) * kDsfRecordSize);
    used += static_cast<std::size_t>(count) * kDsfRecordSize;
  }
  for (const Segment& s : singles) {
    undo.push_back({s.First, 1, used});
    if (const auto it = diskImages.find(s.First); it != diskImages.end())
      std::memcpy(undoBytes.data() + used, it->second.data(), kDsfRecordSize);
    else
      DsfFile.ReadAt(static_cast<std::uint64_t>(s.First) * kDsfRecordSize, undoBytes.data() + used, kDsfRecordSize);
    used += kDsfRecordSize;
  }
  const std::uint64_t oldSize = fileBytes;
  std::string tail;
  if (oldSize > static_cast<std::uint64_t>(start) * kDsfRecordSize) {
    tail.resize(static_cast<std::size_t>(oldSize - static_cast<std::uint64_t>(start) * kDsfRecordSize));
    DsfFile.ReadAt(static_cast<std::uint64_t>(start) * kDsfRecordSize, tail.data(), tail.size());
  }

  bool appended = false;
  std::size_t touched = 0;  // undo entries whose records may have changed
  try {
    static std::vector<BinaryFile::Piece> pieces;
    auto add = [](const std::uint8_t* b, std::size_t n) {
      if (!pieces.empty() && static_cast<const std::uint8_t*>(pieces.back().Data) + pieces.back().Size == b)
        pieces.back().Size += n;
      else
        pieces.push_back({b, n});
    };
    if (!last.empty()) {
      pieces.clear();
      for (const std::uint8_t* b : last) {
        if (b == kDsfPaddingRecord.data())
          pieces.push_back({b, kDsfRecordSize});
        else
          add(b, kDsfRecordSize);
      }
      appended = true;
      DsfFile.WriteGatheredAt(static_cast<std::uint64_t>(start) * kDsfRecordSize, pieces);
      Written(start, static_cast<std::int64_t>(last.size()));
    }
    for (const Run& r : runs) {
      pieces.clear();
      for (std::size_t i = r.Begin; i < r.End; ++i)
        add(unreached[i].Bytes, static_cast<std::size_t>(unreached[i].Count) * kDsfRecordSize);
      touched = static_cast<std::size_t>(&r - runs.data()) + 1;
      DsfFile.WriteGatheredAt(static_cast<std::uint64_t>(unreached[r.Begin].First) * kDsfRecordSize, pieces);
    }
    // Record 0 and the links, each a single record, and only where it changes.
    for (std::size_t i = 0; i < singles.size(); ++i) {
      const Undo& u = undo[runs.size() + i];
      touched = runs.size() + i + 1;
      if (std::memcmp(singles[i].Bytes, undoBytes.data() + u.At, kDsfRecordSize) == 0) continue;
      DsfFile.WriteAt(static_cast<std::uint64_t>(u.First) * kDsfRecordSize, singles[i].Bytes, kDsfRecordSize);
    }
  } catch (const RunTimeError&) {
    undo.resize(touched);
    PutBack(undo, undoBytes, appended, oldSize, start, tail);
    throw;
  }
}

}  // namespace

DsfWriteBatch::DsfWriteBatch() : outermost_(batchDepth == 0) {
  ++batchDepth;
  if (!outermost_) return;
  ++batchSerial;
  holding = true;
  batchFileSize.reset();
  batchHeader = DsfHeaderBuffer;
  batchRecordsOnDisk = recordsOnDisk;
  batchFileBytes = fileBytes;
  diskImages.clear();
  keptInBatch.clear();
  // Record 0 as written last, or as read by the attach.
  if (DsfIsAttached()) NoteDiskImage(0, DsfHeaderBuffer.Raw.data());
  takenRuns.clear();
  freedByBatch.clear();
  whenWritten.clear();
}

DsfWriteBatch::~DsfWriteBatch() {
  --batchDepth;
  if (outermost_ && !done_) RestoreBeforeBatch();
}

void DsfWriteBatch::Write() {
  if (!outermost_ || done_) return;
  done_ = true;
  try {
    WriteHeld();
  } catch (...) {
    RestoreBeforeBatch();
    throw;
  }
  ClearHeld();
  takenRuns.clear();
  FreeRecords(freedByBatch);
  freedByBatch.clear();
  std::vector<std::function<void()>> actions;
  actions.swap(whenWritten);
  for (const auto& a : actions) a();
}

bool DsfWritesHeld() { return holding; }

void WhenDsfWritten(std::function<void()> action) {
  if (batchDepth > 0)
    whenWritten.push_back(std::move(action));
  else
    action();
}

std::uint64_t DsfWriteBatchSerial() { return batchSerial; }

void AllocateDsfDataRecords(std::int32_t n, std::vector<DsfRun>& runs) {
  runs.clear();
  std::int32_t left = n;
  if (recordUseKnown && freeRecords > 0 && left > 0) {
    auto fit = std::find_if(freeRuns.begin(), freeRuns.end(), [&](const auto& r) { return r.second >= left; });
    if (fit != freeRuns.end()) {
      TakeFromRun(fit, left, runs);
      left = 0;
    }
    while (left > 0 && !freeRuns.empty()) {
      const std::int32_t k = std::min(left, freeRuns.begin()->second);
      TakeFromRun(freeRuns.begin(), k, runs);
      left -= k;
    }
  }
  if (left > 0) runs.push_back({AllocateDsfRecords(left), left});
}


void FreeDsfRecordsWhenWritten(std::span<const DsfRun> runs) {
  if (batchDepth > 0) {
    freedByBatch.insert(freedByBatch.end(), runs.begin(), runs.end());
    return;
  }
  std::vector<DsfRun> now(runs.begin(), runs.end());
  FreeRecords(now);
}

const std::vector<DsfRun>* KnownDsfChain(std::int32_t headerRecord) {
  if (!recordUseKnown) return nullptr;
  const auto it = knownChains.find(headerRecord);
  return it == knownChains.end() ? nullptr : &it->second;
}

void NoteDsfChainWhenWritten(std::int32_t headerRecord, std::span<const DsfRun> runs) {
  WhenDsfWritten([headerRecord, chain = std::vector<DsfRun>(runs.begin(), runs.end())]() mutable {
    if (recordUseKnown) knownChains.insert_or_assign(headerRecord, std::move(chain));
  });
}


void ReadDsfDirRecord(std::int32_t n, DsfRecord& r) {
  if (const auto it = dirRecords.find(n); it != dirRecords.end()) {
    r = it->second;
    return;
  }
  ReadDsfRecord(n, r);
  // A tree of more directory records than this is read from the file again.
  constexpr std::size_t kMostKept = 1 << 16;
  if (dirRecords.size() >= kMostKept) ForgetDsfDirRecords();
  dirRecords.emplace(n, r);
  if (holding) keptInBatch.insert(n);
}

void ForgetDsfDirRecords() {
  ForgetAhead();
  dirRecords.clear();
  ++dirRecordChanges;
}

std::uint64_t DsfDirRecordChanges() { return dirRecordChanges; }

bool ReadLinkedRecord(std::int32_t n, DsfRecord& r) {
  if (!IsValidDsfRecord(n)) {
    ReportDsfDamage();
    return false;
  }
  ReadDsfRecord(n, r);
  return true;
}

bool CheckDsfWritable(std::int64_t need, std::int64_t fromFree) {
  if (!DsfIsAttached()) return true;
  if (DsfReadOnly) {
    ErrorFlag = true;
    ReportWarning(kDsfReadOnlyMessage);
    return false;
  }
  // Another program that appended records would have them overwritten by ours.
  if (FileSizeAtCommandStart() / kDsfRecordSize > static_cast<std::uint64_t>(RecordCount())) {
    ErrorFlag = true;
    ReportWarning(kDsfChangedMessage);
    return false;
  }
  // The scan finds the free records too, but only from the file as it is: with
  // writes held, a chain about to be replaced would look free already.
  if (need > 0 && (!linksChecked || (!recordUseKnown && held.empty()))) {
    bool beyond = false;
    const bool collect = held.empty();
    DsfRecordUse use;
    ScanDsfLinksPast(RecordCount(), RecordCount(), beyond, collect ? &use : nullptr);
    if (beyond) {
      // The records allocated next would be taken for what those links name.
      // Writes that allocate nothing (erasing the damaged entries) stay allowed;
      // the scan runs again at the next allocation.
      ReportDsfDamage();
      return false;
    }
    linksChecked = true;
    if (collect) {
      ForgetRecordUse();
      const std::vector<bool>& reached = use.Reached;
      const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(reached.size()), RecordCount());
      for (std::int64_t n = 2; n < end;) {
        if (reached[static_cast<std::size_t>(n)]) {
          ++n;
          continue;
        }
        std::int64_t m = n + 1;
        while (m < end && !reached[static_cast<std::size_t>(m)]) ++m;
        AddFreeRun(static_cast<std::int32_t>(n), static_cast<std::int32_t>(m - n));
        n = m;
      }
      sharedRecords = std::move(use.Shared);
      anyShared = std::find(sharedRecords.begin(), sharedRecords.end(), true) != sharedRecords.end();
      knownChains = std::move(use.Chains);
      recordUseKnown = true;
    }
  }
  const std::int64_t appended = need - std::min(std::max<std::int64_t>(fromFree, 0), (recordUseKnown ? freeRecords : 0));
  if (need < 0 || static_cast<std::int64_t>(RecordCount()) + appended > ActiveDsfCodec().MaxRecordCount()) {
    ErrorFlag = true;
    ReportWarning(kDsfFullMessage);
    return false;
  }
  return true;
}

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
          // A series whose header some other chain reaches: its chain too.
          if (!e.IsDirectory() && inFile(e.Record)) markShared(e.Record);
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
      if (!follow(next)) break;
      current = next;
    }
  }
  return highest;
}

void SetDsfLinksChecked(bool checked) {
  linksChecked = checked;
  ForgetRecordUse();
  // A new DSF: everything in it is reached, nothing is free.
  recordUseKnown = checked;
}

std::int32_t AllocateDsfRecords(std::int32_t n) {
  const std::int32_t first = DsfHeaderBuffer.RecordCount;
  DsfHeaderBuffer.RecordCount = static_cast<std::int32_t>(static_cast<std::int64_t>(first) + n);
  return first;
}

void ReportDsfDamage() {
  ErrorFlag = true;
  if (damageScopeDepth > 0 && damageReported) return;
  damageReported = true;
  ReportWarning(kDsfDamagedMessage);
}

bool DsfDamageReported() { return damageReported; }

DsfOperationScope::DsfOperationScope() {
  if (damageScopeDepth++ != 0) return;
  damageReported = false;
  commandFileSize.reset();
  ForgetAhead();
  // Kept directory records are trusted only while the file is ours alone.
  if (!dirRecords.empty() && (!DsfFile.IsOpen() || DsfReadOnly ||
                              FileSizeAtCommandStart() != static_cast<std::uint64_t>(RecordCount()) * kDsfRecordSize))
    ForgetDsfDirRecords();
}
DsfOperationScope::~DsfOperationScope() { --damageScopeDepth; }

// ---- chains ----

bool DsfSeenRecords::Insert(std::int32_t n) {
  if (!useSet_) {
    if (inOrder_.empty() || n > inOrder_.back()) {
      inOrder_.push_back(n);
      return true;
    }
    set_.insert(inOrder_.begin(), inOrder_.end());
    inOrder_.clear();
    inOrder_.shrink_to_fit();
    useSet_ = true;
  }
  return set_.insert(n).second;
}

DsfDirChain::DsfDirChain(std::int32_t firstRecord) : next_(firstRecord) {}

bool DsfDirChain::Next() {
  if (damaged_) return false;
  if (started_ && next_ == 0) return false;
  started_ = true;
  if (!IsValidDsfRecord(next_) || !seen_.Insert(next_) || ++steps_ > RecordCount()) {
    damaged_ = true;
    ReportDsfDamage();
    return false;
  }
  record_ = next_;
  ReadDsfDirRecord(record_, Buffer);
  // A lost directory record holds nothing, and ends the chain as damage.
  if (IsDsfPadding(Buffer)) {
    damaged_ = true;
    ReportDsfDamage();
    return false;
  }
  next_ = ActiveDsfCodec().DecodeLink(Buffer);
  return true;
}

DsfDataChain::DsfDataChain(std::int32_t firstRecord, std::int64_t maxRecords)
    : next_(firstRecord), max_(maxRecords) {}

bool DsfDataChain::Next() {
  if (damaged_) return false;
  if (started_ && next_ == 0) return false;
  started_ = true;
  if (!IsValidDsfRecord(next_) || steps_ >= max_ || !seen_.Insert(next_)) {
    damaged_ = true;
    ReportDsfDamage();
    return false;
  }
  ++steps_;
  record_ = next_;
  ReadDsfRecord(record_, Buffer);
  if (IsDsfPadding(Buffer)) {
    damaged_ = true;
    ReportDsfDamage();
    return false;
  }
  next_ = ActiveDsfCodec().DecodeLink(Buffer);
  return true;
}

std::int64_t ChunkCountFor(const SeriesHeader& h) {
  const std::int32_t base = h.BaseIndex, high = h.HighestIndex;
  if (h.FirstSlot < -1 || h.FirstSlot > 30) return 0;
  if (h.FirstSlot == -1) return high >= base ? (high - base) / kDsfValuesPerRecord + 1 : 1;
  if (high < base + h.FirstSlot || high - base > 32767) return 0;
  return (high - base) / kDsfValuesPerRecord + 1;
}

}  // namespace zk
