#include "graphics/curve_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/series_store.h"
#include "graphics/axis_scaling.h"
#include "graphics/drawing_state.h"
#include "graphics/rasteriser.h"
#include "graphics/segment_clip.h"
#include "graphics/shapes.h"
#include "platform/numbers.h"

namespace zk {

std::uint8_t NoMorePoints = 0;
CurveFailure LastCurveFailure = CurveFailure::None;
CurveFailurePoint LastCurveFailurePoint;

namespace {

// The part of a-b near the page, in ca-cb; an end that is kept stays as given.
bool ClipPiece(const DrawPoint& a, const DrawPoint& b, DrawPoint& ca, DrawPoint& cb) {
  if (NearPage(a.X, a.Y) && NearPage(b.X, b.Y)) {  // the usual case
    ca = a;
    cb = b;
    return true;
  }
  double x1 = a.X, y1 = a.Y, x2 = b.X, y2 = b.Y;
  if (!ClipSegmentToBox(x1, y1, x2, y2, kNearPageMin, kNearPageMin, kNearPageMax, kNearPageMax)) return false;
  if (x1 == a.X && y1 == a.Y)
    ca = a;
  else
    PointFromInches(ca, x1, y1);
  if (x2 == b.X && y2 == b.Y)
    cb = b;
  else
    PointFromInches(cb, x2, y2);
  return true;
}

// Pieces are clipped near the page first, so the plain formula cannot overflow.
double Distance(const DrawPoint& a, const DrawPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  return std::sqrt(dx * dx + dy * dy);
}

bool ValidColumn(int column) { return column >= 0 && column < kColumnCount; }

bool CurveHasColumns(const CurveDef& c) {
  if (ValidColumn(c.XColumn) && ValidColumn(c.YColumn)) return true;
  ErrorFlag = true;
  LastCurveFailure = CurveFailure::NoColumn;
  return false;
}

// One value for an axis; false (ErrorFlag set, LastCurveFailure telling why) on
// a failed read.
bool ReadValue(int column, int index, char axis, std::uint8_t logarithmic, double& v) {
  const ColumnRecord& record = ColumnTable[static_cast<std::size_t>(column)];
  v = GetPlotValue(record, static_cast<std::int16_t>(index), logarithmic);
  if (!ErrorFlag) return true;
  LastCurveFailure = CurveFailure::Read;
  if (logarithmic) {
    // GETVAL has said nothing when the index lay inside the series: then the
    // value itself could not be taken on the logarithmic axis.
    const SeriesBounds bounds = GetSeriesBounds(record);
    if (!ErrorFlag && index >= bounds.First && index <= bounds.Last) {
      LastCurveFailure = CurveFailure::LogValue;
      LastCurveFailurePoint = {axis, column, index, GETVAL(record, static_cast<std::int16_t>(index))};
    }
    ErrorFlag = true;
  }
  return false;
}

// The present points of a curve on linear axes whose series hold its whole
// range, one after the other in graph units: no read can fail, so the values
// come straight from the chunks. Finish leaves the state that the reads
// through NextValidPoint leave.
class HeldCurvePoints {
 public:
  explicit HeldCurvePoints(const CurveDef& c)
      : xs_(ColumnTable[static_cast<std::size_t>(c.XColumn)], c.FirstIndex),
        ys_(ColumnTable[static_cast<std::size_t>(c.YColumn)], c.FirstIndex),
        left_(c.LastIndex - c.FirstIndex + 1) {}
  bool operator()(double& gx, double& gy) {
    while (left_ > 0) {
      --left_;
      gx = xs_.Next();
      gy = ys_.Next();
      lastPresent_ = !IsMissing(gx) && !IsMissing(gy);
      if (lastPresent_) return true;
    }
    return false;
  }
  // The next present points, up to max (at most kMaxBlock): how many, none
  // when none is left.
  int Block(double* gx, double* gy, int max) {
    float fx[kMaxBlock], fy[kMaxBlock];
    max = std::min(max, kMaxBlock);
    for (;;) {
      const int count = std::min(left_, max);
      if (count <= 0) return 0;
      left_ -= count;
      xs_.Take(fx, count);
      ys_.Take(fy, count);
      // Four at once where none is missing, the usual case.
      using Floats = float __attribute__((vector_size(16)));
      using Doubles = double __attribute__((vector_size(32)));
      int n = 0, k = 0;
      for (; k + 4 <= count; k += 4) {
        Floats x4, y4;
        std::memcpy(&x4, fx + k, sizeof x4);
        std::memcpy(&y4, fy + k, sizeof y4);
        const auto missing = (x4 == MissingValue) | (y4 == MissingValue);
        if ((missing[0] | missing[1] | missing[2] | missing[3]) != 0) break;
        const Doubles xd = __builtin_convertvector(x4, Doubles), yd = __builtin_convertvector(y4, Doubles);
        std::memcpy(gx + n, &xd, sizeof xd);
        std::memcpy(gy + n, &yd, sizeof yd);
        n += 4;
      }
      for (; k < count; ++k) {
        gx[n] = fx[k];
        gy[n] = fy[k];
        n += fx[k] != MissingValue && fy[k] != MissingValue;
      }
      lastPresent_ = fx[count - 1] != MissingValue && fy[count - 1] != MissingValue;
      if (n > 0) return n;
    }
  }
  static constexpr int kMaxBlock = 64;
  // The walk ends after the last index's point, or at a missing last value
  // with no points left.
  void Finish() const {
    NoMorePoints = lastPresent_ ? 0 : 1;
    PlotValueMissing = lastPresent_ ? 0 : 1;
    ErrorFlag = false;
  }

