// The magnetic lasso over the widget that shows a picture: a figure whose sides follow the
// picture's edges from anchor to anchor.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <QPointer>
#include <QRect>
#include <Qt>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/segmentation/live_wire.h"
#include "glintrail/widgets/transform_frame.h"

class QEvent;
class QPainter;
class QTimer;
class QWidget;

namespace glintrail::qt {

// Takes the pointer and keys of `surface` (the host hands it every such event while the tool is
// chosen): a click sets the first anchor, and the path of least cost along the edges (TLiveWire)
// follows the pointer from the last anchor; a click sets another anchor there (the path to it
// is fixed), and where the live path has stayed put for a while an anchor comes by itself
// (TPathCooling); Backspace takes back the last anchor (the first with it: the figure is
// dropped), a double click, Enter or a click on the first anchor closes the figure along the
// live path back to the start, Esc drops it. The closed figure goes to `close`, its points in
// work coordinates, with the keys held at its first click (how the host combines it). The
// figure is drawn over the surface as black dashes on white a device pixel thin, its anchors as
// small squares. While the pointer rests, the search from the last anchor goes on ahead in
// slices of about a millisecond (up to kAhead pixels), so that the next moves find their paths.
class GLINTRAIL_API MagneticLasso {
 public:
  using Mapping = TransformFrame::Mapping;
  // The search settles at most this many pixels ahead of the pointer, kSlice at a time.
  static constexpr std::size_t kAhead = 2'000'000, kSlice = 20'000;
  using Close = std::function<void(const std::vector<TPoint>& points, Qt::KeyboardModifiers keys)>;

  MagneticLasso(QWidget& surface, Mapping mapping, Close close);
  ~MagneticLasso();
  MagneticLasso(const MagneticLasso&) = delete;
  MagneticLasso& operator=(const MagneticLasso&) = delete;

  // The picture the paths follow (32-bit pixels 0xAARRGGBB, rows `stride` pixels apart), its top
  // left pixel at `origin` in work coordinates. Read where paths go, not copied: it must stay
  // as it is until the next SetPicture (nullptr: none, clicks do nothing). Drops a figure.
  void SetPicture(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                  std::ptrdiff_t stride, TPoint origin);
  // A pointer or key event of the surface: true when the tool took it.
  bool Event(QEvent* event);
  // Whether a figure is under way; drops it (as Esc does).
  bool Drawing() const { return figure_ != nullptr; }
  void Drop();
  // The figure drawn anew where the picture now shows (after a zoom, a scroll or a resize).
  void Refresh();

 private:
  struct Figure;
  TPoint PixelAt(QPointF surfacePosition) const;  // the picture pixel under it
  void Start(TPoint pixel, Qt::KeyboardModifiers keys);
  void Anchor(std::size_t alongLive);
  void Follow(TPoint pixel);
  QRect LiveBounds() const;  // the live path's, on the surface
  void TakeBack();
  void Finish();
  void Paint(QPainter& painter) const;

  // One slice of the search ahead, and the next one asked for while there is more to do.
  void GoAhead();

  QPointer<QWidget> surface_;
  std::unique_ptr<QTimer> ahead_;
  Mapping mapping_;
  Close close_;
  std::unique_ptr<TLiveWire> wire_;
  TPoint origin_{};
  std::unique_ptr<Figure> figure_;
};

}  // namespace glintrail::qt
