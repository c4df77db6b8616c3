// Helpers for tests that draw: a bitmap with a context, and reading its pixels.
#pragma once

#include <vector>

#include "glintrail/platform/gdi/gdi.h"

namespace glintrail::testing {

// A white bitmap selected into a memory context, both freed at the end of the scope.
class Canvas {
 public:
  Canvas(std::int32_t w, std::int32_t h)
      : bitmap_(gdi::CreateBitmap(w, h)), dc_(gdi::CreateCompatibleDC(nullptr)) {
    gdi::SelectObject(dc_.get(), bitmap_.get());
  }
  ~Canvas() { gdi::ResetSelection(dc_.get(), gdi::ObjectKind::Bitmap); }
  gdi::HDC dc() const { return dc_.get(); }
  gdi::Surface& surface() { return bitmap_->Pixels(); }
  TColor At(std::int32_t x, std::int32_t y) { return gdi::GetPixel(dc(), x, y); }
  // Every pixel's colour, row by row: a snapshot to hold a drawing against.
  std::vector<TColor> Colors() {
    std::vector<TColor> out;
    for (std::int32_t y = 0; y < surface().Height(); ++y)
      for (std::int32_t x = 0; x < surface().Width(); ++x)
        out.push_back(At(x, y));
    return out;
  }
  // The pixels of one colour as a region-like list of points, row by row.
  std::vector<TPoint> PixelsOf(TColor color) {
    std::vector<TPoint> out;
    for (std::int32_t y = 0; y < surface().Height(); ++y)
      for (std::int32_t x = 0; x < surface().Width(); ++x)
        if (At(x, y) == color) out.push_back({x, y});
    return out;
  }

 private:
  gdi::UniqueObject<gdi::BitmapObject> bitmap_;
  gdi::UniqueObject<gdi::DeviceContext> dc_;
};

}  // namespace glintrail::testing
