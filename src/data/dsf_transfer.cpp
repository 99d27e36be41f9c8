#include "data/dsf_transfer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/dsf_file.h"
#include "data/dsf_free_records.h"
#include "data/dsf_records.h"
#include "data/dsf_write_batch.h"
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
  SeriesChunks Chunks;
};

// The link at the head of a record read in place.
std::int32_t LinkOf(const SeriesChunk& c, bool older) {
  const std::uint8_t* b = c.RecordHead.data();
  if (older) return b[0] | (b[1] << 8);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

// ---- reading several series in one transfer ----
// A load that walks a DSDir reads the series it will visit in a directory record,
// and the next directory record, in one transfer: a file written by saves holds
// them one after another (header, data records, the next header, ...), so each
// series' records are guessed to reach up to the next one's header. Where a
// record's four series are alike and the next directory record follows them, its
// series are guessed to be laid out alike too, and come in the same transfer. A
// guess is checked when the series is read: the records read are the chain's
// first when the header's first link names the record after it, and every link is
// checked as usual. A wrong guess costs only the read, and the load guesses no
// further beyond the slots.
struct PrefetchedSeries {
  std::int32_t Header = 0;
  bool Guessed = false;  // from the layout of the series before, not from a slot
  DsfRecord HeaderImage{};
  SeriesChunks Chunks;  // the records from Header + 1 on
};
struct Prefetched {
  std::uint64_t Generation = 0;  // DsfAheadGeneration() when read
  std::vector<PrefetchedSeries> Series;
  bool Guessing = true;
};
Prefetched prefetched;

constexpr std::int64_t kMostChunksPerSeries = 32767 / kChunkSlots + 1;
// Records read in one transfer for several series at most (512 KiB).
constexpr std::int64_t kMostRecordsPrefetched = 4096;

// What was read ahead holds until the next write or command.
std::vector<PrefetchedSeries>& CurrentPrefetched() {
  if (prefetched.Generation != DsfAheadGeneration()) {
    prefetched.Series.clear();
    prefetched.Generation = DsfAheadGeneration();
  }
  return prefetched.Series;
}

bool IsPrefetched(std::int32_t header) {
  for (const PrefetchedSeries& p : CurrentPrefetched())
    if (p.Header == header) return true;
  return false;
}

// Takes the series out: whatever becomes of it, it is read only once.
std::optional<PrefetchedSeries> TakePrefetched(std::int32_t header) {
  std::vector<PrefetchedSeries>& all = CurrentPrefetched();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->Header == header) {
      std::optional<PrefetchedSeries> taken(std::move(*it));
      all.erase(it);
      return taken;
    }
  return std::nullopt;
}

// For a read that fills them at once.
SeriesChunks UnfilledChunks(std::int64_t count) { return SeriesChunks(static_cast<std::size_t>(count)); }

