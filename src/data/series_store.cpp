#include "data/series_store.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data/report.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace zk {

// In the file's data, not in zero-filled memory: every start reads the whole
// table, and its pages then come in from the file many at a time where zero
// pages come one by one. After the rest of the data, so that the pages a start
// writes there are not spread around it.
__attribute__((section(".data1"))) std::array<ColumnRecord, kColumnCount> ColumnTable;
ColumnRecord* UsedListHead = nullptr;
ColumnRecord* UsedListTail = nullptr;
ColumnRecord* UsedListCurrent = nullptr;

bool ErrorFlag = false;
std::int16_t RowUseLow = 0;
std::int16_t RowUseHigh = 400;
std::int16_t LastColumnIndex = kColumnCount - 1;
std::int16_t NextLoadColumn = 0;
std::string CurrentDSDirPath;
std::filesystem::path AttachedDsfPath;
std::filesystem::path ExePath;
double DivisionEpsilon = 1.0 / static_cast<double>(MissingValue);

// ---- chain memory ----

// The allocator's own aligned allocation cuts a piece off each end of the block it
// finds and frees them, small pieces that every later large allocation must first
// sort back in: a block is taken a little larger and aligned here instead, with
// the allocator's pointer kept just before it.
void* AllocateChunkBlock(std::size_t bytes) {
  constexpr std::size_t kAlign = alignof(SeriesChunk);
  static_assert(kAlign >= sizeof(void*) && (kAlign & (kAlign - 1)) == 0);
  if (bytes > std::numeric_limits<std::size_t>::max() - kAlign) throw std::bad_alloc();
  void* raw = std::malloc(bytes + kAlign);
  if (!raw) throw std::bad_alloc();
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + kAlign) & ~std::uintptr_t{kAlign - 1};
  void* block = reinterpret_cast<void*>(at);
  std::memcpy(static_cast<char*>(block) - sizeof(void*), &raw, sizeof raw);
  // A long chain is filled right away (a table read, a load).
  PrefaultForWriting(block, bytes);
  return block;
}

void FreeChunkBlock(void* block, std::size_t) noexcept {
  if (!block) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof raw);
  std::free(raw);
}

// ---- SeriesChain ----

void SeriesChain::AppendChunks(std::size_t n) { chunks_.resize(chunks_.size() + n, EmptyChunkTemplate); }

void SeriesChain::PrependChunks(std::size_t n) {
  if (n == 0) return;
  if (front_ < n) {
    // Leave as much room in front as the chain is long, so repeated prepends stay cheap.
    const std::size_t room = n + Count();
    SeriesChunks grown(room + Count(), EmptyChunkTemplate);
    std::copy(chunks_.begin() + static_cast<std::ptrdiff_t>(front_), chunks_.end(),
              grown.begin() + static_cast<std::ptrdiff_t>(room));
    chunks_ = std::move(grown);
    front_ = room;
  }
  front_ -= n;
  std::fill(chunks_.begin() + static_cast<std::ptrdiff_t>(front_),
            chunks_.begin() + static_cast<std::ptrdiff_t>(front_ + n), EmptyChunkTemplate);
}

void SeriesChain::RemoveFirstChunk() {
  if (Empty()) return;
  ++front_;
  if (Empty()) Clear();
}

void SeriesChain::RemoveLastChunk() {
  if (Empty()) return;
  chunks_.pop_back();
  if (Empty()) Clear();
}

void SeriesChain::Clear() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  front_ = 0;
}

void SeriesChain::Assign(SeriesChunks chunks) {
  chunks_ = std::move(chunks);
  front_ = 0;
}

void SeriesChain::Assign(const std::vector<SeriesChunk>& chunks) { Assign(SeriesChunks(chunks.begin(), chunks.end())); }

std::vector<SeriesChunk> SeriesChain::ToVector() const {
  return std::vector<SeriesChunk>(chunks_.begin() + static_cast<std::ptrdiff_t>(front_), chunks_.end());
}

// ---- start-up ----

