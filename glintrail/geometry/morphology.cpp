// Grow, shrink and border: dilation and erosion by a square of side 2n + 1, on region bands.
//
// The square is separable: widen every run by n, then let every band reach n rows further up and
// down; a reach of n is taken in steps of 1, 2, 4, ... The vertical step is a sweep over the bands:
// the widened bands are ordered by both their tops and their bottoms, so the bands crossing a row
// form a sliding window, and each output band is the union of the window's runs. Erosion is the
// complement of the dilated complement, taken inside the region's box grown by n (outside the
// region counts as unselected).
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "glintrail/geometry/band_edges_p.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;

std::int32_t Saturate(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// One band of a region: its rows and its runs (boxes [begin, end) of the region's list).
struct Band {
  std::int32_t top, bottom;
  std::size_t begin, end;
};

std::vector<Band> BandsOf(std::span<const Box> boxes) {
  std::vector<Band> bands;
  for (std::size_t i = 0, end = 0; i < boxes.size(); i = end) {
    end = detail::BandEnd(boxes, i);
    bands.push_back({boxes[i].y1, boxes[i].y2, i, end});
  }
  return bands;
}

// Every band reaching n rows further up and down, its runs n pixels further left and right.
HRGN DilateOnce(HRGN region, std::int32_t n) {
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  const std::vector<Band> bands = BandsOf(boxes);
  gdi::BandBuilder out;
  out.Reserve(boxes.size());
  auto top = [&](std::size_t i) { return Saturate(std::int64_t(bands[i].top) - n); };
  auto bottom = [&](std::size_t i) { return Saturate(std::int64_t(bands[i].bottom) + n); };
  std::vector<Box> runs;
  std::size_t lo = 0, hi = 0;  // the bands crossing the current row
  std::int32_t y = 0;
  while (lo < bands.size()) {
    if (lo == hi) y = top(hi);
    while (hi < bands.size() && top(hi) == y)
      ++hi;
    std::int32_t next = bottom(lo);
    if (hi < bands.size()) next = std::min(next, top(hi));
    runs.clear();
    for (std::size_t b = lo; b < hi; ++b)
      runs.insert(runs.end(), boxes.begin() + std::ptrdiff_t(bands[b].begin),
                  boxes.begin() + std::ptrdiff_t(bands[b].end));
    if (hi - lo > 1)
      std::sort(runs.begin(), runs.end(), [](const Box& p, const Box& q) { return p.x1 < q.x1; });
    out.StartBand(y, next);
    for (const Box& r : runs)
      out.Add(Saturate(std::int64_t(r.x1) - n), Saturate(std::int64_t(r.x2) + n));
    y = next;
    while (lo < hi && bottom(lo) == y)
      ++lo;
  }
  return out.Finish();
}

// Squares add: reaching a, then b, is reaching a + b. Steps of 1, 2, 4, ... keep the sweep's
// window shallow while the region, filling up, usually loses rectangles.
HRGN Dilate(HRGN region, std::int32_t n) {
  gdi::UniqueRgn current;
  std::int32_t step = 1;
  for (std::int32_t left = n; left > 0;) {
    const std::int32_t reach = std::min(step, left);
    current.reset(DilateOnce(current ? current.get() : region, reach));
    left -= reach;
    step = reach > INT32_MAX / 2 ? INT32_MAX : 2 * reach;
  }
  return current.release();
}

HRGN Erode(HRGN region, std::int32_t n) {
  TRect box{};
  if (gdi::GetRgnBox(region, &box) == gdi::NULLREGION) return gdi::CreateRectRgn(0, 0, 0, 0);
  gdi::UniqueRgn outside(gdi::CreateRectRgn(
      Saturate(std::int64_t(box.Left) - n), Saturate(std::int64_t(box.Top) - n),
      Saturate(std::int64_t(box.Right) + n), Saturate(std::int64_t(box.Bottom) + n)));
  gdi::CombineRgn(outside.get(), outside.get(), region, gdi::RGN_DIFF);
  gdi::UniqueRgn reached(Dilate(outside.get(), n));
  HRGN result = gdi::CreateRectRgn(0, 0, 0, 0);
  gdi::CombineRgn(result, region, reached.get(), gdi::RGN_DIFF);
  return result;
}

HRGN Copy(HRGN region) {
  HRGN copy = nullptr;
  CopyRegion(copy, region);
  return copy;
}

}  // namespace

HRGN GrowRegion(HRGN region, std::int32_t n) {
  if (region == nullptr) return nullptr;
  return n > 0 ? Dilate(region, n) : Copy(region);
}

HRGN ShrinkRegion(HRGN region, std::int32_t n) {
  if (region == nullptr) return nullptr;
  return n > 0 ? Erode(region, n) : Copy(region);
}

HRGN BorderRegion(HRGN region, std::int32_t n) {
  if (region == nullptr) return nullptr;
  if (n <= 0) return gdi::CreateRectRgn(0, 0, 0, 0);
  HRGN grown = Dilate(region, n);
  gdi::UniqueRgn shrunk(Erode(region, n));
  gdi::CombineRgn(grown, grown, shrunk.get(), gdi::RGN_DIFF);
  return grown;
}

}  // namespace glintrail