std::optional<SeriesImage> ReadSeriesImage(std::int32_t headerRecord) {
  const DsfCodec& codec = ActiveDsfCodec();
  const bool older = codec.Generation() == DsfGeneration::Older;
  DsfRecord h;
  std::optional<PrefetchedSeries> ahead;
  if (IsValidDsfRecord(headerRecord)) ahead = TakePrefetched(headerRecord);
  if (ahead)
    h = ahead->HeaderImage;
  else if (!ReadLinkedRecord(headerRecord, h))
    return std::nullopt;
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
  std::int32_t p = codec.DecodeLink(h);
  // The run read ahead begins the chain when it starts where the header says; a
  // chain saved longer since goes on elsewhere, and is read on from there.
  std::int64_t inMemory = 0;
  if (ahead && p == headerRecord + 1) {
    const auto read = static_cast<std::int64_t>(ahead->Chunks.size());
    inMemory = std::min(read, count);
    if (read != count) prefetched.Guessing = false;
    image.Chunks = std::move(ahead->Chunks);
    image.Chunks.reserve(static_cast<std::size_t>(count));
    image.Chunks.resize(static_cast<std::size_t>(count));
  } else {
    if (ahead) prefetched.Guessing = false;
    image.Chunks = UnfilledChunks(count);
  }
  std::int64_t got = 0;
  bool stop = false;
  while (got < count && !stop) {
    if (!IsValidDsfRecord(p)) break;
    std::int64_t m;
    SeriesChunk* run = image.Chunks.data() + got;
    if (inMemory > 0) {
      m = inMemory;
      inMemory = 0;
    } else {
      m = std::min({count - got, std::int64_t{RecordCount()} - p, kRecordsPerTransfer});
      ReadDsfRecordsAhead(p, m, run);
    }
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

// The chain of a series about to be replaced: its records in runs, free once the
// new chain is its chain, and its first record's image.
struct OldChain {
  std::vector<DsfRun> Runs;
  bool HasFirst = false;
  DsfRecord First{};
  void Add(std::int32_t n) { AddToRuns(Runs, n); }
};

// Follows the chain from `first` as the link scan does (to a link of 0, an invalid
// or repeated one, or a lost record), a run of records a read; `expected` is how
// long the header says it is. The header record itself ends it too.
void CollectOldChain(std::int32_t headerRecord, std::int32_t first, std::int64_t expected, OldChain& old) {
  const DsfCodec& codec = ActiveDsfCodec();
  std::vector<DsfRecord> run(static_cast<std::size_t>(kRecordsPerTransfer));
  DsfSeenRecords seen;
  seen.Insert(headerRecord);
  std::int32_t p = first;
  std::int64_t got = 0;
  while (got < RecordCount() && IsValidDsfRecord(p)) {
    const std::int64_t m = std::min({std::max<std::int64_t>(expected - got, 1), kRecordsPerTransfer,
                                     std::int64_t{RecordCount()} - p});
    ReadDsfRecords(p, m, run.data());
    for (std::int64_t j = 0;; ++j) {
      const std::int32_t at = p + static_cast<std::int32_t>(j);
      if (!seen.Insert(at)) return;
      old.Add(at);
      ++got;
      const DsfRecord& rec = run[static_cast<std::size_t>(j)];
      if (IsDsfPadding(rec)) return;
      if (got == 1) {
        old.HasFirst = true;
        old.First = rec;
      }
      const std::int32_t next = codec.DecodeLink(rec);
      if (next == 0) return;
      if (next == at + 1 && j + 1 < m) continue;
      p = next;
      break;
    }
  }
}

// The chain that the header record r (image h) names: as known, when the header
// still names its first record, else read from the file.
void FindOldChain(std::int32_t r, const DsfRecord& h, OldChain& old) {
  const DsfCodec& codec = ActiveDsfCodec();
  const std::int32_t p = codec.DecodeLink(h);
  if (!IsValidDsfRecord(p)) return;
  const std::vector<DsfRun>* known = KnownDsfChain(r);
  if (!known || known->empty() || known->front().First != p) {
    CollectOldChain(r, p, ChunkCountFor(codec.DecodeSeriesHeader(h)), old);
    return;
  }
  old.Runs = *known;
  // The older generation's new chain takes bytes 2 and 3 of its first record.
  if (codec.Generation() == DsfGeneration::Older) {
    ReadDsfRecord(p, old.First);
    old.HasFirst = !IsDsfPadding(old.First);
  }
}

// A column whose chunks the batch holds already: its chunks are written from a
// copy, since the held writes point into them.
bool FirstWriteInBatch(const ColumnRecord& column) {
  DsfWriteBatch* batch = DsfWriteBatch::Holding();
  return !batch || batch->FirstWriteFrom(&column);
}

// The column as the series whose header record is R (image h: read from R, or new):
// a new chain in free or appended records (those given, else allocated here),
// then h at R naming it, then publish (the slot of a new series), then record 0;
// the old chain is free once that is written, and only then is the column saved.
// The chunks are written in place: each gets the first four bytes of the record
// it goes to (link included).
template <class Publish>
void WriteSeries(ColumnRecord& column, std::int32_t r, DsfRecord& h, const OldChain* old, Publish publish,
                 std::vector<DsfRun> runs = {}) {
  const DsfCodec& codec = ActiveDsfCodec();
  SaveStamp stamp;
  SetSaveStampNow(stamp);
  SeriesHeader header = *column.Header;
  header.XLinkRecord = 0;
  header.LastSave = stamp;
  codec.EncodeSeriesHeader(h, header);

  SeriesChain& chunks = column.Chunks;
  const std::size_t n = std::max<std::size_t>(chunks.Count(), 1);
  // A series without values goes out as one chunk of MissingValue; a column saved
  // twice in a batch goes out from a copy.
  std::vector<SeriesChunk> copy;
  const bool lasting = !chunks.Empty() && FirstWriteInBatch(column);
  if (!lasting) copy = chunks.Empty() ? std::vector<SeriesChunk>(1) : chunks.ToVector();
  SeriesChunk* base = lasting ? &chunks[0] : copy.data();

  // The older generation's link is 16 bits; bytes 2 and 3 (reserved, Kind) come
  // from the chain's first record, as the records of a chain copy them.
  const bool older = codec.Generation() == DsfGeneration::Older;
  const DsfRecord model = old && old->HasFirst ? old->First : codec.NewDataRecord();
  const std::uint32_t high = (static_cast<std::uint32_t>(model[2]) << 16) | (static_cast<std::uint32_t>(model[3]) << 24);
  // One store into the chunk: chunks are cold here, and a store a byte would
  // limit how many of them the processor fetches at once.
  auto take = [&](SeriesChunk& c, std::int32_t link) {
    std::uint32_t head = static_cast<std::uint32_t>(link);
    if (older) head = (link >= 0 && link <= 0xFFFF ? head : 0) | high;
    std::memcpy(c.RecordHead.data(), &head, sizeof head);
  };

  if (runs.empty()) AllocateDsfDataRecords(static_cast<std::int32_t>(n), runs);
  std::size_t k = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const DsfRun& run = runs[i];
    const std::int32_t after = i + 1 < runs.size() ? runs[i + 1].First : 0;
    for (std::int32_t j = 0; j < run.Count; ++j, ++k) {
      constexpr std::size_t kAhead = 8;
      if (k + kAhead < n) __builtin_prefetch(base + k + kAhead, 1);
      take(base[k], j + 1 < run.Count ? run.First + j + 1 : after);
    }
  }
  codec.EncodeLink(h, runs.front().First);
  k = 0;
  for (const DsfRun& run : runs) {
    const DsfRecordPiece piece{Bytes(base[k]), static_cast<std::size_t>(run.Count), lasting};
    WriteDsfRecordPieces(run.First, {&piece, 1});
    k += static_cast<std::size_t>(run.Count);
  }
  WriteDsfRecord(r, h);
  publish();
  if (old) FreeDsfRecordsWhenWritten(old->Runs);
  NoteDsfChainWhenWritten(r, runs);
  WriteDSFHeader();
  ColumnRecord* saved = &column;
  WhenDsfWritten([saved, stamp] {
    saved->Modified = false;
    if (saved->Header) saved->Header->LastSave = stamp;
  });
}

// Where a save puts the series, the column's tie to it follows; a DSF identity of
// another file would let a later load link X series to the wrong column. Done
// when the save is written.
void TieColumnToRecord(ColumnRecord& column, std::int32_t r, std::optional<std::string> path = std::nullopt) {
  ColumnRecord* c = &column;
  const std::string fileName = DsfHeaderBuffer.FileName;
  const SaveStamp created = DsfHeaderBuffer.Created;
  WhenDsfWritten([c, r, path = std::move(path), fileName, created] {
    if (!c->StoreLink) return;
    ColumnStoreLink& link = *c->StoreLink;
    if (path) link.SeriesPath = *path;
    link.HeaderRecord = r;
    if (link.DsfName != fileName || link.DsfCreated != created) {
      link.DsfName.clear();
      ClearSaveStamp(link.DsfCreated);
    }
  });
}

// The header record at r, and the chain it names, for a rewrite.
bool ReadSeriesRecords(std::int32_t r, DsfRecord& h, OldChain& old) {
  const DsfCodec& codec = ActiveDsfCodec();
  if (!ReadLinkedRecord(r, h)) return false;
  // A lost header is written afresh.
  if (IsDsfPadding(h)) {
    h = codec.NewSeriesHeaderRecord();
    codec.EncodeLink(h, 0);
    return true;
  }
  FindOldChain(r, h, old);
  return true;
}

// The header records that loaded columns name as series of the attached DSF: a
// load links an X series through them, so none may become another series' header.
std::unordered_set<std::int32_t> HeaderRecordsOfColumns() {
  std::unordered_set<std::int32_t> named;
  for (ColumnRecord* c = UsedListHead; c; c = c->Next) {
    const ColumnStoreLink* l = c->StoreLink.get();
    if (l && l->HeaderRecord > 0 && l->DsfName == DsfHeaderBuffer.FileName && l->DsfCreated == DsfHeaderBuffer.Created)
      named.insert(l->HeaderRecord);
  }
  return named;
}

// A header and a directory record at most, and the data records.
std::int64_t DataRecordsFor(const ColumnRecord& column) {
  return static_cast<std::int64_t>(std::max<std::size_t>(column.Chunks.Count(), 1));
}
std::int64_t RecordsNeededFor(const ColumnRecord& column) { return DataRecordsFor(column) + 2; }

std::string CompletedPath(std::string_view path) {
  if (!path.empty() && path[0] == '.') return std::string(path);
  return CurrentDSDirPath + "." + std::string(path);
}

}  // namespace

