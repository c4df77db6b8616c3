// Registration and loading from a stored form.
#include <gtest/gtest.h>

#include "glintrail/components/Glintrail.h"
#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/platform/vcl/forms.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

// Each test starts with the classes registered and a bare component as the form, which owns one
// named scroll box. TearDown deletes only the form, and that takes the box and whatever a test
// loaded into it along, before the base class's TearDown runs.
class RegistrationTest : public testing::LiveObjectsTest {
 protected:
  void SetUp() override {
    LiveObjectsTest::SetUp();
    RegisterSelectionClasses();
    form = new vcl::TComponent(nullptr);
    box = new vcl::TScrollBox(form);
    // The stored form refers to its WinControl by this name, so the two must stay equal.
    box->SetName("ScrollBox1");
    box->SetBounds(0, 0, 200, 150);
  }
  void TearDown() override {
    delete form;
    LiveObjectsTest::TearDown();
  }
  vcl::TComponent* form = nullptr;
  vcl::TScrollBox* box = nullptr;
};

// ScrollBox1 is not declared in this text, so the component it is read into must already own one
// of that name. The other references point to objects declared earlier in the text.
constexpr const char* kStoredForm = R"(object frmShowcase: TForm
  object SelectionManager1: TSelectionManager
    Enabled = True
    Speed = 90
    LinesPattern = Dot
  end
  object SelectionCreator1: TSelectionCreator
    Enabled = True
    SelectionShapeType = ssEllipse
    PenMode = pmXor
    PenWidth = 2
    PenColor = 255
    SelectionManager = SelectionManager1
  end
  object SelectionControl1: TSelectionControl
    SelectionCreator = SelectionCreator1
    SelectionManager = SelectionManager1
    CursorOver = crSizeAll
    DrawingBounds.StartLeft = 12
    DrawingBounds.StartTop = 8
    DrawingBounds.Width = 300
    DrawingBounds.Height = 200
    WinControl = ScrollBox1
    RunEngine = True
    ZoomFactor = 2
  end
end
)";

TEST_F(RegistrationTest, RegisterPutsTheThreeClassesOnThePalettePage) {
  Register();
  EXPECT_EQ(
      vcl::ComponentRegistry().Palette("Tamberlyn"),
      (std::vector<std::string>{"TSelectionControl", "TSelectionCreator", "TSelectionManager"}));
  EXPECT_EQ(vcl::ComponentRegistry().PackageDescription(), "Tamberlyn Glintrail");
  for (const char* name : {"TSelectionControl", "TSelectionCreator", "TSelectionManager"}) {
    const vcl::TComponentClass* cls = vcl::ComponentRegistry().Find(name);
    ASSERT_NE(cls, nullptr);
    // Asserted rather than expected, because the lines below index into the picture.
    ASSERT_EQ(cls->picture.indices.size(), 24u * 24u) << name;
    // Rows run from top to bottom: 23 * 24 = 552 is column 0 of the last row. The next two checks
    // read 528 and 505, which climb one row at a time and step one column to the right.
    EXPECT_EQ(cls->picture.indices[23 * 24], 13) << name << ": the lower-left pixel is magenta";
    EXPECT_EQ(cls->picture.indices[22 * 24 + 0], 9) << name << ": the red zig-zag";
    EXPECT_EQ(cls->picture.indices[21 * 24 + 1], 9) << name;
    for (std::uint8_t i : cls->picture.indices)
      EXPECT_LT(i, 16);
    // Created without an owner, so the unique_ptr has to delete it.
    std::unique_ptr<vcl::TComponent> made(cls->create(nullptr));
    EXPECT_NE(made, nullptr);
  }
}

TEST_F(RegistrationTest, TheSelectionCursorIsRegisteredAt5555) {
  TSelectionControl control(nullptr);
  const vcl::TCursorImage* cursor = vcl::Screen().Cursors(5555);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->width, 32);
  EXPECT_EQ(cursor->hotspot, (TPoint{7, 7}));
  using P = vcl::TCursorImage::Pixel;
  // Pixels are stored row by row, 32 to a row: at(3, 7) reads index 7 * 32 + 3 = 227.
  auto at = [&](int x, int y) { return cursor->pixels[std::size_t(y * 32 + x)]; };
  EXPECT_EQ(at(7, 7), P::Transparent);
  EXPECT_EQ(at(3, 7), P::Black);
  EXPECT_EQ(at(7, 12), P::Black);
  EXPECT_EQ(at(3, 6), P::White);    // edged in white
  EXPECT_EQ(at(14, 13), P::Black);  // the dashed rectangle's corner
  EXPECT_EQ(at(30, 2), P::Transparent);
}

