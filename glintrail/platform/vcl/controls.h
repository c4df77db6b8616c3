// Controls: windowed controls with a pixel surface as their screen and a replaceable window
// procedure, graphic controls painted by their parent, a scroll box, an image and a shape; the
// control canvas; and the screen with its cursors.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <array>
#include <map>
#include <memory>

#include "glintrail/platform/gdi/gdi.h"
#include "glintrail/platform/vcl/components.h"
#include "glintrail/platform/vcl/graphics.h"

namespace glintrail::vcl {

class TWinControl;

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class GLINTRAIL_API TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  std::int32_t Left() const { return bounds_.Left; }
  std::int32_t Top() const { return bounds_.Top; }
  std::int32_t Width() const { return bounds_.Right - bounds_.Left; }
  std::int32_t Height() const { return bounds_.Bottom - bounds_.Top; }
  TRect BoundsRect() const { return bounds_; }
  void SetLeft(std::int32_t v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(std::int32_t v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(std::int32_t v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(std::int32_t v) { SetBounds(Left(), Top(), Width(), v); }
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height);
  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // Paints the control onto its parent's surface with its top-left corner at origin.
  virtual void PaintOn(gdi::HDC, TPoint) {}
  // Whether painting overwrites every pixel of the control's bounds (the parent then need not
  // paint its background there).
  virtual bool Opaque() const { return false; }
  // Asks the parent to repaint this control's area.
  void Invalidate();

 private:
  TRect bounds_{};
  TWinControl* parent_ = nullptr;
  bool visible_ = true;
  TAlign align_ = alNone;
};

// Painted by its parent, into the parent's surface.
class GLINTRAIL_API TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

using TWndMethod = std::function<void(TMessage&)>;

// A control with a window: a pixel surface of its client size that is its screen, and a window
// procedure that tests, backends and hooks all go through.
class GLINTRAIL_API TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // Replaceable; the default is the control's own message handling (WndProc).
  TWndMethod WindowProc;
  // Raised after the client size changed.
  TNotifyEvent OnResize;
  // Sends a message through WindowProc and returns its result.
  std::intptr_t Perform(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

  gdi::Surface& Screen() { return screen_; }
  std::int32_t ClientWidth() const { return Width(); }
  std::int32_t ClientHeight() const { return Height(); }
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override;
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  const std::vector<TControl*>& Controls() const { return controls_; }

  // Marks an area (nullptr: everything) to be repainted, background first.
  void InvalidateRegion(gdi::HRGN region);
  // The same for an area the caller gives up, kept without a copy when it lies in the client
  // area: erases hand over sets of hundreds of thousands of boxes.
  void InvalidateOwned(gdi::UniqueRgn region);
  // Repaints the marked area now and presents it.
  void Update();
  // Presents what drawing through device contexts changed on the surface.
  void Present();
  // Where the children are drawn: their positions less the scroll offset.
  virtual TPoint ScrollOffset() const { return {}; }

 protected:
  virtual void WndProc(TMessage& message);
  // Paints the whole client area into the surface: background, then graphic children.
  virtual void PaintWindow(gdi::HDC dc);
  // The background where the context's clip lets it through and no opaque child covers it.
  void PaintBackground(gdi::HDC dc);
  void ChildrenChanged() { InvalidateRegion(nullptr); }

 private:
  friend class TControl;
  void Invalidate(gdi::HRGN region, gdi::UniqueRgn owned);

  gdi::Surface screen_;
  gdi::UniqueRgn invalid_;
  std::vector<TControl*> controls_;
  TColor color_ = MakeRGB(240, 240, 240);
  bool doubleBuffered_ = false;
};

// Scroll bars whose positions move the children; scrolling goes through the window procedure
// as WM_HSCROLL and WM_VSCROLL.
class GLINTRAIL_API TScrollBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::int32_t ScrollPos(int bar) const { return bar == SB_HORZ ? pos_.X : pos_.Y; }
  // The largest position on a bar: the children's extent beyond the client area.
  std::int32_t ScrollRange(int bar) const;
  // What the user's scroll bar does: sends the scroll message for that position.
  void ScrollTo(int bar, std::int32_t pos);
  TPoint ScrollOffset() const override { return pos_; }

 protected:
  void WndProc(TMessage& message) override;

 private:
  TPoint pos_{};
};

// Shows a picture.
class GLINTRAIL_API TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  TBitmap& Picture() { return picture_; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  void PaintOn(gdi::HDC dc, TPoint origin) override;
  bool Opaque() const override;

 private:
  void PictureChanged();
  TBitmap picture_;
  bool autoSize_ = false;
};

// A rectangle drawn with its pen and brush.
class GLINTRAIL_API TShape : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  void PaintOn(gdi::HDC dc, TPoint origin) override;

 private:
  TPen pen_;
  TBrush brush_;
};

// Draws on a windowed control's screen through a device context obtained on demand. Bound to
// no control, it has nothing to draw on and its drawing calls throw.
class GLINTRAIL_API TControlCanvas : public TCanvas {
 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TWinControl* Control() const { return control_; }
  void SetControl(TWinControl* control);
  // Gives the context back and presents what it changed.
  void FreeHandle();
  // The control is going away: drop the context and the control without touching either.
  void Abandon();

 protected:
  HDC CreateHandle() override;

 private:
  TWinControl* control_ = nullptr;
};

// Window services over controls.
GLINTRAIL_API bool InvalidateRgn(TWinControl* control, gdi::HRGN region, bool erase);
GLINTRAIL_API bool UpdateWindow(TWinControl* control);
GLINTRAIL_API std::int32_t GetScrollPos(TWinControl* control, int bar);

// Cursors.
using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crSizeAll = -22;

// A two-colour cursor image: every pixel transparent, black or white.
struct GLINTRAIL_API TCursorImage {
  enum Pixel : std::uint8_t { Transparent, Black, White };
  std::int32_t width = 32, height = 32;
  TPoint hotspot;
  std::vector<Pixel> pixels;  // row by row
};

// The screen: the application cursor and the table of cursor images.
class GLINTRAIL_API TScreen {
 public:
  TCursor Cursor() const { return cursor_; }
  // Replaces the application cursor; crDefault removes the override.
  void SetCursor(TCursor cursor);
  const TCursorImage* Cursors(TCursor index) const;
  void SetCursors(TCursor index, TCursorImage image) { cursors_[index] = std::move(image); }

 private:
  TCursor cursor_ = crDefault;
  std::map<TCursor, TCursorImage> cursors_;
};

GLINTRAIL_API TScreen& Screen();

}  // namespace glintrail::vcl
