// The selection view as a Qt developer uses it, under the offscreen platform with QTest input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include <QApplication>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>
#include <fstream>

#include "glintrail/platform/qt/qt.h"
#include "glintrail/widgets/selection_view.h"
#include "selection_view_fixture.h"

namespace glintrail::qt {
namespace {

using testing::SelectionViewTest;

TEST_F(SelectionViewTest, DragsMakeAddCutAndMoveTheSelectionAndReportEachChangeOnce) {
  Drag({20, 20}, {80, 60});
  EXPECT_EQ(view->selection(), QRegion(20, 20, 60, 40));
  EXPECT_EQ(spy->count(), 1);
  Drag({100, 70}, {140, 100}, Qt::ShiftModifier);
  EXPECT_EQ(view->selection(), QRegion(20, 20, 60, 40) + QRegion(100, 70, 40, 30));
  EXPECT_EQ(spy->count(), 2);
  Drag({30, 30}, {50, 40}, Qt::ControlModifier);
  EXPECT_EQ(view->selection(),
            QRegion(20, 20, 60, 40) + QRegion(100, 70, 40, 30) - QRegion(30, 30, 20, 10));
  EXPECT_EQ(spy->count(), 3);
  const QRegion before = view->selection();
  Drag({110, 80}, {115, 90});  // inside: the whole selection moves
  EXPECT_EQ(view->selection(), before.translated(5, 10));
  EXPECT_EQ(spy->count(), 4);
}

TEST_F(SelectionViewTest, APolygonLassoTakesClicksClosesOnADoubleClickAndEscapeDropsIt) {
  view->setShape(SelectionView::Shape::PolygonLasso);
  EXPECT_EQ(view->shape(), SelectionView::Shape::PolygonLasso);
  for (const QPoint p : {QPoint(20, 20), QPoint(100, 20), QPoint(100, 80)})
    QTest::mouseClick(surface, Qt::LeftButton, {}, p);
  QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(20, 80));
  EXPECT_EQ(spy->count(), 1);
  EXPECT_EQ(view->selection(), QRegion(20, 20, 80, 60));
  QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(110, 90));
  QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 90));
  Key(Qt::Key_Escape);  // the clicks gave the view the focus
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 110));
  EXPECT_EQ(spy->count(), 1);  // the dropped lasso changed nothing, the new one goes on
  view->grow(2);
  EXPECT_EQ(view->selection(), QRegion(18, 18, 84, 64));
  view->shrink(4);
  EXPECT_EQ(view->selection(), QRegion(22, 22, 76, 56));
  EXPECT_EQ(spy->count(), 3);
}

TEST_F(SelectionViewTest, TheMaskAndThePathAgreeWithTheRegion) {
  view->setSelection(QRegion(10, 10, 50, 40) - QRegion(20, 20, 10, 10));
  EXPECT_EQ(spy->count(), 1);
  const QRegion region = view->selection();
  const QImage mask = view->selectionMask();
  ASSERT_EQ(mask.format(), QImage::Format_Alpha8);
  const QPainterPath path = view->selectionPath();
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool in = region.contains(QPoint(x, y));
      ASSERT_EQ(qAlpha(mask.pixel(x, y)) == 255, in) << x << "," << y;
      ASSERT_EQ(path.contains(QPointF(x + 0.5, y + 0.5)), in) << x << "," << y;
    }
}

// Rectangles reaching the end of the integer range are cut to the picture like any other.
TEST_F(SelectionViewTest, ASelectionReachingTheEndOfTheRangeIsCutToThePicture) {
  const QRect cases[] = {QRect(QPoint(100, 50), QPoint(INT_MAX, INT_MAX)),
                         QRect(QPoint(-5, 20), QPoint(INT_MAX, 30)),
                         QRect(QPoint(150, 110), QPoint(INT_MAX - 1, INT_MAX - 1))};
  const QRect expected[] = {QRect(100, 50, 60, 70), QRect(0, 20, 160, 11), QRect(150, 110, 10, 10)};
  for (int i = 0; i < 3; ++i) {
    view->setSelection(QRegion(cases[i]));
    EXPECT_EQ(view->selection(), QRegion(expected[i])) << i;
  }
}

