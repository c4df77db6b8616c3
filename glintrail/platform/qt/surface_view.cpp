/*
 * Shows a control's surface in a Qt widget and passes pointer, key and leave events to the control
 * as window messages. Sizing, painting, partial updates and pointer mapping share one scale, so
 * they agree on where each surface pixel lies. The installed QtBackend, when there is one, learns
 * the key state before a message goes out. The scroll area keeps two copies of the scroll
 * position, the bars' and the box's, and a flag stops a sync from the box from echoing back into
 * it.
 */
#include "glintrail/platform/qt/surface_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cmath>

#include "glintrail/platform/qt/qt_backend.h"

namespace glintrail::qt {
namespace {

// The key flags of a message, from the buttons and modifiers an event carries.
std::uint16_t KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  std::uint16_t keys = 0;
  if (buttons & Qt::LeftButton) keys |= vcl::MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= vcl::MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= vcl::MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= vcl::MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= vcl::MK_CONTROL;
  return keys;
}

// The keyboard state follows the input received, as GetKeyState does.
void TrackModifiers(Qt::KeyboardModifiers modifiers) {
  // Records releases as well as presses, so a modifier let go while another window had the focus
  // is corrected by the next mouse event.
  if (QtBackend* backend = QtBackend::Current()) {
    backend->SetKeyDown(vcl::VK_SHIFT, modifiers & Qt::ShiftModifier);
    backend->SetKeyDown(vcl::VK_CONTROL, modifiers & Qt::ControlModifier);
    backend->SetKeyDown(vcl::VK_MENU, modifiers & Qt::AltModifier);
  }
}

// Zero means the control gets no message for the key; the key handlers then pass the event to
// QWidget, which ignores it so that a parent may take it.
int VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
      return vcl::VK_SHIFT;
    case Qt::Key_Control:
      return vcl::VK_CONTROL;
    case Qt::Key_Alt:
      return vcl::VK_MENU;
    case Qt::Key_Escape:
      return vcl::VK_ESCAPE;
    default:
      return 0;
  }
}

}  // namespace

SurfaceView::SurfaceView(vcl::TWinControl& control, QWidget* parent)
    : QWidget(parent), control_(control) {
  // Without tracking, Qt reports moves only while a button is held, and the control would miss
  // plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (QtBackend* backend = QtBackend::Current())
    backend->Attach(control_, *this);
  else  // the control would draw, and nothing would ever reach this widget
    qWarning(
        "glintrail: a view was made with no QtBackend installed; install one with "
        "glintrail::vcl::SetBackend before making views, or the picture and its dashes "
        "will not show");
}

SurfaceView::~SurfaceView() {
  if (QtBackend* backend = QtBackend::Current()) backend->Detach(control_);
}

double SurfaceView::SurfaceScale() const {
  const double ratio = devicePixelRatioF();
  // The small addend lets a ratio such as 1.9999999 count as 2. Ratio 2.5 gives k = 2 and scale
  // 1.25; at device resolution k = 1 and the scale is 2.5. The lower bound of 1 keeps a ratio
  // below 1 from dividing by zero.
  const double k = deviceResolution_ ? 1.0 : std::max(1.0, std::floor(ratio + 1e-6));
  return ratio / k;
}

TPoint SurfaceView::SurfacePixel(QPointF position) const {
  const QPointF p = position * SurfaceScale();
  const auto clamp = [](double v) {
    // Rounds down rather than towards zero, so -0.5 becomes pixel -1 and not pixel 0. The clamp
    // comes before the cast, since converting an out-of-range double to an integer is undefined.
    return std::int32_t(std::clamp(std::floor(v), double(INT32_MIN), double(INT32_MAX)));
  };
  return {clamp(p.x()), clamp(p.y())};
}

QPointF SurfaceView::WidgetPosition(TPoint pixel) const {
  const double scale = SurfaceScale();
  // The half pixel keeps rounding errors away from pixel edges: at scale 1.5, pixel 3 gives 3.5 /
  // 1.5 = 2.33, which maps back to 3.5 and so to 3.
  return {(pixel.X + 0.5) / scale, (pixel.Y + 0.5) / scale};
}

void SurfaceView::SetDeviceResolution(bool on) {
  if (on == deviceResolution_) return;
  deviceResolution_ = on;
  // A new scale needs a new surface size: a widget 100 wide at ratio 2 goes from 100 to 200
  // surface pixels.
  FitSurface();
}

void SurfaceView::ShowArea(const TRect& area) {
  const double scale = SurfaceScale();
  const QRectF logical(area.Left / scale, area.Top / scale, (area.Right - area.Left) / scale,
                       (area.Bottom - area.Top) / scale);
  // Rounds outwards, so partly covered logical pixels are repainted too: at scale 1.5 the span 1
  // to 2 is 0.67 to 1.33 and becomes 0 to 2.
  update(logical.toAlignedRect());
}

void SurfaceView::paintEvent(QPaintEvent*) {
  gdi::Surface& s = control_.Screen();
  if (s.Width() == 0 || s.Height() == 0) return;
  // The constructor wraps the surface's own memory, so the image must stay within this call. This
  // format ignores the top byte of a pixel, so alpha values have no effect here.
  QImage image(reinterpret_cast<const uchar*>(s.Pixels().data()), s.Width(), s.Height(),
               s.Width() * 4, QImage::Format_RGB32);
  // Drawn at its own ratio, the image lands k x k device pixels a surface pixel: a whole
  // factor, without smoothing, so every dash keeps one thickness.
  image.setDevicePixelRatio(SurfaceScale());
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(0, 0), image);
}

