// The showcase's main window.
#include "uShowcase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QShortcut>
#include <cmath>

#include "builtin_picture.h"
#include "glintrail/components/Glintrail.h"
#include "glyphs.h"
#include "uExtractData.h"
#include "uInsertText.h"

namespace glintrail::demo {

// Runs a window that draws selections over a picture, edits them and can drag the selected pixels
// about. The constructor builds the components from this form text, then the controls, and event
// handlers link the two. Mouse and key events reach the drawing surface through eventFilter first,
// which gives them to the transform frame, the magnetic lasso, quick selection, the arrow keys or
// the wand. Selection changes end in RecordSelection, which fills the undo history and redraws the
// quick mask's veil. A lifted piece of the picture is shared state that most operations drop
// before they start.
const char* const kShowcaseForm = R"(object frmShowcase: TfrmShowcase
  object SelectionControl1: TSelectionControl
    SelectionCreator = SelectionCreator1
    SelectionManager = SelectionManager1
    CursorOver = crSizeAll
    CursorOverEnabled = True
    DrawingBounds.StartLeft = 0
    DrawingBounds.StartTop = 0
    DrawingBounds.Width = 0
    DrawingBounds.Height = 0
    RunEngine = False
    ZoomFactor = 0
  end
  object SelectionCreator1: TSelectionCreator
    Enabled = True
    SelectionShapeType = ssRectangle
    PenMode = pmXor
    SelectionManager = SelectionManager1
  end
  object SelectionManager1: TSelectionManager
    Enabled = True
    LinesPattern = Dash_4px
    Direction = dForward
  end
end
)";