TEST_F(SelectionViewTest, SelectAllInvertAndClearReportOnce) {
  view->selectAll();
  EXPECT_EQ(view->selection(), QRegion(0, 0, 160, 120));
  view->setSelection(QRegion(0, 0, 40, 120));
  view->invert();
  EXPECT_EQ(view->selection(), QRegion(40, 0, 120, 120));
  view->clear();
  EXPECT_TRUE(view->selection().isEmpty());
  EXPECT_EQ(spy->count(), 4);
}

// Every tool with every key and every mode: Shift adds, Ctrl cuts, both intersect, and without
// keys the view's mode decides. Each tool's piece is what it selects on its own.
TEST_F(SelectionViewTest, EveryToolCombinesByItsKeysAndTheViewsMode) {
  TwoHalves();
  using Shape = SelectionView::Shape;
  using Mode = SelectionView::CombineMode;
  struct Tool {
    Shape shape;
    std::function<void(Qt::KeyboardModifiers)> use;  // starts outside the first selection
  };
  const Tool tools[] = {
      {Shape::Rectangle,
       [&](auto k) {
         Stroke({{120, 90}, {90, 60}, {60, 40}}, k);
       }},
      {Shape::Ellipse,
       [&](auto k) {
         Stroke({{120, 100}, {90, 70}, {60, 40}}, k);
       }},
      {Shape::Lasso,
       [&](auto k) {
         Stroke({{130, 100}, {60, 40}, {130, 30}, {140, 100}}, k);
       }},
      {Shape::MagicWand,
       [&](auto k) {
         Click({120, 100}, k);
       }},
  };
  const QRegion first(10, 10, 90, 60);
  for (const Tool& tool : tools) {
    SCOPED_TRACE(int(tool.shape));
    view->setShape(tool.shape);
    view->setCombineMode(Mode::Replace);
    view->clear();
    tool.use(Qt::NoModifier);
    const QRegion piece = view->selection();
    ASSERT_FALSE(piece.isEmpty());
    ASSERT_FALSE((piece & first).isEmpty());
    if (tool.shape == Shape::MagicWand) EXPECT_EQ(piece, QRegion(80, 0, 80, 120));
    struct Case {
      Mode mode;
      Qt::KeyboardModifiers keys;
      QRegion expected;
    };
    const Case cases[] = {
        {Mode::Replace, Qt::NoModifier, piece},
        {Mode::Add, Qt::NoModifier, first + piece},
        {Mode::Subtract, Qt::NoModifier, first - piece},
        {Mode::Intersect, Qt::NoModifier, first & piece},
        {Mode::Replace, Qt::ShiftModifier, first + piece},
        {Mode::Intersect, Qt::ControlModifier, first - piece},
        {Mode::Subtract, Qt::ShiftModifier | Qt::ControlModifier, first & piece},
    };
    for (const Case& c : cases) {
      view->setCombineMode(c.mode);
      view->setSelection(first);
      spy->clear();
      tool.use(c.keys);
      EXPECT_EQ(view->selection(), c.expected) << int(c.mode) << " keys " << int(c.keys);
      EXPECT_EQ(spy->count(), 1);
    }
  }
}

