// Test-only builder of DSF files of either generation, byte by byte. It shares no
// code with the production codecs on purpose: a test that compares the program's
// file with one built here checks the layout twice, independently.
//
//   DsfFixture f;                                   // current generation; Older() for the older
//   f.Header("\\T.DSF", {2024, 5, 6, 7, 8});        // record 0 (RecordCount = records at Bytes())
//   int root = f.Dir({{-1}, ...});                  // record 1: the root directory record
//   ...
//   f.WriteTo(path);  or  std::string bytes = f.Bytes();
//
// Record 0 exists from the start; further records are appended in the order they
// are added (each adder returns the number); Set* and Link rewrite a record already
// added, so links to later records can be filled in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk::test {

struct FxStamp {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};

struct FxSlot {
  std::int64_t Record = -1;  // -1 = free (0xFFFF in the older generation)
  std::string Name;
  int IsDir = 0;
};

struct FxSeries {
  int Base = 0;
  int High = 0;
  int FirstSlot = -1;
  std::string Description;
  FxStamp LastSave;
  std::int64_t XLink = 0;
};

inline constexpr float kFxMissing = 3.4E38f;

class DsfFixture {
 public:
  using Record = std::array<std::uint8_t, 128>;

  static DsfFixture Current() { return DsfFixture(false); }
  static DsfFixture Older() { return DsfFixture(true); }
  explicit DsfFixture(bool older = false) : older_(older), records_(1) {}

  bool IsOlder() const { return older_; }
  int Count() const { return static_cast<int>(records_.size()); }
  Record& At(int n) { return records_.at(static_cast<std::size_t>(n)); }

  // Record 0. recordCount: nullopt = the number of records when Bytes() is taken.
  // Older generation: bytes 0..3 are `older4` (anything but 50 50 50 00).
  int Header(std::string fileName, FxStamp created, std::optional<std::int64_t> recordCount = std::nullopt,
             std::uint32_t older4 = 0x12345678u) {
    fileName_ = std::move(fileName);
    created_ = created;
    recordCount_ = recordCount;
    older4_ = older4;
    return 0;
  }
  void SetRecordCount(std::optional<std::int64_t> n) { recordCount_ = n; }

  // A directory record: next directory record and up to four slots (the rest free).
  int Dir(std::int64_t next, std::vector<FxSlot> slots = {}) {
    records_.emplace_back();
    SetDir(Count() - 1, next, std::move(slots));
    return Count() - 1;
  }
  void SetDir(int n, std::int64_t next, std::vector<FxSlot> slots) {
    Record r{};
    if (older_) {
      Put16(r, 0, next);
      r[3] = 0;
    } else {
      Put32(r, 0, next);
    }
    slots.resize(4);
    for (int i = 0; i < 4; ++i) {
      const std::size_t at = 4 + 31 * static_cast<std::size_t>(i);
      const FxSlot& s = slots[static_cast<std::size_t>(i)];
      if (older_) {
        Put16(r, at, s.Record < 0 ? 0xFFFF : s.Record);
        PutName(r, at + 2, s.Name, 27);
      } else {
        Put32(r, at, s.Record);
        PutName(r, at + 4, s.Name, 25);
      }
      r[at + 30] = static_cast<std::uint8_t>(s.IsDir);
    }
    At(n) = r;
  }

  // A series header record.
  int SeriesHeader(std::int64_t firstData, const FxSeries& s) {
    records_.emplace_back();
    SetSeriesHeader(Count() - 1, firstData, s);
    return Count() - 1;
  }
  void SetSeriesHeader(int n, std::int64_t firstData, const FxSeries& s) {
    Record r{};
    if (older_) {
      Put16(r, 0, firstData);
      r[3] = 1;
      Put16(r, 4, s.Base);
      Put16(r, 6, s.High);
      r[8] = static_cast<std::uint8_t>(s.FirstSlot);
      PutStamp(r, 10, s.LastSave);
      PutName(r, 16, s.Description, 109);
      Put16(r, 126, s.XLink);
    } else {
      Put32(r, 0, firstData);
      Put16(r, 4, s.Base);
      Put16(r, 6, s.High);
      r[8] = static_cast<std::uint8_t>(s.FirstSlot);
      PutName(r, 9, s.Description, 108);
      PutStamp(r, 118, s.LastSave);
      Put32(r, 124, s.XLink);
    }
    At(n) = r;
  }

