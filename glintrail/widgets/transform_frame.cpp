// The interactive transform's frame: the handles, the drags and their cursors.
#include "glintrail/widgets/transform_frame.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "glintrail/geometry/transform.h"
#include "glintrail/widgets/overlay_p.h"

namespace glintrail::qt {
namespace {

// A handle's side, in device pixels, and how far beyond it a press still takes it.
constexpr double kHandle = 7, kReach = 3;

// The handles in the box's own terms: corners clockwise from the top left, then the middles of
// the top, right, bottom and left sides.
constexpr QPointF kHandles[8] = {{0, 0},   {1, 0},   {1, 1},   {0, 1},
                                 {0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};

// Takes fractions of the box, not pixels: with a box at x 10 and 40 wide, the top middle {0.5, 0}
// lands at x 30. It goes by the untransformed box, so callers map the result on through the
// transform.
QPointF InBox(const QRectF& box, QPointF at) {
  return {box.x() + at.x() * box.width(), box.y() + at.y() * box.height()};
}

constexpr double kDegree = std::numbers::pi / 180;

// The carried box, a device pixel thin, and its handles.
void PaintFrame(QPainter& painter, const QPolygonF& c, double ratio) {
  // Black dashes on white: seen over any picture.
  painter.setPen(QPen(Qt::white, 0));
  painter.drawPolygon(c);
  painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
  painter.drawPolygon(c);
  painter.setPen(QPen(Qt::black, 0));
  // The painter counts in logical pixels: at a ratio of 2 the 7 device pixels are a side of 3.5.
  const double side = kHandle / ratio;
  // Set only after both polygons: a brush set earlier would fill the frame and cover the picture.
  painter.setBrush(Qt::white);
  for (int i = 0; i < 8; ++i) {
    // From 4 on, the middles of the sides between neighbouring corners: 4 lies between corners 0
    // and 1, and 7 wraps round to lie between 3 and 0.
    const QPointF at = i < 4 ? c[i] : (c[i - 4] + c[(i - 3) % 4]) / 2;
    painter.drawRect(QRectF(at - QPointF(side, side) / 2, QSizeF(side, side)));
  }
}

// A turning arrow: what a drag outside the frame does.
QCursor TurnCursor() {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The wide white pass goes first, so that the thin black one keeps a light rim over dark
  // pictures.
  for (const auto& [colour, width] : {std::pair{Qt::white, 4.0}, std::pair{Qt::black, 1.6}}) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree. The arc starts at 30 degrees on a radius of 7 round
    // (12, 12), about (18.1, 8.5), which is where both strokes of the arrowhead meet.
    painter.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 240 * 16);
    painter.drawLine(QPointF(18.1, 8.5), QPointF(19, 3.5));
    painter.drawLine(QPointF(18.1, 8.5), QPointF(13.3, 7.6));
  }
  return QCursor(pixmap, 12, 12);
}

// The resize cursor nearest the direction from the middle to the handle, on screen.
Qt::CursorShape ResizeCursor(QPointF from, QPointF to) {
  const double degrees = std::atan2(to.y() - from.y(), to.x() - from.x()) / kDegree;
  // Opposite directions share a cursor, so the mask folds eight octants into four: 180 degrees
  // gives 4, then 0; -45 gives -1, then 3. With y growing downwards, 45 degrees points to the
  // bottom right.
  const int octant = int(std::lround(degrees / 45)) & 3;  // 0: -, 1: \, 2: |, 3: /
  static const Qt::CursorShape kShapes[] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor,
                                            Qt::SizeVerCursor, Qt::SizeBDiagCursor};
  return kShapes[octant];
}

// How far the handle's side moves against the anchor, never flat.
double Factor(double to, double from, double anchor, bool moves) {
  // A grip lying on the anchor has no distance to scale by; 1 leaves that side alone instead of
  // dividing by zero.
  if (!moves || from == anchor) return 1.0;
  // With the anchor at 0 and the grip at 10, a pointer at 15 gives 1.5, and one at -5 gives -0.5,
  // which mirrors the box. Near zero the factor stops at 0.001 with its sign kept, since a flat
  // transform could not be inverted for the next drag.
  const double f = (to - anchor) / (from - anchor);
  return std::abs(f) < 1e-3 ? std::copysign(1e-3, f) : f;
}

}  // namespace

// Returns null when there is nothing to carry. Otherwise the frame keeps its own copies of the
// region and coverage, which every later step starts from and Cancel() shows again.
std::unique_ptr<TransformFrame> TransformFrame::Begin(const TSelectionManager& manager,
                                                      QWidget& surface, Mapping mapping,
                                                      const TRect& clip, Show show) {
  TRect bounds{};
  if (gdi::GetRgnBox(manager.GetRegion(), &bounds) <= gdi::NULLREGION) return nullptr;
  std::unique_ptr<TransformFrame> frame(
      new TransformFrame(surface, std::move(mapping), clip, std::move(show)));
  HRGN copy = nullptr;
  CopyRegion(copy, manager.GetRegion());
  frame->region_.reset(copy);
  if (const TCoverage* c = manager.GetCoverage())
    frame->coverage_ = std::make_unique<TCoverage>(*c);
  frame->box_ = QRectF(QPointF(bounds.Left, bounds.Top), QPointF(bounds.Right, bounds.Bottom));
  // The overlay holds a bare pointer to the frame, so it must not outlive it: the destructor
  // deletes it.
  frame->drawing_ = new detail::Overlay(&surface, [f = frame.get()](QPainter& painter) {
    QPolygonF corners;
    for (int i = 0; i < 4; ++i)
      corners << f->HandleAt(i);
    PaintFrame(painter, corners, f->surface_ ? f->surface_->devicePixelRatioF() : 1.0);
  });
  return frame;
}

