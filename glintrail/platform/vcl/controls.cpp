// Controls, the control canvas, window services and the screen.
#include "glintrail/platform/vcl/controls.h"

#include <algorithm>

#include "glintrail/platform/vcl/backend.h"

namespace glintrail::vcl {

// --- TControl -----------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // Marks the area for repainting and leaves the parent's list, which would otherwise keep a
  // dangling pointer.
  SetParent(nullptr);
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
  // The far edges are held to the 32-bit range: a control never wraps around.
  auto end = [](std::int32_t start, std::int32_t size) {
    // The sum is made in 64 bits, and a negative size counts as 0. A start of 2147483600 with size
    // 100 ends at 2147483647, leaving a width of 47.
    return std::int32_t(std::min<std::int64_t>(std::int64_t(start) + std::max(0, size), INT32_MAX));
  };
  const TRect fresh{left, top, end(left, width), end(top, height)};
  if (fresh == bounds_) return;
  // Invalidate reads bounds_, so it is called on both sides of the change: once for the place
  // left, once for the place taken.
  Invalidate();
  bounds_ = fresh;
  Invalidate();
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) {
    // Must come before parent_ changes, because Invalidate reaches the old window through it.
    Invalidate();
    std::erase(parent_->controls_, this);
  }
  parent_ = parent;
  if (parent_ != nullptr) {
    // Children are painted in list order, so a newly added one lies on top.
    parent_->controls_.push_back(this);
    Invalidate();
  }
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (parent_ != nullptr) parent_->ChildrenChanged();
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (align_ == alClient && parent_ != nullptr)
    SetBounds(0, 0, parent_->ClientWidth(), parent_->ClientHeight());
}

void TControl::Invalidate() {
  if (parent_ == nullptr) return;
  const TPoint o = parent_->ScrollOffset();
  // Bounds are in scrolled content coordinates, the region in surface coordinates: a Left of 50
  // under an offset of 30 is marked from 20.
  gdi::UniqueRgn area(gdi::CreateRectRgn(bounds_.Left - o.X, bounds_.Top - o.Y, bounds_.Right - o.X,
                                         bounds_.Bottom - o.Y));
  parent_->InvalidateRegion(area.get());
}

// --- TWinControl --------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  // WndProc is called virtually, so an override in a derived class is reached. A replacement that
  // still wants this handling must keep the old function and call it.
  WindowProc = [this](TMessage& m) { WndProc(m); };
}

// SetParent erases from controls_, so the loop needs a copy. Owned children are deleted later, by
// ~TComponent, and by then must no longer point to this window.
TWinControl::~TWinControl() {
  // The children go on without this window.
  for (TControl* child : std::vector<TControl*>(controls_))
    child->SetParent(nullptr);
}

std::intptr_t TWinControl::Perform(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WindowProc(m);
  return m.Result;
}

void TWinControl::WndProc(TMessage&) {}

void TWinControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                            std::int32_t height) {
  TControl::SetBounds(left, top, width, height);
  // The base call has already replaced the bounds, so the surface still tells the old size. A mere
  // move ends here, with no repaint of this window's own content.
  if (screen_.Width() == Width() && screen_.Height() == Height()) return;
  screen_.Resize(Width(), Height());
  for (TControl* child : controls_)
    if (child->Align() == alClient) child->SetBounds(0, 0, Width(), Height());
  InvalidateRegion(nullptr);
  Update();
  if (OnResize) OnResize(this);
}

void TWinControl::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  InvalidateRegion(nullptr);
}

void TWinControl::InvalidateRegion(gdi::HRGN region) {
  Invalidate(region, nullptr);
}

void TWinControl::InvalidateOwned(gdi::UniqueRgn region) {
  // The handle is read before the move, since the order in which call arguments are evaluated is
  // not fixed.
  const gdi::HRGN area = region.get();
  Invalidate(area, std::move(region));
}

void TWinControl::Invalidate(gdi::HRGN region, gdi::UniqueRgn owned) {
  const TRect client{0, 0, Width(), Height()};
  gdi::UniqueRgn area;
  TRect box{};
  if (region != nullptr && gdi::GetRgnBox(region, &box) != gdi::ERROR && box.Left >= client.Left &&
      box.Top >= client.Top && box.Right <= client.Right && box.Bottom <= client.Bottom) {
    // Within the client area: the given region, or a copy of one the caller keeps.
    area = owned ? std::move(owned) : gdi::UniqueRgn(gdi::CreateScaledRgn(region, 1, 0, 0));
  } else {
    area.reset(gdi::CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom));
    // A region reaching outside is cut to the client area: in a window 100 wide, one spanning 80
    // to 120 keeps 80 to 100. A null region leaves the whole client area marked.
    if (region != nullptr) gdi::CombineRgn(area.get(), area.get(), region, gdi::RGN_AND);
  }
  if (!area) return;
  // The first area is adopted as it is; later ones are merged into it until Update takes the lot.
  if (!invalid_)
    invalid_ = std::move(area);
  else
    gdi::CombineRgn(invalid_.get(), invalid_.get(), area.get(), gdi::RGN_OR);
}

