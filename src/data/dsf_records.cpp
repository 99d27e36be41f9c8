#include "data/dsf_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "data/dsf_write_batch.h"
#include "platform/runtime_error.h"

namespace zk {

namespace {

// Records read before they were asked for (ReadDsfRecordsAhead, KeepDsfRecordAhead):
// the latest few, each with its number (-1 = none), good until the next write or
// command (Generation).
constexpr std::int64_t kAheadRecords = 2;  // read after each run
struct AheadRecord {
  std::int64_t Number = -1;
  DsfRecord Image{};
};

// What this layer knows of the attached file beyond its records.
struct Transfer {
  // Whole records on disk (DsfRecordsOnDisk), and the file's size in bytes (a file
  // cut inside a record holds part of one more).
  std::int64_t RecordsOnDisk = 0;
  std::uint64_t FileBytes = 0;

  std::array<AheadRecord, 8> Ahead;
  std::size_t AheadNext = 0;  // the slot taken next
  std::uint64_t AheadGeneration = 0;
  // The pieces of a read ahead: the caller's and the records after them.
  std::vector<BinaryFile::ReadPiece> AheadPieces;

  // The file's size as the command found it (one look a command): only another
  // program's changes are looked for with it, and those count from the command's
  // start.
  std::optional<std::uint64_t> CommandFileSize;

  // Kept directory records; ordered, so that a long write finds the kept records it
  // covers in one step.
  std::map<std::int32_t, DsfRecord> DirRecords;
  // Counts the changes to what DirRecords says (DsfDirRecordChanges).
  std::uint64_t DirRecordChanges = 0;

  // Pieces of a write that goes out at once.
  std::vector<BinaryFile::Piece> WritePieces;
};
Transfer transfer;

void ForgetAhead() {
  for (AheadRecord& a : transfer.Ahead) a.Number = -1;
  ++transfer.AheadGeneration;
}
// A slot for record n, marked empty until its read has succeeded.
AheadRecord& TakeAheadSlot() {
  AheadRecord& a = transfer.Ahead[transfer.AheadNext];
  transfer.AheadNext = (transfer.AheadNext + 1) % transfer.Ahead.size();
  a.Number = -1;
  return a;
}
const AheadRecord* FindAhead(std::int64_t n) {
  for (const AheadRecord& a : transfer.Ahead)
    if (a.Number == n) return &a;
  return nullptr;
}

// Does a write of [n, end) touch a kept record? Appends never do.
bool TouchesKept(std::int64_t n) { return !transfer.DirRecords.empty() && n <= transfer.DirRecords.rbegin()->first; }

// The kept directory records among those just written at n follow the write.
void KeepCurrent(std::int32_t n, std::span<const DsfRecordPiece> pieces) {
  if (!TouchesKept(n)) return;
  DsfWriteBatch* batch = DsfWriteBatch::Holding();
  auto it = transfer.DirRecords.lower_bound(n);
  std::int64_t first = n;
  for (const DsfRecordPiece& p : pieces) {
    const std::int64_t end = first + static_cast<std::int64_t>(p.Count);
    for (; it != transfer.DirRecords.end() && it->first < end; ++it) {
      // Kept from before the batch, a record is as the file holds it.
      if (batch && !batch->KeptInBatch(it->first)) batch->NoteDiskImage(it->first, it->second.data());
      std::memcpy(it->second.data(), p.Bytes + static_cast<std::size_t>(it->first - first) * kDsfRecordSize,
                  kDsfRecordSize);
      ++transfer.DirRecordChanges;
    }
    first = end;
  }
}

// Records from the real end up to n are lost: padding goes there first, so that a
// write further on leaves no hole of zeros that would read as records.
void PadUpTo(std::int64_t n) {
  if (n <= transfer.RecordsOnDisk) return;
  ForgetAhead();
  constexpr std::int64_t kPaddingPerWrite = 512;
  const std::vector<DsfRecord> padding(
      static_cast<std::size_t>(std::min(n - transfer.RecordsOnDisk, kPaddingPerWrite)), kDsfPaddingRecord);
  while (transfer.RecordsOnDisk < n) {
    const std::int64_t count =
        std::min<std::int64_t>(n - transfer.RecordsOnDisk, static_cast<std::int64_t>(padding.size()));
    DsfFile.WriteAt(static_cast<std::uint64_t>(transfer.RecordsOnDisk) * kDsfRecordSize, padding.data(),
                    static_cast<std::size_t>(count) * kDsfRecordSize);
    transfer.RecordsOnDisk += count;
  }
  transfer.FileBytes = std::max(transfer.FileBytes, static_cast<std::uint64_t>(transfer.RecordsOnDisk) * kDsfRecordSize);
}

}  // namespace

void NoteDsfRecordsWritten(std::int64_t n, std::int64_t count) {
  transfer.RecordsOnDisk = std::max(transfer.RecordsOnDisk, n + count);
  transfer.FileBytes = std::max(transfer.FileBytes, static_cast<std::uint64_t>(transfer.RecordsOnDisk) * kDsfRecordSize);
}

void RestoreDsfFileSize(std::int64_t recordsOnDisk, std::uint64_t fileBytes) {
  transfer.RecordsOnDisk = recordsOnDisk;
  transfer.FileBytes = fileBytes;
  transfer.CommandFileSize.reset();
}

std::int64_t DsfRecordsOnDisk() { return transfer.RecordsOnDisk; }
std::uint64_t DsfFileBytes() { return transfer.FileBytes; }

void SetDsfFileSize(std::uint64_t bytes) {
  SetDsfRecordsOnDisk(static_cast<std::int64_t>(bytes / kDsfRecordSize));
  transfer.FileBytes = bytes;
}

void SetDsfRecordsOnDisk(std::int64_t records) {
  transfer.RecordsOnDisk = records;
  transfer.FileBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(records, 0)) * kDsfRecordSize;
  transfer.CommandFileSize.reset();
  ForgetAhead();
}

