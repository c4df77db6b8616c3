// Outline tracing: the fast tracer, the literal algorithm it is held to, and pixman building the
// same region from its row runs (the yardstick for "about twice"). Peers are in peers_*.cpp.
#include <benchmark/benchmark.h>

#include "glintrail/geometry/uGLRoutines.h"
#include "masks.h"
#include "support/reference_tracer.h"

namespace glintrail::bench {
namespace {

void ReportInput(benchmark::State& state, const Input& input, std::size_t points) {
  state.counters["rects"] = double(input.rects.size());
  state.counters["points"] = double(points);
}

void Trace(benchmark::State& state, const Input& input) {
  std::size_t points = 0;
  for (auto _ : state) {
    TPath path = RegionToTPath(input.region.get(), false);
    points = path.Points.size();
    benchmark::DoNotOptimize(path);
  }
  ReportInput(state, input, points);
}

void PixmanFromRuns(benchmark::State& state, const Input& input) {
  TimePixmanBuild(state, input);
  ReportInput(state, input, 0);
}

void BM_Tracer_Blobs(benchmark::State& state) {
  Trace(state, BlobInput(int(state.range(0))));
}
void BM_Tracer_Noise(benchmark::State& state) {
  Trace(state, NoiseInput());
}
void BM_PixmanFromRuns_Blobs(benchmark::State& state) {
  PixmanFromRuns(state, BlobInput(int(state.range(0))));
}
void BM_PixmanFromRuns_Noise(benchmark::State& state) {
  PixmanFromRuns(state, NoiseInput());
}

void BM_LiteralTracer_Blobs(benchmark::State& state) {
  const Input& input = BlobInput(int(state.range(0)));
  std::size_t points = 0;
  for (auto _ : state) {
    TPath path = testing::ReferenceRegionToTPath(input.region.get(), false);
    points = path.Points.size();
    benchmark::DoNotOptimize(path);
  }
  ReportInput(state, input, points);
}

BENCHMARK(BM_Tracer_Blobs)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tracer_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFromRuns_Blobs)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFromRuns_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralTracer_Blobs)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench

BENCHMARK_MAIN();