void TWinControl::PaintWindow(gdi::HDC dc) {
  PaintBackground(dc);
  const TPoint o = ScrollOffset();
  for (TControl* child : controls_)
    if (child->Visible()) child->PaintOn(dc, {child->Left() - o.X, child->Top() - o.Y});
}

void TWinControl::PaintBackground(gdi::HDC dc) {
  // The background shows only where no opaque child lies over it.
  TRect area{0, 0, Width(), Height()};
  if (dc->clip) gdi::GetRgnBox(dc->clip.get(), &area);
  const TPoint o = ScrollOffset();
  // Stays null until a visible opaque child turns up; if none does, the whole box is filled in one
  // call.
  gdi::UniqueRgn background;
  for (const TControl* child : controls_) {
    if (!child->Visible() || !child->Opaque()) continue;
    const TRect r = child->BoundsRect();
    const TRect covered{r.Left - o.X, r.Top - o.Y, r.Right - o.X, r.Bottom - o.Y};
    if (covered.Left <= area.Left && covered.Top <= area.Top && covered.Right >= area.Right &&
        covered.Bottom >= area.Bottom)
      return;  // the usual case: a picture under the whole area
    if (!background)
      background.reset(gdi::CreateRectRgn(area.Left, area.Top, area.Right, area.Bottom));
    gdi::UniqueRgn part(
        gdi::CreateRectRgn(covered.Left, covered.Top, covered.Right, covered.Bottom));
    // Each opaque child is cut out of what remains: with an area 0 to 100 wide and a child over 0
    // to 60 at full height, only 60 to 100 is filled.
    gdi::CombineRgn(background.get(), background.get(), part.get(), gdi::RGN_DIFF);
  }
  // The context's clip limits the fill to the area itself.
  gdi::UniqueObject<gdi::BrushObject> brush(gdi::CreateSolidBrush(color_));
  if (!background) {
    gdi::FillRect(dc, &area, brush.get());
    return;
  }
  for (const pixman_box32_t& b : gdi::RegionBoxes(background.get())) {
    const TRect r{b.x1, b.y1, b.x2, b.y2};
    gdi::FillRect(dc, &r, brush.get());
  }
}

void TWinControl::Update() {
  if (!invalid_) return;
  // Taken out before painting, so that an area marked while painting starts a fresh region and
  // waits for the next Update.
  gdi::UniqueRgn area = std::move(invalid_);
  // Painted straight into the screen, clipped to the invalid area: the cost follows the area.
  {
    gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateSurfaceDC(&screen_));
    dc->clip = std::move(area);  // the context takes the area over: no copy
    PaintWindow(dc.get());
  }
  // The block above has closed, so the context is gone before the surface is presented.
  Present();
}

void TWinControl::Present() {
  const TRect changed = screen_.TakeChanged();
  if (changed.Left < changed.Right && changed.Top < changed.Bottom)
    CurrentBackend().Present(*this, changed);
}

// --- TScrollBox ---------------------------------------------------------------------------------

std::int32_t TScrollBox::ScrollRange(int bar) const {
  std::int32_t extent = 0;
  for (const TControl* child : Controls())
    if (child->Visible())
      extent =
          std::max(extent, bar == SB_HORZ ? child->BoundsRect().Right : child->BoundsRect().Bottom);
  // Children reaching to 500 in a client area of 200 give a range of 300; when everything fits,
  // the range is 0.
  return std::max(0, extent - (bar == SB_HORZ ? ClientWidth() : ClientHeight()));
}

void TScrollBox::ScrollTo(int bar, std::int32_t pos) {
  // The low word holds the scroll code and the high word the position: 300 is sent as 300 * 65536
  // + 4.
  const auto wParam = std::uintptr_t(SB_THUMBPOSITION) | (std::uintptr_t(std::uint16_t(pos)) << 16);
  Perform(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, wParam, 0);
}

void TScrollBox::WndProc(TMessage& message) {
  if ((message.Msg == WM_HSCROLL || message.Msg == WM_VSCROLL) &&
      (message.WParam & 0xFFFF) == SB_THUMBPOSITION) {
    const int bar = message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    // The high word is read back as signed, so a request for -5 arrives as -5 and is clamped to 0
    // instead of jumping to the far end.
    const std::int32_t wanted = std::int16_t(std::uint16_t((message.WParam >> 16) & 0xFFFF));
    const std::int32_t pos = std::clamp(wanted, 0, ScrollRange(bar));
    if (pos != ScrollPos(bar)) {
      (bar == SB_HORZ ? pos_.X : pos_.Y) = pos;
      // A scroll shifts all children at once, so the whole window is repainted; an unchanged
      // position costs nothing.
      InvalidateRegion(nullptr);
      Update();
    }
    return;
  }
  TWinControl::WndProc(message);
}

