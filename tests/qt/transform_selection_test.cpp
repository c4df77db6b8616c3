// Reshaping the selection through the view: transforms, flips and turns, each one history step.
#include <gtest/gtest.h>

#include <QTransform>
#include <QUndoStack>
#include <cmath>

#include "selection_view_fixture.h"

namespace glintrail::qt {
namespace {

class TransformSelectionTest : public testing::SelectionViewTest {
 protected:
  // An L: no flip or turn leaves it as it was.
  const QRegion ell = QRegion(20, 20, 10, 40) + QRegion(30, 50, 30, 10);
};

TEST_F(TransformSelectionTest, FlipsAndTurnsAreExactAndEachOneStep) {
  QUndoStack stack;
  view->setUndoStack(&stack);
  view->setSelection(ell);
  struct Case {
    const char* name;
    std::function<bool()> change;
    QRegion after;
  };
  const Case cases[] = {
      {"Flip Selection", [&] { return view->flipSelection(Qt::Horizontal); },
       QRegion(50, 20, 10, 40) + QRegion(20, 50, 30, 10)},
      {"Flip Selection", [&] { return view->flipSelection(Qt::Horizontal); }, ell},
      {"Flip Selection", [&] { return view->flipSelection(Qt::Horizontal | Qt::Vertical); },
       QRegion(50, 20, 10, 40) + QRegion(20, 20, 30, 10)},
      {"Flip Selection", [&] { return view->flipSelection(Qt::Horizontal | Qt::Vertical); }, ell},
      // 40 x 40 bounds turn about their middle (40, 40): clockwise on screen.
      {"Rotate Selection", [&] { return view->rotateSelection(90); },
       QRegion(20, 20, 40, 10) + QRegion(20, 30, 10, 30)},
      {"Rotate Selection", [&] { return view->rotateSelection(-90); }, ell},
      {"Transform Selection",
       [&] { return view->transformSelection(QTransform::fromScale(2, 0.5)); },
       QRegion(40, 10, 20, 20) + QRegion(60, 25, 60, 5)},
  };
  int steps = 1;
  for (const Case& c : cases) {
    ASSERT_TRUE(c.change()) << c.name;
    EXPECT_EQ(view->selection(), c.after) << c.name;
    EXPECT_EQ(stack.count(), ++steps);
    EXPECT_EQ(stack.undoText(), QString(c.name));
  }
  stack.undo();
  EXPECT_EQ(view->selection(), ell);
}

TEST_F(TransformSelectionTest, QuarterTurnsOfAnyBoxComeBackExactly) {
  for (const QRect box : {QRect(30, 30, 3, 2), QRect(40, 20, 7, 4), QRect(10, 60, 1, 6)}) {
    const QRegion shape = QRegion(box) + QRegion(box.x(), box.bottom() + 1, 1, 1);
    view->setSelection(shape);
    const qint64 count = view->selectedPixelCount();
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(view->rotateSelection(90));
      EXPECT_EQ(view->selectedPixelCount(), count) << "turn " << k;
    }
    EXPECT_EQ(view->selection(), shape) << box.width() << "x" << box.height();
    ASSERT_TRUE(view->rotateSelection(270));
    ASSERT_TRUE(view->rotateSelection(-270));
    EXPECT_EQ(view->selection(), shape);
  }
  // A soft selection (bounds of even width plus height): each value lands on a pixel, none is
  // blended with a neighbour.
  QImage mask(view->image().size(), QImage::Format_Grayscale8);
  mask.fill(0);
  const int values[2][4] = {{200, 130, 255, 190}, {140, 250, 180, 220}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      mask.setPixel(50 + x, 40 + y, qRgb(values[y][x], values[y][x], values[y][x]));
  ASSERT_TRUE(view->setSelectionMask(mask));
  const QImage soft = view->selectionMask();
  ASSERT_TRUE(view->rotateSelection(90));
  EXPECT_EQ(view->selectionBounds(), QRect(51, 39, 2, 4));
  EXPECT_EQ(view->selectionMask().constScanLine(39)[51], 140) << "the bottom left, now top left";
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(view->rotateSelection(90));
  EXPECT_EQ(view->selectionMask(), soft);
}

TEST_F(TransformSelectionTest, SoftSelectionsFlipExactlyAndNothingChangesWithoutASelection) {
  EXPECT_FALSE(view->flipSelection(Qt::Horizontal));
  EXPECT_FALSE(view->rotateSelection(30));
  EXPECT_FALSE(view->transformSelection(QTransform::fromScale(2, 2)));
  EXPECT_FALSE(view->canUndo());
  view->setSelection(ell);
  EXPECT_FALSE(view->transformSelection(QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)));  // not affine
  ASSERT_TRUE(view->feather(4));
  const QImage mask = view->selectionMask();
  ASSERT_TRUE(view->flipSelection(Qt::Vertical));
  EXPECT_NE(view->selectionMask(), mask);
  ASSERT_TRUE(view->flipSelection(Qt::Vertical));
  EXPECT_EQ(view->selectionMask(), mask);
  // Carried off the picture: what leaves it is cut, and undo gives it back.
  ASSERT_TRUE(view->transformSelection(QTransform::fromTranslate(-50, 0)));
  EXPECT_EQ(view->selectionBounds().left(), 0);
  view->undo();
  EXPECT_EQ(view->selectionMask(), mask);
}

// --- The interactive transform -------------------------------------------------------------

class InteractiveTransformTest : public TransformSelectionTest {
 protected:
  void SetUp() override {
    TransformSelectionTest::SetUp();
    view->setUndoStack(&stack);
    view->setSelection(box);
    ASSERT_TRUE(view->beginTransform());
  }
  // A drag with the keys held, ended by Enter: one step, the transform over.
  QRegion Applied(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const int steps = stack.index();
    Drag(from, to, keys);
    EXPECT_TRUE(view->transforming());
    EXPECT_EQ(stack.index(), steps) << "no step while transforming";
    Key(Qt::Key_Return);
    EXPECT_FALSE(view->transforming());
    EXPECT_EQ(stack.index(), steps + 1);
    EXPECT_EQ(stack.undoText(), QString("Transform Selection"));
    return view->selection();
  }
  QUndoStack stack;
  const QRect box{40, 40, 40, 20};  // its middle at (60, 50)
};

TEST_F(InteractiveTransformTest, EachHandleScalesAgainstTheOppositeOne) {
  struct Case {
    QPoint handle, to;
    Qt::KeyboardModifiers keys;
    QRect after;
  };
  const Case cases[] = {
      {{40, 40}, {30, 30}, {}, {30, 30, 50, 30}},                  // top left
      {{80, 40}, {90, 35}, {}, {40, 35, 50, 25}},                  // top right
      {{80, 60}, {100, 80}, {}, {40, 40, 60, 40}},                 // bottom right
      {{40, 60}, {20, 70}, {}, {20, 40, 60, 30}},                  // bottom left
      {{60, 40}, {60, 30}, {}, {40, 30, 40, 30}},                  // top
      {{80, 50}, {100, 50}, {}, {40, 40, 60, 20}},                 // right
      {{60, 60}, {60, 70}, {}, {40, 40, 40, 30}},                  // bottom
      {{40, 50}, {30, 50}, {}, {30, 40, 50, 20}},                  // left
      {{80, 60}, {100, 70}, Qt::ShiftModifier, {40, 40, 60, 30}},  // the ratio kept
      {{80, 50}, {90, 50}, Qt::ShiftModifier, {40, 37, 50, 25}},   // a side: both grow
      {{80, 50}, {90, 50}, Qt::AltModifier, {30, 40, 60, 20}},     // about the middle
      {{80, 60}, {20, 50}, {}, {20, 40, 20, 10}},                  // past the anchor: flipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1,%2").arg(c.handle.x()).arg(c.handle.y()).toStdString());
    EXPECT_EQ(Applied(c.handle, c.to, c.keys), QRegion(c.after));
    stack.undo();
    EXPECT_EQ(view->selection(), QRegion(box));
    ASSERT_TRUE(view->beginTransform());
  }
}

TEST_F(InteractiveTransformTest, InsideMovesOutsideTurnsAndADoubleClickApplies) {
  QSignalSpy told(view.get(), &SelectionView::transformingChanged);
  spy->clear();
  Drag({60, 50}, {70, 55});  // inside
  EXPECT_EQ(view->selection(), QRegion(50, 45, 40, 20)) << "shown at once";
  EXPECT_EQ(spy->count(), 0) << "no change reported while transforming";
  QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(70, 55));
  EXPECT_FALSE(view->transforming());
  EXPECT_EQ(spy->count(), 1);
  EXPECT_EQ(told.count(), 1);
  EXPECT_EQ(stack.count(), 2);
  // Outside: a quarter turn clockwise about the middle.
  view->setSelection(box);
  ASSERT_TRUE(view->beginTransform());
  EXPECT_EQ(Applied({100, 50}, {60, 90}), QRegion(50, 30, 20, 40));
  // With Shift, in steps of 15 degrees: 50 degrees becomes 45.
  view->setSelection(box);
  view->rotateSelection(45);
  const QRegion turned = view->selection();
  view->setSelection(box);
  ASSERT_TRUE(view->beginTransform());
  const double a = 50 * M_PI / 180;
  EXPECT_EQ(Applied({100, 50}, QPoint(60 + int(40 * std::cos(a)), 50 + int(40 * std::sin(a))),
                    Qt::ShiftModifier),
            turned);
}

