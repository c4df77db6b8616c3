// Soft selections: the coverage's making, combining, moving and morphology.
#include "glintrail/geometry/coverage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "glintrail/geometry/rects_p.h"
#include "glintrail/geometry/uGLRoutines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glintrail {
namespace {

using detail::Intersection;
using detail::IsEmpty;

// Builds 8-bit coverages from regions or byte masks, combines, moves and inverts them, and turns
// them back into regions. Values lie in tiles counted from the box's corner, in one of two forms:
// tiled, with fill_ giving a tile's single value unless blocks_ holds its bytes, or dense, one
// array of rows with denseUniform_ counting the single-valued tiles. Edits go tile by tile through
// SetValue, or through Block followed by Settle, which keep that count and the blocks right.
// ChooseForm runs once after an edit, not during it, and keeps the smaller form.
enum class Cover { kOut, kPart, kIn };

// Walks the tiles of a box (kTile x kTile from its corner) against a region: calls
// f(tx, ty, cover, mask) for every tile, cover telling whether the region holds all of the
// tile's pixels inside the box, none, or part, and for part a mask of the tile (kTile bytes a
// row, 255 on the region's pixels). Each of the region's rectangles is visited once for each
// tile row it reaches.
template <class F>
void ForEachTileAgainst(HRGN region, const TRect& box, std::int32_t tilesX, std::int32_t tilesY,
                        F&& f) {
  constexpr std::int32_t kTile = TCoverage::kTile;
  const std::span<const pixman_box32_t> boxes = gdi::RegionBoxes(region);
  const auto n = static_cast<std::size_t>(tilesX);
  // rowsFull counts the rows of a tile that one rectangle spans from side to side; slot is the
  // index of the tile's mask in masks, or -1 for none. masks is refilled for every tile row, so
  // the pointer given to f holds only during that call.
  std::vector<std::int32_t> rowsFull(n), slot(n);
  std::vector<std::uint8_t> touched(n);
  std::vector<std::uint8_t> masks;
  std::size_t first = 0;  // the first rectangle reaching below the tile row's top
  for (std::int32_t ty = 0; ty < tilesY; ++ty) {
    // (Counted up from y0, never past the box: a box may end at 2^31 - 1.)
    const std::int32_t y0 = box.Top + ty * kTile, y1 = y0 + std::min(kTile, box.Bottom - y0);
    // Bands do not overlap, so the rectangles' bottoms never decrease.
    while (first < boxes.size() && boxes[first].y2 <= y0)
      ++first;
    std::fill(rowsFull.begin(), rowsFull.end(), 0);
    std::fill(touched.begin(), touched.end(), std::uint8_t(0));
    // Calls g(tx, b, x1, x2) for each tile the rectangle b reaches, with its columns in it.
    const auto forEachReached = [&](auto&& g) {
      // Boxes come in band order, so the first one starting at or below y1 ends the search. A
      // rectangle taller than the tile row stays at or after first and is met again in the next
      // row.
      for (std::size_t k = first; k < boxes.size() && boxes[k].y1 < y1; ++k) {
        const pixman_box32_t& b = boxes[k];
        const std::int32_t x1 = std::max(b.x1, box.Left), x2 = std::min(b.x2, box.Right);
        if (x1 >= x2) continue;
        // The last column is x2 - 1, so a rectangle ending on a tile's edge does not reach the
        // next tile. With 32-wide tiles and box.Left 10, columns 40 to 75 give tiles 0 to 2, (75 -
        // 1 - 10) / 32 being 2, while columns 40 to 74 stop at tile 1.
        for (std::int32_t tx = (x1 - box.Left) / kTile; tx <= (x2 - 1 - box.Left) / kTile; ++tx)
          g(tx, b, x1, x2);
      }
    };
    forEachReached([&](std::int32_t tx, const pixman_box32_t& b, std::int32_t x1, std::int32_t x2) {
      const std::int32_t left = box.Left + tx * kTile,
                         right = left + std::min(kTile, box.Right - left);
      touched[std::size_t(tx)] = 1;
      if (x1 <= left && x2 >= right)  // rows inside bands never overlap: each counts once
        rowsFull[std::size_t(tx)] += std::min(b.y2, y1) - std::max(b.y1, y0);
    });
    // Only a touched tile with some row not spanned whole gets a mask: a full-width rectangle over
    // 20 of 32 rows does, one over all 32 does not. Counting the masks first lets them be
    // allocated together, zeroed, before the second pass over the rectangles fills them.
    std::int32_t parts = 0;
    for (std::int32_t tx = 0; tx < tilesX; ++tx)
      slot[std::size_t(tx)] =
          touched[std::size_t(tx)] != 0 && rowsFull[std::size_t(tx)] < y1 - y0 ? parts++ : -1;
    masks.assign(std::size_t(parts) * TCoverage::kTile * TCoverage::kTile, 0);
    if (parts > 0)
      forEachReached(
          [&](std::int32_t tx, const pixman_box32_t& b, std::int32_t x1, std::int32_t x2) {
            if (slot[std::size_t(tx)] < 0) return;
            const std::int32_t left = box.Left + tx * kTile;
            std::uint8_t* mask = &masks[std::size_t(slot[std::size_t(tx)]) * kTile * kTile];
            // Cuts the rectangle's columns to the tile. For a 32-wide tile at left 42 and columns
            // 40 to 75, x1 - left is -2 and becomes 0, and x2 - left is 33 and becomes 32.
            const std::int32_t c1 = std::max(x1 - left, 0), c2 = std::min(x2 - left, kTile);
            for (std::int32_t y = std::max(b.y1, y0); y < std::min(b.y2, y1); ++y)
              std::memset(mask + std::size_t(y - y0) * kTile + c1, 0xFF, std::size_t(c2 - c1));
          });
    for (std::int32_t tx = 0; tx < tilesX; ++tx) {
      const std::int32_t s = slot[std::size_t(tx)];
      const Cover cover = s >= 0                          ? Cover::kPart
                          : touched[std::size_t(tx)] != 0 ? Cover::kIn
                                                          : Cover::kOut;
      f(tx, ty, cover, s >= 0 ? &masks[std::size_t(s) * kTile * kTile] : nullptr);
    }
  }
}

// Whether every value of a w x h block (rows `stride` apart) is v. Differences are gathered
// without a branch, so that the compiler checks a whole row at once.
bool OneValue(const std::uint8_t* from, std::size_t stride, std::int32_t w, std::int32_t h,
              std::uint8_t v) {
  constexpr std::int32_t kTile = TCoverage::kTile;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = from + std::size_t(y) * stride;
    std::uint8_t differ = 0;
    if (w == kTile) {
      for (std::int32_t x = 0; x < kTile; ++x)
        differ |= std::uint8_t(row[x] ^ v);
    } else {
      for (std::int32_t x = 0; x < w; ++x)
        differ |= std::uint8_t(row[x] ^ v);
    }
    if (differ != 0) return false;
  }
  return true;
}

