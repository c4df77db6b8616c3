// A drawing over the widget that shows the picture: the transform's frame, the magnetic lasso's
// figure (internal).
#pragma once

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "glintrail/widgets/transform_frame.h"

namespace glintrail::qt::detail {

// Transparent to the pointer and painted by its owner's function, over the whole of `over`.
class Overlay : public QWidget {
 public:
  using Paint = std::function<void(QPainter&)>;
  Overlay(QWidget* over, Paint paint) : QWidget(over), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(over->rect());
    show();
  }
  // Painted anew where `over` now is, above its other children.
  void Redraw() {
    setGeometry(parentWidget()->rect());
    raise();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_(painter);
  }

 private:
  Paint paint_;
};

// The picture pixel under a surface position, the picture's top left pixel at `origin` in work
// coordinates (far off the picture, clamped well inside 32 bits).
inline TPoint PixelUnder(const TransformFrame::Mapping& mapping, QPointF surfacePosition,
                         TPoint origin) {
  const QPointF work = mapping.toWork(surfacePosition);
  const auto pixel = [](double v) {
    return std::int32_t(std::clamp(std::floor(v), double(INT32_MIN / 2), double(INT32_MAX / 2)));
  };
  return {pixel(work.x()) - origin.X, pixel(work.y()) - origin.Y};
}

}  // namespace glintrail::qt::detail
