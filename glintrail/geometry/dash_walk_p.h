// The dash walk (internal): the pixels an animation step visits, in order.
//
// A step walks the outline's segments in point order, each one as line stepping visits it: n =
// max(|dx|, |dy|) pixels, the start included and the end excluded; pixel i lies i steps along the
// major axis and round(i * minor / n) along the minor one, exact halves toward the start. A
// figure's closing segment runs from its last point back to its move-to. Pixel k of the whole
// walk takes pattern entry (start + k) mod 16.
//
// gdi::SegmentSteps answers in constant time which of a segment's steps fall inside a rectangle,
// so that drawing and erasing cost what is on the surface while the pattern index still counts
// every step of the walk.
#pragma once

#include <cstdint>
#include <utility>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/line_steps.h"

namespace glintrail::detail {

using gdi::SegmentSteps;

// The last point of the figure that begins with the plain move-to at `first` when it has the
// form every traced outline has (line-tos, the last one closing), or n.
inline std::size_t ClosedFigureEnd(const TPath& path, std::size_t first, std::size_t n) {
  std::size_t last = first + 1;
  while (last < n && path.Types[last] == PT_LINETO)
    ++last;
  return last < n && path.Types[last] == (PT_LINETO | PT_CLOSEFIGURE) ? last : n;
}

// Calls segment(from, to) for every segment of an animation step in walk order, move(p) for
// every move-to and bezier() for every Bezier point, as the walk meets them. A closed figure of
// the traced form is offered whole, after its move-to, to figure(points, count), which either
// walks all its segments (closing one included) and returns true, or returns false and leaves
// them to segment().
template <class Segment, class Move, class Bezier, class Figure>
void WalkOutline(const TPath& path, Segment&& segment, Move&& move, Bezier&& bezier,
                 Figure&& figure) {
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  std::size_t figureStart = n;  // the nearest plain move-to so far
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t type = path.Types[i], kind = type & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      move(path.Points[i]);
      figureStart = i;
      const std::size_t last = ClosedFigureEnd(path, i, n);
      if (last < n && figure(path.Points.data() + i, last - i + 1)) i = last;
      continue;
    }
    if (kind == PT_LINETO && i > 0) segment(path.Points[i - 1], path.Points[i]);
    if (kind == PT_BEZIERTO) bezier();
    if (kind == PT_MOVETO) move(path.Points[i]);
    if ((type & PT_CLOSEFIGURE) != 0 && figureStart < n)
      segment(path.Points[i], path.Points[figureStart]);
  }
}

template <class Segment, class Move, class Bezier>
void WalkOutline(const TPath& path, Segment&& segment, Move&& move, Bezier&& bezier) {
  WalkOutline(path, segment, move, bezier, [](const TPoint*, std::size_t) { return false; });
}

}  // namespace glintrail::detail
