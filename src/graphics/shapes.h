// The drawing procedures between cursors A and B (line, dashed and intermittent
// line, rectangle, circle or arc, arrowhead, node), the circle and arc
// primitives and the twelve point symbols. Every mark is a DrawLineSegment with
// the current pen (PenDraw) and, unless said otherwise, LineThickness.
#pragma once

#include <cstdint>

#include "graphics/rasteriser.h"

namespace zk {

// Point symbol codes.
enum PointShape : std::uint8_t {
  kShapePlus = 0,
  kShapeCross = 1,
  kShapeHorizontalBar = 2,
  kShapeVerticalBar = 3,
  kShapeCircle = 4,
  kShapeDiamond = 5,
  kShapeSquare = 6,
  kShapeTriangle = 7,
  kShapeSolidCircle = 8,
  kShapeSolidDiamond = 9,
  kShapeSolidSquare = 10,
  kShapeSolidTriangle = 11,
};

// Kept between the two steps of a circle or arc.
extern DrawPoint ArcCentre;
extern double ArcStartAngle;  // radians
extern double ArcRadius;      // inches

// What ends every drawing procedure: the Drawing window's ResetDrawState, which
// it registers here. Without one (headless, tests) the state part is done:
// PenDownOnMove 0, PenDraw 1, FreehandMode 0, screen pen black.
void SetResetDrawStateHook(void (*hook)());
void EndDrawingProcedure();

// --- Drawing procedures (each ends with EndDrawingProcedure, except BeginCircleArc) ---
void DrawLineAB();
void DrawDashedLineAB();
void DrawIntermittentLineAB();
void DrawRectangleAB();
void DrawArrowhead();  // tip at A, tail toward B
void BeginCircleArc();   // centre A, radius |A - B|, start angle towards B
void FinishCircleArc();  // the arc to B's new direction, or a full circle
void DrawNode();         // a filled circle at A

// Direction from A to B in radians, in (0, 2 pi]; A = B gives 3 pi / 2.
double AngleAToB();

// --- Primitives (inches) ----------------------------------------------------------
void DrawCircle(const DrawPoint& p, double r);
// Counter-clockwise from startAngle to endAngle (radians).
void DrawArc(const DrawPoint& centre, double radius, double startAngle, double endAngle);

void DrawPlus(const DrawPoint& p, double s);
void DrawCross(const DrawPoint& p, double s);
void DrawHorizontalBar(const DrawPoint& p, double s);
void DrawVerticalBar(const DrawPoint& p, double s);
void DrawDiamond(const DrawPoint& p, double s);
void DrawSquare(const DrawPoint& p, double s);
void DrawTriangle(const DrawPoint& p, double s);
void DrawSolidCircle(const DrawPoint& p, double r);
void DrawSolidDiamond(const DrawPoint& p, double s);
void DrawSolidSquare(const DrawPoint& p, double s);
void DrawSolidTriangle(const DrawPoint& p, double s);

// One point symbol; a size code outside -2..9 is taken as the nearest valid one,
// a shape above 11 draws nothing.
void DrawSymbol(const DrawPoint& p, std::uint8_t shape, int sizeCode);
// The dot of the dots curve type.
void DrawDot(const DrawPoint& p);

}  // namespace zk
