// Outline tracing: the fast tracer, the literal algorithm it is held to, and pixman building the
// same region from its row runs (the yardstick for "about twice"). Peers are in peers_*.cpp.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>

#include "glintrail/geometry/transform.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "masks.h"
#include "paired.h"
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

// A fresh trace (RegionToTPath) costs about the same a rectangle at every size, as the kept
// tracer (the manager's, its memory kept between traces) does: ns_per_rect over 1024, 2048 and
// 4096 squares, and the page faults a trace takes (fresh memory touched).
void BM_TracerPerRect(benchmark::State& state) {
  const bool noise = state.range(0) != 0, kept = state.range(2) != 0;
  const Input& input = noise ? NoiseInput(int(state.range(1))) : BlobInput(int(state.range(1)));
  TOutlineTracer tracer;
  TPath path;
  double seconds = 0;
  long faults = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    if (kept) {
      tracer.Trace(input.region.get(), path);
    } else {
      path = RegionToTPath(input.region.get(), false);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    faults += after.ru_minflt - before.ru_minflt;
    benchmark::DoNotOptimize(path);
    if (!kept) path = TPath();  // each fresh trace's result is the caller's, then dropped
  }
  ReportInput(state, input, path.Points.size());
  state.counters["ns_per_rect"] =
      seconds * 1e9 / double(state.iterations()) / double(input.rects.size());
  state.counters["faults_per_trace"] = double(faults) / double(state.iterations());
}

// Carrying the 4096-square blobs (about 116k rectangles) by a flip or a 17-degree rotation at
// scale 1.1 about the centre, beside the trace of the result (a kept tracer, the manager's).
void BM_Paired_Transform_vs_Trace(benchmark::State& state) {
  const Input& input = BlobInput(4096);
  const double c = 2048;
  TAffineMap m{-1, 0, 0, 1, 2 * c, 0};  // a flip about the middle column
  if (state.range(0) != 0) {
    const double a = 17 * 3.14159265358979323846 / 180, k = 1.1;
    const double cs = std::cos(a) * k, sn = std::sin(a) * k;
    m = {cs, sn, -sn, cs, c - cs * c + sn * c, c - sn * c - cs * c};
  }
  gdi::UniqueRgn result;
  TOutlineTracer tracer;
  TPath path;
  tracer.Trace(input.region.get(), path);  // the tracer's room made once, as the manager's is
  Paired(
      state, [] {}, [&] { result.reset(TransformRegionByMap(input.region.get(), m)); }, [] {},
      [&] { tracer.Trace(result.get(), path); });
  state.counters["result_rects"] = double(gdi::RegionBoxes(result.get()).size());
}

BENCHMARK(BM_Paired_Transform_vs_Trace)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("rotate")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_Tracer_Blobs)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tracer_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TracerPerRect)
    ->ArgsProduct({{0, 1}, {1024, 2048, 4096}, {0, 1}})
    ->ArgNames({"noise", "size", "kept"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanFromRuns_Blobs)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFromRuns_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralTracer_Blobs)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench

BENCHMARK_MAIN();
