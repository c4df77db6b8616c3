// Point arithmetic, the zoom rule for points and paths, and building and editing paths.
#include <algorithm>
#include <string>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"

namespace glintrail {

using detail::Abs32;
using detail::Add32;
using detail::Div32;
using detail::Mul32;
using detail::Rem32;
using detail::Sub32;

namespace {

// The close flag is masked off first, so a one-point figure, both start and end, still counts as a
// start.
bool IsStartType(std::uint8_t type) {
  return (type & ~PT_CLOSEFIGURE) == PT_MOVETO;
}

// The zoom factor's scale |z| + 1, wrapped like the rest of the arithmetic.
std::int32_t ScaleOf(std::int32_t zoomFactor) {
  return Add32(Abs32(zoomFactor), 1);
}

// The snapped coordinate on one axis with the centre flag clear.
std::int32_t NearerCellEdge(std::int32_t cellEdge, std::int32_t half, std::int32_t scale,
                            std::int32_t p) {
  // The comparison is strict, so a point exactly half a cell in stays at its own edge: with edge
  // 8, half 2 and scale 4, p = 10 gives 8 and p = 11 gives 12.
  return Add32(cellEdge, half) < p ? Add32(cellEdge, scale) : cellEdge;
}

// One step towards the anchor on one axis, for a shape drawn from its centre.
std::int32_t TowardAnchor(std::int32_t v, std::int32_t p, std::int32_t anchor) {
  // The side is judged from the unsnapped p, and a p level with the anchor on this axis takes the
  // minus step.
  return p < anchor ? Add32(v, 1) : Sub32(v, 1);
}

}  // namespace

bool ComparePoints(TPoint a, TPoint b) {
  return a.X == b.X && a.Y == b.Y;
}

TRect CorrectPointsOrder(TPoint& a, TPoint& b) {
  // Both corners are copied before either is written, because b's new value still needs the old a.
  const TPoint oldA = a, oldB = b;
  a = {std::min(oldA.X, oldB.X), std::min(oldA.Y, oldB.Y)};
  b = {std::max(oldA.X, oldB.X), std::max(oldA.Y, oldB.Y)};
  return {a.X, a.Y, b.X, b.Y};
}

TPoint AddPoints(TPoint a, TPoint b) {
  return {Add32(a.X, b.X), Add32(a.Y, b.Y)};
}

TPoint SubtractPoints(TPoint a, TPoint b) {
  return {Sub32(a.X, b.X), Sub32(a.Y, b.Y)};
}

TPoint CorrectPixelPoint(TPoint origin, std::int32_t zoomFactor, TPoint p, bool centre,
                         TPoint anchor) {
  if (zoomFactor <= 0) return p;
  const std::int32_t scale = Add32(zoomFactor, 1);
  // Halving before adding the odd unit keeps the largest zoom factor from overflowing, as (z + 1)
  // / 2 would.
  const std::int32_t half = zoomFactor / 2 + zoomFactor % 2;  // ceil(z / 2) for z > 0
  // With origin 0, zoom 3 and p.X = 10, the scale is 4, the remainder 2 and the cell edge 8; the
  // centre is then 10, or 11 with an anchor further right.
  const std::int32_t sx = Sub32(p.X, Rem32(Sub32(p.X, origin.X), scale));
  const std::int32_t sy = Sub32(p.Y, Rem32(Sub32(p.Y, origin.Y), scale));
  if (!centre) return {NearerCellEdge(sx, half, scale, p.X), NearerCellEdge(sy, half, scale, p.Y)};
  TPoint result{Add32(sx, half), Add32(sy, half)};
  if (!ComparePoints(p, anchor))
    result = {TowardAnchor(result.X, p.X, anchor.X), TowardAnchor(result.Y, p.Y, anchor.Y)};
  return result;
}

TPoint TransformPoint(TPoint p, std::int32_t zoomFactor, bool reverse) {
  const std::int32_t scale = ScaleOf(zoomFactor);
  // Going forward, a negative factor divides and the others multiply; reverse swaps the two.
  // Factor -3 takes 9 to 2, and reversing gives 8, since the division drops the remainder.
  const bool reduce = (zoomFactor >= 0) == reverse;
  if (reduce) return {Div32(p.X, scale), Div32(p.Y, scale)};
  return {Mul32(p.X, scale), Mul32(p.Y, scale)};
}

std::int32_t RectArea(TPoint a, TPoint b) {
  const TRect r = CorrectPointsOrder(a, b);  // a and b are copies
  return Mul32(Sub32(r.Right, r.Left), Sub32(r.Bottom, r.Top));
}

TPath ExtractPathData(gdi::HDC dc) {
  // Flattening comes before the count is asked for, because replacing curves by line segments
  // changes the number of points.
  gdi::FlattenPath(dc);
  const int count = gdi::GetPath(dc, nullptr, nullptr, 0);
  if (count <= 0) return {};  // no ended path
  TPath path;
  path.Points.resize(std::size_t(count));
  path.Types.resize(std::size_t(count));
  if (gdi::GetPath(dc, path.Points.data(), path.Types.data(), count) != count) return {};
  return path;
}

void InsertTPathPoint(TPath& path, TPoint p, std::uint8_t type, std::int32_t pos) {
  // A position equal to the size is accepted and appends. Both arrays are checked before either
  // changes, so they stay in step.
  if (pos < 0 || std::size_t(pos) > path.Points.size() || std::size_t(pos) > path.Types.size())
    return;
  path.Points.insert(path.Points.begin() + pos, p);
  path.Types.insert(path.Types.begin() + pos, type);
}

void DeleteTPathElement(TPath& path, std::int32_t index) {
  // Unlike insertion, the index must name an existing element. The neighbours' types stay as they
  // are, so a removed start or close flag is not passed on.
  if (index < 0 || std::size_t(index) >= path.Points.size() ||
      std::size_t(index) >= path.Types.size())
    return;
  path.Points.erase(path.Points.begin() + index);
  path.Types.erase(path.Types.begin() + index);
}

void OffSetTPath(TPath& path, TPoint shift) {
  for (TPoint& p : path.Points)
    p = AddPoints(p, shift);
}

TPath TransformTPath(const TPath& path, std::int32_t zoomFactor) {
  TPath result = path;
  if (zoomFactor == 0) return result;
  for (TPoint& p : result.Points)
    p = TransformPoint(p, zoomFactor, false);
  return result;
}

TPath RectToTPath(const TRect& rect) {
  // The fourth point's close flag supplies the left edge, so the first corner is not repeated.
  return {{{rect.Left, rect.Top},
           {rect.Right, rect.Top},
           {rect.Right, rect.Bottom},
           {rect.Left, rect.Bottom}},
          {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}};
}

// Types are left out: two points give ((1,2)(3,4)), and an empty path gives ().
std::string TPathToString(const TPath& path) {
  std::string text = "(";
  for (const TPoint& p : path.Points) {
    text += '(';
    text += std::to_string(p.X);
    text += ',';
    text += std::to_string(p.Y);
    text += ')';
  }
  text += ')';
  return text;
}

void CopyTPath(const TPath& source, TPath& dest) {
  dest = source;
}

// Only points are reversed, within each closed figure: A B C becomes C B A while the types keep
// the move-to first and the close flag last. Figures without a close flag keep their order.
void ReverseTPathArray(TPath& path) {
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  std::ptrdiff_t start = -1;  // the most recent move-to
  for (std::size_t i = 0; i < n; ++i) {
    if (IsStartType(path.Types[i])) start = static_cast<std::ptrdiff_t>(i);
    // A close flag before any move-to has no figure to reverse: it is left as it is.
    if ((path.Types[i] & PT_CLOSEFIGURE) != 0 && start >= 0)
      std::reverse(path.Points.begin() + start, path.Points.begin() + std::ptrdiff_t(i) + 1);
  }
}

}  // namespace glintrail
