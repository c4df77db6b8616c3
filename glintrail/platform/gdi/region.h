// Region handles: sets of pixels held as y-x banded rectangles, over pixman's region engine.
//
// Representation (the one every caller relies on): bands run top to bottom; the rectangles of a
// band share top and bottom, run left to right and never touch; a band whose spans equal those
// of the band directly above it, touching it, is merged into it. Coordinates are half-open: a
// rectangle covers Left <= x < Right, Top <= y < Bottom.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "glintrail/platform/gdi/object.h"
#include "glintrail/platform/gdi/types.h"

namespace glintrail::gdi {

class GLINTRAIL_API RegionObject final : public GdiObject {
 public:
  RegionObject() noexcept;
  ~RegionObject() override;

  pixman_region32_t* Pixman() noexcept { return &region_; }
  const pixman_region32_t* Pixman() const noexcept { return &region_; }

 private:
  pixman_region32_t region_;
};

using UniqueRgn = UniqueObject<RegionObject>;

// Reversed corners are normalised; a zero width or height gives an empty region.
GLINTRAIL_API HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom);

// Pixel (x, y) is inside when its top-left corner is inside the polygon under the fill rule
// (WINDING: non-zero, ALTERNATE: even-odd), so left and top edges are in, right and bottom out.
// Fewer than three points give an empty region. An unknown fill mode gives nullptr, and so does
// a polygon whose region could hold more than 2^22 rectangles (64 MiB): judged from its
// edges before converting, where the edges change their crossing pixel more than that often.
GLINTRAIL_API HRGN CreatePolygonRgn(const TPoint* points, int count, int fillMode);
// Several closed polygons filled together under one rule: counts[i] points for polygon i.
GLINTRAIL_API HRGN CreatePolyPolygonRgn(const TPoint* points, const int* counts, int polygons,
                                        int fillMode);

// dest := a op b (RGN_COPY: dest := a). dest may be a or b. Returns the kind of the result, or
// ERROR (dest unchanged) for a null handle or an unknown mode.
GLINTRAIL_API int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);

// Moves the region; returns its kind, or ERROR (the region unchanged) for nullptr or a move
// that would take a coordinate beyond the 32-bit range.
GLINTRAIL_API int OffsetRgn(HRGN region, std::int32_t dx, std::int32_t dy);

// A new region: source scaled by a whole factor (x' = scale x + dx, likewise y), which keeps the
// bands as they are, so it is built in one pass over a copy. nullptr for a null source, a factor
// below 1, or a result that leaves the 32-bit range.
GLINTRAIL_API HRGN CreateScaledRgn(HRGN source, std::int32_t scale, std::int32_t dx,
                                   std::int32_t dy);

// The bounding rectangle ((0,0,0,0) when empty); returns the kind, or ERROR for nullptr.
GLINTRAIL_API int GetRgnBox(HRGN region, TRect* box);

// Half-open: the right and bottom edges are outside.
GLINTRAIL_API bool PtInRegion(HRGN region, std::int32_t x, std::int32_t y);

// Whether both hold the same pixels; false when either is nullptr.
GLINTRAIL_API bool EqualRgn(HRGN a, HRGN b);

// Region data: a header followed by nCount rectangles in band order.
inline constexpr std::uint32_t RDH_RECTANGLES = 1;

struct GLINTRAIL_API RGNDATAHEADER {
  std::uint32_t dwSize = sizeof(RGNDATAHEADER);
  std::uint32_t iType = RDH_RECTANGLES;
  std::uint32_t nCount = 0;
  std::uint32_t nRgnSize = 0;
  TRect rcBound;
};

struct GLINTRAIL_API RGNDATA {
  RGNDATAHEADER rdh;
  TRect* Rects() noexcept { return reinterpret_cast<TRect*>(this + 1); }
  const TRect* Rects() const noexcept { return reinterpret_cast<const TRect*>(this + 1); }
};

// A transform; only scale and offset (eM12 = eM21 = 0) are supported.
struct GLINTRAIL_API XFORM {
  float eM11 = 1;
  float eM12 = 0;
  float eM21 = 0;
  float eM22 = 1;
  float eDx = 0;
  float eDy = 0;
};

