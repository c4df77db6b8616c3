// Region handles over pixman: construction, combination and queries.
#include "glintrail/platform/gdi/region.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "glintrail/platform/gdi/scan_convert_p.h"

namespace glintrail::gdi {
namespace {

// Wraps pixman regions in heap-allocated handles and reports on them by kind. The creation
// functions fill a new RegionObject and pass it to the caller. Polygons first go through the scan
// converter, whose boxes AssignBoxes turns into a region. Combining, moving and the queries work
// on the pixman region inside a handle, and several of them return a kind read from its rectangle
// count: none, one or more. Bad arguments or a failed pixman call come back as nullptr, ERROR or
// false.
int KindOf(const pixman_region32_t* region) {
  const int n = pixman_region32_n_rects(region);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Unions what lies only in a with what lies only in b: on the same rows, [0, 4) and [2, 6) give
// [0, 2) and [4, 6). The && chain stops at the first failure, yet both temporaries can be
// finalised on every path because both were initialised beforehand.
bool Xor(pixman_region32_t* dest, pixman_region32_t* a, pixman_region32_t* b) {
  pixman_region32_t aOnly, bOnly;
  pixman_region32_init(&aOnly);
  pixman_region32_init(&bOnly);
  const bool ok = pixman_region32_subtract(&aOnly, a, b) &&
                  pixman_region32_subtract(&bOnly, b, a) &&
                  pixman_region32_union(dest, &aOnly, &bOnly);
  pixman_region32_fini(&aOnly);
  pixman_region32_fini(&bOnly);
  return ok;
}

}  // namespace

RegionObject::RegionObject() noexcept : GdiObject(ObjectKind::Region) {
  pixman_region32_init(&region_);
}

RegionObject::~RegionObject() {
  pixman_region32_fini(&region_);
}

HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  auto region = new RegionObject;
  const pixman_box32_t box{std::min(left, right), std::min(top, bottom), std::max(left, right),
                           std::max(top, bottom)};
  // A box without area leaves the empty region the constructor made. Corners (5, 0) and (2, 3)
  // arrive here as [2, 5) x [0, 3).
  if (box.x1 < box.x2 && box.y1 < box.y2) pixman_region32_reset(region->Pixman(), &box);
  return region;
}

HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygons, int fillMode) {
  return detail::PolyPolygonRegion(points, counts, polygons, fillMode, nullptr);
}

HRGN detail::PolyPolygonRegion(const TPoint* points, const int* counts, int polygons, int fillMode,
                               const TRect* rows) {
  if (fillMode != WINDING && fillMode != ALTERNATE) return nullptr;
  // Null arrays are accepted only when there are no polygons to read from them.
  if (polygons < 0 || (polygons > 0 && (points == nullptr || counts == nullptr))) return nullptr;
  for (int p = 0; p < polygons; ++p)
    if (counts[p] < 0) return nullptr;
  std::vector<pixman_box32_t> boxes;
  if (!detail::ScanConvertPolygons(points, counts, polygons, fillMode, boxes, rows)) return nullptr;
  // Held by the smart handle until release, so a failure in AssignBoxes frees it.
  UniqueRgn region(new RegionObject);
  if (!detail::AssignBoxes(region->Pixman(), boxes)) return nullptr;
  return region.release();
}

// Passed on as a list of one, so null points are refused even when count is 0.
HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode) {
  return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  if (dest == nullptr || a == nullptr || (b == nullptr && mode != RGN_COPY)) return ERROR;
  // Computed apart and then moved in, so that dest may be either source.
  pixman_region32_t result;
  pixman_region32_init(&result);
  bool ok = false;
  switch (mode) {
    case RGN_AND:
      ok = pixman_region32_intersect(&result, a->Pixman(), b->Pixman());
      break;
    case RGN_OR:
      ok = pixman_region32_union(&result, a->Pixman(), b->Pixman());
      break;
    case RGN_XOR:
      ok = Xor(&result, a->Pixman(), b->Pixman());
      break;
    case RGN_DIFF:
      ok = pixman_region32_subtract(&result, a->Pixman(), b->Pixman());
      break;
    case RGN_COPY:
      ok = pixman_region32_copy(&result, a->Pixman());
      break;
    // An unknown mode leaves ok false and takes the error path, with dest untouched.
    default:
      break;
  }
  if (!ok) {
    pixman_region32_fini(&result);
    return ERROR;
  }
  // The old contents go only after the result exists, since dest may be a source. The struct
  // assignment then hands over result's block, so result must not be finalised as well.
  pixman_region32_fini(dest->Pixman());
  *dest->Pixman() = result;
  return KindOf(dest->Pixman());
}

