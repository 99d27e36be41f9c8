#include "data/dsf_transfer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/dsf_file.h"
#include "data/report.h"
#include "data/worksheet_display_hooks.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace zk {

namespace {

// Records read or written in one transfer at most (64 KiB).
constexpr std::int64_t kRecordsPerTransfer = 512;

// The 31 values of a data record lie at offset 4 in both generations, little-
// endian: on a little-endian host they are copied as they are.
void PutChunkValues(const DsfCodec& codec, DsfRecord& r, const float* values) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(r.data() + 4, values, kChunkSlots * sizeof(float));
  else
    codec.EncodeValues(r, values);
}
void GetChunkValues(const DsfCodec& codec, const DsfRecord& r, float* values) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(values, r.data() + 4, kChunkSlots * sizeof(float));
  else
    codec.DecodeValues(r, values);
}

// A series read from the DSF and checked, not yet in a column.
struct SeriesImage {
  SeriesHeader Header;
  std::vector<SeriesChunk> Chunks;
};

std::optional<SeriesImage> ReadSeriesImage(std::int32_t headerRecord) {
  const DsfCodec& codec = ActiveDsfCodec();
  DsfRecord h;
  if (!ReadLinkedRecord(headerRecord, h)) return std::nullopt;
  SeriesImage image;
  image.Header = codec.DecodeSeriesHeader(h);
  // A series without values is one chunk in the store, whatever its indices say.
  const std::int64_t count = image.Header.FirstSlot == -1 ? 1 : ChunkCountFor(image.Header);
  if (count == 0) {
    ReportDsfDamage();
    return std::nullopt;
  }
  image.Chunks.reserve(static_cast<std::size_t>(count));

  // Chains are written in runs of consecutive records, so read a run at a time and
  // follow the links inside it. The count bounds the loop, whatever the links say.
  static const std::unique_ptr<DsfRecord[]> block(new DsfRecord[kRecordsPerTransfer]);
  std::int64_t got = 0;
  std::int32_t p = codec.DecodeLink(h);
  SeriesChunk chunk;  // decoded here, then copied in whole
  while (got < count) {
    if (!IsValidDsfRecord(p)) break;
    const std::int64_t m = std::min({count - got, std::int64_t{RecordCount()} - p, kRecordsPerTransfer});
    DsfFile.ReadAt(static_cast<std::uint64_t>(p) * kDsfRecordSize, block.get(),
                   static_cast<std::size_t>(m) * kDsfRecordSize);
    std::int64_t j = 0;
    for (;;) {
      const DsfRecord& r = block[static_cast<std::size_t>(j)];
      GetChunkValues(codec, r, chunk.Values.data());
      image.Chunks.push_back(chunk);
      ++got;
      const std::int32_t next = codec.DecodeLink(r);
      if (got == count) break;
      if (next == p + j + 1 && j + 1 < m) {
        ++j;
        continue;
      }
      p = next;
      break;
    }
  }
  // A short chain keeps what it has; the rest reads as missing.
  if (got < count) {
    image.Chunks.resize(static_cast<std::size_t>(count));
    ReportDsfDamage();
  }
  return image;
}

// Columns are found by path without regard to case, so one series never lands in
// two columns.
ColumnRecord* FindColumnByPath(std::string_view path) {
  for (ColumnRecord* c = UsedListHead; c; c = c->Next)
    if (c->StoreLink && SameSeriesName(c->StoreLink->SeriesPath, path)) return c;
  return nullptr;
}

void InstallSeriesImage(ColumnRecord& column, std::int32_t headerRecord, std::string_view path, SeriesImage image) {
  const std::int32_t x = image.Header.XLinkRecord;
  if (x != 0) {
    ColumnRecord* found = nullptr;
    for (ColumnRecord* c = UsedListHead; c && !found; c = c->Next) {
      const ColumnStoreLink* l = c->StoreLink.get();
      if (l && l->HeaderRecord == x && l->DsfName == DsfHeaderBuffer.FileName && l->DsfCreated == DsfHeaderBuffer.Created)
        found = c;
    }
    if (!found) ReportWarning(std::string(kXNotAvailPrefix) + std::string(path));
    column.XSeries = found;
  }
  ColumnStoreLink& link = *column.StoreLink;
  link.HeaderRecord = headerRecord;
  link.SeriesPath = CutTo(path, kSeriesPathCapacity);
  link.DsfName = CutTo(DsfHeaderBuffer.FileName, kDsfNameCapacity);
  link.DsfCreated = DsfHeaderBuffer.Created;
  *column.Header = std::move(image.Header);
  column.Modified = false;
  column.Chunks.Assign(std::move(image.Chunks));
}

