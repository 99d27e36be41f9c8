// The in-memory series store: one series of single-precision values per worksheet
// column, addressed by a signed 16-bit index, kept in chunks of 31 values.
//
// The chunk layout (BaseIndex in steps of 31, FirstSlot, HighestIndex, a chain that
// runs from the chunk of BaseIndex to the chunk of HighestIndex) is what DSF files
// hold byte for byte. In memory the chain is a contiguous container, so a value is
// reached by index, never by walking.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zk {

inline constexpr int kColumnCount = 510;
inline constexpr int kChunkSlots = 31;
inline constexpr std::size_t kSeriesPathCapacity = 87;
inline constexpr std::size_t kDescriptionCapacity = 108;
inline constexpr std::size_t kDsfNameCapacity = 26;
inline constexpr std::string_view kNoNameSeriesPath = "***noname***";

// The mark of a missing value. Compare after widening: x == double(MissingValue).
inline constexpr float MissingValue = 3.4E38f;
static_assert(std::bit_cast<std::uint32_t>(MissingValue) == 0x7F7FC99Eu);
// Smaller magnitudes are stored as 0.
inline constexpr double TinyValueLimit = 1.2E-38;

inline bool IsMissing(double v) { return v == static_cast<double>(MissingValue); }

struct SaveStamp {
  std::uint16_t Year = 0;
  std::uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0;
  bool operator==(const SaveStamp&) const = default;
};

struct SeriesHeader {
  std::int16_t BaseIndex = 0;     // index held by slot 0 of the first chunk
  std::int16_t HighestIndex = 0;  // last valid index
  std::int8_t FirstSlot = -1;     // slot 0..30 of the first valid value; -1 = no values
  std::string Description;        // up to 108 characters
  SaveStamp LastSave;
  std::int32_t XLinkRecord = 0;   // header record of the X series in the same DSF; 0 = none
};

struct ColumnStoreLink {
  std::int32_t HeaderRecord = -1;  // -1 = never stored in the attached DSF
  std::string SeriesPath;          // up to 87 characters
  std::string DsfName;             // up to 26 characters
  SaveStamp DsfCreated;
};

// A chunk is laid out as the DSF data record that holds it: four bytes of room
// for the record's link, then the values, so chains go to and from the file in
// place. RecordHead means nothing outside a transfer.
struct alignas(64) SeriesChunk {
  std::array<std::uint8_t, 4> RecordHead;
  std::array<float, kChunkSlots> Values;
  constexpr SeriesChunk() : RecordHead{} { Values.fill(MissingValue); }
  // Leaves the chunk as it is, for a read that fills it at once.
  struct Unfilled {};
  explicit SeriesChunk(Unfilled) {}
};
static_assert(sizeof(SeriesChunk) == 128);

// 31 times MissingValue: what every new chunk starts as.
inline constexpr SeriesChunk EmptyChunkTemplate{};

// Chain memory, aligned for SeriesChunk.
void* AllocateChunkBlock(std::size_t bytes);
void FreeChunkBlock(void* block, std::size_t bytes) noexcept;

// The allocator of chains. A chunk made without a value (resize(n), a vector of n)
// is left unfilled, for a read that fills it at once: new chunks that must read
// as missing are made from EmptyChunkTemplate.
template <class T>
struct SeriesChunkAllocator {
  static_assert(std::is_same_v<T, SeriesChunk>);
  using value_type = T;
  SeriesChunkAllocator() = default;
  template <class U>
  SeriesChunkAllocator(const SeriesChunkAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateChunkBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeChunkBlock(p, n * sizeof(T)); }
  void construct(T* p) { ::new (static_cast<void*>(p)) T(typename T::Unfilled{}); }
  template <class... A>
  void construct(T* p, A&&... a) {
    ::new (static_cast<void*>(p)) T(std::forward<A>(a)...);
  }
  bool operator==(const SeriesChunkAllocator&) const = default;
};
using SeriesChunks = std::vector<SeriesChunk, SeriesChunkAllocator<SeriesChunk>>;

// A series' chunks in chain order, chunk 0 holding BaseIndex. Prepending is
// amortised O(1) through spare room kept in front.
class SeriesChain {
 public:
  std::size_t Count() const { return chunks_.size() - front_; }
  bool Empty() const { return Count() == 0; }

  SeriesChunk& operator[](std::size_t k) { return chunks_[front_ + k]; }
  const SeriesChunk& operator[](std::size_t k) const { return chunks_[front_ + k]; }
  std::array<float, kChunkSlots>& Values(std::size_t k) { return (*this)[k].Values; }
  const std::array<float, kChunkSlots>& Values(std::size_t k) const { return (*this)[k].Values; }

