/*
 * Implements the graph-definition dialogs as plain models. FormActivate fills every control field
 * from a stored record or from globals. Click handlers update the dependent fields, and
 * Button1Click checks the fields and builds the result, returning false to keep the dialog open.
 * Each Execute/Edit/Select routine builds a fresh model, activates it, runs it through
 * CurrentUi().RunDialog and writes back only on OK. The axis and graph models snapshot their shown
 * texts and choices after activation, so any field the user left as shown keeps its exact stored
 * value rather than the reparsed text. Titles and labels move between stored control characters
 * and an editable caret notation.
 */
#include "graphics/graph_dialogs.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "data/number_format.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "graphics/drawing_state.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace zk {

namespace {

// Capacity of a stored title or label; its caret form can take up to twice as many characters.
constexpr std::size_t kTitleCapacity = 67;

void Message(std::string_view text) { CurrentUi().ShowMessage(text); }

// Only spaces and tabs are stripped, from both ends; an all-blank text becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Pads on the left only, e.g. RightAligned(42, 5) gives "   42"; a number longer than width is
// returned whole, not cut.
std::string RightAligned(long long value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Null both for a column outside 0..kColumnCount-1 and for a column with no StoreLink, so callers
// need one test.
const ColumnRecord* SeriesOf(int column) {
  if (column < 0 || column >= kColumnCount) return nullptr;
  const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(column)];
  return r.StoreLink ? &r : nullptr;
}

}  // namespace

// --- Caret notation --------------------------------------------------------------------

std::string CaretToControlChars(std::string_view text) {
  // The edit holds the whole caret form of a stored text: twice its capacity.
  if (text.size() > 2 * kTitleCapacity) text = text.substr(0, 2 * kTitleCapacity);
  std::string out;
  out.reserve(text.size());
  // Stops once the output reaches the capacity, so any further input is dropped.
  for (std::size_t i = 0; i < text.size() && out.size() < kTitleCapacity; ++i) {
    // A caret with a following character consumes both, e.g. "^m" upper-cases to 'M' (77) and
    // yields 77 - 64 = 13.
    if (text[i] == '^' && i + 1 < text.size()) {
      const char c = text[++i];
      if (c == '^')
        out.push_back('^');
      else
        out.push_back(static_cast<char>(static_cast<unsigned char>(UpCaseAscii(c)) - 64));
    } else {
      out.push_back(text[i]);  // a caret at the end stays a caret
    }
  }
  return out;
}

