// Quick selection's brush: strokes painted with the pointer, the object found as they go.
#include "glintrail/widgets/quick_select_brush.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "glintrail/widgets/overlay_p.h"

namespace glintrail::qt {

QuickSelectBrush::QuickSelectBrush(QWidget& surface, Mapping mapping, Begin begin, Found found)
    : surface_(&surface),
      mapping_(std::move(mapping)),
      begin_(std::move(begin)),
      found_(std::move(found)),
      apply_(std::make_unique<QTimer>()) {
  apply_->setInterval(0);
  apply_->setSingleShot(true);
  QObject::connect(apply_.get(), &QTimer::timeout, [this] { Apply(false); });
}

QuickSelectBrush::~QuickSelectBrush() {
  delete drawing_.data();
}

void QuickSelectBrush::SetPicture(const std::uint32_t* pixels, std::int32_t width,
                                  std::int32_t height, std::ptrdiff_t stride, TPoint origin) {
  painting_ = false;
  apply_->stop();
  before_.reset();
  quick_.reset();
  origin_ = origin;
  if (pixels != nullptr && width > 0 && height > 0)
    quick_ = std::make_unique<TQuickSelect>(pixels, width, height, stride);
}

void QuickSelectBrush::SetBrushSize(int pixels) {
  brushSize_ = std::clamp(pixels, kLeastBrush, kMostBrush);
  Refresh();
}

TPoint QuickSelectBrush::PixelAt(QPointF surfacePosition) const {
  return detail::PixelUnder(mapping_, surfacePosition, origin_);
}

bool QuickSelectBrush::Event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Leave) {
    ShowBrush({}, false);
    return false;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  ShowBrush(mouse->position(), true);
  const TPoint pixel = PixelAt(mouse->position());
  if (type == QEvent::MouseMove) {
    if (painting_ && !(stroke_.points.back() == pixel)) {
      stroke_.points.push_back(pixel);
      if (lastApplyMs_ <= kLiveBudgetMs) apply_->start();
    }
    return true;
  }
  if (mouse->button() != Qt::LeftButton) return true;
  if (type == QEvent::MouseButtonRelease) {
    if (!painting_) return true;
    if (!(stroke_.points.back() == pixel)) stroke_.points.push_back(pixel);
    Apply(true);
    return true;
  }
  if (!painting_) Press(pixel, mouse->modifiers());
  return true;
}

void QuickSelectBrush::Press(TPoint pixel, Qt::KeyboardModifiers keys) {
  if (!quick_) return;
  const Stroke stroke = begin_(keys);
  if (stroke.fresh) quick_->Clear();
  // Kept from stroke to stroke: copied into, its memory is already there.
  if (before_)
    *before_ = *quick_;
  else
    before_ = std::make_unique<TQuickSelect>(*quick_);
  painting_ = true;
  stroke_ = {{pixel}, brushSize_ / 2, stroke.object};
  lastApplyMs_ = 0;
  partsApplied_ = false;
  // A fresh start learns its models over several rounds: its first part is no measure of the
  // next ones.
  timeNextPart_ = !stroke.fresh;
  apply_->start();
}

void QuickSelectBrush::Apply(bool done) {
  apply_->stop();
  if (!painting_ || !quick_) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // The whole stroke so far onto the strokes before it: what the stroke finds does not hang on
  // how the drag came in parts. Before its first part the tool holds just those.
  if (partsApplied_) *quick_ = *before_;
  partsApplied_ = true;
  const bool added = quick_->AddStroke(stroke_);
  if (done) painting_ = false;
  if (added || done) found_(*quick_, done);
  if (timeNextPart_)
    lastApplyMs_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  timeNextPart_ = true;
}

void QuickSelectBrush::Drop() {
  if (painting_) Apply(true);
  ShowBrush({}, false);
}

void QuickSelectBrush::Refresh() {
  if (drawing_) drawing_->Redraw();
}

QRectF QuickSelectBrush::BrushOnSurface() const {
  // Round the centre of the pixel under the pointer, as the stroke's pixels lie round it.
  const TPoint pixel = PixelAt(pointer_);
  const QPointF centre =
      mapping_.toSurface(QPointF(pixel.X + origin_.X + 0.5, pixel.Y + origin_.Y + 0.5));
  const QPointF edge = mapping_.toSurface(
      QPointF(pixel.X + origin_.X + 0.5 + brushSize_ / 2.0, pixel.Y + origin_.Y + 0.5));
  const double r = std::abs(edge.x() - centre.x());
  return {centre.x() - r, centre.y() - r, 2 * r, 2 * r};
}

void QuickSelectBrush::ShowBrush(QPointF surfacePosition, bool shown) {
  if (!surface_ || (!shown && !pointerShown_)) return;
  if (!drawing_)
    drawing_ = new detail::Overlay(surface_, [this](QPainter& painter) { Paint(painter); });
  // Only where the brush was and is now.
  QRect dirty;
  if (pointerShown_) dirty = BrushOnSurface().toAlignedRect();
  pointer_ = surfacePosition;
  pointerShown_ = shown;
  if (shown) dirty |= BrushOnSurface().toAlignedRect();
  drawing_->raise();
  drawing_->update(dirty.adjusted(-2, -2, 2, 2));
}

void QuickSelectBrush::Paint(QPainter& painter) const {
  if (!pointerShown_) return;
  // Black dashes on white: seen over any picture.
  const QRectF circle = BrushOnSurface();
  painter.setPen(QPen(Qt::white, 0));
  painter.drawEllipse(circle);
  painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
  painter.drawEllipse(circle);
}

}  // namespace glintrail::qt
