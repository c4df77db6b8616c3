// Soft selections: how much of each pixel a selection holds.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {

// One byte a pixel over a box, in work coordinates: 0 not selected, 255 fully selected, and
// nothing outside the box. The region of a soft selection is always its pixels of 128 and more.
// Every operation is integer arithmetic, so the values are the same on every machine.
class GLINTRAIL_API TCoverage {
 public:
  TCoverage() = default;
  // All 0 over the box (an empty box holds nothing).
  explicit TCoverage(const TRect& box);
  // 255 on the region's pixels inside the box, 0 elsewhere.
  static TCoverage FromRegion(HRGN region, const TRect& box);
  // A copy of an 8-bit buffer (rows `stride` bytes apart) with its top left pixel at `at`.
  static TCoverage FromBytes(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                             std::ptrdiff_t stride, TPoint at);

  const TRect& Box() const { return box_; }
  std::int32_t Width() const { return box_.Right - box_.Left; }
  std::int32_t Height() const { return box_.Bottom - box_.Top; }
  // 0 outside the box.
  std::uint8_t At(std::int32_t x, std::int32_t y) const;
  // Row y of the box, counted from its top.
  const std::uint8_t* Row(std::int32_t y) const { return bytes_.data() + Offset(y); }
  std::uint8_t* Row(std::int32_t y) { return bytes_.data() + Offset(y); }
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  // The pixels of 128 and more, as a new region the caller owns.
  HRGN Region() const;
  // The sum of the values (255 for each fully selected pixel).
  std::uint64_t Sum() const;

  // The same pixels over another box: what lies outside it is dropped, what is new is 0.
  void Reframe(const TRect& box);
  // A binary piece (its pixels count 255): RGN_OR makes its pixels 255, RGN_DIFF makes them 0,
  // RGN_AND makes every other pixel 0. RGN_OR and RGN_DIFF cost the piece's pixels.
  void CombineRegion(HRGN piece, int mode);
  // A soft piece: RGN_COPY takes its values, RGN_OR the larger of the two, RGN_DIFF
  // min(a, 255 - b), RGN_AND the smaller (outside the piece's box it counts 0).
  void Combine(const TCoverage& piece, int mode);
  // Moves the values by (dx, dy) within the box; what leaves the box is dropped.
  void Shift(std::int32_t dx, std::int32_t dy);
  // Moves the box and its values by (dx, dy), without touching them; a move beyond 32-bit
  // coordinates leaves nothing.
  void Offset(std::int32_t dx, std::int32_t dy);
  // 255 - a on the pixels of `within` (the box where it is nullptr); others keep their values.
  void Invert(HRGN within);
  // Grey morphology over the square of side 2n + 1, outside the box counting as 0: the largest
  // value (grow), the smallest (shrink), their difference (border). n <= 0 changes nothing.
  void Grow(std::int32_t n);
  void Shrink(std::int32_t n);
  void Border(std::int32_t n);
  // A Gaussian blur with sigma = radius / 2, its taps cut at 3 sigma, outside the box counting
  // as 0, each result rounded to the nearest level. False, and nothing changed, for a radius
  // that is not positive (or NaN).
  bool Feather(double radius);

 private:
  template <class Op>
  void Extreme(std::int32_t n, Op op);
  std::size_t Offset(std::int32_t y) const { return std::size_t(y) * std::size_t(Width()); }

  TRect box_{};
  std::vector<std::uint8_t> bytes_;
};

// Antialiased pieces: each pixel's area inside the ideal shape (the exact curve, not the pixel
// staircase a region takes; the pixel (x, y) of a region being the one whose top-left corner,
// the point (x, y), lies inside, its area is the unit square centred on that point), within a
// thousandth of a pixel, cut to the clip (work coordinates) and to the shape's box.
// The shape DrawGeometricShape draws between the points: ellipses, circles and the rounded
// shapes soft, rectangles and squares whole pixels.
GLINTRAIL_API TCoverage ShapeCoverage(TSelectionShapeType shape, TPoint p1, TPoint p2,
                                      long double roundFactor, const TRect& clip);
// The polygon through the points (closed, nonzero winding), as the lasso's region takes them.
GLINTRAIL_API TCoverage PolygonCoverage(std::span<const TPoint> points, const TRect& clip);

// The feather's weights for a radius: 2R + 1 integers summing to exactly 65536, weight i being
// exp(-i^2 / (2 sigma^2)) normalised and rounded by largest remainder (empty for a radius that
// is not positive). Exposed for the tests' reference.
GLINTRAIL_API std::vector<std::uint32_t> FeatherWeights(double radius);

}  // namespace glintrail
