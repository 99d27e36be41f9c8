// Record transfer for the attached DSF: every read and write of its records, the
// records read ahead, the directory records kept in memory, and the records past
// the real end of a file cut short.
//
// - Record transfer (ReadDsfRecord, WriteDsfRecord) runs with checking on: an I/O
//   failure throws RunTimeError, which ends the command at its boundary.
// - While a DsfWriteBatch holds writes, every write goes to it, reads see what it
//   holds, and the file's size counts it (dsf_write_batch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "data/dsf_format.h"
#include "platform/file_services.h"

namespace zk {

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

// ReadDsfRecord for directory records: they are kept in memory once read, so that
// every save need not read the chain of its DSDir again. Every write keeps the
// kept images current; they are forgotten when a DSF is attached, created or
// detached, and at the start of each command when another program may have
// written the file (read-only, or its size no longer matches RecordCount).
void ReadDsfDirRecord(std::int32_t n, DsfRecord& r);
void ForgetDsfDirRecords();
// Grows whenever a kept directory record is written or the kept ones are
// forgotten: what was learnt from kept records holds while it stays the same.
std::uint64_t DsfDirRecordChanges();

// ---- records past the real end ----
// A file cut short (a full disk, a copy broken off) can still hold links to the
// records it lost, up to the RecordCount it stated; the attach keeps RecordCount
// past them so that no new record is allocated over one. Those records are lost,
// not zero: they read as the padding record (dsf_format.h). Readers take it for
// damage: a directory record that holds nothing, a series header that cannot be
// read, a data record of missing values. Nothing is written at attach; a write
// past the real end first fills the gap with padding, so the loss stays visible
// after the next attach.
// Whole records on disk: set when a DSF is attached or created, grown by writes.
std::int64_t DsfRecordsOnDisk();
void SetDsfRecordsOnDisk(std::int64_t records);
// The same from the file's size in bytes, which a partial record may end.
void SetDsfFileSize(std::uint64_t bytes);
// The file's size in bytes as this layer knows it.
std::uint64_t DsfFileBytes();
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

// The file's size as the command found it (one look a command, one a batch; with
// writes held, at least their end).
std::uint64_t DsfFileSizeAtCommandStart();

// ---- for the operation scope and the write batch ----
// A command begins: nothing read ahead or looked at before holds; the kept
// directory records only while the file is ours alone.
void BeginDsfCommand();
// Nothing read ahead holds any more.
void ForgetDsfRecordsAhead();
// What the batch's own write-out changed: records [n, n + count) are on disk.
void NoteDsfRecordsWritten(std::int64_t n, std::int64_t count);
// The file as a failed batch found it: its records on disk and its size.
void RestoreDsfFileSize(std::int64_t recordsOnDisk, std::uint64_t fileBytes);

}  // namespace zk
