// Reshaping the selection through the view: transforms, flips and turns, each one history step.
#include <gtest/gtest.h>

#include <QTransform>
#include <QUndoStack>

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

}  // namespace
}  // namespace glintrail::qt
