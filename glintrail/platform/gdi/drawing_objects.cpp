/*
 * Makes the bitmaps, pens, brushes and fonts that a device context selects, each a new heap object
 * handed to the caller, and decides which pixels a hatch marks.
 */
#include "glintrail/platform/gdi/drawing_objects.h"

namespace glintrail::gdi {

HBITMAP CreateBitmap(std::int32_t width, std::int32_t height, PixelFormat format) {
  return new BitmapObject(width, height, format);
}

HPEN CreatePen(int style, std::int32_t width, TColor color) {
  return new PenObject(style, width, color);
}

HBRUSH CreateSolidBrush(TColor color) {
  return new BrushObject({BS_SOLID, color, 0});
}

HBRUSH CreateHatchBrush(int hatch, TColor color) {
  return new BrushObject({BS_HATCHED, color, hatch});
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& brush) {
  return new BrushObject(brush);
}

bool HatchCovers(int hatch, std::int32_t x, std::int32_t y) {
  // Masking with 7 repeats the pattern every 8 pixels, for negative coordinates too: -1 becomes 7.
  // Pixel (9, 6) gives u = 1, v = 6 and lies on HS_BDIAGONAL.
  const std::int32_t u = x & 7, v = y & 7;
  switch (hatch) {
    case HS_HORIZONTAL:
      return v == 0;
    case HS_VERTICAL:
      return u == 0;
    case HS_FDIAGONAL:
      return u == v;
    case HS_BDIAGONAL:
      return u == 7 - v;
    case HS_CROSS:
      return u == 0 || v == 0;
    case HS_DIAGCROSS:
      return u == v || u == 7 - v;
    default:
      return false;
  }
}

HFONT CreateFontIndirect(const LOGFONT& font) {
  return new FontObject(font);
}

}  // namespace glintrail::gdi