  // A data record: next data record and up to 31 values (the rest missing).
  int Data(std::int64_t next, std::vector<float> values = {}) {
    records_.emplace_back();
    SetData(Count() - 1, next, std::move(values));
    return Count() - 1;
  }
  void SetData(int n, std::int64_t next, std::vector<float> values) {
    Record r{};
    if (older_) {
      Put16(r, 0, next);
      r[3] = 2;
    } else {
      Put32(r, 0, next);
    }
    values.resize(31, kFxMissing);
    for (std::size_t i = 0; i < 31; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &values[i], 4);
      Put32(r, 4 + 4 * i, bits);
    }
    At(n) = r;
  }

  // A series in one go: header record, then its data records in order, linked.
  // values[k] are the 31 values of data record k. Returns the header record.
  int Series(const FxSeries& s, const std::vector<std::vector<float>>& chunks) {
    const int header = SeriesHeader(0, s);
    int prev = -1;
    for (std::size_t k = 0; k < std::max<std::size_t>(chunks.size(), 1); ++k) {
      const int d = Data(0, k < chunks.size() ? chunks[k] : std::vector<float>{});
      if (prev < 0)
        Link(header, d);
      else
        Link(prev, d);
      prev = d;
    }
    return header;
  }

  // Rewrites the link at offset 0 of a record (16 or 32 bits by generation).
  void Link(int n, std::int64_t to) {
    if (older_)
      Put16(At(n), 0, to);
    else
      Put32(At(n), 0, to);
  }

  // Appends a record of raw bytes.
  int Raw(const Record& r) {
    records_.push_back(r);
    return Count() - 1;
  }

  std::string Bytes() const {
    std::vector<Record> recs = records_;
    if (!recs.empty()) recs[0] = HeaderRecord();
    std::string out;
    out.reserve(recs.size() * 128);
    for (const Record& r : recs) out.append(reinterpret_cast<const char*>(r.data()), r.size());
    return out;
  }

  void WriteTo(const std::filesystem::path& path) const { WriteBytes(path, Bytes()); }

  static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + path.string());
  }
  static std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The standard small files: an empty DSF (header and an empty root).
  static DsfFixture Empty(bool older, std::string fileName = "\\T.DSF", FxStamp created = {2024, 5, 6, 7, 8}) {
    DsfFixture f(older);
    f.Header(std::move(fileName), created);
    f.Dir(0);
    return f;
  }

  Record HeaderRecord() const {
    Record r{};
    if (!records_.empty()) r = records_[0];
    const std::int64_t count = recordCount_ ? *recordCount_ : Count();
    if (older_) {
      Put32(r, 0, older4_);
      Put16(r, 4, count);
      PutName(r, 6, fileName_, 9);
      PutStamp(r, 16, created_);
    } else {
      r[0] = 0x50;
      r[1] = 0x50;
      r[2] = 0x50;
      r[3] = 0x00;
      Put32(r, 4, count);
      PutName(r, 8, fileName_, 25);
      PutStamp(r, 34, created_);
    }
    return r;
  }

  static void Put16(Record& r, std::size_t at, std::int64_t v) {
    r[at] = static_cast<std::uint8_t>(v & 0xFF);
    r[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  static void Put32(Record& r, std::size_t at, std::int64_t v) {
    for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
  }
  // Length byte, characters, zeros to the end of the field.
  static void PutName(Record& r, std::size_t at, const std::string& s, std::size_t capacity) {
    const std::size_t n = std::min(s.size(), capacity);
    r[at] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < capacity; ++i) r[at + 1 + i] = i < n ? static_cast<std::uint8_t>(s[i]) : 0;
  }
  static void PutStamp(Record& r, std::size_t at, const FxStamp& s) {
    Put16(r, at, s.Year);
    r[at + 2] = static_cast<std::uint8_t>(s.Month);
    r[at + 3] = static_cast<std::uint8_t>(s.Day);
    r[at + 4] = static_cast<std::uint8_t>(s.Hour);
    r[at + 5] = static_cast<std::uint8_t>(s.Minute);
  }

 private:
  bool older_;
  std::vector<Record> records_;
  std::string fileName_;
  FxStamp created_;
  std::optional<std::int64_t> recordCount_;
  std::uint32_t older4_ = 0x12345678u;
};

}  // namespace zk::test