// After a change the new outline is on the screen at once, not a tick later.
TEST_F(SelectionViewTest, TheOutlineIsDrawnWithTheChange) {
  view->setSpeed(100000);  // no tick during the test
  QTest::qWait(20);        // the layout settled: a resize repaints the control without dashes
  const std::function<void()> changes[] = {
      [&] { view->setSelection(QRegion(20, 20, 60, 40)); },
      [&] {
        view->clear();
        Drag({20, 20}, {80, 60});
      },
      [&] {
        Drag({30, 30}, {45, 38});
      },  // a move
      [&] { view->grow(1); },
  };
  for (const auto& change : changes) {
    change();
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect box = view->selectionBounds();
    const qreal ratio = view->devicePixelRatioF();
    int dashes = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
      const QPointF at = view->mapFromPicture(QPointF(x + 0.5, box.top() + 0.5)) * ratio;
      const QRgb c = shot.pixel(int(std::floor(at.x())), int(std::floor(at.y())));
      dashes += (c & 0xFFFFFF) == 0 || (c & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_EQ(dashes, box.width()) << "after change " << (&change - changes);
  }
}

// Hiding the outline leaves no dash on screen, through changes and ticks, and showing it brings
// the dashes back at once; Ctrl+H toggles it where the keyboard focus is.
TEST_F(SelectionViewTest, TheOutlineHidesAndComesBackAtOnce) {
  view->setSpeed(20);
  QTest::qWait(20);
  const auto dashes = [&] {
    const QImage shot = Shot();
    const QRect box = view->selectionBounds();
    int n = 0;
    for (int x = box.left(); x <= box.right(); ++x)
      for (const int y : {box.top(), box.bottom()}) {
        const QRgb c = Shown(shot, x, y) & 0xFFFFFF;
        n += c == 0 || c == 0xFFFFFF;
      }
    return n;
  };
  view->setSelection(QRegion(20, 20, 60, 40));
  EXPECT_EQ(dashes(), 2 * 60);
  QSignalSpy told(view.get(), &SelectionView::outlineVisibleChanged);
  view->setOutlineVisible(false);
  EXPECT_EQ(dashes(), 0);
  const std::function<void()> changes[] = {
      [&] { QTest::qWait(100); },  // ticks
      [&] { view->setSelection(QRegion(10, 10, 50, 30)); },
      [&] {
        Drag({100, 60}, {140, 100}, Qt::ShiftModifier);
      },
      [&] { view->grow(2); },
  };
  for (const auto& change : changes) {
    change();
    EXPECT_EQ(dashes(), 0) << "after change " << (&change - changes);
  }
  const QRegion kept = view->selection();
  // Every selected pixel of the bounds' top and bottom rows is on the outline.
  const QRect box = kept.boundingRect();
  int outline = 0;
  for (int x = box.left(); x <= box.right(); ++x)
    outline += kept.contains(QPoint(x, box.top())) + kept.contains(QPoint(x, box.bottom()));
  view->setOutlineVisible(true);  // no wait: the outline is back now
  EXPECT_EQ(view->selection(), kept);
  EXPECT_EQ(dashes(), outline);
  EXPECT_EQ(told.count(), 2);
  view->setFocus();
  Key(Qt::Key_H, Qt::ControlModifier);
  EXPECT_FALSE(view->outlineVisible());
  EXPECT_EQ(dashes(), 0);
  Key(Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(view->outlineVisible());
  EXPECT_EQ(dashes(), outline);
  EXPECT_EQ(view->selection(), kept);
}

// Each change is one step back and forth, a whole move included; the host's undo stack takes
// the steps with their names when it is set.
TEST_F(SelectionViewTest, UndoAndRedoWalkEveryKindOfChange) {
  for (const bool withStack : {false, true}) {
    SCOPED_TRACE(withStack ? "with a QUndoStack" : "the view's own history");
    TwoHalves();
    QUndoStack stack;
    if (withStack) view->setUndoStack(&stack);
    QSignalSpy canUndo(view.get(), &SelectionView::canUndoChanged);
    std::vector<QRegion> states{view->selection()};
    const std::function<void()> changes[] = {
        [&] {
          Drag({20, 20}, {60, 50});
        },
        [&] {
          Drag({100, 20}, {130, 40}, Qt::ShiftModifier);
        },
        [&] {
          Drag({25, 25}, {35, 35}, Qt::ControlModifier);
        },
        [&] {
          Drag({50, 45}, {56, 49});
        },  // a move, one step for the whole drag
        [&] { Key(Qt::Key_Right); },
        [&] { Key(Qt::Key_Down, Qt::ShiftModifier); },
        [&] {
          view->setShape(SelectionView::Shape::MagicWand);
          Click({120, 100}, Qt::ShiftModifier);
          view->setShape(SelectionView::Shape::Rectangle);
        },
        [&] { view->grow(2); },
        [&] { view->invert(); },
        [&] { view->selectAll(); },
        [&] { view->setSelection(QRegion(5, 5, 10, 10)); },
        [&] { view->clear(); },
    };
    for (const auto& change : changes) {
      change();
      ASSERT_NE(view->selection(), states.back()) << states.size();
      states.push_back(view->selection());
    }
    EXPECT_TRUE(view->canUndo());
    EXPECT_FALSE(view->canRedo());
    EXPECT_GE(canUndo.count(), 1);
    if (withStack) {
      EXPECT_EQ(stack.count(), int(std::size(changes)));
      EXPECT_EQ(stack.text(0), QStringLiteral("Rectangle Select"));
      EXPECT_EQ(stack.text(3), QStringLiteral("Move Selection"));
      EXPECT_EQ(stack.text(6), QStringLiteral("Magic Wand"));
    }
    for (std::size_t i = states.size() - 1; i > 0; --i) {
      view->undo();
      ASSERT_EQ(view->selection(), states[i - 1]) << "undo to " << i - 1;
    }
    EXPECT_FALSE(view->canUndo());
    for (std::size_t i = 1; i < states.size(); ++i) {
      view->redo();
      ASSERT_EQ(view->selection(), states[i]) << "redo to " << i;
    }
    // A new change after an undo drops what could be redone.
    view->undo();
    view->setSelection(QRegion(1, 1, 3, 3));
    EXPECT_FALSE(view->canRedo());
    view->setUndoStack(nullptr);
  }
}

TEST_F(SelectionViewTest, TheHistoryKeepsItsLimit) {
  view->setHistoryLimit(3);
  for (int i = 0; i < 6; ++i)
    view->setSelection(QRegion(i, i, 10, 10));
  int steps = 0;
  while (view->canUndo()) {
    view->undo();
    ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(view->selection(), QRegion(2, 2, 10, 10));
}

// The arrows nudge the selection with the focus a user gives the view: a click on the picture,
// or the host's setFocus(); the keys go where the application's focus is.
TEST_F(SelectionViewTest, ArrowKeysNudgeTheSelection) {
  QImage large(400, 300, QImage::Format_ARGB32);  // larger than the view: it could scroll
  large.fill(qRgba(40, 90, 200, 255));
  view->setImage(large);
  for (const bool byClick : {true, false}) {
    SCOPED_TRACE(byClick ? "focus by a click" : "focus by setFocus()");
    view->setSelection(QRegion(20, 20, 30, 10));
    if (byClick) {
      view->clearFocus();
      QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(30, 25));  // inside: no change
      QCoreApplication::processEvents();
    } else {
      QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->clearFocus() : void();
      view->setFocus();
    }
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == view.get());
    spy->clear();
    const struct {
      int key;
      Qt::KeyboardModifiers keys;
      QPoint by;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, {-1, 0}},     {Qt::Key_Right, Qt::NoModifier, {1, 0}},
        {Qt::Key_Up, Qt::NoModifier, {0, -1}},       {Qt::Key_Down, Qt::NoModifier, {0, 1}},
        {Qt::Key_Right, Qt::ShiftModifier, {10, 0}}, {Qt::Key_Up, Qt::ShiftModifier, {0, -10}}};
    QRegion expected = view->selection();
    const QPoint scrolled = view->scroll();
    for (const auto& c : cases) {
      Key(c.key, c.keys);
      expected.translate(c.by);
      EXPECT_EQ(view->selection(), expected) << c.key;
    }
    EXPECT_EQ(spy->count(), int(std::size(cases)));
    EXPECT_EQ(view->scroll(), scrolled);  // the arrows nudged, they did not scroll
  }
}

