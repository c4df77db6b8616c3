// What the drawing files share inside the platform layer.
#pragma once

#include <algorithm>
#include <span>

#include "glintrail/platform/gdi/dc.h"

namespace glintrail::gdi::detail {

struct PenSpec {
  int style = PS_SOLID;
  std::int32_t width = 1;
  TColor color = clBlack;
};

PenSpec EffectivePen(const DeviceContext& dc);
LOGBRUSH EffectiveBrush(const DeviceContext& dc, HBRUSH override = nullptr);

// The mix mode applied to one pixel: pen (or brush) colour p over destination d.
Pixel Mix(int rop2, Pixel p, Pixel d);

// The smallest rectangle holding both (an empty one holds nothing).
inline TRect Bounds(const TRect& a, const TRect& b) {
  if (a.Left >= a.Right || a.Top >= a.Bottom) return b;
  if (b.Left >= b.Right || b.Top >= b.Bottom) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// For each band of the clip region overlapping r (already on the surface), top to bottom:
// visit(first, last, top, bottom) with the band's boxes reaching into r and its rows inside r.
template <class VisitBand>
void ForEachClipBand(std::span<const pixman_box32_t> boxes, const TRect& r, VisitBand&& visit) {
  // Bands run top to bottom, boxes left to right within a band: each band overlapping r is
  // entered at its first box reaching into r.
  auto band = std::partition_point(boxes.begin(), boxes.end(),
                                   [&](const pixman_box32_t& box) { return box.y2 <= r.Top; });
  while (band != boxes.end() && band->y1 < r.Bottom) {
    const std::int32_t top = band->y1;
    const auto bandEnd = std::partition_point(
        band, boxes.end(), [top](const pixman_box32_t& box) { return box.y1 == top; });
    auto first = std::partition_point(band, bandEnd,
                                      [&](const pixman_box32_t& box) { return box.x2 <= r.Left; });
    auto last = first;
    while (last != bandEnd && last->x1 < r.Right)
      ++last;
    if (first != last)
      visit(&*first, &*first + (last - first), std::max(r.Top, top), std::min(r.Bottom, band->y2));
    band = bandEnd;
  }
}

// Calls visit(r) for each part of r (already on the surface) that the context's clip region
// lets through, top to bottom.
template <class Visit>
void ForEachUnclipped(const DeviceContext& dc, const TRect& r, Visit&& visit) {
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  if (!dc.clip) {
    visit(r);
    return;
  }
  ForEachClipBand(RegionBoxes(dc.clip.get()), r,
                  [&](const pixman_box32_t* first, const pixman_box32_t* last, std::int32_t top,
                      std::int32_t bottom) {
                    for (const pixman_box32_t* b = first; b != last; ++b)
                      visit(TRect{std::max(r.Left, b->x1), top, std::min(r.Right, b->x2), bottom});
                  });
}

// The same parts as ForEachUnclipped, one row at a time: visit(y, left, right) for every row of
// a band before the next row, so that a band of many thin boxes is walked along the surface's
// rows rather than down its columns (a column walk costs a cache line and often a page per
// pixel). Returns the bounds of what it visited.
template <class VisitRun>
TRect ForEachUnclippedRun(const DeviceContext& dc, const TRect& r, VisitRun&& visit) {
  if (r.Left >= r.Right || r.Top >= r.Bottom) return {};
  if (!dc.clip) {
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
      visit(y, r.Left, r.Right);
    return r;
  }
  TRect bounds{};
  ForEachClipBand(RegionBoxes(dc.clip.get()), r,
                  [&](const pixman_box32_t* first, const pixman_box32_t* last, std::int32_t top,
                      std::int32_t bottom) {
                    for (std::int32_t y = top; y < bottom; ++y)
                      for (const pixman_box32_t* b = first; b != last; ++b)
                        visit(y, std::max(r.Left, b->x1), std::min(r.Right, b->x2));
                    bounds = Bounds(bounds, {std::max(r.Left, first->x1), top,
                                             std::min(r.Right, (last - 1)->x2), bottom});
                  });
  return bounds;
}

// Whether the context's clip region lets pixel (x, y) through.
inline bool Unclipped(const DeviceContext& dc, std::int32_t x, std::int32_t y) {
  return !dc.clip || PtInRegion(dc.clip.get(), x, y);
}

// Paints the pixels of the boxes (clipped to the surface) with the brush through the mix mode.
void PaintBoxes(DeviceContext& dc, std::span<const pixman_box32_t> boxes, const LOGBRUSH& brush,
                int rop2);
// Sets one pixel with the pen colour through the mix mode, if it is on the surface.
void PlotPixel(DeviceContext& dc, std::int32_t x, std::int32_t y, Pixel pen);

// Path recording.
void RecordPolygon(PathData& path, const TPoint* points, int count);
void RecordRectangle(PathData& path, std::int32_t l, std::int32_t t, std::int32_t r,
                     std::int32_t b);
void RecordEllipse(PathData& path, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
void RecordRoundRect(PathData& path, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                     std::int32_t w, std::int32_t h);

void Flatten(PathData& path);
// Replaces a flattened path by the pieces a stroke of this width covers.
void Widen(PathData& path, std::int32_t width);
// The region of a path (flattened here if needed) under the fill mode; every figure closes.
HRGN RegionOf(const PathData& path, int fillMode, const TRect* rows = nullptr);
// Strokes a flattened path with a pen of width 1: every segment through LineDDA.
void StrokeThin(DeviceContext& dc, const PathData& path, Pixel pen);

// Draws a recorded figure outside a path: interior with the brush, border with the pen.
bool DrawFigure(DeviceContext& dc, PathData figure);

}  // namespace glintrail::gdi::detail
