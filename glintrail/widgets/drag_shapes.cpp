// The drag shapes' own controls: equal sides (Shift pressed during the drag), the press point as
// the centre (Alt), a fixed ratio and a fixed size. The creator draws the shape; the view tells
// it where, in work pixels: a drag from the point s to the point e covers the pixels between
// them, [s, e) when e lies right of and below s, mirrored otherwise.
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {
namespace {

// The shape that draws in a box what the equal-sided one draws in a square.
TSelectionShapeType BoxShape(TSelectionShapeType shape) {
  switch (shape) {
    case ssSquare:
      return ssRectangle;
    case ssCircle:
      return ssEllipse;
    case ssRoundSquare:
      return ssRoundRect;
    default:
      return shape;
  }
}

// One side of the box: from the press point `from` a length toward `sign`, or about it.
void Side(std::int64_t from, std::int64_t length, int sign, bool centred, std::int64_t& low,
          std::int64_t& high) {
  if (centred) {
    low = from - length;
    high = from + length;
  } else if (sign >= 0) {
    low = from;
    high = from + length;
  } else {
    low = from - length;
    high = from;
  }
}

std::int32_t To32(std::int64_t v) {
  return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TSelectionShapeType SelectionView::Parts::ShapeDrag(TSelectionShapeType shape, TPoint& start,
                                                    TPoint& end) const {
  const bool equal = shape == ssSquare || shape == ssCircle || shape == ssRoundSquare;
  const bool sized = !fixedSize.isEmpty(), ratio = !fixedRatio.isEmpty() && !equal;
  // The circle is drawn from its centre with equal sides already.
  const bool centred = fromCentre && shape != ssCircle, square = constrain || equal;
  if (!sized && !ratio && !centred && !(constrain && !equal)) return shape;  // as dragged
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  if (sized) {
    // Placed at the pointer (its top left, or its centre with Alt); the drag moves it.
    std::int64_t w = fixedSize.width(), h = fixedSize.height();
    if (equal) w = h = std::max(w, h);
    left = end.X - (fromCentre ? w / 2 : 0);
    top = end.Y - (fromCentre ? h / 2 : 0);
    right = left + w;
    bottom = top + h;
  } else {
    const std::int64_t dx = std::int64_t(end.X) - start.X, dy = std::int64_t(end.Y) - start.Y;
    std::int64_t w = std::llabs(dx), h = std::llabs(dy);
    if (ratio) {  // the larger box of the ratio the drag reaches
      const double rw = fixedRatio.width(), rh = fixedRatio.height();
      if (double(w) * rh >= double(h) * rw)
        h = std::llround(double(w) * rh / rw);
      else
        w = std::llround(double(h) * rw / rh);
    } else if (square) {
      w = h = std::max(w, h);
    }
    Side(start.X, w, dx < 0 ? -1 : 1, centred, left, right);
    Side(start.Y, h, dy < 0 ? -1 : 1, centred, top, bottom);
  }
  start = {To32(left), To32(top)};
  end = right > left && bottom > top ? TPoint{To32(right), To32(bottom)} : start;
  return BoxShape(shape);
}

bool SelectionView::DragKey(int key, bool down) {
  Parts& p = *parts_;
  if (!p.creator->Creating() || p.creator->IsLassoTool() || p.wand) return false;
  if (key == Qt::Key_Shift)
    p.constrain = down;
  else if (key == Qt::Key_Alt)
    p.fromCentre = down;
  else
    return false;
  p.creator->Redrag();  // at once, without waiting for the pointer to move
  return true;
}

QSizeF SelectionView::fixedRatio() const {
  return parts_->fixedRatio;
}

void SelectionView::setFixedRatio(const QSizeF& ratio) {
  const QSizeF fixed = ratio.isEmpty() ? QSizeF() : ratio;
  if (fixed == parts_->fixedRatio) return;
  parts_->fixedRatio = fixed;
  emit fixedRatioChanged(fixed);
}

QSize SelectionView::fixedSize() const {
  return parts_->fixedSize;
}

void SelectionView::setFixedSize(const QSize& size) {
  const QSize fixed = size.isEmpty() ? QSize() : size;
  if (fixed == parts_->fixedSize) return;
  parts_->fixedSize = fixed;
  emit fixedSizeChanged(fixed);
}

}  // namespace glintrail::qt
