// The one current graph definition (curves, axes, graph attributes, Windows font
// slots), its saved copy for the change test, and GRD files.
//
// The record is a fixed 1570-byte image: EncodeGraphDefs/DecodeGraphDefs turn it
// into and out of those bytes field by field (little-endian), and GRD files hold
// exactly that image behind a short header. In memory it is a plain struct whose
// fields keep the widths of the file, so an edit can never produce a value that
// the file cannot hold.
//
// Curves and font slots are numbered from 1 in the program's texts; the arrays
// are 0-based, so curve n is Curves[n - 1] (or Curve(n)).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zk {

// A length byte followed by N character bytes. Only the first Length characters
// count; the bytes behind them are kept as they were read, so a file round trip
// is byte for byte.
template <std::size_t N>
struct ShortString {
  std::uint8_t Length = 0;
  std::array<char, N> Chars{};

  static constexpr std::size_t Capacity = N;

  // The meaningful characters (a length above N reads as N).
  std::string Str() const {
    return std::string(Chars.data(), Length <= N ? Length : N);
  }
  // Cuts to N; the unused tail is zeroed so edited records stay deterministic.
  void Set(std::string_view text) {
    const std::size_t n = text.size() < N ? text.size() : N;
    Chars.fill(0);
    for (std::size_t i = 0; i < n; ++i) Chars[i] = text[i];
    Length = static_cast<std::uint8_t>(n);
  }
  bool operator==(const ShortString&) const = default;
};

// Attributes of one axis (122 bytes in the record).
struct AxisAttr {
  double AxisMin = 0;
  double AxisMax = 1;
  double UnitsPerTick = 0.1;
  float TickLength = 0.04f;
  float NominalTicks = 14;
  float TickIntervals = 10;
  std::uint8_t Logarithmic = 0;
  std::uint8_t MinUser = 0;
  std::uint8_t MaxUser = 0;
  std::uint8_t ClosedBox = 1;
  std::uint8_t GridLines = 0;
  std::uint8_t TicksInside = 1;
  std::uint8_t NumbersSuppressed = 0;
  std::uint8_t DecadesOnly = 0;
  std::uint8_t TenToPower = 0;
  std::uint8_t NumbersVertical = 0;
  std::uint8_t ManualScaling = 0;
  std::int8_t NumberFontCode = 3;
  std::uint8_t NumberingInterval = 2;
  std::uint8_t DecimalPlaces = 1;
  std::uint8_t NumberingStartDelay = 0;
  std::uint8_t AxisLineCode = 2;
  std::uint8_t LabelMode = 0;  // 0 none, 1 user-entered, 2 from curve 1's series path
  std::int8_t LabelFontCode = 3;
  ShortString<67> AxisLabel;   // control characters stored
};

// Curve types.
enum : std::uint8_t {
  CurveTypeLine = 0,
  CurveTypeDashed = 1,
  CurveTypeIntermittent = 2,
  CurveTypePoints = 3,
  CurveTypeConnectedPoints = 4,
  CurveTypeDots = 5,
};

// One curve (12 bytes). The X column comes first in the record.
struct CurveDef {
  std::int16_t XColumn = -1;  // negative = none
  std::int16_t YColumn = -1;
  std::int16_t FirstIndex = 0;
  std::int16_t LastIndex = 1;
  std::uint8_t CurveType = CurveTypeLine;
  std::uint8_t PointShape = 4;  // circle
  std::int8_t SizeCode = 2;     // line code 0..4, or point size code -2..9 for types 3, 4
  std::uint8_t BarCurve = 0;    // partner curve of a bar connection, 0 = none
};

// A Windows font slot (38 bytes); slot k (1..22) is font code 100 + k, letter chr(64 + k).
struct WinFontSlot {
  ShortString<35> FontName;  // empty = slot undefined
  std::uint8_t PointSize = 12;
  std::uint8_t FontStyle = 0;  // 0 regular, 1 italic, 2 bold, 3 bold italic
};

