#include "graphics/grl_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// A row of L bytes codes to at most 2 L + 4 bytes: literal and zero items take
// turns, and a zero item inside the row stands for four bytes or more.
constexpr std::size_t CodedRowRoom(int length) { return 2 * static_cast<std::size_t>(length) + 4; }
// Room the coders may write past what they keep: a literal of up to 16 bytes is
// copied as 16.
constexpr std::size_t kCopySlack = 16;

// The bytes s .. z - 1 of the row to o.
char* PutLiteral(char* o, const std::uint8_t* row, int s, int z, int length) {
  const auto n = static_cast<std::size_t>(z - s);
  // Most literal runs of a drawing are a few bytes: one fixed copy for those.
  if (n <= kCopySlack && s + static_cast<int>(kCopySlack) <= length)
    std::memcpy(o, row + s, kCopySlack);
  else
    std::memcpy(o, row + s, n);
  return o + n;
}

// The scan by bytes for rows of any length, to o (room CodedRowRoom(length)
// plus kCopySlack); the end of what it wrote.
char* CodeRowByScan(const std::uint8_t* row, int length, char* o) {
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
      o = PutLiteral(o, row, s, z, length);
    }
    if (e > z) o = PutItem(o, -(e - z));
    s = p = e;
    if (e >= length) break;
  }
  return PutItem(o, kGrlRowEnd);
}

// Bit i of the words (the first lowest) set where byte i of a row of Length
// bytes is zero; bits from Length on clear.
template <int Length>
struct ZeroMask {
  static constexpr int kWords = (Length + 63) / 64;
  // The bits of word w that stand for bytes of the row.
  static constexpr std::uint64_t InRow(int w) {
    return Length - 64 * w >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (Length - 64 * w)) - 1;
  }
  std::uint64_t Words[kWords + 1] = {};

  explicit ZeroMask(const std::uint8_t* row) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto zeros = [&](int at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))));
    };
    // Sixteen bits at a multiple of 16 never straddle a word.
    for (; i + 16 <= Length; i += 16) Words[i >> 6] |= zeros(i) << (i & 63);
    if constexpr (Length >= 16 && Length % 16 != 0) {
      // The last bytes from a load that ends with the row.
      Words[i >> 6] |= (zeros(Length - 16) >> (16 - Length % 16)) << (i & 63);
      i = Length;
    }
#endif
    for (; i < Length; ++i) Words[i >> 6] |= static_cast<std::uint64_t>(row[i] == 0) << (i & 63);
  }
};

// The first position from `from` whose bit in m is Bit, or length (words past
// the row hold clear bits).
template <bool Bit, int Words>
[[gnu::always_inline]] inline int NextWithBit(const std::uint64_t (&m)[Words], int from, int length) {
  int w = from >> 6;
  std::uint64_t bits = (Bit ? m[w] : ~m[w]) & (~std::uint64_t{0} << (from & 63));
  while (bits == 0) {
    if (++w * 64 >= length) return length;
    bits = Bit ? m[w] : ~m[w];
  }
  return std::min(w * 64 + std::countr_zero(bits), length);
}

// CodeRowByScan for rows of Length bytes, from masks of the row's zero bytes.
// The zero runs that become items are the runs of four zero bytes or more and
// the run that reaches the end of the row; as masks, a dense row's many short
// inner runs cost nothing to pass over.
template <int Length>
char* CodeRowByMasks(const std::uint8_t* row, char* o) {
  using Mask = ZeroMask<Length>;
  constexpr int kWords = Mask::kWords;
  const Mask z(row);
  bool blank = true;
  for (int w = 0; w < kWords; ++w) blank &= z.Words[w] == Mask::InRow(w);
  if (blank) return PutItem(PutItem(o, -Length), kGrlRowEnd);
  // Bit i of four: bytes i .. i + 3 all zero.
  std::uint64_t four[kWords + 1] = {};
  for (int w = 0; w < kWords; ++w) {
    const std::uint64_t a = z.Words[w], next = z.Words[w + 1];
    four[w] = a & ((a >> 1) | (next << 63)) & ((a >> 2) | (next << 62)) & ((a >> 3) | (next << 61));
  }
  // Item bits: the bytes such a window of four covers, and the zero run that
  // ends the row (after its last non-zero byte, which a row not blank has).
  std::uint64_t items[kWords + 1] = {};
  for (int w = 0; w < kWords; ++w) {
    const std::uint64_t a = four[w], before = w > 0 ? four[w - 1] : 0;
    items[w] = a | (a << 1) | (before >> 63) | (a << 2) | (before >> 62) | (a << 3) | (before >> 61);
  }
  for (int w = kWords - 1; w >= 0; --w) {
    const std::uint64_t nonZero = ~z.Words[w] & Mask::InRow(w);
    if (nonZero) {
      const int last = 63 - std::countl_zero(nonZero);
      items[w] |= Mask::InRow(w) & ~(~std::uint64_t{0} >> (63 - last));
      break;
    }
    items[w] = Mask::InRow(w);
  }
  int p = 0;
  for (;;) {
    const int zeros = NextWithBit<true>(items, p, Length);
    if (zeros > p) {
      o = PutItem(o, zeros - p);
      o = PutLiteral(o, row, p, zeros, Length);
    }
    if (zeros >= Length) break;
    const int e = NextWithBit<false>(items, zeros, Length);
    o = PutItem(o, -(e - zeros));
    p = e;
    if (e >= Length) break;
  }
  return PutItem(o, kGrlRowEnd);
}