// Columns [c1, c2) of a tile's row into out: from its bytes (rows `stride` apart), or its one
// value where it has none.
inline void CopyTileRow(const std::uint8_t* block, std::size_t stride, std::uint8_t value,
                        std::int32_t row, std::int32_t c1, std::int32_t c2, std::uint8_t* out) {
  constexpr std::int32_t kTile = TCoverage::kTile;
  if (block == nullptr)
    std::memset(out, value, std::size_t(c2 - c1));
  else if (c2 - c1 == kTile)  // a whole row: a fixed size the compiler copies inline
    std::memcpy(out, block + std::size_t(row) * stride, kTile);
  else
    std::memcpy(out, block + std::size_t(row) * stride + std::size_t(c1), std::size_t(c2 - c1));
}

// Bit x set where row[x] >= 128, for a tile's row of kTile values: the values' top bits.
std::uint64_t HalfOrMore(const std::uint8_t* row) {
#if defined(__SSE2__)
  // The two 16-byte loads cover exactly one row of 32 values, hence the assertion. All of them are
  // read whatever the tile's real width, so a caller with a shorter row must copy it into a
  // full-sized buffer first, as Region does.
  static_assert(TCoverage::kTile == 32);
  const auto lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const auto hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
  return std::uint64_t(std::uint32_t(_mm_movemask_epi8(lo))) |
         std::uint64_t(std::uint32_t(_mm_movemask_epi8(hi))) << 16;
#else
  std::uint64_t bits = 0;
  for (std::int32_t x = 0; x < TCoverage::kTile; ++x)
    bits |= std::uint64_t(row[x] >> 7) << x;
  return bits;
#endif
}

}  // namespace

// Makes the tiled form with every value 0 and no blocks. It leaves out ChooseForm on purpose:
// FromRegion fills the tiles first and relies on blocks being kTile bytes a row.
TCoverage TCoverage::Blank(const TRect& box) {
  TCoverage c;
  if (IsEmpty(box)) return c;
  const std::int64_t w = std::int64_t(box.Right) - box.Left, h = std::int64_t(box.Bottom) - box.Top;
  if (!Holds(w, h))
    throw std::length_error("a coverage of more than 2^31 pixels, or a side beyond 32 bits");
  c.box_ = box;
  // Rounds up, so a last column or row of tiles may be narrower than kTile: a width of 70 gives
  // (70 + 31) / 32 = 3 tiles, the last 6 pixels wide.
  c.tilesX_ = (c.Width() + kTile - 1) / kTile;
  c.tilesY_ = (c.Height() + kTile - 1) / kTile;
  c.fill_.assign(c.TileCount(), 0);
  c.blocks_.resize(c.TileCount());
  return c;
}

