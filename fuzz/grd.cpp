// GRD reader: any bytes either are refused or give a record whose counts,
// columns, codes and strings are in range, and which survives its own round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"

using namespace zk;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const GraphDefsRecord current;
  const GrdDecodeResult r = DecodeGrdFile(bytes, current);
  if (r.Outcome != GrdDecodeResult::Status::Ok) return 0;
  const GraphDefsRecord& d = r.Defs;
  Check(d.CurveCount <= kMaxCurves);
  for (const AxisAttr* a : {&d.XAxis, &d.YAxis}) {
    Check(IsValidFontCode(a->NumberFontCode) && IsValidFontCode(a->LabelFontCode));
    Check(IsValidLineCode(a->AxisLineCode) && a->NominalTicks > 0);
    Check(a->AxisLabel.Length <= 67);
  }
  for (const CurveDef& c : d.Curves) {
    Check(c.XColumn < 510 && c.YColumn < 510 && c.CurveType <= 5 && c.BarCurve <= kMaxCurves);
    const bool points = c.CurveType == 3 || c.CurveType == 4;
    Check(points ? IsValidPointSizeCode(c.SizeCode) : IsValidLineCode(c.SizeCode));
  }
  Check(IsValidFontCode(d.TitleFontCode) && d.Title.Length <= 67);
  for (const WinFontSlot& s : d.FontSlots) Check(s.FontName.Length <= 35);
  if (r.HasDpi) Check(r.PrintDpiX > 0 && r.PrintDpiY > 0);

  // What a load commits and a save writes reads back unchanged.
  const std::string file = EncodeGrdFile(d, r.PrintMode, r.PrintDpiX, r.PrintDpiY);
  const GrdDecodeResult again = DecodeGrdFile(file, current);
  Check(again.Outcome == GrdDecodeResult::Status::Ok && !again.Clamped);
  Check(EncodeGraphDefs(again.Defs) == EncodeGraphDefs(d));
  return 0;
}
