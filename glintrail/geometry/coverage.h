// Soft selections: how much of each pixel a selection holds.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail {
namespace detail {
class FeatherPass;
class TileReach;
}  // namespace detail

// One byte a pixel over a box, in work coordinates: 0 not selected, 255 fully selected, and
// nothing outside the box. The region of a soft selection is always its pixels of 128 and more.
// Every operation is integer arithmetic, so the values are the same on every machine.
//
// The values are kept in tiles of kTile x kTile pixels from the box's top left; a tile whose
// pixels all hold one value keeps only that value. A soft selection's inside and outside are
// such tiles, so it costs about its edge, and the operations work tile by tile where they can.
// Where nearly every tile holds an edge, the tiles' bookkeeping would cost more than the box's
// bytes: the values are then kept whole, row by row, so a coverage never takes more than a byte
// a pixel. Which form a coverage takes follows from its values alone.
class GLINTRAIL_API TCoverage {
 public:
  static constexpr std::int32_t kTile = 32;
  // The largest box a coverage takes: 2^31 pixels, each side below 2^31 - kTile (so that sizes
  // and tile ends stay well inside every index type). Whatever would make a larger one throws
  // std::length_error before anything is allocated.
  static constexpr std::int64_t kMostPixels = std::int64_t(1) << 31;
  static constexpr std::int64_t kMostSide = INT32_MAX - kTile;
  static bool Holds(std::int64_t width, std::int64_t height) {
    return width <= kMostSide && height <= kMostSide && width * height <= kMostPixels;
  }

  TCoverage() = default;
  // All 0 over the box (an empty box holds nothing).
  explicit TCoverage(const TRect& box);
  TCoverage(const TCoverage& other);
  TCoverage& operator=(const TCoverage& other);
  // A coverage moved from is empty.
  TCoverage(TCoverage&& other) noexcept;
  TCoverage& operator=(TCoverage&& other) noexcept;
  ~TCoverage() = default;

  // 255 on the region's pixels inside the box, 0 elsewhere.
  static TCoverage FromRegion(HRGN region, const TRect& box);
  // A copy of an 8-bit buffer (rows `stride` bytes apart) with its top left pixel at `at`.
  static TCoverage FromBytes(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                             std::ptrdiff_t stride, TPoint at);
  // Made a band of kTile rows at a time: rows(top, count, band) writes the box's rows
  // [top, top + count) (counted from its top), Width() bytes each, one after the other.
  template <class Rows>
  static TCoverage FromRows(const TRect& box, Rows&& rows);

  const TRect& Box() const { return box_; }
  std::int32_t Width() const { return box_.Right - box_.Left; }
  std::int32_t Height() const { return box_.Bottom - box_.Top; }
  // 0 outside the box.
  std::uint8_t At(std::int32_t x, std::int32_t y) const;
  // The values over any rectangle (work coordinates; 0 outside the box), rows `stride` apart.
  void Read(const TRect& rect, std::uint8_t* out, std::ptrdiff_t stride) const;
  // The box's values, row by row.
  std::vector<std::uint8_t> Values() const;
  // The same box and the same values.
  bool operator==(const TCoverage& other) const;
  // The memory the values take: a tile of one value its byte and its place in the tile table,
  // another its block and the allocator's header for it; never more than Width() * Height().
  std::size_t StoredBytes() const;
  // The pixels of 128 and more, as a new region the caller owns.
  HRGN Region() const;
  // The sum of the values (255 for each fully selected pixel).
  std::uint64_t Sum() const;
  // Whether every pixel of a rectangle (work coordinates; 0 outside the box) holds one value,
  // and which; it looks at the rectangle's tiles, not its pixels.
  bool UniformOver(const TRect& rect, std::uint8_t& value) const;

  // The same pixels over another box: what lies outside it is dropped, what is new is 0.
  void Reframe(const TRect& box);
  // A binary piece (its pixels count 255): RGN_OR makes its pixels 255, RGN_DIFF makes them 0,
  // RGN_AND makes every other pixel 0. Tiles wholly inside or outside the piece change as one
  // value.
  void CombineRegion(HRGN piece, int mode);
  // A soft piece: RGN_COPY takes its values, RGN_OR the larger of the two, RGN_DIFF
  // min(a, 255 - b), RGN_AND the smaller (outside the piece's box it counts 0).
  void Combine(const TCoverage& piece, int mode);
  // Moves the values by (dx, dy) within the box; what leaves the box is dropped (anywhere in 32
  // bits).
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
  friend class detail::FeatherPass;
  friend class detail::TileReach;
  static constexpr std::size_t kTileBytes = std::size_t(kTile) * kTile;
  // What the allocator keeps beside each block (glibc's malloc: 16 bytes).
  static constexpr std::size_t kBlockHeader = 16;

  // All 0 over the box, in tiles, whatever that costs (the builders' start).
  static TCoverage Blank(const TRect& box);

