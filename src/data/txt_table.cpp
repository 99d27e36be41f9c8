#include "data/txt_table.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/column_selection.h"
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

bool Fail(std::string_view message) {
  ReportWarning(message);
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
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return Fail("File error");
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

  // Parse every row before any column changes.
  std::vector<std::vector<double>> values(n);
  for (auto& v : values) v.reserve(lines.size() - li);
  int rows = 0;
  bool shortLine = false;
  const int maxRows = kHighestRow - RowUseLow + 1;
  for (std::size_t k = li; k < lines.size() && n > 0; ++k) {
    Tokens(lines[k], tokens);
    if (tokens.size() < n) {
      // The end of the table when nothing but blank lines follows.
      bool restBlank = true;
      for (std::size_t j = k + 1; j < lines.size() && restBlank; ++j) restBlank = BlankLine(lines[j]);
      if (!restBlank) shortLine = true;
      break;
    }
    if (rows == maxRows) return Fail("Too many rows in Txt file");
    for (std::size_t c = 0; c < n; ++c) {
      const std::optional<double> v = ParseNumber(tokens[c]);
      if (!v) return Fail("Error in input data");
      values[c].push_back(*v);
    }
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
  if (startColumn < 0 || startColumn + static_cast<int>(n) > kColumnCount) return Fail("Too many columns in Txt file");
  if (shortLine) ReportWarning("Not enough numbers in a line ");

  const std::string description = std::string("from file ").append(NameFromPath(path)).substr(0, kDescriptionCapacity);
  for (std::size_t c = 0; c < n; ++c) {
    const int column = startColumn + static_cast<int>(c);
    ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
    if (record.StoreLink) CallClearColumnDisplay(column);
    NewSeries(record, description);
    if (!names.empty()) record.StoreLink->SeriesPath = names[c];
    // The last row first, so the chain is sized once.
    const std::vector<double>& v = values[c];
    PUTVAL(record, static_cast<std::int16_t>(RowUseLow), v[0]);
    PUTVAL(record, static_cast<std::int16_t>(RowUseLow + rows - 1), v[static_cast<std::size_t>(rows - 1)]);
    for (int r = 1; r < rows - 1; ++r) PUTVAL(record, static_cast<std::int16_t>(RowUseLow + r), v[static_cast<std::size_t>(r)]);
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
  std::string out;
  if (withHeaders)
    for (const Written& w : columns) out.append("*    ").append(w.Record->StoreLink->SeriesPath).append("\r\n");
  // A row outside a column's values is a blank field, so that programs that read
  // fixed fields, and every plotter, see no number there. Such a table does not
  // read back past its first short line.
  constexpr std::string_view kBlankField = "              ";
  out.reserve(out.size() + static_cast<std::size_t>(std::max(RowUseHigh - RowUseLow + 1, 0)) * (columns.size() * 14 + 2));
  for (int i = RowUseLow; i <= RowUseHigh; ++i) {
    for (const Written& w : columns) {
      if (i < w.Bounds.First || i > w.Bounds.Last) {
        out += kBlankField;
      } else {
        out += ' ';
        AppendNumber(out, 13, kScientificSpec, GETVAL(*w.Record, static_cast<std::int16_t>(i)));
      }
    }
    out += "\r\n";
  }
  if (!WriteFileAtomically(path, out)) {
    ReportWarning("File ERR");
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