// A history step gives back exactly what the selection was: nudged past the picture's edge, an
// undo and a redo keep what lies beyond it, and the nudges after go on as without them.
TEST_F(SelectionViewTest, UndoAndRedoOfANudgePastTheEdgeKeepTheWholeSelection) {
  for (const bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "soft" : "plain");
    view->setSelection(QRegion(3, 10, 20, 15));
    if (soft) ASSERT_TRUE(view->feather(2));
    view->setFocus();
    Key(Qt::Key_Left, Qt::ShiftModifier);  // 7 pixels past the left edge
    const QRegion nudged = view->selection();
    const QImage nudgedMask = view->selectionMask();
    view->undo();
    view->redo();
    EXPECT_EQ(view->selection(), nudged);
    EXPECT_EQ(view->selectionMask(), nudgedMask);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    const QRegion after = view->selection();
    // The same two nudges with no undo and redo between.
    view->setSelection(QRegion(3, 10, 20, 15));
    if (soft) ASSERT_TRUE(view->feather(2));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(after, view->selection());
  }
}

// The host's undo stack may outlive the view: the steps of a view that is gone do nothing.
TEST_F(SelectionViewTest, StepsOfADeletedViewDoNothing) {
  QUndoStack stack;
  view->setUndoStack(&stack);
  Drag({20, 20}, {60, 50});
  Drag({70, 60}, {90, 80}, Qt::ShiftModifier);
  stack.undo();
  ASSERT_EQ(stack.count(), 2);
  view.reset();
  stack.undo();
  stack.redo();
  stack.redo();
  stack.clear();
  EXPECT_EQ(stack.count(), 0);
}

