// The magic wand: a click selects the pixels of a colour like the clicked one's.
#include "glintrail/widgets/selection_view_p.h"

namespace glintrail::qt {

void SelectionView::WandClick(QPoint pixel, Qt::KeyboardModifiers keys) {
  Parts& p = *parts_;
  const QImage& image = p.image;
  // A click off the picture changes nothing; in an image 10 wide, x runs from 0 to 9.
  if (!QRect(QPoint(0, 0), image.size()).contains(pixel)) return;
  // The row stride is passed in 32-bit pixels, not bytes, hence the division by 4.
  gdi::UniqueRgn region(RegionFromColor(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                                        image.width(), image.height(), image.bytesPerLine() / 4,
                                        {pixel.x(), pixel.y()}, p.tolerance, p.contiguous));
  p.Named(tr("Magic Wand"), [&] { p.manager->LoadRegionWith(region.get(), p.ModeFor(keys)); });
}

int SelectionView::tolerance() const {
  return parts_->tolerance;
}

void SelectionView::setTolerance(int tolerance) {
  // Clamped before the comparison: at 255, a call with 300 stores 255 again and emits nothing. The
  // new value is stored before the signal, so a slot reading tolerance() sees it.
  tolerance = std::clamp(tolerance, 0, 255);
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
