/*
 * Draws repeatable binary masks from fixed seeds and derives the forms the benchmarks consume. A
 * mask goes through RowRuns to RegionOf, and MakeInput bundles the stages with the region's own
 * rectangles into one Input. BlobInput and NoiseInput build an Input on the first request for a
 * size and return that same object afterwards, so its cost belongs before a timed loop.
 */
#include "masks.h"

#include <algorithm>
#include <random>

namespace glintrail::bench {
namespace {

void FillEllipse(Mask& m, double cx, double cy, double rx, double ry, std::uint8_t value) {
  const int y0 = std::max(0, int(cy - ry)), y1 = std::min(m.height - 1, int(cy + ry) + 1);
  for (int y = y0; y <= y1; ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    // The row range is rounded outward, so this drops rows whose centre misses the ellipse and
    // keeps the square root's argument from going negative.
    if (dy * dy > 1) continue;
    const double half = rx * std::sqrt(1 - dy * dy);
    // Pixels count by their centres at x + 0.5: cx 10 and half 3 give ceil(6.5) = 7 to floor(12.5)
    // = 12, both inclusive.
    const int x0 = std::max(0, int(std::ceil(cx - half - 0.5)));
    const int x1 = std::min(m.width - 1, int(std::floor(cx + half - 0.5)));
    for (int x = x0; x <= x1; ++x)
      m.pixels[std::size_t(y) * std::size_t(m.width) + std::size_t(x)] = value;
  }
}

}  // namespace

Mask RandomBlobs(int size, int ellipses) {
  Mask m{size, size, std::vector<std::uint8_t>(std::size_t(size) * std::size_t(size), 0)};
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> centre(0, size);
  // Integer division: 256 / 60 is 4, so the upper bound stays 5, while 4096 gives 68.
  std::uniform_real_distribution<double> radius(4, std::max(5, size / 60));
  for (int i = 0; i < ellipses; ++i)
    FillEllipse(m, centre(rng), centre(rng), radius(rng), radius(rng), 255);
  // Clearing follows all the filling, so these ellipses cut into the finished blobs.
  for (int i = 0; i < ellipses / 2; ++i)
    FillEllipse(m, centre(rng), centre(rng), radius(rng) / 2 + 1, radius(rng) / 2 + 1, 0);
  return m;
}

Mask Noise(int size) {
  Mask m{size, size, std::vector<std::uint8_t>(std::size_t(size) * std::size_t(size), 0)};
  std::mt19937 rng(7);
  std::bernoulli_distribution on(0.3);
  for (auto& p : m.pixels)
    p = on(rng) ? 255 : 0;
  return m;
}

std::vector<TRect> RowRuns(const Mask& mask) {
  std::vector<TRect> runs;
  for (int y = 0; y < mask.height; ++y) {
    int x = 0;
    while (x < mask.width) {
      if (!mask.At(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < mask.width && mask.At(x, y))
        ++x;
      // Right and bottom are exclusive: set pixels 1 and 2 of row 5 give {1, 5, 3, 6}.
      runs.push_back({start, y, x, y + 1});
    }
  }
  return runs;
}

// The caller owns the returned handle.
gdi::HRGN RegionOf(const Mask& mask) {
  const std::vector<TRect> runs = RowRuns(mask);
  const std::vector<std::byte> data = gdi::PackRegionData(runs);
  return gdi::ExtCreateRegion(nullptr, std::uint32_t(data.size()),
                              reinterpret_cast<const gdi::RGNDATA*>(data.data()));
}

}  // namespace glintrail::bench

#include <map>
#include <memory>

namespace glintrail::bench {
namespace {

std::unique_ptr<Input> MakeInput(Mask mask) {
  auto input = std::make_unique<Input>();
  input->mask = std::move(mask);
  input->runs = RowRuns(input->mask);
  input->region.reset(RegionOf(input->mask));
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(input->region->Pixman(), &n);
  // The boxes are pixman's own storage, hence the copy. Equal rows coalesce there: a solid block
  // three rows high is three runs but one rectangle.
  for (int i = 0; i < n; ++i)
    input->rects.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return input;
}

int EllipsesFor(int size) {
  return size <= 256 ? 30 : size <= 1024 ? 300 : 3000;
}

}  // namespace

const Input& BlobInput(int size) {
  static std::map<int, std::unique_ptr<Input>> cache;
  auto& slot = cache[size];
  if (!slot) slot = MakeInput(RandomBlobs(size, EllipsesFor(size)));
  return *slot;
}

const Input& NoiseInput(int size) {
  static std::map<int, std::unique_ptr<Input>> cache;
  auto& slot = cache[size];
  if (!slot) slot = MakeInput(Noise(size));
  return *slot;
}

void TimePixmanBuild(benchmark::State& state, const Input& input) {
  std::vector<pixman_box32_t> boxes;
  for (const TRect& r : input.runs)
    boxes.push_back({r.Left, r.Top, r.Right, r.Bottom});
  // Each pass also frees its region, so the time covers both init and fini.
  for (auto _ : state) {
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
    benchmark::DoNotOptimize(region);
    pixman_region32_fini(&region);
  }
}

// Traces a copy and deletes it, leaving the shared input's region alone.
TPath OutlineOf(const Input& input) {
  HRGN region = nullptr;
  CopyRegion(region, input.region.get());
  TPath outline = RegionToTPath(region, true);
  gdi::DeleteObject(region);
  return outline;
}

}  // namespace glintrail::bench
