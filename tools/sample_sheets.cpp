// Renders sample sheets of the drawing primitives for visual review: the whole
// stroke glyph set in every font code, the twelve point symbols in every size
// code, lines of every line code with the dash patterns, circles, arcs and
// arrowheads, rotated text and Windows-font lines, and whole graphs (linear,
// logarithmic, manual and equal scales; every curve type with bar connections;
// the styles of tick numbers; portrait and landscape). Each sheet is written twice,
// as the 300-dpi page raster and as the 100-dpi screen image, to PNG files.
// The glyph sets go on glyphs-1, glyphs-2, ...: as many whole font codes a
// sheet as fit, so that no block runs into another.
//
//   build/tools/sample_sheets [output-folder]     (default: sample-sheets)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_plotter.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"
#include "graphics/text_engine.h"

namespace {

using namespace zk;

// --- A 1-bit grey PNG without compression (stored deflate blocks) -------------

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  // The 256-entry table for the reflected CRC-32 polynomial that PNG uses, built on the first call
  // and kept in statics.
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  // Inverting on entry and exit makes the default crc of 0 the standard start value, and lets a
  // returned value be passed back in to continue over more bytes.
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Big-endian, as PNG stores lengths and sizes: 13 goes out as 00 00 00 0D.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Writes length, type, data and CRC; the CRC covers the four type bytes and the data, but not the
// length.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, Crc32(body.data(), body.size()));
}

// rows: height rows of stride bytes, bit 7 first, bit set = white.
bool WritePng(const std::filesystem::path& path, int width, int height, int stride,
              const std::vector<std::uint8_t>& rows) {
  // Each row gets a leading filter byte of 0 (no filter); rows must hold at least height times
  // stride bytes.
  std::vector<std::uint8_t> raw;
  for (int r = 0; r < height; ++r) {
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + static_cast<std::ptrdiff_t>(r) * stride,
               rows.begin() + static_cast<std::ptrdiff_t>(r + 1) * stride);
  }
  // zlib header for deflate data with no preset dictionary; its two bytes pass zlib's header
  // check.
  std::vector<std::uint8_t> z{0x78, 0x01};
  // Adler-32 of the uncompressed bytes, which ends the zlib stream.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  // Stored blocks hold at most 65,535 bytes, the limit of their 16-bit length: 100,000 raw bytes
  // become one block of 65,535 and a final one of 34,465. The at == 0 test and the break give
  // empty data a single empty final block.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // Block header: final bit set on the last block, type 00 (stored), then LEN and its complement
    // NLEN, low byte first.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (n == 0) break;
  }
  Put32(z, (b << 16) | a);
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32(ihdr, static_cast<std::uint32_t>(width));
  Put32(ihdr, static_cast<std::uint32_t>(height));
  // Bit depth 1, colour type 0 (greyscale), default compression and filter, no interlace.
  ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // False if the file could not be opened or written.
  return static_cast<bool>(f);
}

// Writes the current drawing twice, as name-page.png and name-screen.png in folder; true only when
// both files were written.
bool SaveSheet(const std::filesystem::path& folder, const std::string& name) {
  // The page: bit set = black, so invert for PNG's 0 = black.
  std::vector<std::uint8_t> page(PageRows.Data(), PageRows.Data() + kPageBytesPerRow * kPageDotsY);
  for (auto& v : page) v = static_cast<std::uint8_t>(~v);
  bool ok = WritePng(folder / (name + "-page.png"), kPageDotsX, kPageDotsY, kPageBytesPerRow, page);
  // The screen image already has bit clear = black.
  const MonoImage& screen = DrawDoc.CurrentScreen();
  std::vector<std::uint8_t> bits(screen.Data(), screen.Data() + static_cast<std::size_t>(screen.BytesPerRow()) * screen.Height());
  ok = WritePng(folder / (name + "-screen.png"), screen.Width(), screen.Height(), screen.BytesPerRow(), bits) && ok;
  std::cout << (ok ? "wrote " : "FAILED ") << (folder / name).string() << "-{page,screen}.png\n";
  return ok;
}

