/*
 * Writes a rectangle of the page raster as a PCX, BMP, EMF or JPEG image. Each encoder first
 * checks the page and the area, then takes the area's rows one at a time through ExtractAreaRow,
 * which shifts the dots to start at bit 7 of the first byte. PCX, BMP and EMF build their bytes in
 * a string that is handed to a ByteSink whenever it passes about 64 KB, and flushed once more at
 * the end. JPEG goes through libjpeg functions looked up at run time, and libjpeg errors come back
 * to CompressJpeg by longjmp. WriteImageFile opens an AtomicFileWriter, runs the chosen encoder,
 * commits only when the encoder succeeded, and sets ErrorFlag.
 */
#include "graphics/image_export.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "data/log_access.h"
#include "data/report.h"
#include "data/series_store.h"
#include "platform/file_services.h"
#include "platform/shared_library.h"

namespace zk {

namespace {

// Little-endian fields into a byte string.
void Put8(std::string& out, unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
// Low byte first, and Put8 keeps only the low 8 bits of v >> 8: 0x1234 becomes 34 12.
void Put16(std::string& out, unsigned v) {
  Put8(out, v);
  Put8(out, v >> 8);
}
// Two little-endian halves, low half first: 0x00FFFFFF becomes FF FF FF 00.
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutZeros(std::string& out, std::size_t n) { out.append(n, '\0'); }

// Output is handed to the sink in pieces of about this size.
constexpr std::size_t kFlushSize = 64 * 1024;

// The buffer is emptied even when the write fails. An empty buffer succeeds without calling the
// sink. Callers stop at the first false, so the file is never committed.
bool Flush(std::string& buffer, ByteSink& sink) {
  const bool ok = buffer.empty() || sink.Write(buffer.data(), buffer.size());
  buffer.clear();
  return ok;
}

// Every encoder checks this before it writes a byte. On false, WriteImageFile reports FILE ERROR.
bool CanEncode(const PageRaster& page, const ExportArea& area) { return page.Allocated() && IsValidExportArea(area); }

// --- DIB (BMP and EMF) --------------------------------------------------------

constexpr std::uint32_t kPelsPerMeter = 11811;  // 300 dpi
// The 40-byte BITMAPINFOHEADER and two 4-byte colour entries.
constexpr std::uint32_t kDibInfoSize = 40 + 8;   // header and two colours

// A DIB row is padded to a multiple of 4 bytes: width 33 gives (33 + 31) / 32 * 4 = 8 bytes, and
// width 2400 gives 300.
std::uint32_t DibStride(const ExportArea& area) { return static_cast<std::uint32_t>((area.Width + 31) / 32 * 4); }
std::uint32_t DibBitsSize(const ExportArea& area) { return DibStride(area) * static_cast<std::uint32_t>(area.Height); }

// BITMAPINFOHEADER and the colour table: index 0 black, 1 white.
void PutDibInfo(std::string& out, const ExportArea& area) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(area.Width));
  Put32(out, static_cast<std::uint32_t>(area.Height));  // positive: rows bottom-up
  Put16(out, 1);                                        // planes
  Put16(out, 1);                                        // bits per pixel
  Put32(out, 0);                                        // uncompressed
  Put32(out, DibBitsSize(area));
  Put32(out, kPelsPerMeter);
  Put32(out, kPelsPerMeter);
  Put32(out, 2);  // colours used
  Put32(out, 0);  // all important
  Put32(out, 0x00000000);
  Put32(out, 0x00FFFFFF);
}

// The rows bottom-up, every byte inverted (a black dot is colour 0), each row
// padded with zero bytes to its stride.
bool PutDibBits(const PageRaster& page, const ExportArea& area, std::string& out, ByteSink& sink) {
  // The row vector is stride bytes and starts as zeros. Only the first rowBytes bytes are refilled
  // and inverted, so the padding bytes stay zero in every row.
  const int rowBytes = AreaRowBytes(area);
  const std::size_t stride = DibStride(area);
  std::vector<std::uint8_t> row(stride, 0);
  for (int r = area.Height - 1; r >= 0; --r) {
    ExtractAreaRow(page, area, r, row.data());
    for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
    out.append(reinterpret_cast<const char*>(row.data()), stride);
    // Flushes in the middle of the image, so the buffer never holds much more than one flush and
    // one row.
    if (out.size() >= kFlushSize && !Flush(out, sink)) return false;
  }
  return true;
}

// --- JPEG -------------------------------------------------------------------------

// libjpeg is loaded by the first JPEG written, so that no other run maps it.
struct JpegCalls {
  SharedLibrary Library;
  decltype(&jpeg_std_error) StdError = nullptr;
  decltype(&jpeg_CreateCompress) CreateCompress = nullptr;
  decltype(&jpeg_destroy_compress) DestroyCompress = nullptr;
  decltype(&jpeg_set_defaults) SetDefaults = nullptr;
  decltype(&jpeg_set_quality) SetQuality = nullptr;
  decltype(&jpeg_start_compress) StartCompress = nullptr;
  decltype(&jpeg_write_scanlines) WriteScanlines = nullptr;
  decltype(&jpeg_finish_compress) FinishCompress = nullptr;
};

// A function-local static, so the library is looked up once, on the first call. A failed load
// stays recorded in Library, which CompressJpeg and JpegLibraryProblem read.
const JpegCalls& Jpeg() {
  static const JpegCalls calls = [] {
    JpegCalls c;
    // The soname of the library whose header this is compiled against.
    const std::string soname = "libjpeg.so." + std::to_string(JPEG_LIB_VERSION);
    // Each named symbol is looked up into its function pointer.
    c.Library = LoadSharedLibrary(soname.c_str(), {{"jpeg_std_error", c.StdError},
                                                   {"jpeg_CreateCompress", c.CreateCompress},
                                                   {"jpeg_destroy_compress", c.DestroyCompress},
                                                   {"jpeg_set_defaults", c.SetDefaults},
                                                   {"jpeg_set_quality", c.SetQuality},
                                                   {"jpeg_start_compress", c.StartCompress},
                                                   {"jpeg_write_scanlines", c.WriteScanlines},
                                                   {"jpeg_finish_compress", c.FinishCompress}});
    return c;
  }();
  return calls;
}

// libjpeg's own error manager ends the process; this one returns to the encoder.
struct JpegErrorManager {
  // Manager must stay the first member, because OnJpegError casts cinfo->err back to the whole
  // struct to reach Jump.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// Jumps back to the setjmp in CompressJpeg and never returns into libjpeg.
void OnJpegError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->Jump, 1); }
// Warnings and trace messages are dropped rather than printed.
void OnJpegMessage(j_common_ptr) {}

