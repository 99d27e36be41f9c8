// The TXT and WKS readers and writers in their plain forms, a file read whole and
// split into lines, without the fast number paths: what differential tests
// compare the program's own against. They work on the same store, hooks and
// messages.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/report.h"
#include "data/series_store.h"
#include "data/wks_file.h"
#include "data/worksheet_display_hooks.h"
#include "platform/file_services.h"
#include "platform/ui.h"
#include "support/number_reference.h"

namespace zk::reference {

namespace txt_detail {

// Highest row a TXT read may fill; rowLimit below counts rows from RowUseLow up to it.
constexpr int kHighestRow = 12000;
constexpr std::size_t kHeaderTestLength = 87;

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Characters that do not decide whether a line is a header: blanks, controls,
// points and signs.
inline bool IsInsignificant(char c) {
  return static_cast<unsigned char>(c) <= ' ' || c == '.' || c == '-' || c == '+';
}

// The first character outside blanks, controls, points and signs decides: a digit makes a data
// line, anything else a header line. Only the first 87 characters are tested, and a line with none
// of those characters is not a header. For example, "-.5" is data, while "*    .T.C0" and "e5" are
// headers.
inline bool IsHeaderLine(std::string_view line) {
  const std::string_view tested = line.substr(0, kHeaderTestLength);
  for (char c : tested)
    if (!IsInsignificant(c)) return !(c >= '0' && c <= '9');
  return false;
}

// Skips blanks and control characters, then at most one '&', '*' or '?' marker and the blanks
// after it, and takes the next run of printable characters, cut to kSeriesPathCapacity. For
// example, "*    .T.C0" gives ".T.C0".
inline std::string HeaderName(std::string_view line) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= ' ') ++i;
  };
  skipBlanks();
  if (i < line.size() && (line[i] == '&' || line[i] == '*' || line[i] == '?')) {
    ++i;
    skipBlanks();
  }
  std::size_t end = i;
  while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
  return std::string(line.substr(i, std::min(end - i, kSeriesPathCapacity)));
}

// The file's lines without their line ends.
inline std::vector<std::string_view> SplitLines(std::string_view bytes) {
  // A line feed ends a line, and only one carriage return directly before it is dropped. A final
  // line feed adds no empty line after it, "\n\n" gives two empty lines, and empty input gives
  // none.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Splits a line into its numbers' texts.
inline void Tokens(std::string_view line, std::vector<std::string_view>& out) {
  // Only spaces and tabs separate numbers, so a lone carriage return, a comma or "1,5" stays
  // inside a token and is judged by ParseNumber.
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    out.push_back(line.substr(start, i - start));
  }
}

// An empty line also counts as blank.
inline bool BlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return IsBlank(c); });
}

// Shared failure path: the warning, the error flag and a false return for the caller to pass on.
inline bool Fail(std::string_view message) {
  ReportWarning(message);
  ErrorFlag = true;
  return false;
}


