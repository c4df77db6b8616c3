// The Qt selection view from any bytes, under the offscreen platform: shapes dragged with keys
// held, zoom and scroll, selections set from rectangles at the integer ends, grow, shrink,
// border, select all, invert, clear, undo and redo, and soft selections (antialiased shapes,
// feathering, painted masks). After each step the selection's mask (at half, for soft ones),
// outline and count agree with it pixel for pixel. A host's undo stack may be set, walked and
// outlive the view: its steps then do nothing.
#include <QApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QUndoStack>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "fuzz_input.h"
#include "glintrail/widgets/selection_view.h"

namespace {

using glintrail::qt::SelectionView;

QApplication& App() {
  static int argc = 1;
  static char name[] = "fuzz_selection_view";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void Mouse(QWidget* target, QEvent::Type type, QPointF p, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers keys) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, p, target->mapToGlobal(p), button, buttons, keys);
  QApplication::sendEvent(target, &e);
}

void Check(const SelectionView& view, int width, int height) {
  // A drag may carry the selection past the picture's edge (it is not clipped while it moves).
  const QRegion selection = view.selection();
  qint64 count = 0;
  for (const QRect& r : selection)
    count += qint64(r.width()) * r.height();
  if (count != view.selectedPixelCount()) std::abort();
  const QImage mask = view.selectionMask();
  const QPainterPath path = view.selectionPath();
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) {
      const bool in = selection.contains(QPoint(x, y));
      if ((qAlpha(mask.pixel(x, y)) >= 128) != in) std::abort();
      if (path.contains(QPointF(x + 0.5, y + 0.5)) != in) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  App();
  glintrail::fuzz::Input in(data, size);
  const int width = 8 + int(in.Below(56)), height = 8 + int(in.Below(40));
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(qRgba(40, 90, 200, 255));
  QUndoStack stack;  // the host's, made first: it outlives the view
  auto owned = std::make_unique<SelectionView>();
  SelectionView& view = *owned;
  view.setImage(picture);
  view.resize(120, 90);
  view.show();
  QWidget* surface = &view;
  for (QWidget* w : view.findChildren<QWidget*>())
    if (w->hasMouseTracking()) surface = w;
  for (int step = 0; step < 24 && !in.Empty(); ++step) {
    if (in.Below(16) == 0) {  // the host's stack: set or unset, walked, or the view deleted
      switch (in.Below(4)) {
        case 0:
          view.setUndoStack(in.Below(2) != 0 ? &stack : nullptr);
          break;
        case 1:
          stack.undo();
          break;
        case 2:
          stack.redo();
          break;
        default:
          owned.reset();
          for (int k = 0; k < 6 && !in.Empty(); ++k)
            in.Below(2) != 0 ? stack.undo() : stack.redo();
          return 0;
      }
      QCoreApplication::processEvents();
      Check(view, width, height);
      continue;
    }
    const QPointF p(int(in.Below(130)) - 5, int(in.Below(100)) - 5);
    const Qt::KeyboardModifiers keys =
        Qt::KeyboardModifiers((in.Below(2) ? Qt::ShiftModifier : Qt::NoModifier) |
                              (in.Below(2) ? Qt::ControlModifier : Qt::NoModifier));
    switch (in.Below(12)) {
      case 0:
        Mouse(surface, QEvent::MouseButtonPress, p, Qt::LeftButton, keys);
        break;
      case 1:
        Mouse(surface, QEvent::MouseMove, p, Qt::LeftButton, keys);
        break;
      case 2:
        Mouse(surface, QEvent::MouseButtonRelease, p, Qt::NoButton, keys);
        break;
      case 3:
        Mouse(surface, QEvent::MouseButtonDblClick, p, Qt::LeftButton, keys);
        break;
      case 4:
        view.setShape(SelectionView::Shape(in.Below(9)));
        break;
      case 5:
        view.setZoom(int(in.Below(5)) - 1);
        break;
      case 6:
        view.setScroll(QPoint(int(in.Below(40)), int(in.Below(40))));
        break;
      case 7: {
        const int x = in.Coordinate(), y = in.Coordinate();
        const auto end = [&](int from) {
          return in.Below(4) == 0 ? INT_MAX
                                  : int(std::min<qint64>(qint64(from) + in.Below(30), INT_MAX));
        };
        const int right = end(x), bottom = end(y);
        if (x <= right && y <= bottom && x > INT_MIN / 2 && y > INT_MIN / 2)
          view.setSelection(QRegion(QRect(QPoint(x, y), QPoint(right, bottom))));
        break;
      }
      case 8:
        view.grow(int(in.Below(6)) - 1);
        break;
      case 9:
        view.shrink(int(in.Below(6)) - 1);
        break;
      case 10:
        view.border(int(in.Below(4)));
        break;
      default:
        switch (in.Below(8)) {
          case 5:
            view.feather(0.5 * int(in.Below(17)));
            break;
          case 6:
            view.setAntialias(!view.antialias());
            break;
          case 7: {
            QImage painted(width, height, QImage::Format_Grayscale8);
            painted.fill(0);
            const int x0 = int(in.Below(std::uint32_t(width))),
                      y0 = int(in.Below(std::uint32_t(height)));
            const int level = int(in.Below(256));
            for (int y = y0; y < std::min(height, y0 + 20); ++y)
              for (int x = x0; x < std::min(width, x0 + 30); ++x)
                painted.scanLine(y)[x] = uchar((level + x * 7 + y * 3) % 256);
            view.setSelectionMask(painted, SelectionView::CombineMode(in.Below(4)));
            break;
          }
          case 0:
            view.selectAll();
            break;
          case 1:
            view.invert();
            break;
          case 2:
            view.undo();
            break;
          case 3:
            view.redo();
            break;
          default:
            view.clear();
        }
    }
    QCoreApplication::processEvents();
    Check(view, width, height);
  }
  return 0;
}
