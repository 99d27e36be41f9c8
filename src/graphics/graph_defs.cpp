/*
 * Holds the run's one graph definition record and its saved copy, converts the record to and from
 * its fixed little-endian byte image, repairs decoded records, and reads and writes GRD files.
 * Writer and Reader step a raw pointer field by field. PutOlderPart and GetOlderPart cover the
 * 734-byte prefix that every GRD form shares, and the full image adds the font slots after it.
 * DecodeGrdFile picks the form from byte 0, checks the length, decodes, renumbers headerless curve
 * types and then sanitises. LoadGRDFrom commits only an Ok result, then validates the curves
 * before it snapshots SavedGraphDefs, and GraphDefsChanged compares encoded images of the two
 * records.
 */
#include "graphics/graph_defs.h"

#include "platform/process.h"
#include "platform/ui.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include "data/log_access.h"
#include "data/report.h"
#include "data/series_store.h"
#include "graphics/drawing_state.h"
#include "platform/file_services.h"

namespace zk {

GraphDefsRecord GraphDefs;
// The reference for GraphDefsChanged; InitGraphDefs, a successful load and a successful save each
// set it equal to GraphDefs.
GraphDefsRecord SavedGraphDefs;
CurveFlagsTable CurveFlags;
std::uint8_t DecimalComma;
std::uint8_t MmUnits;
std::filesystem::path GRDFileName;
// These start-up values match ResetGraphDefsForTests and the GrdDecodeResult defaults.
std::uint8_t PrintMode = 1;
std::int16_t PrintDpiX = 600;
std::int16_t PrintDpiY = 600;
std::uint8_t FreezeScaling;

// A function-local static is built on first use, so callers in other translation units get a
// constructed object whatever the static initialisation order.
GraphDefsWindowHooks& GraphDefsHooks() {
  static GraphDefsWindowHooks hooks;
  return hooks;
}

// --- Little-endian field codec ------------------------------------------------

namespace {

// Writes with no bounds check: the caller must supply room for everything written, as
// EncodeGraphDefs does with its 1570-byte image.
class Writer {
 public:
  explicit Writer(std::uint8_t* p) : p_(p) {}
  void U8(std::uint8_t v) { *p_++ = v; }
  void I8(std::int8_t v) { *p_++ = static_cast<std::uint8_t>(v); }
  // Going through uint16_t writes the two's-complement bytes, for example -1 as 0xFF 0xFF.
  void I16(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    *p_++ = static_cast<std::uint8_t>(u);
    *p_++ = static_cast<std::uint8_t>(u >> 8);
  }
  void U32(std::uint32_t u) {
    for (int i = 0; i < 4; ++i) *p_++ = static_cast<std::uint8_t>(u >> (8 * i));
  }
  void U64(std::uint64_t u) {
    for (int i = 0; i < 8; ++i) *p_++ = static_cast<std::uint8_t>(u >> (8 * i));
  }
  // bit_cast keeps the exact bit pattern, including NaN payloads and -0.0, so a float survives a
  // round trip byte for byte.
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
  template <std::size_t N>
  void Str(const ShortString<N>& s) {
    U8(s.Length);
    std::memcpy(p_, s.Chars.data(), N);
    p_ += N;
  }

 private:
  std::uint8_t* p_;
};

// Mirrors Writer with no bounds check; DecodeGrdFile confirms the size before any Reader is
// created.
class Reader {
 public:
  explicit Reader(const std::uint8_t* p) : p_(p) {}
  std::uint8_t U8() { return *p_++; }
  std::int8_t I8() { return static_cast<std::int8_t>(*p_++); }
  std::int16_t I16() {
    // Example: bytes 0xFE 0xFF give 0xFFFE, which reads back as -2.
    const std::uint16_t u = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return static_cast<std::int16_t>(u);
  }
  std::uint32_t U32() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return u;
  }
  std::uint64_t U64() {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    return u;
  }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  template <std::size_t N>
  void Str(ShortString<N>& s) {
    // Length is stored as read, even above N; ShortString::Str caps it on use and
    // SanitizeGraphDefs clamps it later.
    s.Length = U8();
    std::memcpy(s.Chars.data(), p_, N);
    p_ += N;
  }

