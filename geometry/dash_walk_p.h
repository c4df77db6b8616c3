// The dash walk (internal): the pixels an animation step visits, in order.
//
// A step walks the outline's segments in point order, each one as line stepping visits it: n =
// max(|dx|, |dy|) pixels, the start included and the end excluded; pixel i lies i steps along the
// major axis and round(i * minor / n) along the minor one, exact halves toward the start. A
// figure's closing segment runs from its last point back to its move-to. Pixel k of the whole
// walk takes pattern entry (start + k) mod 16.
//
// SegmentSteps answers in constant time which of a segment's steps fall inside a rectangle, so
// that drawing and erasing cost what is on the surface while the pattern index still counts every
// step of the walk.
#pragma once

#include <cstdint>
#include <utility>

#include "geometry/uGLTypeLibrary.h"

namespace glintrail::detail {

__extension__ using Int128 = __int128;  // step arithmetic on segments up to 2^32 pixels long

class SegmentSteps {
 public:
  SegmentSteps(TPoint from, TPoint to) : from_(from) {
    const std::int64_t dx = std::int64_t(to.X) - from.X, dy = std::int64_t(to.Y) - from.Y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    xMajor_ = adx >= ady;
    n_ = xMajor_ ? adx : ady;
    minor_ = xMajor_ ? ady : adx;
    majorSign_ = (xMajor_ ? dx : dy) < 0 ? -1 : 1;
    minorSign_ = (xMajor_ ? dy : dx) < 0 ? -1 : 1;
  }

  std::int64_t Count() const { return n_; }
  // Horizontal or vertical: the visible steps form one run.
  bool Straight() const { return minor_ == 0; }
  // The steps [first, last) whose pixels lie inside clip; first == last when none do.
  std::pair<std::int64_t, std::int64_t> Inside(const TRect& clip) const;
  // The pixel of step i (0 <= i < Count()).
  TPoint At(std::int64_t i) const {
    const std::int64_t major = std::int64_t(majorSign_) * i, side = minorSign_ * Offset(i);
    return {std::int32_t(from_.X + (xMajor_ ? major : side)),
            std::int32_t(from_.Y + (xMajor_ ? side : major))};
  }
  // One step's move along the major axis.
  TPoint MajorStep() const { return xMajor_ ? TPoint{majorSign_, 0} : TPoint{0, majorSign_}; }

  // Visits the pixels of steps [first, last) in order, calling visit(x, y).
  template <class Visit>
  void ForEachPixel(std::int64_t first, std::int64_t last, Visit&& visit) const;

 private:
  // The minor-axis offset of step i.
  std::int64_t Offset(std::int64_t i) const {
    if (minor_ == 0) return 0;
    return std::int64_t((Int128{2} * i * minor_ + n_ - 1) / (Int128{2} * n_));
  }
  // The first step whose minor offset reaches at least `offset`.
  std::int64_t FirstWithOffset(std::int64_t offset) const;

  TPoint from_;
  std::int64_t n_ = 0, minor_ = 0;
  std::int32_t majorSign_ = 1, minorSign_ = 1;
  bool xMajor_ = true;
};

template <class Visit>
void SegmentSteps::ForEachPixel(std::int64_t first, std::int64_t last, Visit&& visit) const {
  if (first >= last) return;
  // The offset of step i is floor((2 i minor + n - 1) / 2n), kept as quotient and remainder.
  const std::int64_t twoN = 2 * n_;
  std::int64_t offset = Offset(first);
  std::int64_t rest =
      static_cast<std::int64_t>((Int128{2} * first * minor_ + n_ - 1) % Int128{twoN});
  for (std::int64_t i = first; i < last; ++i) {
    const std::int64_t major = std::int64_t(majorSign_) * i, side = minorSign_ * offset;
    visit(std::int32_t(from_.X + (xMajor_ ? major : side)),
          std::int32_t(from_.Y + (xMajor_ ? side : major)));
    rest += 2 * minor_;
    if (rest >= twoN) {
      rest -= twoN;
      ++offset;
    }
  }
}

// Calls segment(from, to) for every segment of an animation step in walk order, move(p) for
// every move-to and bezier() for every Bezier point, as the walk meets them.
template <class Segment, class Move, class Bezier>
void WalkOutline(const TPath& path, Segment&& segment, Move&& move, Bezier&& bezier) {
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  std::size_t figureStart = n;  // the nearest plain move-to so far
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t type = path.Types[i], kind = type & ~PT_CLOSEFIGURE;
    if (kind == PT_LINETO && i > 0) segment(path.Points[i - 1], path.Points[i]);
    if (kind == PT_BEZIERTO) bezier();
    if (kind == PT_MOVETO) move(path.Points[i]);
    if (type == PT_MOVETO) figureStart = i;
    if ((type & PT_CLOSEFIGURE) != 0 && figureStart < n)
      segment(path.Points[i], path.Points[figureStart]);
  }
}

}  // namespace glintrail::detail
