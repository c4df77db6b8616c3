// Which tiles of a coverage a neighbourhood operation can change.
#include "glintrail/geometry/tile_reach_p.h"

#include <algorithm>

namespace glintrail::detail {

namespace {
constexpr std::int32_t kTile = TCoverage::kTile;
}

// Measuring has to come first, since OtherWithinReach reads the low and high of neighbouring tiles
// as well as the tile's own. The coverage is held by reference, so it must outlive this object.
TileReach::TileReach(const TCoverage& c, std::int32_t reach) : c_(c), reach_(reach) {
  MeasureTiles();
  work_.assign(low_.size(), false);
  const std::int64_t width = c_.Width(), height = c_.Height();
  for (std::int32_t ty = 0; ty < c_.tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < c_.tilesX_; ++tx) {
      const std::size_t own = c_.TileAt(tx, ty);
      // True when the tile's reach passes the box's edge, where pixels count as 0. With reach 1
      // the first column qualifies (0 < 1); with reach 0 no tile does. The min stops a partial
      // last tile at the true width or height.
      const bool nearEdge = std::int64_t(tx) * kTile < reach_ ||
                            std::int64_t(ty) * kTile < reach_ ||
                            std::min(width, std::int64_t(tx + 1) * kTile) + reach_ > width ||
                            std::min(height, std::int64_t(ty + 1) * kTile) + reach_ > height;
      // A uniform tile of 0 agrees with the zeros outside, so the edge alone doesn't mark it. The
      // last test runs only when low equals high, so low is then the tile's one value.
      work_[own] = low_[own] != high_[own] || (nearEdge && high_[own] != 0) ||
                   OtherWithinReach(tx, ty, low_[own]);
    }
}

std::vector<bool> TileReach::Needed() const {
  // Reach in whole tiles, rounded up: a reach of kTile gives 1, kTile + 1 gives 2, and 0 gives 0.
  const std::int32_t d = std::int32_t((std::int64_t(reach_) + kTile - 1) / kTile);
  std::vector<bool> needed(work_.size(), false);
  for (std::int32_t ty = 0; ty < c_.tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < c_.tilesX_; ++tx)
      if (work_[c_.TileAt(tx, ty)])
        for (std::int32_t y = std::max(0, ty - d); y <= std::min(c_.tilesY_ - 1, ty + d); ++y)
          needed[c_.TileAt(tx, y)] = true;
  return needed;
}

// Each tile's smallest and largest value: a tile of one value is measured by it.
void TileReach::MeasureTiles() {
  low_.resize(c_.TileCount());
  high_.resize(c_.TileCount());
  const std::size_t stride = c_.Stride();
  for (std::int32_t ty = 0; ty < c_.tilesY_; ++ty)
    for (std::int32_t tx = 0; tx < c_.tilesX_; ++tx) {
      const std::size_t t = c_.TileAt(tx, ty);
      const std::uint8_t* b = c_.Bytes(t);
      if (b == nullptr) {
        // Equal bounds here mean that a tile without bytes never gets as far as the pixel scan in
        // OtherWithinReach.
        low_[t] = high_[t] = c_.Fill(t);
        continue;
      }
      std::uint8_t lo = 255, hi = 0;
      if (stride == std::size_t(kTile) && c_.TileWidth(tx) == kTile && c_.TileHeight(ty) == kTile) {
        // a whole block: one straight run
        for (std::size_t i = 0; i < TCoverage::kTileBytes; ++i) {
          lo = std::min(lo, b[i]);
          hi = std::max(hi, b[i]);
        }
      } else {
        for (std::int32_t y = 0; y < c_.TileHeight(ty); ++y)
          for (std::int32_t x = 0; x < c_.TileWidth(tx); ++x) {
            lo = std::min(lo, b[std::size_t(y) * stride + std::size_t(x)]);
            hi = std::max(hi, b[std::size_t(y) * stride + std::size_t(x)]);
          }
      }
      low_[t] = lo;
      high_[t] = hi;
    }
}

// Whether a pixel around the tile (tx, ty), within reach of it, holds another value than v.
bool TileReach::OtherWithinReach(std::int32_t tx, std::int32_t ty, std::uint8_t v) const {
  const std::int64_t width = c_.Width(), height = c_.Height();
  const auto left = std::int32_t(std::max<std::int64_t>(0, std::int64_t(tx) * kTile - reach_)),
             top = std::int32_t(std::max<std::int64_t>(0, std::int64_t(ty) * kTile - reach_)),
             right = std::int32_t(std::min(width, std::int64_t(tx + 1) * kTile + reach_)),
             bottom = std::int32_t(std::min(height, std::int64_t(ty + 1) * kTile + reach_));
  // The bounds are exclusive, hence the - 1: a bottom of exactly kTile ends in tile row 0, not 1.
  for (std::int32_t y = top / kTile; y <= (bottom - 1) / kTile; ++y)
    for (std::int32_t x = left / kTile; x <= (right - 1) / kTile; ++x) {
      const std::size_t t = c_.TileAt(x, y);
      if (low_[t] == v && high_[t] == v) continue;
      // Each tile visited overlaps the rectangle, so at least one of its pixels is within reach.
      if (low_[t] > v || high_[t] < v) return true;  // none of its values is v
      // Some are: the ones within reach decide.
      const std::uint8_t* b = c_.Bytes(t);
      // The overlap in the tile's own coordinates: with reach 2, the full tile to the left is
      // scanned from column kTile - 2 to kTile.
      const std::int32_t c1 = std::max(left, x * kTile) - x * kTile,
                         c2 = std::min(right, x * kTile + c_.TileWidth(x)) - x * kTile,
                         r1 = std::max(top, y * kTile) - y * kTile,
                         r2 = std::min(bottom, y * kTile + c_.TileHeight(y)) - y * kTile;
      for (std::int32_t r = r1; r < r2; ++r)
        for (std::int32_t c = c1; c < c2; ++c)
          if (b[std::size_t(r) * c_.Stride() + std::size_t(c)] != v) return true;
    }
  // Pixels outside the box are not looked at here; the constructor's nearEdge answers for them.
  return false;
}

}  // namespace glintrail::detail