 private:
  const std::uint8_t* p_;
};

// This field order and these widths are the file layout, 122 bytes per axis; PutAxis and GetAxis
// must list the same fields in the same order.
void PutAxis(Writer& w, const AxisAttr& a) {
  w.F64(a.AxisMin);
  w.F64(a.AxisMax);
  w.F64(a.UnitsPerTick);
  w.F32(a.TickLength);
  w.F32(a.NominalTicks);
  w.F32(a.TickIntervals);
  w.U8(a.Logarithmic);
  w.U8(a.MinUser);
  w.U8(a.MaxUser);
  w.U8(a.ClosedBox);
  w.U8(a.GridLines);
  w.U8(a.TicksInside);
  w.U8(a.NumbersSuppressed);
  w.U8(a.DecadesOnly);
  w.U8(a.TenToPower);
  w.U8(a.NumbersVertical);
  w.U8(a.ManualScaling);
  w.I8(a.NumberFontCode);
  w.U8(a.NumberingInterval);
  w.U8(a.DecimalPlaces);
  w.U8(a.NumberingStartDelay);
  w.U8(a.AxisLineCode);
  w.U8(a.LabelMode);
  w.I8(a.LabelFontCode);
  w.Str(a.AxisLabel);
}

void GetAxis(Reader& r, AxisAttr& a) {
  a.AxisMin = r.F64();
  a.AxisMax = r.F64();
  a.UnitsPerTick = r.F64();
  a.TickLength = r.F32();
  a.NominalTicks = r.F32();
  a.TickIntervals = r.F32();
  a.Logarithmic = r.U8();
  a.MinUser = r.U8();
  a.MaxUser = r.U8();
  a.ClosedBox = r.U8();
  a.GridLines = r.U8();
  a.TicksInside = r.U8();
  a.NumbersSuppressed = r.U8();
  a.DecadesOnly = r.U8();
  a.TenToPower = r.U8();
  a.NumbersVertical = r.U8();
  a.ManualScaling = r.U8();
  a.NumberFontCode = r.I8();
  a.NumberingInterval = r.U8();
  a.DecimalPlaces = r.U8();
  a.NumberingStartDelay = r.U8();
  a.AxisLineCode = r.U8();
  a.LabelMode = r.U8();
  a.LabelFontCode = r.I8();
  r.Str(a.AxisLabel);
}

// The part that every GRD form holds, 734 bytes; the order here must match GetOlderPart.
void PutOlderPart(Writer& w, const GraphDefsRecord& d) {
  w.U8(d.CurveCount);
  w.U8(d.OptionFlags);
  PutAxis(w, d.XAxis);
  PutAxis(w, d.YAxis);
  // All 32 curves are written whatever CurveCount is, so the record keeps its fixed size.
  for (const CurveDef& c : d.Curves) {
    w.I16(c.XColumn);
    w.I16(c.YColumn);
    w.I16(c.FirstIndex);
    w.I16(c.LastIndex);
    w.U8(c.CurveType);
    w.U8(c.PointShape);
    w.I8(c.SizeCode);
    w.U8(c.BarCurve);
  }
  w.F64(d.GraphPosAX);
  w.F64(d.GraphPosAY);
  w.F64(d.GraphPosBX);
  w.F64(d.GraphPosBY);
  w.U8(d.EqualScale);
  w.U8(d.TitleMode);
  w.U8(d.Orientation);
  w.I8(d.TitleFontCode);
  w.Str(d.Title);
}

void GetOlderPart(Reader& r, GraphDefsRecord& d) {
  d.CurveCount = r.U8();
  d.OptionFlags = r.U8();
  GetAxis(r, d.XAxis);
  GetAxis(r, d.YAxis);
  for (CurveDef& c : d.Curves) {
    c.XColumn = r.I16();
    c.YColumn = r.I16();
    c.FirstIndex = r.I16();
    c.LastIndex = r.I16();
    c.CurveType = r.U8();
    c.PointShape = r.U8();
    c.SizeCode = r.I8();
    c.BarCurve = r.U8();
  }
  d.GraphPosAX = r.F64();
  d.GraphPosAY = r.F64();
  d.GraphPosBX = r.F64();
  d.GraphPosBY = r.F64();
  d.EqualScale = r.U8();
  d.TitleMode = r.U8();
  d.Orientation = r.U8();
  d.TitleFontCode = r.I8();
  r.Str(d.Title);
}

}  // namespace

