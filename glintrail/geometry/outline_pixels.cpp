// The pixels a region's traced outline covers, read straight off the region's bands.
//
// The outline of a region runs along the lattice lines between its pixels, and an animation step
// sets the pixel at every lattice point the outline passes (each segment from its start up to,
// not including, its end, every figure closed). A lattice point (x, y) lies on the outline
// exactly when the four pixels around it, (x - 1, y - 1), (x, y - 1), (x - 1, y) and (x, y), are
// neither all inside nor all outside. So, band by band:
// - on a row strictly inside a band, the rows above and below hold the same spans, and the
//   points are the spans' edges: a column of pixels at every left and right edge;
// - on the row where one band (or nothing) meets the next, the points are every edge of either
//   band, and every point of a stretch where one band has pixels and the other has not, both
//   ends included.
#include <algorithm>
#include <span>
#include <vector>

#include "glintrail/geometry/band_edges_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;

class OutlinePixels {
 public:
  explicit OutlinePixels(const TRect& clip) : clip_(clip) {}

  HRGN Build(std::span<const Box> boxes) {
    bands_.Reserve(boxes.size() * 3);
    using detail::BandEdges;
    detail::SweepBands<BandEdges>(
        boxes,
        [this](const BandEdges& above, const BandEdges& below, std::int32_t y) {
          Meeting(above, below, y);
        },
        [this](const BandEdges& band, std::int32_t top, std::int32_t bottom) {
          Inside(band, top, bottom);
        });
    return bands_.Finish();
  }

 private:
  bool RowVisible(std::int64_t y) const { return y >= clip_.Top && y < clip_.Bottom; }

  void Add(std::int64_t x1, std::int64_t x2) {
    bands_.Add(std::int32_t(std::max<std::int64_t>(x1, clip_.Left)),
               std::int32_t(std::min<std::int64_t>(x2, clip_.Right)));
  }

  // The rows strictly inside a band: a column at every edge.
  void Inside(const detail::BandEdges& band, std::int32_t y1, std::int32_t y2) {
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(y1) + 1, clip_.Top);
    const std::int64_t bottom = std::min<std::int64_t>(y2, clip_.Bottom);
    if (top >= bottom) return;
    bands_.StartBand(std::int32_t(top), std::int32_t(bottom));
    for (const std::int64_t* k = band.keys.data(); *k != detail::kEdgesEnd; ++k)
      Add(detail::BandEdges::X(*k), detail::BandEdges::X(*k) + 1);
  }

  // The row y where the band above meets the band below (either may be empty): every edge of
  // either, and between edges, where one band has pixels and the other not, the whole stretch
  // up to and including the next edge.
  void Meeting(const detail::BandEdges& above, const detail::BandEdges& below, std::int32_t y) {
    if (!RowVisible(y)) return;
    bands_.StartBand(y, y + 1);
    using detail::BandEdges;
    const std::int64_t* ka = above.keys.data();
    const std::int64_t* kb = below.keys.data();
    bool inAbove = false, inBelow = false;
    while (*ka != detail::kEdgesEnd || *kb != detail::kEdgesEnd) {
      const std::int64_t x = std::min(BandEdges::X(*ka), BandEdges::X(*kb));
      for (; BandEdges::X(*ka) == x; ++ka)  // the end key's X is beyond every edge
        inAbove = BandEdges::Left(*ka);
      for (; BandEdges::X(*kb) == x; ++kb)
        inBelow = BandEdges::Left(*kb);
      if (inAbove != inBelow)
        Add(x, std::min(BandEdges::X(*ka), BandEdges::X(*kb)) + 1);
      else
        Add(x, x + 1);
    }
  }

  TRect clip_;
  gdi::BandBuilder bands_;
};

// The boxes cut to the pixel columns [left, right), band by band, each band's part found by
// halving: a clip narrower than the region costs its own columns. Bands left empty drop out,
// which reads as the empty rows they are within those columns.
std::span<const Box> BoxesInColumns(std::span<const Box> boxes, std::int64_t left,
                                    std::int64_t right, std::vector<Box>& storage) {
  if (boxes.empty()) return boxes;
  std::int64_t x1 = boxes.front().x1, x2 = boxes.front().x2;
  for (const Box& b : boxes) {
    x1 = std::min<std::int64_t>(x1, b.x1);
    x2 = std::max<std::int64_t>(x2, b.x2);
  }
  if (x1 >= left && x2 <= right) return boxes;
  storage.clear();
  for (std::size_t i = 0; i < boxes.size();) {
    const std::size_t end = detail::BandEnd(boxes, i);
    const auto band = boxes.subspan(i, end - i);
    const auto first = std::partition_point(band.begin(), band.end(),
                                            [left](const Box& b) { return b.x2 <= left; });
    for (auto b = first; b != band.end() && b->x1 < right; ++b)
      storage.push_back({std::int32_t(std::max<std::int64_t>(b->x1, left)), b->y1,
                         std::int32_t(std::min<std::int64_t>(b->x2, right)), b->y2});
    i = end;
  }
  return storage;
}

}  // namespace

HRGN RegionOutlinePixels(HRGN region, const TRect& clip) {
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return gdi::CreateRectRgn(0, 0, 0, 0);
  // A point's row and the row above decide it, and its column and the column to its left: only
  // the boxes of those rows and columns are swept.
  std::vector<Box> rows, columns;
  return OutlinePixels(clip).Build(BoxesInColumns(
      detail::BoxesInRows(gdi::RegionBoxes(region), std::int64_t(clip.Top) - 1, clip.Bottom, rows),
      std::int64_t(clip.Left) - 1, clip.Right, columns));
}

}  // namespace glintrail