TEST_F(SelectionViewTest, TheSelectedPixelsCountedBoundedAndCut) {
  QImage picture(160, 120, QImage::Format_ARGB32);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      picture.setPixel(x, y, qRgba(x, y, 7, 200));
  view->setImage(picture);
  const QRegion region =
      QRegion(10, 20, 30, 40) + QRegion(150, 100, 30, 30) - QRegion(20, 30, 5, 5);
  view->setSelection(region);
  const QRegion shown = view->selection();
  EXPECT_EQ(view->selectionBounds(), shown.boundingRect());
  qint64 count = 0;
  for (const QRect& r : shown)
    count += qint64(r.width()) * r.height();
  EXPECT_EQ(view->selectedPixelCount(), count);
  view->clear();
  EXPECT_TRUE(view->selectedImage().isNull());  // nothing selected: no image
  EXPECT_TRUE(view->selectedImage(false).isNull());
  view->setSelection(region);
  const QImage whole = view->selectedImage(false), cut = view->selectedImage();
  ASSERT_EQ(whole.size(), picture.size());
  ASSERT_EQ(cut.size(), shown.boundingRect().size());
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool in = shown.contains(QPoint(x, y));
      ASSERT_EQ(whole.pixel(x, y), in ? picture.pixel(x, y) : 0u) << x << "," << y;
      if (in) ASSERT_EQ(cut.pixel(x - 10, y - 20), picture.pixel(x, y));
    }
}

