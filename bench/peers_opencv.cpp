// OpenCV's contour finder on the equivalent binary image; the image is built untimed.
#include <benchmark/benchmark.h>

#include <cstring>

#include <opencv2/imgproc.hpp>

#include <opencv2/core/utility.hpp>

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/uGLRoutines.h"

#include "masks.h"
#include "paired.h"

namespace glintrail::bench {
namespace {

void FindContours(benchmark::State& state, const Input& input) {
  const cv::Mat image(input.mask.height, input.mask.width, CV_8UC1,
                      const_cast<std::uint8_t*>(input.mask.pixels.data()));
  std::size_t points = 0;
  for (auto _ : state) {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(image, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    points = 0;
    for (const auto& c : contours)
      points += c.size();
    benchmark::DoNotOptimize(contours);
  }
  state.counters["rects"] = double(input.rects.size());
  state.counters["points"] = double(points);
}

void BM_OpenCVFindContours_Blobs(benchmark::State& s) {
  FindContours(s, BlobInput(int(s.range(0))));
}
void BM_OpenCVFindContours_Noise(benchmark::State& s) {
  FindContours(s, NoiseInput());
}

// Grow and shrink by n beside OpenCV's dilate or erode with the same square on the mask (with
// room for the growth; outside counting as unselected) followed by RegionFromMask of its result.
void BM_Paired_Morphology_vs_OpenCV(benchmark::State& state) {
  const int kind = int(state.range(0)), n = int(state.range(2));
  const bool grow = state.range(1) == 0;
  const Input& input = kind == 0 ? NoiseInput(1024) : BlobInput(4096);
  const int pad = grow ? n : 0;
  cv::Mat source = cv::Mat::zeros(input.mask.height + 2 * pad, input.mask.width + 2 * pad, CV_8UC1);
  cv::Mat(input.mask.height, input.mask.width, CV_8UC1,
          const_cast<std::uint8_t*>(input.mask.pixels.data()))
      .copyTo(source(cv::Rect(pad, pad, input.mask.width, input.mask.height)));
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * n + 1, 2 * n + 1));
  cv::Mat result;
  std::size_t rects = 0;
  Paired(
      state, [] {},
      [&] {
        gdi::UniqueRgn r(grow ? GrowRegion(input.region.get(), n)
                              : ShrinkRegion(input.region.get(), n));
        rects = gdi::RegionBoxes(r.get()).size();
      },
      [&] {
        if (grow)
          cv::dilate(source, result, square);
        else
          cv::erode(source, result, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                    cv::Scalar(0));
        gdi::UniqueRgn r(RegionFromMask(result.data, result.cols, result.rows,
                                        std::ptrdiff_t(result.step), 128));
        benchmark::DoNotOptimize(r.get());
      });
  state.counters["rects"] = double(rects);
}

void MorphologyPeerArgs(benchmark::internal::Benchmark* b) {
  for (const std::int64_t kind : {0, 1})
    for (const std::int64_t grow : {0, 1})
      for (const std::int64_t n : {1, 4, 16})
        b->Args({kind, grow, n});
  b->ArgNames({"input", "shrink", "n"})->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK(BM_Paired_Morphology_vs_OpenCV)->Apply(MorphologyPeerArgs);

// A w x h 8-bit selection: the blob mask of the 4096 square cut to it, or one large ellipse
// (half its width and height) in its middle.
cv::Mat SelectionMask(bool blobs, int w, int h) {
  cv::Mat mask = cv::Mat::zeros(h, w, CV_8UC1);
  if (blobs) {
    const Input& input = BlobInput(4096);
    cv::Mat(input.mask.height, input.mask.width, CV_8UC1,
            const_cast<std::uint8_t*>(input.mask.pixels.data()))(cv::Rect(0, 0, w, h))
        .copyTo(mask);
  } else {
    cv::ellipse(mask, cv::Point(w / 2, h / 2), cv::Size(w / 4, h / 4), 0, 0, 360, cv::Scalar(255),
                cv::FILLED);
  }
  return mask;
}

// Feathering a 4000 x 3000 selection beside OpenCV's GaussianBlur of the whole 8-bit mask with
// a kernel of the same size and sigma (outside counting as 0), one thread each. The selection
// is one large ellipse (2000 x 1500, the blur's work only near its edge) or the blob mask of
// 100k rectangles (edges everywhere).
void BM_Paired_Feather_vs_OpenCV(benchmark::State& state) {
  const bool blobs = state.range(0) != 0;
  const double radius = double(state.range(1));
  constexpr int kW = 4000, kH = 3000;
  cv::setNumThreads(1);
  cv::Mat mask = SelectionMask(blobs, kW, kH);
  const TCoverage source = TCoverage::FromBytes(mask.data, kW, kH, std::ptrdiff_t(mask.step), {});
  const int reach = int(FeatherWeights(radius).size() / 2);
  TCoverage work;
  cv::Mat blurred;
  Paired(
      state, [&] { work = source; }, [&] { work.Feather(radius); },
      [&] {
        cv::GaussianBlur(mask, blurred, cv::Size(2 * reach + 1, 2 * reach + 1), radius / 2,
                         radius / 2, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(blurred.data);
      });
  // How far the two differ (OpenCV rounds its own fixed-point kernel): the largest difference.
  int most = 0;
  const std::vector<std::uint8_t> values = work.Values();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      most = std::max(most, std::abs(int(values[std::size_t(y * kW + x)]) -
                                     int(blurred.at<std::uint8_t>(y, x))));
  state.counters["max_diff_opencv"] = most;
  // The feathered selection's memory for each pixel of the picture (a plain mask takes 1).
  state.counters["bytes_per_pixel"] = double(work.StoredBytes()) / (double(kW) * kH);
}

BENCHMARK(BM_Paired_Feather_vs_OpenCV)
    ->ArgsProduct({{0, 1}, {2, 8, 32}})
    ->ArgNames({"blobs", "radius"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Grey morphology of a soft selection of 4000 x 3000 (the ellipse or the blobs, feathered by 2)
// beside OpenCV's dilate of the whole 8-bit mask with the same square (outside counting as 0).
void BM_Paired_SoftGrow_vs_OpenCV(benchmark::State& state) {
  const bool blobs = state.range(0) != 0;
  const auto n = std::int32_t(state.range(1));
  constexpr int kW = 4000, kH = 3000;
  cv::setNumThreads(1);
  cv::Mat mask = SelectionMask(blobs, kW, kH);
  TCoverage source = TCoverage::FromBytes(mask.data, kW, kH, std::ptrdiff_t(mask.step), {});
  source.Feather(2);
  source.Read({0, 0, kW, kH}, mask.data, std::ptrdiff_t(mask.step));
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * n + 1, 2 * n + 1));
  TCoverage work;
  cv::Mat grown;
  Paired(
      state, [&] { work = source; }, [&] { work.Grow(n); },
      [&] {
        cv::dilate(mask, grown, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        benchmark::DoNotOptimize(grown.data);
      });
  const std::vector<std::uint8_t> values = work.Values();
  state.counters["same_as_opencv"] =
      std::memcmp(values.data(), grown.data, values.size()) == 0 && grown.isContinuous();
}

BENCHMARK(BM_Paired_SoftGrow_vs_OpenCV)
    ->ArgsProduct({{0, 1}, {1, 8, 32}})
    ->ArgNames({"blobs", "n"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_OpenCVFindContours_Blobs)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCVFindContours_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench
