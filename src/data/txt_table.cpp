#include "data/txt_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
#include "platform/parallel.h"
#include "platform/ui.h"

namespace zk {

namespace {

constexpr int kHighestRow = 12000;
constexpr std::size_t kHeaderTestLength = 87;
// What the reader holds of a file: a line that fits is read where it stands, a
// longer one byte by byte.
constexpr std::size_t kBufferSize = std::size_t{1} << 18;
// Significant digits that decide a number's double: a longer mantissa is cut
// there, with one digit that keeps its tail non-zero where it was.
constexpr std::size_t kKeptDigits = 800;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Characters that do not decide whether a line is a header: blanks, controls,
// points and signs. The plus sign too: tables written with every sign shown
// begin their lines with it, and their lines are numbers.
bool IsInsignificant(char c) {
  return static_cast<unsigned char>(c) <= ' ' || c == '.' || c == '-' || c == '+';
}

bool IsHeaderLine(std::string_view line) {
  const std::string_view tested = line.substr(0, kHeaderTestLength);
  for (char c : tested)
    if (!IsInsignificant(c)) return !(c >= '0' && c <= '9');
  return false;
}

bool Fail(std::string_view message, const FileProblem& problem = {}) {
  ReportWarning(message);
  LogFileProblem(problem);
  ErrorFlag = true;
  return false;
}

// A number met byte by byte (in a line longer than the buffer): its form is
// checked as it passes and its mantissa kept to kKeptDigits significant digits,
// so that its reading needs no more room than that, however long it is.
class StreamedNumber {
 public:
  void Add(char c) {
    const bool digit = c >= '0' && c <= '9';
    switch (state_) {
      case State::Start:
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          state_ = State::Integer;
          return;
        }
        state_ = State::Integer;
        [[fallthrough]];
      case State::Integer:
        if (digit) return Digit(c, false);
        if (c == '.') {
          state_ = State::Fraction;
          return;
        }
        return Exponent(c);
      case State::Fraction:
        if (digit) return Digit(c, true);
        return Exponent(c);
      case State::ExponentSign:
        if (c == '+' || c == '-') {
          exponentNegative_ = c == '-';
          state_ = State::ExponentDigits;
          return;
        }
        state_ = State::ExponentDigits;
        [[fallthrough]];
      case State::ExponentDigits:
        if (!digit) {
          state_ = State::Bad;
          return;
        }
        exponentDigits_ = true;
        if (exponent_ < 1'000'000'000) exponent_ = exponent_ * 10 + (c - '0');
        return;
      case State::Bad: return;
    }
  }

  // What was added can no longer begin a number.
  bool Bad() const { return state_ == State::Bad; }
  // False when what was added is no number.
  bool Value(double& value) const {
    if (!mantissaDigits_ || state_ == State::Bad || state_ == State::ExponentSign) return false;
    if (state_ == State::ExponentDigits && !exponentDigits_) return false;
    // 0.DIGITS times ten to the power of the point's place and the exponent.
    std::string text = negative_ ? "-" : "";
    if (digits_.empty()) {
      text += '0';
    } else {
      const long long e = point_ + (exponentNegative_ ? -exponent_ : exponent_);
      text.append("0.").append(digits_);
      if (dropped_) text += '1';
      text.append("e").append(std::to_string(e));
    }
    const std::optional<double> v = ParseNumber(text);
    if (!v) return false;
    value = *v;
    return true;
  }

 private:
  enum class State { Start, Integer, Fraction, ExponentSign, ExponentDigits, Bad };

  void Digit(char c, bool fraction) {
    mantissaDigits_ = true;
    if (digits_.empty() && c == '0') {
      if (fraction) --point_;  // a zero after the point before any other digit
      return;
    }
    if (!fraction) ++point_;
    if (digits_.size() < kKeptDigits)
      digits_ += c;
    else if (c != '0')
      dropped_ = true;
  }
  void Exponent(char c) { state_ = (c == 'e' || c == 'E') && mantissaDigits_ ? State::ExponentSign : State::Bad; }

  State state_ = State::Start;
  bool negative_ = false, mantissaDigits_ = false, dropped_ = false;
  bool exponentNegative_ = false, exponentDigits_ = false;
  std::string digits_;      // significant digits, the leading zeros left out
  long long point_ = 0;     // the point's place after the first of them
  long long exponent_ = 0;
};

enum class Row { Complete, Short, Bad };

// Eight bytes at once, for the runs a hostile table is made of (megabytes of
// blanks, or of one text): the high bit of each byte of v that is zero.
inline std::uint64_t ZeroBytes(std::uint64_t v) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}
inline std::uint64_t Matches(const char* p, std::string_view bytes) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  std::uint64_t m = 0;
  for (char b : bytes) m |= ZeroBytes(v ^ (0x0101010101010101ULL * static_cast<unsigned char>(b)));
  return m;
}
// Every one of the eight bytes at p is one of `bytes`, or none is.
inline bool EightOf(const char* p, std::string_view bytes) { return Matches(p, bytes) == 0x8080808080808080ULL; }
inline bool NoneOf(const char* p, std::string_view bytes) { return Matches(p, bytes) == 0; }
constexpr std::string_view kBlankBytes = " \t\n";     // what a blank line's rest may hold
constexpr std::string_view kEndBytes = " \t\n\r";    // what may end a text

// A table file read forward through one buffer: the unread bytes are [pos, end).
class TableStream {
 public:
  explicit TableStream(FileReader& file) : file_(file), buffer_(new char[kBufferSize]) {
    pos = end = buffer_.get();
  }

  const char* pos;
  const char* end;

  bool Failed() const { return failed_; }
  std::uint64_t Offset() const { return bufferOffset_ + static_cast<std::uint64_t>(pos - buffer_.get()); }

  bool AtFileEnd() { return pos == end && !Fill(); }

  // The end of the line at pos (its '\n', or the end of the file), the line
  // then lying whole in [pos, end); nullptr when it is longer than the buffer.
  const char* LineEnd() {
    std::size_t searched = 0;
    for (;;) {
      const std::size_t left = static_cast<std::size_t>(end - pos);
      if (const void* nl = std::memchr(pos + searched, '\n', left - searched)) return static_cast<const char*>(nl);
      searched = left;
      if (left == kBufferSize) return nullptr;
      if (!Fill()) return end;
    }
  }
  // Past the current line.
  void NextLine(const char* lineEnd) { pos = lineEnd == end ? end : lineEnd + 1; }

  // Whether the line at pos is a header line.
  bool LineIsHeader() {
    const char* lineEnd = LineEnd();
    const char* stop = lineEnd ? lineEnd : end;
    return IsHeaderLine(std::string_view(pos, static_cast<std::size_t>(stop - pos)));
  }

  // The name of the header line at pos; the line is passed.
  std::string HeaderName() {
    auto skipBlanks = [this] {
      for (int c; (c = Peek(0)) >= 0 && c <= ' ' && c != '\n';) ++pos;
    };
    skipBlanks();
    const int mark = Peek(0);
    if (mark == '&' || mark == '*' || mark == '?') {
      ++pos;
      skipBlanks();
    }
    std::string name;
    for (int c; (c = Peek(0)) > ' ';) {
      if (name.size() < kSeriesPathCapacity) name += static_cast<char>(c);
      ++pos;
    }
    SkipLine();
    return name;
  }

  // The numbers of the line at pos, counted up to limit + 1.
  std::size_t CountNumbers(std::size_t limit) {
    std::size_t count = 0;
    for (;;) {
      SkipBlanks();
      if (AtLineEnd() || ++count > limit) return count;
      SkipText();
    }
  }

  // One row of n numbers from a line longer than the buffer, into slot `slot`
  // of the last chunk of each chain (none when chains is null); a short row
  // sets `numbers` to the numbers it held. The line is passed unless the row is
  // bad, which ends the read.
  Row StreamedRow(std::size_t n, std::vector<SeriesChunks>* chains, std::size_t slot, std::size_t& numbers) {
    Row row = Row::Complete;
    for (std::size_t c = 0; c < n && row == Row::Complete; ++c) {
      SkipBlanks();
      if (AtLineEnd()) {
        row = Row::Short;
        numbers = c;
        break;
      }
      StreamedNumber number;
      for (; !IsBlankAt() && !AtLineEnd() && !number.Bad(); ++pos) number.Add(*pos);
      double v;
      if (!number.Value(v))
        row = Row::Bad;
      else if (chains)
        (*chains)[c].back().Values[slot] = StoredValue(v);
    }
    if (row != Row::Bad) SkipLine();
    return row;
  }