namespace {

void ReleaseSeries(ColumnRecord& r) {
  r.StoreLink.reset();
  r.Header.reset();
  r.Chunks.Clear();
}

// A record that holds nothing is left as it is: at start-up none is written,
// so the table's pages are never copied for the process.
bool IsEmptyRecord(const ColumnRecord& r) {
  return !r.Next && !r.StoreLink && !r.Modified && !r.Header && !r.XSeries && r.Chunks.Empty();
}

void ClearXLinksTo(const ColumnRecord& target) {
  for (ColumnRecord* r = UsedListHead; r; r = r->Next)
    if (r->XSeries == &target) r->XSeries = nullptr;
}

}  // namespace

void KeepSeriesMemory() {
#ifdef __GLIBC__
  // A worksheet's chains, tens of megabytes in all, are freed and made again
  // whenever it is cleared and loaded: the allocator keeps freed memory for the
  // next ones (up to more than a full worksheet holds), where handing it back to
  // the system would make every load fault it in afresh. The longest chain stays
  // below the mapping threshold, so it too comes from memory kept.
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 512 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return true;
  }();
  (void)done;
#endif
}

void InitWorksheetDeclarations() {
  KeepSeriesMemory();
  for (auto& r : ColumnTable)
    if (!IsEmptyRecord(r)) r = ColumnRecord{};
  UsedListHead = UsedListTail = UsedListCurrent = nullptr;
  LastColumnIndex = kColumnCount - 1;
}

void ResetSeriesStore() {
  KeepSeriesMemory();
  for (auto& r : ColumnTable) {
    if (IsEmptyRecord(r)) continue;
    ReleaseSeries(r);
    r.Next = nullptr;
    r.XSeries = nullptr;
  }
  UsedListHead = UsedListTail = UsedListCurrent = nullptr;
  ErrorFlag = false;
  AttachedDsfPath.clear();
  RowUseLow = 0;
  RowUseHigh = 400;
  DivisionEpsilon = 1.0 / static_cast<double>(MissingValue);
}

// ---- list ----

SeriesPredecessor FindSeriesPred(const ColumnRecord& record) {
  ColumnRecord* pred = nullptr;
  for (ColumnRecord* r = UsedListHead; r; pred = r, r = r->Next)
    if (r == &record) return {true, pred};
  return {false, nullptr};
}

SeriesPair SeriesPairInList(const ColumnRecord& a, const ColumnRecord& b) {
  SeriesPair p;
  for (ColumnRecord* r = UsedListHead; r && !(p.AInList && p.BInList); r = r->Next) {
    if (r == &a) p.AInList = true;
    if (r == &b) p.BInList = true;
  }
  return p;
}

bool SelectColumnInUse(const ColumnRecord& record) {
  if (!UsedListHead) return false;
  if (!UsedListCurrent) UsedListCurrent = UsedListHead;
  ColumnRecord* start = UsedListCurrent;
  ColumnRecord* r = start;
  do {
    if (r == &record) {
      UsedListCurrent = r;
      return true;
    }
    r = r->Next ? r->Next : UsedListHead;
  } while (r != start);
  return false;
}

// ---- series lifetime ----

void NewSeries(ColumnRecord& record, std::string_view description) {
  NewSeries(record, description, SeriesChunks(1, EmptyChunkTemplate));
}

void NewSeries(ColumnRecord& record, std::string_view description, SeriesChunks chunks) {
  // A second series on a used column would leave the first one linked twice.
  if (record.StoreLink) FreeSeries(record);
  ErrorFlag = false;
  record.Next = nullptr;

  auto link = std::make_unique<ColumnStoreLink>();
  link->SeriesPath = std::string(kNoNameSeriesPath);
  record.StoreLink = std::move(link);
  record.Modified = false;

  auto header = std::make_unique<SeriesHeader>();
  header->Description = CutTo(description, kDescriptionCapacity);
  record.Header = std::move(header);
  record.XSeries = nullptr;

  if (chunks.empty()) chunks.resize(1, EmptyChunkTemplate);
  record.Chunks.Assign(std::move(chunks));

  if (!UsedListHead) {
    UsedListHead = UsedListTail = UsedListCurrent = &record;
  } else {
    UsedListTail->Next = &record;
    UsedListTail = &record;
  }
}

void FreeSeries(ColumnRecord& record) {
  const SeriesPredecessor found = FindSeriesPred(record);
  if (!found.Found) return;
  if (found.Predecessor)
    found.Predecessor->Next = record.Next;
  else
    UsedListHead = record.Next;
  UsedListCurrent = UsedListHead;
  if (UsedListTail == &record) UsedListTail = found.Predecessor;
  ReleaseSeries(record);
  ClearXLinksTo(record);
}