int OffsetRgn(HRGN region, std::int32_t dx, std::int32_t dy) {
  if (region == nullptr) return ERROR;
  // A region moved beyond the 32-bit range cannot be held: refused, left as it was.
  const pixman_box32_t& e = *pixman_region32_extents(region->Pixman());
  auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  // Every rectangle lies within the extents, so testing their four sides covers them all. The sums
  // are made in 64 bits: 2147483640 + 10 is seen as too large instead of overflowing. An empty
  // region has no pixels to lose and skips the test.
  if (KindOf(region->Pixman()) != NULLREGION &&
      (!fits(std::int64_t(e.x1) + dx) || !fits(std::int64_t(e.x2) + dx) ||
       !fits(std::int64_t(e.y1) + dy) || !fits(std::int64_t(e.y2) + dy)))
    return ERROR;
  pixman_region32_translate(region->Pixman(), dx, dy);
  return KindOf(region->Pixman());
}

HRGN CreateScaledRgn(HRGN source, std::int32_t scale, std::int32_t dx, std::int32_t dy) {
  if (source == nullptr || scale < 1) return nullptr;
  const pixman_box32_t& e = *pixman_region32_extents(source->Pixman());
  auto fits = [](std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
  };
  auto map = [scale](std::int32_t v, std::int32_t d) { return std::int64_t(v) * scale + d; };
  // Checked on the extents before anything is built, which makes the narrowing casts in mapBox
  // lossless for every box. With scale 3 and dx 10, [2, 5) becomes [16, 25).
  if (!fits(map(e.x1, dx)) || !fits(map(e.x2, dx)) || !fits(map(e.y1, dy)) || !fits(map(e.y2, dy)))
    return nullptr;
  UniqueRgn region(new RegionObject);
  if (!pixman_region32_copy(region->Pixman(), source->Pixman())) return nullptr;
  if (scale == 1) {
    pixman_region32_translate(region->Pixman(), dx, dy);
    return region.release();
  }
  // A whole factor keeps every band's order, gaps and coalescing, so the boxes are mapped in
  // place (the rectangles of a one-box region are its extents).
  int count = 0;
  auto* boxes = const_cast<pixman_box32_t*>(pixman_region32_rectangles(region->Pixman(), &count));
  auto mapBox = [&](pixman_box32_t& b) {
    b = {std::int32_t(map(b.x1, dx)), std::int32_t(map(b.y1, dy)), std::int32_t(map(b.x2, dx)),
         std::int32_t(map(b.y2, dy))};
  };
  for (int i = 0; i < count; ++i)
    mapBox(boxes[i]);
  // For a one-box region the loop has already mapped the extents. Mapping them again would scale
  // twice: at scale 2 and no offset, 3 would end as 12 instead of 6.
  if (boxes != &region->Pixman()->extents) mapBox(region->Pixman()->extents);
  return region.release();
}

int GetRgnBox(HRGN region, TRect* box) {
  if (region == nullptr) return ERROR;
  const int kind = KindOf(region->Pixman());
  // A null box asks for the kind alone. An empty region's extents may lie away from the origin
  // after a move, so zeros are written instead of them.
  if (box != nullptr) {
    const pixman_box32_t* e = pixman_region32_extents(region->Pixman());
    *box = kind == NULLREGION ? TRect{} : TRect{e->x1, e->y1, e->x2, e->y2};
  }
  return kind;
}

bool PtInRegion(HRGN region, std::int32_t x, std::int32_t y) {
  return region != nullptr && pixman_region32_contains_point(region->Pixman(), x, y, nullptr);
}

bool EqualRgn(HRGN a, HRGN b) {
  if (a == nullptr || b == nullptr) return false;
  // pixman tells empty regions apart by where their (empty) extent lies, which moving one moves;
  // as sets they are the same.
  if (KindOf(a->Pixman()) == NULLREGION || KindOf(b->Pixman()) == NULLREGION)
    return KindOf(a->Pixman()) == KindOf(b->Pixman());
  // Both are non-empty here, and banding gives a pixel set just one list of rectangles, so
  // comparing the lists compares the sets.
  return pixman_region32_equal(a->Pixman(), b->Pixman());
}

}  // namespace glintrail::gdi
