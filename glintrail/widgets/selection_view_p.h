// The selection view's parts, shared by the units that make it: the picture, the history, the
// tools' pointer handling and the wiring.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTransform>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/platform/qt/qt_backend.h"
#include "glintrail/platform/qt/surface_view.h"
#include "glintrail/widgets/magnetic_lasso.h"
#include "glintrail/widgets/quick_select_brush.h"
#include "glintrail/widgets/selection_view.h"
#include "glintrail/widgets/transform_frame.h"

namespace glintrail::qt {
namespace detail {

// Between Qt's regions and the platform's.
QRegion ToQRegion(HRGN region);
gdi::UniqueRgn FromQRegion(const QRegion& region);

// The picture as the view shows it: a bitmap (the picture at its own size, or reduced) drawn
// `scale` surface pixels a bitmap pixel. Only what is repainted is drawn, so a zoomed-in picture
// needs no bitmap of its zoomed size.
class ScaledPicture : public vcl::TGraphicControl {
 public:
  using vcl::TGraphicControl::TGraphicControl;
  vcl::TBitmap& Picture() { return picture_; }
  void SetScale(std::int32_t scale) {
    scale_ = std::max(1, scale);
    SetBounds(Left(), Top(), picture_.Width() * scale_, picture_.Height() * scale_);
  }
  void PaintOn(gdi::HDC dc, TPoint origin) override {
    if (picture_.Handle() == nullptr) return;
    gdi::StretchBlt(dc, origin.X, origin.Y, picture_.Width() * scale_, picture_.Height() * scale_,
                    picture_.Canvas().Handle(), 0, 0, picture_.Width(), picture_.Height(),
                    gdi::SRCCOPY);
  }
  bool Opaque() const override { return picture_.Handle() != nullptr; }

 private:
  vcl::TBitmap picture_;
  std::int32_t scale_ = 1;
};

}  // namespace detail

// The selection as a history step keeps it: its region, and a soft selection's coverage (its
// tiles: a step costs about the selection's edge).
struct SelectionView::Snapshot {
  QRegion region;
  std::shared_ptr<const TCoverage> coverage;  // none for a plain selection
  bool operator==(const Snapshot& other) const {
    if (region != other.region) return false;
    if (!coverage || !other.coverage) return !coverage && !other.coverage;
    return *coverage == *other.coverage;
  }

  // Exactly as it was: a selection nudged past the picture's edge keeps what lies beyond.
  void RestoreIn(TSelectionManager& manager) const {
    gdi::UniqueRgn kept(detail::FromQRegion(region));
    manager.RestoreSelection(region.isEmpty() && !coverage ? nullptr : kept.get(), coverage.get());
  }
  static Snapshot Of(TSelectionManager& manager) {
    Snapshot s{detail::ToQRegion(manager.GetRegion()), {}};
    if (const TCoverage* c = manager.GetCoverage(); c != nullptr && c->Width() > 0)
      s.coverage = std::make_shared<const TCoverage>(*c);
    return s;
  }
};

struct SelectionView::Parts {
  std::shared_ptr<QtBackend> backend;  // when this view's kind installed it
  std::unique_ptr<vcl::TComponent> form;
  vcl::TScrollBox* box = nullptr;
  detail::ScaledPicture* picture = nullptr;
  TSelectionManager* manager = nullptr;
  TSelectionCreator* creator = nullptr;
  TSelectionControl* control = nullptr;
  ScrollBoxView* view = nullptr;
  QImage image;
  QString error;
  gdi::UniqueRgn atPress;  // the selection when a drag to move it began
  int zoom = 0;        // the host's zoom: (zoom + 1) squared logical pixels a picture pixel, or a
                       // logical pixel a (1 - zoom) squared block below 0
  int shownScale = 0;  // the scale last shown (Scale()), to notice a screen of another ratio
  bool wand = false;   // the magic wand is the tool (the creator then never starts)
  int tolerance = 32;
  bool contiguous = true;
  CombineMode combineMode = CombineMode::Replace;
  QString changeName;  // what the change under way is called in the history
  bool quickMask = false;
  QColor quickMaskColor{255, 0, 0, 128};
  bool outlineVisible = true;
  bool showing = false;  // the picture is being shown anew: the selection stays
  bool pointerOnPicture = false;
  QPoint lastScroll;

