#include "data/wks_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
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
void PutDouble(std::string& out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int k = 0; k < 8; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xFF);
}

std::string BuildHeader() {
  std::string h;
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
  PutRecordHead(h, 0x002D, static_cast<unsigned>(g.size()));
  h += g;
  return h;
}

unsigned Get16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
}
double GetDouble(std::string_view b, std::size_t at) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[at + k])) << (8 * k);
  return std::bit_cast<double>(bits);
}

struct ReadColumn {
  std::vector<std::pair<int, double>> Cells;  // index, value, in file order
  std::optional<std::string> Name;
};

bool FileError(const FileProblem& problem = {}) {
  ReportWarning("File error");
  LogFileProblem(problem);
  ErrorFlag = true;
  return false;
}

}  // namespace

const std::string& WksHeader() {
  static const std::string header = BuildHeader();
  return header;
}

bool WriteWKSFile(std::string_view name) { return WriteWKSPath(PathFromName(name)); }
bool ReadWKSFile(std::string_view name) { return ReadWKSPath(PathFromName(name)); }

bool WriteWKSPath(const std::filesystem::path& path) {
  ErrorFlag = false;
  HourglassCursor hourglass;
  std::string out = WksHeader();
  int m = 32766;
  std::size_t size = out.size() + 4;
  for (const ColumnRecord& r : ColumnTable) {
    if (!r.StoreLink) continue;
    const SeriesBounds b = GetSeriesBounds(r);
    if (b.First <= b.Last) m = std::min<int>(m, b.First);
    size += 4 + 6 + kSeriesPathCapacity + 1 + static_cast<std::size_t>(std::max(b.Last - b.First + 1, 0)) * 17;
  }
  out.reserve(size);
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (!r.StoreLink) continue;
    const std::string label = "'" + r.StoreLink->SeriesPath.substr(0, kSeriesPathCapacity);
    if (label != "'" + std::string(kNoNameSeriesPath)) {
      PutRecordHead(out, kLabel, static_cast<unsigned>(label.size() + 6));
      out += '\xFF';
      Put16(out, static_cast<unsigned>(c));
      Put16(out, 0);
      out += label;
      out += '\0';
    }
    const SeriesBounds b = GetSeriesBounds(r);
    for (int i = b.First; i <= b.Last; ++i) {
      PutRecordHead(out, kNumber, 13);
      out += '\xFF';
      Put16(out, static_cast<unsigned>(c));
      Put16(out, static_cast<unsigned>(i - m + 1));
      PutDouble(out, GETVAL(r, static_cast<std::int16_t>(i)));
    }
  }
  PutRecordHead(out, kEnd, 0);
  FileProblem problem;
  const bool written = WriteFileAtomically(path, out, &problem);
  // The columns count as saved only once the file is complete.
  if (written)
    for (ColumnRecord& r : ColumnTable)
      if (r.StoreLink) r.Modified = false;
  CallRefreshColumnList();
  if (!written) {
    ReportWarning("File ERR");
    LogFileProblem(problem);
    ErrorFlag = true;
  }
  return written;
}

bool ReadWKSPath(const std::filesystem::path& path) {
  ErrorFlag = false;
  FileProblem problem;
  const std::optional<std::string> file = ReadFileBytes(path, kLargestWksFileSize, &problem);
  if (!file) return FileError(problem);
  HourglassCursor hourglass;
  const std::string_view b = *file;
  // A worksheet file begins with its BOF record.
  if (b.size() < 6 || Get16(b, 0) != kBof || Get16(b, 2) != 2) return FileError();

  std::map<int, ReadColumn> columns;
  std::vector<int> firstSeen;  // series are created in the order the file first names their columns
  bool skipped = false;
  std::size_t at = 0;
  while (at < b.size()) {
    if (b.size() - at < 4) return FileError();
    const unsigned opcode = Get16(b, at), length = Get16(b, at + 2);
    if (opcode == kEnd) break;
    if (b.size() - at - 4 < length) return FileError();
    const std::string_view data = b.substr(at + 4, length);
    at += 4 + length;
    if (opcode < kInteger || opcode > kFormula) continue;
    const std::size_t need = opcode == kInteger ? 7 : opcode == kLabel ? 6 : 13;
    if (data.size() < need) return FileError();
    const int col = static_cast<int>(Get16(data, 1));
    const int index = static_cast<int>(Get16(data, 3)) + 1;
    if (col >= kColumnCount || (opcode != kLabel && index > kHighestRow)) {
      skipped = true;
      continue;
    }
    if (!columns.contains(col)) firstSeen.push_back(col);
    ReadColumn& rc = columns[col];
    if (opcode == kInteger) {
      rc.Cells.emplace_back(index, static_cast<std::int16_t>(Get16(data, 5)));
    } else if (opcode == kNumber || opcode == kFormula) {
      rc.Cells.emplace_back(index, GetDouble(data, 5));
    } else if (!rc.Name) {
      std::string_view text = data.substr(6);
      text = text.substr(0, std::min(text.find('\0'), kLabelNameCapacity));
      std::string label(text);
      std::replace(label.begin(), label.end(), ' ', '_');
      rc.Name = std::move(label);
    }
  }

  for (int c = 0; c < kColumnCount; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (!r.StoreLink) continue;
    CallClearColumnDisplay(c);
    FreeSeries(r);
  }
  const std::string description = std::string("from file ").append(ShownPath(path)).substr(0, kDescriptionCapacity);
  for (int c : firstSeen) {
    const ReadColumn& rc = columns[c];
    if (rc.Cells.empty()) continue;  // named by a label only
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, description);
    if (rc.Name) r.StoreLink->SeriesPath = *rc.Name;
    for (const auto& [index, value] : rc.Cells) PUTVAL(r, static_cast<std::int16_t>(index), value);
    r.Modified = false;
    CallRefreshColumn(c);
  }
  CallRefreshColumnList();
  if (skipped) ReportWarning("Cells outside the worksheet were skipped");
  return true;
}

void RegisterWksFileCommands() {
  WorksheetExtensionHooks& h = WorksheetExtensions();
  h.ReadWKSFile = [](const std::filesystem::path& path) { ReadWKSPath(path); };
  h.WriteWKSFile = [](const std::filesystem::path& path) { WriteWKSPath(path); };
}

}  // namespace zk
