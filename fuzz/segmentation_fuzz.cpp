// The tools that read a picture, on small pictures the bytes paint, with anchors, points and
// selections anywhere in 32 bits. The live wire's paths run by neighbours from the anchor to
// the point (both brought onto the picture) and cost what their links add up to; refine edge
// leaves every pixel beyond the band as it was.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/segmentation/live_wire.h"
#include "glintrail/segmentation/refine_edge.h"

namespace {

using namespace glintrail;

TPoint Onto(TPoint p, std::int32_t w, std::int32_t h) {
  return {std::clamp(p.X, 0, w - 1), std::clamp(p.Y, 0, h - 1)};
}

void LiveWire(fuzz::Input& in, const std::vector<std::uint32_t>& pixels, std::int32_t w,
              std::int32_t h, std::int32_t stride) {
  TLiveWire wire(pixels.data(), w, h, stride);
  for (int anchors = 1 + int(in.Below(3)); anchors > 0; --anchors) {
    const TPoint anchor{in.Coordinate(), in.Coordinate()};
    wire.SetAnchor(anchor);
    if (wire.Anchor() != Onto(anchor, w, h)) std::abort();
    for (int points = 1 + int(in.Below(4)); points > 0; --points) {
      const TPoint point{in.Coordinate(), in.Coordinate()};
      const std::vector<TPoint> path = wire.PathTo(point);
      if (path.empty() || path.front() != wire.Anchor() || path.back() != Onto(point, w, h))
        std::abort();
      std::uint64_t cost = 0;
      for (std::size_t i = 1; i < path.size(); ++i) {
        if (std::max(std::abs(path[i].X - path[i - 1].X), std::abs(path[i].Y - path[i - 1].Y)) != 1)
          std::abort();
        cost += wire.LinkCost(path[i - 1], path[i]);
      }
      if (cost != wire.CostTo(point)) std::abort();
    }
  }
}

void Refine(fuzz::Input& in, const std::vector<std::uint32_t>& pixels, std::int32_t w,
            std::int32_t h, std::int32_t stride) {
  gdi::UniqueRgn region(gdi::CreateRectRgn(0, 0, 0, 0));
  for (int k = 1 + int(in.Below(4)); k > 0; --k) {
    // Mostly on or near the picture, now and then anywhere.
    const bool far = in.Below(8) == 0;
    const std::int32_t x = far ? in.Coordinate() : std::int32_t(in.Below(100)) - 10;
    const std::int32_t y = far ? in.Coordinate() : std::int32_t(in.Below(100)) - 10;
    const auto rw = std::int32_t(1 + in.Below(60)), rh = std::int32_t(1 + in.Below(60));
    gdi::UniqueRgn rect(gdi::CreateRectRgn(x, y, x > INT32_MAX - rw ? INT32_MAX : x + rw,
                                           y > INT32_MAX - rh ? INT32_MAX : y + rh));
    gdi::CombineRgn(region.get(), region.get(), rect.get(),
                    in.Below(4) == 0 ? gdi::RGN_DIFF : gdi::RGN_OR);
  }
  const TRect box{-20, -20, w + 20, h + 20};
  TCoverage coverage = TCoverage::FromRegion(region.get(), box);
  if (in.Below(2) == 0) coverage.Feather(double(1 + in.Below(6)));
  const TCoverage before = coverage;
  gdi::UniqueRgn held(coverage.Region());
  const auto radius = std::int32_t(in.Below(24));
  const bool done = RefineEdge(pixels.data(), w, h, stride, held.get(), radius, coverage);
  if (!done && !(coverage == before)) std::abort();
  gdi::UniqueRgn band(BorderRegion(held.get(), std::min(radius, kRefineMostRadius)));
  for (std::int32_t y = box.Top; y < box.Bottom; ++y)
    for (std::int32_t x = box.Left; x < box.Right; ++x) {
      const bool inBand = x >= 0 && y >= 0 && x < w && y < h && gdi::PtInRegion(band.get(), x, y);
      if (!inBand && coverage.At(x, y) != before.At(x, y)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const auto w = std::int32_t(1 + in.Below(80)), h = std::int32_t(1 + in.Below(80));
  const auto stride = w + std::int32_t(in.Below(3));
  // A few colours in blocks and stripes, as the bytes say.
  std::uint32_t palette[4];
  for (auto& c : palette)
    c = in.Take<std::uint32_t>();
  const auto block = std::int32_t(1 + in.Below(16));
  const auto pattern = in.Below(3);
  std::vector<std::uint32_t> pixels(std::size_t(stride) * std::size_t(h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < stride; ++x) {
      const std::int32_t k = pattern == 0   ? (x / block + y / block)
                             : pattern == 1 ? x * x / block + y
                                            : x / block;
      pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] = palette[std::size_t(k) & 3];
    }
  if (in.Below(2) == 0)
    LiveWire(in, pixels, w, h, stride);
  else
    Refine(in, pixels, w, h, stride);
  return 0;
}