// Rounds down so that the surface does not reach past the widget: width 101 at scale 1.25 gives
// 126 pixels, not 126.25. The whole widget is repainted, because the scale can change while the
// bounds stay equal.
void SurfaceView::FitSurface() {
  const double scale = SurfaceScale();
  control_.SetBounds(control_.Left(), control_.Top(), std::int32_t(std::floor(width() * scale)),
                     std::int32_t(std::floor(height() * scale)));
  update();
}

void SurfaceView::resizeEvent(QResizeEvent*) {
  FitSurface();
}

void SurfaceView::SendMouse(std::uint32_t msg, QMouseEvent* event) {
  // Comes before Perform, so that a handler asking for the key state finds the same modifiers as
  // in the message's flags.
  TrackModifiers(event->modifiers());
  const TPoint p = SurfacePixel(event->position());
  control_.Perform(msg, KeyFlags(event->buttons(), event->modifiers()),
                   vcl::MakePointParam(p.X, p.Y));
  if (QtBackend* backend = QtBackend::Current()) backend->PresentAll();
}

void SurfaceView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SendMouse(vcl::WM_LBUTTONDOWN, event);
}

void SurfaceView::mouseMoveEvent(QMouseEvent* event) {
  SendMouse(vcl::WM_MOUSEMOVE, event);
}

// Does not call QWidget's default, which would pass the event on to mousePressEvent and add a
// WM_LBUTTONDOWN to the double click.
void SurfaceView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SendMouse(vcl::WM_LBUTTONDBLCLK, event);
}

void SurfaceView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SendMouse(vcl::WM_LBUTTONUP, event);
}

void SurfaceView::keyPressEvent(QKeyEvent* event) {
  const int vk = VirtualKey(event->key());
  if (vk == 0) return QWidget::keyPressEvent(event);
  if (QtBackend* backend = QtBackend::Current()) backend->SetKeyDown(vk, true);
  control_.Perform(vcl::WM_KEYDOWN, std::uintptr_t(vk), 0);
}

void SurfaceView::keyReleaseEvent(QKeyEvent* event) {
  const int vk = VirtualKey(event->key());
  if (vk == 0) return QWidget::keyReleaseEvent(event);
  if (QtBackend* backend = QtBackend::Current()) backend->SetKeyDown(vk, false);
  control_.Perform(vcl::WM_KEYUP, std::uintptr_t(vk), 0);
}

void SurfaceView::leaveEvent(QEvent*) {
  control_.Perform(vcl::CM_MOUSELEAVE, 0, 0);
  if (QtBackend* backend = QtBackend::Current()) backend->PresentAll();
}

ScrollBoxView::ScrollBoxView(vcl::TScrollBox& box, QWidget* parent)
    : QAbstractScrollArea(parent), box_(box), surface_(new SurfaceView(box)) {
  // The area takes ownership of the surface view here, so surface_ is a plain pointer that is not
  // deleted by hand.
  setViewport(surface_);
  setFrameShape(QFrame::NoFrame);
  // The keyboard focus goes to the surface, which sends keys to the control: the area would
  // take the arrows to scroll (a viewport hands its focus to its area unless told otherwise).
  surface_->setFocusProxy(nullptr);
  // Set after the surface's own proxy is cleared; otherwise the two widgets would name each other.
  setFocusProxy(surface_);
}

void ScrollBoxView::SyncScrollBars() {
  // Changing a bar can call scrollContentsBy while the other bar still holds its old value, which
  // would then overwrite the box's position. Each range is set before its value, because a bar
  // clamps its value to its range.
  syncing_ = true;
  horizontalScrollBar()->setRange(0, box_.ScrollRange(vcl::SB_HORZ));
  horizontalScrollBar()->setPageStep(std::max(1, box_.ClientWidth()));
  horizontalScrollBar()->setValue(box_.ScrollPos(vcl::SB_HORZ));
  verticalScrollBar()->setRange(0, box_.ScrollRange(vcl::SB_VERT));
  verticalScrollBar()->setPageStep(std::max(1, box_.ClientHeight()));
  verticalScrollBar()->setValue(box_.ScrollPos(vcl::SB_VERT));
  syncing_ = false;
}

void ScrollBoxView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  SyncScrollBars();
}

bool ScrollBoxView::viewportEvent(QEvent* event) {
  // The box takes its new size when the surface view handles the resize, after this filter:
  // the scroll ranges follow once it has.
  if (event->type() == QEvent::Resize)
    QMetaObject::invokeMethod(
        this, [this] { SyncScrollBars(); }, Qt::QueuedConnection);
  // False lets the event go on to the surface view's own handlers. A wheel event moves the bars
  // instead, and their change comes back through scrollContentsBy.
  return event->type() == QEvent::Wheel ? QAbstractScrollArea::viewportEvent(event) : false;
}

void ScrollBoxView::scrollContentsBy(int, int) {
  if (syncing_) return;
  // Reads the bars' absolute values instead of the deltas, so no error can build up between bars
  // and box.
  box_.ScrollTo(vcl::SB_HORZ, horizontalScrollBar()->value());
  box_.ScrollTo(vcl::SB_VERT, verticalScrollBar()->value());
  if (QtBackend* backend = QtBackend::Current()) backend->PresentAll();
}

}  // namespace glintrail::qt