// Even an all-zero coverage may turn dense here: a 2 x 2 box needs 4 bytes dense, while one tile's
// fill byte and block pointer alone take more.
TCoverage::TCoverage(const TRect& box) : TCoverage(Blank(box)) {
  ChooseForm();
}

// Blocks and the dense array have a single owner, so their bytes are copied into new allocations.
// A dense source has no blocks to copy, and blocks_ then stays empty.
TCoverage::TCoverage(const TCoverage& other)
    : box_(other.box_),
      tilesX_(other.tilesX_),
      tilesY_(other.tilesY_),
      fill_(other.fill_),
      denseUniform_(other.denseUniform_) {
  if (other.Dense()) {
    const std::size_t n = std::size_t(Width()) * std::size_t(Height());
    dense_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    std::memcpy(dense_.get(), other.dense_.get(), n);
    return;
  }
  blocks_.resize(other.blocks_.size());
  for (std::size_t t = 0; t < blocks_.size(); ++t)
    if (other.blocks_[t]) {
      blocks_[t] = std::make_unique_for_overwrite<std::uint8_t[]>(kTileBytes);
      std::memcpy(blocks_[t].get(), other.blocks_[t].get(), kTileBytes);
    }
}

// The copy is made in full before anything here is replaced, so an allocation that throws leaves
// this coverage as it was.
TCoverage& TCoverage::operator=(const TCoverage& other) {
  if (this != &other) *this = TCoverage(other);
  return *this;
}

// The source is left as a valid empty coverage: its box and tile counts go to zero, and the
// vectors are cleared so that they agree. Reframe depends on this when it moves *this out and
// assigns to it again.
TCoverage::TCoverage(TCoverage&& other) noexcept
    : box_(std::exchange(other.box_, TRect{})),
      tilesX_(std::exchange(other.tilesX_, 0)),
      tilesY_(std::exchange(other.tilesY_, 0)),
      fill_(std::move(other.fill_)),
      blocks_(std::move(other.blocks_)),
      dense_(std::move(other.dense_)),
      denseUniform_(std::exchange(other.denseUniform_, 0)) {
  other.fill_.clear();
  other.blocks_.clear();
}

TCoverage& TCoverage::operator=(TCoverage&& other) noexcept {
  if (this != &other) {
    box_ = std::exchange(other.box_, TRect{});
    tilesX_ = std::exchange(other.tilesX_, 0);
    tilesY_ = std::exchange(other.tilesY_, 0);
    fill_ = std::move(other.fill_);
    blocks_ = std::move(other.blocks_);
    dense_ = std::move(other.dense_);
    denseUniform_ = std::exchange(other.denseUniform_, 0);
    other.fill_.clear();
    other.blocks_.clear();
  }
  return *this;
}

// Compares only the pixels inside the box, since a block of an edge tile also has padding whose
// bytes mean nothing. In the dense form the scan is what keeps denseUniform_ right, so it must see
// the bytes as they are before a write.
bool TCoverage::TileIsUniform(std::size_t tile) const {
  const std::uint8_t* b = Bytes(tile);
  if (b == nullptr) return true;
  const auto tx = std::int32_t(tile % std::size_t(tilesX_)),
             ty = std::int32_t(tile / std::size_t(tilesX_));
  return OneValue(b, Stride(), TileWidth(tx), TileHeight(ty), b[0]);
}

// Gives writable bytes, with rows Stride() apart. In the dense form a single-valued tile leaves
// the count here, so the caller must call Settle after writing, or know that the result has more
// than one value, as StoreTile does. In the tiled form a new block starts out as copies of the
// fill value, so partial writes keep the rest.
std::uint8_t* TCoverage::Block(std::size_t tile) {
  if (Dense()) {
    if (TileIsUniform(tile)) --denseUniform_;  // Settle counts it again if it stays so
    return DenseTile(tile);
  }
  if (!blocks_[tile]) {
    blocks_[tile] = std::make_unique_for_overwrite<std::uint8_t[]>(kTileBytes);
    std::memset(blocks_[tile].get(), fill_[tile], kTileBytes);
  }
  return blocks_[tile].get();
}

void TCoverage::SetValue(std::size_t tile, std::uint8_t value) {
  if (!Dense()) {
    fill_[tile] = value;
    blocks_[tile].reset();
    return;
  }
  // Tested before the bytes are overwritten: a tile that was already uniform has been counted, and
  // counting it again would make ChooseForm underestimate the tiled size.
  if (!TileIsUniform(tile)) ++denseUniform_;
  const auto tx = std::int32_t(tile % std::size_t(tilesX_)),
             ty = std::int32_t(tile / std::size_t(tilesX_));
  std::uint8_t* b = DenseTile(tile);
  for (std::int32_t y = 0; y < TileHeight(ty); ++y)
    std::memset(b + std::size_t(y) * Stride(), value, std::size_t(TileWidth(tx)));
}