  // Nothing but blanks, tabs and line ends remains.
  bool RestIsBlank() {
    for (;;) {
      while (end - pos >= 8 && EightOf(pos, kBlankBytes)) pos += 8;
      while (pos < end && (*pos == ' ' || *pos == '\t' || *pos == '\n')) ++pos;
      if (pos == end) {
        if (!Fill()) return true;
        continue;
      }
      if (*pos != '\r' || !AtLineEnd()) return false;
      ++pos;
    }
  }

  // Back to the first byte of the file.
  void Rewind() {
    if (bufferOffset_ == 0) {
      pos = buffer_.get();
      return;
    }
    if (!file_.Rewind()) failed_ = true;
    bufferOffset_ = 0;
    pos = end = buffer_.get();
    atEnd_ = failed_;
  }

 private:
  // Moves the unread bytes to the front and reads more behind them; false when
  // nothing was added (the end of the file, an error, or a full buffer).
  bool Fill() {
    if (atEnd_) return false;
    char* const base = buffer_.get();
    const std::size_t kept = static_cast<std::size_t>(end - pos);
    if (pos != base) {
      std::memmove(base, pos, kept);
      bufferOffset_ += static_cast<std::uint64_t>(pos - base);
      pos = base;
      end = base + kept;
    }
    if (kept == kBufferSize) return false;
    const long r = file_.Read(base + kept, kBufferSize - kept);
    if (r <= 0) {
      failed_ = r < 0;
      atEnd_ = true;
      return false;
    }
    end += r;
    return true;
  }
  // The byte k ahead of pos, -1 past the end of the file (k < 2).
  int Peek(std::size_t k) {
    while (static_cast<std::size_t>(end - pos) <= k)
      if (!Fill()) return -1;
    return static_cast<unsigned char>(pos[k]);
  }
  bool IsBlankAt() {
    const int c = Peek(0);
    return c == ' ' || c == '\t';
  }
  void SkipBlanks() {
    while (IsBlankAt()) ++pos;
  }
  // At '\n', at a '\r' before one or before the end of the file, or at the end.
  bool AtLineEnd() {
    const int c = Peek(0);
    if (c == '\r') {
      const int next = Peek(1);
      return next < 0 || next == '\n';
    }
    return c < 0 || c == '\n';
  }
  // Past the text at pos, to the blank or the line end after it.
  void SkipText() {
    for (;;) {
      while (end - pos >= 8 && NoneOf(pos, kEndBytes)) pos += 8;
      while (pos < end && *pos != ' ' && *pos != '\t' && *pos != '\n' && *pos != '\r') ++pos;
      if (pos == end) {
        if (!Fill()) return;
      } else if (*pos != '\r' || AtLineEnd()) {
        return;
      } else {
        ++pos;
      }
    }
  }
  void SkipLine() {
    for (;;) {
      if (const void* nl = std::memchr(pos, '\n', static_cast<std::size_t>(end - pos))) {
        pos = static_cast<const char*>(nl) + 1;
        return;
      }
      pos = end;
      if (!Fill()) return;
    }
  }

  FileReader& file_;
  std::unique_ptr<char[]> buffer_;
  std::uint64_t bufferOffset_ = 0;  // the file offset of the buffer's first byte
  bool atEnd_ = false;
  bool failed_ = false;
};

}  // namespace

bool ReadTXTFile(std::string_view name, int startColumn) { return ReadTXTPath(PathFromName(name), startColumn); }
bool WriteTXTFile(std::string_view name, bool withHeaders, int first, int last) {
  return WriteTXTPath(PathFromName(name), withHeaders, first, last);
}