void PrefetchSeriesForLoad(std::span<const std::int32_t> headers, std::int32_t nextDirRecord) {
  if (headers.empty() || !DsfIsAttached() || DsfWritesHeld()) return;
  std::vector<PrefetchedSeries>& kept = CurrentPrefetched();
  // The first series not read yet starts the transfer; what was read ahead for
  // other series is not wanted any more (a guess that missed).
  std::size_t i = 0;
  while (i < headers.size() && IsPrefetched(headers[i])) ++i;
  std::erase_if(kept, [&](const PrefetchedSeries& p) {
    const bool unwanted = std::find(headers.begin(), headers.end(), p.Header) == headers.end();
    if (unwanted && p.Guessed) prefetched.Guessing = false;
    return unwanted;
  });
  if (i == headers.size()) return;

  struct Target {
    std::int64_t Header, Count;
    bool Guessed;
  };
  std::array<Target, 2 * kDsfSlotsPerRecord> targets;
  std::size_t n = 0;
  const std::int64_t end = std::min<std::int64_t>(DsfRecordsOnDisk(), RecordCount());
  const std::int64_t first = headers[i];
  std::int64_t at = first;
  // Each series up to the next one's header; the record's last one up to the next
  // directory record, or in the chain's last record as far as the one before it.
  auto fits = [&](std::int64_t header, std::int64_t count) {
    return count >= 1 && count <= kMostChunksPerSeries && header + 1 + count <= end &&
           header + 1 + count - first <= kMostRecordsPrefetched;
  };
  for (std::size_t j = i; j < headers.size(); ++j) {
    const std::int32_t header = headers[j];
    if (header != at || !IsValidDsfRecord(header) || IsPrefetched(header)) break;
    std::int64_t count;
    if (j + 1 < headers.size())
      count = headers[j + 1] - header - 1;
    else if (nextDirRecord > header)
      count = nextDirRecord - header - 1;
    else
      count = n > 0 ? targets[n - 1].Count : end - header - 1;
    if (!fits(header, count)) break;
    targets[n++] = {header, count, false};
    at = header + 1 + count;
  }
  if (n == 0) return;
  const std::size_t known = n;
  const bool withDir = nextDirRecord == at && at < end;
  const std::int64_t dirAt = at;
  if (withDir) ++at;
  bool alike = i == 0 && known == kDsfSlotsPerRecord && headers.size() == kDsfSlotsPerRecord;
  for (std::size_t k = 1; k < known && alike; ++k) alike = targets[k].Count == targets[0].Count;
  if (withDir && alike && prefetched.Guessing) {
    for (int k = 0; k < kDsfSlotsPerRecord && fits(at, targets[0].Count); ++k) {
      targets[n++] = {at, targets[0].Count, true};
      at += 1 + targets[0].Count;
    }
  }

  std::vector<PrefetchedSeries> plan(n);
  DsfRecord dir;
  std::array<BinaryFile::ReadPiece, 4 * kDsfSlotsPerRecord + 1> pieces;
  std::size_t m = 0;
  for (std::size_t k = 0; k < n; ++k) {
    PrefetchedSeries& p = plan[k];
    p.Header = static_cast<std::int32_t>(targets[k].Header);
    p.Guessed = targets[k].Guessed;
    p.Chunks = UnfilledChunks(targets[k].Count);
    if (k == known && withDir) pieces[m++] = {dir.data(), kDsfRecordSize};
    pieces[m++] = {p.HeaderImage.data(), kDsfRecordSize};
    pieces[m++] = {p.Chunks.data(), p.Chunks.size() * kDsfRecordSize};
  }
  if (n == known && withDir) pieces[m++] = {dir.data(), kDsfRecordSize};
  try {
    ReadDsfRecordPiecesAhead(static_cast<std::int32_t>(first), {pieces.data(), m});
  } catch (const RunTimeError&) {
    return;  // a guess past what can be read: the series are read one by one
  }
  if (withDir) KeepDsfRecordAhead(static_cast<std::int32_t>(dirAt), dir);
  for (PrefetchedSeries& p : plan) kept.push_back(std::move(p));
}

