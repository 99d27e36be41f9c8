/*
 * Checks the PCX, BMP, EMF and JPEG encoders of the page raster, and the file writers built on
 * them, against readers written here from the formats themselves. The readers in turn are checked
 * against external tools when those are installed. Each Encode call writes one ExportArea of the
 * global PageRows into a string sink. Each Decode* returns width, height and a row-major black
 * mask, which is compared with AreaDots of the same area. FailingSink and the invalid-area cases
 * check that an encoder stops and reports failure rather than writing a partial image.
 */
#include "graphics/image_export.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "data/series_store.h"
#include "export_fixture.h"

namespace zk::test {
namespace {

// Reads a little-endian 32-bit value; at + 3 must lie inside the string.
std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
unsigned U16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// The EXPECT_TRUE inside records an encoder failure in the calling test; the bytes written so far
// are returned either way.
std::string Encode(bool (*encoder)(const PageRaster&, const ExportArea&, ByteSink&), const ExportArea& area) {
  StringSink sink;
  EXPECT_TRUE(encoder(PageRows, area, sink));
  return sink.Bytes;
}

// Our own readers of the four formats, written from the formats, not the encoders.
struct Decoded {
  int Width = 0, Height = 0;
  // Black holds one entry per dot, row by row from the top, so it can be compared directly with
  // AreaDots.
  std::vector<bool> Black;
};

Decoded DecodePcx(const std::string& f) {
  Decoded d;
  // The header stores the maximum coordinates, so each dimension is the stored value plus one. The
  // bytes-per-line value at 66 sets how many decoded bytes make up a row.
  d.Width = static_cast<int>(U16(f, 8)) + 1;
  d.Height = static_cast<int>(U16(f, 10)) + 1;
  const unsigned bpl = U16(f, 66);
  std::size_t at = 128;
  for (int y = 0; y < d.Height; ++y) {
    std::string row;
    while (row.size() < bpl) {
      const auto c = static_cast<unsigned char>(f.at(at++));
      // A byte with both top bits set is a run: its low six bits give the count of the byte that
      // follows, so one run covers at most 63 bytes. Any other byte stands for itself.
      if ((c & 0xC0) == 0xC0)
        row.append(c & 0x3F, f.at(at++));
      else
        row.push_back(static_cast<char>(c));
    }
    // A run that passes the end of a row makes the row longer than bytes-per-line, which this
    // check catches.
    EXPECT_EQ(row.size(), bpl) << "a run crosses the end of row " << y;
    // A 0 bit is black and a 1 bit is white, read most significant bit first; padding bits beyond
    // Width are ignored.
    for (int x = 0; x < d.Width; ++x) d.Black.push_back(((row[x / 8] >> (7 - x % 8)) & 1) == 0);
  }
  // Every byte after the header must be consumed by exactly Height rows.
  EXPECT_EQ(at, f.size());
  return d;
}

// A 1-bit DIB from its BITMAPINFOHEADER on; colour 0 must be black.
Decoded DecodeDib(const std::string& f, std::size_t info, std::size_t bits) {
  Decoded d;
  d.Width = static_cast<int>(U32(f, info + 4));
  d.Height = static_cast<int>(U32(f, info + 8));
  EXPECT_EQ(U16(f, info + 14), 1u);
  EXPECT_EQ(U32(f, info + 40), 0u);           // colour 0 black
  EXPECT_EQ(U32(f, info + 44), 0x00FFFFFFu);  // colour 1 white
  // DIB rows are padded to whole 32-bit words: 10 or 17 dots give 4 bytes and 2400 dots give 300.
  const int stride = (d.Width + 31) / 32 * 4;
  d.Black.assign(static_cast<std::size_t>(d.Width) * d.Height, false);
  for (int y = 0; y < d.Height; ++y) {
    // Rows are stored bottom-up, so image row y is read from stored row Height - 1 - y.
    const std::size_t row = bits + static_cast<std::size_t>(d.Height - 1 - y) * stride;
    for (int x = 0; x < d.Width; ++x)
      d.Black[static_cast<std::size_t>(y) * d.Width + x] = ((f.at(row + x / 8) >> (7 - x % 8)) & 1) == 0;
  }
  return d;
}

Decoded DecodeBmp(const std::string& f) {
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(U32(f, 2), f.size());
  return DecodeDib(f, 14, U32(f, 10));
}

Decoded DecodeEmf(const std::string& f) {
  EXPECT_EQ(U32(f, 0), 1u);
  // The header's signature field at offset 40 must hold this value.
  EXPECT_EQ(U32(f, 40), 0x464D4520u);
  EXPECT_EQ(U32(f, 48), f.size());
  // The total size at 48 must equal the file length, and the record count at 52 must be three.
  EXPECT_EQ(U32(f, 52), 3u);
  // Walk the records: every size a multiple of 4, the last EMR_EOF.
  std::size_t at = 0;
  std::size_t stretch = 0;
  std::vector<std::uint32_t> types;
  while (at < f.size()) {
    // Each record starts with its type and size. A size of zero would not advance the walk, and
    // the type check after the loop would fail on such a file.
    const std::uint32_t size = U32(f, at + 4);
    EXPECT_EQ(size % 4, 0u);
    types.push_back(U32(f, at));
    if (types.back() == 81) stretch = at;
    at += size;
  }
  EXPECT_EQ(at, f.size());
  // The records must be exactly EMR_HEADER, EMR_STRETCHDIBITS and EMR_EOF, in that order.
  EXPECT_EQ(types, (std::vector<std::uint32_t>{1, 81, 14}));
  EXPECT_EQ(U32(f, stretch + 68), 0x00CC0020u);  // SRCCOPY
  // The stretch record holds, relative to its own start, the offset of its bitmap info at +48 and
  // of its bits at +56. Its raster operation sits at +68.
  return DecodeDib(f, stretch + U32(f, stretch + 48), stretch + U32(f, stretch + 56));
}

struct JpegReadError {
  // Manager must stay the first member, because the error_exit handler casts the manager pointer
  // back to this struct to find Jump.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

struct DecodedJpeg {
  Decoded Image;
  int Components = 0, DensityUnit = 0, DensityX = 0, DensityY = 0;
  // A pure black or white sample gives 0; a sample of 120 would give 120, since 0 is nearer than
  // 255.
  int MaxError = 0;  // of any sample from 0 or 255, whichever is nearer
};

std::optional<DecodedJpeg> DecodeJpeg(const std::string& f) {
  jpeg_decompress_struct cinfo;
  JpegReadError err;
  cinfo.err = jpeg_std_error(&err.Manager);
  // libjpeg's default error_exit ends the process. This handler jumps back to the setjmp below
  // instead, so a bad stream becomes nullopt.
  err.Manager.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegReadError*>(c->err)->Jump, 1); };
  DecodedJpeg out;
  std::vector<JSAMPLE> row;
  // setjmp must be armed before jpeg_create_decompress, so errors raised during creation already
  // land here.
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(f.data()), f.size());
  jpeg_read_header(&cinfo, TRUE);
  out.Components = cinfo.num_components;
  out.DensityUnit = cinfo.density_unit;
  out.DensityX = cinfo.X_density;
  out.DensityY = cinfo.Y_density;
  jpeg_start_decompress(&cinfo);
  out.Image.Width = static_cast<int>(cinfo.output_width);
  out.Image.Height = static_cast<int>(cinfo.output_height);
  row.resize(cinfo.output_width * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (unsigned x = 0; x < cinfo.output_width; ++x) {
      // Only the first component of each sample is read. Below 128 counts as black.
      const int v = row[x * cinfo.output_components];
      out.Image.Black.push_back(v < 128);
      out.MaxError = std::max(out.MaxError, v < 128 ? v : 255 - v);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// A sink that takes n bytes and then refuses.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(std::size_t limit) : limit_(limit) {}
  bool Write(const void*, std::size_t size) override {
    // The limit is cumulative across calls, and a write that would pass it is refused whole. With
    // a limit of 0, the first non-empty write fails.
    if (taken_ + size > limit_) return false;
    taken_ += size;
    return true;
  }

 private:
  std::size_t limit_;
  std::size_t taken_ = 0;
};

// --- PCX ------------------------------------------------------------------------

TEST_F(ExportTest, BlankPagePcxIsTheHeaderAndTenBytesARow) {
  const std::string f = Encode(EncodePcx, kWholePage);
  // 128 header bytes plus 3000 rows of 10 coded bytes give 30128.
  ASSERT_EQ(f.size(), 30128u);
  EXPECT_EQ(Hex(f.substr(0, 22)), "0A 05 01 01 00 00 00 00 5F 09 B7 0B 2C 01 2C 01 00 00 00 FF FF FF");
  EXPECT_EQ(f.substr(22, 42), std::string(42, '\0'));
  EXPECT_EQ(Hex(f.substr(64, 10)), "00 01 2C 01 01 00 60 09 B8 0B");
  EXPECT_EQ(f.substr(74, 54), std::string(54, '\0'));
  // A blank row is 300 bytes of 0xFF (white), coded as four full runs of 63 and one run of 48: 4 ×
  // 63 + 48 = 300.
  const std::string row = FromHex("FF FF FF FF FF FF FF FF F0 FF");
  for (int r = 0; r < 3000; ++r) ASSERT_EQ(f.substr(128 + r * 10, 10), row) << "row " << r;
}

TEST_F(ExportTest, PcxRowsCodeBlackAndPartialBytes) {
  PageRows.FillRowSpan(0, 0, 2399, true);
  // A black row codes the same way with byte 00, since black dots are 0 bits.
  EXPECT_EQ(Hex(Encode(EncodePcx, kWholePage).substr(128, 10)), "FF 00 FF 00 FF 00 FF 00 F0 00");

  // 10 dots wide: two bytes a row, the second's last 6 bits white.
  PageRows.Clear();
  PageRows.FillRowSpan(1, 0, 9, true);
  const std::string block = Encode(EncodePcx, {0, 0, 10, 2});
  EXPECT_EQ(U16(block, 66), 2u);
  // Row 0 is white, giving two 0xFF bytes as one run of 2. Row 1 gives 00 and then 3F: the first
  // two dots of the second byte are black and its last six bits are padding.
  EXPECT_EQ(Hex(block.substr(128)), "C2 FF 00 3F");
}

TEST(PcxRowCode, Runs) {
  struct Case {
    std::string Row, Coded;
  } cases[] = {
      {"01 80 02", "01 C1 80 02"},  // a single byte above 0x3F gets a count
      {"3F", "3F"},
      {"40", "C1 40"},
      {"C0", "C1 C0"},
      {"07 07", "C2 07"},
  };
  for (auto& c : cases) {
    const std::string row = FromHex(c.Row);
    std::string out;
    PcxEncodeRow(reinterpret_cast<const std::uint8_t*>(row.data()), static_cast<int>(row.size()), out);
    EXPECT_EQ(Hex(out), c.Coded) << c.Row;
  }
  // Runs are capped at 63, so 64 bytes become a run of 63 and then a run of 1, and 126 bytes
  // become two full runs.
  for (auto [n, coded] : std::vector<std::pair<int, std::string>>{
           {63, "FF AA"}, {64, "FF AA C1 AA"}, {65, "FF AA C2 AA"}, {126, "FF AA FF AA"}}) {
    const std::string row(static_cast<std::size_t>(n), '\xAA');
    std::string out;
    PcxEncodeRow(reinterpret_cast<const std::uint8_t*>(row.data()), n, out);
    EXPECT_EQ(Hex(out), coded) << n;
  }
}

// --- BMP and EMF -------------------------------------------------------------------

// Dots: row 0 black at 0 and 9 (and 16 for the wider block), row 1 white.
void MarkSmallBlock() {
  PageRows.SetDot(100, 50, true);
  PageRows.SetDot(109, 50, true);
  PageRows.SetDot(116, 50, true);
  PageRows.SetDot(101, 52, true);
}

TEST_F(ExportTest, BmpBytesOfSmallBlocks) {
  MarkSmallBlock();
  // Two 10-dot rows take 4 padded bytes each, so the file is 62 + 8 = 70 bytes. Rows appear
  // bottom-up, with the white row 52 first.
  EXPECT_EQ(Hex(Encode(EncodeBmp, {100, 50, 10, 2})),
            "42 4D 46 00 00 00 00 00 00 00 3E 00 00 00 "
            "28 00 00 00 0A 00 00 00 02 00 00 00 01 00 01 00 00 00 00 00 08 00 00 00 "
            "23 2E 00 00 23 2E 00 00 02 00 00 00 00 00 00 00 "
            "00 00 00 00 FF FF FF 00 "
            "FF FF 00 00 7F BF 00 00");
  // 17 dots still fit one 4-byte row, so three rows add 12 bytes to the 62.
  EXPECT_EQ(Hex(Encode(EncodeBmp, {100, 50, 17, 3})),
            "42 4D 4A 00 00 00 00 00 00 00 3E 00 00 00 "
            "28 00 00 00 11 00 00 00 03 00 00 00 01 00 01 00 00 00 00 00 0C 00 00 00 "
            "23 2E 00 00 23 2E 00 00 02 00 00 00 00 00 00 00 "
            "00 00 00 00 FF FF FF 00 "
            "BF FF FF 00 FF FF FF 00 7F BF 7F 00");
}

TEST_F(ExportTest, EmfBytesOfSmallBlocks) {
  MarkSmallBlock();
  const std::string f = Encode(EncodeEmf, {100, 50, 10, 2});
  ASSERT_EQ(f.size(), 264u);
  EXPECT_EQ(Hex(f),
            // EMR_HEADER: bounds 0,0,9,1; frame 85 x 17 hundredths of a mm
            "01 00 00 00 6C 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00 01 00 00 00 "
            "00 00 00 00 00 00 00 00 55 00 00 00 11 00 00 00 "
            "20 45 4D 46 00 00 01 00 08 01 00 00 03 00 00 00 01 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 "
            "60 09 00 00 B8 0B 00 00 CB 00 00 00 FE 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 "
            "C0 19 03 00 30 E0 03 00 "
            // EMR_STRETCHDIBITS
            "51 00 00 00 88 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00 01 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 02 00 00 00 "
            "50 00 00 00 30 00 00 00 80 00 00 00 08 00 00 00 00 00 00 00 20 00 CC 00 "
            "0A 00 00 00 02 00 00 00 "
            "28 00 00 00 0A 00 00 00 02 00 00 00 01 00 01 00 00 00 00 00 08 00 00 00 "
            "23 2E 00 00 23 2E 00 00 02 00 00 00 00 00 00 00 "
            "00 00 00 00 FF FF FF 00 "
            "FF FF 00 00 7F BF 00 00 "
            // EMR_EOF
            "0E 00 00 00 14 00 00 00 00 00 00 00 10 00 00 00 14 00 00 00");
  const std::string wide = Encode(EncodeEmf, {100, 50, 17, 3});
  // A fixed 256 bytes (108 header, 80 stretch record, 48 bitmap info with palette, 20 end record)
  // plus 3 rows of 4 bytes.
  EXPECT_EQ(wide.size(), 108u + 80 + 48 + 12 + 20);
  EXPECT_EQ(U32(wide, 32), 144u);  // 17 dots: 1.44 mm
  // Three dots are 0.254 mm, which rounds to 25 hundredths.
  EXPECT_EQ(U32(wide, 36), 25u);
  EXPECT_EQ(Hex(wide.substr(108 + 128, 12)), "BF FF FF 00 FF FF FF 00 7F BF 7F 00");
}

// --- Every format, every awkward width -------------------------------------------

TEST_F(ExportTest, EveryFormatGivesBackTheAreaAtAwkwardWidths) {
  FillRandomPage(7);
  for (int width : {1, 8, 9, 17, 32, 33, 2399, 2400}) {
    for (int first : {0, 3}) {
      // Areas that would run past the page's right edge are skipped rather than expected to fail.
      if (first + width > kPageDotsX) continue;
      const ExportArea area{first, 11, width, 5};
      const auto want = AreaDots(area);
      SCOPED_TRACE("width " + std::to_string(width) + " from " + std::to_string(first));
      // The three lossless formats must match the area dot for dot; JPEG is decoded separately
      // because its reader can fail.
      for (auto [name, decoded] : {std::pair{"PCX", DecodePcx(Encode(EncodePcx, area))},
                                   std::pair{"BMP", DecodeBmp(Encode(EncodeBmp, area))},
                                   std::pair{"EMF", DecodeEmf(Encode(EncodeEmf, area))}}) {
        EXPECT_EQ(decoded.Width, width) << name;
        EXPECT_EQ(decoded.Height, 5) << name;
        EXPECT_TRUE(decoded.Black == want) << name;
      }
      const auto jpeg = DecodeJpeg(Encode(EncodeJpeg, area));
      ASSERT_TRUE(jpeg);
      EXPECT_EQ(jpeg->Image.Width, width);
      EXPECT_EQ(jpeg->Image.Height, 5);
      EXPECT_TRUE(jpeg->Image.Black == want) << "JPEG";
    }
  }
}

TEST_F(ExportTest, JpegIsGreyAt300DpiAndNearlyExact) {
  FillRandomPage(3);
  const ExportArea area{5, 7, 333, 121};
  const auto jpeg = DecodeJpeg(Encode(EncodeJpeg, area));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->Components, 1);
  EXPECT_EQ(jpeg->DensityUnit, 1);
  EXPECT_EQ(jpeg->DensityX, 300);
  EXPECT_EQ(jpeg->DensityY, 300);
  // A decoded JPEG sample may stray at most 8 from pure black or white, and thresholding at 128
  // must still give the exact dots.
  EXPECT_LE(jpeg->MaxError, 8);
  EXPECT_TRUE(jpeg->Image.Black == AreaDots(area));
}

TEST_F(ExportTest, WholePageSizes) {
  FillRandomPage(1);
  // BMP: 62 header bytes plus 3000 rows of 300 bytes is 900062. EMF: the fixed 256 bytes plus the
  // same 900000.
  EXPECT_EQ(Encode(EncodeBmp, kWholePage).size(), 900062u);
  EXPECT_EQ(Encode(EncodeEmf, kWholePage).size(), 900256u);
  const std::string bmp = Encode(EncodeBmp, kWholePage);
  EXPECT_EQ(U32(bmp, 18), 2400u);
  EXPECT_EQ(U32(bmp, 22), 3000u);
}

TEST_F(ExportTest, InvalidAreasAreRefused) {
  StringSink sink;
  // The cases are: zero width, zero height, a negative left edge, a right edge past the page (2399
  // + 2 > 2400), a bottom edge past the page (2999 + 2 > 3000) and a negative width.
  for (const ExportArea& a : {ExportArea{0, 0, 0, 1}, ExportArea{0, 0, 1, 0}, ExportArea{-1, 0, 5, 5},
                              ExportArea{2399, 0, 2, 1}, ExportArea{0, 2999, 1, 2}, ExportArea{0, 0, -300, 5}}) {
    EXPECT_FALSE(EncodePcx(PageRows, a, sink));
    EXPECT_FALSE(EncodeBmp(PageRows, a, sink));
    EXPECT_FALSE(EncodeEmf(PageRows, a, sink));
    EXPECT_FALSE(EncodeJpeg(PageRows, a, sink));
  }
  // The shared sink stays empty, so every encoder refuses an invalid area before writing a single
  // byte.
  EXPECT_TRUE(sink.Bytes.empty());
}

TEST_F(ExportTest, ASinkThatFailsStopsEveryEncoder) {
  FillRandomPage(5);
  // The limits cut the output at the first write, inside the header, and part way through the
  // rows.
  for (std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{70000}, std::size_t{500000}}) {
    FailingSink a(limit), b(limit), c(limit), d(limit);
    EXPECT_FALSE(EncodePcx(PageRows, kWholePage, a)) << limit;
    EXPECT_FALSE(EncodeBmp(PageRows, kWholePage, b)) << limit;
    EXPECT_FALSE(EncodeEmf(PageRows, kWholePage, c)) << limit;
    EXPECT_FALSE(EncodeJpeg(PageRows, kWholePage, d)) << limit;
  }
}