constexpr int kMaxCurves = 32;
constexpr int kFontSlots = 22;
constexpr std::size_t kGraphDefsSize = 1570;
constexpr std::size_t kOlderGraphDefsSize = 734;  // the record without the font slots
constexpr std::size_t kAxisAttrSize = 122;
constexpr std::size_t kCurveDefSize = 12;
constexpr std::size_t kWinFontSlotSize = 38;

// The graph definition record. The type carries a suffix because the plain
// name belongs to the one global instance below.
struct GraphDefsRecord {
  std::uint8_t CurveCount = 0;   // 0..32
  std::uint8_t OptionFlags = 0;  // bit 0 decimal comma, bit 1 millimetre units
  AxisAttr XAxis;
  AxisAttr YAxis;
  std::array<CurveDef, kMaxCurves> Curves{};
  double GraphPosAX = 1.1;
  double GraphPosAY = 6.0;
  double GraphPosBX = 7.7;
  double GraphPosBY = 9.6;
  std::uint8_t EqualScale = 0;
  std::uint8_t TitleMode = 0;
  std::uint8_t Orientation = 0;  // 0 portrait, 1 landscape
  std::int8_t TitleFontCode = 3;
  ShortString<67> Title;
  std::array<WinFontSlot, kFontSlots> FontSlots{};

  CurveDef& Curve(int n) { return Curves[static_cast<std::size_t>(n - 1)]; }
  const CurveDef& Curve(int n) const { return Curves[static_cast<std::size_t>(n - 1)]; }
  WinFontSlot& Slot(int k) { return FontSlots[static_cast<std::size_t>(k - 1)]; }
  const WinFontSlot& Slot(int k) const { return FontSlots[static_cast<std::size_t>(k - 1)]; }
};

using GraphDefsImage = std::array<std::uint8_t, kGraphDefsSize>;

// The record as its 1570 file bytes, and back. Decoding takes the bytes as they
// stand; SanitizeGraphDefs decides what may be used.
GraphDefsImage EncodeGraphDefs(const GraphDefsRecord& defs);
GraphDefsRecord DecodeGraphDefs(const std::uint8_t* bytes);
// The first 734 bytes only: fields from the font slots on are left as in `into`.
void DecodeOlderGraphDefs(const std::uint8_t* bytes, GraphDefsRecord& into);

// --- State of the whole run --------------------------------------------------

extern GraphDefsRecord GraphDefs;
extern GraphDefsRecord SavedGraphDefs;  // as last reset, loaded or saved

// Per-curve validity, entry n - 1 for curve n, written only by ValidateCurve.
struct CurveFlagsTable {
  std::array<bool, kMaxCurves> CurveYDefined{};
  std::array<bool, kMaxCurves> CurveXDefined{};
  std::array<bool, kMaxCurves> CurveRangeOK{};
};
extern CurveFlagsTable CurveFlags;

// Mirrors of OptionFlags bits 0 and 1: set after every GRD load and by the graph
// attributes dialog; a reset leaves them as they are.
extern std::uint8_t DecimalComma;
extern std::uint8_t MmUnits;

// The GRD file last loaded or saved (empty at start); never cut.
extern std::filesystem::path GRDFileName;

// Print settings of the Drawing window; they travel in the GRD header.
extern std::uint8_t PrintMode;  // 1 Windows printing, 0 PCL raster
extern std::int16_t PrintDpiX;
extern std::int16_t PrintDpiY;

// The plotter's freeze request (set by a script command, cleared by the next plot).
extern std::uint8_t FreezeScaling;

// What the Graph definitions window does when a load or save changes the
// definitions; unset (headless, tests) they do nothing.
struct GraphDefsWindowHooks {
  std::function<void(const std::string& caption)> SetCaption;
  std::function<void()> PaintCurveList;
};
GraphDefsWindowHooks& GraphDefsHooks();

// --- Operations ----------------------------------------------------------------

struct ColumnRecord;

// Resets GraphDefs to the defaults and copies it to SavedGraphDefs.
void InitGraphDefs();
// True when GraphDefs differs from SavedGraphDefs in any of the 1570 bytes.
bool GraphDefsChanged();