constexpr std::size_t kJpegBufferSize = 64 * 1024;

// Manager comes first for the same reason: cinfo->dest is cast back to reach Sink and Buffer.
struct JpegSinkDestination {
  jpeg_destination_mgr Manager;
  ByteSink* Sink;
  std::array<JOCTET, kJpegBufferSize> Buffer;
};

// A failed sink write is raised as a libjpeg error, so it leaves through error_exit and the
// longjmp like any other error.
void FailJpegWrite(j_compress_ptr cinfo) {
  cinfo->err->msg_code = JERR_FILE_WRITE;
  (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
}

void JpegInitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegSinkDestination*>(cinfo->dest);
  dest->Manager.next_output_byte = dest->Buffer.data();
  dest->Manager.free_in_buffer = dest->Buffer.size();
}

// libjpeg calls this when all 64 KB of the buffer are full. The whole buffer goes to the sink and
// then starts over. TRUE tells libjpeg the output did not suspend.
boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegSinkDestination*>(cinfo->dest);
  if (!dest->Sink->Write(dest->Buffer.data(), dest->Buffer.size())) FailJpegWrite(cinfo);
  JpegInitDestination(cinfo);
  return TRUE;
}

// Called from FinishCompress: writes whatever part of the buffer is filled, if any.
void JpegTermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<JpegSinkDestination*>(cinfo->dest);
  const std::size_t used = dest->Buffer.size() - dest->Manager.free_in_buffer;
  if (used > 0 && !dest->Sink->Write(dest->Buffer.data(), used)) FailJpegWrite(cinfo);
}

// Eight grey samples (black 0, white 255) of each row byte, dot 0 first.
struct SampleTable {
  // Indexed by a row byte. Bit 0x80 is dot 0, and a set bit (black) gives 0. For example, 0xA0
  // gives 0, 255, 0, 255, 255, 255, 255, 255.
  std::array<std::array<std::uint8_t, 8>, 256> Samples;
  SampleTable() {
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k) Samples[b][k] = (b & (0x80 >> k)) ? 0 : 255;
  }
};
// Made by the first JPEG, not at start-up.
const SampleTable& GreySamples() {
  // Built on the first call only.
  static const SampleTable table;
  return table;
}

