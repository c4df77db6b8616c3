// Paths: recording figures, flattening, widening, and turning a path into a region.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "glintrail/platform/gdi/dc_p.h"
#include "glintrail/platform/gdi/rounding_p.h"
#include "glintrail/platform/gdi/scan_convert_p.h"

namespace glintrail::gdi {
namespace detail {
namespace {

constexpr double kKappa = 0.5522847;  // control distance of a quarter-circle cubic

using detail::RoundHalfUp;

struct PointF {
  double x, y;
};

// Points and types grow in step: entry i of one describes entry i of the other, which every reader
// of a path relies on.
void Add(PathData& p, PointF v, std::uint8_t type) {
  p.points.push_back({RoundHalfUp(v.x), RoundHalfUp(v.y)});
  p.types.push_back(type);
}

// Closing is a flag on the figure's last point, not an extra point; an empty path has nowhere to
// put it and stays empty.
void CloseLast(PathData& p) {
  if (!p.types.empty()) p.types.back() |= PT_CLOSEFIGURE;
}

// The recorded box of a figure: corners normalised, right and bottom moved in by one.
struct Box {
  double l, t, r, b;
};
// The corners may come in either order: left 20 and right 10 give 10 to 19, the same as 10 and 20.
Box ShrunkBox(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return {double(std::min(l, r)), double(std::min(t, b)), double(std::max(l, r)) - 1,
          double(std::max(t, b)) - 1};
}

// A quarter-ellipse arc from `from` to `to` around corner `c` (the point the arc bends toward).
void AddArc(PathData& p, PointF from, PointF to, PointF c) {
  // The start must already be the path's last point, as only the two controls and the end are
  // added. From (100, 50) to (50, 0) around (100, 0), the controls are about (100, 22.4) and
  // (77.6, 0) before rounding.
  Add(p, {from.x + (c.x - from.x) * kKappa, from.y + (c.y - from.y) * kKappa}, PT_BEZIERTO);
  Add(p, {to.x + (c.x - to.x) * kKappa, to.y + (c.y - to.y) * kKappa}, PT_BEZIERTO);
  Add(p, to, PT_BEZIERTO);
}

double Cross(PointF o, PointF a, PointF b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Distance of p from the line through a and b (from a when they coincide).
double DistanceToChord(PointF p, PointF a, PointF b) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
  // The cross product is twice the area of triangle a, b, p, so dividing by the base leaves the
  // height.
  return std::fabs(Cross(a, b, p)) / len;
}

// The curve stays within 3/4 of the control points' distance from the chord: 0.5 keeps every
// segment within half a pixel.
void FlattenCubic(PointF p0, PointF p1, PointF p2, PointF p3, int depth, std::vector<PointF>& out) {
  // The depth limit bounds one curve to 65536 segments. Only the end point is written, since the
  // caller already has the start.
  if (depth >= 16 || std::max(DistanceToChord(p1, p0, p3), DistanceToChord(p2, p0, p3)) <= 0.5) {
    out.push_back(p3);
    return;
  }
  auto mid = [](PointF a, PointF b) { return PointF{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  // Repeated midpoints split the curve at its middle: m lies on it, and each half is again a
  // cubic. The first half goes first so that the points come out in order from p0 to p3.
  const PointF a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
  const PointF d = mid(a, b), e = mid(b, c), m = mid(d, e);
  FlattenCubic(p0, a, d, m, depth + 1, out);
  FlattenCubic(m, e, c, p3, depth + 1, out);
}

void AddPiece(PathData& p, std::vector<PointF>& piece) {
  // The shoelace sum is twice the signed area. Pieces overlap and are filled by winding number, so
  // two of opposite orientation would cancel where they meet and leave a hole.
  double area = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const PointF a = piece[i], b = piece[(i + 1) % piece.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(piece.begin(), piece.end());  // one orientation for every piece
  for (std::size_t i = 0; i < piece.size(); ++i)
    Add(p, piece[i], i == 0 ? PT_MOVETO : PT_LINETO);
  CloseLast(p);
}

void AddDisc(PathData& p, PointF c, double radius) {
  // A chord spanning twice this angle strays half a pixel from the circle, so pi / step corners
  // are enough: radius 10 gives about 0.318 and 10 corners. Small radii take the fixed angle
  // because acos has no value for an argument below -1.
  const double step = radius > 0.5 ? std::acos(1 - 0.5 / radius) : std::numbers::pi / 4;
  const int n = std::clamp(int(std::ceil(std::numbers::pi / step)), 8, 512);
  std::vector<PointF> disc;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    disc.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  AddPiece(p, disc);
}

void AddSegmentBody(PathData& p, PointF a, PointF b, double half) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  // A zero-length segment has no direction to divide by; the disc at its point covers it.
  if (len == 0) return;
  // The segment's normal, scaled to half the width; the quad's corners lie this far to either side
  // of both ends.
  const double nx = -(b.y - a.y) / len * half, ny = (b.x - a.x) / len * half;
  std::vector<PointF> quad{
      {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  AddPiece(p, quad);
}

}  // namespace

void RecordPolygon(PathData& path, const TPoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    path.points.push_back(points[i]);
    path.types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
  }
  CloseLast(path);
}

void RecordRectangle(PathData& path, std::int32_t l, std::int32_t t, std::int32_t r,
                     std::int32_t b) {
  if (l == r || t == b) return;  // no area: no figure
  const Box box = ShrunkBox(l, t, r, b);
  // Top right, top left, bottom left, bottom right: ellipses and rounded rectangles run the same
  // way round, so overlapping figures in one path add up under the winding rule. Rectangle(10, 10,
  // 20, 15) records (19, 10), (10, 10), (10, 14), (19, 14).
  Add(path, {box.r, box.t}, PT_MOVETO);
  Add(path, {box.l, box.t}, PT_LINETO);
  Add(path, {box.l, box.b}, PT_LINETO);
  Add(path, {box.r, box.b}, PT_LINETO);
  CloseLast(path);
}

void RecordEllipse(PathData& path, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  if (l == r || t == b) return;  // no area: no figure
  const Box box = ShrunkBox(l, t, r, b);
  const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
  // One move and four arcs of three points make 13 points. The last arc ends where the figure
  // began, so closing it adds a segment of no length.
  Add(path, {box.r, cy}, PT_MOVETO);
  AddArc(path, {box.r, cy}, {cx, box.t}, {box.r, box.t});
  AddArc(path, {cx, box.t}, {box.l, cy}, {box.l, box.t});
  AddArc(path, {box.l, cy}, {cx, box.b}, {box.l, box.b});
  AddArc(path, {cx, box.b}, {box.r, cy}, {box.r, box.b});
  CloseLast(path);
}

void RecordRoundRect(PathData& path, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                     std::int32_t w, std::int32_t h) {
  if (l == r || t == b) return;  // no area: no figure
  const Box box = ShrunkBox(l, t, r, b);
  // w and h are the full size of the corner ellipse, hence the halving; their sign is ignored. The
  // cap at the box's side keeps two corners from overlapping: a box from 10 to 29 with w = 40 gets
  // a radius of 9.5.
  const double rx = std::min(std::fabs(double(w)), box.r - box.l) / 2;
  const double ry = std::min(std::fabs(double(h)), box.b - box.t) / 2;
  if (rx <= 0 || ry <= 0) {
    // Takes the caller's corners, not box: RecordRectangle moves right and bottom in itself, and
    // would do it twice.
    RecordRectangle(path, l, t, r, b);
    return;
  }
  Add(path, {box.r, box.t + ry}, PT_MOVETO);
  AddArc(path, {box.r, box.t + ry}, {box.r - rx, box.t}, {box.r, box.t});
  Add(path, {box.l + rx, box.t}, PT_LINETO);
  AddArc(path, {box.l + rx, box.t}, {box.l, box.t + ry}, {box.l, box.t});
  Add(path, {box.l, box.b - ry}, PT_LINETO);
  AddArc(path, {box.l, box.b - ry}, {box.l + rx, box.b}, {box.l, box.b});
  Add(path, {box.r - rx, box.b}, PT_LINETO);
  AddArc(path, {box.r - rx, box.b}, {box.r, box.b - ry}, {box.r, box.b});
  CloseLast(path);
}

// A path without curves comes out unchanged, so flattening again is harmless; RegionOf relies on
// this for figures already flattened or widened.
void Flatten(PathData& path) {
  PathData flat;
  flat.widened = path.widened;
  std::vector<PointF> segment;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    const std::uint8_t kind = path.types[i] & ~PT_CLOSEFIGURE;
    // A curve needs a point before it and three of its own. A curve point without them is kept as
    // a line end, with its close flag.
    if (kind != PT_BEZIERTO || i == 0 || i + 2 >= path.points.size()) {
      flat.points.push_back(path.points[i]);
      flat.types.push_back(kind == PT_BEZIERTO ? std::uint8_t(PT_LINETO | (path.types[i] & 1))
                                               : path.types[i]);
      continue;
    }
    auto f = [](TPoint p) { return PointF{double(p.X), double(p.Y)}; };
    segment.clear();
    FlattenCubic(f(path.points[i - 1]), f(path.points[i]), f(path.points[i + 1]),
                 f(path.points[i + 2]), 0, segment);
    const std::uint8_t close = path.types[i + 2] & PT_CLOSEFIGURE;
    for (std::size_t k = 0; k < segment.size(); ++k) {
      const TPoint p{RoundHalfUp(segment[k].x), RoundHalfUp(segment[k].y)};
      const bool lastOfCurve = k + 1 == segment.size();
      // Inner points that round onto the previous pixel are dropped. The curve's last point stays
      // even then, because it carries the close flag. There is a previous point here, as a curve
      // cannot start at index 0.
      if (!lastOfCurve && p == flat.points.back()) continue;
      flat.points.push_back(p);
      flat.types.push_back(std::uint8_t(PT_LINETO | (lastOfCurve ? close : 0)));
    }
    // With the loop's own increment, this passes all three points of the curve.
    i += 2;
  }
  path = std::move(flat);
}

// Replaces the path by the outline of its stroke: a disc at each point and a quad along each
// segment, overlapping freely. The widened mark tells RegionOf to fill them by winding number.
void Widen(PathData& path, std::int32_t width) {
  Flatten(path);
  const double half = width / 2.0;
  PathData wide;
  wide.widened = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    if ((path.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) start = i;
    const PointF here{double(path.points[i].X), double(path.points[i].Y)};
    AddDisc(wide, here, half);  // round joins and ends
    // False for a figure's first point, so nothing joins one figure to the next.
    if (i > start)
      AddSegmentBody(wide, {double(path.points[i - 1].X), double(path.points[i - 1].Y)}, here,
                     half);
    if ((path.types[i] & PT_CLOSEFIGURE) != 0)
      AddSegmentBody(wide, here, {double(path.points[start].X), double(path.points[start].Y)},
                     half);
  }
  path = std::move(wide);
}

HRGN RegionOf(const PathData& source, int fillMode, const TRect* rows) {
  // Flattens a copy, so the caller's path keeps its curves.
  PathData flat = source;
  Flatten(flat);
  std::vector<int> counts;
  for (std::size_t i = 0; i < flat.types.size(); ++i) {
    // Each move starts a new polygon; the test for empty covers a path that does not begin with
    // one.
    if (counts.empty() || (flat.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) counts.push_back(0);
    ++counts.back();
  }
  // Under the alternate rule the overlaps of a widened path would turn into holes, so its mark
  // overrides the caller's fill mode.
  return PolyPolygonRegion(flat.points.data(), counts.data(), int(counts.size()),
                           flat.widened ? WINDING : fillMode, rows);
}

// Takes its own copy, as the figure is flattened and then perhaps widened in place. The interior
// comes first: it needs the unwidened outline, and the border is painted over its edge.
bool DrawFigure(DeviceContext& dc, PathData figure) {
  Flatten(figure);
  // Only the surface's rows are converted: a figure far larger than the surface costs what
  // is visible of it.
  const Surface* surface = dc.Target();
  const TRect rows{0, 0, 0, surface != nullptr ? surface->Height() : 0};
  const LOGBRUSH brush = EffectiveBrush(dc);
  if (brush.lbStyle != BS_NULL) {
    UniqueRgn interior(RegionOf(figure, dc.polyFillMode, &rows));
    PaintBoxes(dc, RegionBoxes(interior.get()), brush, dc.rop2);
  }
  const PenSpec pen = EffectivePen(dc);
  if (pen.style == PS_NULL) return true;
  if (pen.width <= 1) {
    StrokeThin(dc, figure, ColorToPixel(pen.color));
    return true;
  }
  Widen(figure, pen.width);
  // The whole border becomes one region before painting, so a pixel under several discs and quads
  // is mixed with rop2 once; with an inverting mode, a second pass would undo the first.
  UniqueRgn border(RegionOf(figure, WINDING, &rows));
  PaintBoxes(dc, RegionBoxes(border.get()), {BS_SOLID, pen.color, 0}, dc.rop2);
  return true;
}

}  // namespace detail

namespace {

using State = DeviceContext::PathState;

// Records into the open path, or draws the figure at once.
template <class Record>
bool Figure(HDC dc, Record record) {
  if (dc == nullptr) return false;
  // While a path is open, figures are appended and nothing is painted. A closed path is left alone
  // and the figure is drawn at once.
  if (dc->pathState == State::Open) {
    record(dc->path);
    return true;
  }
  PathData figure;
  record(figure);
  return detail::DrawFigure(*dc, std::move(figure));
}

}  // namespace

bool Polygon(HDC dc, const TPoint* points, int count) {
  // Two points will do: closing the figure leads back to the first.
  if (count < 2 || points == nullptr) return false;
  return Figure(dc, [&](PathData& p) { detail::RecordPolygon(p, points, count); });
}

bool Rectangle(HDC dc, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return Figure(dc, [&](PathData& p) { detail::RecordRectangle(p, l, t, r, b); });
}

bool Ellipse(HDC dc, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return Figure(dc, [&](PathData& p) { detail::RecordEllipse(p, l, t, r, b); });
}

bool RoundRect(HDC dc, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
               std::int32_t w, std::int32_t h) {
  return Figure(dc, [&](PathData& p) { detail::RecordRoundRect(p, l, t, r, b, w, h); });
}

bool BeginPath(HDC dc) {
  if (dc == nullptr) return false;
  // Drops whatever was recorded before, even if that path was still open.
  dc->path = {};
  dc->pathState = State::Open;
  return true;
}

bool EndPath(HDC dc) {
  // Only an open path can be ended, and flattening, widening, reading and conversion to a region
  // all require the closed state this sets.
  if (dc == nullptr || dc->pathState != State::Open) return false;
  dc->pathState = State::Closed;
  return true;
}

bool AbortPath(HDC dc) {
  if (dc == nullptr) return false;
  dc->path = {};
  dc->pathState = State::NoPath;
  return true;
}

bool FlattenPath(HDC dc) {
  if (dc == nullptr || dc->pathState != State::Closed) return false;
  detail::Flatten(dc->path);
  return true;
}

bool WidenPath(HDC dc) {
  if (dc == nullptr || dc->pathState != State::Closed) return false;
  const detail::PenSpec pen = detail::EffectivePen(*dc);
  // Refusal leaves the recorded path as it was, still closed and usable.
  if (pen.width <= 1 || pen.style == PS_NULL) return false;
  detail::Widen(dc->path, pen.width);
  return true;
}

HRGN PathToRegion(HDC dc) {
  if (dc == nullptr || dc->pathState != State::Closed) return nullptr;
  // Without a row limit the whole path is converted, as a region is not tied to a surface. The
  // path is used up: a second call returns nullptr.
  HRGN region = detail::RegionOf(dc->path, dc->polyFillMode);
  dc->path = {};
  dc->pathState = State::NoPath;
  return region;
}

int GetPath(HDC dc, TPoint* points, std::uint8_t* types, int size) {
  if (dc == nullptr || dc->pathState != State::Closed) return -1;
  const int count = int(dc->path.points.size());
  // A size of 0 asks for the number of points, so callers can allocate and call again. A buffer
  // too small gets -1 and no partial copy; the path stays in the context either way.
  if (size == 0) return count;
  if (size < count || points == nullptr || types == nullptr) return -1;
  std::copy(dc->path.points.begin(), dc->path.points.end(), points);
  std::copy(dc->path.types.begin(), dc->path.types.end(), types);
  return count;
}

}  // namespace glintrail::gdi
