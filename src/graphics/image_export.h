// Image files of the page or a block of it: PCX, BMP, EMF and JPEG, all from
// PageRows (bit set = black) and all writing black as black.
//
// The encoders are pure: a raster, the area and a sink. The Write* routines add
// the hourglass, the file (written beside the target and renamed over it, so a
// failure leaves the old file as it was) and the failure report ("FILE ERROR",
// ErrorFlag 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/page.h"
#include "platform/ui.h"

namespace zk {

// Where encoded bytes go. Write returns false when the bytes could not be taken;
// the encoder then stops and reports failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* data, std::size_t size) = 0;
};

class StringSink : public ByteSink {
 public:
  bool Write(const void* data, std::size_t size) override {
    Bytes.append(static_cast<const char*>(data), size);
    return true;
  }
  std::string Bytes;
};

// The page dots written: columns FirstColumn .. FirstColumn + Width - 1, rows
// TopRow .. TopRow + Height - 1 (top first). A valid area lies inside the page
// and is at least one dot each way, so every size derived from it fits 32 bits.
struct ExportArea {
  int FirstColumn = 0;
  int TopRow = 0;
  int Width = kPageDotsX;
  int Height = kPageDotsY;

  bool operator==(const ExportArea&) const = default;
};

constexpr ExportArea kWholePage{0, 0, kPageDotsX, kPageDotsY};

bool IsValidExportArea(const ExportArea& area);
// Bytes of one output row: ceil(W / 8).
inline int AreaRowBytes(const ExportArea& area) { return (area.Width + 7) / 8; }

// count dots of a row of rowBytes bytes from dot first on into out (ceil(count /
// 8) bytes, dot first in bit 7 of out[0]); the bits after the last dot 0.
void ExtractDots(const std::uint8_t* row, int rowBytes, int first, int count, std::uint8_t* out);

// Output row r of the area into out (AreaRowBytes bytes): dot k is page dot
// FirstColumn + k, in bit 7 - k % 8 of byte k / 8; the bits after the last dot 0.
void ExtractAreaRow(const PageRaster& page, const ExportArea& area, int r, std::uint8_t* out);

// Each returns false when the area is invalid, the page has no rows or the sink
// refused bytes.
bool EncodePcx(const PageRaster& page, const ExportArea& area, ByteSink& sink);
bool EncodeBmp(const PageRaster& page, const ExportArea& area, ByteSink& sink);
bool EncodeEmf(const PageRaster& page, const ExportArea& area, ByteSink& sink);
bool EncodeJpeg(const PageRaster& page, const ExportArea& area, ByteSink& sink);

// One PCX row already inverted, run-length coded (at most twice its length).
void PcxEncodeRow(const std::uint8_t* bytes, int count, std::string& out);

enum class ImageWriter { Pcx, Emf, Bmp, Jpeg };

// By the last three characters of the name, in any case: "pcx", "emf", "bmp";
// every other ending (jpg included) gives JPEG.
ImageWriter ChooseImageWriter(std::string_view fileName);

// Why JPEG files cannot be written in this run (the line naming libjpeg or its
// missing function); empty when they can. The first call loads the library.
const std::string& JpegLibraryProblem();

// Encodes the area of PageRows with the writer and puts the file in place.
// On failure: the message box "FILE ERROR" and a line with its cause (the
// file's problem, or the library that cannot be loaded), ErrorFlag 1, any old
// file untouched. On success ErrorFlag 0.
bool WriteImageFile(ImageWriter writer, const std::filesystem::path& path, const ExportArea& area);
// The writer the name chooses.
bool WriteImageFile(const std::filesystem::path& path, const ExportArea& area);

// The page writers and the block writers of each format.
bool WritePagePCX(const std::filesystem::path& path);
bool WritePageEMF(const std::filesystem::path& path);
bool WritePageBMP(const std::filesystem::path& path);
bool WritePageJPG(const std::filesystem::path& path);
bool WriteBlockPCX(const std::filesystem::path& path, const ExportArea& block);
bool WriteBlockEMF(const std::filesystem::path& path, const ExportArea& block);
bool WriteBlockBMP(const std::filesystem::path& path, const ExportArea& block);
bool WriteBlockJPG(const std::filesystem::path& path, const ExportArea& block);

// The save dialog shared by the whole-page and the block export.
FileChoice ImageSaveChoice();

// "Whole page": the save dialog, then the writer the name chooses. Nothing
// happens when the dialog is cancelled or no page exists.
void ExportWholePage();

}  // namespace zk