GraphDefsImage EncodeGraphDefs(const GraphDefsRecord& defs) {
  // Zero-initialised, so any byte that no field writes stays zero and the image is deterministic.
  GraphDefsImage image{};
  Writer w(image.data());
  PutOlderPart(w, defs);
  for (const WinFontSlot& s : defs.FontSlots) {
    w.Str(s.FontName);
    w.U8(s.PointSize);
    w.U8(s.FontStyle);
  }
  return image;
}

// Leaves the font slots of `into` untouched; this is how the 734-byte forms keep the current
// slots.
void DecodeOlderGraphDefs(const std::uint8_t* bytes, GraphDefsRecord& into) {
  Reader r(bytes);
  GetOlderPart(r, into);
}

GraphDefsRecord DecodeGraphDefs(const std::uint8_t* bytes) {
  GraphDefsRecord d;
  Reader r(bytes);
  GetOlderPart(r, d);
  for (WinFontSlot& s : d.FontSlots) {
    r.Str(s.FontName);
    s.PointSize = r.U8();
    s.FontStyle = r.U8();
  }
  return d;
}

// --- Reset and change test ------------------------------------------------------

void InitGraphDefs() {
  // A fresh record: the defaults, and every byte that no field gives a value zero.
  GraphDefs = GraphDefsRecord{};
  // Equal copies, so GraphDefsChanged is false right after initialisation.
  SavedGraphDefs = GraphDefs;
}

void ResetGraphDefsForTests() {
  GraphDefs = SavedGraphDefs = GraphDefsRecord{};
  CurveFlags = {};
  DecimalComma = MmUnits = 0;
  GRDFileName.clear();
  PrintMode = 1;
  PrintDpiX = PrintDpiY = 600;
  FreezeScaling = 0;
  GraphDefsHooks() = {};
}

// Compares the encoded images rather than the fields, so string bytes beyond Length count as a
// change, and floats compare by bits: 0.0 and -0.0 differ, and a NaN equals itself.
bool GraphDefsChanged() { return EncodeGraphDefs(GraphDefs) != EncodeGraphDefs(SavedGraphDefs); }

bool IsValidFontCode(int code) { return IsStrokeFontCode(code) || IsWindowsFontCode(code); }

std::string GraphDefsCaption(const std::filesystem::path& name) {
  return "Current Graph Definitions -- " + ShownPath(name);
}

// --- Curve validation --------------------------------------------------------------

bool SeriesCoversRange(const ColumnRecord& record, int first, int last) {
  const SeriesHeader* h = record.Header.get();
  // An unlinked column, a missing header or a series with no values (FirstSlot below 0) covers
  // nothing.
  if (!record.StoreLink || !h || h->FirstSlot < 0) return false;
  // Example: BaseIndex 0, FirstSlot 3 and HighestIndex 20 accept 3..20 but reject 2..20.
  return first >= h->BaseIndex + h->FirstSlot && last <= h->HighestIndex;
}

void ValidateCurve(int n) {
  // An out-of-range curve number is ignored and leaves its flags as they were.
  if (n < 1 || n > kMaxCurves) return;
  CurveDef& curve = GraphDefs.Curve(n);
  const int y = curve.YColumn;
  // A Y column outside the table counts as undefined rather than being indexed.
  const ColumnRecord* yRecord = (y >= 0 && y < kColumnCount) ? &ColumnTable[static_cast<std::size_t>(y)] : nullptr;
  const bool yDefined = yRecord && yRecord->StoreLink;
  // The X series comes from the Y column's link and not from curve.XColumn, which is then
  // rewritten to that column's index.
  const ColumnRecord* xRecord = yDefined ? yRecord->XSeries : nullptr;
  const bool xDefined = xRecord && xRecord->StoreLink;
  if (xDefined) curve.XColumn = static_cast<std::int16_t>(ColumnIndexOf(*xRecord));
  // Stays true when X is undefined, so the range flag only tests something when both series exist.
  bool rangeOk = true;
  if (xDefined)
    rangeOk = SeriesCoversRange(*xRecord, curve.FirstIndex, curve.LastIndex) &&
              SeriesCoversRange(*yRecord, curve.FirstIndex, curve.LastIndex);
  CurveFlags.CurveYDefined[static_cast<std::size_t>(n - 1)] = yDefined;
  CurveFlags.CurveXDefined[static_cast<std::size_t>(n - 1)] = xDefined;
  CurveFlags.CurveRangeOK[static_cast<std::size_t>(n - 1)] = rangeOk;
}

