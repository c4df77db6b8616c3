// What the drawing files share inside the platform layer.
#pragma once

#include <span>

#include "platform/gdi/dc.h"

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
HRGN RegionOf(const PathData& path, int fillMode);
// Strokes a flattened path with a pen of width 1: every segment through LineDDA.
void StrokeThin(DeviceContext& dc, const PathData& path, Pixel pen);

// Draws a recorded figure outside a path: interior with the brush, border with the pen.
bool DrawFigure(DeviceContext& dc, PathData figure);

}  // namespace glintrail::gdi::detail
