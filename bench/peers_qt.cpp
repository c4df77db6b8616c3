// QtGui's region-to-outline conversions on the same inputs; the QRegion is built untimed.
#include <benchmark/benchmark.h>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "glintrail/geometry/uGLRoutines.h"
#include "masks.h"

// Declared at global scope to match QtGui's symbol; inside the namespace below it would name a
// different function and fail to link.
QPainterPath qt_regionToPath(const QRegion& region);  // exported by QtGui

namespace glintrail::bench {
namespace {

// setRects expects sorted, non-overlapping bands, so this takes the region's rectangles and not
// the raw row runs. QRect wants a size where TRect holds exclusive edges: Left 10 and Right 14
// become width 4.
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

// addRegion adds each rectangle as a separate closed subpath; simplified then merges them into an
// outline, and both steps are timed.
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

// The same outline as the crawling-dashes benchmark, stroked by QPainter with a dashed pen of
// one pixel (4 on, 4 off) and no antialiasing into an image of the same size.
void BM_QPainterDashedStroke_Blobs(benchmark::State& state) {
  const Input& input = BlobInput(int(state.range(0)));
  const TPath outline = OutlineOf(input);
  QPainterPath path;
  for (std::size_t i = 0; i < outline.Points.size(); ++i) {
    const QPointF p(outline.Points[i].X, outline.Points[i].Y);
    // A move is matched by its whole value, but closing is a flag bit added to a point's type. A
    // closing line point therefore takes the else branch first, and closeSubpath then draws the
    // edge back to the figure's start.
    if (outline.Types[i] == PT_MOVETO)
      path.moveTo(p);
    else
      path.lineTo(p);
    if (outline.Types[i] & PT_CLOSEFIGURE) path.closeSubpath();
  }
  QImage image(input.mask.width, input.mask.height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPen pen(Qt::black, 1);
  // Dash lengths are in units of the pen's width, so they equal pixels only while the width is 1.
  pen.setDashPattern({4, 4});
  pen.setCosmetic(true);
  for (auto _ : state) {
    // The painter is made and ended within each pass, so its set-up is part of the time. The image
    // is not cleared between passes; the same dashes are drawn over themselves.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawPath(path);
  }
}

BENCHMARK(BM_QPainterDashedStroke_Blobs)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtRegionToPath_Blobs)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
// The argument only labels the run: the benchmark does not read it and takes NoiseInput's default
// size.
BENCHMARK(BM_QtRegionToPath_Noise)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtAddRegionSimplified_Blobs)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench
