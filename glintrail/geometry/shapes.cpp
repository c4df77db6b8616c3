// The selection shapes: drawing them, their rubber bands and interiors, and small geometry.
#include <cmath>
#include <limits>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"

namespace glintrail {
namespace {

using detail::Abs32;
using detail::Add32;
using detail::Sub32;

// Round to nearest with halves to the even neighbour, saturated to the 32-bit range.
std::int32_t RoundHalfEven(long double v) {
  // NaN fails both range comparisons below, so it has to leave here before the integer conversion.
  if (std::isnan(v)) return 0;
  long double r = std::floor(v);
  const long double diff = v - r;
  // An exact half moves up only from an odd floor: 2.5 stays at 2, 3.5 becomes 4, and -2.5 (floor
  // -3) becomes -2.
  if (diff > 0.5L || (diff == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
  // The limits are tested before the conversion because converting an out-of-range floating value
  // to an integer is undefined; infinities end here too.
  if (r <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(r);
}

// A line's slope and intercept, held in single precision as the routine defines them.
struct SlopeIntercept {
  float m;
  float b;
};

SlopeIntercept Of(const TLine& l) {
  const TPoint p = l.FirstPoint, q = l.SecondPoint;
  // Equal X values take a fixed steep slope instead of dividing by zero, so two vertical lines get
  // the same slope. The differences are taken in 64 bits and cannot overflow.
  const float m = q.X == p.X ? 1e11f
                             : float(static_cast<long double>(std::int64_t(q.Y) - p.Y) /
                                     static_cast<long double>(std::int64_t(q.X) - p.X));
  const float b = float(static_cast<long double>(p.Y) - static_cast<long double>(p.X) * m);
  return {m, b};
}

bool WithinX(const TLine& l, std::int32_t x) {
  return std::min(l.FirstPoint.X, l.SecondPoint.X) <= x &&
         x <= std::max(l.FirstPoint.X, l.SecondPoint.X);
}

}  // namespace

// The corner's extent is a share of the side's length: factor 0.25 over 10 to 50 gives 10, while
// 0.25 over 0 to 10 gives 2.5, rounded to 2.
std::int32_t CornerSize(long double factor, std::int32_t a, std::int32_t b) {
  return RoundHalfEven(factor * static_cast<long double>(Abs32(Sub32(b, a))));
}

bool DrawGeometricShape(gdi::HDC dc, TSelectionShapeType shape, TPoint& p1, TPoint& p2,
                        long double roundFactor) {
  // The points are only read, although they come by non-const reference.
  const TPoint a = p1, b = p2;
  switch (shape) {
    case ssRectangle:
      return gdi::Rectangle(dc, a.X, a.Y, b.X, b.Y);
    case ssEllipse:
      return gdi::Ellipse(dc, a.X, a.Y, b.X, b.Y);
    case ssSquare: {
      const TRect r = CalculateSquareRgnBox(a, b);
      return gdi::Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
    }
    // Here the first point is the centre and the second lies on the rim, unlike the other shapes,
    // where the first is a corner.
    case ssCircle: {
      const TRect r = CalculateCircleRgnBox(a, b);
      return gdi::Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
    }
    case ssRoundRect:
      return gdi::RoundRect(dc, a.X, a.Y, b.X, b.Y, CornerSize(roundFactor, a.X, b.X),
                            CornerSize(roundFactor, a.Y, b.Y));
    case ssRoundSquare: {
      const TRect r = CalculateSquareRgnBox(a, b);
      return gdi::RoundRect(dc, r.Left, r.Top, r.Right, r.Bottom,
                            CornerSize(roundFactor, r.Left, r.Right),
                            CornerSize(roundFactor, r.Top, r.Bottom));
    }
    default:
      return false;
  }
}

HRGN DrawSelectionOutline(gdi::HDC dc, TSelectionShapeType shape, TPoint& p1, TPoint& p2,
                          long double roundFactor, gdi::HBRUSH brush, bool outline) {
  TPoint first = p1, second = p2;
  // Tiny drags become a small rectangle; both tests read the second point as passed in.
  if (p2.X == p1.X && Abs32(Sub32(p1.Y, p2.Y)) <= 1) {
    // A click at (10, 10) passes both tests and ends at (12, 12); a drag from there to (10, 11)
    // passes only this one and ends at (12, 11).
    second.X = Add32(p1.X, 2);
    shape = ssRectangle;
  }
  if (p2.Y == p1.Y && Abs32(Sub32(p1.X, p2.X)) <= 1) {
    second.Y = Add32(p1.Y, 2);
    shape = ssRectangle;
  }
  // The figure is recorded as a path, not painted. Widening and flattening work on the closed
  // path, and both must come before PathToRegion, which uses it up.
  gdi::BeginPath(dc);
  gdi::SetPolyFillMode(dc, gdi::WINDING);
  if (outline)
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
  else
    second = AddPoints(second, {1, 1});
  DrawGeometricShape(dc, shape, first, second, roundFactor);
  gdi::EndPath(dc);
  if (outline) gdi::WidenPath(dc);  // fails, keeping the figure, for a pen of width 0 or 1
  gdi::FlattenPath(dc);
  HRGN region = gdi::PathToRegion(dc);
  // The fill only borrows the region, which passes to the caller; without an outline the brush is
  // not used.
  if (outline) gdi::FillRgn(dc, region, brush);
  return region;
}

double DistanceBtw2Points(const TPoint& p1, const TPoint& p2) {
  // Wide enough for any two points, so the squared distance never overflows.
  const double dx = double(std::int64_t(p1.X) - p2.X), dy = double(std::int64_t(p1.Y) - p2.Y);
  return std::sqrt(dx * dx + dy * dy);
}

TRect CalculateCircleRgnBox(const TPoint& centre, const TPoint& point) {
  const std::int32_t r = RoundHalfEven(DistanceBtw2Points(centre, point));
  return {Sub32(centre.X, r), Sub32(centre.Y, r), Add32(centre.X, r), Add32(centre.Y, r)};
}

// The longer side wins and each axis keeps its direction, so the box may be inverted: anchor (10,
// 10) and point (4, 13) give {10, 10, 4, 16}. Callers needing ordered sides must normalise it.
TRect CalculateSquareRgnBox(const TPoint& anchor, const TPoint& point) {
  const std::int32_t dx = Sub32(point.X, anchor.X), dy = Sub32(point.Y, anchor.Y);
  const std::int32_t s = std::max(Abs32(dx), Abs32(dy));
  const std::int32_t sx = dx >= 0 ? s : Sub32(0, s), sy = dy >= 0 ? s : Sub32(0, s);
  return {anchor.X, anchor.Y, Add32(anchor.X, sx), Add32(anchor.Y, sy)};
}

bool LinesInterceptionPt(const TLine& first, const TLine& second, TPoint& result) {
  const SlopeIntercept l1 = Of(first), l2 = Of(second);
  const long double denominator = static_cast<long double>(l1.m) - l2.m;
  // Slopes equal in single precision throw, coincident lines included, and leave the result
  // untouched.
  if (denominator == 0) throw EZeroDivide("Floating point division by zero");
  // Lines (0, 0)-(10, 10) and (0, 10)-(10, 0) have slopes 1 and -1 and intercepts 0 and 10, so x =
  // 10 / 2 = 5. The rounded x then gives y.
  const std::int32_t x = RoundHalfEven((static_cast<long double>(l2.b) - l1.b) / denominator);
  const std::int32_t y = RoundHalfEven(static_cast<long double>(x) * l1.m + l1.b);
  // The point is stored even when false is returned, which means that x lies outside one of the
  // lines' X ranges.
  result = {x, y};
  return WithinX(first, x) && WithinX(second, x);
}

}  // namespace glintrail