// Reads the whole file, finds the column count from the header lines or from the first line, and
// parses every row into memory. Only when parsing has succeeded does it replace the columns from
// startColumn on, set RowUseHigh and refresh the display. Every refusal before that point leaves
// the worksheet as it was.
inline bool ReadTXTPath(const std::filesystem::path& path, int startColumn) {
  ErrorFlag = false;
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return Fail("File error");
  HourglassCursor hourglass;
  const std::vector<std::string_view> lines = SplitLines(*bytes);
  // A start column outside the table leaves room for no column, so any file with data fails with
  // "Too many columns".
  const std::size_t room = startColumn < 0 || startColumn >= kColumnCount ? 0 : kColumnCount - startColumn;

  // Consecutive header lines at the top each name one column, and their number is the column
  // count.
  std::vector<std::string> names;
  std::size_t li = 0;
  while (li < lines.size() && IsHeaderLine(lines[li])) names.push_back(HeaderName(lines[li++]));
  std::vector<std::string_view> tokens;
  std::size_t n = names.size();
  if (names.empty()) {
    // Without headers the first line's token count sets the width, so a blank first line gives
    // zero columns and the "No Data" message.
    if (!lines.empty()) Tokens(lines[0], tokens);
    n = tokens.size();
  }
  if (n > room) return Fail("Too many columns in Txt file");
  if (n == 0) {
    ShowPlainMessage("No Data in Txt file");
    ErrorFlag = true;
    return false;
  }

  // Parse every row before any column changes; each line's numbers in order.
  std::vector<std::vector<double>> values(n);
  int rows = 0;
  bool shortLine = false;
  std::vector<double> lastLine;  // a short last line's numbers, kept past the rows read
  // For example, RowUseLow -400 allows 12401 rows, ending at row 12000. A RowUseLow above 12000
  // allows rows up to index 32767 instead.
  const int rowLimit = RowUseLow <= kHighestRow ? kHighestRow - RowUseLow + 1 : 32768 - RowUseLow;
  for (std::size_t k = li; k < lines.size(); ++k) {
    Tokens(lines[k], tokens);
    std::vector<double> row;
    // Tokens beyond the n-th on a line are ignored.
    for (std::size_t c = 0; c < n && c < tokens.size(); ++c) {
      const std::optional<double> v = reference::ParseNumber(tokens[c]);
      // One bad number among a line's first n tokens fails the whole read, before any column is
      // touched.
      if (!v) return Fail("Error in input data");
      row.push_back(*v);
    }
    // A line with fewer than n numbers, a blank line included, ends the rows. When more than blank
    // lines follow it, the table is cut there and a warning is raised. Otherwise its numbers are
    // kept for the row after the last full row, but only if that row still fits under rowLimit.
    if (row.size() < n) {
      // The end of the table when nothing but blank lines follows.
      bool restBlank = true;
      for (std::size_t j = k + 1; j < lines.size() && restBlank; ++j) restBlank = BlankLine(lines[j]);
      if (!restBlank)
        shortLine = true;
      else if (rows < rowLimit)
        lastLine = row;
      break;
    }
    // Checked before the row is added, so exactly rowLimit full rows are accepted and one more
    // fails.
    if (rows == rowLimit) return Fail("Too many rows in Txt file");
    for (std::size_t c = 0; c < n; ++c) values[c].push_back(row[c]);
    ++rows;
  }
  // A first row with too few numbers (a column that starts later than the others)
  // leaves nothing to read.
  if (rows == 0 && shortLine) return Fail("Not enough numbers in a line ");
  if (rows == 0) {
    ShowPlainMessage("No Data in Txt file");
    ErrorFlag = true;
    return false;
  }
  // The table read so far is still loaded; only the warning and, at the end, ErrorFlag tell of the
  // cut.
  if (shortLine) ReportWarning("Not enough numbers in a line ");

  const std::string description = std::string("from file ").append(ShownPath(path)).substr(0, kDescriptionCapacity);
  for (std::size_t c = 0; c < n; ++c) {
    const int column = startColumn + static_cast<int>(c);
    ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
    // Clears an existing column's display before NewSeries replaces its series.
    if (record.StoreLink) CallClearColumnDisplay(column);
    NewSeries(record, description);
    if (!names.empty()) record.StoreLink->SeriesPath = names[c];
    // The last row first, so the chain is sized once.
    const std::vector<double>& v = values[c];
    PUTVAL(record, static_cast<std::int16_t>(RowUseLow), v[0]);
    // With a single row this writes the same row a second time, and the loop below does nothing.
    PUTVAL(record, static_cast<std::int16_t>(RowUseLow + rows - 1), v[static_cast<std::size_t>(rows - 1)]);
    for (int r = 1; r < rows - 1; ++r) PUTVAL(record, static_cast<std::int16_t>(RowUseLow + r), v[static_cast<std::size_t>(r)]);
    // The short last line's values go one row past RowUseHigh as set below, and only into the
    // columns that line reached.
    if (c < lastLine.size()) PUTVAL(record, static_cast<std::int16_t>(RowUseLow + rows), lastLine[c]);
  }
  RowUseHigh = static_cast<std::int16_t>(RowUseLow + rows - 1);
  CallShowRowUseLimits();
  for (std::size_t c = 0; c < n; ++c) {
    const int column = startColumn + static_cast<int>(c);
    ColumnTable[static_cast<std::size_t>(column)].Modified = false;
    CallRefreshColumn(column);
  }
  CallRefreshColumnList();
  // A read cut by a short line still returns true, but leaves ErrorFlag set.
  ErrorFlag = shortLine;
  return true;
}

