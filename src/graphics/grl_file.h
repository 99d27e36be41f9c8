// GRL drawing files: the 300-dpi page raster and the 800 x 1000 screen image,
// row by row in a run-length code of signed 16-bit little-endian items.
//
// File: magic 32682, video type (1 written; 1..4 read, low byte tested), then
// 3000 coded page rows of 300 bytes, then the coded screen rows of the video
// type's size. In the file a set bit is black in both images, so screen bytes
// are inverted on the way in and out.
//
// A coded row: an item w of 1..32767 is followed by w literal bytes; -9999..-1
// stands for -w zero bytes; 0 adds nothing; -32768..-10000 ends the row.
//
// A load decodes the whole file into scratch images first and commits only when
// every row decoded, so a damaged file leaves the page as it was. A save goes
// through a temporary file beside the target, so a failed save leaves the old
// file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class PageRaster;
class MonoImage;

// The current GRL file, shown in the Drawing window's caption; empty at start and
// after a failed load or save. Never cut.
extern std::filesystem::path GRLFileName;

constexpr std::int16_t kGrlMagic = 32682;
constexpr std::int16_t kGrlRowEnd = -32768;
// The largest file that codes its rows without empty items: the two header
// words, then every byte of the 3000 page rows and of the 1000 screen rows of
// 100 bytes (the largest screen) as a literal item of its own, and each row's
// end item. A larger file is refused before it is read.
constexpr std::uint64_t kLargestGrlFileSize = 4 + 3000 * (300 * 3 + 2) + 1000 * (100 * 3 + 2);

// Appends the coded form of one row of `length` bytes (at most 9999) to `out`.
void EncodeGrlRow(const std::uint8_t* row, int length, std::string& out);

// The file bytes of a portrait page and its 800 x 1000 portrait screen image
// (screen polarity: bit clear = black).
std::string EncodeGrl(const PageRaster& page, const MonoImage& screen);

struct GrlDecodeResult {
  enum class Status {
    Ok,
    WrongVideoType,  // bad magic, unknown video type, or no room for the header
    Damaged,         // ends inside the rows, or a row overruns its width
  } Outcome = Status::Ok;
  int VideoType = 0;
  // 3000 rows of 300 bytes, bit set = black.
  std::vector<std::uint8_t> Page;
  // 1000 rows of 100 bytes in screen polarity (bit clear = black); older screen
  // sizes are already stretched to 800 x 1000.
  std::vector<std::uint8_t> Screen;
};
// Decodes a whole file. A row that describes fewer bytes than its width is
// filled with zero bytes (white in both images);
// bytes after the last row are ignored.
GrlDecodeResult DecodeGrl(std::string_view bytes);

// Reads GRLFileName into the page and the screen image; portrait afterwards.
// ErrorFlag 0 when loaded; 1 when not, with "FILE ERROR" or "Wrong video type",
// GRLFileName emptied and the page unchanged.
void LoadGRL();
// Writes the page and the screen image to GRLFileName; the orientation is the
// same afterwards. ErrorFlag 0 and DrawingModified 0 when saved; on failure
// ErrorFlag 1, "FILE ERROR", GRLFileName emptied and the old file kept.
void SaveGRL();

enum class GrlSaveOutcome { Saved, Cancelled, Failed };
// The save dialog proposing GRLFileName, then SaveGRL under the chosen name. A
// cancelled dialog changes nothing, ErrorFlag included.
GrlSaveOutcome SaveGRLAs();

// "&Save GRL" of the Drawing window.
GrlSaveOutcome SaveGRLCommand();
// "&Open GRL" of the Drawing window: the open dialog; with unsaved changes the
// question "Image has been changed--SAVE?" (Yes: the save dialog, and the file
// is opened only when the drawing was saved; No: the changes are dropped;
// Cancel: nothing is opened); then LoadGRL of the chosen file.
void OpenGRLCommand();

// The script commands' form: the name with ".GRL" appended, then the load or
// save; ErrorFlag tells the outcome.
void LoadGRLNamed(std::string_view name);
void SaveGRLNamed(std::string_view name);

extern const char* const kGrlFilter;  // "GRL file|*.GRL"

}  // namespace zk