// A move costs about the view: while dragging, what is in view is carried (and a pixel round);
// applied, the whole selection.
TEST_F(InteractiveTransformTest, WhatIsInViewFollowsThePointerAndTheWholeIsApplied) {
  QImage large(900, 700, QImage::Format_ARGB32);
  large.fill(qRgba(40, 90, 200, 255));
  view->setImage(large);
  const QRect big(20, 20, 800, 600);
  view->setSelection(QRegion(big));
  ASSERT_TRUE(view->beginTransform());
  Drag({60, 60}, {70, 65});  // inside the frame, whose handles are out of view
  const QRect shown = view->selectionBounds();
  EXPECT_EQ(shown.topLeft(), QPoint(30, 25));
  EXPECT_LT(shown.right(), 300) << "only what is in view is carried while dragging";
  Key(Qt::Key_Return);
  EXPECT_EQ(view->selection(), QRegion(big.translated(10, 5)));
  view->undo();
  EXPECT_EQ(view->selection(), QRegion(big));
  // Scrolled while transforming: what comes into view is carried too.
  ASSERT_TRUE(view->beginTransform());
  Drag({60, 60}, {70, 65});
  EXPECT_FALSE(view->selection().contains(QPoint(600, 500)));
  view->setScroll({500, 400});
  EXPECT_TRUE(view->selection().contains(QPoint(600, 500)));
  Key(Qt::Key_Escape);
  EXPECT_EQ(view->selection(), QRegion(big));
}

