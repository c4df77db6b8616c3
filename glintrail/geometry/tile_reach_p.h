// Which tiles of a coverage an operation over a square neighbourhood can change (internal): the
// feather and grey morphology work only there.
#pragma once

#include <cstdint>
#include <vector>

#include "glintrail/geometry/coverage.h"

namespace glintrail::detail {

// Where every value within reach of a tile is the tile's one value (outside the box counting
// as 0), an operation that gives back a uniform neighbourhood's value leaves the tile as it is.
// So a tile is worked when it holds more than one value, or when some pixel within reach of it
// holds another value than its own; the operation reads the tiles within reach, above and below,
// of those it works.
class TileReach {
 public:
  TileReach(const TCoverage& c, std::int32_t reach);
  // Per tile, in the coverage's tile order.
  const std::vector<bool>& Work() const { return work_; }
  // The tiles within reach above or below a worked one (the worked included).
  std::vector<bool> Needed() const;
  // Calls f(x0, x1) for every stretch of adjacent marked tiles along tile row ty, as the
  // columns [x0, x1) counted from the box's left.
  template <class F>
  void ForEachStretch(const std::vector<bool>& marked, std::int32_t ty, F&& f) const;

 private:
  void MeasureTiles();
  bool OtherWithinReach(std::int32_t tx, std::int32_t ty, std::uint8_t v) const;

  const TCoverage& c_;
  std::int32_t reach_;
  std::vector<std::uint8_t> low_, high_;  // each tile's smallest and largest value
  std::vector<bool> work_;
};

template <class F>
void TileReach::ForEachStretch(const std::vector<bool>& marked, std::int32_t ty, F&& f) const {
  constexpr std::int32_t kTile = TCoverage::kTile;
  for (std::int32_t tx = 0; tx < c_.tilesX_;) {
    if (!marked[c_.TileAt(tx, ty)]) {
      ++tx;
      continue;
    }
    std::int32_t end = tx;
    while (end < c_.tilesX_ && marked[c_.TileAt(end, ty)])
      ++end;
    f(tx * kTile, std::min(c_.Width(), end * kTile));
    tx = end;
  }
}

}  // namespace glintrail::detail
