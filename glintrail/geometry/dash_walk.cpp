// The dash walk: which steps of a segment are on the surface, and the set of pixels a walk sets.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "glintrail/geometry/box_union_p.h"
#include "glintrail/geometry/dash_walk_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {

namespace {

using Box = pixman_box32_t;

// Collects the walk's visible pixels as boxes: a run along a row, or a column down one x.
class DashPixels {
 public:
  explicit DashPixels(const TRect& clip) : clip_(clip) {}

  void Segment(TPoint from, TPoint to) {
    if ((from.X == to.X || from.Y == to.Y) && Contains(from) && Contains(to))
      return AddStraight(from, to);  // the common case: all on the clip
    const detail::SegmentSteps steps(from, to);
    const auto [first, last] = steps.Inside(clip_);
    if (first == last) return;
    if (steps.Straight()) {
      const TPoint a = steps.At(first), b = steps.At(last - 1);
      return AddBox(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                    std::max(a.Y, b.Y) + 1);
    }
    steps.ForEachPixel(first, last, [this](std::int32_t x, std::int32_t y) {
      // Steps along a row come one after another: extend the last run where they touch.
      if (!boxes_.empty() && boxes_.back().y1 == y && boxes_.back().y2 == y + 1 &&
          (boxes_.back().x2 == x || boxes_.back().x1 == x + 1)) {
        boxes_.back().x1 = std::min(boxes_.back().x1, x);
        boxes_.back().x2 = std::max(boxes_.back().x2, x + 1);
        return;
      }
      AddBox(x, y, x + 1, y + 1);
    });
  }

  HRGN Build() { return detail::UnionOfBoxes(boxes_); }

 private:
  bool Contains(TPoint p) const {
    return p.X >= clip_.Left && p.X < clip_.Right && p.Y >= clip_.Top && p.Y < clip_.Bottom;
  }

  // A straight segment on the clip: from the start up to, not including, the end.
  void AddStraight(TPoint from, TPoint to) {
    if (from.Y == to.Y && from.X != to.X)
      AddBox(from.X < to.X ? from.X : to.X + 1, from.Y, from.X < to.X ? to.X : from.X + 1,
             from.Y + 1);
    else if (from.X == to.X && from.Y != to.Y)
      AddBox(from.X, from.Y < to.Y ? from.Y : to.Y + 1, from.X + 1,
             from.Y < to.Y ? to.Y : from.Y + 1);
  }

  void AddBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    boxes_.push_back({x1, y1, x2, y2});
  }

  TRect clip_;
  std::vector<Box> boxes_;
};

}  // namespace

HRGN OutlineDashRegion(const TPath& path, const TRect& clip) {
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return gdi::CreateRectRgn(0, 0, 0, 0);
  DashPixels pixels(clip);
  detail::WalkOutline(
      path, [&](TPoint a, TPoint b) { pixels.Segment(a, b); }, [](TPoint) {}, [] {});
  return pixels.Build();
}

}  // namespace glintrail
