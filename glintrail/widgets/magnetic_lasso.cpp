// The magnetic lasso: anchors, the live path between them, and the closed figure.
#include "glintrail/widgets/magnetic_lasso.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <cmath>

#include "glintrail/widgets/overlay_p.h"

namespace glintrail::qt {
namespace {

// A click this near the first anchor (logical pixels) closes the figure.
constexpr double kCloseReach = 5;
// The anchors' squares, in device pixels.
constexpr double kAnchorSide = 5;

}  // namespace

struct MagneticLasso::Figure {
  std::vector<TPoint> fixed;         // picture pixels from the first anchor to the last
  std::vector<std::size_t> anchors;  // their places in fixed
  std::vector<TPoint> live;          // from the last anchor to the pointer
  TPoint pointer{};
  TPathCooling cooling;
  Qt::KeyboardModifiers keys;
  QPointer<detail::Overlay> drawing;
  QRect liveShown;  // where the live path was last drawn, on the surface
  Figure() = default;
  Figure(const Figure&) = delete;
  Figure& operator=(const Figure&) = delete;
  ~Figure() { delete drawing.data(); }
  void Redraw() {
    if (drawing) drawing->Redraw();
  }
};

MagneticLasso::MagneticLasso(QWidget& surface, Mapping mapping, Close close)
    : surface_(&surface),
      ahead_(std::make_unique<QTimer>()),
      mapping_(std::move(mapping)),
      close_(std::move(close)) {
  // A zero timer: its slices run only when no input is waiting.
  ahead_->setInterval(0);
  QObject::connect(ahead_.get(), &QTimer::timeout, [this] { GoAhead(); });
}

void MagneticLasso::GoAhead() {
  if (!figure_ || !wire_ || wire_->Settled() >= kAhead || wire_->Extend(kSlice) == 0)
    ahead_->stop();
}

MagneticLasso::~MagneticLasso() = default;

void MagneticLasso::SetPicture(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                               std::ptrdiff_t stride, TPoint origin) {
  Drop();
  wire_.reset();
  origin_ = origin;
  if (pixels != nullptr && width > 0 && height > 0)
    wire_ = std::make_unique<TLiveWire>(pixels, width, height, stride);
}

void MagneticLasso::Drop() {
  figure_.reset();
  ahead_->stop();
}

void MagneticLasso::Refresh() {
  if (figure_) figure_->Redraw();
}

TPoint MagneticLasso::PixelAt(QPointF surfacePosition) const {
  return detail::PixelUnder(mapping_, surfacePosition, origin_);
}

bool MagneticLasso::Event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    if (!figure_) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Escape:
        Drop();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Finish();
        return true;
      case Qt::Key_Backspace:
        TakeBack();
        return true;
      default:
        return false;
    }
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const TPoint pixel = PixelAt(mouse->position());
  if (type == QEvent::MouseMove) {
    if (!figure_) return false;
    Follow(pixel);
    return true;
  }
  if (mouse->button() != Qt::LeftButton || type == QEvent::MouseButtonRelease) return true;
  if (type == QEvent::MouseButtonDblClick) {
    Finish();
    return true;
  }
  if (!wire_) return true;
  if (!figure_) {
    Start(pixel, mouse->modifiers());
    return true;
  }
  const TPoint first = figure_->fixed.front();
  const QPointF firstOnSurface =
      mapping_.toSurface(QPointF(first.X + origin_.X + 0.5, first.Y + origin_.Y + 0.5));
  if (figure_->anchors.size() > 1 &&
      QLineF(firstOnSurface, mouse->position()).length() <= kCloseReach) {
    Finish();
    return true;
  }
  figure_->pointer = pixel;
  figure_->live = wire_->PathTo(pixel);
  Anchor(figure_->live.size() - 1);
  figure_->Redraw();
  return true;
}

void MagneticLasso::Start(TPoint pixel, Qt::KeyboardModifiers keys) {
  auto figure = std::make_unique<Figure>();
  figure->keys = keys;
  wire_->SetAnchor(pixel);
  figure->fixed = {wire_->Anchor()};
  figure->anchors = {0};
  figure->pointer = wire_->Anchor();
  figure->live = figure->fixed;
  if (surface_)
    figure->drawing = new detail::Overlay(surface_, [this](QPainter& painter) { Paint(painter); });
  figure_ = std::move(figure);
  ahead_->start();
}