// Output folder for the one-argument SaveSheet.
std::filesystem::path Folder;
bool SaveSheet(const std::string& name) { return SaveSheet(Folder, name); }

// Each sheet starts from a newly created drawing document.
void NewSheet() {
  CloseDrawingDocument();
  CreateDrawingDocument();
}

// Draws s at (x, y) in inches, using the current font code and text angle.
void Text(double x, double y, const std::string& s) {
  DrawPoint p = PointFromInches(x, y);
  DrawTextString(p, s);
}

// --- Sheets ---------------------------------------------------------------------

std::string Alphabet(char first) {
  // 26 consecutive characters from first: 'A' gives A to Z.
  std::string s;
  for (char c = first; c < first + 26; ++c) s += c;
  return s;
}

// The whole glyph set in caret notation, in groups that each start a line:
// Roman letters, digits and signs; Greek; symbols and tall delimiters (rows
// that need room above and below); accents over a short and a tall letter.
struct GlyphCell {
  std::string Text;  // caret notation
  int Width = 1;     // in character cells
};

struct GlyphGroup {
  std::vector<GlyphCell> Cells;
  bool Tall = false;  // reaches two character sizes up and one down
};

// Group 0 holds plain characters, group 1 the ^G letters, group 2 the ^A and ^B signs (marked
// tall), and group 3 each accent key over e, E and t.
std::vector<GlyphGroup> GlyphGroups() {
  std::vector<GlyphGroup> groups(4);
  auto plain = [](GlyphGroup& g, const std::string& s) {
    // A lone caret is written doubled, since in caret notation a caret begins a sequence.
    for (char c : s) g.Cells.push_back({c == '^' ? "^^" : std::string(1, c)});
  };
  plain(groups[0], Alphabet('A'));
  plain(groups[0], Alphabet('a'));
  plain(groups[0], "0123456789");
  plain(groups[0], "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
  for (char c : Alphabet('A') + Alphabet('a')) groups[1].Cells.push_back({"^G" + std::string(1, c)});
  // The trailing space and a width of two give each sign a cell of room beside it.
  for (char c : std::string("DFIPRS")) groups[2].Cells.push_back({"^A" + std::string(1, c) + " ", 2});
  for (char c : std::string("()[]|")) groups[2].Cells.push_back({"^B" + std::string(1, c) + " ", 2});
  groups[2].Cells.push_back({"^ATab", 3});  // the tall root's bar runs over the two cells after it
  groups[2].Tall = true;
  for (const char* acc : {"'", ".", "C", "E", "S", "^", "_", "`", "~"}) {
    const std::string key = std::string(acc) == "^" ? "^^" : acc;
    groups[3].Cells.push_back({"e^P" + key + "E^P" + key + "t^P" + key + " ", 4});
  }
  return groups;
}

struct GlyphLine {
  std::string Text;
  bool Tall = false;
};

// Each group from a new line, lines of at most `perLine` cells and within
// the engine's 87 characters a string.
std::vector<GlyphLine> GlyphSetLines(int perLine) {
  // Every group opens a new line carrying the group's Tall flag, so tall rows get their extra
  // room.
  std::vector<GlyphLine> lines;
  for (const GlyphGroup& group : GlyphGroups()) {
    lines.push_back({"", group.Tall});
    int n = 0;
    for (const GlyphCell& cell : group.Cells) {
      // Breaks before a cell that would pass perLine cells or the string capacity. The n > 0 test
      // keeps an oversized cell on a line of its own instead of opening empty lines. With perLine
      // 10, cells of width 4 fill 4, then 8, then break.
      if (n > 0 && (n + cell.Width > perLine || lines.back().Text.size() + cell.Text.size() > kTextStringCapacity)) {
        lines.push_back({"", group.Tall});
        n = 0;
      }
      lines.back().Text += cell.Text;
      n += cell.Width;
    }
  }
  return lines;
}

// Room above and below a line's baseline, in character sizes.
double LineAbove(const GlyphLine& line) { return line.Tall ? 2.1 : 1.5; }
// Tall rows take 2.1 above and 1.1 below, a total of 3.2 character sizes, against 1.5 and 0.5, a
// total of 2.
double LineBelow(const GlyphLine& line) { return line.Tall ? 1.1 : 0.5; }

// Vertical layout of the glyph sheets in inches: blocks start at kSheetTop, and further blocks
// join a sheet only while they end above kSheetBottom.
constexpr double kSheetTop = 9.7;
constexpr double kSheetBottom = 0.25;
constexpr double kHeaderHeight = 0.2;
constexpr double kBlockGap = 0.15;

// Header and gap plus each line's room above and below, scaled by this code's CharSize. It leaves
// the font code set to code. Lines get 7.4 / CharSize cells, for example 37 at a CharSize of 0.2.
double GlyphBlockHeight(int code) {
  SetFontCode(code);
  double h = kHeaderHeight + kBlockGap;
  for (const GlyphLine& line : GlyphSetLines(static_cast<int>(7.4 / CharSize)))
    h += (LineAbove(line) + LineBelow(line)) * CharSize;
  return h;
}

// The glyph set of every stroke font code, as many codes a sheet as fit
// whole, each block below the one before; returns false when a sheet failed.
bool GlyphSheets(const std::filesystem::path& folder) {
  bool ok = true;
  int sheet = 0;
  // Stroke font codes run from -2 to 9.
  int code = -2;
  while (code <= 9) {
    NewSheet();
    double y = kSheetTop;
    const int first = code;
    // A sheet always takes its first code, even when that block is too tall, so the loop always
    // advances; later codes join only if their whole block ends at or above kSheetBottom.
    while (code <= 9 && (code == first || y - GlyphBlockHeight(code) >= kSheetBottom)) {
      // Headers use font code 3 whatever the block's code; GlyphBlockHeight has just switched the
      // code, so it is set back here.
      SetFontCode(3);
      Text(0.2, y - 0.1, "Font code " + std::to_string(code));
      y -= kHeaderHeight;
      SetFontCode(code);
      for (const GlyphLine& line : GlyphSetLines(static_cast<int>(7.4 / CharSize))) {
        y -= LineAbove(line) * CharSize;
        Text(0.3, y, line.Text);
        y -= LineBelow(line) * CharSize;
      }
      y -= kBlockGap;
      ++code;
    }
    // code - 1 is the last code placed on this sheet.
    std::cout << "glyphs-" << ++sheet << ": font codes " << first << " to " << code - 1 << "\n";
    ok = SaveSheet(folder, "glyphs-" + std::to_string(sheet)) && ok;
  }
  return ok;
}

// Twelve rows, from size -2 at y 9.3 down to size 9 at 9.3 - 11 × 0.75 = 1.05; in each row, shapes
// 0 to 11 sit 0.55 apart, from x 1.4 to 7.45.
void SymbolSheet() {
  NewSheet();
  SetFontCode(3);
  for (int size = -2; size <= 9; ++size) {
    const double y = 9.3 - (size + 2) * 0.75;
    Text(0.2, y - 0.05, "Size " + std::to_string(size));
    for (int shape = 0; shape < 12; ++shape) DrawSymbol(PointFromInches(1.4 + shape * 0.55, y), static_cast<std::uint8_t>(shape), size);
  }
}

// One row per line code 0 to 4, y 9.4 down to 7.6: a plain segment, a dashed one with the code's
// DashTable pattern and an intermittent one at half that pattern. Below these, each code gets a
// column at x 1.0 + 1.5 × code (1.0 to 7.0) holding a fan, a circle, an arc, a rectangle, a line
// with an arrowhead and a node.
void LineSheet() {
  NewSheet();
  SetFontCode(3);
  for (int code = 0; code <= 4; ++code) {
    SetLineCode(code);
    const double y = 9.4 - code * 0.45;
    Text(0.2, y - 0.04, "Line " + std::to_string(code));
    DrawSegment(PointFromInches(1.0, y), PointFromInches(3.2, y));
    DrawDashedSegment(PointFromInches(3.4, y), PointFromInches(5.6, y), DashTable[static_cast<std::size_t>(code)]);
    DrawIntermittentSegment(PointFromInches(5.8, y), PointFromInches(7.8, y), DashTable[static_cast<std::size_t>(code)] * 0.5f, 4);
    // A fan of directions.
    for (int k = 0; k < 12; ++k) {
      // Twelve directions from 0 to 165 degrees in 15-degree steps.
      const double a = k * 3.14159265358979 / 12;
      const double cx = 1.0 + code * 1.5, cy = 6.2;
      DrawSegment(PointFromInches(cx, cy), PointFromInches(cx + 0.6 * std::cos(a), cy + 0.6 * std::sin(a)));
    }
    // Circles, arcs, arrowheads and nodes.
    const double cx = 1.0 + code * 1.5;
    DrawCircle(PointFromInches(cx, 4.6), 0.5);
    DrawArc(PointFromInches(cx, 3.2), 0.5, 0.3, 2.8);
    CursorA = {cx - 0.55, 0.6};
    CursorB = {cx + 0.55, 1.4};
    DrawRectangleAB();
    // The line code is set again before each cursor drawing, so each one uses this column's code
    // whatever the call before it left.
    SetLineCode(code);
    CursorA = {cx - 0.3, 1.8};
    CursorB = {cx + 0.4, 2.3};
    DrawLineAB();
    SetLineCode(code);
    DrawArrowhead();
    SetLineCode(code);
    // The node goes at (cx + 0.4, 2.3), the CursorB end of the line just drawn.
    CursorA = {cx + 0.4, 2.3};
    DrawNode();
    SetLineCode(code);
  }
}

// Three lines of control sequences at font codes 1, 4 and 7, eight strings rotated about (4.0,
// 5.0), then Windows-font slots at 0 and 90 degrees.
void RotatedSheet() {
  NewSheet();
  // The control characters in a small, a middle and a large code.
  double top = 9.5;
  for (int code : {1, 4, 7}) {
    SetFontCode(code);
    // Each line gets 2.1 character sizes of room above and 1.3 below, in that code's CharSize.
    top -= 2.1 * CharSize;
    Text(0.3, top, "^ATab  ^B(x^B)  ^AS  x^U2^N+1  a^D1^N  ^GabgdeP^R text  e^P' E^P'");
    top -= 1.3 * CharSize;
  }
  SetFontCode(5);
  for (double angle : {0.0, 30.0, 60.0, 90.0, 135.0, 180.0, 270.0, 330.0}) {
    SetTextAngle(angle);
    // All eight strings share one origin; the leading spaces move each string's words away from
    // the point where they meet.
    Text(4.0, 5.0, "   Angle " + std::to_string(static_cast<int>(angle)) + " x^U2^N ^Gab^R");
  }
  SetTextAngle(0);
  // Windows fonts at 0 and 90 degrees, in the three stand-ins.
  const char* names[] = {"Arial", "Times New Roman", "Courier New"};
  // Slots 1 to 3 get the three names at 12, 18 and 24 points; slots 4 to 6 get the same names at
  // 14 points with styles 1 to 3.
  for (int k = 0; k < 3; ++k) {
    GraphDefs.Slot(k + 1).FontName.Set(names[k]);
    GraphDefs.Slot(k + 1).PointSize = static_cast<std::uint8_t>(12 + 6 * k);
    GraphDefs.Slot(k + 4).FontName.Set(names[k]);
    GraphDefs.Slot(k + 4).PointSize = 14;
    GraphDefs.Slot(k + 4).FontStyle = static_cast<std::uint8_t>(k + 1);
  }
  SetFontCode(3);
  Text(0.3, 2.2, "Windows fonts (slots A..F):");
  double y = 2.2;
  for (int slot = 1; slot <= 6; ++slot) {
    // Font codes 101 to 106 select the slots labelled A to F.
    SetFontCode(100 + slot);
    y -= std::max(0.3, CharSize * 2.0);  // room for the raised accents of the larger slots
    Text(0.3, y, "Slot ^F" + std::string(1, static_cast<char>('A' + slot - 1)) +
                     "x^U2^N + a^P^^ e^P_ E^P. ^E41^E42 1_2 - ^FAArial again");
  }
  SetFontCode(101);
  SetTextAngle(90);
  Text(7.5, 0.5, "Arial at 90 degrees x^U2^N");
  SetFontCode(103);
  Text(7.8, 0.5, "Courier New at 450 degrees");
  // Leaves the text angle at 0 for the sheets that follow.
  SetTextAngle(0);
}

// The page is set to landscape, and the upright strings stand at x 9 and 9.5.
void LandscapeSheet() {
  NewSheet();
  SetLandscape();
  GraphDefs.Slot(1).FontName.Set("Arial");
  GraphDefs.Slot(1).PointSize = 16;
  SetFontCode(7);
  Text(0.5, 7.2, "Landscape: stroke font 7, x^U2^N, ^GabgdQ");
  SetFontCode(101);
  Text(0.5, 6.5, "Landscape: Arial 16 pt at 0 degrees");
  SetTextAngle(90);
  Text(9.5, 0.5, "Arial at 90 degrees");
  SetFontCode(7);
  Text(9.0, 0.5, "Stroke at 90");
  SetTextAngle(0);
  SetLineCode(3);
  CursorA = {0.5, 0.5};
  CursorB = {8.6, 6.0};  // clear of the upright lines at x 9 and 9.5
  DrawRectangleAB();
}


// --- Graph sheets ------------------------------------------------------------------

// Series x = 0..xMax in count steps in column xCol and f(x) in yCol; values
// f gives as NaN are stored missing.
void Series(int xCol, int yCol, int count, double xMax, double (*f)(double), double xMin = 0) {
  // count must be at least 2, since each step divides by count - 1: count 101 with xMax 10 gives t
  // = 0, 0.1, ..., 10. Indices are passed as 16-bit values.
  ColumnRecord& x = ColumnTable[static_cast<std::size_t>(xCol)];
  ColumnRecord& y = ColumnTable[static_cast<std::size_t>(yCol)];
  NewSeries(x, {});
  NewSeries(y, {});
  for (int i = 0; i < count; ++i) {
    const double t = xMin + (xMax - xMin) * i / (count - 1);
    PUTVAL(x, static_cast<std::int16_t>(i), t);
    const double v = f(t);
    PUTVAL(y, static_cast<std::int16_t>(i), std::isnan(v) ? static_cast<double>(MissingValue) : v);
  }
}

// Curves are numbered from 1: CurveCount is raised first and names the new slot, which starts from
// a default CurveDef. The reference is returned so callers can set more fields, such as BarCurve.
CurveDef& AddCurve(int x, int y, int last, std::uint8_t type, int size, int shape = 4) {
  const int n = ++GraphDefs.CurveCount;
  CurveDef& c = GraphDefs.Curve(n);
  c = CurveDef{};
  c.XColumn = static_cast<std::int16_t>(x);
  c.YColumn = static_cast<std::int16_t>(y);
  c.LastIndex = static_cast<std::int16_t>(last);
  c.CurveType = type;
  c.SizeCode = static_cast<std::int8_t>(size);
  c.PointShape = static_cast<std::uint8_t>(shape);
  return c;
}

// A null argument leaves that label or the title as it is; a given one is set with mode 1.
void Labels(const char* x, const char* y, const char* title) {
  if (x) {
    GraphDefs.XAxis.LabelMode = 1;
    GraphDefs.XAxis.AxisLabel.Set(x);
  }
  if (y) {
    GraphDefs.YAxis.LabelMode = 1;
    GraphDefs.YAxis.AxisLabel.Set(y);
  }
  if (title) {
    GraphDefs.TitleMode = 1;
    GraphDefs.Title.Set(title);
  }
}

// One graph in the box a..b with a fresh definition that setup fills in.
bool Graph(double ax, double ay, double bx, double by, void (*setup)()) {
  // The store is emptied and the definitions are reset before setup fills them, so no series or
  // curve carries over from the sheet's previous graph.
  ResetSeriesStore();
  InitGraphDefs();
  GraphDefs = GraphDefsRecord{};
  setup();
  // The cursors mark the graph's box; they are set after setup, so anything setup leaves in them
  // is overwritten.
  CursorA = {ax, ay};
  CursorB = {bx, by};
  // Any outcome other than Drawn counts as a failure and is reported with the box's corner.
  const bool ok = PlotGraphOnDrawing() == PlotOutcome::Drawn;
  if (!ok) std::cout << "graph at " << ax << ", " << ay << " failed\n";
  return ok;
}

bool LinearGraphSheet() {
  NewSheet();
  // Two 101-point curves and two 11-point ones; the third curve gets bars to the fourth.
  bool ok = Graph(1.2, 5.6, 7.5, 9.3, [] {
    Series(0, 1, 101, 10, [](double t) { return std::sin(t * 0.6283) * 2.5; });
    Series(2, 3, 101, 10, [](double t) { return std::cos(t * 0.6283) * 1.5; });
    Series(4, 5, 11, 10, [](double t) { return t * 0.4 - 2; });
    Series(6, 7, 11, 10, [](double t) { return std::sin(t * 0.6283) * 2.5; });
    AddCurve(0, 1, 100, CurveTypeLine, 2);
    AddCurve(2, 3, 100, CurveTypeDashed, 1);
    AddCurve(4, 5, 10, CurveTypeConnectedPoints, 3).BarCurve = 4;
    AddCurve(6, 7, 10, CurveTypePoints, 3, 0);
    GraphDefs.YAxis.GridLines = 1;
    Labels("Time (s)", "Amplitude", "Linear axes, Y grid, bars from the circles to the crosses");
  });
  ok = Graph(1.2, 0.9, 7.5, 4.4, [] {
    // 60 points from 0 to 1.4; y = t - 0.4 plus a ripple, so the curve crosses zero near t = 0.4.
    Series(0, 1, 60, 1.4, [](double t) { return t - 0.4 + 0.1 * std::sin(t * 20); });
    AddCurve(0, 1, 59, CurveTypeLine, 1);
    GraphDefs.XAxis.TicksInside = GraphDefs.YAxis.TicksInside = 0;
    GraphDefs.YAxis.NumbersVertical = 1;
    GraphDefs.XAxis.GridLines = 1;
    Labels("Ticks outside, X grid", "Vertical Y numbers", "Numbers across zero");
  }) && ok;
  return SaveSheet("graphs-linear") && ok;
}

bool LogGraphSheet() {
  NewSheet();
  bool ok = Graph(1.4, 5.6, 7.5, 9.3, [] {
    Series(0, 1, 200, 10, [](double t) { return 3.5 * std::exp(t * 0.72); });
    AddCurve(0, 1, 199, CurveTypeLine, 2);
    GraphDefs.YAxis.Logarithmic = 1;
    Labels("x", "3.5 e\x15" "0.72x", "Logarithmic Y, nine subdivisions, value numbers");
  });
  ok = Graph(1.4, 0.9, 7.5, 4.6, [] {
    // With xMin 1, t climbs from 1 to 1,000,000 in steps of about 8,403; only t = 1 is below 3, so
    // only the first value is stored missing.
    Series(0, 1, 120, 1e6, [](double t) { return t < 3 ? std::nan("") : 50 / std::sqrt(t); }, 1);
    AddCurve(0, 1, 119, CurveTypePoints, 0, 1);
    Series(2, 3, 50, 1e6, [](double t) { return 1e-3 + t * 1e-4; }, 1);
    AddCurve(2, 3, 49, CurveTypeDashed, 2);
    // Both axes are logarithmic with user-set limits, X from 1 to 1e6 and Y from 1e-3 to 1e2.
    for (AxisAttr* a : {&GraphDefs.XAxis, &GraphDefs.YAxis}) {
      a->Logarithmic = 1;
      a->MinUser = a->MaxUser = 1;
      a->TenToPower = 1;
      a->GridLines = 1;
      a->DecadesOnly = 1;
    }
    GraphDefs.XAxis.AxisMin = 1;
    GraphDefs.XAxis.AxisMax = 1e6;
    GraphDefs.YAxis.AxisMin = 1e-3;
    GraphDefs.YAxis.AxisMax = 1e2;
    Labels("Log X, decades only", "Log Y, powers of ten", "Five subdivisions, decade grid");
  }) && ok;
  return SaveSheet("graphs-log") && ok;
}

bool ManualEqualSheet() {
  NewSheet();
  bool ok = Graph(1.2, 6.0, 7.5, 9.3, [] {
    Series(0, 1, 41, 10, [](double t) { return 2 + 0.3 * t * (1 - t / 10); });
    AddCurve(0, 1, 40, CurveTypePoints, 1, 9);
    AxisAttr& x = GraphDefs.XAxis;
    // 20 tick intervals of 0.5 from 0 end at 10, the data's last x; numbering every 4th tick puts
    // numbers at 0, 2, 4, and so on up to 10.
    x.ManualScaling = 1;
    x.AxisMin = 0;
    x.UnitsPerTick = 0.5;
    x.TickIntervals = 20;
    x.NumberingInterval = 4;
    x.DecimalPlaces = 0;
    x.GridLines = 1;
    Labels("Manual X: 0.5 a tick, every 4th numbered", "y", "Manual scaling");
  });
  ok = Graph(1.2, 0.9, 7.5, 5.0, [] {
    Series(0, 1, 121, 6.2832, [](double t) { return std::sin(t); });
    // Column 0 is overwritten with cos at the same 121 angles, so the points trace a unit circle,
    // drawn with EqualScale set.
    ColumnRecord& x = ColumnTable[0];
    for (int i = 0; i < 121; ++i)
      PUTVAL(x, static_cast<std::int16_t>(i), std::cos(6.2832 * i / 120));
    AddCurve(0, 1, 120, CurveTypeLine, 2);
    GraphDefs.EqualScale = 1;
    Labels("Equal scales: a round circle", nullptr, "Equal scales");
  }) && ok;
  return SaveSheet("graphs-manual-equal") && ok;
}

bool CurveTypeSheet() {
  NewSheet();
  bool ok = Graph(1.2, 1.2, 7.5, 9.0, [] {
    const char* names[] = {"line", "dashed", "intermittent", "points", "connected", "dots"};
    (void)names;
    // Static, so the captureless lambda, which must convert to a plain function pointer for
    // Series, can still read k.
    static int k;
    for (k = 0; k < 6; ++k) {
      // Curve k is centred on y = 6 - k, so type 0 lies on top and type 5 lowest.
      Series(2 * k, 2 * k + 1, 41, 10, [](double t) { return 6 - k + 0.4 * std::sin(t); });
      // Types 3 and 4 get size 3, the others size 2; point shapes run from 4 to 9.
      AddCurve(2 * k, 2 * k + 1, 40, static_cast<std::uint8_t>(k), k == 3 || k == 4 ? 3 : 2, 4 + k);
    }
    GraphDefs.Curve(1).BarCurve = 2;
    Labels("Curve types 0..5 from the top; bars between the first two", "curve",
           "Every curve type");
  });
  return SaveSheet("graphs-curves") && ok;
}

bool LandscapeGraphSheet() {
  NewSheet();
  SetLandscape();
  bool ok = Graph(1.5, 1.2, 9.2, 7.0, [] {
    // exp(0.9t) spans 1 to about 8,100 on the logarithmic Y.
    Series(0, 1, 200, 10, [](double t) { return std::exp(t * 0.9); });
    Series(2, 3, 60, 10, [](double t) { return 3 + 5 * t * t; });
    AddCurve(0, 1, 199, CurveTypeIntermittent, 2);
    AddCurve(2, 3, 59, CurveTypeDots, 3);
    GraphDefs.YAxis.Logarithmic = 1;
    GraphDefs.YAxis.TenToPower = 1;
    GraphDefs.XAxis.TicksInside = GraphDefs.YAxis.TicksInside = 0;
    Labels("Depth", nullptr, "Landscape, log Y in powers of ten");
  });
  return SaveSheet("graphs-landscape") && ok;
}

bool NumberStyleSheet() {
  NewSheet();
  bool ok = Graph(1.4, 7.0, 7.5, 9.4, [] {
    Series(0, 1, 30, 2, [](double t) { return t * t; });
    AddCurve(0, 1, 29, CurveTypeLine, 1);
    GraphDefs.XAxis.NominalTicks = 20;
    GraphDefs.XAxis.NumbersVertical = 1;
    Labels("Many X ticks, vertical numbers", "y", nullptr);
  });
  ok = Graph(1.4, 3.9, 7.5, 6.0, [] {
    // x runs up to 12,000, and y from -0.003 to 0.009.
    Series(0, 1, 30, 12000, [](double t) { return -0.003 + t * 1e-6; });
    AddCurve(0, 1, 29, CurveTypeLine, 1);
    // DecimalComma is a global, not a part of GraphDefs, so it is set inside setup and cleared
    // after this graph, before the next one.
    DecimalComma = 1;
    Labels("Large X numbers", "Small Y, decimal comma", nullptr);
  }) && ok;
  DecimalComma = 0;
  ok = Graph(1.4, 0.9, 7.5, 3.0, [] {
    // 0.01 e^(9t) over t from 0 to 1 spans 0.01 to about 81.
    Series(0, 1, 30, 1, [](double t) { return 0.01 * std::exp(t * 9); });
    AddCurve(0, 1, 29, CurveTypeLine, 1);
    GraphDefs.YAxis.Logarithmic = 1;
    GraphDefs.YAxis.NumbersVertical = 1;
    GraphDefs.XAxis.NumbersSuppressed = 1;
    GraphDefs.XAxis.ClosedBox = 0;
    GraphDefs.YAxis.ClosedBox = 0;
    Labels("X numbers suppressed, open box", "Log Y vertical", nullptr);
  }) && ok;
  return SaveSheet("graphs-numbers") && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "sample-sheets";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // ok = X && ok evaluates X first, so a failed sheet does not stop the sheets after it.
  bool ok = true;
  ok = GlyphSheets(folder) && ok;
  // These four functions only draw, and main saves each sheet; GlyphSheets and the graph sheets
  // save their own.
  SymbolSheet();
  ok = SaveSheet(folder, "symbols") && ok;
  LineSheet();
  ok = SaveSheet(folder, "lines") && ok;
  RotatedSheet();
  ok = SaveSheet(folder, "text") && ok;
  LandscapeSheet();
  ok = SaveSheet(folder, "landscape") && ok;
  // Set before the graph sheets, which save through Folder.
  Folder = folder;
  ok = LinearGraphSheet() && ok;
  ok = LogGraphSheet() && ok;
  ok = ManualEqualSheet() && ok;
  ok = CurveTypeSheet() && ok;
  ok = LandscapeGraphSheet() && ok;
  ok = NumberStyleSheet() && ok;
  CloseDrawingDocument();
  return ok ? 0 : 1;
}