void ForgetDsfRecordsAhead() { ForgetAhead(); }

std::uint64_t DsfFileSizeAtCommandStart() {
  if (transfer.CommandFileSize) return *transfer.CommandFileSize;
  std::uint64_t size;
  if (DsfWriteBatch* batch = DsfWriteBatch::Holding())
    size = std::max(batch->FileSizeSeen(), static_cast<std::uint64_t>(batch->HeldEnd()) * kDsfRecordSize);
  else
    size = DsfFile.Size();
  if (InDsfOperation()) transfer.CommandFileSize = size;
  return size;
}

void BeginDsfCommand() {
  transfer.CommandFileSize.reset();
  ForgetAhead();
  // Kept directory records are trusted only while the file is ours alone.
  if (!transfer.DirRecords.empty() &&
      (!DsfFile.IsOpen() || DsfReadOnly ||
       DsfFileSizeAtCommandStart() != static_cast<std::uint64_t>(RecordCount()) * kDsfRecordSize))
    ForgetDsfDirRecords();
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
  const std::int64_t there = std::clamp<std::int64_t>(transfer.RecordsOnDisk - n, 0, count);
  if (there > 0)
    DsfFile.ReadAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, out, static_cast<std::size_t>(there) * kDsfRecordSize);
  for (std::int64_t k = there; k < count; ++k)
    std::memcpy(out + static_cast<std::size_t>(k) * kDsfRecordSize, kDsfPaddingRecord.data(), kDsfRecordSize);
  if (DsfWriteBatch* batch = DsfWriteBatch::Holding()) {
    if (count == 1 && there == 1) batch->NoteDiskImage(n, out);
    batch->Overlay(n, count, out);
  }
}