void ValidateAllCurves() {
  // A CurveCount above 32 is capped here, so a bad count cannot index past the flag arrays.
  const int count = std::min<int>(GraphDefs.CurveCount, kMaxCurves);
  for (int n = 1; n <= count; ++n) ValidateCurve(n);
}

// --- Sanitising a decoded record ----------------------------------------------------

namespace {

// These texts serve as dialog messages and also as keys: SanitizeAxis matches AxisAttrProblem's
// result against them, so their wording must stay in step.
constexpr const char* kLogLimitsMessage = "Log axis limits must be above 0";
constexpr const char* kCaptionUnitsPerTick = "GraphUnits / tick =";
constexpr const char* kCaptionTickIntervals = "TickIntervals / axis=";
constexpr const char* kCaptionNumberingInterval = "Tick numbering interval=";
constexpr const char* kCaptionDecimalPlaces = "Decimal places            =";
constexpr const char* kCaptionStartDelay = "Numbering start delay  =";
constexpr const char* kCaptionNominalTicks = "Nominal number of ticks";
constexpr const char* kCaptionTickLength = "Tick length";

// The tick list holds this many ticks.
constexpr double kMaxTicks = 324;

std::string RangeMessage(const char* caption) { return std::string("Value out of range: ") + caption; }

}  // namespace

// Widens the fields to double, long long and bool so that record values and dialog input go
// through the same checks.
AxisValues AxisValuesOf(const AxisAttr& a) {
  AxisValues v;
  v.AxisMin = a.AxisMin;
  v.AxisMax = a.AxisMax;
  v.UnitsPerTick = a.UnitsPerTick;
  v.TickLength = a.TickLength;
  v.NominalTicks = a.NominalTicks;
  v.TickIntervals = a.TickIntervals;
  v.NumberingInterval = a.NumberingInterval;
  v.DecimalPlaces = a.DecimalPlaces;
  v.NumberingStartDelay = a.NumberingStartDelay;
  v.Logarithmic = a.Logarithmic != 0;
  v.MinUser = a.MinUser != 0;
  v.MaxUser = a.MaxUser != 0;
  v.ManualScaling = a.ManualScaling != 0;
  return v;
}

// Returns only the first failing check, in this order; SanitizeAxis repairs one field per round.
// Each range test is written as !(in range), so a NaN fails it.
std::string AxisAttrProblem(const AxisValues& v) {
  if (!(v.NominalTicks > 0 && v.NominalTicks <= kMaxTicks)) return RangeMessage(kCaptionNominalTicks);
  if (!(v.TickIntervals > 0 && v.TickIntervals <= kMaxTicks)) return RangeMessage(kCaptionTickIntervals);
  if (!std::isfinite(v.UnitsPerTick) || v.UnitsPerTick == 0) return RangeMessage(kCaptionUnitsPerTick);
  if (v.ManualScaling) {
    // Checks that the manual span survives rounding. Example: AxisMin 1e17 with UnitsPerTick 0.1
    // and 10 intervals gives 1e17 + 1, which rounds back to 1e17 and is rejected.
    const double end = v.AxisMin + v.UnitsPerTick * v.TickIntervals;
    if (!std::isfinite(end) || end == v.AxisMin) return RangeMessage(kCaptionUnitsPerTick);
  }
  // Applies only to user-set limits, and only when manual scaling is off.
  if (v.Logarithmic && !v.ManualScaling && ((v.MinUser && !(v.AxisMin > 0)) || (v.MaxUser && !(v.AxisMax > 0))))
    return kLogLimitsMessage;
  if (!(v.TickLength >= 0 && v.TickLength <= 10)) return RangeMessage(kCaptionTickLength);
  // A record byte cannot exceed 255, so the upper bounds here only catch dialog input.
  if (v.NumberingInterval < 1 || v.NumberingInterval > 255) return RangeMessage(kCaptionNumberingInterval);
  if (v.DecimalPlaces < 0 || v.DecimalPlaces > 20) return RangeMessage(kCaptionDecimalPlaces);
  if (v.NumberingStartDelay < 0 || v.NumberingStartDelay > 255) return RangeMessage(kCaptionStartDelay);
  return {};
}

