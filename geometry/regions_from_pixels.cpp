// Regions from pixels: a mask's set pixels, and the magic wand's pixels near a seed's colour.
// Both write the region band by band (a row of runs at a time; equal touching rows merge), with
// no per-rectangle union.
#include <algorithm>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;

// Adds the runs of one row where `in(x)` holds.
template <class In>
void AddRowRuns(gdi::BandBuilder& bands, std::int32_t y, std::int32_t width, In in) {
  bands.StartBand(y, y + 1);
  std::int32_t x = 0;
  while (x < width) {
    while (x < width && !in(x))
      ++x;
    const std::int32_t start = x;
    while (x < width && in(x))
      ++x;
    if (start < x) bands.Add(start, x);
  }
}

// Whether a pixel is within the tolerance of the seed's colour, channel by channel.
struct Near {
  gdi::Pixel seed;
  int tolerance;
  bool operator()(gdi::Pixel p) const {
    auto channel = [](gdi::Pixel v, int shift) { return int((v >> shift) & 0xFF); };
    for (const int shift : {0, 8, 16})
      if (std::abs(channel(p, shift) - channel(seed, shift)) > tolerance) return false;
    return true;
  }
};

// The runs of the 4-connected area of near pixels around the seed, found a run at a time, each
// stacked once; taken pixels are one bit each.
std::vector<Box> FloodRuns(const gdi::Surface& s, TPoint seed, const Near& near) {
  const std::size_t width = std::size_t(s.Width());
  std::vector<std::uint64_t> taken((width * std::size_t(s.Height()) + 63) / 64, 0);
  auto isTaken = [&](std::int32_t x, std::int32_t y) {
    const std::size_t i = std::size_t(y) * width + std::size_t(x);
    return (taken[i / 64] >> (i % 64)) & 1;
  };
  auto inArea = [&](std::int32_t x, std::int32_t y) { return !isTaken(x, y) && near(s.Row(y)[x]); };
  std::vector<Box> runs, stack;
  auto takeRun = [&](std::int32_t x, std::int32_t y) {
    std::int32_t left = x, right = x + 1;
    while (left > 0 && inArea(left - 1, y))
      --left;
    while (right < s.Width() && inArea(right, y))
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
    const Box run = stack.back();
    stack.pop_back();
    for (const std::int32_t ny : {run.y1 - 1, run.y1 + 1}) {
      if (ny < 0 || ny >= s.Height()) continue;
      for (std::int32_t x = run.x1; x < run.x2;)
        x = inArea(x, ny) ? takeRun(x, ny) : x + 1;
    }
  }
  return runs;
}

}  // namespace

HRGN RegionFromMask(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                    std::ptrdiff_t stride, std::uint8_t threshold) {
  gdi::BandBuilder bands;
  if (pixels == nullptr || width <= 0 || height <= 0) return bands.Finish();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + stride * y;
    AddRowRuns(bands, y, width, [&](std::int32_t x) { return row[x] >= threshold; });
  }
  return bands.Finish();
}

HRGN RegionFromColor(const vcl::TBitmap& bitmap, TPoint seed, std::int32_t tolerance,
                     bool contiguous) {
  gdi::BandBuilder bands;
  const gdi::HBITMAP handle = bitmap.Handle();
  if (handle == nullptr) return bands.Finish();
  const gdi::Surface& s = handle->Pixels();
  if (!s.Contains(seed.X, seed.Y)) return bands.Finish();
  const Near near{s.At(seed.X, seed.Y), std::clamp(tolerance, 0, 255)};
  if (!contiguous) {
    for (std::int32_t y = 0; y < s.Height(); ++y) {
      const gdi::Pixel* row = s.Row(y);
      AddRowRuns(bands, y, s.Width(), [&](std::int32_t x) { return near(row[x]); });
    }
    return bands.Finish();
  }
  std::vector<Box> runs = FloodRuns(s, seed, near);
  std::sort(runs.begin(), runs.end(),
            [](const Box& a, const Box& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; });
  for (std::size_t i = 0; i < runs.size();) {
    bands.StartBand(runs[i].y1, runs[i].y2);
    const std::int32_t y = runs[i].y1;
    for (; i < runs.size() && runs[i].y1 == y; ++i)
      bands.Add(runs[i].x1, runs[i].x2);
  }
  return bands.Finish();
}

}  // namespace glintrail
