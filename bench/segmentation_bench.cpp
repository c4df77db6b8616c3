// The tools that find the picture's edges beside OpenCV's batch calls, on a photograph-like
// picture of 4000 x 3000: the live wire beside IntelligentScissorsMB, refine edge beside the
// guided filter over the whole picture. Single thread, the yardstick in the same iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#if GLINTRAIL_BENCH_XIMGPROC
#include <opencv2/ximgproc.hpp>
#endif

#include "glintrail/geometry/coverage.h"
#include "glintrail/segmentation/live_wire.h"
#include "glintrail/segmentation/refine_edge.h"

#include "masks.h"
#include "paired.h"
#include "support/synthetic_pictures.h"

namespace glintrail::bench {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Shaded overlapping shapes in many colours over a graded background, softened by a pixel's
// blur and grained by noise of sigma 6: edges of every strength and direction, as in a photo.
const std::vector<std::uint32_t>& Photo() {
  static const std::vector<std::uint32_t> photo = [] {
    std::vector<float> rgb(std::size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        float* p = &rgb[(std::size_t(y) * kWidth + std::size_t(x)) * 3];
        p[0] = 90 + 60.f * x / kWidth, p[1] = 110 + 40.f * y / kHeight, p[2] = 140;
      }
    std::mt19937 random(12);
    std::uniform_real_distribution<float> u(0, 1);
    for (int k = 0; k < 600; ++k) {
      const float cx = u(random) * kWidth, cy = u(random) * kHeight;
      const float rx = 20 + u(random) * 300, ry = 20 + u(random) * 300;
      const float c[3] = {u(random) * 255, u(random) * 255, u(random) * 255};
      const bool box = u(random) < 0.3f;
      for (int y = std::max(0, int(cy - ry)); y < std::min(kHeight, int(cy + ry)); ++y)
        for (int x = std::max(0, int(cx - rx)); x < std::min(kWidth, int(cx + rx)); ++x) {
          const float dx = (x - cx) / rx, dy = (y - cy) / ry;
          if (!box && dx * dx + dy * dy > 1) continue;
          const float shade = 0.8f + 0.2f * dy;
          float* p = &rgb[(std::size_t(y) * kWidth + std::size_t(x)) * 3];
          for (int ch = 0; ch < 3; ++ch)
            p[ch] = c[ch] * shade;
        }
    }
    cv::Mat image(kHeight, kWidth, CV_32FC3, rgb.data());
    cv::GaussianBlur(image, image, cv::Size(0, 0), 1.0);
    std::normal_distribution<float> noise(0, 6);
    std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight);
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::uint32_t v = 0xff000000u;
      for (int ch = 0; ch < 3; ++ch)
        v |= std::uint32_t(
                 std::clamp(std::lround(rgb[i * 3 + std::size_t(ch)] + noise(random)), 0L, 255L))
             << (16 - 8 * ch);
      out[i] = v;
    }
    return out;
  }();
  return photo;
}

// The picture as OpenCV's 8-bit three-channel image (BGR).
const cv::Mat& PhotoMat() {
  static const cv::Mat mat = [] {
    cv::Mat bgra(kHeight, kWidth, CV_8UC4, const_cast<std::uint32_t*>(Photo().data()));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
  }();
  return mat;
}

