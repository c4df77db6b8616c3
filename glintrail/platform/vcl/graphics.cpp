// Pens, brushes, fonts and canvases.
#include <algorithm>
#include <cmath>

#include "glintrail/platform/vcl/graphics.h"

namespace glintrail::vcl {

int MixModeOf(TPenMode mode) {
  // Indexed by the enumerator's value, so the entries must stay in the order of TPenMode: pmCopy
  // is 4 and picks the fifth entry. A value past pmNotXor, possible through a cast, falls back to
  // plain copying instead of reading beyond the table.
  static constexpr int kModes[] = {
      gdi::R2_BLACK,       gdi::R2_WHITE,      gdi::R2_NOP,         gdi::R2_NOT,
      gdi::R2_COPYPEN,     gdi::R2_NOTCOPYPEN, gdi::R2_MERGEPENNOT, gdi::R2_MASKPENNOT,
      gdi::R2_MERGENOTPEN, gdi::R2_MASKNOTPEN, gdi::R2_MERGEPEN,    gdi::R2_NOTMERGEPEN,
      gdi::R2_MASKPEN,     gdi::R2_NOTMASKPEN, gdi::R2_XORPEN,      gdi::R2_NOTXORPEN};
  return mode <= pmNotXor ? kModes[mode] : gdi::R2_COPYPEN;
}

// Writes the fields directly rather than through the setters, so OnChange fires once, after all of
// them are in place, and fires even if nothing differs. OnChange itself is not copied: the target
// keeps reporting to its own listener. A source of another kind goes to the base class.
void TPen::Assign(const TPersistent& source) {
  const auto* p = dynamic_cast<const TPen*>(&source);
  if (p == nullptr) return TPersistent::Assign(source);
  color_ = p->color_;
  width_ = p->width_;
  mode_ = p->mode_;
  Changed();
}

void TBrush::Assign(const TPersistent& source) {
  const auto* b = dynamic_cast<const TBrush*>(&source);
  if (b == nullptr) return TPersistent::Assign(source);
  color_ = b->color_;
  style_ = b->style_;
  Changed();
}

std::int32_t TFont::Size() const {
  // The sign flips because negative heights are character heights: -11 gives 11 * 72 / 96 = 8.25,
  // so 8 points. A positive cell height comes out as a negative size.
  return std::int32_t(std::lround(-double(height_) * 72.0 / 96.0));
}

void TFont::SetSize(std::int32_t points) {
  // Held to the 32-bit range: the height is the size at 96 pixels per inch, negated.
  const double pixels =
      std::clamp(std::round(points * 96.0 / 72.0), -double(INT32_MAX), double(INT32_MAX));
  // 8 points are 10.67 pixels, rounded to 11 and stored as -11. The clamp stops at -INT32_MAX, not
  // INT32_MIN, so this negation cannot overflow.
  SetHeight(-std::int32_t(pixels));
}

void TFont::Assign(const TPersistent& source) {
  const auto* f = dynamic_cast<const TFont*>(&source);
  if (f == nullptr) return TPersistent::Assign(source);
  name_ = f->name_;
  height_ = f->height_;
  style_ = f->style_;
  color_ = f->color_;
  Changed();
}

gdi::LOGFONT TFont::ToLogFont() const {
  gdi::LOGFONT f;
  f.lfHeight = height_;
  f.lfWeight = style_.Bold ? gdi::FW_BOLD : gdi::FW_NORMAL;
  f.lfItalic = style_.Italic;
  f.lfUnderline = style_.Underline;
  f.lfFaceName = name_;
  return f;
}

gdi::LOGBRUSH ToLogBrush(const TBrush& brush) {
  gdi::LOGBRUSH b{gdi::BS_SOLID, brush.Color(), 0};
  if (brush.Style() == bsClear) b.lbStyle = gdi::BS_NULL;
  // Relies on the hatched styles being the last in TBrushStyle: bsCross is 6 and bsHorizontal 2,
  // which gives hatch 4.
  if (brush.Style() >= bsHorizontal) {
    b.lbStyle = gdi::BS_HATCHED;
    b.lbHatch = brush.Style() - bsHorizontal;  // the same order as the hatch styles
  }
  return b;
}

TCanvas::TCanvas() {
  // Changes only mark the canvas; the drawing objects are rebuilt at the next Handle call, so
  // several changes in a row cost one rebuild. Replacing one of these handlers would cut that
  // object off from the canvas.
  auto stale = [this] { stale_ = true; };
  pen_.OnChange = stale;
  brush_.OnChange = stale;
  font_.OnChange = stale;
}

TCanvas::~TCanvas() {
  // Frees the pen, brush and font objects but not the context, which is left to the subclass that
  // created it.
  ReleaseSelections();
}

HDC TCanvas::Handle() {
  if (dc_ == nullptr) {
    dc_ = CreateHandle();
    // A fresh context has none of this canvas's objects selected, so they must be realized even if
    // no property changed.
    stale_ = true;
  }
  Realize();
  return dc_;
}

HDC TCanvas::DetachHandle() {
  // Must run while dc_ is still set, or the context would leave with this canvas's objects
  // selected.
  ReleaseSelections();
  HDC dc = dc_;
  dc_ = nullptr;
  return dc;
}

void TCanvas::ReleaseSelections() {
  // The context has to let go of the objects before the resets below delete them.
  if (dc_ != nullptr) {
    gdi::ResetSelection(dc_, gdi::ObjectKind::Pen);
    gdi::ResetSelection(dc_, gdi::ObjectKind::Brush);
    gdi::ResetSelection(dc_, gdi::ObjectKind::Font);
  }
  penHandle_.reset();
  brushHandle_.reset();
  fontHandle_.reset();
  stale_ = true;
}

void TCanvas::Realize() {
  if (!stale_ || dc_ == nullptr) return;
  // Also sets stale_, which is why the flag is cleared only at the very end.
  ReleaseSelections();
  penHandle_.reset(gdi::CreatePen(gdi::PS_SOLID, pen_.Width(), pen_.Color()));
  gdi::SelectObject(dc_, penHandle_.get());
  gdi::SetROP2(dc_, MixModeOf(pen_.Mode()));
  brushHandle_.reset(gdi::CreateBrushIndirect(ToLogBrush(brush_)));
  gdi::SelectObject(dc_, brushHandle_.get());
  gdi::SetBkColor(dc_, brush_.Color());
  // Only a solid brush paints the background behind text and in hatch gaps; the other styles let
  // what is underneath show through.
  gdi::SetBkMode(dc_, brush_.Style() == bsSolid ? gdi::OPAQUE : gdi::TRANSPARENT);
  fontHandle_.reset(gdi::CreateFontIndirect(font_.ToLogFont()));
  gdi::SelectObject(dc_, fontHandle_.get());
  gdi::SetTextColor(dc_, font_.Color());
  stale_ = false;
}

TColor TCanvas::Pixels(std::int32_t x, std::int32_t y) {
  return gdi::GetPixel(Handle(), x, y);
}
void TCanvas::SetPixels(std::int32_t x, std::int32_t y, TColor color) {
  gdi::SetPixel(Handle(), x, y, color);
}
void TCanvas::MoveTo(std::int32_t x, std::int32_t y) {
  gdi::MoveToEx(Handle(), x, y, nullptr);
}
void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  gdi::LineTo(Handle(), x, y);
}
TPoint TCanvas::PenPos() {
  return Handle()->position;
}
void TCanvas::Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  gdi::Rectangle(Handle(), l, t, r, b);
}
void TCanvas::Ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  gdi::Ellipse(Handle(), l, t, r, b);
}
void TCanvas::Polygon(std::span<const TPoint> points) {
  gdi::Polygon(Handle(), points.data(), int(points.size()));
}
void TCanvas::FillRect(const TRect& r) {
  // Fetched first because Handle may replace brushHandle_; within a single call the arguments
  // could be evaluated in the other order and pass the old brush.
  HDC dc = Handle();
  gdi::FillRect(dc, &r, brushHandle_.get());
}
void TCanvas::FloodFill(std::int32_t x, std::int32_t y, TColor color, TFillStyle style) {
  gdi::ExtFloodFill(Handle(), x, y, color,
                    style == fsSurface ? gdi::FLOODFILLSURFACE : gdi::FLOODFILLBORDER);
}
void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  // Sizes that 32 bits cannot hold copy nothing.
  const std::int64_t w = std::int64_t(dest.Right) - dest.Left,
                     h = std::int64_t(dest.Bottom) - dest.Top;
  // Subtracted in 64 bits: a rectangle from -2000000000 to 2000000000 is 4000000000 wide, which
  // would overflow 32 bits. Negative sizes within the range are passed on.
  const std::int64_t sw = std::int64_t(sourceRect.Right) - sourceRect.Left;
  const std::int64_t sh = std::int64_t(sourceRect.Bottom) - sourceRect.Top;
  for (const std::int64_t v : {w, h, sw, sh})
    if (v < INT32_MIN || v > INT32_MAX) return;
  gdi::StretchBlt(Handle(), dest.Left, dest.Top, std::int32_t(w), std::int32_t(h), source.Handle(),
                  sourceRect.Left, sourceRect.Top, std::int32_t(sw), std::int32_t(sh), copyMode_);
}
void TCanvas::Draw(std::int32_t x, std::int32_t y, TBitmap& bitmap) {
  // An empty bitmap has no handle, so there is nothing to copy.
  if (bitmap.Handle() == nullptr) return;
  gdi::BitBlt(Handle(), x, y, bitmap.Width(), bitmap.Height(), bitmap.Canvas().Handle(), 0, 0,
              copyMode_);
}
void TCanvas::StretchDraw(const TRect& dest, TBitmap& bitmap) {
  if (bitmap.Handle() == nullptr) return;
  gdi::StretchBlt(Handle(), dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top,
                  bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), copyMode_);
}
void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
  HDC dc = Handle();
  gdi::TextOut(dc, x, y, text);
  // Leaves the pen position at the right end of the text, on the same y, so a following TextOut at
  // PenPos continues the line. If measuring fails the width is 0 and the pen stays at x.
  gdi::MoveToEx(dc, x + TextWidth(text), y, nullptr);
}
std::int32_t TCanvas::TextWidth(const std::string& text) {
  gdi::TSize size;
  // Measures with the canvas's current font, since Handle selects it first.
  return gdi::GetTextExtentPoint32(Handle(), text, &size) ? size.cx : 0;
}
std::int32_t TCanvas::TextHeight(const std::string& text) {
  gdi::TSize size;
  return gdi::GetTextExtentPoint32(Handle(), text, &size) ? size.cy : 0;
}

}  // namespace glintrail::vcl
