// The tools that read a picture, on small pictures the bytes paint, with anchors, points,
// selections and strokes anywhere in 32 bits. The live wire's paths run by neighbours from the
// anchor to the point (both brought onto the picture) and cost what their links add up to; refine
// edge leaves every pixel beyond the band as it was; quick selection keeps every stroked pixel on
// its stroke's side (the last stroke winning); the max-flow of a small graph is its least cut.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/segmentation/live_wire.h"
#include "glintrail/segmentation/max_flow.h"
#include "glintrail/segmentation/quick_select.h"
#include "glintrail/segmentation/quick_select_p.h"
#include "glintrail/segmentation/refine_edge.h"

namespace {

using namespace glintrail;

// Clamps each coordinate to the nearest pixel, so with w = 10 an X of -5 becomes 0 and 50 becomes
// 9. Both sizes must be at least 1, or the clamp's bounds would cross; the entry point draws them
// that way.
TPoint Onto(TPoint p, std::int32_t w, std::int32_t h) {
  return {std::clamp(p.X, 0, w - 1), std::clamp(p.Y, 0, h - 1)};
}

// One wire serves several anchors and several points per anchor, so results left from an earlier
// anchor or path would show up as a wrong front, back or cost.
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
      // Emptiness is tested first because front and back are undefined on an empty vector.
      if (path.empty() || path.front() != wire.Anchor() || path.back() != Onto(point, w, h))
        std::abort();
      std::uint64_t cost = 0;
      for (std::size_t i = 1; i < path.size(); ++i) {
        // The larger of the two axis distances must be exactly 1, which admits diagonal steps and
        // rejects both gaps and a repeated pixel. A path of one pixel skips the loop and must cost
        // 0.
        if (std::max(std::abs(path[i].X - path[i - 1].X), std::abs(path[i].Y - path[i - 1].Y)) != 1)
          std::abort();
        cost += wire.LinkCost(path[i - 1], path[i]);
      }
      // CostTo gets the raw point, not the clamped one, so it has to bring the point onto the
      // picture just as PathTo does.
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
    // Comparing with INT32_MAX - rw avoids signed overflow in x + rw. With x = INT32_MAX - 10 and
    // rw = 60 the right edge stops at INT32_MAX, leaving a width of 10.
    gdi::UniqueRgn rect(gdi::CreateRectRgn(x, y, x > INT32_MAX - rw ? INT32_MAX : x + rw,
                                           y > INT32_MAX - rh ? INT32_MAX : y + rh));
    gdi::CombineRgn(region.get(), region.get(), rect.get(),
                    in.Below(4) == 0 ? gdi::RGN_DIFF : gdi::RGN_OR);
  }
  // The box reaches 20 pixels past the picture on each side, so coverage where there are no pixels
  // to read is compared too.
  const TRect box{-20, -20, w + 20, h + 20};
  TCoverage coverage = TCoverage::FromRegion(region.get(), box);
  if (in.Below(2) == 0) coverage.Feather(double(1 + in.Below(6)));
  // Copied after the optional feathering, so the comparisons below are against the exact coverage
  // handed to RefineEdge.
  const TCoverage before = coverage;
  gdi::UniqueRgn held(coverage.Region());
  const auto radius = std::int32_t(in.Below(24));
  const bool done = RefineEdge(pixels.data(), w, h, stride, held.get(), radius, coverage);
  if (!done && !(coverage == before)) std::abort();
  // Rebuilds the band from the same held region, with the radius capped at kRefineMostRadius: a
  // larger request may not change pixels beyond the capped band.
  gdi::UniqueRgn band(BorderRegion(held.get(), std::min(radius, kRefineMostRadius)));
  for (std::int32_t y = box.Top; y < box.Bottom; ++y)
    for (std::int32_t x = box.Left; x < box.Right; ++x) {
      const bool inBand = x >= 0 && y >= 0 && x < w && y < h && gdi::PtInRegion(band.get(), x, y);
      if (!inBand && coverage.At(x, y) != before.At(x, y)) std::abort();
    }
}