// The second half of an edit begun with Block, to be called once for each such call, as a dense
// tile would otherwise be counted twice. In the tiled form a block that has come down to one value
// is dropped. b[0] is passed by value, so freeing the block does not disturb it.
void TCoverage::Settle(std::size_t tile) {
  if (Dense()) {
    if (TileIsUniform(tile)) ++denseUniform_;
    return;
  }
  const std::uint8_t* b = blocks_[tile].get();
  if (b != nullptr && TileIsUniform(tile)) SetValue(tile, b[0]);
}

void TCoverage::StoreTile(std::int32_t tx, std::int32_t ty, const std::uint8_t* from,
                          std::size_t stride) {
  const std::int32_t w = TileWidth(tx), h = TileHeight(ty);
  const std::uint8_t v = from[0];
  const std::size_t t = TileAt(tx, ty);
  if (OneValue(from, stride, w, h, v)) {
    SetValue(t, v);
    return;
  }
  std::uint8_t* b = Block(t);
  const std::size_t to = Stride();
  for (std::int32_t y = 0; y < h; ++y) {
    if (w == kTile)  // a fixed size the compiler copies inline
      std::memcpy(b + std::size_t(y) * to, from + std::size_t(y) * stride, kTile);
    else
      std::memcpy(b + std::size_t(y) * to, from + std::size_t(y) * stride, std::size_t(w));
  }
}

// The band holds the rows of one tile row packed Width() bytes apart, and top is the first of
// them, counted from the box's top. Tile tx therefore starts tx * kTile bytes into the band.
void TCoverage::StoreBand(std::int32_t top, const std::uint8_t* band) {
  for (std::int32_t tx = 0; tx < tilesX_; ++tx)
    StoreTile(tx, top / kTile, band + std::size_t(tx) * kTile, std::size_t(Width()));
}

// Coordinates count from the box's corner and must lie inside it. The span is cut at tile edges:
// with 32-wide tiles, 20 to 70 is copied as 20 to 32, 32 to 64 and 64 to 70. fill_ is empty in the
// dense form, so it must not be indexed there.
void TCoverage::ReadSpan(std::int32_t y, std::int32_t x1, std::int32_t x2,
                         std::uint8_t* out) const {
  const std::int32_t ty = y / kTile;
  for (std::int32_t x = x1; x < x2;) {
    const std::int32_t tx = x / kTile, end = std::min(x2, (tx + 1) * kTile);
    const std::size_t t = TileAt(tx, ty);
    CopyTileRow(Bytes(t), Stride(), Dense() ? 0 : fill_[t], y % kTile, x - tx * kTile,
                end - tx * kTile, out);
    out += end - x;
    x = end;
  }
}

// Copies every row of one tile row. Unlike ReadSpan, out stands for column 0 of the box and not
// for x1, so the first value written lands at out + x1.
void TCoverage::ReadTiles(std::int32_t ty, std::int32_t x1, std::int32_t x2, std::uint8_t* out,
                          std::size_t stride) const {
  for (std::int32_t tx = x1 / kTile; tx * kTile < x2; ++tx) {
    const std::int32_t c1 = std::max(x1, tx * kTile), c2 = std::min(x2, tx * kTile + kTile);
    const std::size_t t = TileAt(tx, ty);
    const std::uint8_t* b = Bytes(t);
    const std::uint8_t v = b == nullptr ? fill_[t] : 0;
    std::uint8_t* to = out + c1;
    for (std::int32_t y = 0; y < TileHeight(ty); ++y, to += stride)
      CopyTileRow(b, Stride(), v, y, c1 - tx * kTile, c2 - tx * kTile, to);
  }
}

// Answers from the stored form without reading any values, so true is certain but false may only
// mean that a tile has bytes; a dense coverage gives false wherever rect meets its box. A rect
// wholly outside the box gives true with value 0. After false, value may be left from an earlier
// tile and must not be used.
bool TCoverage::UniformOver(const TRect& rect, std::uint8_t& value) const {
  const TRect inside = Intersection(rect, box_);
  const bool whole = inside == rect;
  value = 0;
  if (IsEmpty(inside)) return true;
  bool first = true;
  for (std::int32_t ty = (inside.Top - box_.Top) / kTile;
       ty <= (inside.Bottom - 1 - box_.Top) / kTile; ++ty)
    for (std::int32_t tx = (inside.Left - box_.Left) / kTile;
         tx <= (inside.Right - 1 - box_.Left) / kTile; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      if (Bytes(t) != nullptr || (!first && fill_[t] != value)) return false;
      value = fill_[t];
      first = false;
    }
  return whole || value == 0;  // what lies outside the box counts 0
}

