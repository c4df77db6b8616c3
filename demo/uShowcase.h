// The showcase's main window: a picture in a scroll box with the three selection components.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/platform/qt/qt.h"
#include "glintrail/widgets/magnetic_lasso.h"
#include "glintrail/widgets/quick_select_brush.h"
#include "glintrail/widgets/transform_frame.h"

namespace glintrail::demo {

class TfrmShowcase : public QWidget {
 public:
  TfrmShowcase();
  ~TfrmShowcase() override;

  // The window's component family (the stored form is read into it) and its controls.
  std::unique_ptr<vcl::TComponent> Root;
  vcl::TScrollBox* ScrollBox1 = nullptr;
  vcl::TShape* bgGrid = nullptr;
  vcl::TImage* Image1 = nullptr;
  TSelectionControl* SelectionControl1 = nullptr;
  TSelectionCreator* SelectionCreator1 = nullptr;
  TSelectionManager* SelectionManager1 = nullptr;

  QLabel* StatusBar1 = nullptr;
  QFrame* pnlControl = nullptr;
  QToolButton* btnSelectionOnOff = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* btnRefresh = nullptr;
  QToolButton* btnModify = nullptr;  // grow, shrink and border, from its menu
  QFrame* pnlSelection = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* lblCornerRounding = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cbToolShape = nullptr;
  QComboBox* cbLinePattern = nullptr;
  QSpinBox* seRoundCorner = nullptr;
  QSpinBox* seSpeed = nullptr;
  QPushButton* btnText = nullptr;
  QComboBox* cbDirection = nullptr;
  QCheckBox* chkLockToImage = nullptr;
  // The magic wand's options, shown in place of the corner rounding while the wand is chosen.
  QLabel* lblTolerance = nullptr;
  QSpinBox* seTolerance = nullptr;
  QCheckBox* chkContiguous = nullptr;
  QLabel* lblBrushSize = nullptr;
  QSpinBox* seBrushSize = nullptr;
  // Beside the shape list: curved shapes and lassos select their edge pixels by area.
  QCheckBox* chkAntialias = nullptr;
  QAction* actQuickMask = nullptr;  // in the modify menu
  QPushButton* btnExtractData = nullptr;
  qt::ScrollBoxView* ScrollBox1View = nullptr;

  // Handlers.
  void FormCreate();
  void ScrollBoxResize();
  void cbToolShapeChange();
  void cbLinePatternChange();
  void cbDirectionChange();
  void seSpeedChange();
  void seRoundCornerChange();
  void btnSelectionOnOffClick();
  void btnRefreshClick();
  void btnTextClick();
  void btnExtractDataClick();
  void chkLockToImageClick();
  // A click with the magic wand at a point of the scroll box's client area.
  void WandClick(TPoint client, vcl::TShiftState shift);
  enum class TModify { Grow, Shrink, Border, Feather, RefineEdge };
  void ModifySelection(TModify step, std::int32_t pixels);
  // Reshaping: flips about the middle of the selection's bounds, a quarter turn clockwise about
  // it, and the interactive transform (handles over the picture; Enter applies, Esc cancels).
  enum class TReshape { FlipHorizontal, FlipVertical, Rotate90 };
  void ReshapeSelection(TReshape step);
  void BeginTransform();
  bool Transforming() const { return FTransform != nullptr; }
  // The entries of the tool list after the six shapes.
  static constexpr int kLassoTool = 6;
  static constexpr int kPolygonLassoTool = 7;
  static constexpr int kMagicWandTool = 8;
  static constexpr int kMagneticLassoTool = 9;
  static constexpr int kQuickSelectTool = 10;
  bool WandChosen() const { return cbToolShape->currentIndex() == kMagicWandTool; }
  bool MagneticChosen() const { return cbToolShape->currentIndex() == kMagneticLassoTool; }
  bool QuickChosen() const { return cbToolShape->currentIndex() == kQuickSelectTool; }
  // The picture the tools that read it see (the plain one under the quick mask's veil).
  const vcl::TBitmap& PlainPicture() const;
  // The tools that read the picture (the magnetic lasso, quick selection) follow the plain
  // picture again (after it was loaded or veiled).
  void ToolsPicture();
  void MagneticClosed(const std::vector<TPoint>& points, Qt::KeyboardModifiers keys);
  // Quick selection: how a stroke counts, and the object its strokes found shown combined with
  // the selection before the first of them (a step of the history at each stroke's end).
  qt::QuickSelectBrush::Stroke QuickBegin(Qt::KeyboardModifiers keys);
  void QuickFound(const TQuickSelect& quick, bool done);
  void SelectionManager1SelectionChange(vcl::TObject* sender, HRGN region);
  void SelectionManager1MouseDown(vcl::TObject* sender, vcl::TMouseButton button,
                                  vcl::TShiftState shift, std::int32_t x, std::int32_t y);
  void SelectionManager1MouseMove(vcl::TObject* sender, vcl::TShiftState shift, std::int32_t x,
                                  std::int32_t y);
  void SelectionManager1MouseUp(vcl::TObject* sender, vcl::TMouseButton button,
                                vcl::TShiftState shift, std::int32_t x, std::int32_t y);

