// Objects whose truth is known on textured backgrounds, with the strokes a user would paint:
// for the tools that find whole objects.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "glintrail/platform/gdi/types.h"
#include "support/synthetic_pictures.h"

namespace glintrail::testing {

struct Scene {
  SyntheticPicture picture;
  std::vector<std::uint8_t> truth;       // 1 where the object covers at least half the pixel
  std::vector<TPoint> stroke;            // across the object, inside it
  std::vector<TPoint> backgroundStroke;  // an arc round it, outside
  std::int32_t brush = 0;                // the strokes' radius
};

// The intersection over union of a mask (nonzero: selected) with the scene's object.
inline double IntersectionOverUnion(const Scene& scene, const std::vector<std::uint8_t>& mask) {
  std::size_t both = 0, either = 0;
  for (std::size_t i = 0; i < scene.truth.size(); ++i) {
    const bool a = scene.truth[i] != 0, b = mask[i] != 0;
    both += a && b;
    either += a || b;
  }
  return either == 0 ? 1.0 : double(both) / double(either);
}

// An object of random smooth shape (a fifth of the picture) textured in patches of three noisy
// colours, on a background of three others, its edge blurred by a pixel, noise of sigma 10. With
// `shared`, one of the object's colours (a third of its texture) is also the background's. The
// stroke crosses every colour of the object.
inline Scene MakeScene(std::int32_t width, std::int32_t height, std::uint32_t seed, bool shared) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(0, 1);
  const double pi = std::numbers::pi;
  // Colours at least 90 levels apart.
  std::vector<Rgb> palette;
  while (palette.size() < 6) {
    const Rgb c{20 + 215 * u(random), 20 + 215 * u(random), 20 + 215 * u(random)};
    bool apart = true;
    for (const Rgb& d : palette)
      apart = apart && std::hypot(c.r - d.r, c.g - d.g, c.b - d.b) >= 90;
    if (apart) palette.push_back(c);
  }
  const std::vector<Rgb> objectColours{palette[0], palette[1], palette[2]};
  const std::vector<Rgb> backgroundColours{shared ? palette[2] : palette[3], palette[4],
                                           palette[5]};
  // The outline: r(t) = R (1 + sum of a few slow waves).
  const double area = 0.2 * width * height, radius = std::sqrt(area / pi);
  const double cx = width * (0.45 + 0.1 * u(random)), cy = height * (0.45 + 0.1 * u(random));
  double waves[3][2];
  for (auto& w : waves)
    w[0] = 0.1 * (2 * u(random) - 1), w[1] = 2 * pi * u(random);
  const auto outline = [=](double t) {
    double r = 1;
    for (int k = 0; k < 3; ++k)
      r += waves[k][0] * std::cos((k + 2) * t + waves[k][1]);
    return radius * r;
  };
  const auto matte = [=](double x, double y) {
    double in = 0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const double px = x - 0.5 + (i + 0.5) / 4 - cx, py = y - 0.5 + (j + 0.5) / 4 - cy;
        in += std::hypot(px, py) < outline(std::atan2(py, px));
      }
    return in / 16;
  };
  // Patches: at each pixel the colour whose smooth random field is largest there.
  const auto patches = [&](std::uint32_t fieldSeed) {
    std::mt19937 r(fieldSeed);
    std::uniform_real_distribution<double> v(0, 1);
    std::vector<std::array<double, 4>> waves(12);  // 3 fields of 4 waves: fx, fy, phase
    for (auto& w : waves) {
      const double angle = 2 * pi * v(r), frequency = 2 * pi / (radius * (0.3 + 0.4 * v(r)));
      w = {frequency * std::cos(angle), frequency * std::sin(angle), 2 * pi * v(r), 0};
    }
    return [waves](std::int32_t x, std::int32_t y) {
      std::size_t best = 0;
      double most = -1e9;
      for (std::size_t f = 0; f < 3; ++f) {
        double sum = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          const auto& w = waves[f * 4 + k];
          sum += std::sin(w[0] * x + w[1] * y + w[2]);
        }
        if (sum > most) most = sum, best = f;
      }
      return best;
    };
  };
  Scene scene;
  scene.brush = std::max(2, std::int32_t(radius / 25));
  double least = radius * 2;
  for (int k = 0; k < 360; ++k)
    least = std::min(least, outline(k * pi / 180));
  for (std::uint32_t attempt = 0;; ++attempt) {
    const auto inside = patches(seed * 7919 + attempt);
    const auto outside = patches(seed * 7919 + attempt + 100'000);
    const double angle = pi * u(random);
    const double reach = 0.6 * least - scene.brush;
    scene.stroke.clear();
    std::vector<bool> crossed(3, false);
    for (int k = 0; k <= 24; ++k) {
      const double t = -reach + 2 * reach * k / 24;
      const TPoint p{std::int32_t(cx + t * std::cos(angle)),
                     std::int32_t(cy + t * std::sin(angle))};
      scene.stroke.push_back(p);
      crossed[inside(p.X, p.Y)] = true;
    }
    if (!(crossed[0] && crossed[1] && crossed[2])) continue;
    scene.picture = MakeTexturedPicture(
        width, height, matte,
        [&](std::int32_t x, std::int32_t y) { return objectColours[inside(x, y)]; },
        [&](std::int32_t x, std::int32_t y) { return backgroundColours[outside(x, y)]; }, 1, 10,
        seed);
    break;
  }
  scene.truth.resize(scene.picture.matte.size());
  for (std::size_t i = 0; i < scene.truth.size(); ++i)
    scene.truth[i] = scene.picture.matte[i] >= 0.5 ? 1 : 0;
  const double from = 2 * pi * u(random);
  for (int k = 0; k <= 16; ++k) {
    const double t = from + (2 * pi / 3) * k / 16;
    const double r = outline(t) * 1.2 + 3 * scene.brush;
    scene.backgroundStroke.push_back(
        {std::clamp(std::int32_t(cx + r * std::cos(t)), 0, width - 1),
         std::clamp(std::int32_t(cy + r * std::sin(t)), 0, height - 1)});
  }
  return scene;
}

}  // namespace glintrail::testing