// Writes records [from, to) of the list in order, joining neighbours into one
// transfer.
void WriteInOrder(const std::vector<std::int32_t>& numbers, const std::vector<DsfRecord>& records, std::size_t from,
                  std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    std::size_t n = 1;
    while (i + n < to && numbers[i + n] == numbers[i] + static_cast<std::int32_t>(n)) ++n;
    WriteDsfRecords(numbers[i], &records[i], n);
    i += n;
  }
}

// The column's data over the series' chain and its header at R. isNew: nothing
// reaches R yet, so header and chain go out in one run. publish runs after the
// series' own records and before record 0.
template <class Publish>
void WriteSeries(ColumnRecord& column, std::int32_t r, DsfRecord& h, DsfRecord& d, bool isNew, Publish publish) {
  const DsfCodec& codec = ActiveDsfCodec();
  SaveStamp stamp;
  SetSaveStampNow(stamp);
  SeriesHeader header = *column.Header;
  header.XLinkRecord = 0;
  header.LastSave = stamp;
  codec.EncodeSeriesHeader(h, header);

  const SeriesChain& chunks = column.Chunks;
  const std::size_t n = std::max<std::size_t>(chunks.Count(), 1);
  auto valuesOf = [&](std::size_t k) { return k < chunks.Count() ? chunks.Values(k).data() : EmptyChunkTemplate.Values.data(); };

  // The records in the order they are written: a new series' header first (one
  // run), an existing one's last; then the chain as it is written over, then the
  // records appended to it.
  static std::vector<std::int32_t> numbers;
  static std::vector<DsfRecord> records;
  numbers.clear();
  records.clear();
  if (isNew) {
    numbers.push_back(r);
    records.push_back(h);
  }
  const std::size_t overFrom = records.size();
  std::int32_t p = codec.DecodeLink(h);
  if (!IsValidDsfRecord(p)) {
    // A header without a usable chain gets a new one.
    p = AllocateDsfRecords(1);
    codec.EncodeLink(h, p);
    d = codec.NewDataRecord();
    codec.EncodeLink(d, 0);
  }
  DsfSeenRecords seen;
  seen.Insert(p);
  std::size_t appendFrom = 0;
  for (std::size_t k = 0;; ++k) {
    PutChunkValues(codec, d, valuesOf(k));
    if (k + 1 == n) {
      codec.EncodeLink(d, 0);
      numbers.push_back(p);
      records.push_back(d);
      appendFrom = records.size();
      break;
    }
    const std::int32_t next = codec.DecodeLink(d);
    // An invalid or repeated link ends the old chain: the rest is appended, never
    // written over another series.
    if (next == 0 || !IsValidDsfRecord(next) || !seen.Insert(next)) {
      const auto more = static_cast<std::int32_t>(n - 1 - k);
      const std::int32_t first = AllocateDsfRecords(more);
      codec.EncodeLink(d, first);
      numbers.push_back(p);
      records.push_back(d);
      appendFrom = records.size();
      // Appended records are copies of the last one written over, with their own
      // values and link.
      const std::size_t at = records.size();
      records.resize(at + static_cast<std::size_t>(more), d);
      for (std::int32_t j = 0; j < more; ++j) {
        numbers.push_back(first + j);
        DsfRecord& img = records[at + static_cast<std::size_t>(j)];
        PutChunkValues(codec, img, valuesOf(k + 1 + static_cast<std::size_t>(j)));
        codec.EncodeLink(img, j + 1 == more ? 0 : first + j + 1);
      }
      break;
    }
    numbers.push_back(p);
    records.push_back(d);
    p = next;
    ReadDsfRecord(p, d);
  }

  if (isNew) {
    WriteInOrder(numbers, records, 0, records.size());
  } else {
    // What nothing reaches yet first, then the records that reach it.
    WriteInOrder(numbers, records, appendFrom, records.size());
    WriteInOrder(numbers, records, overFrom, appendFrom);
    WriteDsfRecord(r, h);
  }
  publish();
  WriteDSFHeader();
  // Only now is the column saved.
  column.Modified = false;
  column.Header->LastSave = stamp;
}