namespace {

template <std::size_t N>
void ClampLength(ShortString<N>& s, bool& clamped) {
  // A length byte read from a file can exceed the capacity; it is cut to N.
  if (s.Length > N) {
    s.Length = static_cast<std::uint8_t>(N);
    clamped = true;
  }
}

void FixFontCode(std::int8_t& code, bool& clamped) {
  if (!IsValidFontCode(code)) {
    // 3 is the default font code for numbers, labels and the title.
    code = 3;
    clamped = true;
  }
}

template <typename T>
void ClampInto(T& value, int lo, int hi, bool& clamped) {
  // Compared as int, which holds every value of the small integer types passed here.
  const int v = value;
  const int c = std::clamp(v, lo, hi);
  if (c != v) {
    value = static_cast<T>(c);
    clamped = true;
  }
}

// SanitizeGraphDefs rejects the whole record when any of these is not finite, rather than
// repairing it.
bool AxisNumbersFinite(const AxisAttr& a) {
  return std::isfinite(a.AxisMin) && std::isfinite(a.AxisMax) && std::isfinite(a.UnitsPerTick) &&
         std::isfinite(a.TickLength) && std::isfinite(a.NominalTicks) &&
         std::isfinite(a.TickIntervals);
}

void SanitizeAxis(AxisAttr& a, bool& clamped) {
  FixFontCode(a.NumberFontCode, clamped);
  FixFontCode(a.LabelFontCode, clamped);
  ClampInto(a.AxisLineCode, 0, 4, clamped);
  // Each value the plotter cannot use goes back to its default, until none is left.
  const AxisAttr defaults;
  // Each round resets the field named by the first problem; the cap of 12 rounds ends the loop
  // even if a fix fails to clear its problem.
  for (int round = 0; round < 12; ++round) {
    const std::string problem = AxisAttrProblem(AxisValuesOf(a));
    if (problem.empty()) break;
    clamped = true;
    if (problem == kLogLimitsMessage) {
      a.MinUser = 0;
      a.MaxUser = 0;
    } else if (problem == RangeMessage(kCaptionNominalTicks)) {
      a.NominalTicks = defaults.NominalTicks;
    } else if (problem == RangeMessage(kCaptionTickIntervals)) {
      a.TickIntervals = defaults.TickIntervals;
    } else if (problem == RangeMessage(kCaptionUnitsPerTick)) {
      // The first time, UnitsPerTick and TickIntervals go back to their defaults. If the value is
      // already the default and still fails, only the manual span can be at fault (as with AxisMin
      // 1e17), so manual scaling is turned off.
      if (a.UnitsPerTick != defaults.UnitsPerTick) {
        a.UnitsPerTick = defaults.UnitsPerTick;
        a.TickIntervals = defaults.TickIntervals;
      } else {
        a.ManualScaling = 0;  // the limit itself is too large for a span
      }
    } else if (problem == RangeMessage(kCaptionTickLength)) {
      a.TickLength = defaults.TickLength;
    } else if (problem == RangeMessage(kCaptionNumberingInterval)) {
      a.NumberingInterval = defaults.NumberingInterval;
    } else if (problem == RangeMessage(kCaptionDecimalPlaces)) {
      a.DecimalPlaces = defaults.DecimalPlaces;
    } else {
      a.NumberingStartDelay = defaults.NumberingStartDelay;
    }
  }
  ClampLength(a.AxisLabel, clamped);
}

// The page's extent along x and y for an orientation (inches).
void ClampToPage(double& value, double high, bool& clamped) {
  // Example: a landscape page allows x up to 10 inches, so 12.5 becomes 10 and a negative value
  // becomes 0.
  const double c = std::clamp(value, 0.0, high);
  if (c != value) {
    value = c;
    clamped = true;
  }
}

}  // namespace

