// The drag shapes' controls through real input: keys pressed mid-drag, a fixed ratio and size.
#include <gtest/gtest.h>

#include "selection_view_fixture.h"

namespace glintrail::qt {
namespace {

using Shape = SelectionView::Shape;

class DragShapesTest : public testing::SelectionViewTest {
 protected:
  // What a plain drag of the shape selects.
  QRegion Plain(Shape shape, QPoint from, QPoint to) {
    const QRegion kept = view->selection();
    const QSize size = view->fixedSize();
    const QSizeF ratio = view->fixedRatio();
    view->setFixedSize({});
    view->setFixedRatio({});
    view->clear();  // a press inside would move it
    view->setShape(shape);
    Drag(from, to);
    const QRegion made = view->selection();
    view->setSelection(kept);
    view->setFixedSize(size);
    view->setFixedRatio(ratio);
    return made;
  }
  // Whether the band (which inverts the shape's inside) is shown on the picture pixel.
  bool Band(int x, int y) {
    return (Shown(Shot(), x, y) & 0xFFFFFF) == (~qRgb(40, 90, 200) & 0xFFFFFF);
  }
};

// Shift pressed after the press gives the equal-sided shape at once, and lets it go when
// released; the keys at the press keep deciding how the shape combines.
TEST_F(DragShapesTest, ShiftMidDragMakesTheSidesEqualAtOnce) {
  struct Case {
    Shape shape, equal;
  };
  const Case cases[] = {{Shape::Rectangle, Shape::Square},
                        {Shape::Ellipse, Shape::Ellipse},
                        {Shape::RoundRectangle, Shape::RoundSquare}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.shape));
    view->setSelection(QRegion(120, 100, 10, 10));
    // The ellipse's equal form is the ellipse in the square box.
    const QRegion want = c.shape == Shape::Ellipse ? Plain(Shape::Ellipse, {20, 20}, {80, 80})
                                                   : Plain(c.equal, {20, 20}, {80, 50});
    view->setShape(c.shape);
    Press({20, 20});
    MoveTo({60, 40});
    MoveTo({80, 50});
    EXPECT_TRUE(Band(50, 45));
    EXPECT_FALSE(Band(50, 75));
    KeyDown(Qt::Key_Shift);  // no move after it
    EXPECT_TRUE(Band(50, 75)) << "the square's band, at once";
    KeyUp(Qt::Key_Shift);
    EXPECT_FALSE(Band(50, 75)) << "back to the dragged shape";
    EXPECT_TRUE(Band(50, 45));
    KeyDown(Qt::Key_Shift);
    Release({80, 50}, Qt::ShiftModifier);
    EXPECT_EQ(view->selection(), want) << "a replace: Shift came after the press";
    KeyUp(Qt::Key_Shift);
  }
  // A Shift held at the press adds and does not constrain; Ctrl pressed mid-drag does not cut.
  view->setShape(Shape::Rectangle);
  view->setSelection(QRegion(120, 100, 10, 10));
  Drag({20, 20}, {80, 50}, Qt::ShiftModifier);
  EXPECT_EQ(view->selection(), QRegion(120, 100, 10, 10) + QRegion(20, 20, 60, 30));
  Press({10, 10});
  MoveTo({30, 40});
  KeyDown(Qt::Key_Control);
  Release({30, 40}, Qt::ControlModifier);
  KeyUp(Qt::Key_Control);
  EXPECT_EQ(view->selection(), QRegion(10, 10, 20, 30));
}