// Where a save puts the series, the column's tie to it follows; a DSF identity of
// another file would let a later load link X series to the wrong column.
void TieColumnToRecord(ColumnRecord& column, std::int32_t r) {
  ColumnStoreLink& link = *column.StoreLink;
  link.HeaderRecord = r;
  if (link.DsfName != DsfHeaderBuffer.FileName || link.DsfCreated != DsfHeaderBuffer.Created) {
    link.DsfName.clear();
    ClearSaveStamp(link.DsfCreated);
  }
}

// The header record at r and the first data record it names, for a rewrite.
bool ReadSeriesRecords(std::int32_t r, DsfRecord& h, DsfRecord& d) {
  if (!ReadLinkedRecord(r, h)) return false;
  const std::int32_t p = ActiveDsfCodec().DecodeLink(h);
  if (IsValidDsfRecord(p)) ReadDsfRecord(p, d);  // else WriteSeries gives it a new chain
  return true;
}

std::int64_t RecordsNeededFor(const ColumnRecord& column) {
  return static_cast<std::int64_t>(std::max<std::size_t>(column.Chunks.Count(), 1)) + 2;
}

std::string CompletedPath(std::string_view path) {
  if (!path.empty() && path[0] == '.') return std::string(path);
  return CurrentDSDirPath + "." + std::string(path);
}

}  // namespace

bool ReadSeriesToColumn(ColumnRecord& column, std::int32_t headerRecord, std::string_view path) {
  std::optional<SeriesImage> image = ReadSeriesImage(headerRecord);
  if (!image) return false;
  InstallSeriesImage(column, headerRecord, path, std::move(*image));
  return true;
}

void WriteColumnToSeries(ColumnRecord& column, std::int32_t headerRecord, DsfRecord& h, DsfRecord& d) {
  WriteSeries(column, headerRecord, h, d, false, [] {});
}

void SaveColumnAsSeries(ColumnRecord& column, std::string_view path) {
  DsfOperationScope scope;
  if (CheckDSFAttached()) return;
  std::string text(path);
  FirstWord(text);
  ErrorFlag = !SelectColumnInUse(column);
  if (ErrorFlag) return;
  const ParentDSDir parent = ResolveParentDSDir(text);
  if (parent.Failed) {
    ErrorFlag = true;
    return;
  }
  // An empty name could never be addressed again, and a cut completed path could
  // equal another series' path.
  const std::string seriesPath = CompletedPath(text);
  if (parent.Name.empty() || seriesPath.size() > kSeriesPathCapacity) {
    ErrorFlag = true;
    ReportWarning(kNameSyntaxErrMessage);
    return;
  }
  if (!CheckDsfWritable(RecordsNeededFor(column))) return;
  const DirEntryAddition a = AddDirEntry(parent.Parent, parent.Name, false);
  if (a.Refused) {
    ErrorFlag = true;
    return;
  }
  const DsfCodec& codec = ActiveDsfCodec();
  DsfRecord h, d;
  std::int32_t r;
  if (a.Added) {
    r = AllocateDsfRecords(2);
    // The slot names the next record to allocate; anything else would publish a
    // record that this save does not write.
    if (r != a.Record) {
      ReportDsfDamage();
      return;
    }
    h = codec.NewSeriesHeaderRecord();
    codec.EncodeLink(h, r + 1);
    d = codec.NewDataRecord();
    codec.EncodeLink(d, 0);
  } else {
    // The save must never treat a DSDir's directory records as a series.
    if (a.Entry.IsDirectory()) {
      ErrorFlag = true;
      ReportWarning(text + std::string(kNotASeriesSuffix));
      return;
    }
    r = a.Record;
    if (!ReadSeriesRecords(r, h, d)) return;
  }
  column.StoreLink->SeriesPath = seriesPath;
  TieColumnToRecord(column, r);
  if (a.Added)
    WriteSeries(column, r, h, d, true, [&] { PublishDirEntry(a); });
  else
    WriteSeries(column, r, h, d, false, [] {});
}

void LoadSeriesToColumn(ColumnRecord& column, std::string_view path) {
  DsfOperationScope scope;
  const FoundSeriesEntry found = FindSeriesEntry(path);
  ErrorFlag = found.Failed;
  if (ErrorFlag) return;
  if (found.Entry.IsFree() || found.Entry.IsDirectory()) {
    ErrorFlag = true;
    ReportWarning(std::string(path) + std::string(kNotASeriesSuffix));
    return;
  }
  // Read before the column gives up its series, so a damaged one costs nothing.
  std::optional<SeriesImage> image = ReadSeriesImage(found.Entry.Record);
  if (!image) return;
  const bool damaged = ErrorFlag;  // a short chain was reported
  FreeSeries(column);
  NewSeries(column, "");
  ErrorFlag = damaged;
  column.StoreLink->SeriesPath.clear();
  std::string text(path);
  FirstWord(text);
  // A wildcard or a trailing "&" found the series: the column keeps the series' own
  // path, not the pattern, so that later loads and saves find it.
  const std::string seriesPath =
      text.find_first_of("?*&") != std::string::npos ? found.Path : CompletedPath(text);
  InstallSeriesImage(column, found.Entry.Record, seriesPath, std::move(*image));
}