TEST_F(InteractiveTransformTest, EscapeCancelsAndTheCursorSaysWhatADragDoes) {
  spy->clear();
  const int steps = stack.count();
  struct Hover {
    QPoint at;
    Qt::CursorShape cursor;
  };
  const Hover hovers[] = {{{80, 60}, Qt::SizeFDiagCursor}, {{40, 60}, Qt::SizeBDiagCursor},
                          {{80, 50}, Qt::SizeHorCursor},   {{60, 40}, Qt::SizeVerCursor},
                          {{60, 50}, Qt::SizeAllCursor},   {{120, 100}, Qt::BitmapCursor}};
  for (const Hover& h : hovers) {
    MoveTo(h.at, {}, Qt::NoButton);
    EXPECT_EQ(surface->cursor().shape(), h.cursor) << h.at.x() << "," << h.at.y();
  }
  // The frame's handles are drawn over the picture: white squares at the corners.
  EXPECT_EQ(Shown(Shot(), 80, 60) & 0xFFFFFF, 0xFFFFFFu);
  Drag({80, 60}, {120, 100});
  EXPECT_EQ(view->selection(), QRegion(40, 40, 80, 60));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(view->transforming());
  EXPECT_EQ(view->selection(), QRegion(box));
  EXPECT_EQ(stack.count(), steps);
  EXPECT_EQ(spy->count(), 0);
  EXPECT_NE(Shown(Shot(), 80, 60) & 0xFFFFFF, 0xFFFFFFu) << "the frame is gone";
  // Without a selection there is nothing to transform; a change ends a transform where it is.
  view->clear();
  EXPECT_FALSE(view->beginTransform());
  view->setSelection(box);
  ASSERT_TRUE(view->beginTransform());
  Drag({60, 50}, {70, 50});
  view->grow(1);
  EXPECT_FALSE(view->transforming());
  EXPECT_EQ(view->selection(), QRegion(49, 39, 42, 22));
}

}  // namespace
}  // namespace glintrail::qt