void ForgetPrefetchedSeries() {
  prefetched.Series.clear();
  prefetched.Guessing = true;
}

bool ReadSeriesToColumn(ColumnRecord& column, std::int32_t headerRecord, std::string_view path) {
  std::optional<SeriesImage> image = ReadSeriesImage(headerRecord);
  if (!image) return false;
  InstallSeriesImage(column, headerRecord, path, std::move(*image));
  return true;
}

namespace {

void SaveColumnHeld(ColumnRecord& column, std::string_view path) {
  if (CheckDSFAttached()) return;
  std::string text(path);
  FirstWord(text);
  ErrorFlag = !SelectColumnInUse(column);
  if (ErrorFlag) {
    NoteFailureCause("the column holds no series");
    return;
  }
  const ParentDSDir parent = ResolveParentDSDir(text);
  if (parent.Failed) {
    ErrorFlag = true;
    return;
  }
  // An empty name could never be addressed again, and a cut completed path could
  // equal another series' path. A DSDir found by a pattern gives the series its
  // own path, not the pattern's.
  const std::string seriesPath =
      IsDsfPattern(text.substr(0, text.rfind('.') + 1)) ? parent.Path + "." + parent.Name : CompletedPath(text);
  if (parent.Name.empty()) {
    ErrorFlag = true;
    ReportWarning(kNameSyntaxErrMessage);
    NoteFailureCause(text + " ends in \".\": the series name is empty");
    return;
  }
  if (!CheckNewDsfPathLength(seriesPath)) return;
  if (!CheckDsfWritable(RecordsNeededFor(column))) return;
  DirEntryAddition a = AddDirEntry(parent.Parent, parent.Name, false);
  if (a.Refused) {
    ErrorFlag = true;
    return;
  }
  const DsfCodec& codec = ActiveDsfCodec();
  DsfRecord h;
  if (a.Added) {
    std::vector<DsfRun> runs;
    const std::int32_t r = AllocateDsfSeriesRecords(static_cast<std::int32_t>(DataRecordsFor(column)),
                                                    HeaderRecordsOfColumns(), runs);
    h = codec.NewSeriesHeaderRecord();
    TieColumnToRecord(column, r, seriesPath);
    WriteSeries(column, r, h, nullptr, [&] { PublishDirEntry(a, r); }, std::move(runs));
    return;
  }
  // The save must never treat a DSDir's directory records as a series.
  if (a.Entry.IsDirectory()) {
    ErrorFlag = true;
    ReportWarning(text + std::string(kNotASeriesSuffix));
    NoteFailureCause(parent.Path + "." + a.Entry.Name + " is a DSDir, not a series");
    return;
  }
  const std::int32_t r = a.Record;
  OldChain old;
  if (!ReadSeriesRecords(r, h, old)) return;
  TieColumnToRecord(column, r, seriesPath);
  WriteSeries(column, r, h, &old, [] {});
}

}  // namespace

