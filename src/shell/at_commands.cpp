#include "shell/at_commands.h"

#include <charconv>
#include <cmath>
#include <string>

#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/log_access.h"
#include "data/report.h"
#include "data/series_calculus.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "data/worksheet_display_hooks.h"
#include "graphics/drawing_commands.h"
#include "graphics/drawing_state.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_window.h"
#include "graphics/page.h"
#include "graphics/rasteriser.h"
#include "graphics/shapes.h"
#include "graphics/text_engine.h"
#include "platform/form.h"
#include "platform/numbers.h"
#include "platform/ui.h"
#include "shell/drawing_commands.h"
#include "shell/main_bar.h"

namespace zk {

namespace {

using Values = std::vector<ParamValue>;

constexpr std::int16_t kLowestUseLimit = -398, kHighestUseLimit = 12000;
constexpr double kConstantLimit = 3E38;  // 3.4E38 is the missing value itself
constexpr const char* kRowUseRefused = "Row use limits are out of range or low is bigger than high!";

ColumnRecord& Col(int c) { return ColumnTable[static_cast<std::size_t>(c)]; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The worksheet shows what the column holds, whatever the operation's outcome:
// a failed calculation may already have written its destination.
void ShowColumn(int column) {
  CallRefreshColumn(column);
  CallRefreshColumnList();
}

// A source operand: its parameter's number and column.
struct Source {
  int Number;
  int Column;
  const std::string& Text;
};

// The end of every calculus statement. A failure that only comes from missing
// results has written the column, so the script's author is told where and how
// many before the run stops; a source without a series is named.
bool CalcStatementEnd(int destination, const CalcOutcome& outcome, std::initializer_list<Source> sources) {
  const bool ok = !ErrorFlag;
  if (!ok) ReportMissingResults(Col(destination), outcome);
  ShowColumn(destination);
  if (ok) return true;
  for (const Source& s : sources)
    if (!Col(s.Column).StoreLink) return RefuseParameter(s.Number, "column " + s.Text + " holds no series");
  return false;
}

// A column operand that names no column fails with its parameter's number.
bool NotAColumn(int number, const std::string& text) {
  return RefuseParameter(number, ShownText(text) + " is not a column");
}

template <char Op>
bool Unary(const Values& v) {
  const auto dest = AtColumn(v[0].Text), src = AtColumn(v[1].Text);
  if (!dest) return NotAColumn(1, v[0].Text);
  if (!src) return NotAColumn(2, v[1].Text);
  return CalcStatementEnd(*dest, UNARYCALCS(Op, Col(*dest), Col(*src)), {{2, *src, v[1].Text}});
}

bool BinCalc(const Values& v) {
  const auto dest = AtColumn(v[0].Text), src = AtColumn(v[1].Text);
  if (!dest) return NotAColumn(1, v[0].Text);
  if (!src) return NotAColumn(2, v[1].Text);
  const std::string& op = v[2].Text;
  if (op.size() != 1 || std::string_view("+-*/X").find(op[0]) == std::string_view::npos)
    return RefuseParameter(3, ShownText(op) + " is not an operator + - * / X");
  const std::string& operand = v[3].Text;
  if (!operand.empty() && IsLetter(operand[0])) {
    const auto c2 = AtColumn(operand);
    if (!c2) return NotAColumn(4, operand);
    if (op[0] == 'X') return RefuseParameter(4, "X raises to a constant power, not to column " + operand);
    return CalcStatementEnd(*dest, BINARYCALCS(op[0], Col(*dest), Col(*src), Col(*c2)),
                            {{2, *src, v[1].Text}, {4, *c2, operand}});
  }
  std::optional<double> c = ParseNumber(operand);
  // Refused before anything is written: a constant that overflows every row
  // would replace the destination with missing values.
  if (!c || !std::isfinite(*c)) return RefuseParameter(4, ShownText(operand) + " is neither a column nor a number");
  if (std::fabs(*c) > kConstantLimit)
    return RefuseParameter(4, ShownText(operand) + " is outside " + ShownNumber(-kConstantLimit) + ".." +
                                  ShownNumber(kConstantLimit));
  char o = op[0];
  if (o == '-') {
    o = '+';
    *c = -*c;
  }
  return CalcStatementEnd(*dest, CONSTCALCS(o, Col(*dest), Col(*src), *c), {{2, *src, v[1].Text}});
}

bool Shift(const Values& v) {
  const auto dest = AtColumn(v[0].Text), src = AtColumn(v[1].Text);
  const auto shift = ScriptInteger(v[2].Text);
  if (!dest) return NotAColumn(1, v[0].Text);
  if (!src) return NotAColumn(2, v[1].Text);
  if (!shift) return RefuseParameter(3, ShownText(v[2].Text) + " is not a whole number");
  if (*shift < -32768 || *shift > 32767) return RefuseParameter(3, ShownText(v[2].Text) + " is outside -32768..32767");
  return CalcStatementEnd(*dest, CONSTCALCS('S', Col(*dest), Col(*src), static_cast<double>(*shift)),
                          {{2, *src, v[1].Text}});
}

bool Load(const Values& v) {
  const auto column = AtColumn(v[0].Text);
  if (!column) return NotAColumn(1, v[0].Text);
  ColumnRecord& c = Col(*column);
  const std::vector<int> unsaved = UnsavedColumns(*column, *column);
  CallClearColumnDisplay(*column);
  LoadSeriesToColumn(c, v[1].Text);
  const bool ok = !ErrorFlag;
  // A load refused before the column gave up its series discarded nothing.
  NameReplacedColumns(unsaved);
  ShowColumn(*column);
  return ok;
}

bool UseLimitsFromEnds(const Values& v) {
  const auto column = AtColumn(v[0].Text);
  if (!column) return NotAColumn(1, v[0].Text);
  if (!Col(*column).StoreLink) return RefuseParameter(1, "column " + v[0].Text + " holds no series");
  const SeriesBounds b = GetSeriesBounds(Col(*column));
  if (b.Last < b.First) return true;  // an empty series changes nothing
  // The same rows the row-use dialog allows: other rows lie outside the worksheet.
  if (b.First < kLowestUseLimit || b.Last > kHighestUseLimit) {
    CurrentUi().ShowMessage(kRowUseRefused);
    return RefuseParameter(1, "column " + v[0].Text + " holds rows " + std::to_string(b.First) + ".." +
                                  std::to_string(b.Last) + ", outside " + std::to_string(kLowestUseLimit) + ".." +
                                  std::to_string(kHighestUseLimit));
  }
  RowUseLow = b.First;
  RowUseHigh = b.Last;
  CallShowRowUseLimits();
  return true;
}

bool CurveSlot(long n) { return n >= 1 && n <= kMaxCurves; }

bool NoCurveSlot(long n) { return RefuseParameter(1, std::to_string(n) + " is not a curve 1.." + std::to_string(kMaxCurves)); }

bool CurveLine(const Values& v) {
  // The row-use words pass the readers unchecked.
  if (!CurveSlot(v[0].Int)) return NoCurveSlot(v[0].Int);
  if (!IsValidLineCode(static_cast<int>(v[2].Int)))
    return RefuseParameter(3, std::to_string(v[2].Int) + " is not a line code 0..4");
  std::uint8_t type = 0;
  switch (v[1].Text.empty() ? '\0' : v[1].Text[0]) {
    case 'L': type = CurveTypeLine; break;
    case 'D': type = CurveTypeDashed; break;
    case 'I': type = CurveTypeIntermittent; break;
    case 'T': type = CurveTypeDots; break;
    default: return RefuseParameter(2, ShownText(v[1].Text) + " is not a line style L, D, I or T");
  }
  CurveDef& c = GraphDefs.Curve(static_cast<int>(v[0].Int));
  c.CurveType = type;
  c.SizeCode = static_cast<std::int8_t>(v[2].Int);
  return true;
}

bool CurvePoints(const Values& v) {
  const std::string& s = v[1].Text;
  if (!CurveSlot(v[0].Int)) return NoCurveSlot(v[0].Int);
  if (!IsValidPointSizeCode(static_cast<int>(v[2].Int)))
    return RefuseParameter(3, std::to_string(v[2].Int) + " is not a point size code -2..9");
  auto badKind = [&s] {
    return RefuseParameter(2, ShownText(s) + " is not P or C followed by a point symbol");
  };
  if (s.size() < 3) return badKind();
  std::uint8_t type = 0;
  if (s[0] == 'P') type = CurveTypePoints;
  else if (s[0] == 'C') type = CurveTypeConnectedPoints;
  else return badKind();
  const int shape = PointShapeIndex(std::string_view(s).substr(1, 2));
  if (shape < 0) return badKind();
  CurveDef& c = GraphDefs.Curve(static_cast<int>(v[0].Int));
  c.CurveType = type;
  c.PointShape = static_cast<std::uint8_t>(shape);
  c.SizeCode = static_cast<std::int8_t>(v[2].Int);
  return true;
}

bool Freeze(const Values&) {
  FreezeScaling = 1;
  return true;
}

void ResetDrawing() {
  if (DrFrm && !DrawingWindowClosed) DrFrm->ResetDrawState();
  else EndDrawingProcedure();
}

bool Erase(const Values&) {
  if (DrFrm && !DrawingWindowClosed) {
    DrFrm->SetEraseMode();
  } else {
    PenDownOnMove = 1;
    PenDraw = 0;
    FreehandMode = 0;
    FreehandPenDown = 0;
    SetScreenPenColor(0);
  }
  return true;
}

bool Escape(const Values&) {
  ResetDrawing();
  return true;
}

bool Text(const Values& v) {
  DrawPoint p = PointFromInches(CursorA.x, CursorA.y);
  MovePointRotated(p, 0, -0.25);
  DrawTextString(p, v[0].Text);
  DrawingEvents().RefreshDrawing();
  return true;
}

bool DrawPointSymbol(const Values& v) {
  PlacePointSymbol(static_cast<std::uint8_t>(v[0].Int));
  DrawingEvents().RefreshDrawing();
  return true;
}

bool Quit(const Values&) {
  // A person's run closes once it has stopped, with that person's questions;
  // any other run closes here, where no question is asked.
  if (InUserRun())
    RequestQuitAfterRun();
  else
    CloseMainBar();
  return true;
}

bool ShowDrawing(const Values&) {
  if (GrFrm) GrFrm->ShowDrawingWindow();
  else SwitchToDrawing();
  return true;
}

bool ShowWorksheet(const Values&) {
  SwitchToWorksheet();
  return true;
}

bool ShowGraphDefs(const Values&) {
  SwitchToGraphDefinitions();
  return true;
}

bool ClearDrawingPage(const Values&) {
  ArcPending = false;
  if (!DrawingWindowClosed) {
    // No question inside a statement; the form itself lives on.
    if (DrFrm) DrFrm->Close();
    if (!DrawingWindowClosed) CloseDrawingDocument();
  }
  if (DrFrm) SwitchToDrawing();
  if (DrawingWindowClosed) CreateDrawingDocument();
  return true;
}

bool Circle(const Values&) {
  DrawCircle(PointFromInches(CursorA.x, CursorA.y), std::hypot(CursorB.x - CursorA.x, CursorB.y - CursorA.y));
  ResetDrawing();
  return true;
}

bool ArcStart(const Values&) {
  BeginCircleArc();
  ArcPending = true;
  DrawingEvents().RefreshDrawing();
  return true;
}

bool ArcFinish(const Values&) {
  // Without its start the arc would go round a centre left from another page.
  if (!ArcPending) return RefuseStatement("no arc was begun by @ARCSTART on this page");
  ArcPending = false;
  FinishCircleArc();
  ResetDrawing();
  return true;
}

// Frees the temporary record on every way out.
struct TemporaryColumn {
  ColumnRecord Record;
  ~TemporaryColumn() {
    if (Record.StoreLink) FreeSeries(Record);
  }
};

bool CopySeriesRecord(const Values& v, bool passOverMissing) {
  if (passOverMissing && !DsfIsAttached()) {
    // Not a missing source: the copy cannot be made at all.
    ReportWarning("No DSF attached");
    return RefuseStatement("no DSF is attached");
  }
  TemporaryColumn temp;
  ErrorFlag = false;
  // The copy drops the X link, as every save of a column does: no warning about
  // an X that is not loaded.
  const SeriesLoad loaded = LoadSeriesToColumn(temp.Record, v[0].Text, XLinkLoad::Ignore);
  if (loaded != SeriesLoad::Loaded || !temp.Record.StoreLink) {
    // Only a source that names no series is passed over; a missing folder or a
    // damaged series stops the run.
    if (!passOverMissing || loaded != SeriesLoad::NotASeries) return false;
    ErrorFlag = false;
    return true;
  }
  SaveColumnAsSeries(temp.Record, v[1].Text);
  return !ErrorFlag;
}

bool SeriesCopy(const Values& v) { return CopySeriesRecord(v, false); }
bool SeriesCopyPassOver(const Values& v) { return CopySeriesRecord(v, true); }

}  // namespace

std::optional<int> AtColumn(std::string_view text) {
  if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 2) return std::nullopt;
  for (char c : text)
    if (!IsLetter(c)) return std::nullopt;
  return ParseColumnLetters(text);
}

std::optional<long long> ScriptInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '+') ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first == last || *first == '+') return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

