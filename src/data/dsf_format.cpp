#include "data/dsf_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "data/dsf_free_records.h"
#include "data/dsf_records.h"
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
int damageScopeDepth = 0;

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
  SetDsfRecordsOnDisk(0);
  SetDsfLinksChecked(false);
  ForgetDsfDirRecords();
  DsfHeaderBuffer = DsfHeader{};
  AttachedDsfPath.clear();
  OldFormatFlag = false;
  DsfReadOnly = false;
  ResetCurrentDSDir();
}

void ReportDsfDamage() {
  ErrorFlag = true;
  if (damageScopeDepth > 0 && damageReported) return;
  damageReported = true;
  ReportWarning(kDsfDamagedMessage);
}

bool DsfDamageReported() { return damageReported; }

bool InDsfOperation() { return damageScopeDepth > 0; }

DsfOperationScope::DsfOperationScope() {
  if (damageScopeDepth++ != 0) return;
  damageReported = false;
  BeginDsfCommand();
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
