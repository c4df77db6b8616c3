// The 4-connected area around a seed, as row runs: what a flood fill paints and what the magic
// wand selects. A run is found once and stacked once, and the pixels already taken are one bit
// each, so memory follows the runs, not the pixels.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "glintrail/platform/gdi/surface.h"

namespace glintrail::gdi {

// The runs of the area of pixels (x, y) for which inArea(x, y) holds, 4-connected to the seed
// (which must be on the surface and in the area), in the order they were found.
template <class InArea>
std::vector<pixman_box32_t> FloodRuns(const Surface& s, TPoint seed, InArea inArea) {
  const std::size_t width = std::size_t(s.Width());
  std::vector<std::uint64_t> taken((width * std::size_t(s.Height()) + 63) / 64, 0);
  auto open = [&](std::int32_t x, std::int32_t y) {
    const std::size_t i = std::size_t(y) * width + std::size_t(x);
    return ((taken[i / 64] >> (i % 64)) & 1) == 0 && inArea(x, y);
  };
  std::vector<pixman_box32_t> runs, stack;
  // The whole run of the area through (x, y), taken and stacked; returns its right end.
  auto takeRun = [&](std::int32_t x, std::int32_t y) {
    std::int32_t left = x, right = x + 1;
    while (left > 0 && open(left - 1, y))
      --left;
    while (right < s.Width() && open(right, y))
      ++right;
    for (std::int32_t i = left; i < right; ++i) {
      const std::size_t k = std::size_t(y) * width + std::size_t(i);
      taken[k / 64] |= std::uint64_t(1) << (k % 64);
    }
    runs.push_back({left, y, right, y + 1});
    stack.push_back(runs.back());
    return right;
  };
  takeRun(seed.X, seed.Y);
  while (!stack.empty()) {
    const pixman_box32_t run = stack.back();
    stack.pop_back();
    for (const std::int32_t ny : {run.y1 - 1, run.y1 + 1}) {
      if (ny < 0 || ny >= s.Height()) continue;
      for (std::int32_t x = run.x1; x < run.x2;)
        x = open(x, ny) ? takeRun(x, ny) : x + 1;
    }
  }
  return runs;
}

}  // namespace glintrail::gdi