namespace {

// Returns the widget it was given, so creating, placing and storing a control fit in one
// expression.
template <class W>
W* Place(W* widget, int x, int y, int w, int h) {
  widget->setGeometry(x, y, w, h);
  return widget;
}

QLabel* RightLabel(QWidget* parent, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->adjustSize();
  label->move(x, y);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QToolButton* SpeedButton(QWidget* parent, const QIcon& glyph, int x, int y) {
  auto* b = Place(new QToolButton(parent), x, y, 25, 25);
  b->setIcon(glyph);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// The three build steps depend on their order: BuildControls wraps ScrollBox1 in a view and hooks
// up SelectionCreator1, both made by BuildComponents, and FormCreate then sets the combo boxes and
// reads the size of Image1.
TfrmShowcase::TfrmShowcase() {
  setWindowTitle(QStringLiteral("Glintrail Suite Featured Demo .  Version 1.1"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);  // a small interface font, so that every text fits the designed layout
  QApplication::setFont(font);  // the dialogs too
  setFont(font);
  resize(471, 326);
  BuildComponents();
  BuildControls();
  FormCreate();
}

TfrmShowcase::~TfrmShowcase() {
  // The lifted piece's two regions are raw handles, so they have to be freed here by hand.
  SetFloating(false);
  // The surface belongs to the view, so the filter comes off before the view is deleted; events
  // raised during the teardown then no longer reach eventFilter.
  if (FWandSurface != nullptr) FWandSurface->removeEventFilter(this);
  FWandSurface = nullptr;
  delete ScrollBox1View;  // the view goes before the controls it shows
  // ScrollBoxResize tests this pointer, so a resize raised while Root is torn down returns at
  // once.
  ScrollBox1View = nullptr;
  Root.reset();
}

void TfrmShowcase::BuildComponents() {
  // The form text names the selection classes, so they are registered before ReadComponents has to
  // create them.
  RegisterSelectionClasses();
  Root = std::make_unique<vcl::TComponent>(nullptr);
  ScrollBox1 = new vcl::TScrollBox(Root.get());
  ScrollBox1->SetName("ScrollBox1");
  ScrollBox1->SetColor(clWhite);
  // Set this early, the handler can run before the view and the selection control exist;
  // ScrollBoxResize checks for both.
  ScrollBox1->OnResize = [this](vcl::TObject*) { ScrollBoxResize(); };
  bgGrid = new vcl::TShape(Root.get());
  bgGrid->SetName("bgGrid");
  bgGrid->SetParent(ScrollBox1);
  bgGrid->SetAlign(vcl::alClient);
  bgGrid->Pen().SetWidth(0);
  bgGrid->Brush().SetColor(RGB(192, 192, 192));
  bgGrid->Brush().SetStyle(vcl::bsDiagCross);
  Image1 = new vcl::TImage(Root.get());
  Image1->SetName("Image1");
  Image1->SetParent(ScrollBox1);
  Image1->SetBounds(25, 45, 300, 200);
  Image1->SetAutoSize(true);
  Image1->Picture().LoadFromMemory({kBuiltinPicture, kBuiltinPictureSize});

  vcl::ReadComponents(kShowcaseForm, *Root);
  // The names here must match those in the form text, and so must the classes: a failed cast gives
  // null, and the handler assignments below dereference the manager without a test.
  SelectionControl1 = dynamic_cast<TSelectionControl*>(Root->FindComponent("SelectionControl1"));
  SelectionCreator1 = dynamic_cast<TSelectionCreator*>(Root->FindComponent("SelectionCreator1"));
  SelectionManager1 = dynamic_cast<TSelectionManager*>(Root->FindComponent("SelectionManager1"));
  // The handlers capture this window. The destructor resets Root while the window's members still
  // exist, so no component outlives what its handlers use.
  SelectionManager1->OnSelectionChange = [this](vcl::TObject* s, HRGN r) {
    SelectionManager1SelectionChange(s, r);
  };
  SelectionManager1->OnMouseDown = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh,
                                          std::int32_t x, std::int32_t y) {
    SelectionManager1MouseDown(s, b, sh, x, y);
  };
  SelectionManager1->OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, std::int32_t x,
                                          std::int32_t y) {
    SelectionManager1MouseMove(s, sh, x, y);
  };
  SelectionManager1->OnMouseUp = [this](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh,
                                        std::int32_t x, std::int32_t y) {
    SelectionManager1MouseUp(s, b, sh, x, y);
  };
}

void TfrmShowcase::BuildControls() {
  // The designed layout fills the 471 by 326 window: the 307 high panel and the 19 high bar make
  // 326, the 118 wide panel and the 353 wide view make 471. The same 118 and 19 return in
  // resizeEvent.
  StatusBar1 = Place(new QLabel(this), 0, 307, 471, 19);
  StatusBar1->setText(
      QStringLiteral("Draw a selection marquee. Use the SHIFT key to add or CTRL to remove."));
  StatusBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusBar1->setObjectName("StatusBar1");

  pnlControl = Place(new QFrame(this), 0, 0, 118, 307);
  pnlControl->setFrameStyle(QFrame::Panel | QFrame::Raised);
  btnRefresh = SpeedButton(pnlControl, RefreshGlyph(), 3, 5);
  SpeedButton1 = SpeedButton(pnlControl, ArrowGlyph(), 31, 5);
  btnSelectionOnOff = SpeedButton(pnlControl, DashedRectangleGlyph(), 60, 5);
  for (QToolButton* b : {SpeedButton1, btnSelectionOnOff})
    b->setCheckable(true);
  auto* group = new QButtonGroup(this);  // exactly one of the two is down
  group->addButton(SpeedButton1);
  group->addButton(btnSelectionOnOff);
  group->setExclusive(true);
  SpeedButton1->setChecked(true);

  pnlSelection = Place(new QFrame(pnlControl), 2, 34, 112, 268);
  pnlSelection->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Stays hidden until btnSelectionOnOffClick turns the selection engine on.
  pnlSelection->setVisible(false);
  Label1 = RightLabel(pnlSelection, QStringLiteral("Tool Shape"), 9, 5);
  Label5 = RightLabel(pnlSelection, QStringLiteral("Line Pattern"), 9, 42);
  lblCornerRounding =
      Place(new QLabel(QStringLiteral("Corner Rounding"), pnlSelection), 9, 119, 52, 26);
  lblCornerRounding->setWordWrap(true);
  lblCornerRounding->setEnabled(false);
  Label6 = RightLabel(pnlSelection, QStringLiteral("Speed"), 9, 155);
  Label2 = RightLabel(pnlSelection, QStringLiteral("Direction"), 9, 80);
  // A little wider than designed, so that "Round Rectangle" reads in full.
  cbToolShape = Place(new QComboBox(pnlSelection), 4, 20, 106, 21);
  // The order of the items is a contract. cbToolShapeChange casts the index straight to
  // TSelectionShapeType for the tools the creator draws, compares it with the tool constants for
  // the others, and takes 4 and 5 as the rounded shapes.
  cbToolShape->addItems(
      {"Rectangle", "Ellipse", "Square", "Circle", "Round Rectangle", "Round Square"});
  cbToolShape->addItems(
      {"Lasso", "Polygon Lasso", "Magic Wand", "Magnetic Lasso", "Quick Selection"});
  cbLinePattern = Place(new QComboBox(pnlSelection), 4, 57, 106, 21);
  // The index is cast to TLinesPattern, so the order must follow that enumeration. Index 3, chosen
  // in FormCreate, is "Dash 4px" and agrees with the form text's Dash_4px.
  cbLinePattern->addItems({"Dot", "Dot Dash", "Dash 2px", "Dash 4px", "Dash 8px"});
  seRoundCorner = Place(new QSpinBox(pnlSelection), 63, 123, 45, 22);
  seRoundCorner->setRange(0, 50);
  // The valueChanged handlers are connected further down, so the starting values of this box and
  // the speed box are not sent on to the components.
  seRoundCorner->setValue(3);
  seRoundCorner->setEnabled(false);
  seSpeed = Place(new QSpinBox(pnlSelection), 63, 152, 45, 22);
  seSpeed->setRange(1, 999);
  seSpeed->setValue(150);
  btnText = Place(new QPushButton(TextGlyph(), QStringLiteral("Insert Text"), pnlSelection), 9, 180,
                  99, 25);
  cbDirection = Place(new QComboBox(pnlSelection), 4, 95, 106, 21);
  cbDirection->addItems({"Forward", "Reverse"});
  btnExtractData =
      Place(new QPushButton(MagnifierGlyph(), QStringLiteral("Extract Data"), pnlSelection), 8, 211,
            97, 25);
  chkLockToImage =
      Place(new QCheckBox(QStringLiteral("Lock to Image"), pnlSelection), 11, 245, 97, 17);
  chkLockToImage->setChecked(true);

  ScrollBox1View = Place(new qt::ScrollBoxView(*ScrollBox1, this), 118, 0, 353, 307);
  ScrollBox1View->setMinimumSize(310, 210);
  ScrollBox1View->setObjectName("ScrollBox1");

  // Both buttons share one handler, because it reads the checked state and the exclusive group has
  // already settled that by the time clicked is emitted.
  connect(btnSelectionOnOff, &QToolButton::clicked, this, [this] { btnSelectionOnOffClick(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { btnSelectionOnOffClick(); });
  connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
  // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
  // FormCreate do not run these handlers.
  connect(cbToolShape, &QComboBox::activated, this, [this] { cbToolShapeChange(); });
  connect(cbLinePattern, &QComboBox::activated, this, [this] { cbLinePatternChange(); });
  connect(cbDirection, &QComboBox::activated, this, [this] { cbDirectionChange(); });
  connect(seSpeed, &QSpinBox::valueChanged, this, [this] { seSpeedChange(); });
  connect(seRoundCorner, &QSpinBox::valueChanged, this, [this] { seRoundCornerChange(); });
  connect(btnText, &QPushButton::clicked, this, [this] { btnTextClick(); });
  connect(btnExtractData, &QPushButton::clicked, this, [this] { btnExtractDataClick(); });
  connect(chkLockToImage, &QCheckBox::clicked, this, [this] { chkLockToImageClick(); });
  // Comes last because it places controls on both panels and takes its surface from
  // ScrollBox1View.
  BuildToolControls();
}

void TfrmShowcase::BuildToolControls() {
  // Beside the designed buttons: a menu of the steps that grow, shrink or border the selection.
  btnModify = SpeedButton(pnlControl, GrowGlyph(), 88, 5);
  btnModify->setToolTip(QStringLiteral("Grow, shrink or border the selection"));
  // With an instant popup a press opens the menu, so the button needs no click handler of its own.
  btnModify->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btnModify);
  struct Entry {
    const char* text;
    TModify step;
    std::int32_t pixels;
  };
  // Each action captures its entry by value, since the list is gone once the loop ends while the
  // actions live on in the menu.
  for (const Entry& e :
       {Entry{"Grow by 1 pixel", TModify::Grow, 1}, Entry{"Grow by 4 pixels", TModify::Grow, 4},
        Entry{"Shrink by 1 pixel", TModify::Shrink, 1},
        Entry{"Shrink by 4 pixels", TModify::Shrink, 4},
        Entry{"Border of 2 pixels", TModify::Border, 2}, Entry{"Feather 2", TModify::Feather, 2},
        Entry{"Feather 8", TModify::Feather, 8}, Entry{"Feather 32", TModify::Feather, 32},
        Entry{"Refine Edge 4", TModify::RefineEdge, 4}})
    menu->addAction(QString::fromUtf8(e.text), this,
                    [this, e] { ModifySelection(e.step, e.pixels); });
  for (const auto& [text, step] : {std::pair{"Flip Horizontal", TReshape::FlipHorizontal},
                                   std::pair{"Flip Vertical", TReshape::FlipVertical},
                                   std::pair{"Rotate 90\u00B0 Clockwise", TReshape::Rotate90}})
    menu->addAction(QString::fromUtf8(text), this, [this, step] { ReshapeSelection(step); });
  menu->addAction(QStringLiteral("Transform Selection"), this, [this] { BeginTransform(); });
  menu->addSeparator();
  actQuickMask = menu->addAction(QStringLiteral("Quick Mask"));
  actQuickMask->setCheckable(true);
  // The action and SetQuickMask keep each other in step: a toggle calls SetQuickMask, which sets
  // the check mark in turn. The equality tests on both sides stop the round after one pass.
  connect(actQuickMask, &QAction::toggled, this, [this](bool on) { SetQuickMask(on); });
  btnModify->setMenu(menu);
  btnModify->setToolTip(QStringLiteral(
      "Grow, shrink, border, feather, refine, flip, turn or transform the selection; quick mask"));

  chkAntialias = Place(new QCheckBox(QStringLiteral("AA"), pnlSelection), 76, 4, 36, 14);
  chkAntialias->setToolTip(
      QStringLiteral("Ellipses, rounded shapes and lassos select their edge "
                     "pixels by the area they cover"));
  // The flag is not only for shapes the creator draws: QuickFound and MagneticClosed read it too,
  // when they turn their result into a selection.
  connect(chkAntialias, &QCheckBox::toggled, this,
          [this](bool on) { SelectionCreator1->Antialias = on; });

  // The wand's options take the corner rounding's place, which the wand has no use for.
  lblTolerance = RightLabel(pnlSelection, QStringLiteral("Tolerance"), 9, 121);
  seTolerance = Place(new QSpinBox(pnlSelection), 63, 117, 45, 20);
  seTolerance->setRange(0, 255);
  seTolerance->setValue(32);
  chkContiguous = Place(new QCheckBox(QStringLiteral("Contiguous"), pnlSelection), 11, 138, 97, 14);
  chkContiguous->setChecked(true);
  // Hidden at first because the rectangle is the starting tool; cbToolShapeChange shows whichever
  // group of options the chosen tool uses.
  for (QWidget* w : {static_cast<QWidget*>(lblTolerance), static_cast<QWidget*>(seTolerance),
                     static_cast<QWidget*>(chkContiguous)})
    w->setVisible(false);
  // Quick selection's brush size in the same place.
  lblBrushSize = RightLabel(pnlSelection, QStringLiteral("Brush Size"), 9, 121);
  seBrushSize = Place(new QSpinBox(pnlSelection), 63, 117, 45, 20);
  seBrushSize->setRange(qt::QuickSelectBrush::kLeastBrush, 200);
  seBrushSize->setValue(20);
  lblBrushSize->setVisible(false);
  seBrushSize->setVisible(false);
  FWandSurface = &ScrollBox1View->Surface();
  // An event filter sees the surface's events before the surface does, which lets the tools take a
  // click or key before the ordinary selection handling gets it.
  FWandSurface->installEventFilter(this);
  // The magnetic lasso and quick selection work in picture pixels, as the transform's frame does.
  const qt::TransformFrame::Mapping mapping = PictureMapping();
  FMagnetic = std::make_unique<qt::MagneticLasso>(
      *FWandSurface, mapping,
      [this](const std::vector<TPoint>& points, Qt::KeyboardModifiers keys) {
        MagneticClosed(points, keys);
      });
  FQuick = std::make_unique<qt::QuickSelectBrush>(
      *FWandSurface, mapping, [this](Qt::KeyboardModifiers keys) { return QuickBegin(keys); },
      [this](const TQuickSelect& quick, bool done) { QuickFound(quick, done); });
  // Passed on by hand, because the box was set to 20 before the connection below existed.
  FQuick->SetBrushSize(seBrushSize->value());
  connect(seBrushSize, &QSpinBox::valueChanged, this,
          [this](int size) { FQuick->SetBrushSize(size); });
}

// While the quick mask is on, Image1 holds the veiled colours and the untouched picture sits in
// FPlainPicture. Whatever judges or copies colours should read through here, or it would work on
// the red tint.
const vcl::TBitmap& TfrmShowcase::PlainPicture() const {
  return QuickMask() ? *FPlainPicture : Image1->Picture();
}

// Gives both tools the plain picture's pixels. It has to run again whenever that picture changes,
// as after a reload or a quick mask switch, and it also runs when one of the two tools is chosen.
void TfrmShowcase::ToolsPicture() {
  if (!FMagnetic || !FQuick) return;
  // A quick selection belongs to the picture it was painted on, so the next stroke starts a new
  // one.
  FQuickActive = false;
  const gdi::HBITMAP handle = PlainPicture().Handle();
  if (handle == nullptr) {
    FMagnetic->SetPicture(nullptr, 0, 0, 0, {0, 0});
    FQuick->SetPicture(nullptr, 0, 0, 0, {0, 0});
    return;
  }
  const gdi::Surface& s = handle->Pixels();
  FMagnetic->SetPicture(s.Pixels().data(), s.Width(), s.Height(), s.Width(), {0, 0});
  FQuick->SetPicture(s.Pixels().data(), s.Width(), s.Height(), s.Width(), {0, 0});
}

namespace {

// Shift adds, Ctrl cuts out, both intersect.
TSelectionMode ModeOfKeys(Qt::KeyboardModifiers keys) {
  const bool shift = keys & Qt::ShiftModifier, ctrl = keys & Qt::ControlModifier;
  return shift && ctrl ? smIntersect : shift ? smAdd : ctrl ? smSubtract : smReplace;
}

}  // namespace

// The first stroke fixes the mode for the whole quick selection and keeps a snapshot of what was
// selected before. Later strokes leave both alone; their keys matter only through whether they ask
// for subtraction, which is Ctrl without Shift.
qt::QuickSelectBrush::Stroke TfrmShowcase::QuickBegin(Qt::KeyboardModifiers keys) {
  SetFloating(false);
  const TSelectionMode mode = ModeOfKeys(keys);
  if (!FQuickActive) {
    FQuickActive = true;
    FQuickBase = Snapshot();
    FQuickMode = mode;
    return {true, true};
  }
  return {qt::QuickSelectBrush::MarksObject(FQuickMode == smSubtract, mode == smSubtract), false};
}

void TfrmShowcase::QuickFound(const TQuickSelect& quick, bool done) {
  // Shown as the stroke goes; its end is one step of the history.
  FPreviewing = true;
  // The result is recomputed as the stroke goes, so each pass starts again from the selection
  // saved by QuickBegin. Without that, a pixel cut out by one pass would stay cut even if the next
  // pass no longer covered it. Replacing needs no base.
  if (FQuickMode != smReplace)
    SelectionManager1->RestoreSelection(FQuickBase.region.get(), FQuickBase.coverage.get());
  SelectionManager1->LoadQuickSelectionWith(quick, FQuickMode, SelectionCreator1->Antialias);
  FPreviewing = false;
  // The change handler records nothing while FPreviewing is set, so the finished stroke has to be
  // recorded here.
  if (done) RecordSelection();
}

void TfrmShowcase::MagneticClosed(const std::vector<TPoint>& points, Qt::KeyboardModifiers keys) {
  SetFloating(false);
  const TRect clip{0, 0, PlainPicture().Width(), PlainPicture().Height()};
  const TSelectionMode mode = ModeOfKeys(keys);
  // With antialiasing the outline becomes per-pixel coverage clipped to the picture; otherwise it
  // becomes a plain region, which can only hold a pixel or leave it out.
  if (SelectionCreator1->Antialias) {
    SelectionManager1->LoadCoverage(PolygonCoverage(points, clip), mode);
    return;
  }
  // With the winding rule, an outline that loops over itself in the same direction stays filled
  // where it overlaps; the alternate rule would leave a hole there.
  gdi::UniqueRgn region(gdi::CreatePolygonRgn(points.data(), int(points.size()), gdi::WINDING));
  // The traced points may lie beyond the picture, so the region is cut to the drawing bounds.
  gdi::CombineRgn(region.get(), region.get(), SelectionControl1->DrawingBounds().Region(),
                  gdi::RGN_AND);
  SelectionManager1->LoadRegionWith(region.get(), mode);
}

void TfrmShowcase::resizeEvent(QResizeEvent*) {
  // The status bar runs along the bottom, the panel down the left, the scroll box takes the rest.
  StatusBar1->setGeometry(0, height() - 19, width(), 19);
  pnlControl->setGeometry(0, 0, 118, height() - 19);
  // The view never gets smaller than 310 by 210. In a window 400 wide it would have 282 left, so
  // it keeps 310, reaches to 428, and the window's edge hides the last 28.
  ScrollBox1View->setGeometry(118, 0, std::max(310, width() - 118), std::max(210, height() - 19));
}

void TfrmShowcase::FormCreate() {
  SelectionControl1->SetWinControl(ScrollBox1);
  // The drawing bounds take the size of the picture as displayed; their position is set separately
  // in ScrollBoxResize.
  SelectionControl1->DrawingBounds().SetDimensions(Image1->Width(), Image1->Height());
  cbToolShape->setCurrentIndex(0);
  cbLinePattern->setCurrentIndex(3);
  cbDirection->setCurrentIndex(0);
  SetDragging(false);
  SetFloating(false);
  // LiftPiece hands whatever these two hold to DeleteObject before it assigns new regions, so they
  // must not start out indeterminate.
  FPieceRgn = nullptr;
  FRectRgn = nullptr;
  auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  connect(undo, &QShortcut::activated, this, [this] { UndoSelection(); });
  auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
  connect(redo, &QShortcut::activated, this, [this] { RedoSelection(); });
}

namespace {

// A null region and an empty one both mean that nothing is selected, so they compare as equal.
// EqualRgn is reached only with two regions that hold something.
bool SameRegion(HRGN a, HRGN b) {
  TRect box{};
  const bool emptyA = a == nullptr || gdi::GetRgnBox(a, &box) == gdi::NULLREGION;
  const bool emptyB = b == nullptr || gdi::GetRgnBox(b, &box) == gdi::NULLREGION;
  if (emptyA || emptyB) return emptyA == emptyB;
  return gdi::EqualRgn(a, b);
}

bool SameCoverage(const TCoverage* a, const TCoverage* b) {
  // With one of them missing, the two match only if both are. A selection that gains soft edges
  // therefore counts as changed even when its region stays the same.
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

}  // namespace

// Copies both the region and the coverage, so a step in the history stays as it was however the
// manager changes its own afterwards. The step owns the copies.
TfrmShowcase::TStep TfrmShowcase::Snapshot() const {
  HRGN copy = nullptr;
  CopyRegion(copy, SelectionManager1->GetRegion());
  const TCoverage* c = SelectionManager1->GetCoverage();
  return {gdi::UniqueRgn(copy), c != nullptr ? std::make_unique<TCoverage>(*c) : nullptr};
}

void TfrmShowcase::RecordSelection() {
  // The veil is redrawn before the early returns, because undo and redo change the selection as
  // well, and the veil has to follow them.
  if (QuickMask()) VeilPicture();
  // RestoreSelection moves the steps between the stacks itself; recording here too would add a
  // step and clear the redo list.
  if (FRestoring) return;
  // Several paths may report the same change, for example NudgeSelection and the change handler.
  // Only a real difference from the step on show becomes history.
  if (SameRegion(SelectionManager1->GetRegion(), FShown.region.get()) &&
      SameCoverage(SelectionManager1->GetCoverage(), FShown.coverage.get()))
    return;
  // FShown is the step now on show and lies in neither stack. It moves to the undo stack and is
  // empty until the snapshot below refills it.
  FUndo.push_back(std::move(FShown));
  // The stack grows by one at a time, so dropping the single oldest step is enough to keep the
  // limit.
  if (FUndo.size() > kHistoryLimit) FUndo.erase(FUndo.begin());
  FShown = Snapshot();
  // After a new change, the steps that had been undone no longer follow from what is on show.
  FRedo.clear();
}

// Swaps the step on show for another one. With A and B to undo and C on show, an undo leaves A to
// undo, B on show and C to redo. Steps only move between the stacks, so their total does not grow
// and no limit is checked here. The caller has already taken the step off its own stack.
void TfrmShowcase::RestoreSelection(TStep& from, std::vector<TStep>& to) {
  SetFloating(false);
  to.push_back(std::move(FShown));
  FShown = std::move(from);
  FRestoring = true;
  // A step with coverage is restored from that, since its region alone would lose the partly
  // selected pixels.
  if (FShown.coverage)
    SelectionManager1->LoadCoverage(*FShown.coverage, smReplace);
  else
    SelectionManager1->LoadRegion(FShown.region.get(), {});
  FRestoring = false;
}

void TfrmShowcase::UndoSelection() {
  if (FUndo.empty()) return;
  // Moved out first, because pop_back destroys the element.
  TStep previous = std::move(FUndo.back());
  FUndo.pop_back();
  RestoreSelection(previous, FRedo);
}

void TfrmShowcase::RedoSelection() {
  if (FRedo.empty()) return;
  TStep next = std::move(FRedo.back());
  FRedo.pop_back();
  RestoreSelection(next, FUndo);
}

namespace {

// A colour's channels (TColor holds red in its low byte).
int Red(TColor c) {
  return int(c & 0xFF);
}
int Green(TColor c) {
  return int((c >> 8) & 0xFF);
}
int Blue(TColor c) {
  return int((c >> 16) & 0xFF);
}

// How much of each picture pixel the selection holds, row by row.
std::vector<std::uint8_t> SelectedLevels(const TSelectionManager& manager, std::int32_t w,
                                         std::int32_t h) {
  std::vector<std::uint8_t> levels(std::size_t(w) * std::size_t(h), 0);
  // Coverage is preferred when there is one, as it holds partial levels that a region cannot
  // express.
  if (const TCoverage* c = manager.GetCoverage()) {
    c->Read({0, 0, w, h}, levels.data(), w);
  } else {
    RegionToMask(manager.GetRegion(), levels.data(), w, h, w);
  }
  return levels;
}

}  // namespace

// Tints the shown picture by how little each pixel is selected. It needs FPlainPicture, so it may
// run only while the quick mask is on. Reading from the plain copy each time keeps one veil from
// piling up on the last.
void TfrmShowcase::VeilPicture() {
  const std::int32_t w = FPlainPicture->Width(), h = FPlainPicture->Height();
  const std::vector<std::uint8_t> levels = SelectedLevels(*SelectionManager1, w, h);
  vcl::TCanvas& from = FPlainPicture->Canvas();
  vcl::TCanvas& to = Image1->Picture().Canvas();
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const TColor c = from.Pixels(x, y);
      // The veil runs from 0 for a fully selected pixel to 127 for an unselected one, so at most
      // about half the colour turns red. An unselected white pixel becomes (255, 128, 128) and a
      // black one (127, 0, 0); the 127 added in mix rounds to the nearest value.
      const int veil = (255 - levels[std::size_t(y) * std::size_t(w) + std::size_t(x)]) / 2;
      const auto mix = [veil](int v, int red) {
        return (v * (255 - veil) + red * veil + 127) / 255;
      };
      to.SetPixels(x, y,
                   MakeRGB(std::uint8_t(mix(Red(c), 255)), std::uint8_t(mix(Green(c), 0)),
                           std::uint8_t(mix(Blue(c), 0))));
    }
  Image1->Invalidate();
  ScrollBox1->Update();
}

void TfrmShowcase::SetQuickMask(bool on) {
  // Also ends the round trip through the menu action, whose toggled signal calls back here.
  if (on == QuickMask()) return;
  SetFloating(false);
  if (on) {
    // The copy exists exactly while the mask is on. It is taken after a lifted piece has been
    // dropped and before the first veil is drawn.
    FPlainPicture = std::make_unique<vcl::TBitmap>();
    FPlainPicture->Assign(Image1->Picture());
    SelectionManager1->Animate = false;
    SelectionManager1->ClearAll(false);
    VeilPicture();
  } else {
    // The plain colours go back into the picture before the copy that holds them is released.
    Image1->Picture().Assign(*FPlainPicture);
    FPlainPicture.reset();
    SelectionManager1->Animate = true;
    Image1->Invalidate();
    ScrollBox1->Update();
    SelectionManager1->TimerTick(nullptr);
  }
  // The action lags behind only when the switch did not come from the menu. Its signal then finds
  // the state already changed and returns at the top.
  if (actQuickMask != nullptr && actQuickMask->isChecked() != on) actQuickMask->setChecked(on);
  // The plain picture has moved between Image1 and FPlainPicture, so the tools are given its
  // pixels anew.
  ToolsPicture();
}

QImage TfrmShowcase::SelectedCutOut() const {
  const vcl::TBitmap& picture = PlainPicture();
  const std::int32_t w = picture.Width(), h = picture.Height();
  const std::vector<std::uint8_t> levels = SelectedLevels(*SelectionManager1, w, h);
  QImage out(w, h, QImage::Format_ARGB32);
  // A new QImage has undefined contents, and the loop below writes only the selected pixels.
  out.fill(Qt::transparent);
  QRect used;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      if (const int a = levels[std::size_t(y) * std::size_t(w) + std::size_t(x)]; a != 0) {
        // Canvas() is not const; the cast is there to read a pixel and nothing is written.
        const TColor c = const_cast<vcl::TBitmap&>(picture).Canvas().Pixels(x, y);
        out.setPixel(x, y, qRgba(Red(c), Green(c), Blue(c), a));
        // Grows the rectangle to hold each selected pixel: (3, 4) and (5, 4) give one 3 wide and 1
        // high.
        used |= QRect(x, y, 1, 1);
      }
  // With nothing selected the rectangle is still null, and QImage::copy then returns the whole
  // image, transparent all over.
  return out.copy(used);
}

// Moves only the outline; the picture's pixels stay where they are. If the change handler has
// recorded the move already, the call at the end finds no difference and adds no second step.
void TfrmShowcase::NudgeSelection(std::int32_t dx, std::int32_t dy) {
  SetFloating(false);
  SelectionManager1->ShiftSelection(dx, dy);
  RecordSelection();
}

void TfrmShowcase::ScrollBoxResize() {
  if (SelectionControl1 == nullptr || ScrollBox1View == nullptr) return;  // still being built
  // Division truncating toward zero, as the layout is specified.
  Image1->SetLeft((ScrollBox1->ClientWidth() - Image1->Width()) / 2);
  // A client size of 353 by 307 puts a 300 by 200 picture at (26, 53). A picture larger than the
  // box gets a negative corner: a width of 400 gives -47 / 2, which is -23.
  Image1->SetTop((ScrollBox1->ClientHeight() - Image1->Height()) / 2);
  // This corner is where picture pixel (0, 0) lies in the scroll box. The wand and PictureMapping
  // subtract it, so it must follow every move of the image.
  SelectionControl1->DrawingBounds().SetStartPoint({Image1->Left(), Image1->Top()});
  ScrollBox1View->SyncScrollBars();
}

void TfrmShowcase::cbToolShapeChange() {
  const int index = cbToolShape->currentIndex();
  SelectionCreator1->CancelCreation();  // a lasso still open goes with the tool
  const bool wand = index == kMagicWandTool, magnetic = index == kMagneticLassoTool,
             quick = index == kQuickSelectTool;
  // These three tools get their events through eventFilter, so the creator is switched off to keep
  // it from drawing a marquee under them.
  SelectionCreator1->SetEnabled(!wand && !magnetic && !quick);
  if (!wand && !magnetic && !quick)
    SelectionCreator1->SelectionShapeType = TSelectionShapeType(index);
  // An outline or stroke begun with the earlier tool is abandoned.
  if (FMagnetic) FMagnetic->Drop();
  if (FQuick) FQuick->Drop();
  if (magnetic || quick) ToolsPicture();
  const bool rounded = index == 4 || index == 5;
  lblCornerRounding->setEnabled(rounded);
  seRoundCorner->setEnabled(rounded);
  // The wand's and quick selection's options lie in the same spot, so the rounding controls make
  // way for them. For the other tools they stay in view, merely disabled unless the shape is
  // rounded.
  lblCornerRounding->setVisible(!wand && !quick);
  seRoundCorner->setVisible(!wand && !quick);
  lblTolerance->setVisible(wand);
  seTolerance->setVisible(wand);
  chkContiguous->setVisible(wand);
  lblBrushSize->setVisible(quick);
  seBrushSize->setVisible(quick);
  const char* hint =
      wand       ? "Click a colour to select it. Use the SHIFT key to add or CTRL to remove."
      : magnetic ? "Click along an edge; double-click closes, BACKSPACE undoes, ESC cancels."
      : quick    ? "Paint over an object to select it; paint again to add, with CTRL to remove."
      : index == kPolygonLassoTool
          ? "Click the corners; double-click or click the first one to close, ESC to cancel."
          : "Draw a selection marquee. Use the SHIFT key to add or CTRL to remove.";
  StatusBar1->setText(QString::fromUtf8(hint));
}

// The order of the tests sets who comes first: a running transform, then the magnetic lasso or
// quick selection, then the arrow keys, then the wand. Returning true keeps the event from the
// surface.
bool TfrmShowcase::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (FTransform && watched == FWandSurface) {
    const bool taken = FTransform->Event(event);
    // Read after the event, which may have ended the transform. The frame is then deleted, and
    // only an applied one is recorded, as its previews left no steps in the history.
    const qt::TransformFrame::State state = FTransform->Current();
    if (state != qt::TransformFrame::State::Going) {
      FTransform.reset();
      if (state == qt::TransformFrame::State::Applied) RecordSelection();
      cbToolShapeChange();  // the tool's hint again
    }
    if (taken) return true;
  }
  if (watched == FWandSurface && MagneticChosen() && btnSelectionOnOff->isChecked() &&
      FMagnetic->Event(event))
    return true;
  if (watched == FWandSurface && QuickChosen() && btnSelectionOnOff->isChecked() &&
      FQuick->Event(event))
    return true;
  if (watched == FWandSurface && type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::int32_t step = (key->modifiers() & Qt::ShiftModifier) != 0 ? 10 : 1;
    const int k = key->key();
    // The arrow keys move by one pixel, or by ten with Shift: Shift and Left give (-10, 0). Any
    // other key leaves both parts zero and is passed on below.
    const TPoint move{k == Qt::Key_Left    ? -step
                      : k == Qt::Key_Right ? step
                                           : 0,
                      k == Qt::Key_Up     ? -step
                      : k == Qt::Key_Down ? step
                                          : 0};
    if (move.X == 0 && move.Y == 0) return QWidget::eventFilter(watched, event);
    NudgeSelection(move.X, move.Y);
    return true;
  }
  // Qt reports the second press of a quick pair as a double click, so without this test every
  // second fast click of the wand would be lost.
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (watched != FWandSurface || !WandChosen() || !btnSelectionOnOff->isChecked() ||
      !(press || type == QEvent::MouseButtonRelease))
    return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (press && mouse->button() == Qt::LeftButton) {
    vcl::TShiftState shift = 0;
    if (mouse->modifiers() & Qt::ShiftModifier) shift |= vcl::ssShift;
    if (mouse->modifiers() & Qt::ControlModifier) shift |= vcl::ssCtrl;
    WandClick(FWandSurface->SurfacePixel(mouse->position()), shift);
  }
  return true;  // neither a drag of the selection nor a shape starts under the wand
}

void TfrmShowcase::WandClick(TPoint client, vcl::TShiftState shift) {
  SetFloating(false);
  // From the scroll box to the picture: with the image at (26, 53), a click at (126, 153) means
  // pixel (100, 100).
  const TPoint at = SubtractPoints(client, SelectionControl1->DrawingBounds().GetStartPoint());
  const vcl::TBitmap& picture = PlainPicture();
  gdi::UniqueRgn region(
      RegionFromColor(picture, at, seTolerance->value(), chkContiguous->isChecked()));
  // The region is only lent to the manager; the UniqueRgn still frees it at the end of this
  // method.
  SelectionManager1->LoadRegion(region.get(), shift);
}

void TfrmShowcase::ReshapeSelection(TReshape step) {
  SetFloating(false);
  // A frame still open would go on working from the selection as it was before this step, so it
  // ends first.
  FTransform.reset();
  TRect b{};
  // GetRgnBox returns 0 on an error and NULLREGION, which is 1, for an empty region, so this one
  // test covers both.
  if (gdi::GetRgnBox(SelectionManager1->GetRegion(), &b) <= gdi::NULLREGION) return;
  // About the bounds' middle: a flip puts pixel centres on centres; so does a quarter turn when
  // the bounds' width plus height is even, and pixels keep one for one otherwise.
  const double sumX = double(b.Left) + b.Right, sumY = double(b.Top) + b.Bottom;
  const double cx = sumX / 2, cy = sumY / 2;
  switch (step) {
    case TReshape::FlipHorizontal:
      // Maps x to sumX - x. For bounds from 10 to 30 the sum is 40, and the pixel covering 10 to
      // 11 lands on 29 to 30, the other end of the same bounds.
      SelectionManager1->TransformSelection({-1, 0, 0, 1, sumX, 0});
      break;
    case TReshape::FlipVertical:
      SelectionManager1->TransformSelection({1, 0, 0, -1, 0, sumY});
      break;
    case TReshape::Rotate90:  // x' = cx - (y - cy), y' = cy + (x - cx)
      // For bounds (10, 0) to (30, 10) the middle is (20, 5) and the offsets are 25 and -15.
      // Corner (10, 0) goes to (25, -5) and (30, 10) to (15, 15), so the 20 by 10 box becomes 10
      // by 20 about the same middle.
      SelectionManager1->TransformSelection({0, 1, -1, 0, cx + cy, cy - cx});
      break;
  }
}

qt::TransformFrame::Mapping TfrmShowcase::PictureMapping() const {
  // The surface's logical positions and the picture's pixels, through the drawing bounds' corner.
  return {[this](QPointF at) {
            // The corner is looked up at each call, so the mapping stays right after a resize has
            // moved the picture. With a scale of 2 and the corner at (26, 53), position (50, 60)
            // becomes pixel (74, 67).
            const TPoint o = SelectionControl1->DrawingBounds().GetStartPoint();
            return at * FWandSurface->SurfaceScale() - QPointF(o.X, o.Y);
          },
          [this](QPointF at) {
            // The exact inverse of the function above: (74, 67) gives (100, 120) / 2, which is
            // (50, 60) again. A change to one must be made in the other.
            const TPoint o = SelectionControl1->DrawingBounds().GetStartPoint();
            return (at + QPointF(o.X, o.Y)) / FWandSurface->SurfaceScale();
          }};
}

void TfrmShowcase::BeginTransform() {
  SetFloating(false);
  if (FTransform) return;
  const TRect bounds{0, 0, Image1->Picture().Width(), Image1->Picture().Height()};
  FTransform = qt::TransformFrame::Begin(*SelectionManager1, *FWandSurface, PictureMapping(),
                                         bounds, [this](HRGN region, const TCoverage* coverage) {
                                           // The flag makes the change handler return before it
                                           // resets FTransform, which would otherwise destroy the
                                           // frame inside its own callback. It also keeps the
                                           // previews out of the history.
                                           FPreviewing = true;
                                           SelectionManager1->RestoreSelection(region, coverage);
                                           FPreviewing = false;
                                         });
  if (!FTransform) return;
  // Enter and Esc reach the frame only through the surface's key events, so the surface needs the
  // focus.
  FWandSurface->setFocus();
  StatusBar1->setText(
      QStringLiteral("Drag a handle to scale (Shift keeps the ratio), inside to "
                     "move, outside to turn; Enter applies, Esc cancels."));
}

void TfrmShowcase::ModifySelection(TModify step, std::int32_t pixels) {
  SetFloating(false);
  // The step changes the selection under an open frame, so the frame is ended first.
  FTransform.reset();
  switch (step) {
    case TModify::Grow:
      SelectionManager1->GrowSelection(pixels);
      break;
    case TModify::Shrink:
      SelectionManager1->ShrinkSelection(pixels);
      break;
    case TModify::Border:
      SelectionManager1->BorderSelection(pixels);
      break;
    case TModify::Feather:
      SelectionManager1->FeatherSelection(pixels);
      break;
    case TModify::RefineEdge: {
      const gdi::HBITMAP handle = PlainPicture().Handle();
      // Refining follows the picture's pixels; without a picture the selection stays as it is.
      if (handle == nullptr) break;
      const gdi::Surface& s = handle->Pixels();
      SelectionManager1->RefineSelection(s.Pixels().data(), s.Width(), s.Height(), s.Width(),
                                         pixels);
      break;
    }
  }
}

void TfrmShowcase::cbLinePatternChange() {
  SelectionManager1->SetLinesPattern(TLinesPattern(cbLinePattern->currentIndex()));
}

void TfrmShowcase::cbDirectionChange() {
  SelectionManager1->SetDirection(TDirection(cbDirection->currentIndex()));
}

void TfrmShowcase::seSpeedChange() {
  // The box's range of 1 to 999 keeps zero and negative values from reaching this cast.
  SelectionManager1->SetSpeed(std::uint32_t(seSpeed->value()));
}

void TfrmShowcase::seRoundCornerChange() {
  // The box stops at 50, so the value fits in eight bits.
  SelectionCreator1->SetRoundValue(std::uint8_t(seRoundCorner->value()));
}

// Serves both buttons of the exclusive pair. The engine and the options panel both follow the one
// checked state, so they go on and off together.
void TfrmShowcase::btnSelectionOnOffClick() {
  SelectionControl1->SetRunEngine(btnSelectionOnOff->isChecked());
  pnlSelection->setVisible(btnSelectionOnOff->isChecked());
}

void TfrmShowcase::btnRefreshClick() {
  SetFloating(false);
  // Unchecking runs SetQuickMask(false), which puts the plain copy back into Image1. It has to
  // happen before the load, or the old picture would later overwrite the new one.
  if (actQuickMask != nullptr) actQuickMask->setChecked(false);  // the picture itself reloads
  if (QFileInfo::exists(PicturePath)) {
    try {
      Image1->Picture().LoadFromFile(PicturePath.toStdString());
    } catch (const vcl::Exception& e) {
      // The application's default handler: show the message and go on.
      vcl::ShowMessage(e.what());
      // The load failed, so the bounds and the tools' pixels are not updated from it.
      return;
    }
    // A picture of another size: the bounds follow it and it is centred again.
    SelectionControl1->DrawingBounds().SetDimensions(Image1->Width(), Image1->Height());
    ScrollBoxResize();
    ToolsPicture();
  }
  SelectionControl1->DrawingBounds().Refresh();
}

void TfrmShowcase::btnTextClick() {
  HRGN region = InsertTextRegion(this);
  if (region == nullptr) return;
  // The dialog hands over ownership of the region, so it is freed here once the manager has loaded
  // it.
  gdi::UniqueRgn owned(region);
  vcl::TShiftState state = 0;
  // The keys are read after the dialog has closed, so what counts is whether Shift or Ctrl is held
  // at that moment. GetKeyState is negative while a key is down.
  if (vcl::GetKeyState(vcl::VK_SHIFT) < 0) state |= vcl::ssShift;
  if (vcl::GetKeyState(vcl::VK_CONTROL) < 0) state |= vcl::ssCtrl;
  SelectionManager1->LoadRegion(region, state);
}

void TfrmShowcase::btnExtractDataClick() {
  const TPath path = SelectionManager1->GetTPath(wtZoomed_Form_TL);
  const TRegion data = SelectionManager1->GetTRegion(wtZoomed_Form_TL);
  ShowExtractData(this, Root.get(), ScrollBox1, path, data);
}

void TfrmShowcase::chkLockToImageClick() {
  SetFloating(false);
  SelectionControl1->DrawingBounds().Refresh();
}

// Where changes reported by the manager arrive. The preview test must stand before the two resets,
// since a preview comes from the very quick selection or transform that they would end.
void TfrmShowcase::SelectionManager1SelectionChange(vcl::TObject*, HRGN) {
  SetFloating(false);
  SelectionControl1->DrawingBounds().Refresh();
  if (FPreviewing) return;             // the transform becomes one step when it is applied
  FQuickActive = false;                // changed another way: a quick selection ends
  if (FTransform) FTransform.reset();  // changed under it: it ends where it stands
  RecordSelection();
}

void TfrmShowcase::closeEvent(QCloseEvent* event) {
  SetFloating(false);
  event->accept();
}

// Turning it off frees what LiftPiece made and draws nothing, so the picture stays as it stands.
// Calls that change nothing return at once, which is why so many methods can begin with
// SetFloating(false).
void TfrmShowcase::SetFloating(bool value) {
  if (value == FFloating) return;
  FFloating = value;
  if (value) return;
  SetDragging(false);
  FMaskBitmap.reset();
  FPieceBitmap.reset();
  FBackBitmap.reset();
  gdi::DeleteObject(FPieceRgn);
  FPieceRgn = nullptr;
  gdi::DeleteObject(FRectRgn);
  FRectRgn = nullptr;
}

void TfrmShowcase::SelectionManager1MouseDown(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState,
                                              std::int32_t x, std::int32_t y) {
  // Set before the returns below, because EndDrag takes this flag as the sign that a press is
  // still waiting to be closed.
  SelectionManager1->MouseTracking = true;
  if (!chkLockToImage->isChecked() || QuickMask()) return;  // the veil is no picture to carry
  // The piece is still afloat from an earlier drag. It is taken up again from the new point,
  // without cutting the picture a second time.
  if (FFloating) {
    FLastPoint = {x, y};
    SetDragging(true);
    return;
  }
  LiftPiece(x, y);
}

// Cuts the selected pixels out of the picture and prepares three bitmaps: the piece, its mask, and
// the background under it. SelectionManager1MouseMove then carries the piece with them.
void TfrmShowcase::LiftPiece(std::int32_t x, std::int32_t y) {
  SelectionManager1->Animate = false;
  FMaskBitmap = std::make_unique<vcl::TBitmap>();
  FPieceBitmap = std::make_unique<vcl::TBitmap>();
  FBackBitmap = std::make_unique<vcl::TBitmap>();
  ExtractRegionBounds(SelectionManager1->GetRegion(), FPieceRect);
  const std::int32_t w = FPieceRect.Right - FPieceRect.Left, h = FPieceRect.Bottom - FPieceRect.Top;
  FPieceBitmap->SetSize(w, h);
  FBackBitmap->SetSize(w, h);
  vcl::TCanvas& picture = Image1->Picture().Canvas();
  FPieceBitmap->Canvas().CopyRect({0, 0, w, h}, picture, FPieceRect);
  gdi::DeleteObject(FRectRgn);
  FRectRgn = gdi::CreateRectRgn(0, 0, w, h);
  gdi::DeleteObject(FPieceRgn);
  FPieceRgn = nullptr;
  CopyRegion(FPieceRgn, SelectionManager1->GetRegion());
  // Moves the selection's outline into the piece bitmap's own coordinates. For bounds (40, 30) to
  // (100, 80) the bitmap is 60 by 50 and the region shifts by (-40, -30).
  gdi::OffsetRgn(FPieceRgn, -FPieceRect.Left, -FPieceRect.Top);
  FMaskBitmap->SetHandle(GenerateMask(FRectRgn, FPieceRgn, true));
  // Blackens what lies in the bounding box but outside the selection. The piece is later painted
  // with OR, where black leaves the background alone.
  gdi::BitBlt(FPieceBitmap->Canvas().Handle(), 0, 0, w, h, FMaskBitmap->Canvas().Handle(), 0, 0,
              gdi::SRCAND);
  FMaskBitmap->SetHandle(GenerateMask(SelectionControl1->DrawingBounds().Region(),
                                      SelectionManager1->GetRegion(), false));
  // Clears the selected pixels in the picture itself, so they do not stay behind as a second copy
  // when the piece moves.
  gdi::BitBlt(picture.Handle(), 0, 0, FMaskBitmap->Width(), FMaskBitmap->Height(),
              FMaskBitmap->Canvas().Handle(), 0, 0, gdi::SRCAND);
  // Saved after the cut, so the first move puts back the emptied place and not the original
  // pixels.
  FBackBitmap->Canvas().CopyRect({0, 0, w, h}, picture, FPieceRect);
  Image1->Invalidate();
  ScrollBox1->Update();
  FLastPoint = {x, y};
  SetDragging(true);
  SetFloating(true);
}

void TfrmShowcase::SelectionManager1MouseMove(vcl::TObject*, vcl::TShiftState shift, std::int32_t x,
                                              std::int32_t y) {
  // A release outside the selection fires no OnMouseUp, but every release ends the manager's
  // drag: once it has ended (or the button is up), the piece no longer follows the pointer, not
  // even the drag of a new shape started right after.
  if (!SelectionManager1->Dragging || !vcl::InShift(shift, vcl::ssLeft)) {
    EndDrag();
    return;
  }
  if (!FDragging || !FFloating) return;
  vcl::TCanvas& picture = Image1->Picture().Canvas();
  // The old background must return before the new one is saved below; otherwise the saved copy
  // could contain part of the piece, and the drag would leave a trail.
  picture.Draw(FPieceRect.Left, FPieceRect.Top, *FBackBitmap);
  const TPoint step = SubtractPoints({x, y}, FLastPoint);
  FPieceRect = {FPieceRect.Left + step.X, FPieceRect.Top + step.Y, FPieceRect.Right + step.X,
                FPieceRect.Bottom + step.Y};
  const std::int32_t w = FPieceRect.Right - FPieceRect.Left, h = FPieceRect.Bottom - FPieceRect.Top;
  FBackBitmap->Canvas().CopyRect({0, 0, w, h}, picture, FPieceRect);
  gdi::DeleteObject(FRectRgn);
  FRectRgn =
      gdi::CreateRectRgn(FPieceRect.Left, FPieceRect.Top, FPieceRect.Right, FPieceRect.Bottom);
  FMaskBitmap->SetHandle(GenerateMask(FRectRgn, FPieceRgn, false));
  // The AND clears a hole in the shape of the piece, and the OR that follows fills it. Inside, a
  // byte C0 becomes 00 and then the piece's 5A; outside, C0 AND FF stays C0, and OR 00 leaves it
  // so.
  gdi::BitBlt(picture.Handle(), FPieceRect.Left, FPieceRect.Top, w, h,
              FMaskBitmap->Canvas().Handle(), 0, 0, gdi::SRCAND);
  gdi::BitBlt(picture.Handle(), FPieceRect.Left, FPieceRect.Top, w, h,
              FPieceBitmap->Canvas().Handle(), 0, 0, gdi::SRCPAINT);
  Image1->Invalidate();
  ScrollBox1->Update();
  // The next step is measured from here, so the piece moves by the difference between two events
  // and does not jump to the pointer.
  FLastPoint = {x, y};
}

void TfrmShowcase::EndDrag() {
  // SelectionManager1MouseMove calls this for every move without a drag, so only the first call
  // after a press does the work.
  if (!SelectionManager1->MouseTracking) return;
  SetDragging(false);
  // The outline moves again, except under the quick mask, where SetQuickMask has stopped it.
  SelectionManager1->Animate = !QuickMask();
  SelectionManager1->MouseTracking = false;
  SelectionManager1->Dragging = false;
  RecordSelection();  // the whole drag is one step
}

// Ends the drag but leaves the piece afloat, so the next press can take it up again. With
// MouseTracking cleared, the EndDrag calls from later moves do nothing.
void TfrmShowcase::SelectionManager1MouseUp(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState,
                                            std::int32_t, std::int32_t) {
  SetDragging(false);
  SelectionManager1->Animate = !QuickMask();
  SelectionManager1->MouseTracking = false;
  RecordSelection();
}

}  // namespace glintrail::demo