std::string ControlCharsToCaret(std::string_view text) {
  // Cut to capacity before expanding, so the caret form is at most twice the capacity.
  if (text.size() > kTitleCapacity) text = text.substr(0, kTitleCapacity);
  std::string out;
  out.reserve(2 * text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Inverse of CaretToControlChars, e.g. code 13 becomes '^' then 13 + 64 = 'M'.
    if (c < 32) {
      out.push_back('^');
      out.push_back(static_cast<char>(c + 64));
    } else if (ch == '^') {
      out.append("^^");
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// --- Input rules -------------------------------------------------------------------------

std::optional<double> ReadNumberField(std::string_view text) {
  text = TrimBlanks(text);
  // A field left blank counts as unreadable, not as zero.
  if (text.empty()) return std::nullopt;
  std::optional<double> v = ParseNumber(text);
  // Infinities and NaN are refused, so callers never store a non-finite value.
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<long long> ReadWholeField(std::string_view text) {
  text = TrimBlanks(text);
  // std::from_chars takes a minus sign but not a plus, so one leading plus is removed here; "+"
  // alone then becomes empty and is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed ("12a" fails), and an out-of-range value reports an error
  // code, so overflow gives nullopt.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string CurveColumnLetters(int column) { return column < 0 ? std::string("**") : ColumnLetters(column); }

// --- Curve range of points ---------------------------------------------------------------

std::int16_t CurveRangeFrom = 1;
// With From 1 and To 0, From exceeds To, so the first activation always falls back to the whole
// common range.
std::int16_t CurveRangeTo = 0;
std::int16_t CommonRangeLow = 0;
std::int16_t CommonRangeHigh = 0;

void TRngDlg::FormActivate(int xColumn, int xLow, int xHigh, int yColumn, int yLow, int yHigh) {
  // The common range is the overlap of both series, e.g. X 1..50 and Y 5..40 give 5..40. Without
  // an overlap Low exceeds High, and Button1Click then refuses every entry.
  CommonRangeLow = static_cast<std::int16_t>(std::max(xLow, yLow));
  CommonRangeHigh = static_cast<std::int16_t>(std::min(xHigh, yHigh));
  int from = CurveRangeFrom, to = CurveRangeTo;
  // The previous curve range is offered again only if it still lies inside the common range;
  // otherwise the whole common range is offered.
  if (to > CommonRangeHigh || from < CommonRangeLow || from > to) {
    from = CommonRangeLow;
    to = CommonRangeHigh;
  }
  Label1Caption = "Y series:  " + ColumnLetters(yColumn) + "    " + RightAligned(yLow, 5) + "        " +
                  RightAligned(yHigh, 5);
  Label2Caption = "X series:  " + ColumnLetters(xColumn) + "    " + RightAligned(xLow, 5) + "        " +
                  RightAligned(xHigh, 5);
  Edit1Text = RightAligned(from, 7);
  Edit2Text = RightAligned(to, 7);
}

bool TRngDlg::Button1Click() {
  const std::optional<long long> from = ReadWholeField(Edit1Text);
  const std::optional<long long> to = ReadWholeField(Edit2Text);
  if (!from || !to) {
    CurrentUi().Beep();
    return false;
  }
  // CommonRangeLow/High must still hold the values from this dialog's FormActivate.
  if (*from > *to || *from < CommonRangeLow || *to > CommonRangeHigh) {
    Message("Curve range beyond series reange(s)!");
    return false;
  }
  CurveRangeFrom = static_cast<std::int16_t>(*from);
  CurveRangeTo = static_cast<std::int16_t>(*to);
  return true;
}

bool ExecuteRangeDialog(int xColumn, int xLow, int xHigh, int yColumn, int yLow, int yHigh) {
  TRngDlg dialog;
  dialog.FormActivate(xColumn, xLow, xHigh, yColumn, yLow, yHigh);
  // Saved before running so that a Cancel restores the range variables.
  const std::int16_t from = CurveRangeFrom, to = CurveRangeTo;
  if (CurrentUi().RunDialog(dialog)) return true;
  CurveRangeFrom = from;  // a refused OK before the Cancel changed nothing either
  CurveRangeTo = to;
  return false;
}

// --- Select curve number ----------------------------------------------------------------

void TCurNums::FormActivate() {
  // Lists at most kMaxCurves curves, one row per curve as number, Y letters, X letters; the
  // leading number is what Button1Click reads back.
  Items.clear();
  for (int n = 1; n <= std::min<int>(GraphDefs.CurveCount, kMaxCurves); ++n) {
    const CurveDef& c = GraphDefs.Curve(n);
    Items.push_back(RightAligned(n, 2) + "       " + CurveColumnLetters(c.YColumn) + "  " +
                    CurveColumnLetters(c.XColumn));
  }
  // The first row is preselected; with no curves nothing is selected and the text is empty.
  SelectItem(Items.empty() ? -1 : 0);
}

void TCurNums::SelectItem(int index) {
  // An index outside Items clears the text instead of indexing out of bounds.
  ItemIndex = index;
  Text = index >= 0 && index < static_cast<int>(Items.size()) ? Items[static_cast<std::size_t>(index)]
                                                              : std::string();
}

bool TCurNums::Button1Click() {
  std::string_view t = Text;
  // Only the first 35 characters count; after leading spaces, only the leading digits are read and
  // the rest of the row is ignored, e.g. " 3       B  A" gives 3.
  if (t.size() > 35) t = t.substr(0, 35);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // A long run of digits is just a number too large, never an overflow.
  long long n = 0;
  bool tooLarge = false;
  for (std::size_t i = 0; i < digits; ++i) {
    n = n * 10 + (t[i] - '0');
    // Accumulation stops once the value passes kMaxCurves, so n can never overflow.
    if (n > kMaxCurves) {
      tooLarge = true;
      break;
    }
  }
  // A text without leading digits, a 0, or a number above CurveCount are all refused.
  if (digits == 0 || tooLarge || n < 1 || n > GraphDefs.CurveCount) {
    Message("Invalid curve number");
    return false;
  }
  Number = static_cast<int>(n);
  return true;
}

bool SelectCurveNumber(int& n) {
  TCurNums dialog;
  dialog.FormActivate();
  // n is written only on OK.
  if (!CurrentUi().RunDialog(dialog)) return false;
  n = dialog.Number;
  return true;
}

// --- Curve Style ---------------------------------------------------------------------------

const std::array<std::uint8_t, 12> ShapeOrder{4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11};
// Inverse of ShapeOrder, so ShapeIndex[code] is the item showing that shape code; e.g. code 4 is
// item 0, because ShapeOrder[0] is 4.
const std::array<std::uint8_t, 12> ShapeIndex = [] {
  std::array<std::uint8_t, 12> inverse{};
  for (std::size_t i = 0; i < ShapeOrder.size(); ++i) inverse[ShapeOrder[i]] = static_cast<std::uint8_t>(i);
  return inverse;
}();

namespace {

bool IsPointType(int type) { return type == CurveTypePoints || type == CurveTypeConnectedPoints; }

// Derives the line-width box from a point size code, e.g. -2 gives 0, 2 gives 1, 3 gives 2, and 5
// or 9 fall to 3.
int LineCodeForPointSize(int size) {
  switch (size) {
    case -2: return 0;
    case -1: case 0: case 2: return 1;
    case 1: case 3: case 4: case 6: return 2;
    default: return 3;
  }
}

// Derives the point-size box from a line width code clamped to 0..4, e.g. 2 gives 3 and any code
// above 4 gives 9.
int PointSizeForLineCode(int code) {
  static constexpr int kSizes[5] = {-2, 0, 3, 8, 9};
  return kSizes[std::clamp(code, 0, 4)];
}

std::string SeriesLabel(const char* axis, int column) {
  const ColumnRecord* r = SeriesOf(column);
  // e.g. "Y:" + letters + " = " + the series path, or the undefined marker when the column has no
  // linked series.
  return std::string(axis) + CurveColumnLetters(column) + (r ? " = " + r->StoreLink->SeriesPath : " ***undefined***");
}

}  // namespace

void TCurvS::FormActivate(int n) {
  N = n;
  // Work is edited by the handlers; Backup keeps the curve as it was at activation, and
  // EditCurveStyle builds the stored curve from it.
  Work = Backup = GraphDefs.Curve(n);
  Label1Caption = "Curve " + std::to_string(n);
  YlabelCaption = SeriesLabel("Y:", Work.YColumn);
  XlabelCaption = SeriesLabel("X:", Work.XColumn);
  // Types beyond CurveTypeDots are shown as Dots, and TypeGroupClick also writes that capped type
  // into Work.
  TypeItem = std::min<int>(Work.CurveType, CurveTypeDots);
  TypeGroupClick(TypeItem);
  // A shape code above 11 is shown as code 4, which is item 0.
  ShapeItem = ShapeIndex[Work.PointShape < ShapeIndex.size() ? Work.PointShape : 4];
  BarItems.assign(1, "none");
  // "none" (item 0) is selected for BarCurve 0. Otherwise nothing is selected until the loop meets
  // the matching curve, so a bar curve naming this curve or a missing curve leaves no selection.
  BarItemIndex = Work.BarCurve == 0 ? 0 : -1;
  for (int k = 1; k <= std::min<int>(GraphDefs.CurveCount, kMaxCurves); ++k) {
    if (k == n) continue;
    if (k == Work.BarCurve) BarItemIndex = static_cast<int>(BarItems.size());
    // Items hold the other curves' numbers right-aligned in width 3, and Button1Click parses that
    // text back.
    BarItems.push_back(RightAligned(k, 3));
  }
  // SizeCode is a point size code for point types and a line width code otherwise; the other box
  // is derived from it.
  if (IsPointType(Work.CurveType)) {
    PointSText = RightAligned(Work.SizeCode, 2);
    LineWText = RightAligned(LineCodeForPointSize(Work.SizeCode), 2);
  } else {
    LineWText = RightAligned(Work.SizeCode, 2);
    PointSText = RightAligned(PointSizeForLineCode(Work.SizeCode), 2);
  }
}

void TCurvS::TypeGroupClick(int item) {
  // Also writes the type into Work and switches which size box is shown.
  TypeItem = item;
  Work.CurveType = static_cast<std::uint8_t>(item);
  const bool points = IsPointType(item);
  ShapeGroupEnabled = points;
  PointSizeVisible = points;
  LineWidthVisible = !points;
}

bool TCurvS::Button1Click() {
  // Changes go into a copy first, so Work is replaced only when the entry is valid.
  CurveDef next = Work;
  next.CurveType = static_cast<std::uint8_t>(TypeItem);
  // Point types read the point size box, the others the line width box.
  const bool points = IsPointType(TypeItem);
  if (points) next.PointShape = ShapeOrder[static_cast<std::size_t>(std::clamp(ShapeItem, 0, 11))];
  // Point sizes run -2..9 and line widths 0..4. An unreadable box gives low - 1, which always
  // fails the range check below.
  const long long low = points ? -2 : 0, high = points ? 9 : 4;
  const long long size = ReadWholeField(points ? PointSText : LineWText).value_or(low - 1);
  // Item 0 ("none") and no selection both give bar curve 0.
  next.BarCurve = 0;
  if (BarItemIndex > 0 && BarItemIndex < static_cast<int>(BarItems.size()))
    next.BarCurve = static_cast<std::uint8_t>(ReadWholeField(BarItems[static_cast<std::size_t>(BarItemIndex)]).value_or(0));
  if (size < low || size > high) {
    Message("Error");
    return false;
  }
  next.SizeCode = static_cast<std::int8_t>(size);
  Work = next;
  return true;
}

bool EditCurveStyle(int n) {
  // Curve numbers outside 1..kMaxCurves are refused before any dialog is shown.
  if (n < 1 || n > kMaxCurves) return false;
  TCurvS dialog;
  dialog.FormActivate(n);
  if (!CurrentUi().RunDialog(dialog)) return false;  // Cancel: the backup stands
  // Only the four style fields come from the dialog; every other field is taken from Backup, the
  // curve as at activation.
  CurveDef result = dialog.Backup;
  result.CurveType = dialog.Work.CurveType;
  result.PointShape = dialog.Work.PointShape;
  result.SizeCode = dialog.Work.SizeCode;
  result.BarCurve = dialog.Work.BarCurve;
  GraphDefs.Curve(n) = result;
  return true;
}

// --- Axis Attributes -------------------------------------------------------------------------

namespace {

void ReadFontInto(const FontCodeList& list, std::int8_t& field) {
  std::int16_t code = field;
  // The field changes only when the combo yields a code; otherwise the stored code stays.
  if (ReadFontCodeCombo(list, code)) field = static_cast<std::int8_t>(code);
}

}  // namespace

void TAxisS::FormActivate(const AxisAttr& a, bool isXAxis) {
  // Button1Click builds its result from this copy, not from the caller's record.
  record_ = a;
  HeadingCaption = isXAxis ? "X-AXIS" : "Y-AXIS";
  // Manual scaling takes precedence over a user minimum: item 2, then item 1, else AutoScale.
  MinGrp = a.ManualScaling ? 2 : a.MinUser ? 1 : 0;
  MaxGrp = a.MaxUser ? 1 : 0;
  MinEdit = FormatAutoNumber(14, a.AxisMin);
  MaxEdit = FormatAutoNumber(14, a.AxisMax);
  UnitsPerTickEdit = FormatAutoNumber(14, a.UnitsPerTick);
  TickIntervalsEdit = FormatAutoNumber(14, a.TickIntervals);
  NumberingIntervalEdit = RightAligned(a.NumberingInterval, 2);
  DecimalPlacesEdit = RightAligned(a.DecimalPlaces, 2);
  StartDelayEdit = RightAligned(a.NumberingStartDelay, 2);
  if (MmUnits) {
    // Millimetres are shown as inches times 25.4 with 3 decimals, e.g. 0.1 inch shows as 2.540.
    TlengthEdit = FormatFixedNumber(10, 3, a.TickLength * 25.4);
    TlengthUnitCaption = "mm";
  } else {
    TlengthEdit = FormatFixedNumber(10, 4, a.TickLength);
    TlengthUnitCaption = "inches";
  }
  NomTicksEdit = FormatFixedNumber(6, 1, a.NominalTicks);
  // Line codes above 4 are shown as item 4.
  LineBox = std::min<int>(a.AxisLineCode, 4);
  FillFontCodeCombo(NumberFont, a.NumberFontCode);
  AxTypBox = a.Logarithmic ? 1 : 0;
  AxStyBox = a.GridLines ? 2 : a.ClosedBox ? 1 : 0;
  TickPosBox = a.TicksInside ? 0 : 1;
  NumAngBox = a.NumbersVertical ? 1 : 0;
  // Suppressed numbers stay suppressed whatever else the record holds.
  int s = a.NumbersSuppressed ? 1 : 0;
  // The log style box gives "Ten to power" plus decades item 3, ten to power alone item 2 and
  // decades alone item 4. Suppression wins over both, and a linear axis stays at 0 or 1.
  if (a.Logarithmic && s == 0) {
    if (a.TenToPower && a.DecadesOnly) s = 3;
    else if (a.TenToPower) s = 2;
    else if (a.DecadesOnly) s = 4;
  }
  LNumStylBox = s;
  NumStylBox = s == 1 ? 1 : 0;
  AxLblGrp = std::min<int>(a.LabelMode, 2);
  LblEdit = ControlCharsToCaret(a.AxisLabel.Str());
  FillFontCodeCombo(LabelFont, a.LabelFontCode);
  // Runs before the snapshot, so a manual axis forced to linear is recorded as shown that way.
  UpdateAxisControls();
  // Button1Click compares the fields against this snapshot to find what the user changed.
  atActivation_ = Shown{AxTypBox, LNumStylBox, NumStylBox, LineBox, AxLblGrp, MinEdit, MaxEdit,
                        UnitsPerTickEdit, TickIntervalsEdit, NumberingIntervalEdit, DecimalPlacesEdit,
                        StartDelayEdit, NomTicksEdit, TlengthEdit, LblEdit};
}

// Manual scaling enables the minimum, shows the manual group, hides the maximum group and nominal
// ticks, and forces the linear type.
void TAxisS::UpdateAxisControls() {
  const bool manual = MinGrp == 2;
  MinEditEnabled = MinGrp == 1 || manual;
  MaxEditEnabled = MaxGrp == 1;
  ManGrpVisible = manual;
  NomTicksVisible = !manual;
  MaxGrpVisible = !manual;
  if (manual) AxTypBox = 0;
  const bool log = AxTypBox == 1;
  LNumStylVisible = log;
  NumStylVisible = !log;
  // The font box is hidden when the visible style box shows "Suppressed" (item 1).
  FontBoxVisible = (log ? LNumStylBox : NumStylBox) != 1;
  LabelControlsVisible = AxLblGrp != 0;
}

// All or nothing: Result is written only on the final success path; every refusal leaves it
// untouched.
bool TAxisS::Button1Click() {
  const AxisAttr& a = record_;
  const Shown& was = atActivation_;
  AxisAttr r = a;
  const bool manual = MinGrp == 2;
  const bool minUser = MinGrp == 1 || manual;
  const bool maxUser = MaxGrp == 1 && !manual;
  // The scaling and the axis type are written as shown, touched or not: a
  // manually scaled record is shown as linear and without a user maximum.
  r.ManualScaling = manual;
  r.MinUser = minUser;
  r.MaxUser = maxUser;
  r.Logarithmic = AxTypBox == 1;

  // A field whose text is as shown keeps the stored value: the shown text has
  // fewer digits than the record.
  bool bad = false;
  // Unchanged text returns the stored value; unreadable text flags bad and keeps the stored value.
  // Every field is read before the single error message.
  auto real = [&bad](const std::string& text, const std::string& shown, double stored) {
    if (text == shown) return stored;
    const std::optional<double> v = ReadNumberField(text);
    if (!v) bad = true;
    return v.value_or(stored);
  };
  auto whole = [&bad](const std::string& text, const std::string& shown, long long stored) {
    if (text == shown) return stored;
    const std::optional<long long> v = ReadWholeField(text);
    if (!v) bad = true;
    return v.value_or(stored);
  };
  // v carries the values into AxisAttrProblem for the range checks; r receives only what passes.
  AxisValues v = AxisValuesOf(a);
  v.AxisMin = real(MinEdit, was.MinEdit, a.AxisMin);
  v.AxisMax = real(MaxEdit, was.MaxEdit, a.AxisMax);
  v.UnitsPerTick = real(UnitsPerTickEdit, was.UnitsPerTickEdit, a.UnitsPerTick);
  v.TickIntervals = real(TickIntervalsEdit, was.TickIntervalsEdit, a.TickIntervals);
  // Only a typed tick length is converted from millimetres and stored; an untouched one keeps the
  // record's inches exactly.
  const bool tickLengthTyped = TlengthEdit != was.TlengthEdit;
  v.TickLength = real(TlengthEdit, was.TlengthEdit, a.TickLength);
  v.NominalTicks = real(NomTicksEdit, was.NomTicksEdit, a.NominalTicks);
  v.NumberingInterval = whole(NumberingIntervalEdit, was.NumberingIntervalEdit, a.NumberingInterval);
  v.DecimalPlaces = whole(DecimalPlacesEdit, was.DecimalPlacesEdit, a.DecimalPlaces);
  v.NumberingStartDelay = whole(StartDelayEdit, was.StartDelayEdit, a.NumberingStartDelay);
  if (bad) {
    Message("Numerical format error");
    return false;
  }
  // 0.0393700787 is 1/25.4, e.g. a typed 2.54 mm becomes 0.1 inch.
  if (MmUnits && tickLengthTyped) v.TickLength *= 0.0393700787;
  // The order is checked only when both ends are user values.
  if (minUser && maxUser && v.AxisMin >= v.AxisMax) {
    Message("Min >= Max; change values!");
    return false;
  }
  // The flags are set as shown, so AxisAttrProblem judges the values under the new scaling and
  // type.
  v.Logarithmic = AxTypBox == 1;
  v.MinUser = minUser;
  v.MaxUser = maxUser;
  v.ManualScaling = manual;
  const std::string problem = AxisAttrProblem(v);
  if (!problem.empty()) {
    Message(problem);
    return false;
  }
  r.AxisMin = v.AxisMin;
  r.AxisMax = v.AxisMax;
  r.UnitsPerTick = v.UnitsPerTick;
  // These three fields are stored as float.
  r.TickIntervals = static_cast<float>(v.TickIntervals);
  r.TickLength = tickLengthTyped ? static_cast<float>(v.TickLength) : a.TickLength;
  r.NominalTicks = static_cast<float>(v.NominalTicks);
  // Untouched texts keep the record's values outright.
  if (TickIntervalsEdit == was.TickIntervalsEdit) r.TickIntervals = a.TickIntervals;
  if (NomTicksEdit == was.NomTicksEdit) r.NominalTicks = a.NominalTicks;
  r.NumberingInterval = static_cast<std::uint8_t>(v.NumberingInterval);
  r.DecimalPlaces = static_cast<std::uint8_t>(v.DecimalPlaces);
  r.NumberingStartDelay = static_cast<std::uint8_t>(v.NumberingStartDelay);
  ReadFontInto(NumberFont, r.NumberFontCode);
  ReadFontInto(LabelFont, r.LabelFontCode);
  // The style, the ticks and the number angle as shown, touched or not: a box
  // with grid lines is not a closed box, and the plotter's tick count reads
  // ClosedBox.
  r.GridLines = AxStyBox == 2;
  r.ClosedBox = AxStyBox == 1;
  r.TicksInside = TickPosBox == 0;
  r.NumbersVertical = NumAngBox == 1;
  // The number style flags are rewritten only when the style box or the axis type differs from the
  // snapshot. Left alone, stored flags such as TenToPower stay even if the shown style would not
  // set them.
  if (AxTypBox == 1) {
    if (LNumStylBox != was.LNumStylBox || AxTypBox != was.AxTypBox) {
      r.NumbersSuppressed = LNumStylBox == 1;
      r.TenToPower = LNumStylBox == 2 || LNumStylBox == 3;
      r.DecadesOnly = LNumStylBox == 3 || LNumStylBox == 4;
    }
  } else if (NumStylBox != was.NumStylBox || AxTypBox != was.AxTypBox) {
    // A linear axis rewrites only NumbersSuppressed; TenToPower and DecadesOnly keep their stored
    // values.
    r.NumbersSuppressed = NumStylBox == 1;
  }
  if (LineBox != was.LineBox) r.AxisLineCode = static_cast<std::uint8_t>(LineBox);
  if (AxLblGrp != was.AxLblGrp) r.LabelMode = static_cast<std::uint8_t>(AxLblGrp);
  // An unchanged label is never reconverted, so its stored form stays exactly as it was.
  if (LblEdit != was.LblEdit) r.AxisLabel.Set(CaretToControlChars(LblEdit));
  Result = r;
  return true;
}

bool EditAxisAttributes(AxisAttr& axis) {
  TAxisS dialog;
  // The heading is chosen by the address of the argument: only GraphDefs.XAxis itself shows
  // "X-AXIS", any other record shows "Y-AXIS".
  dialog.FormActivate(axis, &axis == &GraphDefs.XAxis);
  if (!CurrentUi().RunDialog(dialog)) return false;
  axis = dialog.Result;
  return true;
}

// --- Graph Attributes ----------------------------------------------------------------------

namespace {

std::string PositionText(double inches, bool mm) {
  // e.g. 1.5 inches shows as 38.10 mm, or as 1.500 in inches.
  return mm ? FormatFixedNumber(10, 2, inches * 25.4) : FormatFixedNumber(10, 3, inches);
}

std::array<double, 4> StoredPosition(const GraphDefsRecord& d) {
  // The order A x, A y, B x, B y matches PosEdit and the limits in Button1Click.
  return {d.GraphPosAX, d.GraphPosAY, d.GraphPosBX, d.GraphPosBY};
}

}  // namespace

void TGraphS::FormActivate() {
  const GraphDefsRecord& d = GraphDefs;
  const std::array<double, 4> pos = StoredPosition(d);
  for (std::size_t i = 0; i < 4; ++i) PosEdit[i] = PositionText(pos[i], MmUnits != 0);
  OrientGrp = d.Orientation == 1 ? 1 : 0;
  AutoEqGrp = d.EqualScale ? 1 : 0;
  FillFontCodeCombo(TitleFont, d.TitleFontCode);
  LblGrp = d.TitleMode ? 1 : 0;
  LblEdit = ControlCharsToCaret(d.Title.Str());
  UpdateTitleControls();
  // The decimal style and units come from the globals DecimalComma and MmUnits, not from the
  // record.
  DecGrp = DecimalComma ? 1 : 0;
  DrawUU = MmUnits ? 1 : 0;
  DialogMmUnits = MmUnits ? 1 : 0;
  ShowGraphPositionUnits();
  // Taken after every field is set, so it holds exactly what the user first sees.
  atActivation_ = Shown{PosEdit, DialogMmUnits, OrientGrp, AutoEqGrp, LblGrp, LblEdit};
}

void TGraphS::ShowGraphPositionUnits() {
  const char* unit = DialogMmUnits ? "(mm)" : "(inches)";
  LabelACaption = std::string("A: Lower-left corner coordinates ") + unit + ":         X =";
  LabelBCaption = std::string("B: Upper-right corner coordinates ") + unit + ":       X =";
}

void TGraphS::UpdateTitleControls() { TitleControlsVisible = LblGrp == 1; }

// Reshows the stored positions, not the typed texts, in the new unit, rounded with RoundHalfEven.
// For 1.27 inches, millimetres give 32.26, shown as 32.00, and inches give 25.4 twentieths, shown
// as 1.250.
void TGraphS::DrawUUClick(int item) {
  DrawUU = item;
  DialogMmUnits = item == 1 ? 1 : 0;
  const std::array<double, 4> pos = StoredPosition(GraphDefs);
  for (std::size_t i = 0; i < 4; ++i) {
    if (DialogMmUnits)
      PosEdit[i] = FormatFixedNumber(10, 2, RoundHalfEven(pos[i] * 25.4));
    else
      PosEdit[i] = FormatFixedNumber(10, 3, RoundHalfEven(pos[i] * 20) / 20);
  }
  ShowGraphPositionUnits();
}

bool TGraphS::Button1Click() {
  const GraphDefsRecord& d = GraphDefs;
  const Shown& was = atActivation_;
  const int o = OrientGrp;
  // Recomputed from DrawUU, so the units shown decide how the texts are read.
  DialogMmUnits = DrawUU == 1 ? 1 : 0;
  const std::array<double, 4> stored = StoredPosition(d);
  std::array<double, 4> pos{};
  for (std::size_t i = 0; i < 4; ++i) {
    // A coordinate left as shown keeps its stored value.
    if (PosEdit[i] == was.PosEdit[i] && DialogMmUnits == was.DialogMmUnits) {
      pos[i] = stored[i];
    } else {
      // After a unit change, every coordinate is read from its text, even if the user clicked back
      // to the original unit, because the text now holds the rounded value.
      const std::optional<double> v = ReadNumberField(PosEdit[i]);
      // Unreadable text becomes -1 so that the bounds check below refuses it.
      pos[i] = v ? (DialogMmUnits ? *v / 25.4 : *v) : -1;
    }
    const bool alongX = i % 2 == 0;
    // Portrait allows X up to 8 and Y up to 10; landscape swaps them, e.g. A x may reach 10 in
    // landscape.
    const double high = (alongX == (o == 0)) ? 8 : 10;
    if (!(pos[i] >= 0 && pos[i] <= high)) {
      Message("Error in graph position coordinates");
      return false;
    }
  }
  // The copy keeps every stored field that the user did not change.
  GraphDefsRecord r = d;
  ReadFontInto(TitleFont, r.TitleFontCode);
  if (AutoEqGrp != was.AutoEqGrp) r.EqualScale = static_cast<std::uint8_t>(AutoEqGrp);
  if (LblGrp != was.LblGrp) r.TitleMode = static_cast<std::uint8_t>(LblGrp);
  if (LblEdit != was.LblEdit) r.Title.Set(CaretToControlChars(LblEdit));
  if (o != was.OrientGrp) r.Orientation = static_cast<std::uint8_t>(o);
  r.GraphPosAX = pos[0];
  r.GraphPosAY = pos[1];
  r.GraphPosBX = pos[2];
  r.GraphPosBY = pos[3];
  // Always: after a reset of the definitions OptionFlags is 0 while the dialog
  // shows the decimal style and units still in use.
  r.OptionFlags = static_cast<std::uint8_t>((DecGrp == 1 ? 1 : 0) + 2 * (DrawUU == 1 ? 1 : 0));
  // Result is set only after every coordinate has passed; OptionFlags packs the comma as 1 and
  // millimetres as 2, so both together give 3.
  Result = r;
  return true;
}

bool EditGraphAttributes() {
  TGraphS dialog;
  dialog.FormActivate();
  if (!CurrentUi().RunDialog(dialog)) return false;
  GraphDefs = dialog.Result;
  // The globals are updated before the two cursor calls, so those calls run with the new decimal
  // style and units in place.
  DecimalComma = dialog.DecGrp == 1 ? 1 : 0;
  MmUnits = dialog.DrawUU == 1 ? 1 : 0;
  ResetCursorSteps();
  SnapCursorsToGrid();
  return true;
}

}  // namespace zk
