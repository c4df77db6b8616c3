// The magnetic lasso: a figure whose sides follow the picture's edges from anchor to anchor.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "glintrail/geometry/coverage.h"
#include "glintrail/widgets/overlay_p.h"
#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {
namespace {

// A click this near the first anchor (logical pixels) closes the figure.
constexpr double kCloseReach = 5;
// The anchors' squares, in device pixels.
constexpr double kAnchorSide = 5;

}  // namespace

bool SelectionView::MagneticEvent(QEvent* event) {
  Parts& p = *parts_;
  const QEvent::Type type = event->type();
  QWidget& surface = p.view->Surface();
  if (type == QEvent::KeyPress) {
    if (!p.lasso) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Escape:
        DropMagnetic();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        CloseMagnetic();
        return true;
      case Qt::Key_Backspace:
        if (p.lasso->anchors.size() <= 1) {
          DropMagnetic();
          return true;
        }
        p.lasso->anchors.pop_back();
        p.lasso->fixed.resize(p.lasso->anchors.back() + 1);
        p.wire->SetAnchor(p.lasso->fixed.back());
        p.lasso->cooling.Reset();
        p.lasso->live = p.wire->PathTo(p.lasso->pointer);
        p.lasso->Redraw();
        return true;
      default:
        return false;
    }
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF at = surface.mapTo(this, mouse->position());
  const QPoint pixel = mapToPicture(at);
  if (type == QEvent::MouseMove) {
    if (!p.lasso) return false;
    MagneticFigure& f = *p.lasso;
    f.pointer = {pixel.x(), pixel.y()};
    f.live = p.wire->PathTo(f.pointer);
    if (const std::ptrdiff_t cooled = f.cooling.Update(f.live); cooled > 0)
      MagneticAnchor(std::size_t(cooled));
    f.Redraw();
    return true;
  }
  if (mouse->button() != Qt::LeftButton) return true;
  if (type == QEvent::MouseButtonRelease) return true;
  if (type == QEvent::MouseButtonDblClick) {
    if (p.lasso) CloseMagnetic();
    return true;
  }
  if (p.image.isNull()) return true;
  if (!p.lasso) {
    if (!p.wire)
      p.wire = std::make_unique<TLiveWire>(
          reinterpret_cast<const std::uint32_t*>(p.image.constBits()), p.image.width(),
          p.image.height(), p.image.bytesPerLine() / 4);
    auto figure = std::make_unique<MagneticFigure>();
    figure->keys = mouse->modifiers();
    p.wire->SetAnchor({pixel.x(), pixel.y()});
    figure->fixed = {p.wire->Anchor()};
    figure->anchors = {0};
    figure->pointer = p.wire->Anchor();
    figure->live = figure->fixed;
    figure->drawing = new detail::Overlay(&surface, [this](QPainter& painter) {
      const Parts& q = *parts_;
      if (!q.lasso) return;
      const MagneticFigure& f = *q.lasso;
      const QWidget& s = q.view->Surface();
      const auto place = [&](TPoint t) {
        return s.mapFrom(this, mapFromPicture(QPointF(t.X + 0.5, t.Y + 0.5)));
      };
      QPolygonF path;
      for (const TPoint t : f.fixed)
        path << place(t);
      for (std::size_t i = 1; i < f.live.size(); ++i)
        path << place(f.live[i]);
      painter.setPen(QPen(Qt::white, 0));
      painter.drawPolyline(path);
      painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
      painter.drawPolyline(path);
      painter.setPen(QPen(Qt::black, 0));
      painter.setBrush(Qt::white);
      const double side = kAnchorSide / devicePixelRatioF();
      for (const std::size_t a : f.anchors)
        painter.drawRect(QRectF(place(f.fixed[a]) - QPointF(side, side) / 2, QSizeF(side, side)));
    });
    p.lasso = std::move(figure);
    return true;
  }
  MagneticFigure& f = *p.lasso;
  const QPointF first = mapFromPicture(QPointF(f.fixed[0].X + 0.5, f.fixed[0].Y + 0.5));
  if (f.anchors.size() > 1 && QLineF(first, at).length() <= kCloseReach) {
    CloseMagnetic();
    return true;
  }
  f.pointer = {pixel.x(), pixel.y()};
  f.live = p.wire->PathTo(f.pointer);
  MagneticAnchor(f.live.size() - 1);
  f.Redraw();
  return true;
}

void SelectionView::MagneticAnchor(std::size_t alongLive) {
  Parts& p = *parts_;
  MagneticFigure& f = *p.lasso;
  if (alongLive == 0 || alongLive >= f.live.size()) return;  // the last anchor itself
  // The live path starts at the last anchor, already the fixed path's end.
  f.fixed.insert(f.fixed.end(), f.live.begin() + 1, f.live.begin() + std::ptrdiff_t(alongLive) + 1);
  f.anchors.push_back(f.fixed.size() - 1);
  p.wire->SetAnchor(f.fixed.back());
  f.cooling.Reset();
  f.live = p.wire->PathTo(f.pointer);
}

void SelectionView::CloseMagnetic() {
  Parts& p = *parts_;
  if (!p.lasso) return;
  std::unique_ptr<MagneticFigure> figure = std::move(p.lasso);
  // Back to the start along the edges.
  const std::vector<TPoint> back = p.wire->PathTo(figure->fixed.front());
  std::vector<TPoint> points = figure->fixed;
  if (back.size() > 2) points.insert(points.end(), back.begin() + 1, back.end() - 1);
  if (points.size() < 3) return;
  const TRect clip{0, 0, p.image.width(), p.image.height()};
  const TSelectionMode mode = p.ModeFor(figure->keys);
  figure.reset();  // its drawing leaves the screen with it
  p.Named(tr("Magnetic Lasso"), [&] {
    if (p.creator->Antialias) {
      p.manager->LoadCoverage(PolygonCoverage(points, clip), mode);
    } else {
      gdi::UniqueRgn region(gdi::CreatePolygonRgn(points.data(), int(points.size()), gdi::WINDING));
      gdi::UniqueRgn picture(gdi::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
      gdi::CombineRgn(region.get(), region.get(), picture.get(), gdi::RGN_AND);
      p.manager->LoadRegionWith(region.get(), mode);
    }
  });
}

void SelectionView::DropMagnetic() {
  parts_->lasso.reset();
}

}  // namespace glintrail::qt
