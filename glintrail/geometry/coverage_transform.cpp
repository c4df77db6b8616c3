// Carrying a soft selection by an affine map, a tile of the result at a time.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "glintrail/geometry/affine_p.h"
#include "glintrail/geometry/transform.h"

namespace glintrail {
namespace {

constexpr double kFar = 4e9;  // beyond every 32-bit coordinate

// A sample position split into the pixel left of (or above) it and its weight toward the next,
// in 256ths.
struct Tap {
  std::int64_t pixel;
  std::int32_t weight;
};

Tap TapAt(double centreAligned) {
  const double whole = std::floor(centreAligned);
  const auto weight = std::int32_t(std::lround((centreAligned - whole) * 256));
  const auto pixel = std::int64_t(whole);
  return weight == 256 ? Tap{pixel + 1, 0} : Tap{pixel, weight};
}

std::uint8_t At(const TCoverage& c, std::int64_t x, std::int64_t y) {
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return 0;
  return c.At(std::int32_t(x), std::int32_t(y));
}

// The coverage at the source point (u, v), pixel centres at +1/2.
std::uint8_t Bilinear(const TCoverage& c, double u, double v) {
  if (!(std::abs(u) < kFar && std::abs(v) < kFar)) return 0;
  const Tap tx = TapAt(u - 0.5), ty = TapAt(v - 0.5);
  const std::int32_t a = At(c, tx.pixel, ty.pixel), b = At(c, tx.pixel + 1, ty.pixel),
                     d = At(c, tx.pixel, ty.pixel + 1), e = At(c, tx.pixel + 1, ty.pixel + 1);
  const std::int32_t top = a * (256 - tx.weight) + b * tx.weight,
                     bottom = d * (256 - tx.weight) + e * tx.weight;
  return std::uint8_t((top * (256 - ty.weight) + bottom * ty.weight + 32768) >> 16);
}

// The source pixels the samples of the result's rectangle read: the box of its centres mapped
// back, widened to the taps' neighbours. False when it lies beyond 32-bit coordinates.
bool SourceOf(const detail::Inverse& inverse, std::int64_t x0, std::int64_t y0, std::int64_t x1,
              std::int64_t y1, TRect& out) {
  const auto [left, top, right, bottom] =
      detail::ExtentOf(double(x0) + 0.5, double(y0) + 0.5, double(x1) - 0.5, double(y1) - 0.5,
                       detail::Back(inverse));
  if (!(left > -kFar / 2 && right < kFar / 2 && top > -kFar / 2 && bottom < kFar / 2)) return false;
  const auto edge = [](double v) { return std::clamp(v, double(INT32_MIN), double(INT32_MAX)); };
  out = {std::int32_t(edge(std::floor(left - 0.5))), std::int32_t(edge(std::floor(top - 0.5))),
         std::int32_t(edge(std::floor(right - 0.5) + 2)),
         std::int32_t(edge(std::floor(bottom - 0.5) + 2))};
  return true;
}

// The result's box: the source's box widened by the half pixel the taps reach beyond it,
// carried, and cut to the clip.
TRect ReachedBox(const TCoverage& c, const TAffineMap& m, const TRect& clip) {
  const TRect& b = c.Box();
  const auto [left, top, right, bottom] =
      detail::ExtentOf(double(b.Left) - 0.5, double(b.Top) - 0.5, double(b.Right) + 0.5,
                       double(b.Bottom) + 0.5, detail::Forward(m));
  // Held to the clip on the near side and to 32 bits on the far one (a box carried wholly past
  // the clip comes out empty).
  const auto low = [](double v, std::int32_t limit) {
    return std::int32_t(std::clamp(std::floor(v) - 1, double(limit), double(INT32_MAX)));
  };
  const auto high = [](double v, std::int32_t limit) {
    return std::int32_t(std::clamp(std::ceil(v) + 1, double(INT32_MIN), double(limit)));
  };
  TRect out{low(left, clip.Left), low(top, clip.Top), high(right, clip.Right),
            high(bottom, clip.Bottom)};
  if (out.Left >= out.Right || out.Top >= out.Bottom) return {};
  return out;
}

}  // namespace

TCoverage TransformCoverageByMap(const TCoverage& coverage, const TAffineMap& m,
                                 const TRect& clip) {
  const detail::Inverse inverse(m);
  if (coverage.Width() <= 0 || coverage.Height() <= 0 || !inverse.Usable()) return {};
  const TRect box = ReachedBox(coverage, m, clip);
  if (box.Right <= box.Left) return {};
  if (!TCoverage::Holds(std::int64_t(box.Right) - box.Left, std::int64_t(box.Bottom) - box.Top))
    throw std::length_error("The transformed selection is larger than a soft selection holds");
  constexpr std::int32_t kTile = TCoverage::kTile;
  const auto width = std::size_t(std::int64_t(box.Right) - box.Left);
  return TCoverage::FromRows(box, [&](std::int32_t top, std::int32_t count, std::uint8_t* band) {
    const std::int64_t y0 = std::int64_t(box.Top) + top;
    for (std::int64_t x0 = box.Left; x0 < box.Right; x0 += kTile) {
      const std::int64_t x1 = std::min<std::int64_t>(x0 + kTile, box.Right);
      std::uint8_t* at = band + (x0 - box.Left);
      TRect source{};
      std::uint8_t value = 0;
      if (SourceOf(inverse, x0, y0, x1, y0 + count, source) &&
          coverage.UniformOver(source, value)) {
        for (std::int32_t y = 0; y < count; ++y)
          std::fill_n(at + std::size_t(y) * width, x1 - x0, value);
        continue;
      }
      for (std::int32_t y = 0; y < count; ++y)
        for (std::int64_t x = x0; x < x1; ++x) {
          double u = 0, v = 0;
          inverse.Point(double(x) + 0.5, double(y0 + y) + 0.5, u, v);
          at[std::size_t(y) * width + std::size_t(x - x0)] = Bilinear(coverage, u, v);
        }
    }
  });
}

}  // namespace glintrail