bool ReadTXTPath(const std::filesystem::path& path, int startColumn) {
  ErrorFlag = false;
  FileReader file;
  if (!file.Open(path)) return Fail("File error", file.Problem());
  HourglassCursor hourglass;
  TableStream in(file);
  // The columns beyond SP do not exist: a wider table is refused as soon as
  // its header lines or its first line's numbers are more.
  const std::size_t room =
      startColumn < 0 || startColumn >= kColumnCount ? 0 : static_cast<std::size_t>(kColumnCount - startColumn);

  std::vector<std::string> names;
  while (!in.AtFileEnd() && in.LineIsHeader()) {
    if (names.size() == room) return Fail("Too many columns in Txt file");
    names.push_back(in.HeaderName());
  }
  std::size_t n = names.size();
  if (names.empty() && !in.AtFileEnd()) {
    n = in.CountNumbers(room);
    if (n > room) return Fail("Too many columns in Txt file");
    in.Rewind();
  }
  if (in.Failed()) return Fail("File error", file.Problem());
  if (n == 0) {
    ShowPlainMessage("No Data in Txt file");
    ErrorFlag = true;
    return false;
  }

  // Every row is read before any column changes, each column straight into
  // the chain it will hold. Rows end at row 12000, or past it (a range taken
  // from a series) at the last 16-bit index.
  const int rowLimit = RowUseLow <= kHighestRow ? kHighestRow - RowUseLow + 1 : 32768 - RowUseLow;
  std::vector<SeriesChunks> chains(n);
  int rows = 0;
  bool shortLine = false;
  // The numbers of a short last line, the first columns': they stay stored in
  // the row after the rows read, outside the new row-use range.
  std::size_t lastLineNumbers = 0;
  while (!in.AtFileEnd()) {
    const bool store = rows < rowLimit;
    const std::size_t slot = static_cast<std::size_t>(rows) % kChunkSlots;
    const char* lineEnd = in.LineEnd();
    if (rows == 0) {
      // Sized once for as many lines as the first one as the file has room for.
      const std::uint64_t lineBytes = lineEnd ? static_cast<std::uint64_t>(lineEnd - in.pos) + 1 : kBufferSize;
      const std::uint64_t estimate = (file.Size() - std::min(file.Size(), in.Offset())) / lineBytes + 1;
      const std::size_t chunks = static_cast<std::size_t>(
          (std::min<std::uint64_t>(estimate, static_cast<std::uint64_t>(std::max(rowLimit, 1))) + kChunkSlots - 1) /
          kChunkSlots);
      for (SeriesChunks& chain : chains) chain.reserve(chunks);
    }
    if (store && slot == 0)
      for (SeriesChunks& chain : chains) chain.emplace_back();
    Row row = Row::Complete;
    std::size_t numbers = 0;  // in a short row
    if (lineEnd) {
      // The line's first n numbers, read where they stand.
      const char* p = in.pos;
      const char* end = lineEnd;
      if (end > p && end[-1] == '\r') --end;
      for (std::size_t c = 0; c < n; ++c) {
        while (p < end && IsBlank(*p)) ++p;
        if (p == end) {
          row = Row::Short;
          numbers = c;
          break;
        }
        double v;
        if (!ReadNumber(p, end, v) || (p < end && !IsBlank(*p))) {
          row = Row::Bad;
          break;
        }
        if (store) chains[c].back().Values[slot] = StoredValue(v);
      }
      in.NextLine(lineEnd);
    } else {
      row = in.StreamedRow(n, store ? &chains : nullptr, slot, numbers);
    }
    if (row == Row::Bad) return in.Failed() ? Fail("File error", file.Problem()) : Fail("Error in input data");
    if (row == Row::Short) {
      // The end of the table when nothing but blank lines follows.
      shortLine = !in.RestIsBlank();
      if (!shortLine && store) lastLineNumbers = numbers;
      break;
    }
    if (!store) return Fail("Too many rows in Txt file");
    ++rows;
  }
  if (in.Failed()) return Fail("File error", file.Problem());
  // A first row with too few numbers (a column that starts later than the others)
  // leaves nothing to read.
  if (rows == 0 && shortLine) return Fail("Not enough numbers in a line ");
  if (rows == 0) {
    ShowPlainMessage("No Data in Txt file");
    ErrorFlag = true;
    return false;
  }
  if (shortLine) ReportWarning("Not enough numbers in a line ");

  const std::string description = std::string("from file ").append(ShownPath(path)).substr(0, kDescriptionCapacity);
  for (std::size_t c = 0; c < n; ++c) {
    const int column = startColumn + static_cast<int>(c);
    ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
    if (record.StoreLink) CallClearColumnDisplay(column);
    NewSeriesWithValues(record, description, RowUseLow, rows + (c < lastLineNumbers ? 1 : 0), std::move(chains[c]));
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
  // sits in memory whole; a few blocks are made at once, each of whole rows,
  // and written in their order. A field takes at most 14 bytes: stored values
  // are single precision, whose exponents have two digits.
  constexpr std::size_t kBlock = 1 << 18;
  const std::size_t rowBytes = columns.size() * 14 + 2;
  const int rowsPerBlock = static_cast<int>(std::max<std::size_t>(1, kBlock / rowBytes));
  const int rowCount = std::max(0, RowUseHigh - RowUseLow + 1);
  const int parts = std::clamp((rowCount + rowsPerBlock - 1) / rowsPerBlock, 1, ParallelParts());
  // Two sets of blocks: one is written while the next rows are made in the other.
  struct Block {
    std::vector<char> Bytes;
    std::size_t Filled = 0;
  };
  std::vector<Block> blocks(2 * static_cast<std::size_t>(parts));
  const int blockRows = std::min(rowsPerBlock, std::max(rowCount, 1));
  for (Block& block : blocks) block.Bytes.resize(static_cast<std::size_t>(blockRows) * rowBytes);
  AtomicFileWriter file;
  bool ok = file.Open(path);
  if (withHeaders) {
    std::string headers;
    for (const Written& w : columns) headers.append("*    ").append(w.Record->StoreLink->SeriesPath).append("\r\n");
    ok = ok && file.Write(headers);
  }
  // A row outside a column's values is a blank field, so that programs that read
  // fixed fields, and every plotter, see no number there. Such a table does not
  // read back past its first short line.
  const auto formatRows = [&columns](char* p, int from, int to) {
    // Each column's values from its first row in the block on, chunk by chunk.
    struct Cursor {
      const float* Values;
      int Slot;
      std::size_t Chunk;
    };
    std::vector<Cursor> cursors(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const ColumnRecord& r = *columns[c].Record;
      const int first = std::max<int>(from, columns[c].Bounds.First);
      if (first > std::min<int>(to, columns[c].Bounds.Last)) continue;  // no value in the block
      const int d = first - r.Header->BaseIndex;
      const auto chunk = static_cast<std::size_t>(d / kChunkSlots);
      cursors[c] = {r.Chunks.Values(chunk).data(), d % kChunkSlots, chunk};
    }
    // A row's values, and its fields a run of them at a time between blank ones.
    std::vector<float> row(columns.size());
    for (int i = from; i <= to; ++i) {
      std::size_t run = 0;  // values taken and not yet written
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const Written& w = columns[c];
        if (i < w.Bounds.First || i > w.Bounds.Last) {
          p = WriteExpFields(p, row.data(), static_cast<int>(run));
          run = 0;
          p = std::fill_n(p, 14, ' ');
        } else {
          Cursor& at = cursors[c];
          if (at.Slot == kChunkSlots) {
            at.Slot = 0;
            at.Values = w.Record->Chunks.Values(++at.Chunk).data();
          }
          row[run++] = at.Values[at.Slot++];
        }
      }
      p = WriteExpFields(p, row.data(), static_cast<int>(run));
      p = std::copy_n("\r\n", 2, p);
    }
    return p;
  };
  const auto writeSet = [&](std::size_t set) {
    for (std::size_t k = 0; ok && k < static_cast<std::size_t>(parts); ++k) {
      Block& block = blocks[set * static_cast<std::size_t>(parts) + k];
      if (block.Filled) ok = file.Write(block.Bytes.data(), block.Filled);
      block.Filled = 0;
    }
  };
  std::size_t set = 0;
  for (int round = RowUseLow; ok && round <= RowUseHigh; round += parts * rowsPerBlock, set ^= 1) {
    // The first part, on this thread, writes the blocks made in the round before.
    const auto part = [&](int k) {
      if (k == 0) return writeSet(set ^ 1);
      const int from = round + (k - 1) * rowsPerBlock;
      const int to = std::min(from + rowsPerBlock - 1, static_cast<int>(RowUseHigh));
      Block& block = blocks[set * static_cast<std::size_t>(parts) + static_cast<std::size_t>(k - 1)];
      block.Filled = from > to ? 0 : static_cast<std::size_t>(formatRows(block.Bytes.data(), from, to) - block.Bytes.data());
    };
    // A table of one block is not worth a thread.
    if (parts > 1) {
      RunParts(parts + 1, part);
    } else {
      part(0);
      part(1);
    }
  }
  writeSet(set ^ 1);
  if (!ok || !file.Commit()) {
    ReportWarning("File ERR");
    LogFileProblem(file.Problem());
    ErrorFlag = true;
    CallRefreshColumnList();
    return false;
  }
  // Only a column whose every value was written counts as saved, with its
  // header line or without.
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
