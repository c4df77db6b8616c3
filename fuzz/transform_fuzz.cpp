// Regions and soft selections carried by any affine map the bytes make (raw doubles, infinities
// and NaNs among them, or small whole and half numbers), through a small clip placed anywhere in
// 32 bits. The clipped region lies in the clip and, where the map is modest and the whole result
// small, is the whole result cut to the clip; the carried coverage's box lies in the clip.
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/transform.h"

namespace {

using namespace glintrail;

double Entry(fuzz::Input& in) {
  switch (in.Below(4)) {
    case 0:
      return in.Take<double>();
    case 1:
      return double(in.Take<std::int8_t>()) / 2;
    case 2:
      return double(in.Take<std::int8_t>()) / 64;
    default:
      return double(in.Take<std::int16_t>());
  }
}

bool Within(HRGN region, const TRect& clip) {
  TRect box{};
  return gdi::GetRgnBox(region, &box) == gdi::NULLREGION ||
         (box.Left >= clip.Left && box.Top >= clip.Top && box.Right <= clip.Right &&
          box.Bottom <= clip.Bottom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  gdi::UniqueRgn source(gdi::CreateRectRgn(0, 0, 0, 0));
  for (int k = 1 + int(in.Below(4)); k > 0; --k) {
    const std::int32_t x = in.Coordinate(), y = in.Coordinate();
    const auto w = std::int32_t(1 + in.Below(60)), h = std::int32_t(1 + in.Below(60));
    gdi::UniqueRgn rect(gdi::CreateRectRgn(x, y, x > INT32_MAX - w ? INT32_MAX : x + w,
                                           y > INT32_MAX - h ? INT32_MAX : y + h));
    gdi::CombineRgn(source.get(), source.get(), rect.get(), gdi::RGN_OR);
  }
  const TAffineMap m{Entry(in), Entry(in), Entry(in), Entry(in), Entry(in), Entry(in)};
  const std::int32_t cx = in.Coordinate(), cy = in.Coordinate();
  const TRect clip{cx, cy, cx > INT32_MAX - 96 ? INT32_MAX : cx + 96,
                   cy > INT32_MAX - 80 ? INT32_MAX : cy + 80};
  gdi::UniqueRgn cut(TransformRegionByMap(source.get(), m, clip));
  if (cut == nullptr || !Within(cut.get(), clip)) std::abort();
  // The whole result, where it stays small: the clipped one is its part in the clip.
  TRect box{};
  gdi::GetRgnBox(source.get(), &box);
  double low = 1e300, high = -1e300;  // the rows the whole result reaches
  for (const double x : {double(box.Left), double(box.Right)})
    for (const double y : {double(box.Top), double(box.Bottom)}) {
      const double v = m.M12 * x + m.M22 * y + m.Dy;
      low = std::min(low, v), high = std::max(high, v);
    }
  const bool modest = std::abs(m.M11) < 1e6 && std::abs(m.M12) < 1e6 && std::abs(m.M21) < 1e6 &&
                      std::abs(m.M22) < 1e6 && std::abs(m.Dx) < 1e12 && std::abs(m.Dy) < 1e12;
  if (modest && std::isfinite(low) && std::isfinite(high) && high - low < 4096) {
    gdi::UniqueRgn whole(TransformRegionByMap(source.get(), m));
    gdi::UniqueRgn within(gdi::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
    gdi::CombineRgn(whole.get(), whole.get(), within.get(), gdi::RGN_AND);
    // They may differ only where a centre maps back within a hair of a pixel's edge: there the
    // two round the same point through different sides.
    gdi::CombineRgn(whole.get(), whole.get(), cut.get(), gdi::RGN_XOR);
    const double det = m.M11 * m.M22 - m.M21 * m.M12;
    for (const pixman_box32_t& b : gdi::RegionBoxes(whole.get()))
      for (std::int32_t y = b.y1; y < b.y2; ++y)
        for (std::int32_t x = b.x1; x < b.x2; ++x) {
          const double cx = x + 0.5 - m.Dx, cy = y + 0.5 - m.Dy;
          const double u = (m.M22 * cx - m.M21 * cy) / det, v = (m.M11 * cy - m.M12 * cx) / det;
          const auto hair = [](double t) { return std::abs(t - std::round(t)) < 1e-6; };
          if (!hair(u) && !hair(v)) std::abort();
        }
  }
  // The same pixels as a soft selection, some of them half selected.
  const std::int64_t w = std::int64_t(box.Right) - box.Left, h = std::int64_t(box.Bottom) - box.Top;
  if (w > 0 && h > 0 && w < 256 && h < 256) {
    TCoverage soft = TCoverage::FromRegion(source.get(), box);
    soft.Feather(1 + in.Below(3));
    try {
      const TCoverage carried = TransformCoverageByMap(soft, m, clip);
      const TRect& b = carried.Box();
      if (carried.Width() > 0 && (b.Left < clip.Left || b.Top < clip.Top || b.Right > clip.Right ||
                                  b.Bottom > clip.Bottom))
        std::abort();
    } catch (const std::length_error&) {
      std::abort();  // a clip this small always fits
    }
  }
  return 0;
}