TCoverage TCoverage::FromRegion(HRGN region, const TRect& box) {
  TCoverage c = Blank(box);
  if (region != nullptr && !c.Empty())
    ForEachTileAgainst(
        region, c.box_, c.tilesX_, c.tilesY_,
        [&c](std::int32_t tx, std::int32_t ty, Cover cover, const std::uint8_t* mask) {
          // Blank starts in the tiled form, so Block has the mask's layout and the whole tile can
          // be copied at once. No Settle is needed, as a partly covered tile holds both 0 and 255.
          const std::size_t t = c.TileAt(tx, ty);
          if (cover == Cover::kIn) c.SetValue(t, 0xFF);
          if (cover == Cover::kPart) std::memcpy(c.Block(t), mask, kTileBytes);
        });
  c.ChooseForm();
  return c;
}

TCoverage TCoverage::FromBytes(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                               std::ptrdiff_t stride, TPoint at) {
  // The far edges are computed in 64 bits, so a mask placed near the end of the coordinates is
  // refused instead of wrapping. Asking for a stride of at least the width also refuses negative
  // strides.
  const std::int64_t right = std::int64_t(at.X) + width, bottom = std::int64_t(at.Y) + height;
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width || right > INT32_MAX ||
      bottom > INT32_MAX)
    throw std::invalid_argument(
        "a mask needs pixels, a positive size, a stride of at least its "
        "width, and a place inside 32-bit coordinates");
  return FromRows({at.X, at.Y, std::int32_t(right), std::int32_t(bottom)},
                  [&](std::int32_t top, std::int32_t count, std::uint8_t* band) {
                    for (std::int32_t y = 0; y < count; ++y)
                      std::memcpy(band + std::size_t(y) * std::size_t(width),
                                  pixels + stride * (top + y), std::size_t(width));
                  });
}

std::uint8_t TCoverage::At(std::int32_t x, std::int32_t y) const {
  if (x < box_.Left || x >= box_.Right || y < box_.Top || y >= box_.Bottom) return 0;
  x -= box_.Left;
  y -= box_.Top;
  // Splits the position into a tile and a place within it: with 32-wide tiles, (35, 70) from the
  // corner is column 3 of row 6 in tile (1, 2).
  const std::size_t t = TileAt(x / kTile, y / kTile);
  const std::uint8_t* b = Bytes(t);
  return b != nullptr ? b[std::size_t(y % kTile) * Stride() + std::size_t(x % kTile)] : fill_[t];
}

// rect may reach past the box or miss it; whatever lies outside is written as 0. For columns 0 to
// 100 over a box from 30 to 60, each shared row gets 30 zeros, 30 values and 40 zeros. stride is
// the distance between rows of out.
void TCoverage::Read(const TRect& rect, std::uint8_t* out, std::ptrdiff_t stride) const {
  if (IsEmpty(rect)) return;
  const TRect inside = Intersection(rect, box_);
  const auto w = std::size_t(std::int64_t(rect.Right) - rect.Left);
  for (std::int64_t y = rect.Top; y < rect.Bottom; ++y, out += stride) {
    if (IsEmpty(inside) || y < inside.Top || y >= inside.Bottom) {
      std::memset(out, 0, w);
      continue;
    }
    const auto before = std::size_t(std::int64_t(inside.Left) - rect.Left);
    const auto n = std::size_t(inside.Right - inside.Left);
    std::memset(out, 0, before);
    ReadSpan(std::int32_t(y - box_.Top), inside.Left - box_.Left, inside.Right - box_.Left,
             out + before);
    std::memset(out + before + n, 0, w - before - n);
  }
}

std::vector<std::uint8_t> TCoverage::Values() const {
  std::vector<std::uint8_t> out(std::size_t(Width()) * std::size_t(Height()));
  if (!out.empty()) Read(box_, out.data(), Width());
  return out;
}

// Compares values, not storage, so a dense and a tiled coverage can be equal. Fills are compared
// directly where both sides have one; otherwise the rows are read out, which leaves padding aside.
// Different boxes make coverages unequal even if the values agree.
bool TCoverage::operator==(const TCoverage& other) const {
  if (!(box_ == other.box_)) return false;
  std::uint8_t a[kTile], b[kTile];
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      if (Bytes(t) == nullptr && other.Bytes(t) == nullptr) {
        if (fill_[t] != other.fill_[t]) return false;
        continue;
      }
      const std::int32_t x1 = tx * kTile, x2 = x1 + TileWidth(tx);
      for (std::int32_t y = ty * kTile; y < ty * kTile + TileHeight(ty); ++y) {
        ReadSpan(y, x1, x2, a);
        other.ReadSpan(y, x1, x2, b);
        if (std::memcmp(a, b, std::size_t(x2 - x1)) != 0) return false;
      }
    }
  return true;
}

// The estimate both directions of ChooseForm rest on: a fill byte and a block pointer for every
// tile, plus the bytes and allocation overhead of each tile that needs a block.
std::size_t TCoverage::TiledBytes(std::size_t parts) const {
  return TileCount() * (1 + sizeof(blocks_[0])) + parts * (kTileBytes + kBlockHeader);
}

std::size_t TCoverage::StoredBytes() const {
  if (Dense()) return std::size_t(Width()) * std::size_t(Height());
  return TiledBytes(std::size_t(
      std::count_if(blocks_.begin(), blocks_.end(), [](const auto& b) { return b != nullptr; })));
}

// Dense is kept only while tiles would cost more, and tiles are kept on a tie, so repeated calls
// do not swing between forms. For a 64 x 64 box of four 32-wide tiles, four blocks already take
// the 4096 bytes of the dense form, and their bookkeeping tips the choice to dense.
void TCoverage::ChooseForm() {
  if (Empty()) return;
  const std::size_t pixels = std::size_t(Width()) * std::size_t(Height());
  if (Dense()) {
    if (TiledBytes(TileCount() - denseUniform_) > pixels) return;
    // Few enough tiles hold an edge: back to tiles.
    const std::unique_ptr<std::uint8_t[]> values = std::move(dense_);
    denseUniform_ = 0;
    fill_.assign(TileCount(), 0);
    blocks_.resize(TileCount());
    // The values were moved out first, so StoreTile now writes tiles. The offset is ty * kTile
    // rows plus tx * kTile columns, factored: for width 70, tile (1, 2) starts at (2 * 70 + 1) *
    // 32 = 4512.
    for (std::int32_t ty = 0; ty < tilesY_; ++ty)
      for (std::int32_t tx = 0; tx < tilesX_; ++tx)
        StoreTile(tx, ty,
                  values.get() + (std::size_t(ty) * std::size_t(Width()) + std::size_t(tx)) *
                                     std::size_t(kTile),
                  std::size_t(Width()));
    return;
  }
  if (StoredBytes() <= pixels) return;
  // The tiles' bookkeeping costs more than the bytes it saves: the values whole.
  auto values = std::make_unique_for_overwrite<std::uint8_t[]>(pixels);
  std::size_t uniform = 0;
  // Values are copied and uniform tiles counted while the tiles are still the current form; dense_
  // is set only after that, because both steps read through it.
  for (std::int32_t ty = 0; ty < tilesY_; ++ty) {
    ReadTiles(ty, 0, Width(), values.get() + std::size_t(ty) * kTile * std::size_t(Width()),
              std::size_t(Width()));
    for (std::int32_t tx = 0; tx < tilesX_; ++tx)
      uniform += TileIsUniform(TileAt(tx, ty)) ? 1 : 0;
  }
  fill_ = decltype(fill_)();  // their memory given back, not only emptied
  blocks_ = decltype(blocks_)();
  dense_ = std::move(values);
  denseUniform_ = uniform;
}

HRGN TCoverage::Region() const {
  gdi::BandBuilder bands;
  bool open = false;  // a run is open, begun at start
  std::int32_t start = 0;
  // The run stays open from one tile to the next, so a span crossing tile edges is added as one
  // piece. It is added only when a pixel below half, or the box's right edge, closes it.
  const auto mark = [&](bool in, std::int32_t x) {
    if (in && !open) start = x;
    if (!in && open) bands.Add(start, x);
    open = in;
  };
  std::vector<const std::uint8_t*> bytes(static_cast<std::size_t>(tilesX_));  // one tile row
  std::uint8_t last[kTile] = {};  // a short row, so that no read passes its end
  for (std::int32_t ty = 0; ty < tilesY_; ++ty) {
    const std::int32_t top = ty * kTile, h = TileHeight(ty);
    bool blocks = false;
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      bytes[std::size_t(tx)] = Bytes(TileAt(tx, ty));
      blocks = blocks || bytes[std::size_t(tx)] != nullptr;
    }
    // A tile row of single values is one band.
    for (std::int32_t y = 0; y < (blocks ? h : 1); ++y) {
      bands.StartBand(box_.Top + top + y, box_.Top + top + (blocks ? y + 1 : h));
      for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
        const std::int32_t left = box_.Left + tx * kTile;
        if (const std::uint8_t* b = bytes[std::size_t(tx)]) {
          // Bit x: whether pixel x is at half or more; the runs change where the bits do.
          const std::int32_t w = TileWidth(tx);
          const std::uint8_t* row = b + std::size_t(y) * Stride();
          if (w < kTile) {  // a dense row's last tile ends with the row
            std::memcpy(last, row, std::size_t(w));
            row = last;
          }
          std::uint64_t half = HalfOrMore(row) & ((std::uint64_t(1) << w) - 1);
          for (std::int32_t x = 0; x < w;) {
            const bool in = (half >> x) & 1;
            mark(in, left + x);
            // Jumps to the next change of bit. With bits 3 to 5 set, x goes 0, 3, 6, then to w
            // because no set bit is left. Inside a run the inverted bits are also set above w, so
            // the count always finds an end, and the minimum holds it to the tile.
            const std::uint64_t rest = (in ? ~half : half) >> x;  // where the run ends
            x = rest == 0 ? w : std::min<std::int32_t>(w, x + std::countr_zero(rest));
          }
        } else {
          mark(fill_[TileAt(tx, ty)] >= 128, left);
        }
      }
      mark(false, box_.Right);
    }
  }
  return bands.Finish();
}