void ReadDsfRecordsAhead(std::int32_t n, std::int64_t count, void* dest) {
  const std::int64_t end = static_cast<std::int64_t>(n) + count;
  if (n < 0 || count <= 0 || end >= transfer.RecordsOnDisk || end >= RecordCount() || DsfWriteBatch::Holding()) {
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
  if (n < 0 || end > transfer.RecordsOnDisk || DsfWriteBatch::Holding())
    ThrowIoError("Bad DSF read ahead", DsfFile.Path());
  const std::int64_t more = std::clamp<std::int64_t>(
      std::min(transfer.RecordsOnDisk, std::int64_t{RecordCount()}) - end, 0, kAheadRecords);
  std::vector<BinaryFile::ReadPiece>& all = transfer.AheadPieces;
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

std::uint64_t DsfAheadGeneration() { return transfer.AheadGeneration; }

void ReadDsfRecord(std::int32_t n, DsfRecord& r) { ReadDsfRecords(n, 1, r.data()); }

void WriteDsfRecord(std::int32_t n, const DsfRecord& r) {
  if (n < 0) ThrowIoError("Bad DSF record number", DsfFile.Path());
  // Operations ask CheckDsfWritable first; this is the last line of defence.
  if (DsfReadOnly) ThrowIoError("DSF is read-only", DsfFile.Path());
  const DsfRecordPiece piece{r.data(), 1};
  ForgetAhead();
  if (DsfWriteBatch* batch = DsfWriteBatch::Holding()) {
    batch->Hold(n, {&piece, 1});
  } else {
    PadUpTo(n);
    DsfFile.WriteAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, r.data(), kDsfRecordSize);
    NoteDsfRecordsWritten(n, 1);
  }
  KeepCurrent(n, {&piece, 1});
}

void WriteDsfRecordPieces(std::int32_t n, std::span<const DsfRecordPiece> pieces) {
  if (n < 0) ThrowIoError("Bad DSF record number", DsfFile.Path());
  if (DsfReadOnly) ThrowIoError("DSF is read-only", DsfFile.Path());
  if (DsfWriteBatch* batch = DsfWriteBatch::Holding()) {
    ForgetAhead();
    batch->Hold(n, pieces);
    KeepCurrent(n, pieces);
    return;
  }
  std::vector<BinaryFile::Piece>& out = transfer.WritePieces;
  out.clear();
  std::int64_t count = 0;
  for (const DsfRecordPiece& p : pieces) {
    out.push_back({p.Bytes, p.Count * kDsfRecordSize});
    count += static_cast<std::int64_t>(p.Count);
  }
  PadUpTo(n);
  ForgetAhead();
  DsfFile.WriteGatheredAt(static_cast<std::uint64_t>(n) * kDsfRecordSize, out);
  NoteDsfRecordsWritten(n, count);
  KeepCurrent(n, pieces);
}

void ReadDsfDirRecord(std::int32_t n, DsfRecord& r) {
  if (const auto it = transfer.DirRecords.find(n); it != transfer.DirRecords.end()) {
    r = it->second;
    return;
  }
  ReadDsfRecord(n, r);
  // A tree of more directory records than this is read from the file again.
  constexpr std::size_t kMostKept = 1 << 16;
  if (transfer.DirRecords.size() >= kMostKept) ForgetDsfDirRecords();
  transfer.DirRecords.emplace(n, r);
  if (DsfWriteBatch* batch = DsfWriteBatch::Holding()) batch->NoteKept(n);
}

void ForgetDsfDirRecords() {
  ForgetAhead();
  transfer.DirRecords.clear();
  ++transfer.DirRecordChanges;
}

std::uint64_t DsfDirRecordChanges() { return transfer.DirRecordChanges; }

bool ReadLinkedRecord(std::int32_t n, DsfRecord& r) {
  if (!IsValidDsfRecord(n)) {
    ReportDsfDamage();
    return false;
  }
  ReadDsfRecord(n, r);
  return true;
}

}  // namespace zk