TransformFrame::TransformFrame(QWidget& surface, Mapping mapping, const TRect& clip, Show show)
    : surface_(&surface),
      mapping_(std::move(mapping)),
      clip_(clip),
      show_(std::move(show)),
      turn_(TurnCursor()) {}

TransformFrame::~TransformFrame() {
  delete drawing_.data();
  if (surface_) surface_->unsetCursor();  // the components' cursor again at the next move
}

// In surface coordinates, the same as the mouse position that Over() compares it with.
QPointF TransformFrame::HandleAt(int handle) const {
  return mapping_.toSurface(transform_.map(InBox(box_, kHandles[handle])));
}

void TransformFrame::SetTransform(const QTransform& transform) {
  if (transform == transform_) return;
  transform_ = transform;
  ShowCarried(false);
}

// The visible area in work coordinates, cut to clip_. Corners spanning 10.4 to 50.2 give 9 to 52
// before the cut.
TRect TransformFrame::InView() const {
  if (!surface_) return clip_;
  const QRectF area(surface_->rect());
  double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
  for (const QPointF corner :
       {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
    const QPointF at = mapping_.toWork(corner);
    left = std::min(left, at.x()), right = std::max(right, at.x());
    top = std::min(top, at.y()), bottom = std::max(bottom, at.y());
  }
  // Clamped while still a double: a value beyond 32 bits must not reach the integer conversion.
  const auto whole = [](double v, std::int32_t low, std::int32_t high) {
    return std::int32_t(std::clamp(v, double(low), double(high)));
  };
  // A pixel round: the outline along the cut lies outside what is shown.
  return {whole(std::floor(left) - 1, clip_.Left, clip_.Right),
          whole(std::floor(top) - 1, clip_.Top, clip_.Bottom),
          whole(std::ceil(right) + 1, clip_.Left, clip_.Right),
          whole(std::ceil(bottom) + 1, clip_.Top, clip_.Bottom)};
}

// Carries the kept originals by the full transform each time, never the last result, so rounding
// does not build up over a drag. shown_ remembers which part was carried, for Refresh() and
// Apply().
void TransformFrame::ShowCarried(bool whole) {
  const TAffineMap map = AffineMapOf(transform_);
  shown_ = whole ? clip_ : InView();
  gdi::UniqueRgn region(TransformRegionByMap(region_.get(), map, shown_));
  std::unique_ptr<TCoverage> soft;
  if (coverage_) {
    try {
      soft = std::make_unique<TCoverage>(TransformCoverageByMap(*coverage_, map, shown_));
    } catch (const std::length_error&) {
      soft.reset();  // more than a coverage holds: shown by its pixels alone
    }
  }
  // Both are freed when this method returns: show_ gets them on loan. The coverage is null for a
  // plain selection or one too large to hold.
  show_(region.get(), soft.get());
  Redraw();
}

void TransformFrame::Refresh() {
  if (!surface_) return;
  const TRect view = InView();
  // Containment, not equality: zooming in leaves the view within what was carried, and redrawing
  // the frame is enough.
  const bool inside = view.Left >= shown_.Left && view.Top >= shown_.Top &&
                      view.Right <= shown_.Right && view.Bottom <= shown_.Bottom;
  if (!transform_.isIdentity() && state_ == State::Going && !inside)
    ShowCarried(false);  // what came into view, carried
  else
    Redraw();
}

void TransformFrame::Redraw() {
  if (!drawing_ || !surface_) return;
  static_cast<detail::Overlay*>(drawing_.data())->Redraw();
}

void TransformFrame::Apply() {
  if (state_ != State::Going) return;
  // Drags carry only what is in view; the final result needs the rest of clip_ too.
  if (!(shown_ == clip_) && !transform_.isIdentity()) ShowCarried(true);
  state_ = State::Applied;
}

void TransformFrame::Cancel() {
  if (state_ != State::Going) return;
  state_ = State::Cancelled;
  show_(region_.get(), coverage_.get());
}

// Works in surface coordinates; handle is -1 unless a handle is hit. The reach is 6.5 device
// pixels each way from its middle, 3.25 logical ones at a ratio of 2.
TransformFrame::Grip TransformFrame::Over(QPointF at, int& handle) const {
  const double reach = (kHandle / 2 + kReach) / (surface_ ? surface_->devicePixelRatioF() : 1.0);
  handle = -1;
  QPolygonF frame;
  for (int i = 0; i < 8; ++i) {
    const QPointF h = HandleAt(i);
    if (i < 4) frame << h;
    // The first hit wins, and corners come first in kHandles, so on a tiny frame a corner beats
    // the middle of a side.
    if (handle < 0 && std::abs(h.x() - at.x()) <= reach && std::abs(h.y() - at.y()) <= reach)
      handle = i;
  }
  if (handle >= 0) return Grip::Handle;
  return frame.containsPoint(at, Qt::OddEvenFill) ? Grip::Inside : Grip::Outside;
}

// Starts from the transform at the press, not the current one, so each move replaces the one
// before instead of adding to it.
void TransformFrame::Drag(QPointF at, Qt::KeyboardModifiers keys) {
  QTransform next = atPress_;
  if (grip_ == Grip::Inside) {
    next = atPress_ * QTransform::fromTranslate(at.x() - pressed_.x(), at.y() - pressed_.y());
  } else if (grip_ == Grip::Outside) {
    const QPointF c = atPress_.map(box_.center());
    const double turned = (std::atan2(at.y() - c.y(), at.x() - c.x()) -
                           std::atan2(pressed_.y() - c.y(), pressed_.x() - c.x())) /
                          kDegree;
    double total = angleAtPress_ + turned;
    // Snaps the whole angle, not this drag's share: 10 degrees at the press and 12 turned make 22,
    // which snaps to 15, so the drag turns by 5. A jump of 360 where atan2 wraps does no harm,
    // being a multiple of 15.
    if (keys & Qt::ShiftModifier) total = std::round(total / 15) * 15;
    angle_ = total;
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotate(total - angleAtPress_);
    turn.translate(-c.x(), -c.y());
    next = atPress_ * turn;
  } else {
    // In the box's own terms: the point grabbed follows the pointer, the opposite handle (or
    // with Alt the middle) stays.
    bool invertible = false;
    // Going back through the inverse makes the scaling follow the box's own sides, even after it
    // has been turned.
    const QTransform back = atPress_.inverted(&invertible);
    if (!invertible) return;
    // Measured from the point pressed, not the handle's centre, so a press slightly off the handle
    // does not make the box jump.
    const QPointF local = back.map(at), grip = back.map(pressed_);
    const QPointF handle = kHandles[handle_];
    const QPointF anchor =
        keys & Qt::AltModifier ? box_.center() : InBox(box_, QPointF(1, 1) - handle);
    const bool acrossX = handle.x() != 0.5, acrossY = handle.y() != 0.5;
    double sx = Factor(local.x(), grip.x(), anchor.x(), acrossX);
    double sy = Factor(local.y(), grip.y(), anchor.y(), acrossY);
    if (keys & Qt::ShiftModifier) {  // one factor for both sides
      // A corner takes the larger factor and each side keeps its sign: 1.5 and -0.8 become 1.5 and
      // -1.5. From a side handle the other direction grows along but is not mirrored.
      const double s =
          acrossX && acrossY ? std::max(std::abs(sx), std::abs(sy)) : std::abs(acrossX ? sx : sy);
      sx = std::copysign(s, acrossX ? sx : 1.0);
      sy = std::copysign(s, acrossY ? sy : 1.0);
    }
    // QTransform products apply from left to right: scale about the anchor in the box's terms
    // first, then the transform from the press.
    next = QTransform::fromTranslate(-anchor.x(), -anchor.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(anchor.x(), anchor.y()) * atPress_;
  }
  SetTransform(next);
}

// True means the event was used up. While the transform goes on that holds for the mouse events
// handled here, but for a key only if it ended the transform.
bool TransformFrame::Event(QEvent* event) {
  if (state_ != State::Going || !surface_) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) Apply();
    if (key == Qt::Key_Escape) Cancel();
    return state_ != State::Going;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Drag() needs work coordinates, while Over() below takes the raw surface position.
  const QPointF at = mapping_.toWork(mouse->position());
  if (type == QEvent::MouseButtonDblClick) {
    if (mouse->button() == Qt::LeftButton) Apply();
    return true;
  }
  if (type == QEvent::MouseButtonRelease) {
    grip_ = Grip::Nowhere;
    return true;
  }
  if (type == QEvent::MouseMove && grip_ != Grip::Nowhere) {
    Drag(at, mouse->modifiers());
    return true;
  }
  int handle = -1;
  const Grip grip = Over(mouse->position(), handle);
  if (grip == Grip::Handle)
    surface_->setCursor(
        ResizeCursor(mapping_.toSurface(transform_.map(box_.center())), HandleAt(handle)));
  else
    surface_->setCursor(grip == Grip::Inside ? QCursor(Qt::SizeAllCursor) : turn_);
  // Notes all that Drag() measures from; the grip stays set until a button is released.
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    grip_ = grip;
    handle_ = handle;
    atPress_ = transform_;
    angleAtPress_ = angle_;
    pressed_ = at;
  }
  return true;
}

}  // namespace glintrail::qt