const TPoint kAnchor{1700, 1400};
constexpr std::size_t kIdleSlice = 20'000;  // the magnetic lasso's slice (the widgets' kSlice)
const TPoint kFirstPoint{kAnchor.X + 212, kAnchor.Y + 212};  // 300 pixels away

// Anchor set and the first path 300 pixels away, from a fresh tool (no costs yet).
void BM_Paired_LiveWireFirstPath_vs_OpenCV(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto& photo = Photo();
  const cv::Mat& mat = PhotoMat();
  std::size_t length = 0, settled = 0;
  Paired(
      state, [] {},
      [&] {
        TLiveWire wire(photo.data(), kWidth, kHeight, kWidth);
        wire.SetAnchor(kAnchor);
        length = wire.PathTo(kFirstPoint).size();
        settled = wire.Settled();
      },
      [&] {
        cv::segmentation::IntelligentScissorsMB tool;
        tool.applyImage(mat);
        tool.buildMap(cv::Point(kAnchor.X, kAnchor.Y));
        std::vector<cv::Point> contour;
        tool.getContour(cv::Point(kFirstPoint.X, kFirstPoint.Y), contour);
        benchmark::DoNotOptimize(contour);
      });
  state.counters["path"] = double(length);
  state.counters["settled"] = double(settled);
}

// Each pointer move after the first path: the pointer wanders on outward, 3 pixels a move.
// With idle (range 1), between moves the search goes ahead by one slice of the magnetic lasso's
// (MagneticLasso::kSlice pixels, about a millisecond), untimed: what the view does while no
// input waits, at most once between two moves of a 60 Hz pointer.
void BM_LiveWireFollowingMoves(benchmark::State& state) {
  const auto& photo = Photo();
  const bool idle = state.range(0) != 0;
  TLiveWire wire(photo.data(), kWidth, kHeight, kWidth);
  wire.SetAnchor(kAnchor);
  wire.PathTo(kFirstPoint);
  std::mt19937 random(4);
  TPoint at = kFirstPoint;
  double worst = 0;
  int slow = 0;  // moves over 4 ms
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    at = {at.X + 2 + int(random() % 3) - 1, at.Y + 2 + int(random() % 3) - 1};
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(wire.PathTo(at));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    worst = std::max(worst, seconds);
    slow += seconds > 4e-3;
    state.SetIterationTime(seconds);
    if (idle) wire.Extend(kIdleSlice);
  }
  state.counters["worst_ms"] = 1e3 * worst;
  state.counters["over_4ms"] = slow;
  state.counters["settled"] = double(wire.Settled());
}

// Path quality beside OpenCV's on pictures with known edges (discs of radius 48 to 88 and
// pentagons, one colour on another, a pixel's blur, noise of sigma 10): between two anchors on
// the edge, a sixth of the way round a disc or from a quarter along a side round the next
// corner, how often every point of the path lies within 1.5 pixels of the true edge. Counters:
// ours and OpenCV's share of such paths (the target: ours at least OpenCV's).
void BM_LiveWireQuality_vs_OpenCV(benchmark::State& state) {
  using testing::DistanceToOutline;
  using testing::MakePicture;
  int ours = 0, theirs = 0, paths = 0;
  const auto worst = [](const std::vector<TPoint>& path,
                        const std::function<double(double, double)>& d) {
    double w = 0;
    for (const TPoint p : path)
      w = std::max(w, d(p.X + 0.5, p.Y + 0.5));
    return w;
  };
  const auto both = [&](const testing::SyntheticPicture& picture, TPoint from, TPoint to,
                        const std::function<double(double, double)>& distance) {
    TLiveWire wire(picture.pixels.data(), picture.width, picture.height, picture.width);
    wire.SetAnchor(from);
    ours += worst(wire.PathTo(to), distance) <= 1.5;
    cv::Mat bgra(picture.height, picture.width, CV_8UC4,
                 const_cast<std::uint32_t*>(picture.pixels.data()));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::segmentation::IntelligentScissorsMB tool;
    tool.applyImage(bgr);
    tool.buildMap(cv::Point(from.X, from.Y));
    std::vector<cv::Point> contour;
    tool.getContour(cv::Point(to.X, to.Y), contour);
    std::vector<TPoint> path;
    for (const cv::Point& p : contour)
      path.push_back({p.x, p.y});
    theirs += !path.empty() && worst(path, distance) <= 1.5;
    ++paths;
  };
  for (auto _ : state) {
    ours = theirs = paths = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      const double cx = 100, cy = 95, r = 40 + seed * 8;
      const auto disc = MakePicture(200, 190, testing::DiscMatte(cx, cy, r, 0), {180, 170, 60},
                                    {70, 80, 150}, 1, 10, seed);
      const auto distance = [&](double x, double y) {
        return std::abs(std::hypot(x - cx, y - cy) - r);
      };
      for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265358979 / 3 + seed, b = a + 3.14159265358979 / 3;
        both(disc, {std::int32_t(cx + r * std::cos(a)), std::int32_t(cy + r * std::sin(a))},
             {std::int32_t(cx + r * std::cos(b)), std::int32_t(cy + r * std::sin(b))}, distance);
      }
      const std::vector<std::pair<double, double>> c{{100, 20.0 + seed * 3},
                                                     {175.0 - seed * 2, 75},
                                                     {150, 165},
                                                     {50.0 + seed * 4, 165},
                                                     {25, 75.0 + seed}};
      const auto pentagon = MakePicture(200, 190, testing::PolygonMatte(c), {60, 160, 90},
                                        {150, 60, 120}, 1, 10, seed + 50);
      const auto outline = [&](double x, double y) { return DistanceToOutline(c, x, y); };
      for (std::size_t k = 0; k < c.size(); ++k) {
        const auto [ax, ay] = c[k];
        const auto [bx, by] = c[(k + 1) % c.size()];
        const auto [ex, ey] = c[(k + 2) % c.size()];
        both(pentagon, {std::int32_t(ax + 0.25 * (bx - ax)), std::int32_t(ay + 0.25 * (by - ay))},
             {std::int32_t(bx + 0.5 * (ex - bx)), std::int32_t(by + 0.5 * (ey - by))}, outline);
      }
    }
  }
  state.counters["paths"] = paths;
  state.counters["ours_within"] = double(ours) / paths;
  state.counters["opencv_within"] = double(theirs) / paths;
}