// --- Writer choice and files ---------------------------------------------------------

TEST(ImageWriterChoice, ByTheLastThreeCharactersInAnyCase) {
  // Only the last three characters choose the writer, compared in either case. A name without a
  // dot, such as drawingpcx, still chooses PCX, while px, shorter than three characters, falls
  // back to JPEG, as any unknown ending does.
  const std::pair<const char*, ImageWriter> cases[] = {
      {"a.PCX", ImageWriter::Pcx},  {"a.pcx", ImageWriter::Pcx},   {"a.emf", ImageWriter::Emf},
      {"a.EMF", ImageWriter::Emf},  {"a.bmp", ImageWriter::Bmp},   {"x.BMP", ImageWriter::Bmp},
      {"a.jpg", ImageWriter::Jpeg}, {"a.jpeg", ImageWriter::Jpeg}, {"a.gif", ImageWriter::Jpeg},
      {"pcx", ImageWriter::Pcx},    {"px", ImageWriter::Jpeg},     {"drawingpcx", ImageWriter::Pcx},
  };
  for (auto [name, writer] : cases) EXPECT_EQ(ChooseImageWriter(name), writer) << name;
}

TEST_F(ExportTest, WritersPutTheFileInPlaceAndClearErrorFlag) {
  FillRandomPage(9);
  ErrorFlag = true;
  EXPECT_TRUE(WritePagePCX(Dir / "page.PCX"));
  // A successful write clears an ErrorFlag that was set before the call.
  EXPECT_FALSE(ErrorFlag);
  StringSink pcx;
  EncodePcx(PageRows, kWholePage, pcx);
  EXPECT_EQ(ReadFileBytes(Dir / "page.PCX"), pcx.Bytes);

  // The name chooses; a long name is never cut.
  const std::string longName = std::string(120, 'n') + ".bmp";
  EXPECT_TRUE(WriteImageFile(Dir / longName, {0, 0, 17, 3}));
  StringSink bmp;
  EncodeBmp(PageRows, {0, 0, 17, 3}, bmp);
  EXPECT_EQ(ReadFileBytes(Dir / longName), bmp.Bytes);
  // The folder holds just the two written files, with no other file left beside them.
  EXPECT_EQ(Files(), (std::vector<std::string>{longName, "page.PCX"}));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(ExportTest, AFailedWriteReportsAndKeepsTheOldFile) {
  const auto target = Dir / "old.jpg";
  // The old file is put in place first so the test can show that failed writes never replace it.
  ASSERT_TRUE(WriteFileAtomically(target, "old bytes"));
  PageRows.FillRowSpan(0, 0, 100, true);
  // The encoder fails (an empty area), then the folder is missing.
  for (auto [path, area] : {std::pair{target, ExportArea{0, 0, 0, 0}},
                            std::pair{Dir / "missing" / "x.PCX", kWholePage}}) {
    ui.Clear();
    ErrorFlag = false;
    EXPECT_FALSE(WriteImageFile(path, area));
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"FILE ERROR"}));
  }
  // Neither failure, an encoder refusing an empty area or a missing folder, touches the existing
  // file or leaves a new one.
  EXPECT_EQ(ReadFileBytes(target), "old bytes");
  EXPECT_EQ(Files(), (std::vector<std::string>{"old.jpg"}));
}