  // The selection's history: Ctrl+Z takes back the last step, Ctrl+Shift+Z takes it again. It
  // holds the selection only; pixels moved with the lock on stay where they are.
  void UndoSelection();
  void RedoSelection();
  bool CanUndoSelection() const { return !FUndo.empty(); }
  bool CanRedoSelection() const { return !FRedo.empty(); }
  // Moves the selection by (dx, dy) picture pixels, as the arrow keys do on the picture (ten with
  // Shift); one step of the history.
  void NudgeSelection(std::int32_t dx, std::int32_t dy);
  static constexpr std::size_t kHistoryLimit = 100;
  // The quick mask: the picture shown with a translucent red over what is not selected (how much
  // of each pixel is selected, for soft selections), the dashes hidden meanwhile. The picture
  // itself is kept aside and comes back unchanged.
  void SetQuickMask(bool on);
  bool QuickMask() const { return FPlainPicture != nullptr; }
  // The picture's selected pixels, their alpha the selection's coverage (whole pixels for a plain
  // selection), cut to the selection's box: what a cut-out of the selection gives.
  QImage SelectedCutOut() const;

  bool Floating() const { return FFloating; }
  bool PieceDragging() const { return FDragging; }
  // Where the picture file is read from by the refresh button.
  QString PicturePath = QStringLiteral("castle.bmp");

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Takes the scroll box's presses while the magic wand is chosen.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildToolControls();
  void BuildComponents();
  // Between the surface's logical positions and the picture's pixels.
  qt::TransformFrame::Mapping PictureMapping() const;
  void SetFloating(bool value);
  void SetDragging(bool value) { FDragging = value; }
  void LiftPiece(std::int32_t x, std::int32_t y);
  void EndDrag();
  // Makes the selection as it stands one step of the history, unless it is the step before.
  void RecordSelection();

  std::unique_ptr<vcl::TBitmap> FPieceBitmap;
  std::unique_ptr<vcl::TBitmap> FMaskBitmap;
  std::unique_ptr<vcl::TBitmap> FBackBitmap;
  TPoint FLastPoint{};
  TRect FPieceRect{};
  HRGN FRectRgn = nullptr;
  HRGN FPieceRgn = nullptr;
  bool FFloating = false;
  qt::SurfaceView* FWandSurface = nullptr;  // the scroll box's widget, whose presses the wand takes
  bool FDragging = false;
  // A step of the history: the selection's region and, when soft, its coverage.
  struct TStep {
    gdi::UniqueRgn region;
    std::unique_ptr<TCoverage> coverage;
  };
  TStep Snapshot() const;
  void RestoreSelection(TStep& from, std::vector<TStep>& to);
  void VeilPicture();
  std::vector<TStep> FUndo, FRedo;              // the selections before and after FShown
  TStep FShown;                                 // the selection as last recorded
  std::unique_ptr<vcl::TBitmap> FPlainPicture;  // the picture while the quick mask veils it
  bool FRestoring = false;
  std::unique_ptr<qt::TransformFrame> FTransform;  // while the interactive transform goes on
  std::unique_ptr<qt::MagneticLasso> FMagnetic;
  std::unique_ptr<qt::QuickSelectBrush> FQuick;
  // The quick selection under way: the selection before its first stroke, and how it combines.
  bool FQuickActive = false;
  TStep FQuickBase;
  TSelectionMode FQuickMode = smReplace;
  bool FPreviewing = false;  // a transform shown: not a step yet
};

// The components as the form designer stores them.
extern const char* const kShowcaseForm;

}  // namespace glintrail::demo