  // The magnetic lasso: whether it is the tool, and the tool (its costs kept while the picture
  // stays).
  bool magnetic = false;
  std::unique_ptr<MagneticLasso> lasso;

  // Quick selection: whether it is the tool, the brush, and the quick selection under way (the
  // selection before its first stroke, and how the object meets it).
  bool quickSelect = false;
  std::unique_ptr<QuickSelectBrush> brush;
  struct QuickSession {
    std::shared_ptr<const Snapshot> base;
    TSelectionMode mode = smReplace;
    bool active = false;
  } quickSession;
  bool quickStroke = false;  // the change under way is a quick selection stroke's
  QuickSelectBrush::Stroke QuickBegin(Qt::KeyboardModifiers keys);
  // Shows what the strokes found, combined with the selection before them.
  void QuickFound(const TQuickSelect& quick);

  // The interactive transform while it goes on.
  std::unique_ptr<TransformFrame> transforming;
  bool previewing = false;  // the transform is shown: no history step, no selectionChanged

  // The history: the selection after the last step, and the steps either way.
  struct Entry {
    std::shared_ptr<const Snapshot> before, after;
    QString name;
  };
  std::shared_ptr<const Snapshot> recorded = std::make_shared<Snapshot>();
  std::deque<Entry> undoSteps, redoSteps;
  int historyLimit = 100;
  QUndoStack* stack = nullptr;
  bool restoring = false;

  // The drag shapes: the keys at the press (how the shape combines), Shift pressed since the
  // press (equal sides), Alt held (the press point the centre), the fixed ratio and size.
  Qt::KeyboardModifiers pressKeys;
  bool constrain = false, fromCentre = false;
  QSizeF fixedRatio;
  QSize fixedSize;
  // The creator's drag rule: the shape and its points as these controls make them.
  TSelectionShapeType ShapeDrag(TSelectionShapeType shape, TPoint& start, TPoint& end) const;

  // Shift adds, Ctrl cuts, both intersect; without keys the view's mode.
  TSelectionMode ModeFor(Qt::KeyboardModifiers keys) const {
    const bool shift = keys & Qt::ShiftModifier, ctrl = keys & Qt::ControlModifier;
    if (shift && ctrl) return smIntersect;
    if (shift) return smAdd;
    if (ctrl) return smSubtract;
    return TSelectionMode(int(combineMode));
  }
  // The magnetic lasso's closed figure (picture coordinates), combined as the keys at its first
  // click say.
  void MagneticClosed(const std::vector<TPoint>& points, Qt::KeyboardModifiers keys);
  // A change made under a name for the history (the manager reports it).
  template <class Change>
  void Named(const QString& name, Change&& change) {
    changeName = name;
    change();
    changeName.clear();
  }
  // Where the picture's top-left corner lies on the surface: scrolling moves what the box
  // paints, not its children.
  QPointF Origin() const {
    return {double(picture->Left()) - box->ScrollPos(vcl::SB_HORZ),
            double(picture->Top()) - box->ScrollPos(vcl::SB_VERT)};
  }
  // Zoomed in (or at 1:1), a picture pixel is a whole block of device pixels: the whole part of
  // the device pixel ratio (at least 1) times (zoom + 1); the surface is in device pixels, so the
  // dashes are one device pixel wide. Zoomed out, the surface is in logical pixels (a whole
  // block of device pixels each) and each shows a (1 - zoom) squared block of the picture,
  // reduced smoothly. Scale() > 0 is surface pixels a picture pixel, < 0 picture pixels a
  // surface pixel (negated).
  int Scale() const {
    if (zoom < 0) return zoom - 1;
    const double ratio = view != nullptr ? view->devicePixelRatioF() : 1.0;
    return std::max(1, int(std::floor(ratio + 1e-6))) * (zoom + 1);
  }
  // Surface pixels a picture pixel, as a number.
  double PerPicturePixel() const {
    const int s = Scale();
    return s > 0 ? double(s) : 1.0 / double(-s);
  }
  void ShowPicture();
  // The dashes crawl while the view is shown, its outline is visible and no quick mask hides
  // them.
  void Crawl(bool shown) { manager->Animate = shown && outlineVisible && !quickMask; }
  // The picture with the quick mask's veil.
  QImage Veiled() const;
  // How much of each picture pixel is selected.
  QImage Mask() const;
};

}  // namespace glintrail::qt
