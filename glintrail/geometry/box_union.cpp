// The union of loose boxes: sorted by top row, then swept band by band.
#include "glintrail/geometry/box_union_p.h"

#include <algorithm>
#include <cstdint>

namespace glintrail::detail {

namespace {

using Box = pixman_box32_t;

// Orders boxes by top row, then by left edge: a counting pass over the rows [firstRow,
// firstRow + rows) when they are few beside the boxes, which is the usual case of boxes within
// a surface; a comparison sort otherwise.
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

}  // namespace

// At each row where boxes begin or end, the boxes crossing the row are merged in x order into
// the band that lasts until the next such row.
gdi::HRGN UnionOfBoxes(std::vector<Box>& boxes) {
  // Empty boxes would end a band before it begins.
  std::erase_if(boxes, [](const Box& b) { return b.x1 >= b.x2 || b.y1 >= b.y2; });
  gdi::BandBuilder bands;
  if (boxes.empty()) return bands.Finish();
  const auto [low, high] = std::minmax_element(
      boxes.begin(), boxes.end(), [](const Box& p, const Box& q) { return p.y1 < q.y1; });
  SortByTopThenLeft(boxes, low->y1, std::int64_t(high->y1) - low->y1 + 1);
  bands.Reserve(2 * boxes.size());
  std::vector<Box> active, next;  // the boxes crossing the band, by left edge
  std::size_t i = 0;
  std::int64_t y = 0;
  while (i < boxes.size() || !active.empty()) {
    if (active.empty()) y = boxes[i].y1;
    std::size_t starting = i;
    while (i < boxes.size() && boxes[i].y1 == y)
      ++i;
    // Those that go on, merged with those that begin here; the band ends where one ends or the
    // next begins.
    next.clear();
    std::int64_t end = i < boxes.size() ? boxes[i].y1 : INT64_MAX;
    std::size_t a = 0;
    while (a < active.size() || starting < i) {
      const bool fresh = starting < i && (a == active.size() || boxes[starting].x1 < active[a].x1);
      const Box& b = fresh ? boxes[starting++] : active[a++];
      if (b.y2 <= y) continue;
      next.push_back(b);
      end = std::min<std::int64_t>(end, b.y2);
    }
    active.swap(next);
    bands.StartBand(std::int32_t(y), std::int32_t(end));
    for (const Box& b : active)
      bands.Add(b.x1, b.x2);
    y = end;
  }
  return bands.Finish();
}

}  // namespace glintrail::detail