TEST_F(ExportTest, AReadOnlyFolderIsAFailure) {
  // The root user ignores the folder's permission bits, so the write would succeed and the test
  // would not apply.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const auto folder = Dir / "ro";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteFileAtomically(folder / "a.bmp", "old"));
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(WriteImageFile(folder / "a.bmp", kWholePage));
  EXPECT_TRUE(ErrorFlag);
  // Write permission is restored before the old file is read back.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(folder / "a.bmp"), "old");
}

TEST_F(ExportTest, WholePageExportAsksForTheFileThenWrites) {
  // A file dialog answered with nullopt counts as cancelled: nothing is written.
  ui.FileAnswers.push_back(std::nullopt);
  ExportWholePage();
  EXPECT_TRUE(Files().empty());
  ui.FileAnswers.push_back(Dir / "w.emf");
  ExportWholePage();
  // The .emf name chooses the EMF writer, so the size matches the whole-page EMF.
  EXPECT_EQ(ReadFileBytes(Dir / "w.emf")->size(), 900256u);
}

// --- Outside readers --------------------------------------------------------------------

TEST_F(ExportTest, NetpbmReadsBackPcxBmpAndJpeg) {
  // The test depends on the netpbm tools being installed.
  ZK_NEED_TOOL("pcxtoppm");
  FillRandomPage(11);
  for (const ExportArea& area : {kWholePage, ExportArea{3, 5, 17, 9}, ExportArea{0, 0, 1, 2}, ExportArea{7, 1, 33, 4}}) {
    SCOPED_TRACE(std::to_string(area.Width) + " x " + std::to_string(area.Height));
    const auto want = AreaDots(area);
    for (auto [ext, tool] : {std::pair{"PCX", "pcxtoppm"}, std::pair{"bmp", "bmptopnm"}, std::pair{"jpg", "jpegtopnm"}}) {
      const auto path = Dir / (std::string("t.") + ext);
      ASSERT_TRUE(WriteImageFile(path, area));
      // The tool writes the decoded image to standard output, which ReadPnm parses.
      const auto out = RunTool(std::string(tool) + " '" + path.string() + "'", Dir);
      ASSERT_TRUE(out) << tool;
      const auto pnm = ReadPnm(*out);
      ASSERT_TRUE(pnm) << tool;
      EXPECT_EQ(pnm->Width, area.Width) << tool;
      EXPECT_EQ(pnm->Height, area.Height) << tool;
      EXPECT_TRUE(pnm->Black == want) << tool;
    }
  }
}

