// A band's edges as sort keys (internal): what the outline tracer and the outline pixels merge.
#pragma once

#include <pixman.h>

#include "glintrail/platform/gdi/region.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace glintrail::detail {

// After the last edge: larger than every key.
inline constexpr std::int64_t kEdgesEnd = INT64_MAX;

// One band's edges left to right: 2x + 1 for a left edge, 2x for a right one, so that at one x a
// right edge comes first and equal keys are the same edge of the same side; then kEdgesEnd. A
// merge of two bands then needs one comparison per step and no bounds checks.
struct BandEdges {
  std::vector<std::int64_t> keys{kEdgesEnd};

  void Load(std::span<const pixman_box32_t> rects) {
    keys.resize(rects.size() * 2 + 1);
    std::int64_t* k = keys.data();
    for (const pixman_box32_t& r : rects) {
      *k++ = 2 * std::int64_t(r.x1) + 1;
      *k++ = 2 * std::int64_t(r.x2);
    }
    *k = kEdgesEnd;
  }
  static std::int64_t X(std::int64_t key) { return key >> 1; }
  static bool Left(std::int64_t key) { return (key & 1) != 0; }
};

// Where the band that begins at boxes[i] ends: the index of the next band's first box.
inline std::size_t BandEnd(std::span<const pixman_box32_t> boxes, std::size_t i) {
  std::size_t end = i + 1;
  while (end < boxes.size() && boxes[end].y1 == boxes[i].y1)
    ++end;
  return end;
}

// Where the band holding boxes[i] begins: the index of its first box.
inline std::size_t BandStart(std::span<const pixman_box32_t> boxes, std::size_t i) {
  while (i > 0 && boxes[i - 1].y1 == boxes[i].y1)
    --i;
  return i;
}

// The boxes of the rows [top, bottom), cut to those rows: found by halving (bands are in row
// order), so the cost is that of the rows kept, not of the region. The span points into the
// region where nothing needs cutting and into `storage` otherwise.
inline std::span<const pixman_box32_t> BoxesInRows(std::span<const pixman_box32_t> boxes,
                                                   std::int64_t top, std::int64_t bottom,
                                                   std::vector<pixman_box32_t>& storage) {
  const auto first = std::partition_point(boxes.begin(), boxes.end(),
                                          [top](const pixman_box32_t& b) { return b.y2 <= top; });
  const auto last = std::partition_point(
      first, boxes.end(), [bottom](const pixman_box32_t& b) { return b.y1 < bottom; });
  const std::span<const pixman_box32_t> kept(first, last);
  if (kept.empty() || (kept.front().y1 >= top && kept.back().y2 <= bottom)) return kept;
  storage.assign(first, last);
  for (pixman_box32_t& b : storage) {
    b.y1 = std::int32_t(std::max<std::int64_t>(b.y1, top));
    b.y2 = std::int32_t(std::min<std::int64_t>(b.y2, bottom));
  }
  return storage;
}

// A new region: base outside the rows [top, bottom), the boxes of `middle` (in band order) cut to
// those rows inside them.
gdi::HRGN SpliceRows(gdi::HRGN base, std::span<const pixman_box32_t> middle, std::int64_t top,
                     std::int64_t bottom);
// The same in place: only the bands near the rows are rebuilt, the rest move. False, with base
// unchanged, when memory runs out.
bool SpliceRowsInPlace(gdi::HRGN base, std::span<const pixman_box32_t> middle, std::int64_t top,
                       std::int64_t bottom);

// Walks a region's bands top to bottom (Edges: BandEdges or a type built on it). At every row
// where a band begins or ends, meet(above, below, y) sees the two bands meeting there, either of
// them possibly empty; then band(edges, top, bottom) sees each band after its top row is met.
template <class Edges, class Meet, class OnBand>
void SweepBands(std::span<const pixman_box32_t> boxes, Meet&& meet, OnBand&& band) {
  Edges above, below, none;
  std::int32_t aboveBottom = 0;
  bool haveAbove = false;
  std::size_t i = 0;
  while (i < boxes.size()) {
    const std::size_t end = BandEnd(boxes, i);
    below.Load(boxes.subspan(i, end - i));
    const std::int32_t top = boxes[i].y1;
    if (haveAbove && aboveBottom != top) {  // a gap: the band above ends alone
      meet(above, none, aboveBottom);
      haveAbove = false;
    }
    meet(haveAbove ? above : none, below, top);
    band(below, top, boxes[i].y2);
    std::swap(above, below);
    aboveBottom = boxes[i].y2;
    haveAbove = true;
    i = end;
  }
  if (haveAbove) meet(above, none, aboveBottom);
}

}  // namespace glintrail::detail