// Writes one 14-character field per column for every row from RowUseLow to RowUseHigh, each field
// a space and a 13-wide number, or 14 blanks. Only columns that hold a series are written, and a
// column without one takes no field. The file is written in one call, and saved flags change only
// if that call succeeds.
inline bool WriteTXTPath(const std::filesystem::path& path, bool withHeaders, int first, int last) {
  ErrorFlag = false;
  HourglassCursor hourglass;
  // A column range reaching outside the table is clamped to it; a range that ends up empty writes
  // no fields, only line ends.
  first = std::max(first, 0);
  last = std::min(last, kColumnCount - 1);
  struct Written {
    const ColumnRecord* Record;
    SeriesBounds Bounds;
  };
  std::vector<Written> columns;
  for (int c = first; c <= last; ++c) {
    const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (r.StoreLink) columns.push_back({&r, GetSeriesBounds(r)});
  }
  std::string out;
  // One "*    name" line per written column, in column order, which IsHeaderLine and HeaderName
  // read back.
  if (withHeaders)
    for (const Written& w : columns) out.append("*    ").append(w.Record->StoreLink->SeriesPath).append("\r\n");
  // A row outside a column's values is a blank field, so that programs that read
  // fixed fields, and every plotter, see no number there. Such a table does not
  // read back past its first short line.
  constexpr std::string_view kBlankField = "              ";
  // Each row takes 14 bytes per column plus the CRLF; an empty row-use range reserves nothing.
  out.reserve(out.size() + static_cast<std::size_t>(std::max(RowUseHigh - RowUseLow + 1, 0)) * (columns.size() * 14 + 2));
  for (int i = RowUseLow; i <= RowUseHigh; ++i) {
    for (const Written& w : columns) {
      if (i < w.Bounds.First || i > w.Bounds.Last) {
        out += kBlankField;
      } else {
        out += ' ';
        reference::AppendNumber(out, 13, -1, GETVAL(*w.Record, static_cast<std::int16_t>(i)));
      }
    }
    out += "\r\n";
  }
  // On failure no Modified flag changes and the file's previous content is left to
  // WriteFileAtomically.
  if (!WriteFileAtomically(path, out)) {
    ReportWarning("File ERR");
    ErrorFlag = true;
    CallRefreshColumnList();
    return false;
  }
  // Only a column whose every value was written counts as saved.
  for (const Written& w : columns)
    if (w.Bounds.First > w.Bounds.Last || (w.Bounds.First >= RowUseLow && w.Bounds.Last <= RowUseHigh))
      ColumnTable[static_cast<std::size_t>(ColumnIndexOf(*w.Record))].Modified = false;
  // For example, a column holding indices 5..20 under a row-use range of 0..10 stays modified; a
  // column with no values is always marked saved.
  CallRefreshColumnList();
  return true;
}
}  // namespace txt_detail
using txt_detail::ReadTXTPath;
using txt_detail::WriteTXTPath;

namespace wks_detail {

// Rows past this index are skipped on reading a WKS file.
constexpr int kHighestRow = 12000;
// Longest label text kept as a column name.
constexpr std::size_t kLabelNameCapacity = 74;

// Record opcodes; each record is a 16-bit opcode and a 16-bit data length, both little-endian,
// followed by the data.
enum : std::uint16_t { kBof = 0, kEnd = 1, kInteger = 13, kNumber = 14, kLabel = 15, kFormula = 16 };

inline void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutRecordHead(std::string& out, unsigned opcode, unsigned length) {
  Put16(out, opcode);
  Put16(out, length);
}
inline void PutDouble(std::string& out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int k = 0; k < 8; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xFF);
}

// The caller must ensure that at + 1 lies inside b.
inline unsigned Get16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
}
inline double GetDouble(std::string_view b, std::size_t at) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[at + k])) << (8 * k);
  return std::bit_cast<double>(bits);
}

// Cells and name gathered for one worksheet column while the whole file is parsed, before the
// store changes.
struct ReadColumn {
  std::vector<std::pair<int, double>> Cells;  // index, value, in file order
  std::optional<std::string> Name;
};

inline bool FileError() {
  ReportWarning("File error");
  ErrorFlag = true;
  return false;
}




// Writes the header, then for each column with a series a label record for its name and one number
// record per index, then an End record. Row numbers in the file are taken relative to the lowest
// first index of all non-empty series.
inline bool WriteWKSPath(const std::filesystem::path& path) {
  ErrorFlag = false;
  HourglassCursor hourglass;
  std::string out = zk::WksHeader();
  // Lowest first index over all non-empty series; it stays 32766 when every series is empty.
  int m = 32766;
  // Reserve estimate: the header and End record, plus for each series a label record of at most
  // 4+6+kSeriesPathCapacity+1 bytes and 17 bytes per value (a 4-byte head and 13 data bytes).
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
    // A series whose path equals kNoNameSeriesPath gets no label record.
    if (label != "'" + std::string(kNoNameSeriesPath)) {
      // Data length: format byte, column, row, the label and its NUL, which comes to label.size()
      // + 6.
      PutRecordHead(out, kLabel, static_cast<unsigned>(label.size() + 6));
      out += '\xFF';
      Put16(out, static_cast<unsigned>(c));
      // Labels go in row 0.
      Put16(out, 0);
      out += label;
      out += '\0';
    }
    const SeriesBounds b = GetSeriesBounds(r);
    for (int i = b.First; i <= b.Last; ++i) {
      PutRecordHead(out, kNumber, 13);
      out += '\xFF';
      Put16(out, static_cast<unsigned>(c));
      // Index m is written as row 1: with m = -5, index -5 is row 1 and index 0 is row 6.
      Put16(out, static_cast<unsigned>(i - m + 1));
      PutDouble(out, GETVAL(r, static_cast<std::int16_t>(i)));
    }
  }
  PutRecordHead(out, kEnd, 0);
  // The file is replaced in one call; the column list is refreshed whether or not it succeeds.
  const bool written = WriteFileAtomically(path, out);
  // The columns count as saved only once the file is complete.
  if (written)
    for (ColumnRecord& r : ColumnTable)
      if (r.StoreLink) r.Modified = false;
  CallRefreshColumnList();
  if (!written) {
    ReportWarning("File ERR");
    ErrorFlag = true;
  }
  return written;
}