// The two-call protocol: with data == nullptr returns the byte size of the region's data; with a
// buffer of at least that size fills it and returns the size; returns 0 for a buffer too small
// or a null region.
GLINTRAIL_API std::uint32_t GetRegionData(HRGN region, std::uint32_t size, RGNDATA* data);

// A new region from data. Without a transform it is the union of the rectangles. With one, each
// rectangle's corners are mapped (x' = eM11 x + eDx, y' = eM22 y + eDy), rounded with
// floor(v + 0.5), kept as [L, R) x [T, B) when not empty, and the results are unioned. Returns
// nullptr for damaged data or a transform that rotates or shears.
GLINTRAIL_API HRGN ExtCreateRegion(const XFORM* transform, std::uint32_t size, const RGNDATA* data);

// The region's rectangles in band order, read in place: valid until the region next changes.
// Empty for nullptr. For readers that must not copy large regions.
GLINTRAIL_API std::span<const pixman_box32_t> RegionBoxes(HRGN region);

// Replaces the rectangles [first, last) of the region with `boxes`, in place: those after them
// move, and the region's block grows only when it must, so that changing a few bands of a large
// region costs no new block. The caller keeps the representation: `boxes` are whole bands in
// order that fit between the bands kept and merge with none of them, held outside the region
// itself. False, with the region unchanged, for nullptr, a range beyond the region's rectangles,
// or no memory.
GLINTRAIL_API bool ReplaceBoxes(HRGN region, std::size_t first, std::size_t last,
                                std::span<const pixman_box32_t> boxes);

// Builds a region band by band, without a general union: bands come top to bottom, and a
// band's spans left to right (by their left edges). Touching or overlapping spans of a band
// merge, and a band equal to the one directly above it, touching it, merges into it, so the
// result has the representation above at the cost of writing it once.
class GLINTRAIL_API BandBuilder {
 public:
  BandBuilder() = default;
  BandBuilder(const BandBuilder&) = delete;
  BandBuilder& operator=(const BandBuilder&) = delete;
  ~BandBuilder();

  // Starts the band of rows [top, bottom); it must not begin above the last band's bottom.
  void StartBand(std::int32_t top, std::int32_t bottom);
  // Adds the pixels [x1, x2) to the band (empty spans are ignored). Inline: builders call it
  // once per span of masks and outlines with millions of them.
  void Add(std::int32_t x1, std::int32_t x2) {
    if (x1 >= x2 || top_ >= bottom_) return;
    if (size_ > band_ && x1 <= boxes_[size_ - 1].x2) {
      if (x2 > boxes_[size_ - 1].x2) boxes_[size_ - 1].x2 = x2;
      return;
    }
    if (size_ == capacity_ && !Grow(size_ + 1)) return;
    boxes_[size_++] = {x1, top_, x2, bottom_};
  }
  // Adds whole bands of a region (its boxes in band order, rows at or below the last band's),
  // copied as a block: the first may merge with the band above it, as StartBand's would.
  void AppendBands(std::span<const pixman_box32_t> bands);
  // A new region of everything added (nullptr when memory ran out); the builder starts over.
  HRGN Finish();
  std::size_t BoxCount() const { return size_; }
  void Reserve(std::size_t boxes) {
    if (boxes > capacity_) Grow(boxes);
  }

 private:
  void CloseBand();
  bool Grow(std::size_t atLeast);
  void Reset();

  // The boxes are written straight into the block pixman keeps as its region data (header, then
  // boxes), which Finish hands over without a copy.
  pixman_region32_data_t* data_ = nullptr;
  pixman_box32_t* boxes_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
  bool failed_ = false;       // memory ran out: Finish gives nullptr
  std::size_t band_ = 0;      // where the open band's boxes begin
  std::size_t previous_ = 0;  // where the band above it begins
  bool hasPrevious_ = false;
  std::int32_t top_ = 0, bottom_ = 0;
};

// Builds region data for a list of rectangles: a buffer that ExtCreateRegion accepts.
GLINTRAIL_API std::vector<std::byte> PackRegionData(std::span<const TRect> rects);

}  // namespace glintrail::gdi
