// Changing a region in some rows only: the bands outside them are copied as they are, and only
// the rows themselves are combined, so that a small change to a region of many rectangles costs
// the copy, not a general combine of the whole region.
#include <algorithm>
#include <vector>

#include "glintrail/geometry/band_edges_p.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {

namespace detail {

namespace {

using Box = pixman_box32_t;

// Adds the boxes band by band, cut to the rows [top, bottom).
void AddBands(gdi::BandBuilder& out, std::span<const Box> boxes, std::int64_t top,
              std::int64_t bottom) {
  std::int32_t bandTop = 0, bandBottom = 0;
  bool open = false;
  for (const Box& b : boxes) {
    const auto y1 = std::int32_t(std::max<std::int64_t>(b.y1, top));
    const auto y2 = std::int32_t(std::min<std::int64_t>(b.y2, bottom));
    if (y1 >= y2) continue;
    if (!open || y1 != bandTop || y2 != bandBottom) {
      out.StartBand(y1, y2);
      bandTop = y1;
      bandBottom = y2;
      open = true;
    }
    out.Add(b.x1, b.x2);
  }
}

// The same for bands of which only the first and last may reach beyond [top, bottom): the
// ones between are copied as a block.
void CopyBands(gdi::BandBuilder& out, std::span<const Box> boxes, std::int64_t top,
               std::int64_t bottom) {
  if (boxes.empty()) return;
  std::size_t first = 1, last = boxes.size() - 1;  // the first band's end, the last's start
  while (first < boxes.size() && boxes[first].y1 == boxes[0].y1)
    ++first;
  while (last > first && boxes[last - 1].y1 == boxes.back().y1)
    --last;
  AddBands(out, boxes.first(first), top, bottom);
  if (first == boxes.size()) return;
  out.AppendBands(boxes.subspan(first, last - first));
  AddBands(out, boxes.subspan(last), top, bottom);
}

// SpliceRows over the boxes of a region, or of a window of its bands.
HRGN SpliceBoxes(std::span<const Box> boxes, std::span<const Box> middle, std::int64_t top,
                 std::int64_t bottom) {
  const auto above =
      std::partition_point(boxes.begin(), boxes.end(), [top](const Box& b) { return b.y1 < top; });
  const auto below = std::partition_point(boxes.begin(), boxes.end(),
                                          [bottom](const Box& b) { return b.y2 <= bottom; });
  gdi::BandBuilder out;
  out.Reserve(boxes.size() + middle.size() + 16);
  // Bands crossing `top` or `bottom` are cut there; equal bands meeting at a seam merge again.
  CopyBands(out, {boxes.begin(), above}, INT64_MIN, top);
  AddBands(out, middle, top, bottom);
  CopyBands(out, {below, boxes.end()}, bottom, INT64_MAX);
  return out.Finish();
}

}  // namespace

HRGN SpliceRows(HRGN base, std::span<const Box> middle, std::int64_t top, std::int64_t bottom) {
  return SpliceBoxes(gdi::RegionBoxes(base), middle, top, bottom);
}

bool SpliceRowsInPlace(HRGN base, std::span<const Box> middle, std::int64_t top,
                       std::int64_t bottom) {
  const std::span<const Box> boxes = gdi::RegionBoxes(base);
  // The bands the rows reach, and one more on either side, which stays as it was: the rebuilt
  // window then meets the bands beyond it as before, and merges with none of them.
  std::size_t first =
      std::size_t(std::partition_point(boxes.begin(), boxes.end(),
                                       [top](const Box& b) { return b.y2 <= top; }) -
                  boxes.begin());
  if (first > 0) first = BandStart(boxes, first - 1);
  std::size_t last =
      std::size_t(std::partition_point(boxes.begin(), boxes.end(),
                                       [bottom](const Box& b) { return b.y1 < bottom; }) -
                  boxes.begin());
  if (last < boxes.size()) last = BandEnd(boxes, last);
  const gdi::UniqueRgn window(SpliceBoxes(boxes.subspan(first, last - first), middle, top, bottom));
  return window != nullptr && gdi::ReplaceBoxes(base, first, last, gdi::RegionBoxes(window.get()));
}

}  // namespace detail

namespace {

// The region's rows of the piece's box combined with the piece, cut to those rows.
HRGN CombinedRows(HRGN region, HRGN piece, std::int32_t mode, const TRect& box) {
  std::vector<pixman_box32_t> storage;
  gdi::BandBuilder rows;
  const std::span<const pixman_box32_t> window =
      detail::BoxesInRows(gdi::RegionBoxes(region), box.Top, box.Bottom, storage);
  rows.Reserve(window.size());
  detail::AddBands(rows, window, box.Top, box.Bottom);
  gdi::UniqueRgn middle(rows.Finish());
  if (!middle) return nullptr;
  gdi::CombineRgn(middle.get(), middle.get(), piece, mode);
  return middle.release();
}

bool CanCombineRows(HRGN region, HRGN piece, std::int32_t mode) {
  return region != nullptr && piece != nullptr && (mode == gdi::RGN_OR || mode == gdi::RGN_DIFF);
}

}  // namespace

HRGN CombineRows(HRGN region, HRGN piece, std::int32_t mode) {
  if (!CanCombineRows(region, piece, mode)) return nullptr;
  TRect box{};
  if (gdi::GetRgnBox(piece, &box) == gdi::NULLREGION) {
    HRGN copy = nullptr;
    CopyRegion(copy, region);
    return copy;
  }
  const gdi::UniqueRgn middle(CombinedRows(region, piece, mode, box));
  if (!middle) return nullptr;
  return detail::SpliceRows(region, gdi::RegionBoxes(middle.get()), box.Top, box.Bottom);
}

bool CombineRowsInPlace(HRGN region, HRGN piece, std::int32_t mode) {
  if (!CanCombineRows(region, piece, mode)) return false;
  TRect box{};
  if (gdi::GetRgnBox(piece, &box) == gdi::NULLREGION) return true;
  const gdi::UniqueRgn middle(CombinedRows(region, piece, mode, box));
  return middle != nullptr &&
         detail::SpliceRowsInPlace(region, gdi::RegionBoxes(middle.get()), box.Top, box.Bottom);
}

}  // namespace glintrail