void LoadSeriesToColumns(int startColumn, std::string_view pattern) {
  NextLoadColumn = static_cast<std::int16_t>(std::clamp(startColumn, 0, kColumnCount));
  const bool failed = WalkSeries(pattern, WalkAction::Load, ColumnTable);
  ErrorFlag = ErrorFlag || failed;
}

bool LoadWalkVisit(ColumnBase& columns, const DsfDirEntry& entry, const std::string& path) {
  if (ErrorFlag) return false;
  if (ColumnRecord* c = FindColumnByPath(path)) {
    const int index = static_cast<int>(c - columns.data());
    CallClearColumnDisplay(index);
    ReadSeriesToColumn(*c, entry.Record, path);
    CallRefreshColumn(index);
    return true;
  }
  int col = NextLoadColumn;
  while (col <= LastColumnIndex && columns[static_cast<std::size_t>(col)].StoreLink) ++col;
  if (col > LastColumnIndex) {
    NextLoadColumn = static_cast<std::int16_t>(col);
    ErrorFlag = true;
    ReportWarning(kLoadOverflowMessage);
    return false;
  }
  std::optional<SeriesImage> image = ReadSeriesImage(entry.Record);
  if (!image) return false;
  ColumnRecord& target = columns[static_cast<std::size_t>(col)];
  const bool damaged = ErrorFlag;
  NewSeries(target, "");
  ErrorFlag = damaged;
  InstallSeriesImage(target, entry.Record, path, std::move(*image));
  CallRefreshColumn(col);
  NextLoadColumn = static_cast<std::int16_t>(col + 1);
  return true;
}

void ReplaceLoadedSeries(std::string_view pattern) {
  const bool failed = WalkSeries(pattern, WalkAction::Replace, ColumnTable);
  if (failed) ErrorFlag = true;
}

bool ReplaceWalkVisit(const DsfDirEntry& entry, const std::string& path) {
  ColumnRecord* c = FindColumnByPath(path);
  if (!c) return true;
  if (!CheckDsfWritable(RecordsNeededFor(*c))) return false;
  DsfRecord h, d;
  if (!ReadSeriesRecords(entry.Record, h, d)) return true;
  TieColumnToRecord(*c, entry.Record);
  WriteSeries(*c, entry.Record, h, d, false, [] {});
  return true;
}

void EraseSeries(std::string_view pattern) {
  const bool failed = WalkSeries(pattern, WalkAction::EraseSeries, ColumnTable);
  if (failed) ErrorFlag = true;
}

bool EraseSeriesWalkVisit(const DsfDirEntry& parent, const DsfDirEntry& entry) {
  if (!CheckDsfWritable(0)) return false;
  RemoveDirEntry(parent, entry.Name, entry.IsDir);
  return true;
}

void SetXSeriesLink(std::string_view xPath, std::string_view yPattern) {
  DsfOperationScope scope;
  if (CheckDSFAttached()) return;
  DsfDirEntry x;
  x.Record = 0;
  if (!xPath.empty()) {
    const FoundSeriesEntry found = FindSeriesEntry(xPath);
    // Only a series can be an X: a DSDir's record is no series header.
    ErrorFlag = found.Failed || found.Entry.IsFree() || found.Entry.IsDirectory();
    if (ErrorFlag) {
      ReportWarning(kXSeriesMissingMessage);
      return;
    }
    x.Record = found.Entry.Record;
  }
  std::string path;
  if (RunSeriesWalk(yPattern, WalkAction::SetX, x, path, ColumnTable)) {
    ReportWarning(kYSeriesNameErrorMessage);
    ErrorFlag = true;
  }
}

bool SetXWalkVisit(const DsfDirEntry& entry, std::int32_t xRecord) {
  if (!CheckDsfWritable(0)) return false;
  DsfRecord h;
  if (!ReadLinkedRecord(entry.Record, h)) return true;
  ActiveDsfCodec().EncodeXLink(h, xRecord);
  WriteDsfRecord(entry.Record, h);
  return true;
}

}  // namespace zk
