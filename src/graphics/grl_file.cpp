#include "graphics/grl_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "data/log_access.h"
#include "data/report.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "platform/file_services.h"
#include "platform/memory.h"
#include "platform/ui.h"

namespace zk {

std::filesystem::path GRLFileName;
const char* const kGrlFilter = "GRL file|*.GRL";

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 1000;
constexpr int kScreenBytes = kScreenWidth / 8;

void PutWord(std::string& out, std::int16_t w) {
  const auto u = static_cast<std::uint16_t>(w);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

// Reads the file's items in order and never past its end.
class ItemReader {
 public:
  explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}
  bool Word(std::int16_t& w) {
    if (bytes_.size() - at_ < 2) return false;
    const auto lo = static_cast<std::uint8_t>(bytes_[at_]);
    const auto hi = static_cast<std::uint8_t>(bytes_[at_ + 1]);
    at_ += 2;
    w = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    return true;
  }
  const char* Take(std::size_t n) {
    if (bytes_.size() - at_ < n) return nullptr;
    const char* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// One coded row into `row` (width bytes); false when the file ends inside it or
// its items describe more than the width. A short row is filled with zeros.
bool DecodeRow(ItemReader& in, std::uint8_t* row, int width) {
  int at = 0;
  for (;;) {
    std::int16_t w;
    if (!in.Word(w)) return false;
    if (w <= -10000) break;
    if (w > 0) {
      if (w > width - at) return false;
      const char* p = in.Take(static_cast<std::size_t>(w));
      if (!p) return false;
      std::memcpy(row + at, p, static_cast<std::size_t>(w));
      at += w;
    } else if (w < 0) {
      if (-w > width - at) return false;
      std::memset(row + at, 0, static_cast<std::size_t>(-w));
      at -= w;
    }
  }
  std::memset(row + at, 0, static_cast<std::size_t>(width - at));
  return true;
}

struct OlderScreen {
  int Width, Height;
};
// Screen sizes by video type 1..4.
constexpr OlderScreen kScreenSizes[5] = {{0, 0}, {800, 1000}, {640, 560}, {640, 776}, {800, 970}};

void ReportFileError() { ShowPlainMessage("FILE ERROR"); }

void ForgetName() {
  GRLFileName.clear();
  DrawingEvents().UpdateDrawingCaption(false);
}

FileChoice GrlChoice(bool save) {
  FileChoice c;
  c.Filter = kGrlFilter;
  c.DefaultExt = "GRL";
  c.FileName = PathBytes(GRLFileName);
  c.OverwritePrompt = save;
  c.MustExist = !save;
  return c;
}

}  // namespace

namespace {

constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t Load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The first zero byte at or after i, or length. A word of bytes at a time:
// in (v - 0x01..01) & ~v & 0x80..80 the lowest set bit marks the first zero
// byte exactly (a borrow can only mark bytes after it).
int FirstZero(const std::uint8_t* row, int i, int length) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= length; i += 8) {
      const std::uint64_t v = Load8(row + i);
      const std::uint64_t zero = (v - kLowBits) & ~v & kHighBits;
      if (zero) return i + std::countr_zero(zero) / 8;
    }
  }
  while (i < length && row[i] != 0) ++i;
  return i;
}

// The first non-zero byte at or after i, or length; a word at a time.
int FirstNonZero(const std::uint8_t* row, int i, int length) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= length; i += 8) {
      const std::uint64_t v = Load8(row + i);
      if (v) return i + std::countr_zero(v) / 8;
    }
  }
  while (i < length && row[i] == 0) ++i;
  return i;
}

char* PutItem(char* o, int w) {
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(w));
  o[0] = static_cast<char>(u & 0xFF);
  o[1] = static_cast<char>(u >> 8);
  return o + 2;
}

constexpr int kMaxRowLength = 9999;

}  // namespace

