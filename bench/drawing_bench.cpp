// Drawing: one animation step of a large outline, and paths turned into regions.
#include <benchmark/benchmark.h>

#include <string>

#include "glintrail/geometry/uGLRoutines.h"
#include "masks.h"

namespace glintrail::bench {
namespace {

// Pixels one animation step sets: every segment's major-axis length.
std::int64_t OutlinePixels(const TPath& path) {
  // Adds up the path edge by edge. A closed square through (0,0), (3,0), (3,3), (0,3) gives three
  // lines of 3 and a closing edge of 3, so 12.
  std::int64_t n = 0;
  std::size_t start = 0;
  // Counts one end of the segment and not the other, so a corner shared by two segments is counted
  // once.
  auto length = [](TPoint a, TPoint b) {
    return std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y));
  };
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    if (path.Types[i] == PT_MOVETO) start = i;
    // The close flag is masked off because the last line of a figure can carry it and still has
    // its own length. Reading point i - 1 relies on a line never being the first entry.
    if ((path.Types[i] & ~PT_CLOSEFIGURE) == PT_LINETO)
      n += length(path.Points[i - 1], path.Points[i]);
    // The closing edge has no point of its own. It adds 0 if the figure already ended on its
    // start.
    if (path.Types[i] & PT_CLOSEFIGURE) n += length(path.Points[i], path.Points[start]);
  }
  return n;
}

// Outline and bitmap are made before the loop, so only the drawing is timed.
void BM_DrawAnimatedPolygon_Blobs(benchmark::State& state) {
  const Input& input = BlobInput(int(state.range(0)));
  const TPath outline = OutlineOf(input);
  vcl::TBitmap bitmap;
  bitmap.SetSize(input.mask.width, input.mask.height);
  for (auto _ : state)
    DrawAnimatedPolygon(bitmap.Canvas(), outline, TLinesPattern::Dash_4px);
  // The library expects a total over the whole run, hence the product; the rate then reads as
  // pixels per second.
  state.SetItemsProcessed(state.iterations() * OutlinePixels(outline));
  state.counters["outline_pixels"] = double(OutlinePixels(outline));
}

// The same step drawn with kept memory: of the same outline every time (drawn from the plan), and
// of an outline that changes at every step (its plan made and drawn), moved a pixel each time.
void BM_DrawAnimatedPolygon_KeptMemory_Blobs(benchmark::State& state) {
  const Input& input = BlobInput(int(state.range(0)));
  const bool changing = state.range(1) != 0;
  TPath outlines[2] = {OutlineOf(input), OutlineOf(input)};
  OffSetTPath(outlines[1], {1, 0});
  vcl::TBitmap bitmap;
  // One column wider, to make room for the outline shifted right by 1.
  bitmap.SetSize(input.mask.width + 1, input.mask.height);
  // Declared outside the loop so that what it holds lasts from one step to the next.
  TDashStrips strips;
  std::size_t i = 0;
  for (auto _ : state) {
    DrawAnimatedPolygon(bitmap.Canvas(), outlines[i], TLinesPattern::Dash_4px, strips);
    // Flips between 0 and 1, so consecutive steps never draw the same outline; otherwise i stays
    // 0.
    if (changing) i ^= 1;
  }
  // Shifting changes no segment length, so the first outline's count holds for both.
  state.SetItemsProcessed(state.iterations() * OutlinePixels(outlines[0]));
}

void BM_PathToRegion_Ellipse(benchmark::State& state) {
  const std::int32_t w = std::int32_t(state.range(0));
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  std::size_t rects = 0;
  for (auto _ : state) {
    // The path is recorded anew in each pass, so the time covers recording, conversion and reading
    // the boxes.
    gdi::BeginPath(dc.get());
    // Multiplying before dividing keeps the integer ratio exact: 400 gives 300.
    gdi::Ellipse(dc.get(), 0, 0, w, w * 3 / 4);
    gdi::EndPath(dc.get());
    gdi::UniqueRgn r(gdi::PathToRegion(dc.get()));
    rects = gdi::RegionBoxes(r.get()).size();
  }
  state.counters["rects"] = double(rects);
}

void BM_PathToRegion_Text(benchmark::State& state) {
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  gdi::LOGFONT f;
  f.lfFaceName = "DejaVu Sans";
  // In GDI a negative height asks for the character height, not the cell height.
  f.lfHeight = -std::int32_t(state.range(0));
  gdi::UniqueObject<gdi::FontObject> font(gdi::CreateFontIndirect(f));
  gdi::SelectObject(dc.get(), font.get());
  gdi::SetPolyFillMode(dc.get(), gdi::WINDING);
  std::size_t rects = 0;
  for (auto _ : state) {
    gdi::BeginPath(dc.get());
    gdi::TextOut(dc.get(), 0, 0, "Glintrail selection");
    gdi::EndPath(dc.get());
    gdi::UniqueRgn r(gdi::PathToRegion(dc.get()));
    rects = gdi::RegionBoxes(r.get()).size();
  }
  // The font is declared after the context and so destroyed before it; it must be deselected
  // first.
  gdi::ResetSelection(dc.get(), gdi::ObjectKind::Font);
  state.counters["rects"] = double(rects);
}

// Many closed figures turned into one region: combined pairwise, then pairs of pairs.
void BM_TPathToHRGN_Figures(benchmark::State& state) {
  TPath path;
  const int figures = int(state.range(0));
  for (int i = 0; i < figures; ++i) {
    // 256 squares a row, 5 apart and 3 wide, so none touch. Figure 300 lands at x = 220, y = 5.
    const std::int32_t x = (i % 256) * 5, y = (i / 256) * 5;
    const TPath square = RectToTPath({x, y, x + 3, y + 3});
    // Points and types are parallel arrays and must grow together.
    path.Points.insert(path.Points.end(), square.Points.begin(), square.Points.end());
    path.Types.insert(path.Types.end(), square.Types.begin(), square.Types.end());
  }
  for (auto _ : state)
    gdi::UniqueRgn r(TPathToHRGN(path, gdi::RGN_XOR));
  // Gives the size against which Complexity() fits the times.
  state.SetComplexityN(figures);
}

// A million characters drawn onto a small bitmap: the cost follows what the bitmap shows.
void BM_TextOut_MillionCharacters(benchmark::State& state) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(200, 40);
  const std::string text(std::size_t(state.range(0)), 'W');
  for (auto _ : state)
    gdi::TextOut(bitmap.Canvas().Handle(), 0, 0, text);
}

BENCHMARK(BM_TPathToHRGN_Figures)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_TextOut_MillionCharacters)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAnimatedPolygon_Blobs)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
// The product makes four runs: each size with a steady and a changing outline.
BENCHMARK(BM_DrawAnimatedPolygon_KeptMemory_Blobs)
    ->ArgNames({"size", "changing"})
    ->ArgsProduct({{1024, 4096}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathToRegion_Ellipse)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathToRegion_Text)->Arg(24)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glintrail::bench