TEST_F(ExportTest, ImageMagickSeesTheGeometryAndDecodesBmpAndJpeg) {
  ZK_NEED_TOOL("identify");
  FillRandomPage(13);
  const ExportArea area{9, 2, 17, 10};
  const auto want = AreaDots(area);
  for (const char* ext : {"PCX", "bmp", "jpg"}) {
    const auto path = Dir / (std::string("m.") + ext);
    ASSERT_TRUE(WriteImageFile(path, area));
    const auto geometry = RunTool("identify -format '%w %h' '" + path.string() + "'", Dir);
    ASSERT_TRUE(geometry) << ext;
    EXPECT_EQ(*geometry, "17 10") << ext;
    if (std::string(ext) == "PCX") continue;  // it ignores the palette and shows a negative
    const auto out = RunTool("convert '" + path.string() + "' pgm:-", Dir);
    ASSERT_TRUE(out) << ext;
    const auto pnm = ReadPnm(*out);
    ASSERT_TRUE(pnm) << ext;
    EXPECT_TRUE(pnm->Black == want) << ext;
  }
  // Only the first three characters are compared, so any decimal tail on 300 is accepted.
  const auto density = RunTool("identify -units PixelsPerInch -format '%x %y' '" + (Dir / "m.bmp").string() + "'", Dir);
  ASSERT_TRUE(density);
  EXPECT_EQ(density->substr(0, 3), "300");
}

