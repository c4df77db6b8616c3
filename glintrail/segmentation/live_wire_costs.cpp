// The live wire's link costs: edges' strength and direction from the smoothed picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "glintrail/segmentation/live_wire.h"
#include "glintrail/segmentation/live_wire_p.h"

namespace glintrail::detail {
namespace {

constexpr std::int32_t kZeroCrossingCost = 172;
constexpr std::int32_t kGradientCost = 172;
constexpr double kDirectionCost = 56;
// The gradient (levels a pixel) at and above which an edge is as cheap as it gets.
constexpr double kStrongGradient = 32;
// Below this gradient (4 levels a pixel, squared, in Sobel's units) a peak is the noise's.
constexpr std::int64_t kEdgeFloor2 = std::int64_t(4 * 2048) * (4 * 2048);

// The window a tile's costs read: the tile and 4 pixels around it (2 for the smoothing, 1 for
// the Sobel, 1 for the gradient's neighbours).
constexpr std::int32_t kHalo = 4;
constexpr std::int32_t kWindow = kWireTile + 2 * kHalo;

double AngleCentre(std::int32_t step) {
  return (step + 0.5) * 2 * std::numbers::pi / kAngleSteps;
}

// (2 / 3 pi)(acos(dp) + acos(dq)): the link turned against the edges' directions at both ends.
std::uint8_t DirectionCost(std::int32_t ap, std::int32_t aq, std::int32_t dir) {
  const double len = std::hypot(double(kWireDx[dir]), double(kWireDy[dir]));
  double lx = kWireDx[dir] / len, ly = kWireDy[dir] / len;
  // The edge runs across the gradient: D' = (sin, -cos) of the gradient's angle.
  const double px = std::sin(AngleCentre(ap)), py = -std::cos(AngleCentre(ap));
  const double qx = std::sin(AngleCentre(aq)), qy = -std::cos(AngleCentre(aq));
  if (px * lx + py * ly < 0) lx = -lx, ly = -ly;
  const double dp = std::clamp(px * lx + py * ly, -1.0, 1.0);
  const double dq = std::clamp(lx * qx + ly * qy, -1.0, 1.0);
  const double f = 2 / (3 * std::numbers::pi) * (std::acos(dp) + std::acos(dq));
  return std::uint8_t(std::lround(kDirectionCost * f));
}

std::int32_t Clamp(std::int32_t v, std::int32_t hi) {
  return std::clamp(v, 0, hi - 1);
}

}  // namespace

const std::array<std::uint8_t, kAngleSteps * kAngleSteps * 8>& DirectionCosts() {
  static const auto table = [] {
    std::array<std::uint8_t, kAngleSteps * kAngleSteps * 8> t{};
    for (std::int32_t ap = 0; ap < kAngleSteps; ++ap)
      for (std::int32_t aq = 0; aq < kAngleSteps; ++aq)
        for (std::int32_t dir = 0; dir < 8; ++dir)
          t[std::size_t((ap * kAngleSteps + aq) * 8 + dir)] = DirectionCost(ap, aq, dir);
    return t;
  }();
  return table;
}

std::uint8_t AngleStep(std::int64_t gx, std::int64_t gy) {
  // tan(k pi / 32) in 65536ths, k = 1..7: the steps within an eighth of the circle.
  static constexpr std::int64_t kTan[7] = {6455, 13036, 19880, 27146, 35030, 43790, 53784};
  const std::int64_t ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
  const bool steep = ay > ax;
  const std::int64_t lo = steep ? ax : ay, hi = steep ? ay : ax;
  std::int32_t sub = 0;
  while (sub < 7 && lo * 65536 >= hi * kTan[sub])
    ++sub;
  const std::int32_t quarter = steep ? 15 - sub : sub;  // 0..15 over [0, pi / 2)
  std::int32_t a;
  if (gx >= 0 && gy >= 0)
    a = quarter;
  else if (gx < 0 && gy >= 0)
    a = 31 - quarter;
  else if (gx < 0)
    a = 32 + quarter;
  else
    a = 63 - quarter;
  return std::uint8_t(a);
}

void ComputeWireCosts(const WirePicture& picture, std::int32_t tx, std::int32_t ty, WireTile& tile,
                      WireCostScratch& scratch) {
  const std::int32_t x0 = tx * kWireTile - kHalo, y0 = ty * kWireTile - kHalo;
  // The window's channels (edges repeated), smoothed across then down by 1 4 6 4 1: S is 256
  // times the smoothed level, valid 2 pixels in from the window's sides.
  static constexpr std::int32_t kN = kWindow * kWindow;
  scratch.planes.resize(std::size_t(kN) * 9);
  scratch.sizes.resize(std::size_t(kN));
  std::int32_t* src[3] = {scratch.planes.data(), scratch.planes.data() + kN,
                          scratch.planes.data() + 2 * kN};
  std::int32_t* across[3] = {src[2] + kN, src[2] + 2 * kN, src[2] + 3 * kN};
  std::int32_t* smooth[3] = {across[2] + kN, across[2] + 2 * kN, across[2] + 3 * kN};
  for (std::int32_t wy = 0; wy < kWindow; ++wy) {
    const std::uint32_t* row =
        picture.pixels + std::ptrdiff_t(Clamp(y0 + wy, picture.height)) * picture.stride;
    for (std::int32_t wx = 0; wx < kWindow; ++wx) {
      const std::uint32_t p = row[Clamp(x0 + wx, picture.width)];
      src[0][wy * kWindow + wx] = std::int32_t((p >> 16) & 0xff);
      src[1][wy * kWindow + wx] = std::int32_t((p >> 8) & 0xff);
      src[2][wy * kWindow + wx] = std::int32_t(p & 0xff);
    }
  }
  for (std::int32_t c = 0; c < 3; ++c) {
    const std::int32_t* s = src[c];
    std::int32_t* a = across[c];
    for (std::int32_t wy = 0; wy < kWindow; ++wy)
      for (std::int32_t wx = 2; wx < kWindow - 2; ++wx) {
        const std::int32_t* p = s + wy * kWindow + wx;
        a[wy * kWindow + wx] = p[-2] + 4 * p[-1] + 6 * p[0] + 4 * p[1] + p[2];
      }
    std::int32_t* m = smooth[c];
    for (std::int32_t wy = 2; wy < kWindow - 2; ++wy)
      for (std::int32_t wx = 2; wx < kWindow - 2; ++wx) {
        const std::int32_t* p = a + wy * kWindow + wx;
        m[wy * kWindow + wx] =
            p[-2 * kWindow] + 4 * p[-kWindow] + 6 * p[0] + 4 * p[kWindow] + p[2 * kWindow];
      }
  }
  // The gradient of whichever channel changes most, 3 pixels in from the window's sides: Sobel
  // of 256 times the level, 2048 times the level's change a pixel.
  std::int32_t* gxs = src[0];
  std::int32_t* gys = src[1];
  std::int64_t* size2 = scratch.sizes.data();
  for (std::int32_t wy = 3; wy < kWindow - 3; ++wy)
    for (std::int32_t wx = 3; wx < kWindow - 3; ++wx) {
      const std::int32_t at = wy * kWindow + wx;
      std::int64_t best = -1;
      for (const std::int32_t* m : smooth) {
        const std::int32_t* p = m + at;
        const std::int64_t gx = (p[1 - kWindow] + 2 * p[1] + p[1 + kWindow]) -
                                (p[-1 - kWindow] + 2 * p[-1] + p[-1 + kWindow]);
        const std::int64_t gy = (p[kWindow - 1] + 2 * p[kWindow] + p[kWindow + 1]) -
                                (p[-kWindow - 1] + 2 * p[-kWindow] + p[-kWindow + 1]);
        if (gx * gx + gy * gy > best) {
          best = gx * gx + gy * gy;
          gxs[at] = std::int32_t(gx);
          gys[at] = std::int32_t(gy);
        }
      }
      size2[at] = best;
    }
  // The second derivative across the edge crosses zero where the gradient's size peaks along
  // its own direction (looked at in four directions).
  const auto crossing = [&](std::int32_t at) {
    const std::int64_t g = size2[at];
    if (g < kEdgeFloor2) return false;
    const std::int64_t gx = gxs[at], gy = gys[at];
    const std::int64_t ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
    std::int32_t step;
    if (ay * 5 <= ax * 2)
      step = 1;  // within 22.5 degrees of across
    else if (ax * 5 <= ay * 2)
      step = kWindow;  // of down
    else
      step = (gx > 0) == (gy > 0) ? kWindow + 1 : kWindow - 1;
    return g >= size2[at - step] && g > size2[at + step];
  };
  const std::int32_t width = std::min(kWireTile, picture.width - tx * kWireTile);
  const std::int32_t height = std::min(kWireTile, picture.height - ty * kWireTile);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t at = (y + kHalo) * kWindow + x + kHalo;
      const double g = std::sqrt(double(size2[at])) / 2048;
      const std::int32_t gCost = std::int32_t(
          std::lround(kGradientCost * (1 - std::min(g, kStrongGradient) / kStrongGradient)));
      const std::int32_t base = 1 + (crossing(at) ? 0 : kZeroCrossingCost);
      const std::size_t i = std::size_t(y) * kWireTile + std::size_t(x);
      tile.diagonal[i] = std::uint16_t(base + gCost);
      tile.straight[i] = std::uint16_t(base + (gCost * 181 + 128) / 256);
      tile.angle[i] = AngleStep(gxs[at], gys[at]);
    }
}

}  // namespace glintrail::detail
