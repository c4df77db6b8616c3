// The benchmark inputs: binary masks and the region of their pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/gdi/gdi.h"

namespace glintrail::bench {

struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 0 or 255, row by row
  bool At(int x, int y) const {
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0;
  }
};

// N filled ellipses at random centres, radii uniform in 4..max(5, min(w, h) / 60), then N / 2
// ellipses cleared with half such radii plus one; fixed seed.
Mask RandomBlobs(int size, int ellipses);
// Each pixel set with probability 0.3; fixed seed.
Mask Noise(int size);
// The mask's row runs, one rectangle each, in band order.
std::vector<TRect> RowRuns(const Mask& mask);
// The region of the mask's pixels.
gdi::HRGN RegionOf(const Mask& mask);

}  // namespace glintrail::bench

namespace glintrail::bench {

// One benchmark input, built once and kept for the whole run.
struct Input {
  Mask mask;
  std::vector<TRect> runs;
  gdi::UniqueRgn region;
  std::vector<TRect> rects;  // the region's banded rectangles
};

// Random blobs of size x size pixels (N = 30, 300, 3000 for 256, 1024, 4096).
const Input& BlobInput(int size);
// A size x size noise mask (1024 unless told).
const Input& NoiseInput(int size = 1024);
// pixman building the input's region from its row runs, timed over the benchmark's loop: the
// yardstick the tracer and the manager's rebuild are held to.
void TimePixmanBuild(benchmark::State& state, const Input& input);

// The input's outline as the selection manager traces it (reduced, so the dashes run on the
// region's own last row and column).
TPath OutlineOf(const Input& input);

}  // namespace glintrail::bench