// Zoomed out, each screen pixel is the mean of its block; zoomed far in, only what shows is
// drawn (a 1024-square picture at zoom 15 would be a 16384-square bitmap).
TEST_F(SelectionViewTest, ZoomOutShowsTheMeanAndZoomInDrawsOnlyWhatShows) {
  QImage checker(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  view->setImage(checker);
  view->setZoom(-1);
  EXPECT_EQ(view->zoom(), -1);
  QTest::qWait(10);
  const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPointF middle = view->mapFromPicture(QPointF(21, 15)) * view->devicePixelRatioF();
  const QRgb grey = shot.pixel(int(middle.x()), int(middle.y()));
  EXPECT_NEAR(qRed(grey), 128, 2);
  EXPECT_NEAR(view->pictureRect().width(), 32, 1);
  view->setZoom(-40);
  EXPECT_EQ(view->zoom(), -15);

  const auto residentKiB = [] {
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * 4;
  };
  QImage large(1024, 1024, QImage::Format_ARGB32);
  large.fill(qRgb(10, 200, 30));
  view->setImage(large);
  const long before = residentKiB();
  view->setZoom(15);
  view->setSelection(QRegion(500, 500, 20, 20));
  view->setScroll(QPoint(8000, 8000));
  QTest::qWait(10);
  EXPECT_LT(residentKiB() - before, 64 * 1024) << "KiB grown at zoom 15";
  EXPECT_EQ(view->mapToPicture(view->mapFromPicture(QPointF(510.5, 505.5))), QPoint(510, 505));
}

// Ctrl+wheel steps the zoom about the pointer; zoomToFit shows the whole picture.
TEST_F(SelectionViewTest, WheelZoomKeepsThePixelUnderThePointerAndZoomToFitFits) {
  QImage picture(1200, 900, QImage::Format_ARGB32);
  picture.fill(qRgb(90, 90, 90));
  view->setImage(picture);
  QTest::qWait(10);
  view->setScroll(QPoint(300, 200));  // room to keep the pointer's pixel when zooming out
  const QPointF pointer(70.5, 50.5);
  const QPoint under = view->mapToPicture(pointer);
  for (const int delta : {120, 120, -120, -120, -120}) {
    const QPointF local = surface->mapFrom(view.get(), pointer);
    QWheelEvent wheel(local, surface->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &wheel);
    const QPoint now = view->mapToPicture(pointer);
    const int slack = view->zoom() < 0 ? 1 - view->zoom() : 1;
    EXPECT_LE(std::abs(now.x() - under.x()), slack) << "zoom " << view->zoom();
    EXPECT_LE(std::abs(now.y() - under.y()), slack) << "zoom " << view->zoom();
  }
  EXPECT_EQ(view->zoom(), -1);
  view->zoomToFit();
  const QRect shown = view->pictureRect();
  EXPECT_TRUE(QRect(QPoint(0, 0), view->size()).contains(shown)) << view->zoom();
  EXPECT_LT(view->zoom(), 0);
}

// zoomIn and zoomOut keep the picture position at the view's centre; each zoom is told once by
// zoomChanged and the scroll by scrollChanged, and neither changes the selection.
TEST_F(SelectionViewTest, ZoomSlotsKeepTheCentreAndTellTheirChanges) {
  QImage picture(1200, 900, QImage::Format_ARGB32);
  picture.fill(qRgb(90, 90, 90));
  view->setImage(picture);
  view->setSelection(QRegion(400, 300, 50, 40));
  view->setScroll(QPoint(300, 200));
  QCoreApplication::processEvents();
  spy->clear();
  QSignalSpy zooms(view.get(), &SelectionView::zoomChanged),
      scrolls(view.get(), &SelectionView::scrollChanged);
  const QPointF centre = QRectF(surface->rect()).center();
  const QPointF middle = surface->mapTo(view.get(), centre);
  const QPoint under = view->mapToPicture(middle);
  const std::function<void()> steps[] = {[&] { view->zoomIn(); }, [&] { view->zoomIn(); },
                                         [&] { view->zoomOut(); }, [&] { view->zoomOut(); },
                                         [&] { view->zoomOut(); }};
  for (const auto& step : steps) {
    step();
    const QPoint now = view->mapToPicture(middle);
    const int slack = view->zoom() < 0 ? 1 - view->zoom() : 1;
    EXPECT_LE(std::abs(now.x() - under.x()), slack) << "zoom " << view->zoom();
    EXPECT_LE(std::abs(now.y() - under.y()), slack) << "zoom " << view->zoom();
  }
  ASSERT_EQ(zooms.count(), 5);
  EXPECT_EQ(zooms.at(0).at(0).toInt(), 1);
  EXPECT_EQ(zooms.at(4).at(0).toInt(), -1);
  EXPECT_GE(scrolls.count(), 1);
  EXPECT_EQ(scrolls.last().at(0).toPoint(), view->scroll());
  view->setZoom(view->zoom());  // the same zoom: nothing to tell
  EXPECT_EQ(zooms.count(), 5);
  EXPECT_EQ(spy->count(), 0);  // the selection never changed
  EXPECT_EQ(view->selection(), QRegion(400, 300, 50, 40));
}

// Every property tells its change once, with the new value, and not a setting that changes
// nothing; the property system knows each signal.
TEST_F(SelectionViewTest, PropertiesNotifyTheirChanges) {
  const struct {
    const char* name;
    QVariant value;
  } cases[] = {
      {"shape", QVariant::fromValue(SelectionView::Shape::Lasso)},
      {"combineMode", QVariant::fromValue(SelectionView::CombineMode::Add)},
      {"tolerance", 60},
      {"contiguous", false},
      {"historyLimit", 5},
      {"pattern", 3},
      {"reverse", true},
      {"speed", 250},
      {"rounding", 40},
      {"zoom", 2},
      {"scroll", QPoint(0, 0)},
      {"antialias", true},
      {"quickMask", true},
      {"quickMaskColor", QColor(0, 0, 255, 200)},
      {"outlineVisible", false},
  };
  const QMetaObject* meta = view->metaObject();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QMetaProperty property = meta->property(meta->indexOfProperty(c.name));
    ASSERT_TRUE(property.hasNotifySignal());
    QSignalSpy told(view.get(), property.notifySignal());
    ASSERT_TRUE(told.isValid());
    const bool same = view->property(c.name) == c.value;
    ASSERT_TRUE(view->setProperty(c.name, c.value));
    EXPECT_EQ(view->property(c.name), c.value);
    EXPECT_EQ(told.count(), same ? 0 : 1);
    if (!same) EXPECT_EQ(told.at(0).at(0), c.value);
    view->setProperty(c.name, c.value);  // again: no change
    EXPECT_EQ(told.count(), same ? 0 : 1);
  }
}