inline bool ReadWKSPath(const std::filesystem::path& path) {
  ErrorFlag = false;
  const std::optional<std::string> file = ReadFileBytes(path);
  if (!file) return FileError();
  HourglassCursor hourglass;
  const std::string_view b = *file;
  // A worksheet file begins with its BOF record.
  if (b.size() < 6 || Get16(b, 0) != kBof || Get16(b, 2) != 2) return FileError();

  // Parsed cells by column; nothing in the store changes until every record is read.
  std::map<int, ReadColumn> columns;
  std::vector<int> firstSeen;  // series are created in the order the file first names their columns
  bool skipped = false;
  std::size_t at = 0;
  // The BOF record is read as an ordinary record and skipped by the opcode test below. Reading
  // stops at an End record, ignoring the bytes after it, or at the end of the bytes. A truncated
  // record head or body fails the whole read.
  while (at < b.size()) {
    if (b.size() - at < 4) return FileError();
    const unsigned opcode = Get16(b, at), length = Get16(b, at + 2);
    if (opcode == kEnd) break;
    // The subtraction cannot wrap, because at + 4 ≤ b.size() was checked above.
    if (b.size() - at - 4 < length) return FileError();
    const std::string_view data = b.substr(at + 4, length);
    at += 4 + length;
    // Records other than integer, number, label and formula are skipped whole.
    if (opcode < kInteger || opcode > kFormula) continue;
    // Minimum data lengths: integer is format, column, row and a 16-bit value (7 bytes); number
    // and formula add an 8-byte double (13); label needs one text byte (6).
    const std::size_t need = opcode == kInteger ? 7 : opcode == kLabel ? 6 : 13;
    if (data.size() < need) return FileError();
    const int col = static_cast<int>(Get16(data, 1));
    // File rows count from 0 and series indices from 1, so file row 0 becomes index 1.
    const int index = static_cast<int>(Get16(data, 3)) + 1;
    // Cells past the last column or row 12000 are counted, not fatal; a label's row is not
    // checked, since it is never used.
    if (col >= kColumnCount || (opcode != kLabel && index > kHighestRow)) {
      skipped = true;
      continue;
    }
    if (!columns.contains(col)) firstSeen.push_back(col);
    ReadColumn& rc = columns[col];
    if (opcode == kInteger) {
      // The 16 bits are read as signed, so 0xFFFF becomes -1.
      rc.Cells.emplace_back(index, static_cast<std::int16_t>(Get16(data, 5)));
    } else if (opcode == kNumber || opcode == kFormula) {
      rc.Cells.emplace_back(index, GetDouble(data, 5));
    } else if (!rc.Name) {
      // Text starts after the label's first character, is cut at the first NUL or 74 characters,
      // and has spaces turned into underscores. For example, "'name 3" names the column "name_3".
      // Only the first label of a column is used.
      std::string_view text = data.substr(6);
      text = text.substr(0, std::min(text.find('\0'), kLabelNameCapacity));
      std::string label(text);
      std::replace(label.begin(), label.end(), ' ', '_');
      rc.Name = std::move(label);
    }
  }

  // Every existing series is freed, including columns the file never names, and only after the
  // whole file parsed.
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
    // Cells are put in the order the file holds them.
    for (const auto& [index, value] : rc.Cells) PUTVAL(r, static_cast<std::int16_t>(index), value);
    r.Modified = false;
    CallRefreshColumn(c);
  }
  CallRefreshColumnList();
  // Skipped cells give a warning, but the read still succeeds with ErrorFlag false.
  if (skipped) ReportWarning("Cells outside the worksheet were skipped");
  return true;
}

}  // namespace wks_detail
using wks_detail::ReadWKSPath;
using wks_detail::WriteWKSPath;

}  // namespace zk::reference
