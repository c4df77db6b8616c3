// The showcase driven with QTest input on its scroll box, under Qt's offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "support/printers.h"
#include "support/region_model.h"
#include "uExtractData.h"
#include "uInsertText.h"
#include "uShowcase.h"

namespace glintrail::demo {
namespace {

// One QApplication and one backend serve the whole suite, while each test gets a new window, so
// selections and undo steps do not carry over. The helpers take picture coordinates and turn them
// into real mouse events on the scroll box's surface.
class ShowcaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps references to argc and argv, so both are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "showcase_test";
    static char* argv[] = {name, nullptr};
    // Has to come before the QApplication constructor, which is where Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc, argv);
    backend_ = new qt::QtBackend;
    vcl::SetBackend(backend_);
  }
  static void TearDownTestSuite() {
    // The backend is detached before it is deleted, so vcl is not left holding a dead pointer. The
    // application was created first and goes last.
    vcl::SetBackend(nullptr);
    delete backend_;
    delete app_;
  }
  void SetUp() override {
    window = std::make_unique<TfrmShowcase>();
    window->show();
    // Runs the event loop so that the show and its first paint are handled before any input
    // arrives.
    QTest::qWait(50);
    QTest::mouseClick(window->btnSelectionOnOff, Qt::LeftButton);
  }
  void TearDown() override { window.reset(); }

  QWidget* Surface() { return &window->ScrollBox1View->Surface(); }
  // Adds the image's offset inside the scroll box: with Image1 at (8, 8), picture point (40, 40)
  // becomes surface point (48, 48).
  QPoint At(TPoint picture) {
    return {picture.X + window->Image1->Left(), picture.Y + window->Image1->Top()};
  }
  // Moves carry the modifiers too, which QTest::mouseMove does not.
  void MoveTo(QPoint p, Qt::KeyboardModifiers modifiers) {
    // A move has no button that caused it, hence NoButton; the held left button goes in the next
    // argument. sendEvent delivers at once, so the handler has finished when this returns.
    QMouseEvent e(QEvent::MouseMove, QPointF(p), Surface()->mapToGlobal(QPointF(p)), Qt::NoButton,
                  Qt::LeftButton, modifiers);
    QApplication::sendEvent(Surface(), &e);
  }
  // Sends press, a move to the midpoint, a move to the end and the release. Drag({40, 40}, {140,
  // 110}) passes through picture point (90, 75).
  void Drag(TPoint a, TPoint b, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(Surface(), Qt::LeftButton, modifiers, At(a));
    MoveTo((At(a) + At(b)) / 2, modifiers);
    MoveTo(At(b), modifiers);
    QTest::mouseRelease(Surface(), Qt::LeftButton, modifiers, At(b));
  }
  // Reads the scroll box's composed screen rather than the image's picture, so outlines and
  // markers drawn on top can be seen.
  TColor Screen(TPoint picture) {
    const QPoint p = At(picture);
    return gdi::PixelToColor(window->ScrollBox1->Screen().At(p.x(), p.y()));
  }
  std::vector<TRect> Selection() {
    return testing::RectsOf(window->SelectionManager1->GetRegion());
  }

  static QApplication* app_;
  static qt::QtBackend* backend_;
  std::unique_ptr<TfrmShowcase> window;
};

QApplication* ShowcaseTest::app_ = nullptr;
qt::QtBackend* ShowcaseTest::backend_ = nullptr;

TEST_F(ShowcaseTest, ADragMakesASelectionWhoseOutlineCrawls) {
  Drag({40, 40}, {140, 110});
  EXPECT_EQ(Selection(), (std::vector<TRect>{{40, 40, 140, 110}}));
  QTest::qWait(int(window->SelectionManager1->Speed()) + 60);
  std::vector<TColor> first;
  // The top edge covers x 40 to 139, since the right side 140 is exclusive; the corner pixel at
  // 139 is left out.
  for (int x = 40; x < 139; ++x)
    first.push_back(Screen({x, 40}));
  for (TColor c : first)
    EXPECT_TRUE(c == clBlack || c == clWhite);
  QTest::qWait(int(window->SelectionManager1->Speed()) + 20);
  std::vector<TColor> second;
  for (int x = 40; x < 139; ++x)
    second.push_back(Screen({x, 40}));
  // Both samples cover the same 99 pixels, so a difference means that the pattern has moved along
  // the edge.
  EXPECT_NE(first, second);
}

