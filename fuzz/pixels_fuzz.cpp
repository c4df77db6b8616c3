// Regions from pixels and back, from any bytes: a mask and a picture of up to 24 x 24 pixels,
// held to per-pixel models: the mask's region, the magic wand (global and flooded), grow and
// shrink against the square's definition, the outline's SVG data filled back, and the 8-bit
// mask the region writes.
#include <cstdlib>
#include <queue>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace {

using namespace glintrail;

// Reads SVG path data of M, H, V, L and Z with integers back into polygons.
std::vector<std::vector<TPoint>> ParseSvg(const std::string& d) {
  std::vector<std::vector<TPoint>> figures;
  std::size_t i = 0;
  const auto number = [&] {
    while (i < d.size() && d[i] == ' ')
      ++i;
    std::size_t used = 0;
    const long v = std::stol(d.substr(i, 12), &used);
    i += used;
    return std::int32_t(v);
  };
  TPoint at{};
  while (i < d.size()) {
    const char c = d[i++];
    if (c == 'Z') continue;
    if (c == 'M') figures.emplace_back();
    if (figures.empty()) __builtin_trap();  // data must open with a move
    if (c == 'M' || c == 'L') {
      at.X = number();
      at.Y = number();
    } else if (c == 'H') {
      at.X = number();
    } else if (c == 'V') {
      at.Y = number();
    } else {
      __builtin_trap();  // a traced outline has no other command
    }
    figures.back().push_back(at);
  }
  return figures;
}

bool In(HRGN r, std::int32_t x, std::int32_t y) {
  return gdi::PtInRegion(r, x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t w = 1 + std::int32_t(in.Below(24)), h = 1 + std::int32_t(in.Below(24));
  const std::uint8_t threshold = in.Take<std::uint8_t>();
  std::vector<std::uint8_t> mask(std::size_t(w * h));
  vcl::TBitmap picture;
  picture.SetSize(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint8_t v = in.Take<std::uint8_t>();
      mask[std::size_t(y * w + x)] = v;
      picture.Canvas().SetPixels(x, y, RGB(v & 0xE0, (v << 3) & 0xE0, (v << 6) & 0xC0));
    }
  gdi::UniqueRgn region(RegionFromMask(mask.data(), w, h, w, threshold));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      if (In(region.get(), x, y) != (mask[std::size_t(y * w + x)] >= threshold)) __builtin_trap();

  // The wand against a breadth-first flood and a plain scan.
  const TPoint seed{std::int32_t(in.Below(std::uint32_t(w))),
                    std::int32_t(in.Below(std::uint32_t(h)))};
  const std::int32_t tolerance = in.Below(4) == 0 ? 255 : std::int32_t(in.Below(64));
  const auto near = [&](std::int32_t x, std::int32_t y) {
    const TColor a = picture.Canvas().Pixels(x, y), b = picture.Canvas().Pixels(seed.X, seed.Y);
    for (int c = 0; c < 24; c += 8)
      if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > tolerance) return false;
    return true;
  };
  std::vector<bool> flooded(std::size_t(w * h), false);
  std::queue<TPoint> queue;
  queue.push(seed);
  flooded[std::size_t(seed.Y * w + seed.X)] = true;
  while (!queue.empty()) {
    const TPoint p = queue.front();
    queue.pop();
    for (const TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
      const TPoint q{p.X + d.X, p.Y + d.Y};
      if (q.X < 0 || q.Y < 0 || q.X >= w || q.Y >= h || flooded[std::size_t(q.Y * w + q.X)] ||
          !near(q.X, q.Y))
        continue;
      flooded[std::size_t(q.Y * w + q.X)] = true;
      queue.push(q);
    }
  }
  gdi::UniqueRgn wand(RegionFromColor(picture, seed, tolerance, true));
  gdi::UniqueRgn global(RegionFromColor(picture, seed, tolerance, false));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      if (In(wand.get(), x, y) != flooded[std::size_t(y * w + x)] ||
          In(global.get(), x, y) != near(x, y))
        __builtin_trap();

  // Grow and shrink by the square, outside the mask counting as unselected.
  const std::int32_t n = 1 + std::int32_t(in.Below(5));
  gdi::UniqueRgn grown(GrowRegion(region.get(), n)), shrunk(ShrinkRegion(region.get(), n));
  for (std::int32_t y = -n - 1; y < h + n + 1; ++y)
    for (std::int32_t x = -n - 1; x < w + n + 1; ++x) {
      bool any = false, all = true;
      for (std::int32_t dy = -n; dy <= n; ++dy)
        for (std::int32_t dx = -n; dx <= n; ++dx) {
          const bool set = In(region.get(), x + dx, y + dy);
          any = any || set;
          all = all && set;
        }
      if (In(grown.get(), x, y) != any || In(shrunk.get(), x, y) != all) __builtin_trap();
    }

  // Out: the SVG data fills back to the region; the 8-bit mask holds it.
  const TPath outline = RegionToTPath(region.get(), false);
  std::vector<TPoint> points;
  std::vector<int> counts;
  for (const auto& f : ParseSvg(TPathToSvgPath(outline))) {
    points.insert(points.end(), f.begin(), f.end());
    counts.push_back(int(f.size()));
  }
  gdi::UniqueRgn back(counts.empty()
                          ? gdi::CreateRectRgn(0, 0, 0, 0)
                          : gdi::CreatePolyPolygonRgn(points.data(), counts.data(),
                                                      int(counts.size()), gdi::ALTERNATE));
  if (!gdi::EqualRgn(back.get(), region.get())) __builtin_trap();
  std::vector<std::uint8_t> written(std::size_t(w * h), 7);
  RegionToMask(region.get(), written.data(), w, h, w);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      if (written[std::size_t(y * w + x)] != (In(region.get(), x, y) ? 255 : 0)) __builtin_trap();
  return 0;
}