void EncodeGrlRow(const std::uint8_t* row, int length, std::string& out) {
  // A row of L bytes codes to at most 2 L + 4 bytes: literal and zero items
  // take turns, and a zero item inside the row stands for four bytes or more.
  char onStack[2 * kMaxRowLength + 4];
  std::unique_ptr<char[]> onHeap;
  char* coded = onStack;
  if (length > kMaxRowLength) {
    onHeap = std::make_unique<char[]>(2 * static_cast<std::size_t>(length) + 4);
    coded = onHeap.get();
  }
  char* o = coded;
  int s = 0;
  int p = 0;
  for (;;) {
    const int z = FirstZero(row, p, length);
    const int e = FirstNonZero(row, z, length);
    // Short inner zero runs travel inside the literal run.
    if (e - z >= 1 && e - z <= 3 && e < length) {
      p = e;
      continue;
    }
    if (z > s) {
      o = PutItem(o, z - s);
      // Most literal runs of a drawing are a few bytes: no call for those.
      if (z - s <= 8)
        for (int i = s; i < z; ++i) *o++ = static_cast<char>(row[i]);
      else {
        std::memcpy(o, row + s, static_cast<std::size_t>(z - s));
        o += z - s;
      }
    }
    if (e > z) o = PutItem(o, -(e - z));
    s = p = e;
    if (e >= length) break;
  }
  o = PutItem(o, kGrlRowEnd);
  out.append(coded, static_cast<std::size_t>(o - coded));
}

std::string EncodeGrl(const PageRaster& page, const MonoImage& screen) {
  std::string out;
  out.reserve(256 * 1024);
  PrefaultForWriting(out.data(), out.capacity());
  PutWord(out, kGrlMagic);
  PutWord(out, ScreenModeIndex);
  for (int r = 0; r < kPageDotsY; ++r) EncodeGrlRow(page[r], kPageBytesPerRow, out);
  std::uint8_t inverted[kScreenBytes];
  for (int r = 0; r < kScreenHeight; ++r) {
    const std::uint8_t* row = screen.Row(r);
    int i = 0;
    for (; i + 8 <= kScreenBytes; i += 8) {
      const std::uint64_t v = ~Load8(row + i);
      std::memcpy(inverted + i, &v, 8);
    }
    for (; i < kScreenBytes; ++i) inverted[i] = static_cast<std::uint8_t>(~row[i]);
    EncodeGrlRow(inverted, kScreenBytes, out);
  }
  return out;
}

GrlDecodeResult DecodeGrl(std::string_view bytes) {
  GrlDecodeResult r;
  ItemReader in(bytes);
  std::int16_t magic, type;
  if (!in.Word(magic) || !in.Word(type) || magic != kGrlMagic) {
    r.Outcome = GrlDecodeResult::Status::WrongVideoType;
    return r;
  }
  const int video = static_cast<std::uint16_t>(type) & 0xFF;
  if (video < 1 || video > 4) {
    r.Outcome = GrlDecodeResult::Status::WrongVideoType;
    return r;
  }
  r.VideoType = video;
  r.Page.resize(static_cast<std::size_t>(kPageDotsY) * kPageBytesPerRow);
  for (int row = 0; row < kPageDotsY; ++row) {
    if (!DecodeRow(in, r.Page.data() + static_cast<std::size_t>(row) * kPageBytesPerRow,
                   kPageBytesPerRow)) {
      r.Outcome = GrlDecodeResult::Status::Damaged;
      return r;
    }
  }
  const OlderScreen size = kScreenSizes[video];
  const int stride = size.Width / 8;
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(stride) * size.Height);
  for (int row = 0; row < size.Height; ++row) {
    std::uint8_t* dst = stored.data() + static_cast<std::size_t>(row) * stride;
    if (!DecodeRow(in, dst, stride)) {
      r.Outcome = GrlDecodeResult::Status::Damaged;
      return r;
    }
    for (int i = 0; i < stride; ++i) dst[i] = static_cast<std::uint8_t>(~dst[i]);
  }
  if (video == 1) {
    r.Screen = std::move(stored);
    return r;
  }
  // An older screen size is stretched over the whole image, each target pixel
  // taking the source pixel it falls on.
  r.Screen.assign(static_cast<std::size_t>(kScreenBytes) * kScreenHeight, 0xFF);
  std::vector<int> sourceColumn(kScreenWidth);
  for (int x = 0; x < kScreenWidth; ++x) sourceColumn[x] = x * size.Width / kScreenWidth;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* src =
        stored.data() + static_cast<std::size_t>(y * size.Height / kScreenHeight) * stride;
    std::uint8_t* dst = r.Screen.data() + static_cast<std::size_t>(y) * kScreenBytes;
    for (int x = 0; x < kScreenWidth; ++x) {
      const int sx = sourceColumn[x];
      if ((src[sx >> 3] & DotMasks[sx & 7]) == 0) dst[x >> 3] &= DotClearMasks[x & 7];
    }
  }
  return r;
}