TEST_F(ShowcaseTest, ShiftAddsAndCtrlCuts) {
  Drag({10, 10}, {50, 50});
  // The key is sent as an event and also carried by the mouse events, so both sources agree that
  // Shift is held.
  QTest::keyPress(Surface(), Qt::Key_Shift, Qt::ShiftModifier);
  Drag({100, 100}, {150, 150}, Qt::ShiftModifier);
  QTest::keyRelease(Surface(), Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(Selection(), (std::vector<TRect>{{10, 10, 50, 50}, {100, 100, 150, 150}}));
  QTest::keyPress(Surface(), Qt::Key_Control, Qt::ControlModifier);
  Drag({20, 20}, {30, 30}, Qt::ControlModifier);
  QTest::keyRelease(Surface(), Qt::Key_Control, Qt::NoModifier);
  // The cut leaves a hole, which splits the first square into several rectangles. Probing one
  // point in the hole and one beside it avoids depending on that split.
  EXPECT_FALSE(gdi::PtInRegion(window->SelectionManager1->GetRegion(), 25, 25));
  EXPECT_TRUE(gdi::PtInRegion(window->SelectionManager1->GetRegion(), 15, 15));
}

// Every step of the selection, a whole drag of it included, is one step back and forth; the
// arrow keys on the picture move it one pixel, ten with Shift.
TEST_F(ShowcaseTest, UndoRedoAndTheArrowKeysWalkTheSelectionsSteps) {
  using Rects = std::vector<TRect>;
  Drag({10, 10}, {50, 40});
  QTest::keyPress(Surface(), Qt::Key_Shift, Qt::ShiftModifier);
  Drag({100, 100}, {150, 150}, Qt::ShiftModifier);
  QTest::keyRelease(Surface(), Qt::Key_Shift, Qt::NoModifier);
  const Rects both = Selection();
  Surface()->setFocus();
  QTest::keyClick(Surface(), Qt::Key_Right);
  QTest::keyClick(Surface(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Selection(), (Rects{{11, 20, 51, 50}, {101, 110, 151, 160}}));
  Drag({120, 120}, {130, 125});  // a drag of the selection: many moves, one step
  const Rects dragged = Selection();
  // The press at (120, 120) falls inside the second rectangle, so the selection moves by (10, 5)
  // instead of being replaced: 11 becomes 21 and 20 becomes 25.
  EXPECT_EQ(dragged, (Rects{{21, 25, 61, 55}, {111, 115, 161, 165}}));

  // Two drags, two arrow keys and one move make five steps, so the fifth undo empties the
  // selection and the sixth changes nothing. Two redos then lead back to both rectangles, with
  // three steps still ahead.
  const struct {
    Qt::KeyboardModifiers keys;
    Rects expected;
  } walk[] = {
      {Qt::ControlModifier, {{11, 20, 51, 50}, {101, 110, 151, 160}}},
      {Qt::ControlModifier, {{11, 10, 51, 40}, {101, 100, 151, 150}}},
      {Qt::ControlModifier, both},
      {Qt::ControlModifier, {{10, 10, 50, 40}}},
      {Qt::ControlModifier, {}},
      {Qt::ControlModifier, {}},  // nothing before the first step
      {Qt::ControlModifier | Qt::ShiftModifier, {{10, 10, 50, 40}}},
      {Qt::ControlModifier | Qt::ShiftModifier, both},
  };
  for (const auto& step : walk) {
    QTest::keyClick(window.get(), Qt::Key_Z, step.keys);
    EXPECT_EQ(Selection(), step.expected);
  }
  EXPECT_TRUE(window->CanRedoSelection());
  Drag({200, 20}, {220, 40});  // a new step drops what could be taken again
  EXPECT_FALSE(window->CanRedoSelection());
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Selection(), both);
}

TEST_F(ShowcaseTest, LiftedPixelsMoveWithThePointer) {
  Drag({100, 60}, {140, 100});
  // Sampled before the drag. The move by (60, 20) must bring this pixel from (110, 70) to (170,
  // 90).
  const TColor piece = window->Image1->Picture().Canvas().Pixels(110, 70);
  Drag({110, 70}, {170, 90});
  EXPECT_TRUE(window->Floating());
  // The moved piece starts at x 160, so (102, 62) shows what the lift left behind.
  EXPECT_EQ(window->Image1->Picture().Canvas().Pixels(102, 62), clBlack);
  EXPECT_EQ(window->Image1->Picture().Canvas().Pixels(170, 90), piece);
  // a release outside the selection still ends the drag: the piece does not follow the hover
  Drag({165, 85}, {300, 300});
  // MoveTo still reports the left button as held, so only the handled release can have ended the
  // drag.
  MoveTo(At({10, 10}), Qt::NoModifier);
  EXPECT_FALSE(window->SelectionManager1->MouseTracking);
  EXPECT_FALSE(window->PieceDragging());
}

TEST_F(ShowcaseTest, ExtractDataListsTheRectangleAndItsOutline) {
  Drag({24, 51}, {124, 101});
  const TPath path = window->SelectionManager1->GetTPath(wtZoomed_Form_TL);
  const TRegion data = window->SelectionManager1->GetTRegion(wtZoomed_Form_TL);
  // Hand-made data checks the text format without relying on how the outline is traced.
  TRegion scroll{{}, {{24, 51, 124, 101}}};
  EXPECT_EQ(RegionEntries(scroll), std::vector<std::string>{"L: 24, T: 51, R: 124, B: 101)"});
  const TPath example{{{24, 51}, {24, 101}}, {PT_MOVETO, PT_LINETO | PT_CLOSEFIGURE}};
  EXPECT_EQ(PathEntries(example),
            (std::vector<std::string>{"MoveTo x: 24 y: 51", "lineTo & Close x: 24 y: 101"}));
  // The expectations sit in a callback; without this flag the test would pass even if it did not
  // run.
  bool checked = false;
  ShowExtractData(
      window.get(), window->Root.get(), window->ScrollBox1, path, data, [&](TfrmExtractData& d) {
        EXPECT_EQ(d.lblRectCount->text(), QStringLiteral("1"));
        EXPECT_EQ(d.lblPointCount->text(), QString::number(d.ListBoxPath->count()));
        d.ListBoxPath->setCurrentRow(0);  // a 4 x 4 red square around the first point
        const TPoint p = path.Points[0];
        // The square runs from 2 before the point to 1 after it: for (24, 51), x 22 to 25 and y 49
        // to 52.
        EXPECT_EQ(gdi::PixelToColor(window->ScrollBox1->Screen().At(p.X - 2, p.Y - 2)), clRed);
        EXPECT_EQ(gdi::PixelToColor(window->ScrollBox1->Screen().At(p.X + 1, p.Y + 1)), clRed);
        checked = true;
      });
  EXPECT_TRUE(checked);
  // The marker must be gone once the call has returned.
  EXPECT_NE(gdi::PixelToColor(
                window->ScrollBox1->Screen().At(path.Points[0].X - 2, path.Points[0].Y - 2)),
            clRed);
}

TEST_F(ShowcaseTest, InsertTextConfirmedWithShiftAdds) {
  Drag({200, 150}, {250, 190});
  // Queued before the click, because the click opens a modal dialog and returns only after it
  // closes. The timer fires inside the dialog's own event loop.
  QTimer::singleShot(100, [] {
    auto* dialog = dynamic_cast<TfrmInsertText*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->edtFontSize->text(), QStringLiteral("36"));
    EXPECT_TRUE(dialog->btnBold->isChecked());
    dialog->edtText->setText(QStringLiteral("Hi"));
    QTest::keyPress(dialog->btnOK, Qt::Key_Shift,
                    Qt::ShiftModifier);  // Shift held while confirming
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton, Qt::ShiftModifier);
  });
  QTest::mouseClick(window->btnText, Qt::LeftButton);
  QTest::keyRelease(Surface(), Qt::Key_Shift, Qt::NoModifier);
  TRect bounds{};
  ExtractRegionBounds(window->SelectionManager1->GetRegion(), bounds);
  EXPECT_LT(bounds.Left, 30);    // the text near (10, 30)
  EXPECT_EQ(bounds.Right, 250);  // and the rectangle kept
  EXPECT_TRUE(gdi::PtInRegion(window->SelectionManager1->GetRegion(), 220, 170));
}

}  // namespace
}  // namespace glintrail::demo