// Kept apart from any C++ object with a destructor: the error path leaves
// libjpeg's frames by longjmp.
bool CompressJpeg(const PageRaster& page, const ExportArea& area, ByteSink& sink, std::uint8_t* bits,
                  JSAMPLE* samples, JpegSinkDestination* dest) {
  // The first call here loads libjpeg. If it failed to load, nothing is written and the result is
  // false.
  const JpegCalls& jpeg = Jpeg();
  if (!jpeg.Library.Loaded()) return false;
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  // jpeg_std_error fills in the default handlers; the exit and message handlers are then replaced.
  cinfo.err = jpeg.StdError(&err.Manager);
  err.Manager.error_exit = OnJpegError;
  err.Manager.output_message = OnJpegMessage;
  // setjmp returns nonzero only after OnJpegError. Destroying cinfo then frees what libjpeg had
  // allocated.
  if (setjmp(err.Jump)) {
    jpeg.DestroyCompress(&cinfo);
    return false;
  }
  // Passing the version and struct size lets libjpeg check that the layout matches the header this
  // was compiled against.
  jpeg.CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
  // dest and its 64 KB buffer belong to EncodeJpeg, which frees them after this returns by either
  // path.
  dest->Sink = &sink;
  dest->Manager.init_destination = JpegInitDestination;
  dest->Manager.empty_output_buffer = JpegEmptyOutputBuffer;
  dest->Manager.term_destination = JpegTermDestination;
  cinfo.dest = &dest->Manager;

  cinfo.image_width = static_cast<JDIMENSION>(area.Width);
  cinfo.image_height = static_cast<JDIMENSION>(area.Height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg.SetDefaults(&cinfo);
  // Quality 100, with TRUE forcing baseline-compatible quantisation tables.
  jpeg.SetQuality(&cinfo, 100, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = 300;
  cinfo.Y_density = 300;
  // TRUE writes a complete file with all its tables.
  jpeg.StartCompress(&cinfo, TRUE);

  const int rowBytes = AreaRowBytes(area);
  const SampleTable& table = GreySamples();
  // One scanline per call.
  JSAMPROW rows[1] = {samples};
  for (int r = 0; r < area.Height; ++r) {
    ExtractAreaRow(page, area, r, bits);
    JSAMPLE* s = samples;
    // Each bit byte becomes 8 samples, so the samples row can run up to 7 past Width; libjpeg
    // reads only image_width samples of it.
    for (int i = 0; i < rowBytes; ++i, s += 8) std::memcpy(s, table.Samples[bits[i]].data(), 8);
    jpeg.WriteScanlines(&cinfo, rows, 1);
  }
  // This flushes the last part of the buffer through JpegTermDestination.
  jpeg.FinishCompress(&cinfo);
  jpeg.DestroyCompress(&cinfo);
  return true;
}

// The file being written, behind the encoders' sink.
class FileSink : public ByteSink {
 public:
  // Forwards each write to the AtomicFileWriter; commit stays with WriteImageFile.
  explicit FileSink(AtomicFileWriter& file) : file_(file) {}
  bool Write(const void* data, std::size_t size) override { return file_.Write(data, size); }

 private:
  AtomicFileWriter& file_;
};

}  // namespace

// Width and Height are compared with what remains after the start, rather than adding them to it,
// so a large Width cannot overflow the sum.
bool IsValidExportArea(const ExportArea& area) {
  return area.FirstColumn >= 0 && area.TopRow >= 0 && area.Width >= 1 && area.Height >= 1 &&
         area.Width <= kPageDotsX - area.FirstColumn && area.Height <= kPageDotsY - area.TopRow;
}

// Copies count dots starting at dot first into out, dot first becoming bit 7 of out[0]. For first
// 3 and count 10: shift 3, out[0] = src[0] << 3 | src[1] >> 5, out[1] = src[1] << 3 | src[2] >> 5,
// then out[1] is masked with 0xC0.
void ExtractDots(const std::uint8_t* row, int rowBytes, int first, int count, std::uint8_t* out) {
  const std::uint8_t* src = row + (first >> 3);
  const int outBytes = (count + 7) / 8;
  const int shift = first & 7;
  if (shift == 0) {
    std::memcpy(out, src, static_cast<std::size_t>(outBytes));
  } else {
    // Bytes left in the row from src on; the byte after the last one is 0.
    const int available = rowBytes - (first >> 3);
    for (int i = 0; i < outBytes; ++i) {
      // A source byte past the row's end is read as 0 instead of being loaded.
      const unsigned next = i + 1 < available ? src[i + 1] : 0u;
      out[i] = static_cast<std::uint8_t>((src[i] << shift) | (next >> (8 - shift)));
    }
  }
  // Dots past count in the last byte are cleared, so encoders see only dots of the area.
  if (const int tail = count & 7) out[outBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - tail));
}