// Recomputes the three CurveFlags of curve n (1..32) against the series store;
// may rewrite the curve's XColumn from the Y series' X link.
void ValidateCurve(int n);
// ValidateCurve for 1..CurveCount.
void ValidateAllCurves();
// True when the column holds values and first..last lies inside its index range;
// a series without values (FirstSlot -1) covers nothing.
bool SeriesCoversRange(const ColumnRecord& record, int first, int last);

// Font codes a record may hold: stroke fonts -2..9, Windows font slots 101..122.
bool IsValidFontCode(int code);

// The values of one axis as the axis dialog reads them (wider than the record,
// so a typed 300 or 1e39 is seen before it is narrowed).
struct AxisValues {
  double AxisMin = 0, AxisMax = 1, UnitsPerTick = 0.1;
  double TickLength = 0.04, NominalTicks = 14, TickIntervals = 10;
  long long NumberingInterval = 2, DecimalPlaces = 1, NumberingStartDelay = 0;
  bool Logarithmic = false, MinUser = false, MaxUser = false, ManualScaling = false;
};
AxisValues AxisValuesOf(const AxisAttr& axis);
// The first value the plotter cannot work with, as the message the axis dialog
// shows ("Value out of range: " + the field's caption, or "Log axis limits must
// be above 0"); empty when every value is usable.
std::string AxisAttrProblem(const AxisValues& values);

// Repairs a decoded record before it is used. Returns false (record unusable)
// when CurveCount exceeds 32 or a number is not finite; otherwise clamps string
// lengths, codes, columns and counts into their ranges and returns true, setting
// `clamped` when anything was changed.
bool SanitizeGraphDefs(GraphDefsRecord& defs, bool& clamped);

// The GRD forms, by the tag in byte 0.
enum class GrdForm { Current, Previous, Older242, Older241, Headerless };

// A GRD file's bytes decoded, not yet committed. Exposed for tests and the fuzzer.
struct GrdDecodeResult {
  enum class Status { Ok, TooShort, Damaged } Outcome = Status::Ok;
  GrdForm Form = GrdForm::Current;
  GraphDefsRecord Defs;       // the new definitions (font slots kept for 734-byte forms)
  bool HasPrintMode = false;  // forms 244 and 243
  std::uint8_t PrintMode = 1;
  bool HasDpi = false;  // form 244
  std::int16_t PrintDpiX = 600;
  std::int16_t PrintDpiY = 600;
  bool Clamped = false;  // SanitizeGraphDefs changed something
};
// `current` supplies what a 734-byte form leaves as it was.
GrdDecodeResult DecodeGrdFile(std::string_view bytes, const GraphDefsRecord& current);
// The bytes SaveGRD writes for the current definitions and print settings.
std::string EncodeGrdFile(const GraphDefsRecord& defs, std::uint8_t printMode,
                          std::int16_t dpiX, std::int16_t dpiY);

// Reads a GRD file into GraphDefs. ErrorFlag 0 on success, 1 on any failure, and
// then nothing changes. A file that cannot be opened is reported with a message,
// except `atStartUp` (StartUp.GRD); a damaged one read at start-up is named in
// its message, since the user gave no name.
void LoadGRD(const std::filesystem::path& name, bool atStartUp = false);
// Writes the current form through a temporary file. ErrorFlag 0 on success; on
// failure ErrorFlag 1, "File error", and the old file, SavedGraphDefs and
// GRDFileName stay as they were.
void SaveGRD(const std::filesystem::path& name);
// Loads StartUp.GRD from the executable's folder (any case) when it exists.
void LoadStartupGRD();

// Every global of this file back to its start-up value (default record, no
// name, Windows printing at 600 x 600 dpi, no hooks), for tests.
void ResetGraphDefsForTests();

// The caption the Graph definitions window gets after a load or save.
std::string GraphDefsCaption(const std::filesystem::path& name);

}  // namespace zk