 private:
  PlotValueCursor xs_, ys_;
  int left_;
  bool lastPresent_ = false;
};

// The same through NextValidPoint, for any axes and series: false at the end
// and after it, or at a failed read (ErrorFlag set).
class ReadCurvePoints {
 public:
  explicit ReadCurvePoints(const CurveDef& c) : c_(&c), i_(c.FirstIndex) {}
  bool operator()(double& gx, double& gy) {
    if (ended_ || i_ > c_->LastIndex) return false;
    NextValidPoint(i_, *c_, gx, gy);
    ended_ = ErrorFlag || NoMorePoints;
    if (ended_) return false;
    ++i_;
    return true;
  }
  int Block(double* gx, double* gy, int max) {
    int n = 0;
    while (n < max && (*this)(gx[n], gy[n])) ++n;
    return n;
  }

 private:
  const CurveDef* c_;
  int i_;
  bool ended_ = false;  // no read again after the last or a failed one
};

// body(next) with next(gx, gy) giving the curve's present points in order.
// False when a read failed (ErrorFlag set).
template <typename Body>
bool WithCurvePoints(const CurveDef& c, Body&& body) {
  LastCurveFailure = CurveFailure::None;
  if (!CurveHasColumns(c)) return false;
  ErrorFlag = false;
  if (c.FirstIndex > c.LastIndex) return true;
  if (!GraphDefs.XAxis.Logarithmic && !GraphDefs.YAxis.Logarithmic &&
      PlotValuesHeld(ColumnTable[static_cast<std::size_t>(c.XColumn)], c.FirstIndex, c.LastIndex) &&
      PlotValuesHeld(ColumnTable[static_cast<std::size_t>(c.YColumn)], c.FirstIndex, c.LastIndex)) {
    HeldCurvePoints next(c);
    body(next);
    next.Finish();
    return true;
  }
  ReadCurvePoints next(c);
  body(next);
  return !ErrorFlag;
}

// Visits every present point of the curve's range in order. False when a read
// failed (ErrorFlag set).
template <typename Visit>
bool WalkCurvePoints(const CurveDef& c, Visit&& visit) {
  return WithCurvePoints(c, [&](auto& next) {
    double gx, gy;
    while (next(gx, gy)) {
      DrawPoint p;
      PointFromGraph(p, gx, gy);
      visit(p);
    }
  });
}

// Visits the pieces between consecutive present points, each clipped to the
// page and an inch around it; pieces wholly off it are left out.
template <typename Visit>
bool WalkCurvePieces(const CurveDef& c, Visit&& visit) {
  bool havePrevious = false, previousNear = false;
  DrawPoint previous;
  return WalkCurvePoints(c, [&](const DrawPoint& p) {
    const bool near = NearPage(p.X, p.Y);
    if (havePrevious) {
      if (previousNear && near) {
        visit(previous, p);  // the usual piece, whole
      } else {
        DrawPoint a, b;
        if (ClipPiece(previous, p, a, b)) visit(a, b);
      }
    }
    previous = p;
    previousNear = near;
    havePrevious = true;
  });
}

// Sum of the piece lengths in extended precision; false on a failed read.
bool MeasureCurve(const CurveDef& c, long double& total) {
  total = 0;
  return WalkCurvePieces(c, [&](const DrawPoint& a, const DrawPoint& b) {
    total += static_cast<long double>(Distance(a, b));
  });
}

// Lays a pattern of drawn and skipped pieces along the path, piece after piece.
// Real is the precision of the lengths (single for dashed curves); Elements
// gives the first and each following element length and whether it is drawn.
template <typename Real, typename Elements>
class PatternPen {
 public:
  explicit PatternPen(Elements elements) : elements_(elements), run_(PenDraw, LineThickness) {
    elements_.Next(remaining_, down_);
  }

