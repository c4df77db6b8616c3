// The live wire's tiles: link costs worked out once a picture, and the search's state (internal).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"

namespace glintrail::detail {

inline constexpr std::int32_t kWireTileBits = 5;
inline constexpr std::int32_t kWireTile = 1 << kWireTileBits;
inline constexpr std::size_t kWireTilePixels = std::size_t(kWireTile) * kWireTile;
inline constexpr std::int32_t kAngleSteps = 64;

// Directions 0 to 7 from east, turning toward +y; the odd ones are diagonal.
inline constexpr std::array<std::int32_t, 8> kWireDx{1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr std::array<std::int32_t, 8> kWireDy{0, 1, 1, 1, 0, -1, -1, -1};

// A pixel's place in the search, one word: its distance (bits 0 to 26), the direction it was
// reached in (bits 27 to 30: 0 to 7, or the anchor, or not reached) and whether it is settled
// (bit 31). Unreached pixels hold the largest distance, so that any path improves on it.
inline constexpr std::uint32_t kDistBits = 27;
inline constexpr std::uint32_t kMostDist = (1u << kDistBits) - 1;
inline constexpr std::uint32_t kFromAnchor = 8, kUnreached = 15;
inline constexpr std::uint32_t kSettled = 1u << 31;
inline constexpr std::uint32_t kUnreachedState = kMostDist | kUnreached << kDistBits;
inline constexpr std::uint32_t DistOf(std::uint32_t state) {
  return state & kMostDist;
}
inline constexpr std::uint32_t FromOf(std::uint32_t state) {
  return (state >> kDistBits) & 15u;
}
inline constexpr std::uint32_t Reached(std::uint32_t dist, std::uint32_t from) {
  return dist | from << kDistBits;
}

// A pixel's costs and its search state side by side: a link reads one cache line.
struct WirePixel {
  std::uint32_t state;
  std::uint32_t costs;  // see Costs
};

struct WireTile {
  std::int32_t tx, ty;
  std::int32_t width, height;  // of its pixels on the picture
  // The pixels' states are this anchor's while generation is the search's.
  std::uint32_t generation;
  WirePixel pixels[kWireTilePixels];
};

// D(p, q) in its two halves, small enough to stay in the first cache: from[ap * 8 + dir] the
// half at p (bits 0 to 6) and whether the link runs against p's edge direction (bit 7, L = -l);
// onto[(aq * 8 + dir) * 2 + against] the half at q.
struct DirectionHalves {
  std::array<std::uint8_t, kAngleSteps * 8> from;
  std::array<std::uint8_t, kAngleSteps * 8 * 2> onto;
};
const DirectionHalves& DirectionCosts();

// A pixel's costs in one word, ready for the links: stepping onto it diagonally (45 + Z + G, bits
// 0 to 8) and straight (32 + Z + G / sqrt 2, bits 9 to 17), and its gradient's direction (bits
// 18 to 23).
inline constexpr std::uint32_t kZeroCrossingCost = 172;
inline constexpr std::uint32_t kLengthCost = 32, kDiagonalLengthCost = 45;  // 32 x sqrt 2
inline constexpr std::uint32_t Costs(std::uint32_t g, bool crossing, std::uint32_t angle) {
  const std::uint32_t z = crossing ? 0 : kZeroCrossingCost;
  return (kDiagonalLengthCost + z + g) | (kLengthCost + z + ((g * 181 + 128) >> 8)) << 9 |
         angle << 18;
}
inline constexpr std::size_t AngleOf(std::uint32_t costs) {
  return costs >> 18;
}
// The link's cost onto a pixel of these costs, `from` being DirectionHalves::from of the pixel it
// leaves and the link's direction.
inline std::uint32_t StepOnto(std::uint32_t costs, std::int32_t dir, std::uint8_t from,
                              const DirectionHalves& halves) {
  return ((costs >> ((dir & 1) != 0 ? 0 : 9)) & 0x1ffu) + (from & 0x7fu) +
         halves.onto[(AngleOf(costs) * 8 + std::size_t(dir)) * 2 + (from >> 7)];
}
// The gradient's direction of (gx, gy) in 64 steps (step a covers [a, a + 1) x 2 pi / 64). Inline
// and in the integer type given, so that a tile's loop (32 bits: Sobel's values stay below 2^14)
// runs it as vectors; the tests give 64-bit values.
template <class Int>
inline Int AngleStep(Int gx, Int gy) {
  // tan(k pi / 32) in 65536ths, k = 1..7: the steps within an eighth of the circle.
  constexpr Int kTan[7] = {6455, 13036, 19880, 27146, 35030, 43790, 53784};
  const Int ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
  const Int steep = ay > ax;
  const Int lo = steep != 0 ? ax : ay, hi = steep != 0 ? ay : ax;
  Int sub = 0;
  for (const Int t : kTan)
    sub += lo * 65536 >= hi * t;
  const Int quarter = steep != 0 ? 15 - sub : sub;    // 0..15 over [0, pi / 2)
  const Int half = gx >= 0 ? quarter : 31 - quarter;  // 0..31 over [0, pi)
  return gy >= 0 ? half : 63 - half;
}

struct WirePicture {
  const std::uint32_t* pixels;
  std::int32_t width, height;
  std::ptrdiff_t stride;
};
// Working memory kept from one tile to the next.
struct WireCostScratch {
  std::vector<std::int16_t> planes;
  std::vector<std::int32_t> sizes;
  std::vector<std::int32_t> row;  // a row's G, flatness and direction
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
  const DirectionHalves& directions = DirectionCosts();
  bool hasAnchor = false;
  TPoint anchor{};
  // The search is A*: pixels come out of the queue by their distance plus Aim, a lower bound on
  // the cost from them to `goal` (the point last asked for). Any such bound keeps every settled
  // distance exact, so the settled pixels serve every later point; aiming spares the search the
  // pixels away from the point (on a photograph 300 pixels off, three in five).
  TPoint goal{};
  std::uint32_t aimStraight = 0, aimDiagonal = 0;  // 0 and 0 until a point is asked for
  std::uint32_t Aim(std::int32_t x, std::int32_t y) const {
    const auto dx = std::uint32_t(std::abs(x - goal.X)), dy = std::uint32_t(std::abs(y - goal.Y));
    return aimStraight * std::max(dx, dy) + aimDiagonal * std::min(dx, dy);
  }
  // Dial's bucket queue by key, distance plus Aim: every queued key below level + kBuckets lies
  // in buckets[key % kBuckets], the others (only after aiming anew) in `later`, largest first, as
  // key << 32 | pixel. A queued pixel is its tile's index times kWireTilePixels plus its place.
  static constexpr std::size_t kBuckets = 512;
  std::array<std::vector<std::uint32_t>, kBuckets> buckets;
  std::vector<std::uint64_t> later, scratch;
  std::uint64_t level = 0;
  std::size_t queued = 0, settled = 0;

  // Aims the search at `at`: the queued pixels keyed anew.
  void AimAt(TPoint at);
  // Moves on to the next key, taking in the keys from `later` that come within reach.
  void NextLevel();
  WireTile& TileOfNode(std::uint32_t node) const { return *tiles[node / kWireTilePixels]; }
  // A queued pixel's key, distance plus Aim (the largest once settled).
  std::uint64_t KeyOf(std::uint32_t node) const;
  // The tile with its costs, its search reset to this anchor's.
  WireTile& Tile(std::int32_t tx, std::int32_t ty);
  WireTile& TileOf(std::int32_t x, std::int32_t y) {
    return Tile(x >> kWireTileBits, y >> kWireTileBits);
  }
  static std::size_t Place(std::int32_t x, std::int32_t y) {
    return std::size_t(y & (kWireTile - 1)) * kWireTile + std::size_t(x & (kWireTile - 1));
  }
  void StartSearch(TPoint anchor);
  // Settles pixels until (x, y) is settled.
  void SettleUpTo(std::int32_t x, std::int32_t y);
  // Settles the nearest queued pixel and relaxes its links; false when nothing is queued.
  bool Step();
  // Asks for a queued pixel's rows before it comes out, kAhead pixels ahead.
  static constexpr std::size_t kAhead = 2;
  void Prefetch(std::uint32_t node) const;
  // Relaxes the link from a settled pixel (x, y) of distance d to pixel j of tile n.
  void Relax(std::uint32_t d, std::int32_t x, std::int32_t y, const std::uint8_t* from,
             std::int32_t dir, WireTile& n, std::size_t j, std::uint32_t nodeBase);
  std::uint32_t Link(std::int32_t x, std::int32_t y, std::int32_t dir);
};

}  // namespace glintrail::detail
