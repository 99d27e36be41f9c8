#include "graphics/graph_defs.h"

#include <bit>
#include <cstring>

#include "platform/file_services.h"

namespace zk {

GraphDefsRecord GraphDefs;
GraphDefsRecord SavedGraphDefs;
CurveFlagsTable CurveFlags;
std::uint8_t DecimalComma;
std::uint8_t MmUnits;
std::filesystem::path GRDFileName;
std::uint8_t PrintMode = 1;
std::int16_t PrintDpiX = 600;
std::int16_t PrintDpiY = 600;
std::uint8_t FreezeScaling;

GraphDefsWindowHooks& GraphDefsHooks() {
  static GraphDefsWindowHooks hooks;
  return hooks;
}

// --- Little-endian field codec ------------------------------------------------

namespace {

class Writer {
 public:
  explicit Writer(std::uint8_t* p) : p_(p) {}
  void U8(std::uint8_t v) { *p_++ = v; }
  void I8(std::int8_t v) { *p_++ = static_cast<std::uint8_t>(v); }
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

class Reader {
 public:
  explicit Reader(const std::uint8_t* p) : p_(p) {}
  std::uint8_t U8() { return *p_++; }
  std::int8_t I8() { return static_cast<std::int8_t>(*p_++); }
  std::int16_t I16() {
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
    s.Length = U8();
    std::memcpy(s.Chars.data(), p_, N);
    p_ += N;
  }

 private:
  const std::uint8_t* p_;
};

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

void PutOlderPart(Writer& w, const GraphDefsRecord& d) {
  w.U8(d.CurveCount);
  w.U8(d.OptionFlags);
  PutAxis(w, d.XAxis);
  PutAxis(w, d.YAxis);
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
  SavedGraphDefs = GraphDefs;
}

bool GraphDefsChanged() { return EncodeGraphDefs(GraphDefs) != EncodeGraphDefs(SavedGraphDefs); }

bool IsValidFontCode(int code) { return (code >= -2 && code <= 9) || (code >= 101 && code <= 122); }

std::string GraphDefsCaption(const std::filesystem::path& name) {
  return "Current Graph Definitions -- " + NameFromPath(name);
}

}  // namespace zk