std::uint64_t TCoverage::Sum() const {
  std::uint64_t sum = 0;
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      const std::int32_t w = TileWidth(tx), h = TileHeight(ty);
      if (const std::uint8_t* b = Bytes(t)) {
        for (std::int32_t y = 0; y < h; ++y)
          for (std::int32_t x = 0; x < w; ++x)
            sum += b[std::size_t(y) * Stride() + std::size_t(x)];
      } else {
        sum += std::uint64_t(fill_[t]) * std::uint64_t(w) * std::uint64_t(h);
      }
    }
  return sum;
}

void TCoverage::Reframe(const TRect& box) {
  if (box == box_) return;
  // The old values move into their own object because the callback reads them while the new
  // coverage is being built. Pixels outside the new box are lost, and new ones start at 0.
  const TCoverage old = std::move(*this);
  *this = FromRows(box, [&](std::int32_t top, std::int32_t count, std::uint8_t* band) {
    old.Read({box.Left, box.Top + top, box.Right, box.Top + top + count}, band,
             box.Right - box.Left);
  });
}

void TCoverage::CombineRegion(HRGN piece, int mode) {
  if (Empty()) return;
  if (mode != gdi::RGN_AND && (piece == nullptr || (mode != gdi::RGN_OR && mode != gdi::RGN_DIFF)))
    return;
  ForEachTileAgainst(
      piece, box_, tilesX_, tilesY_,
      [this, mode](std::int32_t tx, std::int32_t ty, Cover cover, const std::uint8_t* mask) {
        const std::size_t t = TileAt(tx, ty);
        // Whole tiles are settled without touching pixels: AND clears those outside the piece and
        // leaves those inside, OR and DIFF fill or clear those inside and leave those outside.
        if (mode == gdi::RGN_AND) {
          if (cover == Cover::kOut) SetValue(t, 0);
        } else if (cover == Cover::kIn) {
          SetValue(t, mode == gdi::RGN_OR ? 0xFF : 0);
        }
        if (cover != Cover::kPart) return;
        // Nothing to do on a tile that already holds what the piece would give.
        if (Bytes(t) == nullptr && fill_[t] == (mode == gdi::RGN_OR ? 0xFF : 0)) return;
        std::uint8_t* b = Block(t);
        // A block's rows are whole (padding included, which nothing reads); a dense row is not.
        const std::int32_t w = Dense() ? TileWidth(tx) : kTile;
        for (std::int32_t y = 0; y < TileHeight(ty); ++y) {
          std::uint8_t* row = b + std::size_t(y) * Stride();
          const std::uint8_t* m = mask + y * kTile;
          // The mask holds only 0 and 255, so the bit operations either replace a soft value or
          // keep it: 90 | 255 is 255, 90 & 0 is 0, and 90 | 0 stays 90.
          for (std::int32_t x = 0; x < w; ++x)
            row[x] = mode == gdi::RGN_OR    ? std::uint8_t(row[x] | m[x])
                     : mode == gdi::RGN_AND ? std::uint8_t(row[x] & m[x])
                                            : std::uint8_t(row[x] & ~m[x]);
        }
        Settle(t);
      });
  ChooseForm();
}

void TCoverage::Combine(const TCoverage& piece, int mode) {
  // A copy takes the piece's values but keeps this coverage's own box: what falls outside is cut
  // off and what the piece does not reach becomes 0.
  if (mode == gdi::RGN_COPY) {
    TCoverage taken = piece;
    taken.Reframe(box_);
    *this = std::move(taken);
    return;
  }
  if (Empty() || (mode != gdi::RGN_OR && mode != gdi::RGN_DIFF && mode != gdi::RGN_AND)) return;
  // Union is the larger value and intersection the smaller; difference limits a to what b leaves
  // free. With a = 200 and b = 100 it gives min(200, 155) = 155, with b = 255 it gives 0, and with
  // b = 0 it leaves a alone.
  const auto op = [mode](std::uint8_t a, std::uint8_t b) {
    return mode == gdi::RGN_OR    ? std::max(a, b)
           : mode == gdi::RGN_AND ? std::min(a, b)
                                  : std::min<std::uint8_t>(a, std::uint8_t(255 - b));
  };
  std::uint8_t span[kTile];
  for (std::int32_t ty = 0; ty < tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      const std::size_t t = TileAt(tx, ty);
      const std::int32_t x1 = tx * kTile, y1 = ty * kTile, w = TileWidth(tx), h = TileHeight(ty);
      const TRect rect{box_.Left + x1, box_.Top + y1, box_.Left + x1 + w, box_.Top + y1 + h};
      std::uint8_t v = 0;
      const std::size_t stride = Stride();
      // A single value over the tile, 0 beyond the piece's box included, spares reading the piece,
      // and a tile without bytes then needs only its fill changed. Otherwise the piece is read a
      // row at a time in box coordinates, so the two tile grids need not line up.
      if (piece.UniformOver(rect, v)) {
        if (Bytes(t) == nullptr) {
          fill_[t] = op(fill_[t], v);
          continue;
        }
        std::uint8_t* b = Block(t);
        for (std::int32_t y = 0; y < h; ++y)
          for (std::int32_t x = 0; x < w; ++x)
            b[std::size_t(y) * stride + std::size_t(x)] =
                op(b[std::size_t(y) * stride + std::size_t(x)], v);
      } else {
        std::uint8_t* b = Block(t);
        for (std::int32_t y = 0; y < h; ++y) {
          piece.Read({rect.Left, rect.Top + y, rect.Right, rect.Top + y + 1}, span, kTile);
          for (std::int32_t x = 0; x < w; ++x)
            b[std::size_t(y) * stride + std::size_t(x)] =
                op(b[std::size_t(y) * stride + std::size_t(x)], span[x]);
        }
      }
      Settle(t);
    }
  ChooseForm();
}

