// The tools that read the picture: the magic wand selects the pixels of a colour like the
// clicked one's; the magnetic lasso's figure follows its edges; quick selection grows strokes to
// the object's edges.
#include "glintrail/geometry/coverage.h"
#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {

// Selects the pixels like the clicked one, by the tolerance and contiguous settings as they stand
// at the click, and combines them by the keys held. A click outside the picture changes nothing.
void SelectionView::WandClick(QPoint pixel, Qt::KeyboardModifiers keys) {
  Parts& p = *parts_;
  const QImage& image = p.image;
  if (!QRect(QPoint(0, 0), image.size()).contains(pixel)) return;
  // The row step goes over in pixels, so the bytes of a line are divided by the 4 bytes of a
  // pixel.
  gdi::UniqueRgn region(RegionFromColor(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                        image.width(), image.height(), image.bytesPerLine() / 4,
                                        {pixel.x(), pixel.y()}, p.tolerance, p.contiguous));
  p.Named(tr("Magic Wand"), [&] { p.manager->LoadRegionWith(region.get(), p.ModeFor(keys)); });
}

// Receives the lasso's closed figure in work coordinates. With Antialias on it is loaded as
// coverage, with soft edges; otherwise as a region of whole pixels. Both ways keep it inside the
// picture.
void SelectionView::Parts::MagneticClosed(const std::vector<TPoint>& points,
                                          Qt::KeyboardModifiers keys) {
  Parts& p = *this;
  const TRect clip{0, 0, p.image.width(), p.image.height()};
  p.Named(SelectionView::tr("Magnetic Lasso"), [&] {
    if (p.creator->Antialias) {
      p.manager->LoadCoverage(PolygonCoverage(points, clip), p.ModeFor(keys));
      return;
    }
    // The winding rule keeps an area filled where the figure goes round it twice in the same
    // direction; the even-odd rule would leave a hole there.
    gdi::UniqueRgn region(gdi::CreatePolygonRgn(points.data(), int(points.size()), gdi::WINDING));
    gdi::UniqueRgn picture(gdi::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
    // The figure may reach past the picture, since its points follow the pointer, so the region is
    // cut to the picture before it is combined.
    gdi::CombineRgn(region.get(), region.get(), picture.get(), gdi::RGN_AND);
    p.manager->LoadRegionWith(region.get(), p.ModeFor(keys));
  });
}

// The first stroke opens a session: it keeps the selection as it was and the mode, and tells the
// brush to start afresh. Later strokes leave both alone and say just whether they mark object or
// background. In a session opened with smSubtract, a subtracting stroke marks object and any other
// marks background.
QuickSelectBrush::Stroke SelectionView::Parts::QuickBegin(Qt::KeyboardModifiers keys) {
  const TSelectionMode mode = ModeFor(keys);
  if (!quickSession.active) {
    quickSession = {std::make_shared<const Snapshot>(Snapshot::Of(*manager)), mode, true};
    return {true, true};
  }
  return {QuickSelectBrush::MarksObject(quickSession.mode == smSubtract, mode == smSubtract),
          false};
}

void SelectionView::Parts::QuickFound(const TQuickSelect& quick) {
  // Shown as it goes, without a history step: the stroke's end makes the one step.
  previewing = true;
  // Each result is combined with the selection from before the session, not with the last preview;
  // otherwise an area shown once would stay after the strokes had given it up. Replace needs no
  // base, as the new result takes the place of everything.
  if (quickSession.mode != smReplace) quickSession.base->RestoreIn(*manager);
  manager->LoadQuickSelectionWith(quick, quickSession.mode, creator->Antialias);
  previewing = false;
  if (quickMask) ShowPicture();
}

int SelectionView::brushSize() const {
  return parts_->brush->BrushSize();
}

void SelectionView::setBrushSize(int pixels) {
  const int was = parts_->brush->BrushSize();
  parts_->brush->SetBrushSize(pixels);
  // The brush clamps the size, so the outcome is read back: asking for 2000 when it is already
  // 1000 sends no signal.
  if (parts_->brush->BrushSize() != was) emit brushSizeChanged(parts_->brush->BrushSize());
}

int SelectionView::tolerance() const {
  return parts_->tolerance;
}

void SelectionView::setTolerance(int tolerance) {
  tolerance = std::clamp(tolerance, 0, 255);
  // The value is clamped before the comparison, so 300 over a current 255 counts as no change.
  if (std::exchange(parts_->tolerance, tolerance) != tolerance) emit toleranceChanged(tolerance);
}

bool SelectionView::contiguous() const {
  return parts_->contiguous;
}

void SelectionView::setContiguous(bool contiguous) {
  if (std::exchange(parts_->contiguous, contiguous) != contiguous)
    emit contiguousChanged(contiguous);
}

}  // namespace glintrail::qt