// The quick mask's veil takes the colour set, as opaque as its alpha where nothing is selected.
TEST_F(SelectionViewTest, TheQuickMaskVeilsInItsColour) {
  view->setSelection(QRegion(0, 0, 80, 120));
  view->setQuickMaskColor(QColor(0, 255, 0, 255));  // green, wholly opaque
  view->setQuickMask(true);
  QCoreApplication::processEvents();
  const QImage shot = Shot();
  const auto at = [&](int x, int y) { return Shown(shot, x, y); };
  EXPECT_EQ(at(120, 60), qRgb(0, 255, 0));   // not selected: all veil
  EXPECT_EQ(at(40, 60), qRgb(40, 90, 200));  // selected: the picture
}

// pointerMoved follows the pointer over the picture; pointerLeft says once that it left it.
TEST_F(SelectionViewTest, ThePointerLeavingThePictureIsTold) {
  QSignalSpy moved(view.get(), &SelectionView::pointerMoved),
      left(view.get(), &SelectionView::pointerLeft);
  const auto move = [&](QPointF at) {
    QMouseEvent event(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(surface, &event);
  };
  move(view->mapFromPicture({10.5, 10.5}));
  move(view->mapFromPicture({11.5, 10.5}));
  EXPECT_EQ(moved.count(), 2);
  EXPECT_EQ(moved.last().at(0).toPoint(), QPoint(11, 10));
  EXPECT_EQ(left.count(), 0);
  move(view->mapFromPicture({170.5, 10.5}));  // beyond the picture's right edge
  move(view->mapFromPicture({180.5, 10.5}));
  EXPECT_EQ(left.count(), 1);
  EXPECT_EQ(moved.count(), 2);
  move(view->mapFromPicture({20.5, 20.5}));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(surface, &leave);
  EXPECT_EQ(left.count(), 2);
}

TEST_F(SelectionViewTest, PictureFilesByFormat) {
  const QString dir = QDir::tempPath();
  EXPECT_TRUE(view->save(dir + QStringLiteral("/glintrail-view.png")));
  EXPECT_TRUE(view->load(dir + QStringLiteral("/glintrail-view.png")));
  EXPECT_FALSE(view->save(dir + QStringLiteral("/glintrail-view.gif")));
  EXPECT_TRUE(view->errorString().contains(QStringLiteral("Unknown picture format")));
  EXPECT_FALSE(view->load(dir + QStringLiteral("/no-such-picture.png")));
}

// A view made with no backend installed would show nothing, silently: it says so.
TEST(SurfaceViewTest, AViewWithoutABackendWarns) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
      });
  vcl::Backend& before = vcl::CurrentBackend();
  vcl::SetBackend(nullptr);  // the headless one: not a Qt backend
  {
    vcl::TComponent form(nullptr);
    auto* box = new vcl::TScrollBox(&form);
    ScrollBoxView view(*box);
  }
  vcl::SetBackend(&before);
  qInstallMessageHandler(previous);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("no QtBackend installed")));
}

}  // namespace
}  // namespace glintrail::qt