  // The value at distance d >= 0 from BaseIndex (chunk d / 31, slot d % 31).
  float& At(int d) { return chunks_[front_ + static_cast<unsigned>(d) / kChunkSlots].Values[static_cast<unsigned>(d) % kChunkSlots]; }
  float At(int d) const { return chunks_[front_ + static_cast<unsigned>(d) / kChunkSlots].Values[static_cast<unsigned>(d) % kChunkSlots]; }

  // New chunks are full of MissingValue.
  void AppendChunks(std::size_t n = 1);
  void PrependChunks(std::size_t n = 1);
  void RemoveFirstChunk();  // no-op on an empty chain
  void RemoveLastChunk();   // no-op on an empty chain
  void Clear();
  // Installs a whole chain (a DSF load builds one and hands it over).
  void Assign(SeriesChunks chunks);
  void Assign(const std::vector<SeriesChunk>& chunks);
  std::vector<SeriesChunk> ToVector() const;

 private:
  SeriesChunks chunks_;  // [front_, size) are the chain
  std::size_t front_ = 0;
};

// One worksheet column; also the series object of that column.
struct ColumnRecord {
  ColumnRecord* Next = nullptr;                // next in UsedColumnList
  std::unique_ptr<ColumnStoreLink> StoreLink;  // null = the column holds no series
  bool Modified = false;
  std::unique_ptr<SeriesHeader> Header;
  ColumnRecord* XSeries = nullptr;             // the live X link; null = no X column
  SeriesChain Chunks;                          // the value chain (first chunk = Chunks[0])
};

extern std::array<ColumnRecord, kColumnCount> ColumnTable;
// Column number of a record of ColumnTable.
inline int ColumnIndexOf(const ColumnRecord& record) { return static_cast<int>(&record - ColumnTable.data()); }

// UsedColumnList: the records that hold a series, in order of creation.
extern ColumnRecord* UsedListHead;
extern ColumnRecord* UsedListTail;
extern ColumnRecord* UsedListCurrent;

extern bool ErrorFlag;
extern std::int16_t RowUseLow;
extern std::int16_t RowUseHigh;
extern std::int16_t LastColumnIndex;
extern std::int16_t NextLoadColumn;
extern std::string CurrentDSDirPath;                // up to 87 characters
extern std::filesystem::path AttachedDsfPath;      // empty = no DSF attached
extern std::filesystem::path ExePath;
extern double DivisionEpsilon;                      // 1 / MissingValue

// Freed series memory stays with the allocator for the next series (both
// start-up routines below call it).
void KeepSeriesMemory();
// Start-up: every column empty (any series still held is released), LastColumnIndex 509.
void InitWorksheetDeclarations();
// Start-up state of the store: every series freed, list empty, ErrorFlag false, no DSF
// attached, row-use limits 0..400, DivisionEpsilon.
void ResetSeriesStore();

// Gives the column a fresh series without values. A column that already holds one
// has it freed first, so the list stays sound. ErrorFlag := false.
void NewSeries(ColumnRecord& record, std::string_view description);
// The same with the given chain (at least one chunk), for a load that has read it:
// no chain is made only to be thrown away.
void NewSeries(ColumnRecord& record, std::string_view description, SeriesChunks chunks);
// Takes the series away and clears every X link to the column. A record that is not
// in UsedColumnList is left alone.
void FreeSeries(ColumnRecord& record);
// ErrorFlag := the source holds no series. Destination == source: nothing else happens.
void CopySeries(ColumnRecord& destination, ColumnRecord& source);
void MoveSeries(ColumnRecord& destination, ColumnRecord& source);

// Out-of-range or a column without a series: ErrorFlag true, the warning
// "Warning, GETVAL beyond range for <path>" and MissingValue.
float GetValOutOfRange(const ColumnRecord& record, std::int16_t index);

// Reads a value; ErrorFlag := out of range.
inline float GETVAL(const ColumnRecord& record, std::int16_t index) {
  const SeriesHeader* h = record.Header.get();
  if (record.StoreLink && h && h->FirstSlot >= 0 && index <= h->HighestIndex) {
    const int d = int{index} - h->BaseIndex;
    if (d >= h->FirstSlot) {
      ErrorFlag = false;
      return record.Chunks.At(d);
    }
  }
  return GetValOutOfRange(record, index);
}

