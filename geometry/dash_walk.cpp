// The dash walk: which steps of a segment are on the surface, and the set of pixels a walk sets.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "geometry/dash_walk_p.h"
#include "geometry/uGLRoutines.h"

namespace glintrail {
namespace detail {

std::int64_t SegmentSteps::FirstWithOffset(std::int64_t offset) const {
  if (offset <= 0) return 0;
  if (minor_ == 0) return n_;
  // 2 i minor + n - 1 >= 2 n offset, for the least such i.
  const Int128 need = Int128{2} * n_ * offset - n_ + 1, per = Int128{2} * minor_;
  return std::int64_t(std::min<Int128>((need + per - 1) / per, n_));
}

namespace {

// The steps i of a coordinate start + sign * f(i) with f non-decreasing that land in [lo, hi),
// as a range of f's values [a, b).
std::pair<std::int64_t, std::int64_t> ValuesInside(std::int64_t start, int sign, std::int64_t lo,
                                                   std::int64_t hi) {
  return sign > 0 ? std::pair{lo - start, hi - start} : std::pair{start - hi + 1, start - lo + 1};
}

}  // namespace

std::pair<std::int64_t, std::int64_t> SegmentSteps::Inside(const TRect& clip) const {
  const TPoint lo{clip.Left, clip.Top}, hi{clip.Right, clip.Bottom};
  auto along = [this](TPoint p) { return std::int64_t(xMajor_ ? p.X : p.Y); };
  auto across = [this](TPoint p) { return std::int64_t(xMajor_ ? p.Y : p.X); };
  if (minor_ == 0 && (across(from_) < across(lo) || across(from_) >= across(hi))) return {0, 0};
  // The major coordinate is start + sign * i.
  auto [first, last] = ValuesInside(along(from_), majorSign_, along(lo), along(hi));
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, n_);
  // The minor coordinate is start + sign * Offset(i), and Offset never decreases.
  const auto [a, b] = ValuesInside(across(from_), minorSign_, across(lo), across(hi));
  first = std::max(first, FirstWithOffset(a));
  last = std::min(last, FirstWithOffset(b));
  if (first >= last) return {0, 0};
  return {first, last};
}

}  // namespace detail

namespace {

using Box = pixman_box32_t;

struct Column {
  std::int32_t x, top, bottom;  // the pixels (x, top) .. (x, bottom - 1)
};

// Orders items by row, then by x: a counting pass over the rows [firstRow, firstRow + rows) when
// they are few beside the items, which is the usual case of a clip the size of a surface.
template <class T, class Row, class X>
void SortByRowThenX(std::vector<T>& items, std::int64_t firstRow, std::int64_t rows, Row row, X x) {
  auto byX = [&](const T& p, const T& q) { return x(p) < x(q); };
  if (rows > 4 * std::int64_t(items.size()) + 4096) {
    std::sort(items.begin(), items.end(), [&](const T& p, const T& q) {
      return row(p) != row(q) ? row(p) < row(q) : x(p) < x(q);
    });
    return;
  }
  std::vector<std::uint32_t> end(std::size_t(rows) + 1, 0);
  for (const T& item : items)
    ++end[std::size_t(row(item) - firstRow) + 1];
  for (std::size_t k = 1; k < end.size(); ++k)
    end[k] += end[k - 1];
  std::vector<T> sorted(items.size());
  for (const T& item : items)
    sorted[end[std::size_t(row(item) - firstRow)]++] = item;
  std::uint32_t begin = 0;
  for (std::size_t k = 0; k + 1 < end.size(); ++k) {
    if (end[k] - begin > 1) std::sort(sorted.begin() + begin, sorted.begin() + end[k], byX);
    begin = end[k];
  }
  items.swap(sorted);
}

// Collects the walk's visible pixels as rows runs and columns.
class DashPixels {
 public:
  explicit DashPixels(const TRect& clip) : clip_(clip) {}

  void Segment(TPoint from, TPoint to) {
    if (from.Y == to.Y && Contains(from) && Contains(to)) {  // the common case, all on the clip
      if (from.X != to.X)
        AddRun(from.Y, from.X < to.X ? from.X : to.X + 1, from.X < to.X ? to.X : from.X + 1);
      return;
    }
    if (from.X == to.X && Contains(from) && Contains(to)) {
      if (from.Y != to.Y)
        columns_.push_back(
            {from.X, from.Y < to.Y ? from.Y : to.Y + 1, from.Y < to.Y ? to.Y : from.Y + 1});
      return;
    }
    const detail::SegmentSteps steps(from, to);
    const auto [first, last] = steps.Inside(clip_);
    if (first == last) return;
    if (!steps.Straight()) {
      steps.ForEachPixel(first, last,
                         [this](std::int32_t x, std::int32_t y) { AddRun(y, x, x + 1); });
      return;
    }
    const TPoint a = steps.At(first), b = steps.At(last - 1);
    if (a.Y == b.Y)
      AddRun(a.Y, std::min(a.X, b.X), std::max(a.X, b.X) + 1);
    else
      columns_.push_back({a.X, std::min(a.Y, b.Y), std::max(a.Y, b.Y) + 1});
  }