// Alt makes the press point the centre, pressed mid-drag or held from the press.
TEST_F(DragShapesTest, AltDrawsFromThePressPoint) {
  const Shape shapes[] = {Shape::Rectangle, Shape::Ellipse, Shape::Square, Shape::RoundRectangle,
                          Shape::RoundSquare};
  for (const Shape shape : shapes) {
    SCOPED_TRACE(int(shape));
    const bool equal = shape == Shape::Square || shape == Shape::RoundSquare;
    const QRegion want =
        equal ? Plain(shape, {30, 30}, {70, 70}) : Plain(shape, {30, 40}, {70, 60});
    view->clear();
    view->setShape(shape);
    Press({50, 50});
    MoveTo({60, 55});
    MoveTo({70, 60});
    EXPECT_FALSE(Band(35, 50));
    KeyDown(Qt::Key_Alt);
    EXPECT_TRUE(Band(35, 50)) << "mirrored to the left at once";
    Release({70, 60}, Qt::AltModifier);
    KeyUp(Qt::Key_Alt);
    EXPECT_EQ(view->selection(), want);
    view->clear();
    Drag({50, 50}, {30, 40}, Qt::AltModifier);  // held from the press, dragged up and left
    EXPECT_EQ(view->selection(), want);
  }
  // The circle is drawn from its centre already.
  const QRegion circle = Plain(Shape::Circle, {50, 50}, {70, 50});
  view->clear();
  view->setShape(Shape::Circle);
  Drag({50, 50}, {70, 50}, Qt::AltModifier);
  EXPECT_EQ(view->selection(), circle);
}

TEST_F(DragShapesTest, AFixedRatioKeepsTheLargerBoxOfTheDrag) {
  QSignalSpy told(view.get(), &SelectionView::fixedRatioChanged);
  view->setFixedRatio(QSizeF(2, 1));
  view->setFixedRatio(QSizeF(2, 1));
  EXPECT_EQ(told.count(), 1);
  struct Case {
    Shape shape;
    QPoint from, to;
    QRect bounds;
  };
  const Case cases[] = {
      {Shape::Rectangle, {20, 20}, {60, 30}, {20, 20, 40, 20}},  // wide enough: the height follows
      {Shape::Rectangle, {60, 60}, {20, 30}, {0, 30, 60, 30}},  // tall: the width follows, leftward
      {Shape::Ellipse, {10, 10}, {31, 20}, {10, 10, 21, 11}},   // halves round to the nearest
      {Shape::Square, {20, 20}, {60, 30}, {20, 20, 40, 40}},    // the square shapes stay square
  };
  for (const Case& c : cases) {
    view->setShape(c.shape);
    Drag(c.from, c.to);
    EXPECT_EQ(view->selectionBounds(), c.bounds) << int(c.shape);
  }
  view->setShape(Shape::Rectangle);
  view->clear();
  Press({20, 20});  // Shift adds nothing to a ratio
  MoveTo({60, 30});
  KeyDown(Qt::Key_Shift);
  Release({60, 30}, Qt::ShiftModifier);
  KeyUp(Qt::Key_Shift);
  EXPECT_EQ(view->selection(), QRegion(20, 20, 40, 20));
  view->setFixedRatio({});
  view->clear();
  Drag({20, 20}, {60, 30});
  EXPECT_EQ(view->selection(), QRegion(20, 20, 40, 10));
  EXPECT_EQ(told.count(), 2);
}

TEST_F(DragShapesTest, AFixedSizeIsPlacedAtThePointerAndMovedByTheDrag) {
  QSignalSpy told(view.get(), &SelectionView::fixedSizeChanged);
  view->setFixedSize(QSize(30, 20));
  EXPECT_EQ(view->fixedSize(), QSize(30, 20));
  Press({50, 50});
  EXPECT_TRUE(Band(60, 60)) << "shown at the press";
  MoveTo({60, 55});
  MoveTo({70, 60});
  EXPECT_TRUE(Band(85, 70)) << "moved with the pointer";
  EXPECT_FALSE(Band(60, 60));
  Release({70, 60});
  EXPECT_EQ(view->selection(), QRegion(70, 60, 30, 20));
  Click({10, 10}, Qt::ShiftModifier);  // a click places it too, and Shift at the press adds
  EXPECT_EQ(view->selection(), QRegion(70, 60, 30, 20) + QRegion(10, 10, 30, 20));
  Drag({50, 50}, {60, 50}, Qt::AltModifier);  // about the pointer
  EXPECT_EQ(view->selection(), QRegion(45, 40, 30, 20));
  const QRegion circle = Plain(Shape::Ellipse, {10, 10}, {40, 40});
  view->clear();
  view->setShape(Shape::Circle);  // the square shapes take the larger side
  Click({10, 10});
  EXPECT_EQ(view->selection(), circle);
  view->setFixedSize(QSize(0, 5));  // empty: none
  EXPECT_EQ(view->fixedSize(), QSize());
  EXPECT_EQ(told.count(), 4);
}

}  // namespace
}  // namespace glintrail::qt
