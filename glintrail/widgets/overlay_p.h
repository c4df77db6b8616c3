// A drawing over the widget that shows the picture: the transform's frame, the magnetic lasso's
// figure (internal).
#pragma once

#include <QPainter>
#include <QWidget>
#include <functional>
#include <utility>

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

}  // namespace glintrail::qt::detail