TEST_F(RegistrationTest, TheLassoShapesLoadByNameAfterTheSixDesignedOnes) {
  // The numbers are pinned as well as the names, so inserting a shape before these would fail
  // here.
  const struct {
    const char* name;
    TSelectionShapeType shape;
    int number;
  } cases[] = {{"ssRoundSquare", ssRoundSquare, 5},
               {"ssLasso", ssLasso, 6},
               {"ssPolygonLasso", ssPolygonLasso, 7}};
  for (const auto& c : cases) {
    // A new owner for each case, so that FindComponent("C") can only find the creator just read.
    vcl::TComponent family(nullptr);
    vcl::ReadComponents(std::string("object F: TForm\n  object C: TSelectionCreator\n"
                                    "    SelectionShapeType = ") +
                            c.name + "\n  end\nend\n",
                        family);
    auto* creator = dynamic_cast<TSelectionCreator*>(family.FindComponent("C"));
    ASSERT_NE(creator, nullptr) << c.name;
    EXPECT_EQ(creator->SelectionShapeType, c.shape) << c.name;
    EXPECT_EQ(int(creator->SelectionShapeType), c.number) << c.name;
  }
}

TEST_F(RegistrationTest, LoadingSetsPropertiesResolvesReferencesThenCallsLoaded) {
  const auto created = vcl::ReadComponents(kStoredForm, *form);
  // The root entry stands for the form passed in and is not counted; only the three nested objects
  // are.
  ASSERT_EQ(created.size(), 3u);
  auto* manager = dynamic_cast<TSelectionManager*>(form->FindComponent("SelectionManager1"));
  auto* creator = dynamic_cast<TSelectionCreator*>(form->FindComponent("SelectionCreator1"));
  auto* control = dynamic_cast<TSelectionControl*>(form->FindComponent("SelectionControl1"));
  ASSERT_TRUE(manager && creator && control);
  EXPECT_EQ(manager->Speed(), 90u);
  EXPECT_EQ(manager->LinesPattern(), TLinesPattern::Dot);
  EXPECT_EQ(creator->SelectionShapeType, ssEllipse);
  EXPECT_EQ(creator->Canvas().Pen().Mode(), vcl::pmXor);
  // The stored PenColor shows up as the colour of the canvas's brush, not of its pen.
  EXPECT_EQ(creator->Canvas().Brush().Color(), TColor(255));
  EXPECT_EQ(creator->SelectionManager(), manager);
  EXPECT_EQ(control->WinControl(), box);
  EXPECT_EQ(control->ZoomFactor(), 0) << "a stored zoom factor is ignored";
  EXPECT_FALSE(control->ComponentState().Loading);
  // Loaded gave the creator and the manager the start point and the manager a fresh region
  EXPECT_EQ(manager->GetStartPoint(), (TPoint{12, 8}));
  EXPECT_EQ(creator->GetStartPoint(), (TPoint{12, 8}));
  // Larger than the bounds on every side, so what remains after clipping is the bounds region
  // itself. It comes out as 300 x 200 from (0, 0): the start point (12, 8) does not shift it.
  gdi::UniqueRgn piece(gdi::CreateRectRgn(-50, -50, 500, 500));
  manager->LoadRegion(piece.get(), 0);
  EXPECT_EQ(testing::RectsOf(manager->GetRegion()), (std::vector<TRect>{{0, 0, 300, 200}}));
  // the hook works
  box->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MakePointParam(400, 400));
  // (400, 400) lies outside the 300 x 200 selection, so the press starts a new shape instead of
  // going to the selection.
  EXPECT_TRUE(creator->Creating());
  // Ends the shape begun by the press, so none is in progress when the form is deleted.
  box->Perform(vcl::WM_LBUTTONUP, 0, vcl::MakePointParam(400, 400));
}

