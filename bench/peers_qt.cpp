// QtGui's region-to-outline conversions on the same inputs; the QRegion is built untimed.
#include <benchmark/benchmark.h>
#include <QPainterPath>
#include <QRegion>

#include "masks.h"

QPainterPath qt_regionToPath(const QRegion& region);  // exported by QtGui

namespace glintrail::bench {
namespace {

QRegion ToQRegion(const Input& input) {
  std::vector<QRect> rects;
  rects.reserve(input.rects.size());
  for (const TRect& r : input.rects)
    rects.emplace_back(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  QRegion region;
  region.setRects(rects.data(), int(rects.size()));
  return region;
}

void QtRegionToPath(benchmark::State& state, const Input& input) {
  const QRegion region = ToQRegion(input);
  for (auto _ : state) {
    QPainterPath path = qt_regionToPath(region);
    benchmark::DoNotOptimize(path);
  }
  state.counters["rects"] = double(input.rects.size());
}

void QtAddRegionSimplified(benchmark::State& state, const Input& input) {
  const QRegion region = ToQRegion(input);
  for (auto _ : state) {
    QPainterPath path;
    path.addRegion(region);
    QPainterPath simple = path.simplified();
    benchmark::DoNotOptimize(simple);
  }
  state.counters["rects"] = double(input.rects.size());
}

void BM_QtRegionToPath_Blobs(benchmark::State& s) {
  QtRegionToPath(s, BlobInput(int(s.range(0))));
}
void BM_QtRegionToPath_Noise(benchmark::State& s) {
  QtRegionToPath(s, NoiseInput());
}
void BM_QtAddRegionSimplified_Blobs(benchmark::State& s) {
  QtAddRegionSimplified(s, BlobInput(int(s.range(0))));
}

BENCHMARK(BM_QtRegionToPath_Blobs)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtRegionToPath_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtAddRegionSimplified_Blobs)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench
