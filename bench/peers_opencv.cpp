// OpenCV's contour finder on the equivalent binary image; the image is built untimed.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include "masks.h"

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

BENCHMARK(BM_OpenCVFindContours_Blobs)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCVFindContours_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench
