// Region data: reading a region as a rectangle list, and building regions from one.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "glintrail/platform/gdi/region.h"
#include "glintrail/platform/gdi/rounding_p.h"
#include "glintrail/platform/gdi/scan_convert_p.h"

namespace glintrail::gdi {
namespace {

// Converts between regions and flat rectangle lists, and builds or edits regions directly in
// pixman's memory block. GetRegionData and PackRegionData write the header-plus-rectangles form
// that ExtCreateRegion reads back, mapping each rectangle and leaving the union to AssignBoxes.
// BandBuilder takes StartBand, then Add for each span, and Finish hands its block to a new region.
// ReplaceBoxes splices boxes into an existing block. These last two skip the general union, so
// they depend on callers supplying bands in order.
constexpr std::uint32_t kHeaderSize = sizeof(RGNDATAHEADER);

// No transform counts as the identity. A NaN in either cross term compares unequal to zero and is
// refused too.
bool IsUsable(const XFORM* t) {
  return t == nullptr || (t->eM12 == 0 && t->eM21 == 0);
}

// The box a rectangle covers after the transform, possibly empty.
pixman_box32_t MapRect(const TRect& r, const XFORM* t) {
  if (t == nullptr) return {r.Left, r.Top, r.Right, r.Bottom};
  // Widened to double because a float cannot hold every 32-bit coordinate exactly.
  const double sx = t->eM11, sy = t->eM22, dx = t->eDx, dy = t->eDy;
  std::int32_t x1 = detail::RoundHalfUp(sx * r.Left + dx),
               x2 = detail::RoundHalfUp(sx * r.Right + dx);
  std::int32_t y1 = detail::RoundHalfUp(sy * r.Top + dy),
               y2 = detail::RoundHalfUp(sy * r.Bottom + dy);
  // A negative scale reverses the edges: with sx -1 and no offset, [2, 5) maps to -2 and -5, and
  // swaps to [-5, -2). Shrinking can leave nothing: at 0.5, [1, 2) rounds to [1, 1), which
  // ExtCreateRegion drops.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return {x1, y1, x2, y2};
}

}  // namespace

std::uint32_t GetRegionData(HRGN region, std::uint32_t size, RGNDATA* data) {
  if (region == nullptr) return 0;
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(region->Pixman(), &count);
  const auto needed = static_cast<std::uint32_t>(kHeaderSize + sizeof(TRect) * std::size_t(count));
  if (data == nullptr) return needed;
  // Tested before the first write, so a buffer that is too small is left as it was.
  if (size < needed) return 0;
  data->rdh = RGNDATAHEADER{};
  data->rdh.nCount = static_cast<std::uint32_t>(count);
  data->rdh.nRgnSize = static_cast<std::uint32_t>(sizeof(TRect) * std::size_t(count));
  GetRgnBox(region, &data->rdh.rcBound);
  TRect* out = data->Rects();
  for (int i = 0; i < count; ++i)
    out[i] = {boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
  return needed;
}

HRGN ExtCreateRegion(const XFORM* transform, std::uint32_t size, const RGNDATA* data) {
  if (data == nullptr || size < kHeaderSize || !IsUsable(transform)) return nullptr;
  const RGNDATAHEADER& h = data->rdh;
  if (h.dwSize != kHeaderSize || h.iType != RDH_RECTANGLES) return nullptr;
  // Dividing the space left avoids the overflow that multiplying nCount could cause, and the
  // subtraction cannot wrap because size was tested against the header above. It also bounds the
  // reserve below by what the buffer can really hold.
  if (h.nCount > (size - kHeaderSize) / sizeof(TRect)) return nullptr;
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(h.nCount);
  const TRect* rects = data->Rects();
  for (std::uint32_t i = 0; i < h.nCount; ++i) {
    const pixman_box32_t b = MapRect(rects[i], transform);
    if (b.x1 < b.x2 && b.y1 < b.y2) boxes.push_back(b);
  }
  UniqueRgn region(new RegionObject);
  if (!detail::AssignBoxes(region->Pixman(), boxes)) return nullptr;
  return region.release();
}

BandBuilder::~BandBuilder() {
  std::free(data_);
}

void BandBuilder::Reset() {
  std::free(data_);
  data_ = nullptr;
  boxes_ = nullptr;
  size_ = capacity_ = band_ = previous_ = 0;
  failed_ = hasPrevious_ = false;
  top_ = bottom_ = 0;
}

// Doubles the capacity, starting at 64 boxes, so repeated adds cost few reallocations: a request
// for 65 with 64 held gives 128. When realloc fails, the old block stays with data_ for Reset or
// the destructor to free, and failed_ makes later growth fail at once until Finish resets it.
bool BandBuilder::Grow(std::size_t atLeast) {
  if (failed_) return false;
  const std::size_t wanted = std::max({atLeast, capacity_ * 2, std::size_t(64)});
  constexpr std::size_t kMost =
      (std::numeric_limits<std::size_t>::max() - sizeof(pixman_region32_data_t)) /
      sizeof(pixman_box32_t);
  void* grown =
      wanted > kMost
          ? nullptr
          : std::realloc(data_, sizeof(pixman_region32_data_t) + wanted * sizeof(pixman_box32_t));
  if (grown == nullptr) {
    failed_ = true;
    return false;
  }
  data_ = static_cast<pixman_region32_data_t*>(grown);
  // Derived again after each growth, since realloc may have moved the block.
  boxes_ = reinterpret_cast<pixman_box32_t*>(data_ + 1);
  capacity_ = wanted;
  return true;
}

void BandBuilder::StartBand(std::int32_t top, std::int32_t bottom) {
  // Must come before the new rows are stored: CloseBand still needs the top and bottom of the band
  // being closed.
  CloseBand();
  top_ = top;
  bottom_ = bottom;
}

void BandBuilder::CloseBand() {
  const std::size_t count = size_ - band_;
  if (count == 0) return;
  // Merging needs touching rows and identical spans. If rows [0, 2) and [2, 5) both hold [1, 4)
  // and [6, 8), the upper two boxes are stretched to row 5 and the lower two dropped. previous_
  // then stays put, so a third equal band can merge as well.
  if (hasPrevious_ && boxes_[previous_].y2 == top_ && band_ - previous_ == count &&
      std::equal(boxes_ + band_, boxes_ + size_, boxes_ + previous_,
                 [](const pixman_box32_t& a, const pixman_box32_t& b) {
                   return a.x1 == b.x1 && a.x2 == b.x2;
                 })) {
    for (std::size_t i = previous_; i < band_; ++i)
      boxes_[i].y2 = bottom_;
    size_ = band_;
  } else {
    previous_ = band_;
    hasPrevious_ = true;
    band_ = size_;
  }
}

void BandBuilder::AppendBands(std::span<const pixman_box32_t> bands) {
  if (bands.empty()) return;
  std::size_t first = 1;  // the first band's end
  while (first < bands.size() && bands[first].y1 == bands[0].y1)
    ++first;
  // Only the first band can match what the builder already holds, so it takes the normal route.
  // The rest are already banded among themselves and can be copied unchecked.
  StartBand(bands[0].y1, bands[0].y2);
  for (std::size_t i = 0; i < first; ++i)
    Add(bands[i].x1, bands[i].x2);
  CloseBand();
  const std::span<const pixman_box32_t> rest = bands.subspan(first);
  if (rest.empty()) return;
  if (size_ + rest.size() > capacity_ && !Grow(size_ + rest.size())) return;
  std::memcpy(boxes_ + size_, rest.data(), rest.size() * sizeof(pixman_box32_t));
  // The last band copied is the one a following band may merge with.
  std::size_t last = rest.size() - 1;
  while (last > 0 && rest[last - 1].y1 == rest.back().y1)
    --last;
  // An index into the builder's own boxes: with 5 held and 4 copied, the last two forming one
  // band, previous_ is 7 and size_ becomes 9.
  previous_ = size_ + last;
  hasPrevious_ = true;
  size_ += rest.size();
  band_ = size_;
  top_ = bottom_ = rest.back().y2;  // no band open until the next StartBand
}

HRGN BandBuilder::Finish() {
  CloseBand();
  if (failed_) {
    Reset();
    return nullptr;
  }
  UniqueRgn region(new RegionObject);
  pixman_region32_t* r = region->Pixman();
  // pixman keeps a single rectangle in the extents, without a block, so the builder's block is
  // freed here instead of handed over.
  if (size_ <= 1) {
    if (size_ == 1) pixman_region32_reset(r, &boxes_[0]);
    Reset();
    return region.release();
  }
  // The block already is pixman's representation (the layout pixman.h documents), which pixman
  // frees with free().
  pixman_box32_t extents{boxes_[0].x1, boxes_[0].y1, boxes_[0].x2, boxes_[size_ - 1].y2};
  // Band order gives the top and bottom from the first and last box, but any band may reach
  // furthest left or right.
  for (std::size_t i = 0; i < size_; ++i) {
    extents.x1 = std::min(extents.x1, boxes_[i].x1);
    extents.x2 = std::max(extents.x2, boxes_[i].x2);
  }
  // Handed over at its size: reserves made for the worst case are not kept for the region's
  // lifetime (shrinking in place costs no copy).
  if (capacity_ > size_ + size_ / 4) {
    if (void* fitted =
            std::realloc(data_, sizeof(pixman_region32_data_t) + size_ * sizeof(pixman_box32_t))) {
      data_ = static_cast<pixman_region32_data_t*>(fitted);
      boxes_ = reinterpret_cast<pixman_box32_t*>(data_ + 1);
      capacity_ = size_;
    }
  }
  // size is the room in the block and numRects the part in use; ReplaceBoxes relies on the
  // difference to grow without reallocating.
  data_->size = long(capacity_);
  data_->numRects = long(size_);
  // Releases what the constructor set up before its fields are overwritten.
  pixman_region32_fini(r);
  r->extents = extents;
  r->data = data_;
  data_ = nullptr;  // the region owns it now
  Reset();
  assert(pixman_region32_selfcheck(r));
  return region.release();
}

std::span<const pixman_box32_t> RegionBoxes(HRGN region) {
  if (region == nullptr) return {};
  int count = 0;
  // For a one-box region this points at the extents inside the object itself, so the span must not
  // outlive the region.
  const pixman_box32_t* boxes = pixman_region32_rectangles(region->Pixman(), &count);
  return {boxes, std::size_t(count)};
}

namespace {

// Whether removing these boxes may narrow the extents.
bool ReachesSides(std::span<const pixman_box32_t> boxes, const pixman_box32_t& extents) {
  // Only left and right matter, because ReplaceBoxes reads top and bottom from the first and last
  // box.
  return std::any_of(boxes.begin(), boxes.end(), [&](const pixman_box32_t& b) {
    return b.x1 == extents.x1 || b.x2 == extents.x2;
  });
}

// A region of at most one rectangle, or without a block of its own, is assembled anew.
bool AssembleBoxes(pixman_region32_t* r, std::span<const pixman_box32_t> kept, std::size_t first,
                   std::size_t last, std::span<const pixman_box32_t> boxes) {
  // Gathered in a separate vector because kept points into the region that AssignBoxes is about to
  // rewrite.
  std::vector<pixman_box32_t> all;
  all.reserve(kept.size() - (last - first) + boxes.size());
  all.insert(all.end(), kept.begin(), kept.begin() + std::ptrdiff_t(first));
  all.insert(all.end(), boxes.begin(), boxes.end());
  all.insert(all.end(), kept.begin() + std::ptrdiff_t(last), kept.end());
  return detail::AssignBoxes(r, all);
}

}  // namespace

bool ReplaceBoxes(HRGN region, std::size_t first, std::size_t last,
                  std::span<const pixman_box32_t> boxes) {
  if (region == nullptr) return false;
  const std::span<const pixman_box32_t> kept = RegionBoxes(region);
  if (first > last || last > kept.size()) return false;
  pixman_region32_t* r = region->Pixman();
  const std::size_t size = kept.size() - (last - first) + boxes.size();
  // With no block, or pixman's shared empty one of size 0, there is nothing that may be passed to
  // realloc. A result of one box or none needs the form without a block.
  if (size <= 1 || r->data == nullptr || r->data->size == 0)
    return AssembleBoxes(r, kept, first, last, boxes);
  // Worked out now, while kept still points at the old boxes; the realloc and the move below
  // invalidate it.
  const bool narrower = ReachesSides(kept.subspan(first, last - first), r->extents);
  const std::size_t moved = kept.size() - last;
  pixman_region32_data_t* data = r->data;
  // Room for a few more changes of the same kind before the next growth.
  if (size > std::size_t(data->size)) {
    const std::size_t room = size + size / 8;
    void* grown =
        std::realloc(data, sizeof(pixman_region32_data_t) + room * sizeof(pixman_box32_t));
    if (grown == nullptr) return false;
    data = static_cast<pixman_region32_data_t*>(grown);
    data->size = long(room);
    r->data = data;
  }
  auto* all = reinterpret_cast<pixman_box32_t*>(data + 1);
  // The tail moves first, or a longer replacement would overwrite it. Replacing [3, 5) of 10 boxes
  // with 4 shifts the last five from index 5 to 7. Source and target can overlap, hence memmove.
  std::memmove(all + first + boxes.size(), all + last, moved * sizeof(pixman_box32_t));
  if (!boxes.empty()) std::memcpy(all + first, boxes.data(), boxes.size() * sizeof(pixman_box32_t));
  data->numRects = long(size);
  // A region that lost most of its rectangles does not keep the room of its largest form
  // (shrinking in place costs no copy).
  if (std::size_t(data->size) > 2 * size + 1024) {
    if (void* fitted =
            std::realloc(data, sizeof(pixman_region32_data_t) + size * sizeof(pixman_box32_t))) {
      data = static_cast<pixman_region32_data_t*>(fitted);
      data->size = long(size);
      r->data = data;
      all = reinterpret_cast<pixman_box32_t*>(data + 1);
    }
  }
  pixman_box32_t& e = r->extents;
  e.y1 = all[0].y1;
  e.y2 = all[size - 1].y2;
  // Removing a box at the left or right side may pull the extents in, so they restart inverted and
  // all boxes are scanned. Otherwise they can only widen and the new boxes suffice: [0, 100)
  // losing [20, 40) and gaining [10, 120) becomes [0, 120).
  if (narrower) {
    e.x1 = std::numeric_limits<std::int32_t>::max();
    e.x2 = std::numeric_limits<std::int32_t>::min();
  }
  for (const pixman_box32_t& b : narrower ? std::span<const pixman_box32_t>(all, size) : boxes) {
    e.x1 = std::min(e.x1, b.x1);
    e.x2 = std::max(e.x2, b.x2);
  }
  assert(pixman_region32_selfcheck(r));
  return true;
}

std::vector<std::byte> PackRegionData(std::span<const TRect> rects) {
  std::vector<std::byte> buffer(kHeaderSize + sizeof(TRect) * rects.size());
  RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh = RGNDATAHEADER{};
  data->rdh.nCount = static_cast<std::uint32_t>(rects.size());
  data->rdh.nRgnSize = static_cast<std::uint32_t>(sizeof(TRect) * rects.size());
  TRect bounds{};
  bool first = true;
  for (const TRect& r : rects) {
    // Empty rectangles do not count towards the bounds, but they are still copied and included in
    // nCount.
    if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
    // Seeds the bounds with a real rectangle; starting from zeros would stretch a lone [10, 20) to
    // [0, 20).
    if (first) bounds = r;
    bounds = {std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top),
              std::max(bounds.Right, r.Right), std::max(bounds.Bottom, r.Bottom)};
    first = false;
  }
  data->rdh.rcBound = bounds;
  if (!rects.empty()) std::memcpy(data->Rects(), rects.data(), sizeof(TRect) * rects.size());
  return buffer;
}

}  // namespace glintrail::gdi