void SaveColumnAsSeries(ColumnRecord& column, std::string_view path) {
  DsfOperationScope scope;
  DsfWriteBatch batch;
  SaveColumnHeld(column, path);
  batch.Write();
}

void SaveColumnsAsSeries(std::span<const ColumnSave> saves) {
  // One batch: a failed write leaves the file as it was before the first save.
  DsfWriteBatch batch;
  for (const ColumnSave& s : saves) {
    SaveColumnAsSeries(*s.Column, s.Path);
    if (ErrorFlag) break;
  }
  batch.Write();
}

SeriesLoad LoadSeriesToColumn(ColumnRecord& column, std::string_view path, XLinkLoad xLink) {
  DsfOperationScope scope;
  const FoundSeriesEntry found = FindSeriesEntry(path);
  ErrorFlag = found.Failed;
  if (ErrorFlag) return SeriesLoad::Failed;
  if (found.Entry.IsFree() || found.Entry.IsDirectory()) {
    ErrorFlag = true;
    ReportWarning(std::string(path) + std::string(kNotASeriesSuffix));
    std::string shown(path);
    FirstWord(shown);
    if (found.Entry.IsFree())
      NoteFailureCause((IsDsfPattern(shown) ? "no series matches " : "there is no series ") + shown);
    else
      NoteFailureCause(shown + (IsDsfPattern(shown) ? " matches the DSDir " + found.Path + " first" : " is a DSDir") +
                       ", not a series");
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
  const std::string seriesPath = IsDsfPattern(text) ? found.Path : CompletedPath(text);
  InstallSeriesImage(column, found.Entry.Record, seriesPath, std::move(*image), true, xLink);
  return ErrorFlag ? SeriesLoad::Failed : SeriesLoad::Loaded;
}

void LoadSeriesToColumns(int startColumn, std::string_view pattern) {
  NextLoadColumn = static_cast<std::int16_t>(std::clamp(startColumn, 0, kColumnCount));
  ColumnsByPath columns;
  struct Forget {
    ~Forget() { ForgetPrefetchedSeries(); }
  } forget;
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
  DsfWriteBatch batch;
  const bool failed = WalkSeries(pattern, WalkAction::Replace, ColumnTable);
  batch.Write();
  if (failed) ErrorFlag = true;
}

bool ReplaceWalkVisit(const DsfDirEntry& entry, const std::string& path) {
  ColumnRecord* c = ColumnsByPath::Find(path);
  if (!c) return true;
  if (!CheckDsfWritable(RecordsNeededFor(*c))) return false;
  DsfRecord h;
  OldChain old;
  if (!ReadSeriesRecords(entry.Record, h, old)) return true;
  TieColumnToRecord(*c, entry.Record);
  WriteSeries(*c, entry.Record, h, &old, [] {});
  return true;
}

void EraseSeries(std::string_view pattern) {
  // The erased series' records are free once the slots are written.
  DsfWriteBatch batch;
  const bool failed = WalkSeries(pattern, WalkAction::EraseSeries, ColumnTable);
  batch.Write();
  if (failed) ErrorFlag = true;
}

bool EraseSeriesWalkVisit(const DsfDirEntry& parent, const DsfDirEntry& entry) {
  if (!CheckDsfWritable(0)) return false;
  if (!RemoveDirEntry(parent, entry.Name, entry.IsDir) || !IsValidDsfRecord(entry.Record)) return true;
  DsfRecord h;
  OldChain chain;
  if (ReadSeriesRecords(entry.Record, h, chain)) FreeDsfSeriesWhenWritten(entry.Record, chain.Runs);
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
  NoteDsfXLink(xRecord);
  return true;
}

}  // namespace zk
