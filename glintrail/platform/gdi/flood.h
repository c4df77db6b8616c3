// The 4-connected area around a seed, as row runs: what a flood fill paints and what the magic
// wand selects. A run is found once and stacked once, and the pixels already taken are one bit
// each, so memory follows the runs, not the pixels.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "glintrail/platform/gdi/surface.h"

namespace glintrail::gdi {

// The runs of the area of pixels (x, y) for which inArea(x, y) holds, 4-connected to the seed
// (which must be on the surface and in the area), in the order they were found.
// The area lies in the rectangle (0, 0, width, height).
template <class InArea>
std::vector<pixman_box32_t> FloodRuns(std::int32_t areaWidth, std::int32_t areaHeight, TPoint seed,
                                      InArea inArea) {
  const std::size_t width = std::size_t(areaWidth);
  std::vector<std::uint64_t> taken((width * std::size_t(areaHeight) + 63) / 64, 0);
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
    while (right < areaWidth && open(right, y))
      ++right;
    // Marks bits [first, last) a word at a time.
    const std::size_t first = std::size_t(y) * width + std::size_t(left),
                      last = std::size_t(y) * width + std::size_t(right);
    for (std::size_t k = first; k < last;) {
      const std::size_t bit = k % 64, n = std::min<std::size_t>(64 - bit, last - k);
      taken[k / 64] |= (n == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << n) - 1)) << bit;
      k += n;
    }
    runs.push_back({left, y, right, y + 1});
    stack.push_back(runs.back());
    return right;
  };
  // The first pixel of [x, end) on row y not taken yet (end when none): taken stretches, such as
  // the run the scan came from, are skipped a word at a time.
  auto untaken = [&](std::int32_t x, std::int32_t end, std::int32_t y) {
    const std::size_t row = std::size_t(y) * width;
    std::size_t k = row + std::size_t(x);
    const std::size_t stop = row + std::size_t(end);
    while (k < stop) {
      const std::uint64_t free = ~taken[k / 64] >> (k % 64);
      if (free != 0)
        return std::int32_t(std::min(k + std::size_t(std::countr_zero(free)), stop) - row);
      k += 64 - k % 64;
    }
    return end;
  };
  takeRun(seed.X, seed.Y);
  while (!stack.empty()) {
    const pixman_box32_t run = stack.back();
    stack.pop_back();
    for (const std::int32_t ny : {run.y1 - 1, run.y1 + 1}) {
      if (ny < 0 || ny >= areaHeight) continue;
      for (std::int32_t x = untaken(run.x1, run.x2, ny); x < run.x2; x = untaken(x, run.x2, ny))
        x = inArea(x, ny) ? takeRun(x, ny) : x + 1;
    }
  }
  return runs;
}

template <class InArea>
std::vector<pixman_box32_t> FloodRuns(const Surface& s, TPoint seed, InArea inArea) {
  return FloodRuns(s.Width(), s.Height(), seed, inArea);
}

}  // namespace glintrail::gdi