  // The union of the runs and columns, band by band: at every row where a column starts or ends
  // or a run lies, the set of columns changes; between such rows a band holds just the columns.
  HRGN Build() {
    const std::int64_t top = clip_.Top, rows = std::int64_t(clip_.Bottom) - clip_.Top + 1;
    SortByRowThenX(
        runs_, top, rows, [](const Box& b) { return b.y1; }, [](const Box& b) { return b.x1; });
    std::vector<Column> starts = columns_, ends = std::move(columns_);
    auto x = [](const Column& c) { return c.x; };
    SortByRowThenX(
        starts, top, rows, [](const Column& c) { return c.top; }, x);
    SortByRowThenX(
        ends, top, rows, [](const Column& c) { return c.bottom; }, x);
    std::size_t s = 0, e = 0, r = 0;
    std::vector<std::int32_t> active, next, leaving;
    constexpr std::int64_t kNoRow = INT64_MAX;
    auto nextRow = [&] {
      std::int64_t y = kNoRow;
      if (s < starts.size()) y = std::min<std::int64_t>(y, starts[s].top);
      if (e < ends.size()) y = std::min<std::int64_t>(y, ends[e].bottom);
      if (r < runs_.size()) y = std::min<std::int64_t>(y, runs_[r].y1);
      return y;
    };
    for (std::int64_t y = nextRow(); y != kNoRow;) {
      leaving.clear();
      for (; e < ends.size() && ends[e].bottom == y; ++e)
        leaving.push_back(ends[e].x);
      next.clear();
      std::set_difference(active.begin(), active.end(), leaving.begin(), leaving.end(),
                          std::back_inserter(next));
      const std::size_t kept = next.size();
      for (; s < starts.size() && starts[s].top == y; ++s)
        next.push_back(starts[s].x);
      std::inplace_merge(next.begin(), next.begin() + std::ptrdiff_t(kept), next.end());
      active.swap(next);
      const std::size_t rowRuns = r;
      while (r < runs_.size() && runs_[r].y1 == y)
        ++r;
      std::int64_t bandEnd = nextRow();
      if (r > rowRuns) {
        EmitBand(active, {runs_.data() + rowRuns, r - rowRuns}, y, y + 1);
        ++y;
        bandEnd = std::max(bandEnd, y);
      }
      if (!active.empty() && bandEnd > y) EmitBand(active, {}, y, bandEnd);
      y = bandEnd;
    }
    return gdi::CreateRgnFromBoxes(boxes_);
  }

 private:
  bool Contains(TPoint p) const {
    return p.X >= clip_.Left && p.X < clip_.Right && p.Y >= clip_.Top && p.Y < clip_.Bottom;
  }

  void AddRun(std::int32_t y, std::int32_t x1, std::int32_t x2) {
    // Steps along a row come one after another: extend the last run where they touch.
    if (!runs_.empty()) {
      Box& last = runs_.back();
      if (last.y1 == y && x1 <= last.x2 && x2 >= last.x1) {
        last.x1 = std::min(last.x1, x1);
        last.x2 = std::max(last.x2, x2);
        return;
      }
    }
    runs_.push_back({x1, y, x2, y + 1});
  }

  // One band: the columns (sorted, possibly repeated) and the row's runs (sorted by left edge)
  // merged into boxes that never touch.
  void EmitBand(const std::vector<std::int32_t>& columns, std::span<const Box> runs,
                std::int64_t top, std::int64_t bottom) {
    std::size_t c = 0, k = 0;
    const std::size_t first = boxes_.size();
    while (c < columns.size() || k < runs.size()) {
      std::int32_t x1, x2;
      if (k == runs.size() || (c < columns.size() && columns[c] < runs[k].x1)) {
        x1 = columns[c];
        x2 = x1 + 1;
        ++c;
      } else {
        x1 = runs[k].x1;
        x2 = runs[k].x2;
        ++k;
      }
      if (boxes_.size() > first && x1 <= boxes_.back().x2) {
        boxes_.back().x2 = std::max(boxes_.back().x2, x2);
        continue;
      }
      boxes_.push_back({x1, std::int32_t(top), x2, std::int32_t(bottom)});
    }
  }

  TRect clip_;
  std::vector<Box> runs_;
  std::vector<Column> columns_;
  std::vector<Box> boxes_;
};

}  // namespace

HRGN OutlineDashRegion(const TPath& path, const TRect& clip) {
  DashPixels pixels(clip);
  detail::WalkOutline(
      path, [&](TPoint a, TPoint b) { pixels.Segment(a, b); }, [](TPoint) {}, [] {});
  return pixels.Build();
}

}  // namespace glintrail
