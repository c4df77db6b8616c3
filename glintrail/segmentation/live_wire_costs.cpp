// The live wire's link costs: edges' strength and direction from the smoothed picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "glintrail/segmentation/live_wire.h"
#include "glintrail/segmentation/live_wire_p.h"

namespace glintrail::detail {
namespace {

constexpr std::int32_t kGradientCost = 172;
constexpr double kDirectionCost = 56;
// The gradient (levels a pixel) at and above which an edge is as cheap as it gets.
constexpr float kStrongGradient = 32;
constexpr std::int32_t kStrongSize2 = (32 * 128) * (32 * 128);  // squared, in Sobel's units
// Below this gradient (4 levels a pixel, squared, in Sobel's units) a peak is the noise's.
constexpr std::int32_t kEdgeFloor2 = (4 * 128) * (4 * 128);

// The window a tile's costs read: the tile and 4 pixels around it (2 for the smoothing, 1 for
// the Sobel, 1 for the gradient's neighbours).
constexpr std::int32_t kHalo = 4;
constexpr std::int32_t kWindow = kWireTile + 2 * kHalo;

// The link (its unit vector) and an edge's direction D' = (sin, -cos) of the gradient's angle.
struct Link {
  double x, y;
};
Link UnitLink(std::int32_t dir) {
  const double len = std::hypot(double(kWireDx[dir]), double(kWireDy[dir]));
  return {kWireDx[dir] / len, kWireDy[dir] / len};
}
Link EdgeDirection(std::int32_t step) {
  const double a = (step + 0.5) * 2 * std::numbers::pi / kAngleSteps;
  return {std::sin(a), -std::cos(a)};
}

// 56 x (2 / 3 pi) x t(d): one end's share of how far the link turns from the edge's direction.
// Eight directions follow a slanted edge by a staircase of the two nearest, one of which misses
// it by up to 45 degrees: only the turn beyond 30 counts, or a slanted edge would cost more than
// a detour along straight ones (a wider allowance would make flat parts cheaper to cross).
std::uint8_t Half(double d) {
  const double beyond = std::max(0.0, std::acos(std::clamp(d, -1.0, 1.0)) - std::numbers::pi / 6);
  return std::uint8_t(std::lround(kDirectionCost * 2 / (3 * std::numbers::pi) * beyond));
}

std::int32_t Clamp(std::int32_t v, std::int32_t hi) {
  return std::clamp(v, 0, hi - 1);
}

}  // namespace

const DirectionHalves& DirectionCosts() {
  static const DirectionHalves halves = [] {
    DirectionHalves h{};
    for (std::int32_t a = 0; a < kAngleSteps; ++a)
      for (std::int32_t dir = 0; dir < 8; ++dir) {
        const Link l = UnitLink(dir), e = EdgeDirection(a);
        // L, the link taken the way p's edge runs: the half at p, and whether L is -l.
        const double along = e.x * l.x + e.y * l.y;
        const bool against = along < 0;
        h.from[std::size_t(a * 8 + dir)] =
            std::uint8_t(Half(std::abs(along)) | (against ? 0x80 : 0));
        for (const int flipped : {0, 1}) {
          const double d = (flipped != 0 ? -1 : 1) * along;  // L . D'(q), q's angle being a
          h.onto[std::size_t((a * 8 + dir) * 2 + flipped)] = Half(d);
        }
      }
    return h;
  }();
  return halves;
}

// Built twice, for AVX2 and for any x86-64, the machine choosing at load time: the vectors are
// twice as wide where it has them.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void ComputeWireCosts(const WirePicture& picture, std::int32_t tx, std::int32_t ty, WireTile& tile,
                      WireCostScratch& scratch) {
  constexpr std::int32_t W = kWindow, kN = kWindow * kWindow;
  const std::int32_t x0 = tx * kWireTile - kHalo, y0 = ty * kWireTile - kHalo;
  // Planes of the window, each worked as one run of kN values (a row's ends read into the next
  // row's, values no pixel of the tile uses), in 16 bits, so that the loops run eight values to
  // a vector register: every value below fits (at most 16 x 255 after the smoothing, 4 times
  // that for Sobel's), and the smoothing's sum, up to 256 x 255, wraps in 16 bits to the same.
  scratch.planes.resize(std::size_t(kN) * 8);
  scratch.sizes.resize(std::size_t(kN));
  scratch.row.resize(3 * kWireTile);
  std::int16_t* const plane = scratch.planes.data();
  std::int16_t* __restrict const across = plane;
  std::int16_t* __restrict const smooth = plane + kN;
  std::int16_t* __restrict const gx = plane + 2 * kN;  // of the channel that changes most
  std::int16_t* __restrict const gy = plane + 3 * kN;
  std::int16_t* __restrict const cgx = plane + 4 * kN;  // this channel's, while comparing
  std::int16_t* __restrict const channels = plane + 5 * kN;
  std::int32_t* __restrict const size2 = scratch.sizes.data();
  std::fill(size2, size2 + kN, -1);
  // The window's three channels, its sides repeated beyond the picture's.
  for (std::int32_t wy = 0; wy < W; ++wy) {
    const std::uint32_t* row =
        picture.pixels + std::ptrdiff_t(Clamp(y0 + wy, picture.height)) * picture.stride;
    std::int16_t* red = channels + wy * W;
    const bool inside = x0 >= 0 && x0 + W <= picture.width;
    for (std::int32_t wx = 0; wx < W; ++wx) {
      const std::uint32_t p = row[inside ? x0 + wx : Clamp(x0 + wx, picture.width)];
      red[wx] = std::int16_t((p >> 16) & 0xff);
      red[kN + wx] = std::int16_t((p >> 8) & 0xff);
      red[2 * kN + wx] = std::int16_t(p & 0xff);
    }
  }
  for (std::int32_t c = 0; c < 3; ++c) {
    const std::int16_t* __restrict const src = channels + c * kN;
    // Smoothed across then down by 1 4 6 4 1, then a sixteenth: 16 times the smoothed level.
    for (std::int32_t i = 2; i < kN - 2; ++i)
      across[i] =
          std::int16_t(src[i - 2] + 4 * src[i - 1] + 6 * src[i] + 4 * src[i + 1] + src[i + 2]);
    for (std::int32_t i = 2 * W; i < kN - 2 * W; ++i)
      smooth[i] = std::int16_t(std::uint16_t(across[i - 2 * W] + 4 * across[i - W] + 6 * across[i] +
                                             4 * across[i + W] + across[i + 2 * W]) >>
                               4);
    // Sobel: 128 times the level's change a pixel; the largest gradient of the channels kept.
    for (std::int32_t i = 3 * W; i < kN - 3 * W; ++i) {
      const std::int16_t* m = smooth + i;
      cgx[i] = std::int16_t((m[1 - W] + 2 * m[1] + m[1 + W]) - (m[-1 - W] + 2 * m[-1] + m[-1 + W]));
      across[i] =
          std::int16_t((m[W - 1] + 2 * m[W] + m[W + 1]) - (m[-W - 1] + 2 * m[-W] + m[-W + 1]));
    }
    for (std::int32_t i = 3 * W; i < kN - 3 * W; ++i) {
      const std::int32_t s2 = cgx[i] * cgx[i] + across[i] * across[i];
      const bool larger = s2 > size2[i];
      const std::int16_t keep = std::int16_t(larger ? 0 : -1);
      size2[i] = larger ? s2 : size2[i];
      gx[i] = std::int16_t((cgx[i] & ~keep) | (gx[i] & keep));
      gy[i] = std::int16_t((across[i] & ~keep) | (gy[i] & keep));
    }
  }
  // The second derivative across the edge crosses zero where the gradient's size peaks along
  // its own direction (looked at in four directions). Each row is worked as vectors: all four
  // peaks and the direction's steps are found for every pixel and the right ones picked.
  const std::int32_t width = std::min(kWireTile, picture.width - tx * kWireTile);
  const std::int32_t height = std::min(kWireTile, picture.height - ty * kWireTile);
  std::int32_t* __restrict const gCost = scratch.row.data();
  std::int32_t* __restrict const flat = gCost + kWireTile;
  std::int32_t* __restrict const angle = flat + kWireTile;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t first = (y + kHalo) * W + kHalo;
    const std::int32_t* __restrict const g2 = size2 + first;
    const std::int16_t* __restrict const sx = gx + first;
    const std::int16_t* __restrict const sy = gy + first;
    for (std::int32_t x = 0; x < kWireTile; ++x) {
      // The strength capped before the root, in whole numbers: a float select would not run as
      // vectors (its comparison may trap).
      const std::int32_t capped = g2[x] < kStrongSize2 ? g2[x] : kStrongSize2;
      const float strength = std::sqrt(float(capped)) * (1.0f / 128);
      gCost[x] = std::int32_t(float(kGradientCost) * (1 - strength / kStrongGradient) + 0.5f);
    }
    for (std::int32_t x = 0; x < kWireTile; ++x) {
      // Which way the gradient points, one flag of four; then whether it peaks that way.
      const std::int32_t ax = std::abs(std::int32_t(sx[x])), ay = std::abs(std::int32_t(sy[x]));
      const std::int32_t across = ay * 5 <= ax * 2, down = (ax * 5 <= ay * 2) & (across ^ 1);
      const std::int32_t slanted = (across | down) ^ 1;
      const std::int32_t slash = slanted & std::int32_t((sx[x] > 0) == (sy[x] > 0));
      const std::int32_t backslash = slanted & (slash ^ 1);
      const std::int32_t* p = g2 + x;
      const std::int32_t h = (p[0] >= p[-1]) & (p[0] >= p[1]);
      const std::int32_t v = (p[0] >= p[-W]) & (p[0] >= p[W]);
      const std::int32_t d1 = (p[0] >= p[-W - 1]) & (p[0] >= p[W + 1]);
      const std::int32_t d2 = (p[0] >= p[-W + 1]) & (p[0] >= p[W - 1]);
      const std::int32_t peak = (across & h) | (down & v) | (slash & d1) | (backslash & d2);
      flat[x] = ((p[0] >= kEdgeFloor2) & peak) ^ 1;  // no zero crossing
    }
    for (std::int32_t x = 0; x < kWireTile; ++x)
      angle[x] = AngleStep<std::int32_t>(sx[x], sy[x]);
    for (std::int32_t x = 0; x < width; ++x)
      tile.pixels[std::size_t(y) * kWireTile + std::size_t(x)].costs =
          Costs(std::uint32_t(gCost[x]), flat[x] == 0, std::uint32_t(angle[x]));
  }
}

}  // namespace glintrail::detail