  bool Empty() const { return tilesX_ == 0; }
  bool Dense() const { return dense_ != nullptr; }
  std::size_t TileCount() const { return std::size_t(tilesX_) * std::size_t(tilesY_); }
  std::size_t TileAt(std::int32_t tx, std::int32_t ty) const {
    return std::size_t(ty) * std::size_t(tilesX_) + std::size_t(tx);
  }
  // The tile's columns and rows inside the box.
  std::int32_t TileWidth(std::int32_t tx) const { return std::min(kTile, Width() - tx * kTile); }
  std::int32_t TileHeight(std::int32_t ty) const { return std::min(kTile, Height() - ty * kTile); }
  // Bytes from one of a tile's rows to the next: its block's, or the box's row when dense.
  std::size_t Stride() const { return Dense() ? std::size_t(Width()) : std::size_t(kTile); }
  // While dense: where the tile's top left pixel is in the box's bytes.
  std::uint8_t* DenseTile(std::size_t tile) const {
    const std::size_t tx = tile % std::size_t(tilesX_), ty = tile / std::size_t(tilesX_);
    return dense_.get() + (ty * std::size_t(Width()) + tx) * std::size_t(kTile);
  }
  // The tile's bytes, or nullptr where it keeps only its one value, Fill(tile).
  const std::uint8_t* Bytes(std::size_t tile) const {
    return Dense() ? DenseTile(tile) : blocks_[tile].get();
  }
  std::uint8_t Fill(std::size_t tile) const { return fill_[tile]; }
  // The tile's bytes for writing, made from its one value if it had only that; Settle(tile)
  // follows every write.
  std::uint8_t* Block(std::size_t tile);
  void SetValue(std::size_t tile, std::uint8_t value);
  // Keeps a tile that holds one value as that value (counts it, when dense).
  void Settle(std::size_t tile);
  // Whether the tile's pixels inside the box all hold one value.
  bool TileIsUniform(std::size_t tile) const;
  // A tile's values from rows `stride` bytes apart, kept as one value where they are.
  void StoreTile(std::int32_t tx, std::int32_t ty, const std::uint8_t* from, std::size_t stride);
  // Rows [top, top + kTile) from a band (Width() bytes a row), tile by tile.
  void StoreBand(std::int32_t top, const std::uint8_t* band);
  // Columns [x1, x2) of tile row ty's rows into out[y * stride + x], a tile at a time.
  void ReadTiles(std::int32_t ty, std::int32_t x1, std::int32_t x2, std::uint8_t* out,
                 std::size_t stride) const;
  // Columns [x1, x2) of row y, inside the box and counted from its corner.
  void ReadSpan(std::int32_t y, std::int32_t x1, std::int32_t x2, std::uint8_t* out) const;
  // The memory of the tiled form with `parts` tiles holding bytes of their own.
  std::size_t TiledBytes(std::size_t parts) const;
  // Takes the form that costs less for these values, tiles where they cost no more than the
  // box's bytes; every operation ends with it, so equal values always take the same form.
  void ChooseForm();
  template <class Op>
  void Extreme(std::int32_t n, Op op);

  TRect box_{};
  std::int32_t tilesX_ = 0, tilesY_ = 0;
  // Tiled: each tile's value while it has no bytes of its own, and the blocks of the others.
  std::vector<std::uint8_t> fill_;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  // Dense: the box's values row by row (no tile table), and how many tiles hold one value.
  std::unique_ptr<std::uint8_t[]> dense_;
  std::size_t denseUniform_ = 0;
};

template <class Rows>
TCoverage TCoverage::FromRows(const TRect& box, Rows&& rows) {
  TCoverage c = Blank(box);
  if (c.Empty()) return c;
  // A tile row's rows, no more than the box has (a box one row high may be very wide).
  std::vector<std::uint8_t> band(std::size_t(c.Width()) * std::size_t(std::min(kTile, c.Height())));
  for (std::int32_t top = 0; top < c.Height(); top += kTile) {
    rows(top, std::min(kTile, c.Height() - top), band.data());
    c.StoreBand(top, band.data());
  }
  c.ChooseForm();
  return c;
}

// Antialiased pieces: each pixel's area inside the ideal shape (the exact curve, not the pixel
// staircase a region takes; the pixel (x, y) of a region being the one whose top-left corner,
// the point (x, y), lies inside, its area is the unit square centred on that point), within a
// thousandth of a pixel at any size and anywhere in 32 bits, cut to the clip (work coordinates)
// and to the shape's box. A shape whose box within the clip is more than a coverage holds
// throws std::length_error before anything is built.
// The shape DrawGeometricShape draws between the points: ellipses, circles and the rounded
// shapes soft, rectangles and squares whole pixels. (The creator's piece of a drag from P1 to P2
// is drawn between P1 and P2 + (1, 1).)
GLINTRAIL_API TCoverage ShapeCoverage(TSelectionShapeType shape, TPoint p1, TPoint p2,
                                      long double roundFactor, const TRect& clip);
// The polygon through the points (closed), as the lasso's region takes it: the area where the
// winding number is not zero, in pixels where the outline crosses itself too.
GLINTRAIL_API TCoverage PolygonCoverage(std::span<const TPoint> points, const TRect& clip);

// The feather's weights for a radius: 2R + 1 integers summing to exactly 65536, weight i being
// exp(-i^2 / (2 sigma^2)) normalised and rounded by largest remainder (empty for a radius that
// is not positive). Exposed for the tests' reference.
GLINTRAIL_API std::vector<std::uint32_t> FeatherWeights(double radius);
// How far a feather of this radius spreads values lying within `box`: the box beyond which it
// leaves only 0 (no further than the taps reach, less where the taps beyond weigh too little to
// make a level), and an empty box where every value it gives rounds to 0. The box itself for a
// radius that does not blur.
GLINTRAIL_API TRect FeatherBox(const TRect& box, double radius);

}  // namespace glintrail