void LoadGRL() {
  SetPortrait();
  FileProblem problem;
  const auto bytes = ReadFileBytes(GRLFileName, kLargestGrlFileSize, &problem);
  if (!bytes || !PageRows.Allocated() || ScreenImage.Empty()) {
    ErrorFlag = true;
    ReportFileError();
    LogFileProblem(problem);
    ForgetName();
    return;
  }
  GrlDecodeResult r;
  {
    HourglassCursor hourglass;
    r = DecodeGrl(*bytes);
  }
  if (r.Outcome != GrlDecodeResult::Status::Ok) {
    ErrorFlag = true;
    // A damaged file is refused whole rather than loaded in part.
    if (r.Outcome == GrlDecodeResult::Status::WrongVideoType)
      ShowPlainMessage("Wrong video type");
    else
      ReportFileError();
    ForgetName();
    return;
  }
  std::memcpy(PageRows.Data(), r.Page.data(), r.Page.size());
  for (int row = 0; row < kScreenHeight; ++row)
    std::memcpy(ScreenImage.Row(row), r.Screen.data() + static_cast<std::size_t>(row) * kScreenBytes,
                kScreenBytes);
  ErrorFlag = false;
  DrawingEvents().RefreshDrawing();
  DrawingModified = 0;
}

void SaveGRL() {
  const bool wasLandscape = Landscape != 0;
  SetPortrait();
  bool ok = false;
  FileProblem problem;
  if (PageRows.Allocated() && ScreenImage.Width() == kScreenWidth &&
      ScreenImage.Height() == kScreenHeight && !GRLFileName.empty()) {
    std::string bytes;
    {
      HourglassCursor hourglass;
      bytes = EncodeGrl(PageRows, ScreenImage);
    }
    ok = WriteFileAtomically(GRLFileName, bytes, &problem);
  }
  if (ok) {
    DrawingModified = 0;
    ErrorFlag = false;
  } else {
    ErrorFlag = true;
    ForgetName();
    ReportFileError();
    LogFileProblem(problem);
  }
  if (wasLandscape) SetLandscape();
}

GrlSaveOutcome SaveGRLAs() {
  const auto chosen = CurrentUi().ChooseSaveFile(GrlChoice(true));
  if (!chosen) return GrlSaveOutcome::Cancelled;
  GRLFileName = *chosen;
  DrawingEvents().UpdateDrawingCaption(true);
  SaveGRL();
  return ErrorFlag ? GrlSaveOutcome::Failed : GrlSaveOutcome::Saved;
}

GrlSaveOutcome SaveGRLCommand() { return SaveGRLAs(); }

void OpenGRLCommand() {
  const auto chosen = CurrentUi().ChooseOpenFile(GrlChoice(false));
  if (!chosen) return;
  if (DrawingModified) {
    // Opening replaces the page: the changes are kept unless the user drops them.
    switch (AskYesNoCancel("Image has been changed--SAVE?", Answer::Cancel)) {
      case Answer::Yes:
        if (SaveGRLAs() != GrlSaveOutcome::Saved) return;
        break;
      case Answer::No:
        break;
      case Answer::Cancel:
        return;
    }
  }
  GRLFileName = *chosen;
  DrawingEvents().UpdateDrawingCaption(true);
  LoadGRL();
}

void LoadGRLNamed(std::string_view name) {
  GRLFileName = PathFromName(AppendExtension(name, ".GRL"));
  DrawingEvents().UpdateDrawingCaption(true);
  LoadGRL();
}

void SaveGRLNamed(std::string_view name) {
  GRLFileName = PathFromName(AppendExtension(name, ".GRL"));
  DrawingEvents().UpdateDrawingCaption(true);
  SaveGRL();
}

}  // namespace zk
