// Pictures whose truth is known: a matte (how much of each pixel is the object) laid over two
// colours, blurred and made noisy as a camera would, for the tools that follow edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace glintrail::testing {

struct SyntheticPicture {
  std::int32_t width = 0, height = 0;
  std::vector<double> matte;          // 0 to 1, the truth
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
  std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
  double MatteAt(std::int32_t x, std::int32_t y) const {
    return matte[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};

struct Rgb {
  double r, g, b;
};

using ColourField = std::function<Rgb(std::int32_t, std::int32_t)>;

// matte(x, y) at each pixel's centre, blurred by a Gaussian of `blur` (0: none), blends the
// object's colour at each pixel with the background's; then Gaussian noise of `noise` is added to
// each channel, rounded and clamped.
inline SyntheticPicture MakeTexturedPicture(std::int32_t width, std::int32_t height,
                                            const std::function<double(double, double)>& matte,
                                            const ColourField& object,
                                            const ColourField& background, double blur,
                                            double noise, std::uint32_t seed) {
  SyntheticPicture p;
  p.width = width;
  p.height = height;
  const std::size_t n = std::size_t(width) * std::size_t(height);
  p.matte.resize(n);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      p.matte[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
          std::clamp(matte(x + 0.5, y + 0.5), 0.0, 1.0);
  std::vector<double> a = p.matte;
  if (blur > 0) {
    const std::int32_t r = std::int32_t(std::ceil(3 * blur));
    std::vector<double> w(std::size_t(2 * r + 1));
    double sum = 0;
    for (std::int32_t i = -r; i <= r; ++i)
      sum += w[std::size_t(i + r)] = std::exp(-i * i / (2 * blur * blur));
    for (auto& v : w)
      v /= sum;
    std::vector<double> t(n);
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        double s = 0;
        for (std::int32_t i = -r; i <= r; ++i)
          s +=
              w[std::size_t(i + r)] *
              a[std::size_t(y) * std::size_t(width) + std::size_t(std::clamp(x + i, 0, width - 1))];
        t[std::size_t(y) * std::size_t(width) + std::size_t(x)] = s;
      }
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        double s = 0;
        for (std::int32_t i = -r; i <= r; ++i)
          s += w[std::size_t(i + r)] *
               t[std::size_t(std::clamp(y + i, 0, height - 1)) * std::size_t(width) +
                 std::size_t(x)];
        a[std::size_t(y) * std::size_t(width) + std::size_t(x)] = s;
      }
  }
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
  const auto channel = [&](double o, double b, double alpha) {
    const double v = alpha * o + (1 - alpha) * b + (noise > 0 ? gauss(random) : 0);
    return std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
  };
  p.pixels.resize(n);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      const Rgb o = object(x, y), b = background(x, y);
      p.pixels[i] = 0xff000000u | channel(o.r, b.r, a[i]) << 16 | channel(o.g, b.g, a[i]) << 8 |
                    channel(o.b, b.b, a[i]);
    }
  return p;
}

// The same with one colour for each side.
inline SyntheticPicture MakePicture(std::int32_t width, std::int32_t height,
                                    const std::function<double(double, double)>& matte, Rgb object,
                                    Rgb background, double blur, double noise, std::uint32_t seed) {
  return MakeTexturedPicture(
      width, height, matte, [object](std::int32_t, std::int32_t) { return object; },
      [background](std::int32_t, std::int32_t) { return background; }, blur, noise, seed);
}

// A disc: 1 inside, blending to 0 linearly over `soft` pixels across the circle (0: a hard
// edge, the pixel's area inside, sampled 8 x 8).
inline std::function<double(double, double)> DiscMatte(double cx, double cy, double radius,
                                                       double soft) {
  return [=](double x, double y) {
    if (soft > 0) return std::clamp(0.5 - (std::hypot(x - cx, y - cy) - radius) / soft, 0.0, 1.0);
    double in = 0;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        in += std::hypot(x - 0.5 + (i + 0.5) / 8 - cx, y - 0.5 + (j + 0.5) / 8 - cy) < radius;
    return in / 64;
  };
}

// A convex polygon's area in each pixel, sampled 8 x 8.
inline std::function<double(double, double)> PolygonMatte(
    std::vector<std::pair<double, double>> corners) {
  return [corners](double x, double y) {
    double in = 0;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        const double px = x - 0.5 + (i + 0.5) / 8, py = y - 0.5 + (j + 0.5) / 8;
        bool inside = true;
        for (std::size_t k = 0; k < corners.size() && inside; ++k) {
          const auto [ax, ay] = corners[k];
          const auto [bx, by] = corners[(k + 1) % corners.size()];
          inside = (bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0;
        }
        in += inside;
      }
    return in / 64;
  };
}

// The distance from a point to a convex polygon's outline.
inline double DistanceToOutline(const std::vector<std::pair<double, double>>& corners, double x,
                                double y) {
  double best = 1e300;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const auto [ax, ay] = corners[k];
    const auto [bx, by] = corners[(k + 1) % corners.size()];
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

}  // namespace glintrail::testing
