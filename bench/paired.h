// Paired benchmarks: an interaction and its yardstick timed in the same iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace glintrail::bench {

// Paired ratios: each iteration times the interaction and then its yardstick, each after its own
// untimed set-up, so that both see the machine in the same state; on a shared machine separate
// benchmarks drift apart by more than the margins the targets leave. Reported: the two means
// (step_ms, yardstick_ms) and their ratio; the benchmark's own time is the step's.
template <class Setup, class Step, class YardstickSetup, class Yardstick>
void Paired(benchmark::State& state, Setup&& setup, Step&& step, YardstickSetup&& yardstickSetup,
            Yardstick&& yardstick) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double stepSeconds = 0, yardstickSeconds = 0;
  for (auto _ : state) {
    setup();
    const Clock::time_point t0 = Clock::now();
    step();
    const Clock::time_point t1 = Clock::now();
    yardstickSetup();
    const Clock::time_point t2 = Clock::now();
    yardstick();
    const Clock::time_point t3 = Clock::now();
    stepSeconds += seconds(t1 - t0);
    yardstickSeconds += seconds(t3 - t2);
    state.SetIterationTime(seconds(t1 - t0));
  }
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["step_ms"] = 1e3 * stepSeconds / n;
  state.counters["yardstick_ms"] = 1e3 * yardstickSeconds / n;
  state.counters["ratio"] = yardstickSeconds > 0 ? stepSeconds / yardstickSeconds : 0;
}

// The same, the yardstick without a set-up of its own.
template <class Setup, class Step, class Yardstick>
void Paired(benchmark::State& state, Setup&& setup, Step&& step, Yardstick&& yardstick) {
  Paired(
      state, std::forward<Setup>(setup), std::forward<Step>(step), [] {},
      std::forward<Yardstick>(yardstick));
}

}  // namespace glintrail::bench