bool SanitizeGraphDefs(GraphDefsRecord& d, bool& clamped) {
  clamped = false;
  // Too many curves cannot be clamped into meaning, so the record is rejected.
  if (d.CurveCount > kMaxCurves) return false;
  if (!AxisNumbersFinite(d.XAxis) || !AxisNumbersFinite(d.YAxis)) return false;
  if (!std::isfinite(d.GraphPosAX) || !std::isfinite(d.GraphPosAY) ||
      !std::isfinite(d.GraphPosBX) || !std::isfinite(d.GraphPosBY))
    return false;
  SanitizeAxis(d.XAxis, clamped);
  SanitizeAxis(d.YAxis, clamped);
  // All 32 curves: one beyond the count can be brought into use by a later edit.
  for (CurveDef& c : d.Curves) {
    // Negative columns already mean none; only those at or past the table's end are replaced.
    for (std::int16_t* column : {&c.XColumn, &c.YColumn})
      if (*column >= kColumnCount) {
        *column = -1;  // no column to stand in for it: none
        clamped = true;
      }
    if (c.CurveType > CurveTypeDots) {
      c.CurveType = CurveTypeLine;
      clamped = true;
    }
    // The valid size range depends on the curve type, so the type is corrected first.
    if (c.CurveType == CurveTypePoints || c.CurveType == CurveTypeConnectedPoints)
      ClampInto(c.SizeCode, -2, 9, clamped);
    else
      ClampInto(c.SizeCode, 0, 4, clamped);
    // 0 means no partner; any value 0..32 is allowed.
    if (c.BarCurve > kMaxCurves) {
      c.BarCurve = 0;
      clamped = true;
    }
    if (c.PointShape > 11) {  // the symbol tables have twelve entries
      c.PointShape = 4;
      clamped = true;
    }
  }
  // The cursors are placed on the stored position: it must lie on the page.
  const bool landscape = d.Orientation == 1;
  // Landscape swaps the page extents: x up to 10 inches and y up to 8, against 8 and 10 in
  // portrait.
  ClampToPage(d.GraphPosAX, landscape ? 10 : 8, clamped);
  ClampToPage(d.GraphPosBX, landscape ? 10 : 8, clamped);
  ClampToPage(d.GraphPosAY, landscape ? 8 : 10, clamped);
  ClampToPage(d.GraphPosBY, landscape ? 8 : 10, clamped);
  FixFontCode(d.TitleFontCode, clamped);
  ClampLength(d.Title, clamped);
  // Only the name length is clamped; PointSize and FontStyle pass as read.
  for (WinFontSlot& slot : d.FontSlots) ClampLength(slot.FontName, clamped);
  return true;
}

// --- GRD files -------------------------------------------------------------------------

