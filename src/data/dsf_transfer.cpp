#include "data/dsf_transfer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/dsf_file.h"
#include "data/report.h"
#include "data/worksheet_display_hooks.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace zk {

namespace {

// Records read in one transfer at most (64 KiB).
constexpr std::int64_t kRecordsPerTransfer = 512;

// Chains go to and from the file in place: a chunk is the data record's image
// (the values little-endian at offset 4 in both generations).
static_assert(std::endian::native == std::endian::little, "DSF values are read and written in place");
static_assert(sizeof(SeriesChunk) == kDsfRecordSize && offsetof(SeriesChunk, Values) == 4);

const std::uint8_t* Bytes(const SeriesChunk& c) { return reinterpret_cast<const std::uint8_t*>(&c); }

// A series read from the DSF and checked, not yet in a column.
struct SeriesImage {
  SeriesHeader Header;
  std::vector<SeriesChunk> Chunks;
};

// The link at the head of a record read in place.
std::int32_t LinkOf(const SeriesChunk& c, bool older) {
  const std::uint8_t* b = c.RecordHead.data();
  if (older) return b[0] | (b[1] << 8);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

std::optional<SeriesImage> ReadSeriesImage(std::int32_t headerRecord) {
  const DsfCodec& codec = ActiveDsfCodec();
  const bool older = codec.Generation() == DsfGeneration::Older;
  DsfRecord h;
  if (!ReadLinkedRecord(headerRecord, h)) return std::nullopt;
  // The header of a series that the file lost.
  if (IsDsfPadding(h)) {
    ReportDsfDamage();
    return std::nullopt;
  }
  SeriesImage image;
  image.Header = codec.DecodeSeriesHeader(h);
  // A series without values is one chunk in the store, whatever its indices say.
  const std::int64_t count = image.Header.FirstSlot == -1 ? 1 : ChunkCountFor(image.Header);
  if (count == 0) {
    ReportDsfDamage();
    return std::nullopt;
  }
  // A header without values whose indices span several chunks may have a chain
  // as long, of which the store takes the first.
  const bool mayGoOn = image.Header.FirstSlot == -1 && ChunkCountFor(image.Header) > 1;

  // Chains are written in runs of consecutive records, so read a run at a time
  // straight into the chunks and follow the links inside it; records past a break
  // in the run are read over by the next transfer. The count bounds the loop,
  // whatever the links say.
  image.Chunks.reserve(static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < count; ++k) image.Chunks.emplace_back(SeriesChunk::Unfilled{});
  std::int64_t got = 0;
  std::int32_t p = codec.DecodeLink(h);
  bool stop = false;
  while (got < count && !stop) {
    if (!IsValidDsfRecord(p)) break;
    const std::int64_t m = std::min({count - got, std::int64_t{RecordCount()} - p, kRecordsPerTransfer});
    SeriesChunk* run = image.Chunks.data() + got;
    ReadDsfRecordsAhead(p, m, run);
    // Records that link to the next one of the run, the usual case, in a tight loop.
    std::int64_t j = 0;
    const std::int64_t straight = std::min(m - 1, count - 1 - got);
    if (older)
      while (j < straight && LinkOf(run[j], true) == p + j + 1) ++j;
    else
      while (j < straight && LinkOf(run[j], false) == p + j + 1) ++j;
    got += j;
    for (;; ++j) {
      const std::int32_t next = LinkOf(run[j], older);
      const bool last = got + 1 == count;
      if (!last && next == p + j + 1 && j + 1 < m) {
        ++got;
        continue;
      }
      // Leaving the run. A lost record (its link is never valid, so it always
      // comes here) holds no values: it and the rest read as missing.
      if (IsDsfPadding(Bytes(run[j]))) {
        stop = true;
        break;
      }
      ++got;
      // The last record the header needs ends the chain; one that links on is
      // damage, though its values are all there.
      if (last && next != 0 && !mayGoOn) ReportDsfDamage();
      p = next;
      break;
    }
  }
  // A short chain keeps what it has; the rest reads as missing.
  if (got < count) {
    std::fill(image.Chunks.begin() + got, image.Chunks.end(), EmptyChunkTemplate);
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

// The same look-up while one pattern walk loads or replaces series: searching the
// list for each series would make a walk over a whole DSF quadratic. The walk's
// own loads are the only changes to the columns meanwhile; they keep paths (up to
// case) or add a column at the list's end, which Add then records.
class ColumnsByPath {
 public:
  ColumnsByPath() {
    for (ColumnRecord* c = UsedListHead; c; c = c->Next) Add(*c);
    active_ = this;
  }
  ~ColumnsByPath() { active_ = nullptr; }
  ColumnsByPath(const ColumnsByPath&) = delete;
  ColumnsByPath& operator=(const ColumnsByPath&) = delete;

  // The first column in list order with the path, as FindColumnByPath.
  static ColumnRecord* Find(std::string_view path) {
    if (!active_) return FindColumnByPath(path);
    const auto it = active_->byPath_.find(UpperAscii(path));
    return it == active_->byPath_.end() ? nullptr : it->second;
  }
  static void Added(ColumnRecord& c) {
    if (active_) active_->Add(c);
  }

 private:
  void Add(ColumnRecord& c) {
    if (c.StoreLink) byPath_.try_emplace(UpperAscii(c.StoreLink->SeriesPath), &c);
  }
  std::unordered_map<std::string, ColumnRecord*> byPath_;
  static inline ColumnsByPath* active_ = nullptr;
};

// chunksInstalled: the column's series was made with the image's chunks.
void InstallSeriesImage(ColumnRecord& column, std::int32_t headerRecord, std::string_view path, SeriesImage image,
                        bool chunksInstalled = false, XLinkLoad xLink = XLinkLoad::Resolve) {
  const std::int32_t x = image.Header.XLinkRecord;
  if (xLink == XLinkLoad::Ignore) {
    column.XSeries = nullptr;
  } else if (x != 0) {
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
  if (!chunksInstalled) column.Chunks.Assign(std::move(image.Chunks));
}

// Records to write: Count of them from First on, their images one after another
// at Bytes.
struct RecordsOut {
  std::int32_t First;
  const std::uint8_t* Bytes;
  std::size_t Count;
  bool Lasting = false;  // a column's chunks, unchanged until the writes are flushed
};

// Adds a record, joined to the last entry when it follows it in number and memory.
void AddOut(std::vector<RecordsOut>& out, std::int32_t number, const std::uint8_t* bytes, bool lasting) {
  if (!out.empty()) {
    RecordsOut& last = out.back();
    if (number == last.First + static_cast<std::int32_t>(last.Count) &&
        bytes == last.Bytes + last.Count * kDsfRecordSize && lasting == last.Lasting) {
      ++last.Count;
      return;
    }
  }
  out.push_back({number, bytes, 1, lasting});
}

// Writes entries [from, to) of the list in order, joining those whose numbers
// follow on into one transfer.
void WriteInOrder(const std::vector<RecordsOut>& out, std::size_t from, std::size_t to) {
  static std::vector<DsfRecordPiece> run;
  std::size_t i = from;
  while (i < to) {
    run.clear();
    std::int32_t next = out[i].First;
    std::size_t j = i;
    for (; j < to && out[j].First == next; ++j) {
      run.push_back({out[j].Bytes, out[j].Count, out[j].Lasting});
      next += static_cast<std::int32_t>(out[j].Count);
    }
    WriteDsfRecordPieces(out[i].First, run);
    i = j;
  }
}

// The column's data over the series' chain and its header at R. isNew: nothing
// reaches R yet, so header and chain go out in one run. publish runs after the
// series' own records and before record 0. The chunks are written in place: each
// gets the first four bytes of the record it goes to (link included).
template <class Publish>
void WriteSeries(ColumnRecord& column, std::int32_t r, DsfRecord& h, DsfRecord& d, bool isNew, Publish publish) {
  const DsfCodec& codec = ActiveDsfCodec();
  SaveStamp stamp;
  SetSaveStampNow(stamp);
  SeriesHeader header = *column.Header;
  header.XLinkRecord = 0;
  header.LastSave = stamp;
  codec.EncodeSeriesHeader(h, header);

  SeriesChain& chunks = column.Chunks;
  SeriesChunk lone;  // a series without values goes out as one chunk of MissingValue
  const std::size_t n = std::max<std::size_t>(chunks.Count(), 1);
  auto chunkAt = [&](std::size_t k) -> SeriesChunk& { return chunks.Empty() ? lone : chunks[k]; };
  // One store into the chunk: chunks are cold here, and a store a byte would
  // limit how many of them the processor fetches at once.
  // The link's bytes as the codec writes them (the older generation's 16 bits,
  // with bytes 2 and 3 of the record written over), without a call per chunk.
  const bool older = codec.Generation() == DsfGeneration::Older;
  auto take = [&](SeriesChunk& c, std::int32_t link) {
    std::uint32_t head = static_cast<std::uint32_t>(link);
    if (older) {
      const std::uint32_t link16 = link >= 0 && link <= 0xFFFF ? head : 0;
      head = link16 | (static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    }
    std::memcpy(c.RecordHead.data(), &head, sizeof head);
  };

  // The records in the order they are written: a new series' header first (one
  // run), an existing one's last; then the chain as it is written over, then the
  // records appended to it.
  static std::vector<RecordsOut> out;
  out.clear();
  if (isNew) AddOut(out, r, h.data(), false);
  const bool lasting = !chunks.Empty();
  const std::size_t overFrom = out.size();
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
    SeriesChunk& c = chunkAt(k);
    if (k + 1 == n) {
      take(c, 0);
      AddOut(out, p, Bytes(c), lasting);
      appendFrom = out.size();
      break;
    }
    const std::int32_t next = codec.DecodeLink(d);
    // An invalid or repeated link ends the old chain: the rest is appended, never
    // written over another series.
    if (next == 0 || !IsValidDsfRecord(next) || !seen.Insert(next)) {
      const auto more = static_cast<std::int32_t>(n - 1 - k);
      const std::int32_t first = AllocateDsfRecords(more);
      take(c, first);
      AddOut(out, p, Bytes(c), lasting);
      appendFrom = out.size();
      // Appended records begin as the last one written over, with their own link.
      SeriesChunk* appended = &chunks[k + 1];  // more > 0: the chain holds n chunks
      for (std::int32_t j = 0; j < more; ++j) {
        constexpr std::int32_t kAhead = 8;
        if (j + kAhead < more) __builtin_prefetch(appended + j + kAhead, 1);
        take(appended[j], j + 1 == more ? 0 : first + j + 1);
      }
      out.push_back({first, Bytes(*appended), static_cast<std::size_t>(more), true});
      break;
    }
    take(c, next);
    AddOut(out, p, Bytes(c), lasting);
    p = next;
    ReadDsfRecord(p, d);
    // A lost record is written over as the chain's last; the rest is appended.
    if (IsDsfPadding(d)) {
      d = codec.NewDataRecord();
      codec.EncodeLink(d, 0);
    }
  }

  if (isNew) {
    WriteInOrder(out, 0, out.size());
  } else {
    // What nothing reaches yet first, then the records that reach it.
    WriteInOrder(out, appendFrom, out.size());
    WriteInOrder(out, overFrom, appendFrom);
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
  const DsfCodec& codec = ActiveDsfCodec();
  if (!ReadLinkedRecord(r, h)) return false;
  // A lost header is written afresh, with a new chain.
  if (IsDsfPadding(h)) {
    h = codec.NewSeriesHeaderRecord();
    codec.EncodeLink(h, 0);
  }
  const std::int32_t p = codec.DecodeLink(h);
  if (!IsValidDsfRecord(p)) return true;  // WriteSeries gives it a new chain
  ReadDsfRecord(p, d);
  if (IsDsfPadding(d)) {
    d = codec.NewDataRecord();
    codec.EncodeLink(d, 0);
  }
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

void SaveColumnsAsSeries(std::span<const ColumnSave> saves) {
  // An I/O error leaves the file as the writes one by one would have: what was
  // held goes out before the error does.
  struct Flush {
    ~Flush() {
      if (!DsfWritesHeld()) return;
      try {
        FlushDsfWrites();
      } catch (...) {
      }
    }
  } onError;
  std::unordered_map<const ColumnRecord*, bool> written;
  HoldDsfWrites();
  for (const ColumnSave& s : saves) {
    // The held writes point into the chunks, which a second save of the column
    // would change under them.
    if (!written.try_emplace(s.Column).second) {
      FlushDsfWrites();
      written.clear();
      written.emplace(s.Column, true);
      HoldDsfWrites();
    }
    SaveColumnAsSeries(*s.Column, s.Path);
    if (ErrorFlag) break;
  }
  FlushDsfWrites();
}

SeriesLoad LoadSeriesToColumn(ColumnRecord& column, std::string_view path, XLinkLoad xLink) {
  DsfOperationScope scope;
  const FoundSeriesEntry found = FindSeriesEntry(path);
  ErrorFlag = found.Failed;
  if (ErrorFlag) return SeriesLoad::Failed;
  if (found.Entry.IsFree() || found.Entry.IsDirectory()) {
    ErrorFlag = true;
    ReportWarning(std::string(path) + std::string(kNotASeriesSuffix));
    return SeriesLoad::NotASeries;
  }
  // Read before the column gives up its series, so a damaged one costs nothing.
  std::optional<SeriesImage> image = ReadSeriesImage(found.Entry.Record);
  if (!image) return SeriesLoad::Failed;
  const bool damaged = ErrorFlag;  // a short chain was reported
  FreeSeries(column);
  NewSeries(column, "", std::move(image->Chunks));
  ErrorFlag = damaged;
  column.StoreLink->SeriesPath.clear();
  std::string text(path);
  FirstWord(text);
  // A wildcard or a trailing "&" found the series: the column keeps the series' own
  // path, not the pattern, so that later loads and saves find it.
  const std::string seriesPath =
      text.find_first_of("?*&") != std::string::npos ? found.Path : CompletedPath(text);
  InstallSeriesImage(column, found.Entry.Record, seriesPath, std::move(*image), true, xLink);
  return ErrorFlag ? SeriesLoad::Failed : SeriesLoad::Loaded;
}

void LoadSeriesToColumns(int startColumn, std::string_view pattern) {
  NextLoadColumn = static_cast<std::int16_t>(std::clamp(startColumn, 0, kColumnCount));
  ColumnsByPath columns;
  const bool failed = WalkSeries(pattern, WalkAction::Load, ColumnTable);
  ErrorFlag = ErrorFlag || failed;
}

bool LoadWalkVisit(ColumnBase& columns, const DsfDirEntry& entry, const std::string& path) {
  if (ErrorFlag) return false;
  if (ColumnRecord* c = ColumnsByPath::Find(path)) {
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
  NewSeries(target, "", std::move(image->Chunks));
  ErrorFlag = damaged;
  InstallSeriesImage(target, entry.Record, path, std::move(*image), true);
  ColumnsByPath::Added(target);
  CallRefreshColumn(col);
  NextLoadColumn = static_cast<std::int16_t>(col + 1);
  return true;
}

void ReplaceLoadedSeries(std::string_view pattern) {
  ColumnsByPath columns;
  const bool failed = WalkSeries(pattern, WalkAction::Replace, ColumnTable);
  if (failed) ErrorFlag = true;
}

bool ReplaceWalkVisit(const DsfDirEntry& entry, const std::string& path) {
  ColumnRecord* c = ColumnsByPath::Find(path);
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
  if (IsDsfPadding(h)) {
    ReportDsfDamage();
    return true;
  }
  ActiveDsfCodec().EncodeXLink(h, xRecord);
  WriteDsfRecord(entry.Record, h);
  return true;
}

}  // namespace zk