void MagneticLasso::Follow(TPoint pixel) {
  Figure& f = *figure_;
  f.pointer = pixel;
  f.live = wire_->PathTo(pixel);
  if (const std::ptrdiff_t cooled = f.cooling.Update(f.live); cooled > 0) {
    Anchor(std::size_t(cooled));
    f.Redraw();
    f.liveShown = LiveBounds();
    return;
  }
  // Only where the live path was and is now: a move repaints what changed, not the view.
  const QRect now = LiveBounds();
  if (f.drawing) f.drawing->update(now | f.liveShown);
  f.liveShown = now;
}

QRect MagneticLasso::LiveBounds() const {
  const Figure& f = *figure_;
  if (f.live.empty()) return {};
  TPoint low = f.live.front(), high = low;
  for (const TPoint t : f.live) {
    low = {std::min(low.X, t.X), std::min(low.Y, t.Y)};
    high = {std::max(high.X, t.X), std::max(high.Y, t.Y)};
  }
  const QPointF a = mapping_.toSurface(QPointF(low.X + origin_.X, low.Y + origin_.Y));
  const QPointF b = mapping_.toSurface(QPointF(high.X + origin_.X + 1, high.Y + origin_.Y + 1));
  // The anchor's square and the pen's width round the path's points.
  const double margin = kAnchorSide + 2;
  return QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

void MagneticLasso::Anchor(std::size_t alongLive) {
  Figure& f = *figure_;
  if (alongLive == 0 || alongLive >= f.live.size()) return;  // the last anchor itself
  // The live path starts at the last anchor, already the fixed path's end.
  f.fixed.insert(f.fixed.end(), f.live.begin() + 1, f.live.begin() + std::ptrdiff_t(alongLive) + 1);
  f.anchors.push_back(f.fixed.size() - 1);
  wire_->SetAnchor(f.fixed.back());
  f.cooling.Reset();
  f.live = wire_->PathTo(f.pointer);
  ahead_->start();
}

void MagneticLasso::TakeBack() {
  Figure& f = *figure_;
  if (f.anchors.size() <= 1) {
    Drop();
    return;
  }
  f.anchors.pop_back();
  f.fixed.resize(f.anchors.back() + 1);
  wire_->SetAnchor(f.fixed.back());
  f.cooling.Reset();
  f.live = wire_->PathTo(f.pointer);
  f.Redraw();
  ahead_->start();
}

void MagneticLasso::Finish() {
  if (!figure_) return;
  // Back to the start along the edges.
  const std::vector<TPoint> back = wire_->PathTo(figure_->fixed.front());
  std::vector<TPoint> points = std::move(figure_->fixed);
  if (back.size() > 2) points.insert(points.end(), back.begin() + 1, back.end() - 1);
  const Qt::KeyboardModifiers keys = figure_->keys;
  figure_.reset();  // its drawing leaves the screen first
  ahead_->stop();
  if (points.size() < 3) return;
  for (TPoint& p : points)
    p = {p.X + origin_.X, p.Y + origin_.Y};
  close_(points, keys);
}

void MagneticLasso::Paint(QPainter& painter) const {
  if (!figure_ || !surface_) return;
  const Figure& f = *figure_;
  const auto place = [&](TPoint t) {
    return mapping_.toSurface(QPointF(t.X + origin_.X + 0.5, t.Y + origin_.Y + 0.5));
  };
  QPolygonF path;
  for (const TPoint t : f.fixed)
    path << place(t);
  for (std::size_t i = 1; i < f.live.size(); ++i)
    path << place(f.live[i]);
  // Black dashes on white: seen over any picture.
  painter.setPen(QPen(Qt::white, 0));
  painter.drawPolyline(path);
  painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
  painter.drawPolyline(path);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::white);
  const double side = kAnchorSide / surface_->devicePixelRatioF();
  for (const std::size_t a : f.anchors)
    painter.drawRect(QRectF(place(f.fixed[a]) - QPointF(side, side) / 2, QSizeF(side, side)));
}

}  // namespace glintrail::qt
