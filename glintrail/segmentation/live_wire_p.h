// The live wire's tiles: link costs worked out once a picture, and the search's state (internal).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"

namespace glintrail::detail {

inline constexpr std::int32_t kWireTileBits = 6;
inline constexpr std::int32_t kWireTile = 1 << kWireTileBits;
inline constexpr std::size_t kWireTilePixels = std::size_t(kWireTile) * kWireTile;
inline constexpr std::int32_t kAngleSteps = 64;

// Directions 0 to 7 from east, turning toward +y; the odd ones are diagonal.
inline constexpr std::array<std::int32_t, 8> kWireDx{1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr std::array<std::int32_t, 8> kWireDy{0, 1, 1, 1, 0, -1, -1, -1};

// `from` values beside a direction: the anchor itself, a pixel not reached yet; a settled
// pixel's has kSettled set.
inline constexpr std::uint8_t kFromAnchor = 8;
inline constexpr std::uint8_t kUnreached = 0x7f;
inline constexpr std::uint8_t kSettled = 0x80;

struct WireTile {
  // Stepping onto the pixel: 1 + Z + G/sqrt(2) on a straight link, 1 + Z + G on a diagonal one.
  std::uint16_t straight[kWireTilePixels];
  std::uint16_t diagonal[kWireTilePixels];
  // The gradient's direction in 64 steps of the circle.
  std::uint8_t angle[kWireTilePixels];
  // The search from the current anchor: valid while generation is the state's.
  std::uint32_t generation;
  std::uint32_t dist[kWireTilePixels];
  std::uint8_t from[kWireTilePixels];
};

// D(p, q) for the directions at p and q and the link's direction: [(ap * 64 + aq) * 8 + dir].
const std::array<std::uint8_t, kAngleSteps * kAngleSteps * 8>& DirectionCosts();
// The gradient's direction of (gx, gy) in 64 steps (step a covers [a, a + 1) x 2 pi / 64).
std::uint8_t AngleStep(std::int64_t gx, std::int64_t gy);

struct WirePicture {
  const std::uint32_t* pixels;
  std::int32_t width, height;
  std::ptrdiff_t stride;
};
// Working memory kept from one tile to the next.
struct WireCostScratch {
  std::vector<std::int32_t> planes;
  std::vector<std::int64_t> sizes;
};
// Fills the tile's straight, diagonal and angle for its pixels on the picture.
void ComputeWireCosts(const WirePicture& picture, std::int32_t tx, std::int32_t ty, WireTile& tile,
                      WireCostScratch& scratch);

// Tiles handed out from blocks of 2 MiB (huge pages where offered): a search that reaches a
// hundred tiles takes a few faults, not a thousand.
class WireTileArena {
 public:
  WireTile* Take();

 private:
  struct Free {
    void operator()(void* p) const;
  };
  std::vector<std::unique_ptr<void, Free>> blocks_;
  std::size_t usedInLast_ = 0;
};

struct LiveWireState {
  WirePicture picture;
  std::int32_t tilesX = 0, tilesY = 0;
  std::vector<WireTile*> tiles;  // nullptr until reached; their costs once reached
  WireTileArena arena;
  WireCostScratch costScratch;
  std::uint32_t generation = 1;
  bool hasAnchor = false;
  TPoint anchor{};
  // Dial's bucket queue: every queued distance lies within kMostLinkCost of `level`.
  static constexpr std::size_t kBuckets = 512;
  std::array<std::vector<std::uint32_t>, kBuckets> buckets;
  std::uint64_t level = 0;
  std::size_t queued = 0, settled = 0;

  // The tile with its costs, its search reset to this anchor's.
  WireTile& Tile(std::int32_t tx, std::int32_t ty);
  void StartSearch(TPoint anchor);
  // Settles pixels until (x, y) is settled.
  void SettleUpTo(std::int32_t x, std::int32_t y);
  // Settles the nearest queued pixel and relaxes its links; false when nothing is queued.
  bool Step();
  std::uint32_t Link(std::int32_t x, std::int32_t y, std::int32_t dir);
};

}  // namespace glintrail::detail