void ExtractAreaRow(const PageRaster& page, const ExportArea& area, int r, std::uint8_t* out) {
  ExtractDots(page[area.TopRow + r], kPageBytesPerRow, area.FirstColumn, area.Width, out);
}

// PCX run-length coding of one row, with runs of at most 63 and none crossing the row's end. A
// run, or any single byte above 0x3F, gets a count byte of 0xC0 + run. For example, three 0xFF
// bytes give C3 FF, a lone 0x12 gives 12, and a lone 0xC5 gives C1 C5.
void PcxEncodeRow(const std::uint8_t* bytes, int count, std::string& out) {
  int i = 0;
  while (i < count) {
    const std::uint8_t b = bytes[i];
    int run = 1;
    while (run < 63 && i + run < count && bytes[i + run] == b) ++run;
    if (run > 1 || b > 0x3F) Put8(out, 0xC0u + static_cast<unsigned>(run));
    Put8(out, b);
    i += run;
  }
}

bool EncodePcx(const PageRaster& page, const ExportArea& area, ByteSink& sink) {
  if (!CanEncode(page, area)) return false;
  const int rowBytes = AreaRowBytes(area);
  std::string out;
  out.reserve(kFlushSize + 2 * kPageBytesPerRow);
  Put8(out, 10);  // manufacturer
  Put8(out, 5);   // version
  Put8(out, 1);   // run-length coded
  Put8(out, 1);   // bits per pixel
  Put16(out, 0);
  Put16(out, 0);
  // The window's last column and row, inclusive.
  Put16(out, static_cast<unsigned>(area.Width - 1));
  Put16(out, static_cast<unsigned>(area.Height - 1));
  Put16(out, 300);
  Put16(out, 300);
  // The first two entries of the 48-byte header palette; the remaining 42 bytes are zero.
  out.append("\x00\x00\x00\xFF\xFF\xFF", 6);  // colour 0 black, colour 1 white
  PutZeros(out, 42);
  Put8(out, 0);  // reserved
  Put8(out, 1);  // planes
  Put16(out, static_cast<unsigned>(rowBytes));
  Put16(out, 1);  // palette information
  Put16(out, 2400);
  Put16(out, 3000);
  // Pads the header to 128 bytes: 4 + 8 + 4 + 48 + 1 + 1 + 2 + 2 + 4 + 54.
  PutZeros(out, 54);

  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
  for (int r = 0; r < area.Height; ++r) {
    ExtractAreaRow(page, area, r, row.data());
    // Inverted so that a black dot is 0, matching palette colour 0.
    for (auto& b : row) b = static_cast<std::uint8_t>(~b);
    PcxEncodeRow(row.data(), rowBytes, out);
    if (out.size() >= kFlushSize && !Flush(out, sink)) return false;
  }
  return Flush(out, sink);
}

bool EncodeBmp(const PageRaster& page, const ExportArea& area, ByteSink& sink) {
  if (!CanEncode(page, area)) return false;
  // The 14-byte file header comes before the info block.
  constexpr std::uint32_t kBitsOffset = 14 + kDibInfoSize;
  std::string out;
  out.reserve(kFlushSize + DibStride(area));
  out.append("BM");
  // The total file size.
  Put32(out, kBitsOffset + DibBitsSize(area));
  Put32(out, 0);
  Put32(out, kBitsOffset);
  PutDibInfo(out, area);
  return PutDibBits(page, area, out, sink) && Flush(out, sink);
}

