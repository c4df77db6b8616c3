// Regions from pixels: a mask's set pixels, and the magic wand's pixels near a seed's colour.
// Both write the region band by band (a row of runs at a time; equal touching rows merge), with
// no per-rectangle union.
#include <algorithm>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/gdi/flood.h"

namespace glintrail {
namespace {

using Box = pixman_box32_t;

// Adds the runs of one row where `in(x)` holds.
template <class In>
void AddRowRuns(gdi::BandBuilder& bands, std::int32_t y, std::int32_t width, In in) {
  bands.StartBand(y, y + 1);
  std::int32_t x = 0;
  while (x < width) {
    while (x < width && !in(x))
      ++x;
    const std::int32_t start = x;
    while (x < width && in(x))
      ++x;
    if (start < x) bands.Add(start, x);
  }
}

// Whether a pixel is within the tolerance of the seed's colour, channel by channel: each channel
// in [low, low + span], one unsigned comparison per channel.
class Near {
 public:
  Near(gdi::Pixel seed, int tolerance) {
    for (int c = 0; c < 3; ++c) {
      const int v = int((seed >> (8 * c)) & 0xFF);
      const int low = std::max(0, v - tolerance), high = std::min(255, v + tolerance);
      low_[c] = unsigned(low);
      span_[c] = unsigned(high - low);
    }
  }
  bool operator()(gdi::Pixel p) const {
    return (p & 0xFF) - low_[0] <= span_[0] && ((p >> 8) & 0xFF) - low_[1] <= span_[1] &&
           ((p >> 16) & 0xFF) - low_[2] <= span_[2];
  }

 private:
  unsigned low_[3], span_[3];
};

}  // namespace

HRGN RegionFromMask(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                    std::ptrdiff_t stride, std::uint8_t threshold) {
  gdi::BandBuilder bands;
  if (pixels == nullptr || width <= 0 || height <= 0) return bands.Finish();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + stride * y;
    AddRowRuns(bands, y, width, [&](std::int32_t x) { return row[x] >= threshold; });
  }
  return bands.Finish();
}

HRGN RegionFromColor(const vcl::TBitmap& bitmap, TPoint seed, std::int32_t tolerance,
                     bool contiguous) {
  const gdi::HBITMAP handle = bitmap.Handle();
  if (handle == nullptr) return gdi::BandBuilder().Finish();
  const gdi::Surface& s = handle->Pixels();
  return RegionFromColor(s.Pixels().data(), s.Width(), s.Height(), s.Width(), seed, tolerance,
                         contiguous);
}

HRGN RegionFromColor(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                     std::ptrdiff_t stride, TPoint seed, std::int32_t tolerance, bool contiguous) {
  gdi::BandBuilder bands;
  if (pixels == nullptr || width <= 0 || height <= 0 || seed.X < 0 || seed.Y < 0 ||
      seed.X >= width || seed.Y >= height)
    return bands.Finish();
  const auto row = [&](std::int32_t y) { return pixels + stride * y; };
  const Near near(row(seed.Y)[seed.X], std::clamp(tolerance, 0, 255));
  if (!contiguous) {
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint32_t* r = row(y);
      AddRowRuns(bands, y, width, [&](std::int32_t x) { return near(r[x]); });
    }
    return bands.Finish();
  }
  std::vector<Box> runs = gdi::FloodRuns(
      width, height, seed, [&](std::int32_t x, std::int32_t y) { return near(row(y)[x]); });
  std::sort(runs.begin(), runs.end(),
            [](const Box& a, const Box& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; });
  for (std::size_t i = 0; i < runs.size();) {
    bands.StartBand(runs[i].y1, runs[i].y2);
    const std::int32_t y = runs[i].y1;
    for (; i < runs.size() && runs[i].y1 == y; ++i)
      bands.Add(runs[i].x1, runs[i].x2);
  }
  return bands.Finish();
}

}  // namespace glintrail
