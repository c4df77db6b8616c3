// The dash plan (internal): an animation step's pixels, by strip of rows, kept for the next step.
//
// A step walked in point order writes every pixel of a vertical edge on another row, and so on
// another page: on a large surface nearly every write misses the caches. The plan keeps each
// pixel the walk writes, as its place within a strip of rows about the size of the second-level
// cache and its pattern entry counted from the walk's start, in walk order within each strip;
// drawing it strip after strip keeps the writes within the caches, and a pixel the walk visits
// twice still ends with the colour of its last visit. A plan made for a path is kept (with a copy
// of the path) so that the next step of the same outline is drawn from it without walking again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/surface.h"

namespace glintrail::detail {

struct DashPlan {
  // About what the second-level cache holds: a strip's rows stay there while it is written.
  static constexpr std::int64_t kStripBytes = 128 * 1024;
  // A pixel's place within its strip and its entry share 32 bits.
  static constexpr std::int64_t kMaxStripPixels = std::int64_t(1) << 28;

  // Starts a plan for a surface of this size; false (no plan) where a strip would not fit its
  // entries, a surface more than 2^28 pixels wide.
  bool Begin(std::int32_t width, std::int32_t height) {
    valid = false;
    const std::int64_t rowBytes = std::int64_t(width) * std::int64_t(sizeof(gdi::Pixel));
    if (width <= 0 || height <= 0 || width >= kMaxStripPixels) return false;
    rows = std::int32_t(std::clamp<std::int64_t>(kStripBytes / rowBytes, 1, height));
    rows = std::int32_t(std::min<std::int64_t>(rows, (kMaxStripPixels - 1) / width));
    width_ = width;
    height_ = height;
    strips.resize(std::size_t((std::int64_t(height) + rows - 1) / rows));
    // What a strip held beyond four times its last use goes back, so that a selection that
    // shrank does not keep the memory of its largest outline.
    for (std::vector<std::uint32_t>& strip : strips) {
      if (strip.capacity() > 4 * strip.size() + 1024) std::vector<std::uint32_t>().swap(strip);
      strip.clear();
    }
    return true;
  }

  // n pixels on the surface from `from` on, each a unit step from the last; the first takes
  // pattern entry k counted from the walk's start.
  void Add(TPoint from, TPoint unit, std::int64_t n, std::uint32_t k) {
    std::int32_t x = from.X, y = from.Y;
    std::int32_t strip = y / rows, row = y - strip * rows;
    for (std::int64_t i = 0; i < n; ++i, ++k) {
      strips[std::size_t(strip)].push_back(std::uint32_t(std::int64_t(row) * width_ + x) << 4 |
                                           (k & 15));
      x += unit.X;
      row += unit.Y;
      if (row < 0 || row >= rows) {
        y = strip * rows + row;  // the next pixel's row (only read while there is one)
        strip = y / rows;
        row = y - strip * rows;
      }
    }
  }

  // The plan's pixels in the colours of a step starting at pattern entry `start`.
  void Draw(gdi::Surface& surface, const std::array<gdi::Pixel, 16>& colors,
            std::uint32_t start) const {
    for (std::size_t s = 0; s < strips.size(); ++s) {
      gdi::Pixel* base = surface.Row(std::int32_t(s) * rows);
      for (const std::uint32_t entry : strips[s])
        base[entry >> 4] = colors[(entry + start) & 15];
    }
  }

  // Whether the plan holds the step of this path on this surface.
  bool Holds(const TPath& p, const gdi::Surface& surface) const {
    return valid && &surface == surface_ && surface.Width() == width_ &&
           surface.Height() == height_ && p.Points == path.Points && p.Types == path.Types;
  }

  std::vector<std::vector<std::uint32_t>> strips;
  std::int32_t rows = 1;
  // What the plan was made for, and what drawing it changes besides its pixels.
  bool valid = false;
  TPath path;
  const gdi::Surface* surface_ = nullptr;
  std::int32_t width_ = 0, height_ = 0;
  TRect changed{};
  bool moved = false;
  TPoint lastMove{};
};

}  // namespace glintrail::detail