void TCoverage::Shift(std::int32_t dx, std::int32_t dy) {
  if (Empty() || (dx == 0 && dy == 0)) return;
  const TRect box = box_;
  // Only what stays inside the box moves: cut to it first, so that the moved values never leave
  // 32 bits, however near either end the box lies.
  const std::int64_t l = std::max<std::int64_t>(box.Left, std::int64_t(box.Left) - dx),
                     t = std::max<std::int64_t>(box.Top, std::int64_t(box.Top) - dy),
                     r = std::min<std::int64_t>(box.Right, std::int64_t(box.Right) - dx),
                     b = std::min<std::int64_t>(box.Bottom, std::int64_t(box.Bottom) - dy);
  // Nothing would remain inside the box, so the result is an all-zero coverage of the same box.
  if (l >= r || t >= b) {
    *this = TCoverage(box);
    return;
  }
  // The order matters: cut to the part that stays, move it, then widen back with zeros. For
  // columns 0 to 100 and dx 30, the part 0 to 70 is kept, moved to 30 to 100, and 0 to 30 comes
  // back as 0.
  Reframe({std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)});
  Offset(dx, dy);
  Reframe(box);
}

// Only the box moves. Tiles are counted from its corner, so no value is touched, whatever the
// distance. A box that would leave 32-bit coordinates turns the coverage into an empty one.
void TCoverage::Offset(std::int32_t dx, std::int32_t dy) {
  if (Empty()) return;
  const std::int64_t l = std::int64_t(box_.Left) + dx, r = std::int64_t(box_.Right) + dx;
  const std::int64_t t = std::int64_t(box_.Top) + dy, b = std::int64_t(box_.Bottom) + dy;
  if (l < INT32_MIN || r > INT32_MAX || t < INT32_MIN || b > INT32_MAX) {
    *this = TCoverage();
    return;
  }
  box_ = {std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
}

void TCoverage::Invert(HRGN within) {
  if (Empty()) return;
  const auto invert = [this](std::int32_t tx, std::int32_t ty, const std::uint8_t* mask) {
    const std::size_t t = TileAt(tx, ty);
    // A tile of one value inverted whole still has one value, so no block is made. A null mask
    // stands for the whole tile, either because there is no limiting region or because the region
    // covers the tile.
    if (Bytes(t) == nullptr && mask == nullptr) {
      fill_[t] = std::uint8_t(255 - fill_[t]);
      return;
    }
    std::uint8_t* b = Block(t);
    const std::int32_t w = Dense() ? TileWidth(tx) : kTile;
    for (std::int32_t y = 0; y < TileHeight(ty); ++y) {
      std::uint8_t* row = b + std::size_t(y) * Stride();
      // XOR with 255 is 255 - a, and XOR with 0 keeps a, so one loop serves both whole and masked
      // tiles: 200 becomes 55 under a set mask byte and stays 200 elsewhere.
      for (std::int32_t x = 0; x < w; ++x)  // 255 - a
        row[x] = std::uint8_t(row[x] ^ (mask != nullptr ? mask[y * kTile + x] : 0xFF));
    }
    Settle(t);  // a tile inverted in part may come out of one value
  };
  if (within == nullptr) {
    for (std::int32_t ty = 0; ty < tilesY_; ++ty)
      for (std::int32_t tx = 0; tx < tilesX_; ++tx)
        invert(tx, ty, nullptr);
  } else {
    ForEachTileAgainst(
        within, box_, tilesX_, tilesY_,
        [&](std::int32_t tx, std::int32_t ty, Cover cover, const std::uint8_t* mask) {
          if (cover != Cover::kOut) invert(tx, ty, mask);
        });
  }
  ChooseForm();
}

}  // namespace glintrail
