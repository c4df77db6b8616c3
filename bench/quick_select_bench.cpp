// Quick selection beside OpenCV's GrabCut (its mask set from the same strokes: stroked pixels
// sure object or sure background, the rest probably background; 3 iterations), on synthetic
// scenes whose truth is known: objects of random smooth shape in three noisy colours on
// backgrounds of three others. Single thread, the yardstick in the same iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "glintrail/segmentation/quick_select.h"
#include "glintrail/segmentation/quick_select_p.h"

#include "paired.h"
#include "support/synthetic_scenes.h"

namespace glintrail::bench {
namespace {

using testing::IntersectionOverUnion;
using testing::MakeScene;
using testing::Scene;

cv::Mat Bgr(const Scene& scene) {
  const auto& p = scene.picture;
  cv::Mat bgra(p.height, p.width, CV_8UC4, const_cast<std::uint32_t*>(p.pixels.data()));
  cv::Mat bgr;
  cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

// GrabCut from the object's stroke (and the background's), as a user of OpenCV would run it.
std::vector<std::uint8_t> GrabCut(const Scene& scene, const cv::Mat& bgr, bool background) {
  const std::int32_t w = scene.picture.width, h = scene.picture.height;
  cv::Mat mask(h, w, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
  const auto mark = [&](const std::vector<TPoint>& points, std::uint8_t value) {
    for (const auto& run : detail::StrokeRuns({points, scene.brush, true}, w, h))
      for (std::int32_t x = run.x0; x < run.x1; ++x)
        mask.at<std::uint8_t>(run.y, x) = value;
  };
  mark(scene.stroke, cv::GC_FGD);
  if (background) mark(scene.backgroundStroke, cv::GC_BGD);
  cv::Mat backgroundModel, objectModel;
  cv::grabCut(bgr, mask, cv::Rect(), backgroundModel, objectModel, 3, cv::GC_INIT_WITH_MASK);
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const int m = mask.at<std::uint8_t>(y, x);
      out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = m == cv::GC_FGD || m == cv::GC_PR_FGD;
    }
  return out;
}

const Scene& LargeScene() {
  static const Scene scene = MakeScene(2000, 1500, 1, false);
  return scene;
}

// One stroke across an object of a fifth of a 2000 x 1500 picture, from a fresh tool.
void BM_Paired_QuickSelectFirstStroke_vs_GrabCut(benchmark::State& state) {
  cv::setNumThreads(1);
  const Scene& scene = LargeScene();
  const cv::Mat bgr = Bgr(scene);
  const std::int32_t w = scene.picture.width, h = scene.picture.height;
  double ours = 0, theirs = 0;
  Paired(
      state, [] {},
      [&] {
        TQuickSelect quick(scene.picture.pixels.data(), w, h, w);
        quick.AddStroke({scene.stroke, scene.brush, true});
        ours = IntersectionOverUnion(scene, quick.Mask());
      },
      [&] { theirs = IntersectionOverUnion(scene, GrabCut(scene, bgr, false)); });
  state.counters["iou"] = ours;
  state.counters["grabcut_iou"] = theirs;
}

// The next stroke (the background's, round the object) on the same tool: what each later
// stroke costs. Manual time: the second stroke alone.
void BM_QuickSelectSecondStroke(benchmark::State& state) {
  const Scene& scene = LargeScene();
  const std::int32_t w = scene.picture.width, h = scene.picture.height;
  using Clock = std::chrono::steady_clock;
  double worst = 0;
  for (auto _ : state) {
    TQuickSelect quick(scene.picture.pixels.data(), w, h, w);
    quick.AddStroke({scene.stroke, scene.brush, true});
    const Clock::time_point t0 = Clock::now();
    quick.AddStroke({scene.backgroundStroke, scene.brush, false});
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = 1e3 * worst;
}

// Quality on 640 x 480 scenes beside GrabCut's. Easy: object and background share no colour
// (the target: a mean IoU of at least 0.97). Shared: a third of the object's texture is a
// background colour too; each picture's IoU against GrabCut's, with the object's stroke and then
// with the background's as well (the target: never more than 0.01 below; the counters give the
// least margin over the pictures, and both means).
void BM_QuickSelectQuality_vs_GrabCut(benchmark::State& state) {
  cv::setNumThreads(1);
  constexpr std::uint32_t kScenes = 6;
  double easy = 0, easyGrabCut = 0, sharedMargin[2] = {1, 1}, shared[2] = {}, sharedGrabCut[2] = {};
  for (auto _ : state) {
    for (std::uint32_t seed = 1; seed <= kScenes; ++seed) {
      const Scene scene = MakeScene(640, 480, seed, false);
      TQuickSelect quick(scene.picture.pixels.data(), 640, 480, 640);
      quick.AddStroke({scene.stroke, scene.brush, true});
      easy += IntersectionOverUnion(scene, quick.Mask()) / kScenes;
      easyGrabCut += IntersectionOverUnion(scene, GrabCut(scene, Bgr(scene), false)) / kScenes;
    }
    for (std::uint32_t seed = 1; seed <= kScenes; ++seed) {
      const Scene scene = MakeScene(640, 480, seed, true);
      const cv::Mat bgr = Bgr(scene);
      TQuickSelect quick(scene.picture.pixels.data(), 640, 480, 640);
      for (int strokes = 0; strokes < 2; ++strokes) {
        if (strokes == 0)
          quick.AddStroke({scene.stroke, scene.brush, true});
        else
          quick.AddStroke({scene.backgroundStroke, scene.brush, false});
        const double ours = IntersectionOverUnion(scene, quick.Mask());
        const double theirs = IntersectionOverUnion(scene, GrabCut(scene, bgr, strokes == 1));
        sharedMargin[strokes] = std::min(sharedMargin[strokes], ours - theirs);
        shared[strokes] += ours / kScenes;
        sharedGrabCut[strokes] += theirs / kScenes;
      }
    }
  }
  state.counters["easy_iou"] = easy;
  state.counters["easy_grabcut_iou"] = easyGrabCut;
  state.counters["shared_iou"] = shared[0];
  state.counters["shared_grabcut_iou"] = sharedGrabCut[0];
  state.counters["shared_least_margin"] = sharedMargin[0];
  state.counters["shared2_iou"] = shared[1];
  state.counters["shared2_grabcut_iou"] = sharedGrabCut[1];
  state.counters["shared2_least_margin"] = sharedMargin[1];
}

BENCHMARK(BM_Paired_QuickSelectFirstStroke_vs_GrabCut)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_QuickSelectSecondStroke)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_QuickSelectQuality_vs_GrabCut)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace glintrail::bench
