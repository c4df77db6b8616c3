// The tools that find the picture's edges through the view, as a user clicks, moves and types.
#include <gtest/gtest.h>

#include <QUndoStack>

#include "selection_view_fixture.h"

namespace glintrail::qt {
namespace {

class MagneticLassoTest : public testing::SelectionViewTest {
 protected:
  void SetUp() override {
    SelectionViewTest::SetUp();
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(qRgba(230, 220, 200, 255));
    for (int y = square.top(); y <= square.bottom(); ++y)
      for (int x = square.left(); x <= square.right(); ++x)
        picture.setPixel(x, y, qRgba(40, 60, 120, 255));
    view->setImage(picture);
    view->setShape(SelectionView::Shape::MagneticLasso);
    spy->clear();
  }
  // The pointer on to a point, no button held.
  void Hover(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    MoveTo(at, keys, Qt::NoButton);
  }
  // Clicks at the square's corners, the pointer moving between them; the first click's keys.
  void AroundTheSquare(Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Click(corners[0], keys);
    for (std::size_t i = 1; i < corners.size(); ++i) {
      Hover((corners[i - 1] + corners[i]) / 2);
      Click(corners[i]);
    }
  }
  // Every pixel more than 2 pixels inside the square selected, none more than 2 outside.
  void ExpectTheSquare(const QRegion& selection) {
    const QRect inner = square.adjusted(3, 3, -3, -3), outer = square.adjusted(-3, -3, 3, 3);
    EXPECT_EQ(selection.intersected(inner), QRegion(inner));
    EXPECT_TRUE(selection.subtracted(outer).isEmpty());
  }

  const QRect square{40, 30, 80, 60};
  const std::vector<QPoint> corners{{40, 30}, {119, 30}, {119, 89}, {40, 89}};
};

TEST_F(MagneticLassoTest, ClicksAlongTheEdgesCloseOnTheFirstAnchorDoubleClickOrEnter) {
  struct Case {
    const char* how;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"a click on the first anchor", [&] { Click(corners[0]); }},
      {"a double click", [&] { QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(41, 70)); }},
      {"Enter", [&] { Key(Qt::Key_Return); }},
  };
  for (const Case& c : cases) {
    QUndoStack stack;
    view->setUndoStack(&stack);
    view->clear();
    spy->clear();
    AroundTheSquare();
    EXPECT_EQ(spy->count(), 0) << c.how << ": nothing selected while the figure is drawn";
    c.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy->count(), 1) << c.how;
    EXPECT_EQ(stack.undoText(), QString("Magnetic Lasso")) << c.how;
    ExpectTheSquare(view->selection());
    view->setUndoStack(nullptr);
  }
}

TEST_F(MagneticLassoTest, BackspaceTakesBackTheLastAnchorAndEscDropsTheFigure) {
  AroundTheSquare();
  Click(corners[0]);
  const QRegion straight = view->selection();
  view->clear();
  // A stray anchor inside the square, taken back.
  Click(corners[0]);
  Hover({80, 30});
  Click(corners[1]);
  Hover({90, 60});
  Click({80, 60});
  Key(Qt::Key_Backspace);
  Hover({119, 60});
  Click(corners[2]);
  Hover({80, 89});
  Click(corners[3]);
  Click(corners[0]);
  EXPECT_EQ(view->selection(), straight);
  // Esc: nothing selected, and the next click starts afresh.
  view->clear();
  spy->clear();
  AroundTheSquare();
  Key(Qt::Key_Escape);
  EXPECT_EQ(spy->count(), 0);
  EXPECT_TRUE(view->selection().isEmpty());
  AroundTheSquare();
  Click(corners[0]);
  EXPECT_EQ(view->selection(), straight);
  // Backspace on the first anchor alone drops the figure too.
  view->clear();
  spy->clear();
  Click(corners[0]);
  Key(Qt::Key_Backspace);
  Hover(corners[1]);
  EXPECT_EQ(spy->count(), 0);
}

TEST_F(MagneticLassoTest, TheKeysAtTheFirstClickCombineTheFigure) {
  AroundTheSquare();
  Click(corners[0]);
  const QRegion figure = view->selection();
  const QRegion before(0, 0, 60, 120);
  struct Case {
    Qt::KeyboardModifiers keys;
    QRegion after;
  };
  const Case cases[] = {
      {Qt::NoModifier, figure},
      {Qt::ShiftModifier, before.united(figure)},
      {Qt::ControlModifier, before.subtracted(figure)},
      {Qt::ShiftModifier | Qt::ControlModifier, before.intersected(figure)},
  };
  for (const Case& c : cases) {
    view->setSelection(before);
    AroundTheSquare(c.keys);
    Click(corners[0]);
    EXPECT_EQ(view->selection(), c.after) << int(c.keys);
  }
}

TEST_F(MagneticLassoTest, TheFigureIsDrawnOverThePictureUntilItEnds) {
  Click(corners[0]);
  Hover({100, 30});
  Hover(corners[1]);
  // The live path along the top edge, black or white over a picture that has neither.
  const auto drawn = [&] {
    const QImage shot = Shot();
    int marks = 0;
    for (int x = 50; x < 110; ++x)
      for (int y = 28; y <= 32; ++y) {
        const QRgb c = Shown(shot, x, y);
        marks += c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255);
      }
    return marks;
  };
  EXPECT_GT(drawn(), 40);
  Key(Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(drawn(), 0);
}

TEST_F(MagneticLassoTest, AntialiasedFiguresAreSoft) {
  // A triangle: its slanted side is followed by diagonal steps, which cut pixels in part.
  QImage picture(160, 120, QImage::Format_ARGB32);
  picture.fill(qRgba(230, 220, 200, 255));
  for (int y = 30; y < 90; ++y)
    for (int x = 40; x < 120 - (y - 30) * 4 / 3; ++x)
      picture.setPixel(x, y, qRgba(40, 60, 120, 255));
  view->setImage(picture);
  view->setAntialias(true);
  Click({40, 30});
  Hover({80, 30});
  Click({119, 30});
  Hover({80, 60});
  Click({40, 89});
  Hover({40, 60});
  Click({40, 30});
  const QImage mask = view->selectionMask();
  int partial = 0;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) {
      const int a = qAlpha(mask.pixel(x, y));
      partial += a > 0 && a < 255;
    }
  EXPECT_GT(partial, 20);
}

TEST_F(MagneticLassoTest, RefineEdgeMakesTheSelectionFollowTheEdgeAsOneStep) {
  QUndoStack stack;
  view->setUndoStack(&stack);
  EXPECT_FALSE(view->refineEdge(4)) << "no selection";
  // A selection 2 pixels inside the square: the band reaches its true edge.
  view->setSelection(QRegion(square.adjusted(2, 2, -2, -2)));
  const int steps = stack.count();
  spy->clear();
  EXPECT_FALSE(view->refineEdge(0));
  EXPECT_EQ(stack.count(), steps);
  ASSERT_TRUE(view->refineEdge(4));
  EXPECT_EQ(spy->count(), 1);
  EXPECT_EQ(stack.count(), steps + 1);
  EXPECT_EQ(stack.undoText(), QString("Refine Edge"));
  // The hard-edged square is found exactly: its own pixels selected, none beyond.
  EXPECT_EQ(view->selection(), QRegion(square));
  stack.undo();
  EXPECT_EQ(view->selection(), QRegion(square.adjusted(2, 2, -2, -2)));
}

}  // namespace
}  // namespace glintrail::qt