bool EncodeEmf(const PageRaster& page, const ExportArea& area, ByteSink& sink) {
  if (!CanEncode(page, area)) return false;
  constexpr std::uint32_t kHeaderSize = 108;
  constexpr std::uint32_t kStretchFixedSize = 80;
  constexpr std::uint32_t kEofSize = 20;
  // Record sizes: 80 fixed bytes of EMR_STRETCHDIBITS, then the info block and the bits. The file
  // is the 108-byte header, that record, and the 20-byte EOF record.
  const std::uint32_t stretchSize = kStretchFixedSize + kDibInfoSize + DibBitsSize(area);
  const std::uint32_t fileSize = kHeaderSize + stretchSize + kEofSize;
  const auto w = static_cast<std::uint32_t>(area.Width);
  const auto h = static_cast<std::uint32_t>(area.Height);
  // The frame in hundredths of a millimetre at 300 dpi.
  const std::uint32_t frameW = (w * 2540 + 150) / 300;
  // Adding 150 before dividing by 300 rounds to nearest: 3000 dots give (7,620,000 + 150) / 300 =
  // 25400.
  const std::uint32_t frameH = (h * 2540 + 150) / 300;

  std::string out;
  out.reserve(kFlushSize + DibStride(area));
  // EMR_HEADER
  Put32(out, 1);
  Put32(out, kHeaderSize);
  // Inclusive bounds, so the last dot is w - 1 and h - 1.
  Put32(out, 0);  // bounds in device units, inclusive
  Put32(out, 0);
  Put32(out, w - 1);
  Put32(out, h - 1);
  Put32(out, 0);  // frame
  Put32(out, 0);
  Put32(out, frameW);
  Put32(out, frameH);
  Put32(out, 0x464D4520);  // " EMF"
  Put32(out, 0x00010000);  // version
  // This must equal the bytes actually written; it relies on PutDibBits writing exactly
  // DibBitsSize bytes.
  Put32(out, fileSize);
  Put32(out, 3);  // records
  Put16(out, 1);  // handles (entry 0 is reserved)
  Put16(out, 0);
  Put32(out, 0);  // no description
  Put32(out, 0);
  Put32(out, 0);  // no palette
  // Reference device: 2400 x 3000 pixels on 203 x 254 mm (300 dpi).
  Put32(out, 2400);
  Put32(out, 3000);
  Put32(out, 203);
  Put32(out, 254);
  Put32(out, 0);  // no pixel format
  Put32(out, 0);
  Put32(out, 0);  // not OpenGL
  // The reference size in micrometres: 203.2 by 254 mm.
  Put32(out, 203200);
  Put32(out, 254000);
  // EMR_STRETCHDIBITS
  Put32(out, 81);
  Put32(out, stretchSize);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, w - 1);
  Put32(out, h - 1);
  Put32(out, 0);  // destination x, y
  Put32(out, 0);
  Put32(out, 0);  // source x, y
  Put32(out, 0);
  Put32(out, w);  // source size
  Put32(out, h);
  // Offsets are counted from the start of this record: the info block sits right after its 80
  // fixed bytes, and the bits after the info block.
  Put32(out, kStretchFixedSize);  // bitmap info offset
  Put32(out, kDibInfoSize);
  Put32(out, kStretchFixedSize + kDibInfoSize);  // bits offset
  Put32(out, DibBitsSize(area));
  Put32(out, 0);           // DIB_RGB_COLORS
  Put32(out, 0x00CC0020);  // SRCCOPY
  Put32(out, w);           // destination size
  Put32(out, h);
  PutDibInfo(out, area);
  if (!PutDibBits(page, area, out, sink)) return false;
  // EMR_EOF
  Put32(out, 14);
  Put32(out, kEofSize);
  Put32(out, 0);
  // No palette entries, and the palette offset points at this record's last field.
  Put32(out, 16);
  Put32(out, kEofSize);
  return Flush(out, sink);
}

bool EncodeJpeg(const PageRaster& page, const ExportArea& area, ByteSink& sink) {
  if (!CanEncode(page, area)) return false;
  // The buffers are vectors owned here, outside CompressJpeg, so they are freed when EncodeJpeg
  // returns, also after the longjmp path.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(AreaRowBytes(area)));
  std::vector<JSAMPLE> samples(bits.size() * 8);
  // On the heap because its buffer is 64 KB.
  auto dest = std::make_unique<JpegSinkDestination>();
  return CompressJpeg(page, area, sink, bits.data(), samples.data(), dest.get());
}