std::vector<ScriptCommand> AtCommands() {
  const ParamSpec column = param::Text(35);
  // A copy's destination is refused rather than cut: a cut path names another series.
  const ParamSpec destination = param::Text(87, false);
  return CommandTable({
      {"@BINCALC", {column, column, param::Text(35), param::Text(35)}, true, BinCalc},
      {"@SHIFT", {column, column, param::Text(35)}, true, Shift},
      {"@NEGATE", {column, column}, true, Unary<'N'>},
      {"@INVERT", {column, column}, true, Unary<'I'>},
      {"@LN", {column, column}, true, Unary<'L'>},
      {"@EXP", {column, column}, true, Unary<'E'>},
      {"@CUMULATE", {column, column}, true, Unary<'C'>},
      {"@LOAD", {column, param::Text(87)}, true, Load},
      {"@ULIMENDS", {column}, false, UseLimitsFromEnds},
      {"@CURVLINE", {param::Integer(1, kMaxCurves), param::Text(35), param::Integer(0, 4)}, false, CurveLine},
      {"@CURVPTS", {param::Integer(1, kMaxCurves), param::Text(35), param::Integer(-2, 9)}, false, CurvePoints},
      {"@FREEZESC", {}, false, Freeze},
      {"@E", {}, false, Erase},
      {"@ESC", {}, false, Escape},
      {"@T", {param::Text(87)}, false, Text, ResetDrawing},
      {"@DRAWPOINT", {param::PointShape()}, false, DrawPointSymbol},
      {"@QUIT", {}, false, Quit},
      {"@SHOWDRAWING", {}, false, ShowDrawing},
      {"@SHOWWKSHEET", {}, false, ShowWorksheet},
      {"@SHOWGRDEFS", {}, false, ShowGraphDefs},
      {"@CLEARDRAWING", {}, false, ClearDrawingPage},
      {"@DRAWCIRCLE", {}, false, Circle},
      {"@ARCSTART", {}, false, ArcStart},
      {"@ARCFIN", {}, false, ArcFinish},
      {"@SERIESCOPY", {param::Text(87), destination}, true, SeriesCopy},
      {"@SERIESCOPYNE", {param::Text(87), destination}, false, SeriesCopyPassOver},
  });
}

void RegisterAtCommands() { RegisterCommandFamily("@", &AtCommands); }

}  // namespace zk
