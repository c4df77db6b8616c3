// Paths from any bytes: figures, text and lines recorded, flattened, widened and filled, and
// the same calls drawn onto a small bitmap.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "glintrail/geometry/uGLRoutines.h"

namespace {

using namespace glintrail;

// Mostly coordinates of a picture's size, now and then one at the 32-bit extremes: a huge
// figure costs up to the scan converter's limit, so a run of them would starve the search.
std::int32_t Coordinate(fuzz::Input& in) {
  return in.Below(32) == 0 ? in.Coordinate() : in.Take<std::int16_t>();
}

void Figures(gdi::HDC dc, fuzz::Input& in) {
  const int calls = 1 + int(in.Below(8));
  for (int i = 0; i < calls && !in.Empty(); ++i) {
    const std::int32_t l = Coordinate(in), t = Coordinate(in), r = Coordinate(in),
                       b = Coordinate(in);
    switch (in.Below(7)) {
      case 0:
        gdi::Rectangle(dc, l, t, r, b);
        break;
      case 1:
        gdi::Ellipse(dc, l, t, r, b);
        break;
      case 2:
        gdi::RoundRect(dc, l, t, r, b, Coordinate(in), Coordinate(in));
        break;
      case 3:
        gdi::MoveToEx(dc, l, t, nullptr);
        gdi::LineTo(dc, r, b);
        break;
      case 4: {
        const TPoint points[] = {{l, t}, {r, t}, {r, b}, {Coordinate(in), Coordinate(in)}};
        gdi::Polygon(dc, points, 4);
        break;
      }
      case 5: {
        std::string text;
        for (int k = int(in.Below(6)); k > 0; --k)
          text += char(in.Take<std::uint8_t>());
        gdi::TextOut(dc, l, t, text);
        break;
      }
      default: {
        TPoint p1{l, t}, p2{r, b};
        gdi::UniqueRgn shape(DrawSelectionOutline(dc, TSelectionShapeType(in.Below(6)), p1, p2,
                                                  in.Below(100) / 100.0L, nullptr,
                                                  in.Below(2) == 0));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  gdi::UniqueObject<gdi::BitmapObject> bitmap(gdi::CreateBitmap(24, 16));
  gdi::SelectObject(dc.get(), bitmap.get());
  gdi::UniqueObject<gdi::PenObject> pen(
      gdi::CreatePen(gdi::PS_SOLID, 1 + int(in.Below(6)), clBlack));
  gdi::SelectObject(dc.get(), pen.get());
  gdi::SetPolyFillMode(dc.get(), in.Below(2) == 0 ? gdi::WINDING : gdi::ALTERNATE);
  gdi::BeginPath(dc.get());
  Figures(dc.get(), in);
  gdi::EndPath(dc.get());
  if (in.Below(2) == 0) gdi::FlattenPath(dc.get());
  if (in.Below(2) == 0) gdi::WidenPath(dc.get());
  const TPath path = ExtractPathData(dc.get());
  gdi::UniqueRgn region(gdi::PathToRegion(dc.get()));
  if (region && !pixman_region32_selfcheck(region->Pixman())) __builtin_trap();
  gdi::UniqueRgn fromPath(TPathToHRGN(path, gdi::RGN_OR));
  Figures(dc.get(), in);  // drawn, not recorded
  gdi::ResetSelection(dc.get(), gdi::ObjectKind::Pen);
  gdi::ResetSelection(dc.get(), gdi::ObjectKind::Bitmap);
  return 0;
}
