// The crawling dashes: one animation step of an outline per call.
#include "geometry/uGLRoutines.h"
#include "geometry/wrap_int_p.h"
#include "platform/vcl/backend.h"

namespace glintrail {

// Draws a path's outline in a 16-entry black and white pattern that shifts from call to call, so
// the dashes crawl. DrawAnimatedPolygon passes segments through Step to LineDDA, which calls
// MovingDots per pixel; one counter serves the whole path, so the pattern runs on around corners.
// DotsPhase is shared by all calls, whatever the canvas.
std::int32_t DotsPhase = 0;

namespace {

const TLinePatternArray& PatternOf(TLinesPattern pattern) {
  switch (pattern) {
    case TLinesPattern::Dot:
      return lpDot;
    case TLinesPattern::DotDash:
      return lpDotDash;
    case TLinesPattern::Dash_2px:
      return lpDash_2px;
    case TLinesPattern::Dash_8px:
      return lpDash_8px;
    default:
      return lpDash_4px;
  }
}

void Step(TMovingDotsData& data, TPoint from, TPoint to) {
  gdi::LineDDA(from.X, from.Y, to.X, to.Y, MovingDots, &data);
}

}  // namespace

void MovingDots(std::int32_t x, std::int32_t y, void* data) {
  auto* d = static_cast<TMovingDotsData*>(data);
  // The second modulo keeps the index in 0..15 for a negative counter: -1 % 16 is -1, which
  // becomes 15.
  const std::int32_t entry = ((d->Counter % 16) + 16) % 16;
  d->Canvas->SetPixels(x, y, (*d->Pattern)[std::size_t(entry)] != 0 ? clBlack : clWhite);
  d->Counter = detail::Add32(d->Counter, 1);
}

void DrawAnimatedPolygon(vcl::TCanvas& canvas, const TPath& path, TLinesPattern pattern) {
  const TLinePatternArray entries = PatternOf(pattern);  // the call's own copy
  // Successive calls start at 15, 14 and so on down to 1, then at 15 again.
  if (DotsPhase <= 0) DotsPhase = 15;
  TMovingDotsData data{&canvas, DotsPhase, &entries};
  --DotsPhase;
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t kind = path.Types[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_LINETO && i > 0) Step(data, path.Points[i - 1], path.Points[i]);
    if (kind == PT_BEZIERTO) vcl::ShowMessage("PT_BEZIERTO");
    if (kind == PT_MOVETO) canvas.MoveTo(path.Points[i].X, path.Points[i].Y);
    if ((path.Types[i] & PT_CLOSEFIGURE) == 0) continue;
    // Testing before the decrement lets the unsigned j visit i down to 0 and stop there.
    for (std::size_t j = i + 1; j-- > 0;) {  // the nearest plain move-to at or before i
      if (path.Types[j] == PT_MOVETO) {
        Step(data, path.Points[i], path.Points[j]);
        break;
      }
    }
  }
}

// Points gather until one carries the close flag; those after the last such point are not drawn.
void DrawPathPolygons(gdi::HDC dc, const TPath& path) {
  std::vector<TPoint> polygon;
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  for (std::size_t i = 0; i < n; ++i) {
    polygon.push_back(path.Points[i]);
    if ((path.Types[i] & PT_CLOSEFIGURE) == 0) continue;
    gdi::Polygon(dc, polygon.data(), static_cast<int>(polygon.size()));
    polygon.clear();
  }
}

}  // namespace glintrail
