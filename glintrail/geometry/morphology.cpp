// Grow, shrink and border: dilation and erosion by a square of side 2n + 1, on region bands.
//
// The square is separable. Horizontally, every run of a band widens (or narrows) by n, which is
// exact on bands because a band's runs never touch. Vertically, the reach [-n, n] is built by
// combining the region with copies of itself moved up and down: reaching [-a, a] and then moving
// by s (s <= 2a + 1) reaches [-(a + s), a + s], so the reach triples at each step and the work is
// about log3(n) unions (intersections for erosion) of whole regions, each linear in their bands.
// Rows moved past the 32-bit range are dropped, so for erosion the edge of the range counts as
// unselected, like everything outside the region. Where a region has many rectangles for its
// area (noise), a byte mask of its box with a running count per column is cheaper: a cost per
// pixel, whatever n is.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "glintrail/geometry/band_edges_p.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;

std::int32_t Saturate(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Every run of every band widened by n pixels each way (narrowed for negative n), what leaves
// the 32-bit range cut off; runs that narrow to nothing go.
HRGN Widened(HRGN region, std::int64_t n) {
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  gdi::BandBuilder out;
  out.Reserve(boxes.size());
  for (std::size_t i = 0, end = 0; i < boxes.size(); i = end) {
    end = detail::BandEnd(boxes, i);
    out.StartBand(boxes[i].y1, boxes[i].y2);
    for (std::size_t r = i; r < end; ++r)
      out.Add(Saturate(boxes[r].x1 - n), Saturate(boxes[r].x2 + n));
  }
  return out.Finish();
}

// The region moved dy rows down, the rows that leave the 32-bit range dropped.
HRGN Moved(HRGN region, std::int64_t dy) {
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  gdi::BandBuilder out;
  out.Reserve(boxes.size());
  for (std::size_t i = 0, end = 0; i < boxes.size(); i = end) {
    end = detail::BandEnd(boxes, i);
    const std::int32_t top = Saturate(boxes[i].y1 + dy), bottom = Saturate(boxes[i].y2 + dy);
    if (top >= bottom) continue;
    out.StartBand(top, bottom);
    for (std::size_t r = i; r < end; ++r)
      out.Add(boxes[r].x1, boxes[r].x2);
  }
  return out.Finish();
}

// Each row y takes the rows [y - n, y + n] of the region together: their union (RGN_OR) or
// their intersection (RGN_AND).
HRGN VerticalReach(HRGN region, std::int64_t n, int mode) {
  HRGN current = nullptr;
  CopyRegion(current, region);
  for (std::int64_t a = 0; a < n;) {
    const std::int64_t s = std::min(2 * a + 1, n - a);
    gdi::UniqueRgn up(Moved(current, -s)), down(Moved(current, s));
    gdi::CombineRgn(up.get(), up.get(), down.get(), mode);
    gdi::CombineRgn(current, current, up.get(), mode);
    a += s;
    if (gdi::GetRgnBox(current, nullptr) == gdi::NULLREGION) break;
  }
  return current;
}

// --- Through a mask, for selections with many rectangles for their area ---------------------

// Adds the runs of a row of 0/1 bytes, skipping eight bytes at a time where nothing changes.
void AddRuns(gdi::BandBuilder& out, const std::uint8_t* row, std::int64_t width, std::int64_t x0) {
  std::int64_t x = 0;
  while (x < width) {
    while (x + 8 <= width && std::memcmp(row + x, "\0\0\0\0\0\0\0\0", 8) == 0)
      x += 8;
    while (x < width && row[x] == 0)
      ++x;
    const std::int64_t start = x;
    while (x + 8 <= width && std::memcmp(row + x, "\1\1\1\1\1\1\1\1", 8) == 0)
      x += 8;
    while (x < width && row[x] != 0)
      ++x;
    if (start < x) out.Add(std::int32_t(x0 + start), std::int32_t(x0 + x));
  }
}

// The square's dilation or erosion through a mask of the region's box: runs are painted widened
// (narrowed) by n, and each output row keeps the columns that the rows [y - n, y + n] hold at
// least once (all 2n + 1 times), from a running count per column: a cost per pixel of the box,
// whatever n is.
template <class Count>
HRGN ThroughMask(HRGN region, std::int32_t n, bool erode, const TRect& box) {
  const std::span<const Box> boxes = gdi::RegionBoxes(region);
  const std::int64_t grow = erode ? 0 : n;
  const std::int64_t x0 = box.Left - grow, width = std::int64_t(box.Right) + grow - x0;
  const std::int64_t height = std::int64_t(box.Bottom) - box.Top;
  std::vector<std::uint8_t> mask(std::size_t(width * height), 0);
  for (const Box& b : boxes) {
    const std::int64_t from = erode ? b.x1 + std::int64_t(n) : b.x1 - std::int64_t(n);
    const std::int64_t to = erode ? b.x2 - std::int64_t(n) : b.x2 + std::int64_t(n);
    if (from >= to) continue;
    for (std::int64_t y = b.y1; y < b.y2; ++y)
      std::memset(&mask[std::size_t((y - box.Top) * width + from - x0)], 1, std::size_t(to - from));
  }
  const auto row = [&](std::int64_t y) -> const std::uint8_t* {
    return y >= box.Top && y < box.Bottom ? &mask[std::size_t((y - box.Top) * width)] : nullptr;
  };
  const Count need = erode ? Count(2 * n + 1) : Count(1);
  std::vector<Count> counts(std::size_t(width), 0);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width));
  // Dilation reaches n rows past the box; erosion keeps only rows n inside it.
  const std::int64_t first = erode ? std::int64_t(box.Top) + n : std::int64_t(box.Top) - n;
  const std::int64_t last = erode ? std::int64_t(box.Bottom) - n : std::int64_t(box.Bottom) + n;
  for (std::int64_t y = std::max<std::int64_t>(first - n, box.Top);
       y < std::min<std::int64_t>(first + n, box.Bottom); ++y)
    for (std::int64_t x = 0; x < width; ++x)
      counts[std::size_t(x)] += row(y)[x];
  gdi::BandBuilder bands;
  for (std::int64_t y = first; y < last; ++y) {
    if (const std::uint8_t* r = row(y + n))
      for (std::int64_t x = 0; x < width; ++x)
        counts[std::size_t(x)] += r[x];
    for (std::int64_t x = 0; x < width; ++x)
      out[std::size_t(x)] = counts[std::size_t(x)] >= need;
    bands.StartBand(std::int32_t(y), std::int32_t(y + 1));
    AddRuns(bands, out.data(), width, x0);
    if (const std::uint8_t* r = row(y - n))
      for (std::int64_t x = 0; x < width; ++x)
        counts[std::size_t(x)] -= r[x];
  }
  return bands.Finish();
}