void CopySeries(ColumnRecord& destination, ColumnRecord& source) {
  const SeriesPair inList = SeriesPairInList(destination, source);
  ErrorFlag = !inList.BInList;
  if (ErrorFlag || &destination == &source) return;

  std::string keptPath;
  const bool destinationHeld = inList.AInList;
  if (destinationHeld) {
    keptPath = destination.StoreLink->SeriesPath;
    FreeSeries(destination);
  }
  NewSeries(destination, {});
  *destination.Header = *source.Header;
  ClearSaveStamp(destination.Header->LastSave);
  destination.Modified = true;
  destination.Chunks.Assign(source.Chunks.ToVector());
  if (destinationHeld) destination.StoreLink->SeriesPath = std::move(keptPath);
}

void MoveSeries(ColumnRecord& destination, ColumnRecord& source) {
  ErrorFlag = !SelectColumnInUse(source);
  if (ErrorFlag || &destination == &source) return;
  if (destination.StoreLink) FreeSeries(destination);

  const SeriesPredecessor found = FindSeriesPred(source);
  destination.Next = source.Next;
  destination.StoreLink = std::move(source.StoreLink);
  destination.Modified = source.Modified;
  destination.Header = std::move(source.Header);
  destination.XSeries = source.XSeries;
  destination.Chunks = std::move(source.Chunks);
  source.Chunks.Clear();

  if (found.Predecessor) found.Predecessor->Next = &destination;
  if (UsedListHead == &source) UsedListHead = &destination;
  if (UsedListTail == &source) UsedListTail = &destination;
  if (UsedListCurrent == &source) UsedListCurrent = &destination;

  for (ColumnRecord* r = UsedListHead; r; r = r->Next)
    if (r->XSeries == &source) r->XSeries = &destination;
}

// ---- values ----

float GetValOutOfRange(const ColumnRecord& record, std::int16_t index) {
  (void)index;
  ErrorFlag = true;
  std::string message = "Warning, GETVAL beyond range for ";
  if (record.StoreLink) message += record.StoreLink->SeriesPath;
  ReportWarning(message);
  return MissingValue;
}

void PutValOutsideChain(ColumnRecord& record, std::int16_t index, double x) {
  if (!record.StoreLink || !record.Header) {
    ErrorFlag = true;
    return;
  }
  x = ClampedValue(x);
  const float stored = static_cast<float>(x);

  SeriesHeader& h = *record.Header;
  if (h.FirstSlot < 0) {
    if (record.Chunks.Empty()) record.Chunks.AppendChunks(1);
    h.BaseIndex = index;
    h.HighestIndex = index;
    h.FirstSlot = 0;
    record.Chunks.At(0) = stored;
    record.Modified = true;
    return;
  }

  const int d = int{index} - h.BaseIndex;
  if (d < 0) {
    const int n = (-d + kChunkSlots - 1) / kChunkSlots;
    const int newBase = h.BaseIndex - kChunkSlots * n;
    // Every index of the series must stay a 16-bit distance from a 16-bit BaseIndex.
    if (newBase < std::numeric_limits<std::int16_t>::min() ||
        h.HighestIndex - newBase > std::numeric_limits<std::int16_t>::max()) {
      ErrorFlag = true;
      return;
    }
    record.Chunks.PrependChunks(static_cast<std::size_t>(n));
    h.BaseIndex = static_cast<std::int16_t>(newBase);
    h.FirstSlot = static_cast<std::int8_t>(d + kChunkSlots * n);
    record.Chunks.At(h.FirstSlot) = stored;
    record.Modified = true;
    return;
  }

  if (d > std::numeric_limits<std::int16_t>::max()) {
    ErrorFlag = true;
    return;
  }
  if (d < h.FirstSlot) h.FirstSlot = static_cast<std::int8_t>(d);
  if (index > h.HighestIndex) h.HighestIndex = index;
  const std::size_t c = static_cast<std::size_t>(d) / kChunkSlots;
  if (c >= record.Chunks.Count()) {
    record.Chunks.AppendChunks(c + 1 - record.Chunks.Count());
    record.Modified = true;
  } else if (static_cast<double>(record.Chunks.At(d)) != x) {
    record.Modified = true;
  }
  record.Chunks.At(d) = stored;
}