void QuickSelect(fuzz::Input& in, const std::vector<std::uint32_t>& pixels, std::int32_t w,
                 std::int32_t h, std::int32_t stride) {
  TQuickSelect quick(pixels.data(), w, h, stride);
  // The model per pixel: 1 for an object stroke, -1 for a background stroke, 0 where nothing was
  // stroked. It lasts across strokes, so earlier marks stay binding until overwritten.
  std::vector<std::int8_t> side(std::size_t(w) * std::size_t(h), 0);
  for (int strokes = 1 + int(in.Below(4)); strokes > 0; --strokes) {
    TBrushStroke stroke;
    for (int n = int(in.Below(5)); n > 0; --n)
      stroke.points.push_back(in.Below(6) == 0 ? TPoint{in.Coordinate(), in.Coordinate()}
                                               : TPoint{std::int32_t(in.Below(255)) - 10,
                                                        std::int32_t(in.Below(255)) - 10});
    // The radius runs from -1 to 18 and the point list may be empty, so strokes that cover nothing
    // are tried as well.
    stroke.radius = std::int32_t(in.Below(20)) - 1;
    stroke.object = in.Below(3) != 0;
    const auto runs = detail::StrokeRuns(stroke, w, h);
    // AddStroke must return true exactly when the stroke has runs on the picture.
    if (quick.AddStroke(stroke) == runs.empty()) std::abort();
    for (const auto& run : runs)
      for (std::int32_t x = run.x0; x < run.x1; ++x)
        side[std::size_t(run.y) * std::size_t(w) + std::size_t(x)] = stroke.object ? 1 : -1;
    const auto& mask = quick.Mask();
    if (mask.size() != side.size()) std::abort();
    // Unstroked pixels may fall on either side, but their mask value must still be 0 or 255.
    for (std::size_t i = 0; i < side.size(); ++i)
      if ((mask[i] != 0 && mask[i] != 255) || (side[i] != 0 && (mask[i] != 0) != (side[i] > 0)))
        std::abort();
  }
}

// Keeps plain capacity tables beside the graph and tries all cuts by brute force; at most 9 nodes
// means at most 512 of them.
void MaxFlow(fuzz::Input& in) {
  const auto n = std::size_t(1 + in.Below(9));
  TMaxFlow flow(n);
  std::vector<std::int64_t> link(n * n, 0), source(n, 0), sink(n, 0);
  for (int k = int(in.Below(40)); k > 0; --k) {
    const auto i = std::size_t(in.Below(std::uint32_t(n))),
               j = std::size_t(in.Below(std::uint32_t(n)));
    const auto a = TMaxFlow::Capacity(in.Below(200)), b = TMaxFlow::Capacity(in.Below(200));
    if (in.Below(3) == 0) {
      // Capacities accumulate in the tables, so repeated calls for the same node or pair must add
      // up in the graph too.
      flow.AddTerminals(i, a, b);
      source[i] += a, sink[i] += b;
    } else if (i != j) {
      flow.AddLink(i, j, a, b);
      link[i * n + j] += a, link[j * n + i] += b;
    }
    if (in.Below(8) == 0) flow.Solve();  // more added after a solve
  }
  // A node on the source side pays its sink capacity, one on the sink side its source capacity,
  // and links count from source side to sink side. With source[0] = 5, sink[1] = 3 and a link 0 to
  // 1 of 2, splitting the nodes costs 2 and keeping both on the source side costs 3.
  const auto cut = [&](const std::vector<bool>& onSource) {
    std::int64_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
      c += onSource[i] ? sink[i] : source[i];
      for (std::size_t j = 0; j < n; ++j)
        if (onSource[i] && !onSource[j]) c += link[i * n + j];
    }
    return c;
  };
  std::int64_t least = INT64_MAX;
  std::vector<bool> sides(n);
  for (std::uint32_t mask = 0; mask < (1u << n); ++mask) {
    for (std::size_t i = 0; i < n; ++i)
      sides[i] = ((mask >> i) & 1u) != 0;
    least = std::min(least, cut(sides));
  }
  const std::int64_t value = flow.Solve();
  for (std::size_t i = 0; i < n; ++i)
    sides[i] = flow.OnSourceSide(i);
  // Several cuts can tie for least, so the reported sides are judged by their cost, not against
  // one particular cut.
  if (value != least || cut(sides) != least) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  if (in.Below(5) == 0) {
    MaxFlow(in);
    return 0;
  }
  // Now and then a picture large enough for quick selection's coarser levels.
  const std::int32_t scale = in.Below(4) == 0 ? 4 : 1;
  const auto w = std::int32_t(1 + in.Below(80)) * scale, h = std::int32_t(1 + in.Below(80)) * scale;
  // The stride counts pixels and may exceed the width by up to 2; the padding is painted as well.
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
      // k is never negative, so masking with 3 picks a palette entry. In pattern 0 with block 4, x
      // = 9 and y = 5 give 2 + 1 = 3.
      const std::int32_t k = pattern == 0   ? (x / block + y / block)
                             : pattern == 1 ? x * x / block + y
                                            : x / block;
      pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)] = palette[std::size_t(k) & 3];
    }
  switch (in.Below(3)) {
    case 0:
      LiveWire(in, pixels, w, h, stride);
      break;
    case 1:
      Refine(in, pixels, w, h, stride);
      break;
    default:
      QuickSelect(in, pixels, w, h, stride);
      break;
  }
  return 0;
}
