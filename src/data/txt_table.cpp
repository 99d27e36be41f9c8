#include "data/txt_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/column_selection.h"
#include "data/log_access.h"
#include "data/number_format.h"
#include "data/report.h"
#include "data/series_store.h"
#include "data/worksheet.h"
#include "data/worksheet_display_hooks.h"
#include "platform/file_services.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {

namespace {

constexpr int kHighestRow = 12000;
constexpr std::size_t kHeaderTestLength = 87;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Characters that do not decide whether a line is a header: blanks, controls,
// points and signs.
bool IsInsignificant(char c) {
  return static_cast<unsigned char>(c) <= ' ' || c == '.' || c == '-' || c == '+';
}

bool IsHeaderLine(std::string_view line) {
  const std::string_view tested = line.substr(0, kHeaderTestLength);
  for (char c : tested)
    if (!IsInsignificant(c)) return !(c >= '0' && c <= '9');
  return false;
}

std::string HeaderName(std::string_view line) {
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
std::vector<std::string_view> SplitLines(std::string_view bytes) {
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
void Tokens(std::string_view line, std::vector<std::string_view>& out) {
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

bool BlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return IsBlank(c); });
}

bool Fail(std::string_view message, const FileProblem& problem = {}) {
  ReportWarning(message);
  LogFileProblem(problem);
  ErrorFlag = true;
  return false;
}

}  // namespace

bool ReadTXTFile(std::string_view name, int startColumn) { return ReadTXTPath(PathFromName(name), startColumn); }
bool WriteTXTFile(std::string_view name, bool withHeaders, int first, int last) {
  return WriteTXTPath(PathFromName(name), withHeaders, first, last);
}

bool ReadTXTPath(const std::filesystem::path& path, int startColumn) {
  ErrorFlag = false;
  FileProblem problem;
  const std::optional<std::string> bytes = ReadFileBytes(path, kLargestTxtFileSize, &problem);
  if (!bytes) return Fail("File error", problem);
  HourglassCursor hourglass;
  const std::vector<std::string_view> lines = SplitLines(*bytes);

  std::vector<std::string> names;
  std::size_t li = 0;
  while (li < lines.size() && IsHeaderLine(lines[li])) names.push_back(HeaderName(lines[li++]));
  std::vector<std::string_view> tokens;
  std::size_t n = names.size();
  if (names.empty()) {
    if (!lines.empty()) Tokens(lines[0], tokens);
    n = tokens.size();
  }

  // Parse every row before any column changes, each column straight into the
  // chain it will hold (a table too wide for the worksheet is only checked).
  const int maxRows = kHighestRow - RowUseLow + 1;
  const bool fits = startColumn >= 0 && startColumn + static_cast<long long>(n) <= kColumnCount;
  const int rowLimit = maxRows > 0 ? maxRows : 32768 - RowUseLow;
  const std::size_t rowRoom = std::min(lines.size() - li, static_cast<std::size_t>(rowLimit));
  std::vector<SeriesChunks> chains(fits ? n : 0);
  for (SeriesChunks& chain : chains) chain.resize(std::max<std::size_t>((rowRoom + kChunkSlots - 1) / kChunkSlots, 1));
  int rows = 0;
  bool shortLine = false;
  for (std::size_t k = li; k < lines.size() && n > 0; ++k) {
    // The line's first n numbers, read where they stand. A text that is not a
    // number counts only once the line is known to hold n of them.
    const char* p = lines[k].data();
    const char* const end = p + lines[k].size();
    const bool store = fits && rows < rowLimit;
    const std::size_t chunk = static_cast<std::size_t>(rows) / kChunkSlots, slot = static_cast<std::size_t>(rows) % kChunkSlots;
    bool bad = false, complete = true;
    for (std::size_t c = 0; c < n; ++c) {
      while (p < end && IsBlank(*p)) ++p;
      if (p == end) {
        complete = false;
        break;
      }
      double v;
      if (!ReadNumber(p, end, v) || (p < end && !IsBlank(*p))) {
        bad = true;
        while (p < end && !IsBlank(*p)) ++p;
      } else if (store) {
        chains[c][chunk].Values[slot] = StoredValue(v);
      }
    }
    if (!complete) {
      // The end of the table when nothing but blank lines follows.
      bool restBlank = true;
      for (std::size_t j = k + 1; j < lines.size() && restBlank; ++j) restBlank = BlankLine(lines[j]);
      if (!restBlank) shortLine = true;
      break;
    }
    // Rows past the last 16-bit index have nowhere to go.
    if (rows == maxRows || rows >= rowLimit) return Fail("Too many rows in Txt file");
    if (bad) return Fail("Error in input data");
    ++rows;
  }
  // A first row with too few numbers (a column that starts later than the others)
  // leaves nothing to read.
  if (n > 0 && rows == 0 && shortLine) return Fail("Not enough numbers in a line ");
  if (n == 0 || rows == 0) {
    ShowPlainMessage("No Data in Txt file");
    ErrorFlag = true;
    return false;
  }
  if (!fits) return Fail("Too many columns in Txt file");
  if (shortLine) ReportWarning("Not enough numbers in a line ");

  const std::string description = std::string("from file ").append(ShownPath(path)).substr(0, kDescriptionCapacity);
  for (std::size_t c = 0; c < n; ++c) {
    const int column = startColumn + static_cast<int>(c);
    ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
    if (record.StoreLink) CallClearColumnDisplay(column);
    NewSeriesWithValues(record, description, RowUseLow, rows, std::move(chains[c]));
    if (!names.empty()) record.StoreLink->SeriesPath = names[c];
  }
  RowUseHigh = static_cast<std::int16_t>(RowUseLow + rows - 1);
  CallShowRowUseLimits();
  for (std::size_t c = 0; c < n; ++c) {
    const int column = startColumn + static_cast<int>(c);
    ColumnTable[static_cast<std::size_t>(column)].Modified = false;
    CallRefreshColumn(column);
  }
  CallRefreshColumnList();
  ErrorFlag = shortLine;
  return true;
}