void NewSeriesWithValues(ColumnRecord& record, std::string_view description, std::int16_t first, int count,
                         SeriesChunks chunks) {
  const std::size_t used = static_cast<std::size_t>(count + kChunkSlots - 1) / kChunkSlots;
  chunks.resize(used);
  for (SeriesChunk& c : chunks) c.RecordHead = {};
  SeriesChunk& lastChunk = chunks.back();
  std::fill(lastChunk.Values.begin() + (count - 1) % kChunkSlots + 1, lastChunk.Values.end(), MissingValue);
  NewSeries(record, description, std::move(chunks));
  SeriesHeader& h = *record.Header;
  h.BaseIndex = first;
  h.HighestIndex = static_cast<std::int16_t>(first + count - 1);
  h.FirstSlot = 0;
  record.Modified = true;
}

bool CanStoreRows(const ColumnRecord& record, int low, int high, int firstStored) {
  if (low > high) return true;
  constexpr int kLowest = std::numeric_limits<std::int16_t>::min();
  constexpr int kHighest = std::numeric_limits<std::int16_t>::max();
  if (!record.StoreLink || !record.Header || low < kLowest || high > kHighest) return false;
  const SeriesHeader& h = *record.Header;
  const bool empty = h.FirstSlot < 0;
  // The base only steps down and the highest index only rises, so the state after
  // the last store decides whether every store on the way succeeds.
  int base = empty ? firstStored : h.BaseIndex;
  const int highest = empty ? high : std::max<int>(h.HighestIndex, high);
  if (low < base) base -= kChunkSlots * ((base - low + kChunkSlots - 1) / kChunkSlots);
  return base >= kLowest && highest - base <= kHighest;
}

SeriesBounds GetSeriesBounds(const ColumnRecord& record) {
  if (!record.StoreLink || !record.Header) {
    ErrorFlag = true;
    return {};
  }
  ErrorFlag = false;
  const SeriesHeader& h = *record.Header;
  if (h.FirstSlot < 0) return {};
  return {static_cast<std::int16_t>(h.BaseIndex + h.FirstSlot), h.HighestIndex};
}

std::string GetSeriesName(const ColumnRecord& record) {
  ErrorFlag = !record.StoreLink;
  return record.StoreLink ? record.StoreLink->SeriesPath : std::string();
}

// ---- helpers ----

void SetSaveStampNow(SaveStamp& stamp) {
  const LocalDateTime now = NowLocal();
  stamp.Year = static_cast<std::uint16_t>(now.Year);
  stamp.Month = static_cast<std::uint8_t>(now.Month);
  stamp.Day = static_cast<std::uint8_t>(now.Day);
  stamp.Hour = static_cast<std::uint8_t>(now.Hour);
  stamp.Minute = static_cast<std::uint8_t>(now.Minute);
}

void ClearSaveStamp(SaveStamp& stamp) { stamp = SaveStamp{}; }

bool SameSeriesName(std::string_view a, std::string_view b) { return EqualsIgnoreAsciiCase(a, b); }

void FirstWord(std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) {
    text.clear();
    return;
  }
  const std::size_t end = text.find(' ', begin);
  text = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool SeriesLayoutValid(const ColumnRecord& record) {
  if (!record.StoreLink || !record.Header) return false;
  const SeriesHeader& h = *record.Header;
  if (h.FirstSlot < -1 || h.FirstSlot >= kChunkSlots) return false;
  if (h.FirstSlot == -1) return record.Chunks.Count() == 1;
  const int span = int{h.HighestIndex} - h.BaseIndex;
  if (span < h.FirstSlot || span > std::numeric_limits<std::int16_t>::max()) return false;
  return record.Chunks.Count() == static_cast<std::size_t>(span / kChunkSlots + 1);
}

bool CheckDSFAttached() {
  ErrorFlag = AttachedDsfPath.empty();
  if (ErrorFlag) {
    ReportWarning("No DSF attached");
    NoteFailureCause("no DSF is attached");
  }
  return ErrorFlag;
}

}  // namespace zk