namespace {

// A headerless file starts with CurveCount, so any first byte outside 241..244 is taken as a
// headerless record.
constexpr std::uint8_t kTagCurrent = 244;
constexpr std::uint8_t kTagPrevious = 243;
constexpr std::uint8_t kTagOlder242 = 242;
constexpr std::uint8_t kTagOlder241 = 241;
// A 6-byte header (tag, print mode byte, two dpi words) before the image: 1576 bytes. The previous
// form has 2 + 1570, and the older forms 2 + 734.
constexpr std::size_t kCurrentFileSize = 6 + kGraphDefsSize;
constexpr std::size_t kPreviousFileSize = 2 + kGraphDefsSize;
constexpr std::size_t kOlderFileSize = 2 + kOlderGraphDefsSize;

std::int16_t GetI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void PutI16(std::string& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

// The forms whose manual scaling gets a warning after loading.
bool OlderManualScalingForm(GrdForm form) {
  return form == GrdForm::Headerless || form == GrdForm::Older241;
}

}  // namespace

GrdDecodeResult DecodeGrdFile(std::string_view bytes, const GraphDefsRecord& current) {
  GrdDecodeResult r;
  // Starts from `current`, so failure results and 734-byte forms carry the current values, such as
  // the font slots.
  r.Defs = current;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size == 0) {
    r.Outcome = GrdDecodeResult::Status::TooShort;
    return r;
  }
  std::size_t need = 0;
  switch (p[0]) {
    case kTagCurrent: r.Form = GrdForm::Current; need = kCurrentFileSize; break;
    case kTagPrevious: r.Form = GrdForm::Previous; need = kPreviousFileSize; break;
    case kTagOlder242: r.Form = GrdForm::Older242; need = kOlderFileSize; break;
    case kTagOlder241: r.Form = GrdForm::Older241; need = kOlderFileSize; break;
    default: r.Form = GrdForm::Headerless; need = kOlderGraphDefsSize; break;
  }
  // The whole form must be there before anything is taken from it.
  if (size < need) {
    r.Outcome = GrdDecodeResult::Status::TooShort;
    return r;
  }
  switch (r.Form) {
    case GrdForm::Current:
      r.HasPrintMode = r.HasDpi = true;
      // A zero byte 1 means print mode 1 (Windows printing); any other value means 0 (PCL raster).
      r.PrintMode = p[1] == 0 ? 1 : 0;
      r.PrintDpiX = GetI16(p + 2);
      r.PrintDpiY = GetI16(p + 4);
      r.Defs = DecodeGraphDefs(p + 6);
      break;
    case GrdForm::Previous:
      r.HasPrintMode = true;
      r.PrintMode = p[1] == 0 ? 1 : 0;
      r.Defs = DecodeGraphDefs(p + 2);
      break;
    case GrdForm::Older242:
    case GrdForm::Older241:
      // The two header bytes are skipped; these forms have no print settings.
      DecodeOlderGraphDefs(p + 2, r.Defs);
      break;
    case GrdForm::Headerless:
      DecodeOlderGraphDefs(p, r.Defs);
      break;
  }
  if (r.Form == GrdForm::Headerless) {
    // Headerless files numbered the curve types without the intermittent line:
    // old 0, 1, 2, 3, 4 are 0, 1, 3, 4, 5. Converted first, so that the size
    // code is checked against the type it belongs to.
    const int count = std::min<int>(r.Defs.CurveCount, kMaxCurves);
    for (int n = 1; n <= count; ++n) {
      CurveDef& c = r.Defs.Curve(n);
      // Example: old 2 (points) becomes 3 and old 4 becomes 5, while 0 and 1 stay. 255 is excluded
      // so it cannot wrap to 0, and only curves up to the count are converted.
      if (c.CurveType >= 2 && c.CurveType < 255) ++c.CurveType;
    }
  }
  // Runs after the renumbering, so size codes are checked against the converted types.
  if (!SanitizeGraphDefs(r.Defs, r.Clamped)) {
    r.Outcome = GrdDecodeResult::Status::Damaged;
    return r;
  }
  if (r.HasDpi) {
    // The printed page size is computed from these.
    if (r.PrintDpiX <= 0) { r.PrintDpiX = 600; r.Clamped = true; }
    if (r.PrintDpiY <= 0) { r.PrintDpiY = 600; r.Clamped = true; }
  }
  return r;
}

std::string EncodeGrdFile(const GraphDefsRecord& defs, std::uint8_t printMode, std::int16_t dpiX,
                          std::int16_t dpiY) {
  std::string out;
  out.reserve(kCurrentFileSize);
  // Writes the tag and print-mode byte as one word: 244 is F4 00, which reads back as tag 244 and
  // mode 1; 500 is F4 01, which reads back as tag 244 and mode 0.
  PutI16(out, printMode == 1 ? 244 : 500);
  PutI16(out, dpiX);
  PutI16(out, dpiY);
  const GraphDefsImage image = EncodeGraphDefs(defs);
  out.append(reinterpret_cast<const char*>(image.data()), image.size());
  return out;
}

namespace {

void PaintCurveList() {
  // Each hook is tested before the call, so headless runs with unset hooks do nothing here.
  if (GraphDefsHooks().PaintCurveList) GraphDefsHooks().PaintCurveList();
}

void ShowDefinitionsName(const std::filesystem::path& name) {
  GRDFileName = name;
  if (GraphDefsHooks().SetCaption) GraphDefsHooks().SetCaption(GraphDefsCaption(name));
}

}  // namespace