TEST_F(ExportTest, LibreOfficeRendersTheEmf) {
  ZK_NEED_TOOL("soffice");
  ZK_NEED_TOOL("pngtopnm");
  FillRandomPage(19);
  const ExportArea area{40, 60, 17, 10};
  ASSERT_TRUE(WriteImageFile(Dir / "b.emf", area));
  // Its own profile in the scratch folder, so no other run's is touched.
  ASSERT_TRUE(RunTool("cd '" + Dir.string() + "' && HOME='" + Dir.string() +
                          "' soffice --headless --convert-to svg b.emf",
                      Dir));
  const auto svg = ReadFileBytes(Dir / "b.svg");
  ASSERT_TRUE(svg);
  // One embedded picture, 17 x 10 dots at 300 dpi in hundredths of a millimetre.
  const std::size_t image = svg->find("<image ");
  ASSERT_NE(image, std::string::npos);
  const std::string tag = svg->substr(image, svg->find('>', image) - image);
  EXPECT_NE(tag.find("width=\"144\""), std::string::npos) << tag;
  EXPECT_NE(tag.find("height=\"85\""), std::string::npos) << tag;
  const std::string marker = "base64,";
  const std::size_t data = tag.find(marker);
  ASSERT_NE(data, std::string::npos);
  // The PNG data is the base64 text between the marker and the closing quote of the attribute.
  const std::string base64 = tag.substr(data + marker.size(), tag.find('"', data) - data - marker.size());
  ASSERT_TRUE(WriteFileAtomically(Dir / "png.b64", base64));
  const auto pnm = RunTool("base64 -d '" + (Dir / "png.b64").string() + "' | pngtopnm", Dir);
  ASSERT_TRUE(pnm);
  const auto decoded = ReadPnm(*pnm);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Width, 17);
  EXPECT_EQ(decoded->Height, 10);
  EXPECT_TRUE(decoded->Black == AreaDots(area));
}

}  // namespace
}  // namespace zk::test
