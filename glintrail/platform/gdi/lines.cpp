// Line stepping and lines drawn with the pen.
#include <cstdlib>

#include "glintrail/platform/gdi/dc_p.h"
#include "glintrail/platform/gdi/line_steps.h"

namespace glintrail::gdi {

bool LineDDA(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, LINEDDAPROC proc,
             void* data) {
  if (proc == nullptr) return false;
  const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
  const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const std::int64_t n = std::max(adx, ady);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const std::int64_t minor = xMajor ? ady : adx;
  // The minor offset of step i is round(i * minor / n) with exact halves toward the start, that
  // is floor((2 i minor + n - 1) / 2n); it is kept as a quotient and remainder, which grow by
  // 2 minor (at most 2n) per step.
  std::int64_t offset = 0, rest = n - 1;
  for (std::int64_t i = 0; i < n; ++i) {
    proc(std::int32_t(xMajor ? x1 + sx * i : x1 + sx * offset),
         std::int32_t(xMajor ? y1 + sy * offset : y1 + sy * i), data);
    rest += 2 * minor;
    if (rest >= 2 * n) {
      rest -= 2 * n;
      ++offset;
    }
  }
  return true;
}

namespace detail {

// Each line stepped as LineDDA steps it, over the steps on the surface only: a line far longer
// than the surface costs what is visible of it.
void StrokeThin(DeviceContext& dc, const PathData& path, Pixel pen) {
  const Surface* surface = dc.Target();
  if (surface == nullptr) return;
  const TRect clip{0, 0, surface->Width(), surface->Height()};
  auto line = [&](TPoint a, TPoint b) {
    const SegmentSteps steps(a, b);
    const auto [first, last] = steps.Inside(clip);
    steps.ForEachPixel(first, last,
                       [&](std::int32_t x, std::int32_t y) { PlotPixel(dc, x, y, pen); });
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    if ((path.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) start = i;
    if (i > start) line(path.points[i - 1], path.points[i]);
    if ((path.types[i] & PT_CLOSEFIGURE) != 0) line(path.points[i], path.points[start]);
  }
}

}  // namespace detail

bool MoveToEx(HDC dc, std::int32_t x, std::int32_t y, TPoint* old) {
  if (dc == nullptr) return false;
  if (old != nullptr) *old = dc->position;
  dc->position = {x, y};
  if (dc->pathState == DeviceContext::PathState::Open) {
    PathData& p = dc->path;
    if (!p.types.empty() && p.types.back() == PT_MOVETO) p.points.pop_back(), p.types.pop_back();
    p.points.push_back({x, y});
    p.types.push_back(PT_MOVETO);
  }
  return true;
}

bool LineTo(HDC dc, std::int32_t x, std::int32_t y) {
  if (dc == nullptr) return false;
  const TPoint from = dc->position;
  dc->position = {x, y};
  if (dc->pathState == DeviceContext::PathState::Open) {
    PathData& p = dc->path;
    if (p.types.empty() || (p.types.back() & PT_CLOSEFIGURE) != 0) {
      p.points.push_back(from);
      p.types.push_back(PT_MOVETO);
    }
    p.points.push_back({x, y});
    p.types.push_back(PT_LINETO);
    return true;
  }
  const detail::PenSpec pen = detail::EffectivePen(*dc);
  if (pen.style == PS_NULL) return true;
  PathData line{{from, {x, y}}, {PT_MOVETO, PT_LINETO}};
  if (pen.width <= 1) {
    detail::StrokeThin(*dc, line, ColorToPixel(pen.color));
    return true;
  }
  detail::Widen(line, pen.width);
  const Surface* surface = dc->Target();
  const TRect rows{0, 0, 0, surface != nullptr ? surface->Height() : 0};
  UniqueRgn area(detail::RegionOf(line, WINDING, &rows));
  detail::PaintBoxes(*dc, RegionBoxes(area.get()), {BS_SOLID, pen.color, 0}, dc->rop2);
  return true;
}

}  // namespace glintrail::gdi