namespace {

// `path` is `name` as the file system has it; `regular`: a regular file was
// just found there.
void LoadGRDFrom(const std::filesystem::path& name, const std::filesystem::path& path, bool atStartUp,
                 bool regular = false) {
  // The whole file is read and checked before anything is changed, so a short or
  // damaged file never leaves half a definition behind.
  // Only as many bytes as the longest form needs: nothing after them is used, so a
  // large file of another kind is never read whole.
  FileProblem problem;
  // At most 1576 bytes are read, the size of the longest form.
  const std::optional<std::string> bytes = ReadFileStart(path, kCurrentFileSize, &problem, regular);
  if (!bytes) {
    // Nothing has been changed; the curve list is repainted and a message is shown only outside
    // start-up.
    ErrorFlag = true;
    PaintCurveList();
    if (!atStartUp) {
      ReportWarning("Cannot open GRD file " + ShownPath(name));
      LogFileProblem(problem);
    }
    return;
  }
  // Decoded against the live record, so 734-byte forms keep the current font slots.
  const GrdDecodeResult r = DecodeGrdFile(*bytes, GraphDefs);
  if (r.Outcome != GrdDecodeResult::Status::Ok) {
    ErrorFlag = true;
    const bool tooShort = r.Outcome == GrdDecodeResult::Status::TooShort;
    const std::string what = tooShort ? "GRD file is too short" : "Not a GRD file or damaged";
    // At start-up the user gave no name, so the file name prefixes the message.
    const std::string prefix = atStartUp ? ShownPath(path.filename()) + ": " : std::string();
    ReportWarning(prefix + what + "--definitions not changed");
    if (atStartUp) LogFileProblem({what, path});
    return;
  }

  // The commit point: every check has passed before GraphDefs is replaced.
  GraphDefs = r.Defs;
  if (r.HasPrintMode) PrintMode = r.PrintMode;
  if (r.HasDpi) {
    PrintDpiX = r.PrintDpiX;
    PrintDpiY = r.PrintDpiY;
  }
  // Shows the resolved path, not the name as the user typed it.
  ShowDefinitionsName(path);
  // Validation may rewrite X columns from the worksheet's links; doing it before
  // the snapshot keeps a fresh load from counting as changed.
  ValidateAllCurves();
  SavedGraphDefs = GraphDefs;
  if (r.Clamped) ReportWarning("GRD file values out of range were corrected");
  // Manual scaling from the headerless and 241 forms is flagged for the user to fix.
  if (OlderManualScalingForm(r.Form) &&
      (GraphDefs.XAxis.ManualScaling || GraphDefs.YAxis.ManualScaling))
    CurrentUi().ShowMessage("Fix the manual scaling--it's old format", "WARNING");
  // Mirrors bits 0 and 1 of OptionFlags into the globals.
  DecimalComma = GraphDefs.OptionFlags & 1;
  MmUnits = (GraphDefs.OptionFlags >> 1) & 1;
  ResetCursorSteps();
  SnapCursorsToGrid();
  PaintCurveList();
  // Cleared last, after every step of the load has run.
  ErrorFlag = false;
}

}  // namespace

void LoadGRD(const std::filesystem::path& name, bool atStartUp) {
  LoadGRDFrom(name, ResolveCaseInsensitive(name), atStartUp);
}

void SaveGRD(const std::filesystem::path& name) {
  const std::filesystem::path path = ResolveCaseInsensitive(name);
  // Always written in the current 244 form, whatever form was loaded.
  const std::string bytes = EncodeGrdFile(GraphDefs, PrintMode, PrintDpiX, PrintDpiY);
  // Through a temporary file: a failed write leaves the old file whole.
  FileProblem problem;
  // On failure SavedGraphDefs and GRDFileName are left alone, so the definitions still count as
  // changed.
  if (!WriteFileAtomically(path, bytes, &problem)) {
    ErrorFlag = true;
    ReportWarning("File error");
    LogFileProblem(problem);
    return;
  }
  ErrorFlag = false;
  // The snapshot after a successful write makes GraphDefsChanged false.
  SavedGraphDefs = GraphDefs;
  ShowDefinitionsName(path);
}

void LoadStartupGRD() {
  // The executable's folder is known from the start, whichever window asks first.
  std::filesystem::path folder = ExePath.empty() ? ExecutableFolder() : ExePath.parent_path();
  // Named on a case-insensitive system: any case of "StartUp.GRD" will do.
  bool regular = false;
  const std::filesystem::path path = ResolveCaseInsensitive(folder / "StartUp.GRD", &regular);
  // Loads only when a regular file was found; the resolved path serves as the name and atStartUp
  // is true.
  if (regular) LoadGRDFrom(path, path, true, true);
}

}  // namespace zk
