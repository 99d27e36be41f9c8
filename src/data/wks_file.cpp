/*
 * Writes every column that holds a series to a worksheet file of 16-bit-opcode, 16-bit-length
 * records, and reads such a file back in place of all of the worksheet's series. Writing emits a
 * fixed header built once, then a label record and one number record per value for each column,
 * then an END record, buffered in blocks and committed before any column counts as saved. Reading
 * loads the whole file and walks its records twice with the same filter: the first walk checks the
 * structure and finds each column's name and index extent, and only after it succeeds are the old
 * series freed and new chains made, which the second walk fills.
 */
#include "data/wks_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "data/log_access.h"
#include "data/report.h"
#include "data/series_store.h"
#include "data/worksheet_display_hooks.h"
#include "data/worksheet_extensions.h"
#include "platform/file_services.h"
#include "platform/ui.h"

namespace zk {

namespace {

constexpr int kHighestRow = 12000;
constexpr std::size_t kLabelNameCapacity = 74;

enum : std::uint16_t { kBof = 0, kEnd = 1, kInteger = 13, kNumber = 14, kLabel = 15, kFormula = 16 };

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutRecordHead(std::string& out, unsigned opcode, unsigned length) {
  Put16(out, opcode);
  Put16(out, length);
}
// 8 bytes, little-endian, at p.
void StoreLittleEndian64(char* p, std::uint64_t bits) {
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  std::memcpy(p, &bits, 8);
}
void StoreDouble(char* p, double v) { StoreLittleEndian64(p, std::bit_cast<std::uint64_t>(v)); }

std::string BuildHeader() {
  std::string h;
  // Each record's length is the size of its byte list, so the head always matches the data that
  // follows.
  auto record = [&](unsigned opcode, std::initializer_list<unsigned> data) {
    PutRecordHead(h, opcode, static_cast<unsigned>(data.size()));
    for (unsigned b : data) h += static_cast<char>(b);
  };
  auto ranges = [](std::string& s, int count) {
    for (int k = 0; k < count; ++k) s += std::string("\xFF\xFF\x00\x00", 4);
  };
  record(0x0000, {0x04, 0x04});
  record(0x0002, {0xFF});
  record(0x0005, {0x00});
  record(0x0004, {0x00});
  record(0x0007, {0x00, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x09, 0x00, 0x08, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x48, 0x00, 0x00});
  record(0x0027, {0x00});
  record(0x0024, {0x00});
  record(0x0025, {0x00});
  record(0x0026, {0x00});
  record(0x0028, {0x00, 0x00, 0x50, 0x00, 0x42, 0x00, 0x02, 0x00, 0x02, 0x00});
  record(0x0029, {0x27});
  // The lengths below are given by hand and must match what follows: 1 + 6 groups of 4 is 25, 2
  // groups is 8, and 2 groups + 1 byte is 9.
  PutRecordHead(h, 0x0018, 25);
  h += '\0';
  ranges(h, 6);
  PutRecordHead(h, 0x0019, 25);
  ranges(h, 6);
  h += '\0';
  PutRecordHead(h, 0x001B, 8);
  ranges(h, 2);
  PutRecordHead(h, 0x001D, 9);
  ranges(h, 2);
  h += '\xFF';
  PutRecordHead(h, 0x0023, 9);
  ranges(h, 2);
  h += '\xFF';

  std::string g;
  ranges(g, 26);                        // 0..103
  g.append(3, '\0');                    // 104..106
  g.append(6, '\x03');                  // 107..112
  g.append(13, '\0');                   // 113..125
  g += "\xE0\x37";                      // 126..127
  g.append(6, '\0');                    // 128..133
  g += "\xE0\x37";                      // 134..135
  g.append(7, '\0');                    // 136..142
  g += "\xE0\x37";                      // 143..144
  g.append(6, '\0');                    // 145..150
  g += "\xE0\x37";                      // 151..152
  g.append(280, '\0');                  // 153..432
  g += "\x01\x02\x05\x05";              // 433..436
  // The block's size is 437 bytes, as the running offsets beside each piece show.
  PutRecordHead(h, 0x002D, static_cast<unsigned>(g.size()));
  h += g;
  return h;
}

// Reads unaligned through memcpy; the caller must have checked that two bytes lie at `at`.
unsigned Get16(std::string_view b, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  if constexpr (std::endian::native == std::endian::big) v = static_cast<std::uint16_t>(v << 8 | v >> 8);
  return v;
}
double GetDouble(std::string_view b, std::size_t at) {
  std::uint64_t bits;
  std::memcpy(&bits, b.data() + at, 8);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  return std::bit_cast<double>(bits);
}

// One column's findings from the first walk; `Name` keeps only the first label met.
struct ReadColumn {
  bool Seen = false;
  int Cells = 0;
  int First = 0, Low = 0, High = 0;  // of its value cells: the first stored, the lowest, the highest
  std::optional<std::string> Name;
};

// Returns false so a caller can end with `return FileError(...)`.
bool FileError(const FileProblem& problem = {}) {
  ReportWarning("File error");
  LogFileProblem(problem);
  ErrorFlag = true;
  return false;
}

}  // namespace

const std::string& WksHeader() {
  // Built on the first call only and shared by every later write.
  static const std::string header = BuildHeader();
  return header;
}

bool WriteWKSFile(std::string_view name) { return WriteWKSPath(PathFromName(name)); }
bool ReadWKSFile(std::string_view name) { return ReadWKSPath(PathFromName(name)); }

bool WriteWKSPath(const std::filesystem::path& path) {
  ErrorFlag = false;
  HourglassCursor hourglass;
  // m becomes the lowest first index among columns with values, so that row is written as row 1;
  // for example, with m = 5, index 12 goes out as row 8.
  int m = 32766;
  for (const ColumnRecord& r : ColumnTable) {
    if (!r.StoreLink) continue;
    const SeriesBounds b = GetSeriesBounds(r);
    if (b.First <= b.Last) m = std::min<int>(m, b.First);
  }
  // The records go to the file in blocks as they are made.
  constexpr std::size_t kBlock = 1 << 18;
  constexpr std::size_t kCellRecord = 17;
  // One cell record beyond kBlock, so the record that crosses the limit still fits before the
  // flush.
  std::vector<char> block(kBlock + kCellRecord);
  char* const begin = block.data();
  char* p = begin;
  AtomicFileWriter file;
  bool ok = file.Open(path) && file.Write(WksHeader());
  // The cursor is reset even after a failed write; `ok` then stops every later write.
  auto flush = [&] {
    if (ok) ok = file.Write(begin, static_cast<std::size_t>(p - begin));
    p = begin;
  };
  for (int c = 0; ok && c < kColumnCount; ++c) {
    const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (!r.StoreLink) continue;
    // The path is cut to kSeriesPathCapacity before it is written.
    const std::string_view path = std::string_view(r.StoreLink->SeriesPath).substr(0, kSeriesPathCapacity);
    if (path != kNoNameSeriesPath) {
      // The label's text: a quote and the path.
      std::string label(1, '\'');
      label += path;
      std::string record;
      // Six bytes beyond the text: the format byte, the column, the row 0 and the closing NUL.
      PutRecordHead(record, kLabel, static_cast<unsigned>(label.size() + 6));
      record += '\xFF';
      Put16(record, static_cast<unsigned>(c));
      Put16(record, 0);
      record += label;
      record += '\0';
      // The pending cell records of earlier columns go out first, keeping the file in column
      // order.
      flush();
      ok = ok && file.Write(record);
    }
    const SeriesBounds b = GetSeriesBounds(r);
    // A cell record: opcode, length 13, format byte FF, column, row, value. Its
    // first eight bytes go as one little-endian word.
    const std::uint64_t head = kNumber | std::uint64_t{13} << 16 | std::uint64_t{0xFF} << 32 | std::uint64_t(c & 0xFFFF) << 40;
    for (int i = b.First; i <= b.Last; ++i) {
      const auto row = static_cast<std::uint64_t>(i - m + 1) & 0xFFFF;
      StoreLittleEndian64(p, head | row << 56);
      p[8] = static_cast<char>(row >> 8);
      StoreDouble(p + 9, r.Chunks.At(i - r.Header->BaseIndex));
      p += kCellRecord;
      if (static_cast<std::size_t>(p - begin) >= kBlock) flush();
    }
  }
  flush();
  std::string end;
  PutRecordHead(end, kEnd, 0);
  const bool written = ok && file.Write(end) && file.Commit();
  // The columns count as saved only once the file is complete.
  if (written)
    for (ColumnRecord& r : ColumnTable)
      if (r.StoreLink) r.Modified = false;
  // The list is refreshed whether or not the file was written.
  CallRefreshColumnList();
  if (!written) {
    ReportWarning("File ERR");
    LogFileProblem(file.Problem());
    ErrorFlag = true;
  }
  return written;
}

bool ReadWKSPath(const std::filesystem::path& path) {
  ErrorFlag = false;
  FileProblem problem;
  // The whole file is read into memory, refused above kLargestWksFileSize.
  const std::optional<std::string> file = ReadFileBytes(path, kLargestWksFileSize, &problem);
  if (!file) return FileError(problem);
  HourglassCursor hourglass;
  const std::string_view b = *file;
  // A worksheet file begins with its BOF record.
  if (b.size() < 6 || Get16(b, 0) != kBof || Get16(b, 2) != 2) return FileError();

  // The cell records that land in the worksheet, in file order, to `cell`
  // (opcode, data, column, index); false for a damaged file.
  bool skipped = false;
  // A walk ends at END or at the buffer's end; a head or data cut short is damage. The BOF and
  // every other record outside opcodes 13..16 are stepped over. A row becomes index row + 1, and a
  // cell in a column beyond the worksheet, or a value cell above row 12000, is skipped and noted,
  // while a label is kept at any row.
  auto walk = [&](auto&& cell) {
    std::size_t at = 0;
    while (at < b.size()) {
      if (b.size() - at < 4) return false;
      const unsigned opcode = Get16(b, at), length = Get16(b, at + 2);
      if (opcode == kEnd) break;
      if (b.size() - at - 4 < length) return false;
      const std::string_view data(b.data() + at + 4, length);
      at += 4 + length;
      if (opcode < kInteger || opcode > kFormula) continue;
      // Minimum data sizes are the format byte, column and row (5 bytes) plus 2 for an integer, 8
      // for a number or formula, and 1 for a label.
      const std::size_t need = opcode == kInteger ? 7 : opcode == kLabel ? 6 : 13;
      if (data.size() < need) return false;
      const int col = static_cast<int>(Get16(data, 1));
      const int index = static_cast<int>(Get16(data, 3)) + 1;
      if (col >= kColumnCount || (opcode != kLabel && index > kHighestRow)) {
        skipped = true;
        continue;
      }
      cell(opcode, data, col, index);
    }
    return true;
  };
  auto valueOf = [](unsigned opcode, std::string_view data) {
    // An integer cell holds a signed 16-bit value; number and formula cells both hold a double at
    // offset 5.
    return StoredValue(opcode == kInteger ? static_cast<std::int16_t>(Get16(data, 5)) : GetDouble(data, 5));
  };

  // The file is checked, and its columns' names and extents found, before the
  // worksheet changes; the values go straight into the chains in a second pass.
  std::vector<ReadColumn> columns(kColumnCount);
  std::vector<int> firstSeen;  // series are created in the order the file first names their columns
  const bool sound = walk([&](unsigned opcode, std::string_view data, int col, int index) {
    ReadColumn& rc = columns[static_cast<std::size_t>(col)];
    if (!rc.Seen) {
      rc.Seen = true;
      firstSeen.push_back(col);
    }
    if (opcode != kLabel) {
      // First is fixed by the first value cell in file order; Low and High track the extremes.
      if (rc.Cells++ == 0) {
        rc.First = rc.Low = rc.High = index;
      } else {
        rc.Low = std::min(rc.Low, index);
        rc.High = std::max(rc.High, index);
      }
    } else if (!rc.Name) {
      // Offset 6 passes the label's first text byte, the quote the writer puts before the path.
      // The text ends at a NUL or after 74 bytes, whichever comes first.
      std::string_view text = data.substr(6);
      text = text.substr(0, std::min(text.find('\0'), kLabelNameCapacity));
      std::string label(text);
      std::replace(label.begin(), label.end(), ' ', '_');
      rc.Name = std::move(label);
    }
  });
  // A damaged file leaves the worksheet unchanged.
  if (!sound) return FileError();

  // Every existing series is freed, including those in columns the file does not mention.
  for (int c = 0; c < kColumnCount; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (!r.StoreLink) continue;
    CallClearColumnDisplay(c);
    FreeSeries(r);
  }
  const std::string description = std::string("from file ").append(ShownPath(path)).substr(0, kDescriptionCapacity);
  // Each series as NewSeries and a PUTVAL of each of its cells in turn leave it
  // (the indices lie in 1..12000), with its chain made once: the first store
  // fixes the base, lower indices move it down in whole chunks.
  std::array<int, kColumnCount> base{};
  for (int c : firstSeen) {
    const ReadColumn& rc = columns[static_cast<std::size_t>(c)];
    if (rc.Cells == 0) continue;  // named by a label only
    // b0 steps down from First in whole chunks until it reaches Low: if Low equals First, b0 =
    // First; if Low lies 1 to kChunkSlots below First, b0 = First - kChunkSlots. Low - b0
    // therefore always lies in 0..kChunkSlots-1.
    const int b0 = rc.First - kChunkSlots * ((rc.First - rc.Low + kChunkSlots - 1) / kChunkSlots);
    base[static_cast<std::size_t>(c)] = b0;
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    // The chain has enough chunks to hold index High counted from b0.
    NewSeries(r, description, SeriesChunks(static_cast<std::size_t>((rc.High - b0) / kChunkSlots + 1), EmptyChunkTemplate));
    SeriesHeader& h = *r.Header;
    h.BaseIndex = static_cast<std::int16_t>(b0);
    h.HighestIndex = static_cast<std::int16_t>(rc.High);
    h.FirstSlot = static_cast<std::int8_t>(rc.Low - b0);
    if (rc.Name) r.StoreLink->SeriesPath = *rc.Name;
  }
  // The same filter as the first walk, so each cell lands in a column made above; a later cell at
  // the same index overwrites an earlier one. The result is ignored because the same bytes already
  // passed.
  walk([&](unsigned opcode, std::string_view data, int col, int index) {
    if (opcode == kLabel) return;
    const auto c = static_cast<std::size_t>(col);
    ColumnTable[c].Chunks.At(index - base[c]) = valueOf(opcode, data);
  });
  for (int c : firstSeen) {
    if (columns[static_cast<std::size_t>(c)].Cells == 0) continue;
    ColumnTable[static_cast<std::size_t>(c)].Modified = false;
    CallRefreshColumn(c);
  }
  CallRefreshColumnList();
  // Skipped cells give only a warning; the read still returns true.
  if (skipped) ReportWarning("Cells outside the worksheet were skipped");
  return true;
}

void RegisterWksFileCommands() {
  WorksheetExtensionHooks& h = WorksheetExtensions();
  // The hooks drop the boolean result; ErrorFlag still carries the outcome.
  h.ReadWKSFile = [](const std::filesystem::path& path) { ReadWKSPath(path); };
  h.WriteWKSFile = [](const std::filesystem::path& path) { WriteWKSPath(path); };
}

}  // namespace zk