namespace glintrail::qt {
namespace {

// Soft selections through the view: an antialiased ellipse, a feather, a painted mask, the
// quick mask, and each of them one step of the history.
TEST_F(SelectionViewTest, SoftSelectionsAntialiasFeatherMaskAndWalkTheHistory) {
  QImage picture(160, 120, QImage::Format_ARGB32);
  picture.fill(qRgba(40, 90, 200, 200));
  view->setImage(picture);
  const auto partial = [](const QImage& mask) {
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x)
        n += mask.constScanLine(y)[x] != 0 && mask.constScanLine(y)[x] != 255;
    return n;
  };
  view->setShape(SelectionView::Shape::Ellipse);
  view->setAntialias(true);
  Drag({80, 60}, {120, 90});  // from the centre
  const QImage ellipse = view->selectionMask();
  ASSERT_GT(partial(ellipse), 50);
  const QRegion region = view->selection();
  const QImage cut = view->selectedImage(false);
  double sum = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const int a = ellipse.constScanLine(y)[x];
      sum += a;
      ASSERT_EQ(region.contains(QPoint(x, y)), a >= 128) << x << "," << y;
      ASSERT_EQ(qAlpha(cut.pixel(x, y)), (200 * a + 127) / 255) << x << "," << y;
    }
  EXPECT_DOUBLE_EQ(view->selectedCoverage(), sum / 255);
  // Cropped to every pixel the ellipse touches, partly selected ones included.
  const QImage cropped = view->selectedImage();
  EXPECT_GE(cropped.width(), view->selectionBounds().width());
  EXPECT_LE(cropped.width(), view->selectionBounds().width() + 2);
  EXPECT_LE(cropped.height(), view->selectionBounds().height() + 2);

  EXPECT_FALSE(view->feather(0));
  EXPECT_FALSE(view->feather(std::nan("")));
  EXPECT_TRUE(view->feather(6));
  const QImage feathered = view->selectionMask();
  EXPECT_GT(partial(feathered), 2 * partial(ellipse));

  EXPECT_FALSE(view->setSelectionMask(QImage(10, 10, QImage::Format_Grayscale8)));
  EXPECT_TRUE(view->errorString().contains(QStringLiteral("10 x 10")));
  EXPECT_EQ(view->selectionMask(), feathered);
  QImage painted(160, 120, QImage::Format_Grayscale8);
  painted.fill(0);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 50; ++x)
      painted.scanLine(y)[x] = 100;
  EXPECT_TRUE(view->setSelectionMask(painted, SelectionView::CombineMode::Add));
  const QImage added = view->selectionMask();
  EXPECT_EQ(added.constScanLine(20)[20], 100);
  EXPECT_EQ(added.constScanLine(75)[100], 255);
  EXPECT_FALSE(view->selection().contains(QPoint(20, 20)));  // below half

  // The quick mask veils what is not selected in red and hides the dashes.
  view->setQuickMask(true);
  QCoreApplication::processEvents();
  const QImage shot = Shot();
  const auto at = [&](int x, int y) { return Shown(shot, x, y); };
  EXPECT_GT(qRed(at(150, 5)), qBlue(at(150, 5)));    // not selected: veiled
  EXPECT_LT(qRed(at(100, 75)), qBlue(at(100, 75)));  // selected: the picture
  view->setQuickMask(false);

  // Each soft step walks back and forth exactly.
  view->undo();
  EXPECT_EQ(view->selectionMask(), feathered);
  view->undo();
  EXPECT_EQ(view->selectionMask(), ellipse);
  view->redo();
  EXPECT_EQ(view->selectionMask(), feathered);
  view->redo();
  EXPECT_EQ(view->selectionMask(), added);
}

}  // namespace
}  // namespace glintrail::qt
