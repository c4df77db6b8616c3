// The selection view as a Qt developer drives it: a shown, active view over a plain picture,
// the pointer sent to the widget under it and the keys to the focused widget.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "glintrail/widgets/selection_view.h"

namespace glintrail::qt::testing {

class SelectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(qRgba(40, 90, 200, 255));
    view = std::make_unique<SelectionView>();
    view->setImage(picture);
    view->resize(200, 160);
    view->show();
    Activate();
    surface = view->findChild<QWidget*>(QString(), Qt::FindChildrenRecursively);
    // The widget that takes the pointer: the innermost one with mouse tracking.
    for (QWidget* w : view->findChildren<QWidget*>())
      if (w->hasMouseTracking()) surface = w;
    spy = std::make_unique<QSignalSpy>(view.get(), &SelectionView::selectionChanged);
  }
  // A drag in picture coordinates, with the modifiers held throughout.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent hover(QEvent::MouseMove, QPointF(from), surface->mapToGlobal(QPointF(from)),
                      Qt::NoButton, Qt::NoButton, keys);  // the pointer arrives first
    QApplication::sendEvent(surface, &hover);
    QTest::mousePress(surface, Qt::LeftButton, keys, from);
    for (int i = 1; i <= 4; ++i) {
      const QPointF p = from + (to - from) * i / 4;
      QMouseEvent move(QEvent::MouseMove, p, surface->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       keys);
      QApplication::sendEvent(surface, &move);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, keys, to);
    QCoreApplication::processEvents();
  }

  // The pointer through the points with the button held, released at the last.
  void Stroke(const std::vector<QPoint>& points, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent hover(QEvent::MouseMove, QPointF(points[0]),
                      surface->mapToGlobal(QPointF(points[0])), Qt::NoButton, Qt::NoButton, keys);
    QApplication::sendEvent(surface, &hover);
    QTest::mousePress(surface, Qt::LeftButton, keys, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const QPointF p(points[i]);
      QMouseEvent move(QEvent::MouseMove, p, surface->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       keys);
      QApplication::sendEvent(surface, &move);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, keys, points.back());
    QCoreApplication::processEvents();
  }
  void Click(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) { Stroke({at}, keys); }
  // A drag in parts: the press, the pointer's moves with the button held, the release.
  void Press(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent hover(QEvent::MouseMove, QPointF(at), surface->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, keys);
    QApplication::sendEvent(surface, &hover);
    QTest::mousePress(surface, Qt::LeftButton, keys, at);
  }
  void MoveTo(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier,
              Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), surface->mapToGlobal(QPointF(at)),
                     Qt::NoButton, buttons, keys);
    QApplication::sendEvent(surface, &move);
    QCoreApplication::processEvents();
  }
  void Release(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseRelease(surface, Qt::LeftButton, keys, at);
    QCoreApplication::processEvents();
  }
  // A key held down or let go, as the keyboard sends it to the focused widget.
  void KeyDown(int key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key(key), keys);
  }
  void KeyUp(int key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key), keys);
  }
  // A key as the keyboard sends it: to the widget that has the focus (after a click on the
  // view or its setFocus()).
  void Key(int key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focused, Qt::Key(key), keys);
    QCoreApplication::processEvents();
  }
  // What the view shows now, and in it the device pixel at the centre of picture pixel (x, y).
  QImage Shot() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QRgb Shown(const QImage& shot, int x, int y) const {
    const QPointF p = view->mapFromPicture(QPointF(x + 0.5, y + 0.5)) * view->devicePixelRatioF();
    return shot.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
  }
  void Activate() {
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  // Two colours: the wand's left half and right half.
  void TwoHalves() {
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(qRgba(40, 90, 200, 255));
    for (int y = 0; y < 120; ++y)
      for (int x = 80; x < 160; ++x)
        picture.setPixel(x, y, qRgba(220, 200, 30, 255));
    view->setImage(picture);
    spy->clear();
  }

  std::unique_ptr<SelectionView> view;
  QWidget* surface = nullptr;
  std::unique_ptr<QSignalSpy> spy;
};

}  // namespace glintrail::qt::testing
