// Selection masks: a region as black on white, and a picture cut out through such a mask.
#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

// A memory context holding a bitmap for the span of a scope, without touching its owner.
class BitmapContext {
 public:
  explicit BitmapContext(gdi::HBITMAP bitmap) : dc_(gdi::CreateCompatibleDC(nullptr)) {
    if (bitmap != nullptr) gdi::SelectObject(dc_, bitmap);
  }
  ~BitmapContext() {
    gdi::ResetSelection(dc_, gdi::ObjectKind::Bitmap);
    gdi::DeleteDC(dc_);
  }
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;
  gdi::HDC Get() const { return dc_; }

 private:
  gdi::HDC dc_;
};

}  // namespace

gdi::HBITMAP GenerateMask(HRGN boundsRgn, HRGN rgn, bool invert) {
  gdi::UniqueRgn area;
  if (invert) {
    area.reset(gdi::CreateRectRgn(0, 0, 0, 0));
    gdi::CombineRgn(area.get(), rgn, boundsRgn, gdi::RGN_XOR);  // fails for a null region
  } else {
    HRGN copy = nullptr;
    CopyRegion(copy, rgn);
    area.reset(copy);
  }
  TRect box{};
  ExtractRegionBounds(boundsRgn, box);
  // A mask must fit a bitmap: bounds wider than that give none.
  const std::int64_t w = std::int64_t(box.Right) - box.Left, h = std::int64_t(box.Bottom) - box.Top;
  if (w > INT32_MAX || h > INT32_MAX ||
      std::uint64_t(w) * std::uint64_t(h) > vcl::TBitmap::kMaxPixels)
    return nullptr;
  vcl::TBitmap mask;
  mask.SetSize(std::int32_t(w), std::int32_t(h));
  vcl::TCanvas& canvas = mask.Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.FloodFill(0, 0, clWhite, vcl::fsSurface);
  canvas.Brush().SetColor(clBlack);
  if (area) gdi::PaintRgn(canvas.Handle(), area.get());
  return mask.ReleaseHandle();
}

gdi::HBITMAP ApplyMask(const vcl::TBitmap& image, const vcl::TBitmap& mask) {
  vcl::TBitmap result;
  result.SetPixelFormat(image.PixelFormat());
  result.SetSize(image.Width(), image.Height());
  const std::int32_t w = image.Width(), h = image.Height();
  {
    BitmapContext target(result.Handle()), masks(mask.Handle()), picture(image.Handle());
    gdi::StretchBlt(target.Get(), 0, 0, w, h, masks.Get(), 0, 0, mask.Width(), mask.Height(),
                    gdi::SRCAND);
    gdi::StretchBlt(target.Get(), 0, 0, w, h, picture.Get(), 0, 0, w, h, gdi::SRCPAINT);
  }
  return result.ReleaseHandle();
}

}  // namespace glintrail