// The mask pays per pixel of the box, the combined copies per rectangle and step: the mask is
// taken where the region has many rectangles for its area, and only while it is small enough.
bool MaskIsCheaper(HRGN region, std::int32_t n, bool erode, TRect& box) {
  if (gdi::GetRgnBox(region, &box) == gdi::NULLREGION) return false;
  const std::int64_t grow = erode ? 0 : n;
  const std::int64_t width = std::int64_t(box.Right) - box.Left + 2 * grow;
  const std::int64_t rows = std::int64_t(box.Bottom) - box.Top + 2 * grow;
  if (!detail::FitsInt32(box.Left - grow) || !detail::FitsInt32(box.Right + grow) ||
      !detail::FitsInt32(box.Top - grow) || !detail::FitsInt32(box.Bottom + grow))
    return false;
  const double pixels = double(width) * double(rows);
  return pixels <= double(1 << 28) && pixels <= 8.0 * double(gdi::RegionBoxes(region).size());
}

// Dilation (union of the reach) or erosion (its intersection) by the square.
HRGN Morphology(HRGN region, std::int32_t n, bool erode) {
  TRect box{};
  if (MaskIsCheaper(region, n, erode, box))
    return n < 32767 ? ThroughMask<std::uint16_t>(region, n, erode, box)
                     : ThroughMask<std::uint32_t>(region, n, erode, box);
  gdi::UniqueRgn runs(Widened(region, erode ? -std::int64_t(n) : n));
  return VerticalReach(runs.get(), n, erode ? gdi::RGN_AND : gdi::RGN_OR);
}

HRGN Copy(HRGN region) {
  HRGN copy = nullptr;
  CopyRegion(copy, region);
  return copy;
}

}  // namespace

HRGN GrowRegion(HRGN region, std::int32_t n) {
  if (region == nullptr) return nullptr;
  return n > 0 ? Morphology(region, n, false) : Copy(region);
}

HRGN ShrinkRegion(HRGN region, std::int32_t n) {
  if (region == nullptr) return nullptr;
  return n > 0 ? Morphology(region, n, true) : Copy(region);
}

HRGN BorderRegion(HRGN region, std::int32_t n) {
  if (region == nullptr) return nullptr;
  if (n <= 0) return gdi::CreateRectRgn(0, 0, 0, 0);
  HRGN grown = Morphology(region, n, false);
  gdi::UniqueRgn shrunk(Morphology(region, n, true));
  gdi::CombineRgn(grown, grown, shrunk.get(), gdi::RGN_DIFF);
  return grown;
}

}  // namespace glintrail