// One row coded to o, which has CodedRowRoom(length) + kCopySlack bytes of
// room; the end of what it wrote.
char* CodeRow(const std::uint8_t* row, int length, char* o) {
  if (length == kPageBytesPerRow) return CodeRowByMasks<kPageBytesPerRow>(row, o);
  if (length == kScreenBytes) return CodeRowByMasks<kScreenBytes>(row, o);
  return CodeRowByScan(row, length, o);
}

// The coded file, handed to put(const char*, std::size_t) in pieces of about
// kGrlPiece bytes; false as soon as put returns false.
constexpr std::size_t kGrlPiece = 64 * 1024;
template <typename Put>
bool CodeGrl(const PageRaster& page, const MonoImage& screen, Put&& put) {
  constexpr std::size_t kRowRoom = CodedRowRoom(kPageBytesPerRow) + kCopySlack;
  static_assert(CodedRowRoom(kScreenBytes) <= CodedRowRoom(kPageBytesPerRow));
  // A piece is handed on once it is full, so the buffer stays small and warm.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kGrlPiece + kRowRoom);
  char* const start = buffer.get();
  char* o = start;
  const auto room = [&] {
    if (static_cast<std::size_t>(o - start) < kGrlPiece) return true;
    const bool ok = put(start, static_cast<std::size_t>(o - start));
    o = start;
    return ok;
  };
  o = PutItem(o, kGrlMagic);
  o = PutItem(o, ScreenModeIndex);
  const std::uint8_t* rows = page.Data();
  for (int r = 0; r < kPageDotsY; ++r) {
    o = CodeRow(rows + static_cast<std::size_t>(r) * kPageBytesPerRow, kPageBytesPerRow, o);
    if (!room()) return false;
  }
  std::uint8_t inverted[kScreenBytes];
  for (int r = 0; r < kScreenHeight; ++r) {
    const std::uint8_t* row = screen.Row(r);
    int i = 0;
    for (; i + 8 <= kScreenBytes; i += 8) {
      const std::uint64_t v = ~Load8(row + i);
      std::memcpy(inverted + i, &v, 8);
    }
    for (; i < kScreenBytes; ++i) inverted[i] = static_cast<std::uint8_t>(~row[i]);
    o = CodeRow(inverted, kScreenBytes, o);
    if (!room()) return false;
  }
  return o == start || put(start, static_cast<std::size_t>(o - start));
}

}  // namespace

void EncodeGrlRow(const std::uint8_t* row, int length, std::string& out) {
  char onStack[CodedRowRoom(kMaxRowLength) + kCopySlack];
  std::unique_ptr<char[]> onHeap;
  char* coded = onStack;
  if (length > kMaxRowLength) {
    onHeap = std::make_unique<char[]>(CodedRowRoom(length) + kCopySlack);
    coded = onHeap.get();
  }
  const char* end = CodeRow(row, length, coded);
  out.append(coded, static_cast<std::size_t>(end - coded));
}

std::string EncodeGrl(const PageRaster& page, const MonoImage& screen) {
  // The string grows as the pieces come: room for the largest file at once
  // (3 MB) would be a fresh mapping each time, whose pages fault in as they
  // fill, where the heap's smaller blocks are reused.
  std::string out;
  CodeGrl(page, screen, [&](const char* bytes, std::size_t n) {
    out.append(bytes, n);
    return true;
  });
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
    // The pieces go to the file as they are coded: no copy of the whole file
    // is made in memory.
    AtomicFileWriter out;
    if (out.Open(GRLFileName)) {
      HourglassCursor hourglass;
      ok = CodeGrl(PageRows, ScreenImage, [&](const char* bytes, std::size_t n) { return out.Write(bytes, n); });
    }
    ok = ok && out.Commit();
    if (!ok) problem = out.Problem();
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