#if GLINTRAIL_BENCH_XIMGPROC
// Refine edge, radius 8, beside the guided filter a user would otherwise run over the whole
// picture (colour guide, r 8, eps 1e-4). Timed: the soft form made from the plain selection and
// the refinement, what the selection manager does.
void RefineVersusGuidedFilter(benchmark::State& state, HRGN region) {
  cv::setNumThreads(1);
  const auto& photo = Photo();
  const cv::Mat& mat = PhotoMat();
  cv::Mat mask(kHeight, kWidth, CV_8UC1);
  RegionToMask(region, mask.data, kWidth, kHeight, kWidth);
  std::uint64_t sum = 0;
  Paired(
      state, [] {},
      [&] {
        TCoverage coverage = TCoverage::FromRegion(region, {0, 0, kWidth, kHeight});
        RefineEdge(photo.data(), kWidth, kHeight, kWidth, region, 8, coverage);
        sum = coverage.Sum();
      },
      [&] {
        cv::Mat out;
        cv::ximgproc::guidedFilter(mat, mask, out, 8, 1e-4);
        benchmark::DoNotOptimize(out);
      });
  state.counters["rects"] = double(gdi::RegionBoxes(region).size());
  benchmark::DoNotOptimize(sum);
}

void BM_Paired_RefineEdgeEllipse_vs_GuidedFilter(benchmark::State& state) {
  std::vector<std::uint8_t> mask(std::size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double dx = (x + 0.5 - 2000) / 1500, dy = (y + 0.5 - 1500) / 1100;
      mask[std::size_t(y) * kWidth + std::size_t(x)] = dx * dx + dy * dy < 1 ? 255 : 0;
    }
  gdi::UniqueRgn ellipse(RegionFromMask(mask.data(), kWidth, kHeight, kWidth, 128));
  RefineVersusGuidedFilter(state, ellipse.get());
}

void BM_Paired_RefineEdgeBlobs_vs_GuidedFilter(benchmark::State& state) {
  RefineVersusGuidedFilter(state, BlobInput(4096).region.get());
}

BENCHMARK(BM_Paired_RefineEdgeEllipse_vs_GuidedFilter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_Paired_RefineEdgeBlobs_vs_GuidedFilter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
#endif

BENCHMARK(BM_LiveWireQuality_vs_OpenCV)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Paired_LiveWireFirstPath_vs_OpenCV)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_LiveWireFollowingMoves)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("idle")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(100);

}  // namespace
}  // namespace glintrail::bench