// x as PUTVAL keeps it before rounding to single: below 1.2E-38 in magnitude 0;
// non-finite or beyond the largest single MissingValue.
inline double ClampedValue(double x) {
  if (x < TinyValueLimit && x > -TinyValueLimit) return 0;
  if (!(x >= -static_cast<double>(std::numeric_limits<float>::max()) && x <= static_cast<double>(std::numeric_limits<float>::max())))
    return static_cast<double>(MissingValue);
  return x;
}
// The single that PUTVAL stores for x.
inline float StoredValue(double x) { return static_cast<float>(ClampedValue(x)); }

// Stores a value (rounded to single; below 1.2E-38 as 0; non-finite or beyond the
// largest single as MissingValue), growing the chain at either end. Leaves ErrorFlag
// as it is, except that a column without a series, or an index too far from
// BaseIndex for 16-bit indices, stores nothing and sets ErrorFlag. Inline for an
// index inside the chain: formulas store millions a second.
inline void PUTVAL(ColumnRecord& record, std::int16_t index, double x);
// PUTVAL's whole path, for an index outside the chain, a series without values
// or a column without a series.
void PutValOutsideChain(ColumnRecord& record, std::int16_t index, double x);

inline void PUTVAL(ColumnRecord& record, std::int16_t index, double x) {
  SeriesHeader* h = record.Header.get();
  if (record.StoreLink && h && h->FirstSlot >= 0) {
    const int d = int{index} - h->BaseIndex;
    if (d >= 0 && d <= std::numeric_limits<std::int16_t>::max() &&
        static_cast<std::size_t>(d) / kChunkSlots < record.Chunks.Count()) {
      // A change is judged against x itself, not its single.
      x = ClampedValue(x);
      const float stored = static_cast<float>(x);
      if (d < h->FirstSlot) h->FirstSlot = static_cast<std::int8_t>(d);
      if (index > h->HighestIndex) h->HighestIndex = index;
      float& slot = record.Chunks.At(d);
      if (static_cast<double>(slot) != x) record.Modified = true;
      slot = stored;
      return;
    }
  }
  PutValOutsideChain(record, index, x);
}

// Gives the column a new series holding `count` (>= 1) values from index `first`
// (first + count - 1 <= 32767), which the caller has stored (see StoredValue)
// in the first `count` slots of `chunks`, (count + 30) / 31 chunks; the rest of
// the last chunk is made missing here. The same series as NewSeries and a PUTVAL
// of each index in turn, made without a check for each value.
void NewSeriesWithValues(ColumnRecord& record, std::string_view description, std::int16_t first, int count,
                         SeriesChunks chunks);

// Whether PUTVAL would store every row of low..high beside the record's values
// when the first store goes to row firstStored (it sets an empty series' base).
// Lets an operation refuse before it writes anything.
bool CanStoreRows(const ColumnRecord& record, int low, int high, int firstStored);

struct SeriesBounds {
  std::int16_t First = 0;
  std::int16_t Last = -1;
};
// (first, last) valid index; (0, -1) without values; ErrorFlag := no series.
SeriesBounds GetSeriesBounds(const ColumnRecord& record);
// SeriesPath; empty and ErrorFlag true without a series.
std::string GetSeriesName(const ColumnRecord& record);

// Is the record in UsedColumnList? Searches from the cursor, which stays on a hit.
bool SelectColumnInUse(const ColumnRecord& record);

struct SeriesPredecessor {
  bool Found = false;
  ColumnRecord* Predecessor = nullptr;  // null when the record is the head
};
SeriesPredecessor FindSeriesPred(const ColumnRecord& record);

struct SeriesPair {
  bool AInList = false;
  bool BInList = false;
};
SeriesPair SeriesPairInList(const ColumnRecord& a, const ColumnRecord& b);

// The current local date and time to the minute.
void SetSaveStampNow(SaveStamp& stamp);
void ClearSaveStamp(SaveStamp& stamp);

// Equal lengths and equal characters after upper-casing "a".."z".
bool SameSeriesName(std::string_view a, std::string_view b);
// Drops the leading blanks and everything from the next blank on.
void FirstWord(std::string& text);

// Do the header's indices and the chain agree (FirstSlot -1..30, first valid index
// not above HighestIndex, HighestIndex - BaseIndex within 32767, exactly the chunks
// from BaseIndex to HighestIndex)? Value access relies on it: file code checks an
// installed series with this.
bool SeriesLayoutValid(const ColumnRecord& record);

// ErrorFlag := no DSF attached, with the warning "No DSF attached". Returns ErrorFlag.
bool CheckDSFAttached();

}  // namespace zk
