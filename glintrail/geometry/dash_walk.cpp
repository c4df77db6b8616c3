// The dash walk: which steps of a segment are on the surface, and the set of pixels a walk sets.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "glintrail/geometry/dash_walk_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {

namespace {

using Box = pixman_box32_t;

// Orders boxes by top row, then by left edge: a counting pass over the rows [firstRow,
// firstRow + rows) when they are few beside the boxes, which is the usual case of a clip the size
// of a surface; a comparison sort otherwise.
void SortByTopThenLeft(std::vector<Box>& boxes, std::int64_t firstRow, std::int64_t rows) {
  auto byLeft = [](const Box& p, const Box& q) { return p.x1 < q.x1; };
  if (rows > 4 * std::int64_t(boxes.size()) + 4096) {
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& p, const Box& q) { return p.y1 != q.y1 ? p.y1 < q.y1 : p.x1 < q.x1; });
    return;
  }
  std::vector<std::uint32_t> end(std::size_t(rows) + 1, 0);
  for (const Box& b : boxes)
    ++end[std::size_t(b.y1 - firstRow) + 1];
  for (std::size_t k = 1; k < end.size(); ++k)
    end[k] += end[k - 1];
  std::vector<Box> sorted(boxes.size());
  for (const Box& b : boxes)
    sorted[end[std::size_t(b.y1 - firstRow)]++] = b;
  std::uint32_t begin = 0;
  for (const std::uint32_t stop : end) {
    if (stop - begin > 1) std::sort(sorted.begin() + begin, sorted.begin() + stop, byLeft);
    begin = stop;
  }
  boxes.swap(sorted);
}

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

  // The union of the boxes, swept band by band: at each row where boxes begin or end, the boxes
  // crossing the row are merged in x order into the band that lasts until the next such row.
  HRGN Build() {
    SortByTopThenLeft(boxes_, clip_.Top, std::int64_t(clip_.Bottom) - clip_.Top + 1);
    bands_.Reserve(2 * boxes_.size());
    std::vector<Box> active, next;  // the boxes crossing the band, by left edge
    std::size_t i = 0;
    std::int64_t y = 0;
    while (i < boxes_.size() || !active.empty()) {
      if (active.empty()) y = boxes_[i].y1;
      std::size_t starting = i;
      while (i < boxes_.size() && boxes_[i].y1 == y)
        ++i;
      // Those that go on, merged with those that begin here; the band ends where one ends or
      // the next begins.
      next.clear();
      std::int64_t end = i < boxes_.size() ? boxes_[i].y1 : INT64_MAX;
      std::size_t a = 0;
      while (a < active.size() || starting < i) {
        const bool fresh =
            starting < i && (a == active.size() || boxes_[starting].x1 < active[a].x1);
        const Box& b = fresh ? boxes_[starting++] : active[a++];
        if (b.y2 <= y) continue;
        next.push_back(b);
        end = std::min<std::int64_t>(end, b.y2);
      }
      active.swap(next);
      bands_.StartBand(std::int32_t(y), std::int32_t(end));
      for (const Box& b : active)
        bands_.Add(b.x1, b.x2);
      y = end;
    }
    return bands_.Finish();
  }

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
  gdi::BandBuilder bands_;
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
