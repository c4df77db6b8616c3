// The animation step as its definition reads: every step of every segment stepped through
// LineDDA, the pattern index counting each one. Tests hold the drawing code to it.
#pragma once

#include <cstdint>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/region_model.h"

namespace glintrail::testing {

// The literal walk: every step of every segment, the pattern index counting each one, pixels
// written where they fall on a width x height surface.
struct LiteralWalk {
  std::int32_t width, height;
  std::vector<TColor> pixels;  // the surface, row by row; kUntouched where the walk left nothing
  std::int64_t steps = 0;

  static constexpr TColor kUntouched = 0x1FFFFFFF;

  LiteralWalk(std::int32_t w, std::int32_t h)
      : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), kUntouched) {}

  void Run(const TPath& path, std::int32_t start, const TLinePatternArray& pattern) {
    struct Data {
      LiteralWalk* walk;
      const TLinePatternArray* pattern;
      std::uint32_t counter;
    } data{this, &pattern, std::uint32_t(start)};
    auto visit = [](std::int32_t x, std::int32_t y, void* d) {
      auto* data = static_cast<Data*>(d);
      LiteralWalk& w = *data->walk;
      if (x >= 0 && y >= 0 && x < w.width && y < w.height)
        w.pixels[std::size_t(y) * std::size_t(w.width) + std::size_t(x)] =
            (*data->pattern)[data->counter & 15] != 0 ? clBlack : clWhite;
      ++data->counter;
      ++w.steps;
    };
    std::size_t figure = path.Points.size();
    for (std::size_t i = 0; i < path.Points.size(); ++i) {
      const std::uint8_t type = path.Types[i];
      if ((type & ~PT_CLOSEFIGURE) == PT_LINETO && i > 0)
        gdi::LineDDA(path.Points[i - 1].X, path.Points[i - 1].Y, path.Points[i].X, path.Points[i].Y,
                     visit, &data);
      if (type == PT_MOVETO) figure = i;
      if ((type & PT_CLOSEFIGURE) != 0 && figure < path.Points.size())
        gdi::LineDDA(path.Points[i].X, path.Points[i].Y, path.Points[figure].X,
                     path.Points[figure].Y, visit, &data);
    }
  }

  PixelSet Touched() const {
    PixelSet set(0, 0, width, height);
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x)
        set.Set(x, y, pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] != kUntouched);
    return set;
  }
};

}  // namespace glintrail::testing
