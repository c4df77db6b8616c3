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

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;

class OutlinePixels {
 public:
  explicit OutlinePixels(const TRect& clip) : clip_(clip) {}

  HRGN Build(std::span<const Box> boxes) {
    bands_.Reserve(boxes.size() * 3);
    std::span<const Box> above;
    std::size_t i = 0;
    while (i < boxes.size()) {
      std::size_t end = i + 1;
      while (end < boxes.size() && boxes[end].y1 == boxes[i].y1)
        ++end;
      const std::span<const Box> band = boxes.subspan(i, end - i);
      if (!above.empty() && above[0].y2 != band[0].y1) {
        Meeting(above, {}, above[0].y2);  // a gap: the band above ends alone
        above = {};
      }
      Meeting(above, band, band[0].y1);
      Inside(band);
      above = band;
      i = end;
    }
    if (!above.empty()) Meeting(above, {}, above[0].y2);
    return bands_.Finish();
  }

 private:
  bool RowVisible(std::int64_t y) const { return y >= clip_.Top && y < clip_.Bottom; }

  void Add(std::int64_t x1, std::int64_t x2) {
    bands_.Add(std::int32_t(std::max<std::int64_t>(x1, clip_.Left)),
               std::int32_t(std::min<std::int64_t>(x2, clip_.Right)));
  }

  // The rows strictly inside a band: a column at every edge.
  void Inside(std::span<const Box> band) {
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(band[0].y1) + 1, clip_.Top);
    const std::int64_t bottom = std::min<std::int64_t>(band[0].y2, clip_.Bottom);
    if (top >= bottom) return;
    bands_.StartBand(std::int32_t(top), std::int32_t(bottom));
    for (const Box& b : band) {
      Add(b.x1, std::int64_t(b.x1) + 1);
      Add(b.x2, std::int64_t(b.x2) + 1);
    }
  }

  // The row y where the band above meets the band below (either may be empty).
  void Meeting(std::span<const Box> above, std::span<const Box> below, std::int32_t y) {
    if (!RowVisible(y)) return;
    bands_.StartBand(y, y + 1);
    // The edges of both bands in x order; between two edges, whether each band has pixels.
    std::size_t a = 0, b = 0;
    bool inAbove = false, inBelow = false;
    auto edgeOf = [](std::span<const Box> band, std::size_t k) {
      return k % 2 == 0 ? band[k / 2].x1 : band[k / 2].x2;
    };
    const std::size_t aEdges = above.size() * 2, bEdges = below.size() * 2;
    while (a < aEdges || b < bEdges) {
      const std::int64_t x = a < aEdges && (b == bEdges || edgeOf(above, a) <= edgeOf(below, b))
                                 ? edgeOf(above, a)
                                 : edgeOf(below, b);
      while (a < aEdges && edgeOf(above, a) == x)
        inAbove = a++ % 2 == 0;
      while (b < bEdges && edgeOf(below, b) == x)
        inBelow = b++ % 2 == 0;
      Add(x, x + 1);
      if (inAbove != inBelow) {  // the stretch up to the next edge, that edge included
        const std::int64_t next = std::min(a < aEdges ? std::int64_t(edgeOf(above, a)) : INT64_MAX,
                                           b < bEdges ? std::int64_t(edgeOf(below, b)) : INT64_MAX);
        Add(x, next + 1);
      }
    }
  }

  TRect clip_;
  gdi::BandBuilder bands_;
};

}  // namespace

HRGN RegionOutlinePixels(HRGN region, const TRect& clip) {
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return gdi::CreateRectRgn(0, 0, 0, 0);
  return OutlinePixels(clip).Build(gdi::RegionBoxes(region));
}

}  // namespace glintrail