  void Piece(DrawPoint p0, const DrawPoint& p1) {
    Real seg = static_cast<Real>(Distance(p0, p1));
    if (seg < static_cast<Real>(4e-38)) seg = 0;
    for (;;) {
      if (remaining_ > seg) {
        remaining_ -= seg;
        if (down_) run_.Draw(p0, p1);
        return;
      }
      if (remaining_ == seg) {
        if (down_) run_.Draw(p0, p1);
        elements_.Next(remaining_, down_);
        return;
      }
      // The element ends inside the piece.
      const double f = static_cast<double>(remaining_) / static_cast<double>(seg);
      DrawPoint q = p0;
      MovePointInches(q, (p1.X - p0.X) * f, (p1.Y - p0.Y) * f);
      if (down_) run_.Draw(p0, q);
      p0 = q;
      seg -= remaining_;
      elements_.Next(remaining_, down_);
    }
  }

 private:
  Elements elements_;
  SegmentRun run_;
  Real remaining_ = 0;
  bool down_ = false;
};

// Equal pieces, drawn and skipped in turn, the first drawn.
struct DashElements {
  float Piece;
  bool Started = false;
  void Next(float& length, bool& down) {
    length = Piece;
    down = Started ? !down : true;
    Started = true;
  }
};

// Long dash, gap, short dash, gap, ..., then one drawn element for the rest.
struct IntermittentElements {
  double Long, Unit;
  double Count;  // elements before the last
  double K = 0;  // elements taken so far
  void Next(double& length, bool& down) {
    K += 1;
    if (K > Count) {
      length = std::numeric_limits<double>::infinity();
      down = true;
      return;
    }
    const int phase = static_cast<int>(std::fmod(K - 1, 4.0));
    length = phase == 0 ? Long : Unit;
    down = phase % 2 == 0;
  }
};

int ClampedLineCode(int code) { return std::clamp(code, 0, 4); }

// A piece of a curve's line that leaves the neighbourhood of the page (or its
// first point): the part near the page drawn, and the line goes on from (x, y).
[[gnu::noinline]] void DrawClippedPiece(SegmentRun& run, bool havePrevious, double previousX, double previousY,
                                        double x, double y) {
  DrawPoint previous, p, a, b;
  previous.X = previousX;
  previous.Y = previousY;
  p.X = x;
  p.Y = y;
  if (havePrevious && ClipPiece(previous, p, a, b)) run.Draw(a, b);
  run.MoveTo(x, y);
}

// One polyline through the present points that points gives; a piece that
// leaves the neighbourhood of the page is drawn clipped, and the line goes on
// from its unclipped end.
template <typename Points>
void DrawCurveLine(Points& points) {
  SegmentRun run(PenDraw, LineThickness);
  constexpr int kBlock = SegmentRun::kMaxNearPoints;
  double x[kBlock], y[kBlock];
  // The points in inches, as PointFromGraph maps them.
  const double scaleX = GraphScaleX, originX = GraphOriginX, scaleY = GraphScaleY, originY = GraphOriginY;
  bool havePrevious = false, previousNear = false;
  double previousX = 0, previousY = 0;
  for (int n; (n = points.Block(x, y, kBlock)) > 0;) {
    // Point k (a pair from k on, with Value a pair of doubles) in inches.
    const auto map = [&]<typename Value>(int k) {
      Value gx, gy;
      std::memcpy(&gx, x + k, sizeof gx);
      std::memcpy(&gy, y + k, sizeof gy);
      gx = gx * scaleX + originX;
      gy = gy * scaleY + originY;
      std::memcpy(x + k, &gx, sizeof gx);
      std::memcpy(y + k, &gy, sizeof gy);
    };
    int k = 0;
    for (; k + 2 <= n; k += 2) map.template operator()<double __attribute__((vector_size(16)))>(k);
    if (k < n) map.template operator()<double>(k);
    for (int i = 0; i < n;) {
      if (previousNear) {
        // The usual pieces, between points near the page, at once.
        const int drawn = run.NearPolyline(x + i, y + i, n - i);
        if (drawn > 0) {
          i += drawn;
          previousX = x[i - 1];
          previousY = y[i - 1];
        }
        if (i == n) break;
      }
      DrawClippedPiece(run, havePrevious, previousX, previousY, x[i], y[i]);
      havePrevious = true;
      previousNear = NearPage(x[i], y[i]);
      previousX = x[i];
      previousY = y[i];
      ++i;
    }
  }
}

}  // namespace

int CurveLineCode(const CurveDef& curve) {
  if (curve.CurveType == CurveTypePoints || curve.CurveType == CurveTypeConnectedPoints) {
    // Point size codes -2..9.
    static constexpr int kByPointSize[12] = {0, 1, 1, 2, 1, 2, 2, 3, 2, 3, 3, 3};
    const int s = curve.SizeCode;
    return s >= -2 && s <= 9 ? kByPointSize[s + 2] : 3;
  }
  return ClampedLineCode(curve.SizeCode);
}

void SelectCurvePen(const CurveDef& curve) { SetLineCode(CurveLineCode(curve)); }

void NextValidPoint(int& index, const CurveDef& curve, double& x, double& y) {
  NoMorePoints = 0;
  const std::uint8_t xLog = GraphDefs.XAxis.Logarithmic;
  const std::uint8_t yLog = GraphDefs.YAxis.Logarithmic;
  for (int i = index;; ++i) {
    if (!ReadValue(curve.XColumn, i, 'X', xLog, x)) return;
    if (!PlotValueMissing) {
      if (!ReadValue(curve.YColumn, i, 'Y', yLog, y)) return;
      if (!PlotValueMissing) {
        index = i;
        return;
      }
    }
    if (i >= curve.LastIndex) {
      NoMorePoints = 1;
      return;
    }
  }
}

void DrawCurveConnectors(int n) {
  const CurveDef& c = GraphDefs.Curve(n);
  const int b = c.BarCurve;
  if (b == 0 || b > GraphDefs.CurveCount) return;
  SelectCurvePen(c);
  const CurveDef& d = GraphDefs.Curve(b);
  const int lo = std::max(c.FirstIndex, d.FirstIndex);
  const int hi = std::min(c.LastIndex, d.LastIndex);
  if (hi < lo) return;
  LastCurveFailure = CurveFailure::None;
  if (!CurveHasColumns(c) || !CurveHasColumns(d)) return;
  const std::uint8_t xLog = GraphDefs.XAxis.Logarithmic;
  const std::uint8_t yLog = GraphDefs.YAxis.Logarithmic;
  for (int i = lo; i <= hi; ++i) {
    double v[4];
    const int columns[4] = {c.XColumn, c.YColumn, d.XColumn, d.YColumn};
    bool present = true;
    for (int k = 0; k < 4 && present; ++k) {
      if (!ReadValue(columns[k], i, k % 2 ? 'Y' : 'X', k % 2 ? yLog : xLog, v[k])) return;
      present = !PlotValueMissing;
    }
    if (!present) continue;
    DrawPoint p, q, cp, cq;
    PointFromGraph(p, v[0], v[1]);
    PointFromGraph(q, v[2], v[3]);
    if (ClipPiece(p, q, cp, cq)) DrawSegment(cp, cq);
  }
}

void DrawCurve(int n) {
  const CurveDef& c = GraphDefs.Curve(n);
  const std::uint8_t type = c.CurveType;
  const bool linePass = type == CurveTypeLine || type == CurveTypeConnectedPoints;
  const bool symbolPass = type == CurveTypePoints || type == CurveTypeConnectedPoints;
  const bool dotPass = type == CurveTypeDots;
  SelectCurvePen(c);
  if (linePass && !WithCurvePoints(c, [](auto& next) { DrawCurveLine(next); })) return;
  // Symbols come after the line: open symbols clear the line inside them.
  if (symbolPass && !WalkCurvePoints(c, [&](const DrawPoint& p) {
        if (NearPage(p.X, p.Y)) DrawSymbol(p, c.PointShape, c.SizeCode);
      }))
    return;
  if (dotPass) WalkCurvePoints(c, [](const DrawPoint& p) {
    if (NearPage(p.X, p.Y)) DrawDot(p);
  });
}

void DrawDashedCurve(int n) {
  const CurveDef& c = GraphDefs.Curve(n);
  const int code = ClampedLineCode(c.SizeCode);
  SetLineCode(code);
  const double dash = DashTable[static_cast<std::size_t>(code)];
  long double total;
  if (!MeasureCurve(c, total)) return;
  // A single point, or a path without length, has nothing to cut into pieces.
  if (!(total > 0)) return;
  const double pieces = std::max(2 * std::trunc(static_cast<double>(total) / dash) + 1, 3.0);
  const float piece = static_cast<float>(static_cast<double>(total) / pieces);
  if (!(piece > 0)) return;
  PatternPen<float, DashElements> pen(DashElements{piece});
  WalkCurvePieces(c, [&](const DrawPoint& a, const DrawPoint& b) { pen.Piece(a, b); });
}

void DrawIntermittentCurve(int n, float longFactor) {
  const CurveDef& c = GraphDefs.Curve(n);
  const int code = ClampedLineCode(c.SizeCode);
  SetLineCode(code);
  double u = 0.5 * static_cast<double>(DashTable[static_cast<std::size_t>(code)]);
  const double f = longFactor;
  if (!(f > 0) || !std::isfinite(f)) return;
  long double total;
  if (!MeasureCurve(c, total)) return;
  if (!(total > 0)) return;
  const double length = static_cast<double>(total);
  const double periods = std::trunc((length - f * u) / ((f + 3) * u));
  double elements = 4 * periods;
  if (elements <= 0) {
    // Too short for one period: long, gap, short, gap and a last long fill it.
    u = length / (2 * f + 3);
    elements = 4;
  }
  PatternPen<double, IntermittentElements> pen(IntermittentElements{f * u, u, elements});
  WalkCurvePieces(c, [&](const DrawPoint& a, const DrawPoint& b) { pen.Piece(a, b); });
}

}  // namespace zk