// --- TImage and TShape --------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool on) {
  autoSize_ = on;
  PictureChanged();
}

void TImage::PictureChanged() {
  if (autoSize_) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  // Needed even after SetBounds, which returns early when the size is the same although the pixels
  // may differ.
  Invalidate();
}

void TImage::PaintOn(gdi::HDC dc, TPoint origin) {
  if (picture_.Handle() == nullptr) return;
  // Copies without stretching: a picture 50 wide in a control 80 wide leaves the last 30 columns
  // to the background.
  gdi::BitBlt(dc, origin.X, origin.Y, std::min(Width(), picture_.Width()),
              std::min(Height(), picture_.Height()), picture_.Canvas().Handle(), 0, 0,
              gdi::SRCCOPY);
}

bool TImage::Opaque() const {
  // Must agree with PaintOn: true only when the copy fills the whole control, as the parent skips
  // its background there.
  return picture_.Handle() != nullptr && picture_.Width() >= Width() &&
         picture_.Height() >= Height();
}

void TShape::PaintOn(gdi::HDC dc, TPoint origin) {
  // A pen of width 0 draws no outline.
  gdi::UniqueObject<gdi::PenObject> pen(
      gdi::CreatePen(pen_.Width() > 0 ? gdi::PS_SOLID : gdi::PS_NULL, pen_.Width(), pen_.Color()));
  gdi::UniqueObject<gdi::BrushObject> brush(gdi::CreateBrushIndirect(ToLogBrush(brush_)));
  gdi::SelectObject(dc, pen.get());
  gdi::SelectObject(dc, brush.get());
  const int oldMix = gdi::SetROP2(dc, MixModeOf(pen_.Mode()));
  const int oldBk = gdi::SetBkMode(dc, gdi::TRANSPARENT);
  gdi::Rectangle(dc, origin.X, origin.Y, origin.X + Width(), origin.Y + Height());
  gdi::SetBkMode(dc, oldBk);
  gdi::SetROP2(dc, oldMix);
  // The pen and brush are deleted when this method returns, so they must first leave the context,
  // which the parent goes on using for the next child.
  gdi::ResetSelection(dc, gdi::ObjectKind::Pen);
  gdi::ResetSelection(dc, gdi::ObjectKind::Brush);
}

// --- TControlCanvas -----------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
  FreeHandle();
}

void TControlCanvas::SetControl(TWinControl* control) {
  if (control == control_) return;
  // Comes before control_ changes, so that the drawing is presented on the control it was made
  // for.
  FreeHandle();
  control_ = control;
}

void TControlCanvas::FreeHandle() {
  if (!HandleAllocated()) return;
  // The context is deleted before Present. Without a context the method has already returned, so
  // repeated calls do nothing.
  gdi::DeleteDC(DetachHandle());
  if (control_ != nullptr) control_->Present();
}

void TControlCanvas::Abandon() {
  if (HandleAllocated()) gdi::DeleteDC(DetachHandle());
  // With no control left, a later FreeHandle, such as the destructor's, cannot reach the one that
  // went away.
  control_ = nullptr;
}

HDC TControlCanvas::CreateHandle() {
  if (control_ == nullptr) throw Exception("Canvas does not allow drawing");
  return gdi::CreateSurfaceDC(&control_->Screen());
}

// --- Window services and the screen -------------------------------------------------------------

bool InvalidateRgn(TWinControl* control, gdi::HRGN region, bool) {
  if (control == nullptr) return false;
  control->InvalidateRegion(region);
  return true;
}

bool UpdateWindow(TWinControl* control) {
  if (control == nullptr) return false;
  control->Update();
  return true;
}

std::int32_t GetScrollPos(TWinControl* control, int bar) {
  // The cast yields null both for a null control and for one that is no scroll box; either way the
  // position is 0.
  const auto* box = dynamic_cast<TScrollBox*>(control);
  return box != nullptr ? box->ScrollPos(bar) : 0;
}

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  CurrentBackend().SetCursor(cursor);
}

const TCursorImage* TScreen::Cursors(TCursor index) const {
  const auto c = cursors_.find(index);
  // The pointer leads into the map and stays valid when other cursors are added; setting the same
  // index again changes the image behind it.
  return c != cursors_.end() ? &c->second : nullptr;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

}  // namespace glintrail::vcl