bool WriteTXTPath(const std::filesystem::path& path, bool withHeaders, int first, int last) {
  ErrorFlag = false;
  HourglassCursor hourglass;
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
  // The text goes to the file in blocks as it is made, so a large table never
  // sits in memory whole.
  constexpr std::size_t kBlock = 1 << 18;
  std::vector<char> block(kBlock + columns.size() * 14 + 2);
  char* const begin = block.data();
  char* p = begin;
  AtomicFileWriter file;
  bool ok = file.Open(path);
  auto flushWhenFull = [&](bool always) {
    if (static_cast<std::size_t>(p - begin) < kBlock && !always) return;
    if (ok) ok = file.Write(begin, static_cast<std::size_t>(p - begin));
    p = begin;
  };
  if (withHeaders) {
    std::string headers;
    for (const Written& w : columns) headers.append("*    ").append(w.Record->StoreLink->SeriesPath).append("\r\n");
    ok = ok && file.Write(headers);
  }
  // A row outside a column's values is a blank field, so that programs that read
  // fixed fields, and every plotter, see no number there. Such a table does not
  // read back past its first short line.
  for (int i = RowUseLow; ok && i <= RowUseHigh; ++i) {
    for (const Written& w : columns) {
      *p++ = ' ';
      if (i < w.Bounds.First || i > w.Bounds.Last) {
        p = std::fill_n(p, 13, ' ');
      } else {
        const ColumnRecord& r = *w.Record;
        p = WriteExpNumber(p, 13, r.Chunks.At(i - r.Header->BaseIndex));
      }
    }
    p = std::copy_n("\r\n", 2, p);
    flushWhenFull(false);
  }
  flushWhenFull(true);
  if (!ok || !file.Commit()) {
    ReportWarning("File ERR");
    LogFileProblem(file.Problem());
    ErrorFlag = true;
    CallRefreshColumnList();
    return false;
  }
  // Only a column written whole, name and all, counts as saved.
  if (withHeaders)
    for (const Written& w : columns)
      if (w.Bounds.First > w.Bounds.Last || (w.Bounds.First >= RowUseLow && w.Bounds.Last <= RowUseHigh))
        ColumnTable[static_cast<std::size_t>(ColumnIndexOf(*w.Record))].Modified = false;
  CallRefreshColumnList();
  return true;
}

void RegisterTxtTableCommands() {
  RegisterColumnAction(ActionCode::ReadTxt, [](TWkFrm& w) {
    ReadTXTFile(TxtFileName, w.SelCol1);
    return !ErrorFlag;
  });
  RegisterColumnAction(ActionCode::WriteTxtHeaders, [](TWkFrm& w) { return WriteTXTFile(TxtFileName, true, w.SelCol1, w.SelCol2); });
  RegisterColumnAction(ActionCode::WriteTxtPlain, [](TWkFrm& w) { return WriteTXTFile(TxtFileName, false, w.SelCol1, w.SelCol2); });
}

}  // namespace zk
