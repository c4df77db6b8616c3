// Picture files: any bytes either load or fail with EInvalidGraphic, leaving the bitmap whole.
#include "glintrail/platform/vcl/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glintrail;
  vcl::TBitmap bitmap;
  bitmap.SetSize(3, 2);
  try {
    bitmap.LoadFromMemory({data, size});
    if (std::uint64_t(bitmap.Width()) * std::uint64_t(bitmap.Height()) > vcl::TBitmap::kMaxPixels)
      __builtin_trap();
    if (bitmap.Width() > 0 && bitmap.Height() > 0)
      (void)bitmap.Canvas().Pixels(bitmap.Width() - 1, bitmap.Height() - 1);
  } catch (const vcl::EInvalidGraphic&) {
    if (bitmap.Width() != 3 || bitmap.Height() != 2) __builtin_trap();  // left as it was
  }
  return 0;
}