TEST_F(RegistrationTest, BadFormsThrowAndLeaveNothingBehind) {
  // In order: an unknown class, a value of the wrong type, an unknown property, a reference to a
  // missing name, a missing end, and a wrong root class.
  const char* cases[] = {
      "object F: TForm\n  object A: TNoSuchClass\n  end\nend\n",
      "object F: TForm\n  object A: TSelectionManager\n    Speed = 'fast'\n  end\nend\n",
      "object F: TForm\n  object A: TSelectionManager\n    Colour = 1\n  end\nend\n",
      "object F: TForm\n  object A: TSelectionCreator\n    SelectionManager = Nobody\n  end\nend\n",
      "object F: TForm\n  object A: TSelectionManager\n",
      "object F: TSelectionManager\n  Speed = 5\nend\n",  // the root is of another class
  };
  for (const char* text : cases) {
    // The same form serves every case, so a component left by one failure would also upset the
    // counts after it.
    EXPECT_THROW(vcl::ReadComponents(text, *form), vcl::EReadError) << text;
    EXPECT_EQ(form->ComponentCount(), 1) << text;  // only the scroll box
    EXPECT_FALSE(form->ComponentState().Loading);
  }
}

TEST_F(RegistrationTest, FreshComponentsHaveTheirDeclaredDefaults) {
  TSelectionManager manager(nullptr);
  TSelectionCreator creator(nullptr);
  TSelectionControl control(nullptr);
  EXPECT_EQ(manager.Speed(), 150u);
  EXPECT_TRUE(manager.Animate);
  EXPECT_EQ(manager.LinesPattern(), TLinesPattern::Dash_4px);
  EXPECT_EQ(manager.Direction(), dForward);
  EXPECT_FALSE(manager.Enabled());
  EXPECT_EQ(creator.PenMode(), vcl::pmNot);
  EXPECT_EQ(creator.PenWidth(), 1);
  EXPECT_EQ(creator.PenColor(), clBlack);
  EXPECT_EQ(creator.RoundValue(), 3);
  EXPECT_EQ(creator.SelectionShapeType, ssRectangle);
  EXPECT_FALSE(control.CursorOverEnabled());
  EXPECT_TRUE(control.HandleScrolling);
  EXPECT_EQ(control.CursorOver, vcl::crSizeAll);
  // No bounds region exists until the control is given dimensions.
  EXPECT_EQ(control.DrawingBounds().Region(), nullptr);
}

}  // namespace
}  // namespace glintrail

namespace glintrail {
namespace {

// Separate from RegistrationTest because the test builds a real TForm and lets Release destroy it,
// where the other fixture deletes its form in TearDown.
class FormTest : public testing::LiveObjectsTest {};

TEST_F(FormTest, AFormOwnsItsComponentsAndIsReleasedAfterTheMessage) {
  RegisterSelectionClasses();
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 300, 200);
  // The constructor argument makes the form the owner; SetParent separately places the box inside
  // it. Box and name must both exist before the stored form is read.
  auto* box = new vcl::TScrollBox(form);
  box->SetName("ScrollBox1");
  box->SetParent(form);
  box->SetBounds(0, 0, 200, 150);
  vcl::ReadComponents(kStoredForm, *form);
  auto* manager = dynamic_cast<TSelectionManager*>(form->FindComponent("SelectionManager1"));
  gdi::UniqueRgn piece(gdi::CreateRectRgn(5, 5, 50, 50));
  manager->LoadRegion(piece.get(), 0);
  // The caller still owns this handle and deletes it before the clock moves, so the ticks below
  // have to work without it.
  piece.reset();
  vcl::TheHeadlessBackend().Advance(500);  // the outline crawls
  // Set beforehand, because ShowModal returns its result within the call and leaves no later
  // chance to supply one.
  vcl::TheHeadlessBackend().SetNextModalResult(vcl::mrOk);
  EXPECT_EQ(form->ShowModal(), vcl::mrOk);
  // Release only schedules the destruction. The form must not be deleted here as well, and neither
  // it nor its components may be used once ProcessMessages has run.
  form->Release();
  EXPECT_EQ(vcl::TheHeadlessBackend().RunningTimers(), 1u);  // still there until the message ends
  vcl::TheHeadlessBackend().ProcessMessages();
  // Destroying the form also destroyed the components it owned, and the timer stopped with them.
  EXPECT_EQ(vcl::TheHeadlessBackend().RunningTimers(), 0u);
}

}  // namespace
}  // namespace glintrail