// Only the last three characters matter, compared without case. "plot.BMP" gives Bmp; "plot.tiff",
// "plot.jpeg" or a name shorter than three characters gives Jpeg.
ImageWriter ChooseImageWriter(std::string_view fileName) {
  if (fileName.size() >= 3) {
    std::string last(fileName.substr(fileName.size() - 3));
    for (char& c : last)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (last == "pcx") return ImageWriter::Pcx;
    if (last == "emf") return ImageWriter::Emf;
    if (last == "bmp") return ImageWriter::Bmp;
  }
  return ImageWriter::Jpeg;
}

// Empty when libjpeg loaded; otherwise the text of the failure.
const std::string& JpegLibraryProblem() { return Jpeg().Library.Problem(); }

bool WriteImageFile(ImageWriter writer, const std::filesystem::path& path, const ExportArea& area) {
  // Without the encoder the file is not touched; the line under the message
  // names what is missing.
  if (writer == ImageWriter::Jpeg && !JpegLibraryProblem().empty()) {
    ErrorFlag = true;
    ShowPlainMessage("FILE ERROR");
    LogFailureCause(JpegLibraryProblem());
    return false;
  }
  bool ok = false;
  FileProblem problem;
  {
    // The hourglass shows for the whole encode and commit.
    HourglassCursor hourglass;
    AtomicFileWriter file;
    // When Open fails, ok stays false and the failure comes from file.Problem().
    if (file.Open(path)) {
      FileSink sink(file);
      switch (writer) {
        case ImageWriter::Pcx: ok = EncodePcx(PageRows, area, sink); break;
        case ImageWriter::Emf: ok = EncodeEmf(PageRows, area, sink); break;
        case ImageWriter::Bmp: ok = EncodeBmp(PageRows, area, sink); break;
        case ImageWriter::Jpeg: ok = EncodeJpeg(PageRows, area, sink); break;
      }
      // Commit runs only after the encoder succeeded.
      ok = ok && file.Commit();
    }
    // Read while the writer is still in scope.
    problem = file.Problem();
  }
  ErrorFlag = !ok;
  if (!ok) {
    ShowPlainMessage("FILE ERROR");
    LogFileProblem(problem);
  }
  return ok;
}

bool WriteImageFile(const std::filesystem::path& path, const ExportArea& area) {
  // The format follows the path's extension, as ChooseImageWriter reads it.
  return WriteImageFile(ChooseImageWriter(PathBytes(path)), path, area);
}

// The page and block variants differ only in the area passed.
bool WritePagePCX(const std::filesystem::path& path) { return WriteImageFile(ImageWriter::Pcx, path, kWholePage); }
bool WritePageEMF(const std::filesystem::path& path) { return WriteImageFile(ImageWriter::Emf, path, kWholePage); }
bool WritePageBMP(const std::filesystem::path& path) { return WriteImageFile(ImageWriter::Bmp, path, kWholePage); }
bool WritePageJPG(const std::filesystem::path& path) { return WriteImageFile(ImageWriter::Jpeg, path, kWholePage); }
bool WriteBlockPCX(const std::filesystem::path& path, const ExportArea& block) {
  return WriteImageFile(ImageWriter::Pcx, path, block);
}
bool WriteBlockEMF(const std::filesystem::path& path, const ExportArea& block) {
  return WriteImageFile(ImageWriter::Emf, path, block);
}
bool WriteBlockBMP(const std::filesystem::path& path, const ExportArea& block) {
  return WriteImageFile(ImageWriter::Bmp, path, block);
}
bool WriteBlockJPG(const std::filesystem::path& path, const ExportArea& block) {
  return WriteImageFile(ImageWriter::Jpeg, path, block);
}

FileChoice ImageSaveChoice() {
  FileChoice choice;
  choice.Filter = "Enhanced metafile(.emf)|*.emf|PCX image file|*.PCX|JPG image file|*.jpg|Bitmap file|*.bmp";
  // Matches the first filter entry.
  choice.DefaultExt = "emf";
  choice.OverwritePrompt = true;
  return choice;
}

void ExportWholePage() {
  // With no page allocated, nothing is asked and nothing is reported.
  if (!PageRows.Allocated()) return;
  const auto path = CurrentUi().ChooseSaveFile(ImageSaveChoice());
  if (!path) return;
  // WriteImageFile sets ErrorFlag and shows any message itself.
  WriteImageFile(*path, kWholePage);
}

}  // namespace zk
