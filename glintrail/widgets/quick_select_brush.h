// Quick selection over the widget that shows a picture: a round brush whose strokes mark the
// object (or the background), the object found again as they go.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <Qt>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/segmentation/quick_select.h"
#include "glintrail/widgets/transform_frame.h"

class QEvent;
class QPainter;
class QTimer;
class QWidget;

namespace glintrail::qt {
namespace detail {
class Overlay;
}

// Takes the pointer of `surface` (the host hands it every such event while the tool is chosen).
// A drag paints a stroke of a round brush, brushSize picture pixels across: at its press the
// host says how the stroke counts (`begin`, with the keys held: whether it marks the object or
// the background, and whether it starts afresh, forgetting earlier strokes), and the object the
// strokes now give (TQuickSelect) goes to `found` as the stroke goes: after each part of the
// drag while finding it took at most kLiveBudgetMs (else only at the end), and at the release,
// marked done. Each time the whole stroke so far is added to the strokes before it, so the end
// is the same however the drag came in parts. The brush is drawn under the pointer as a circle,
// black dashes on white a device pixel thin.
class GLINTRAIL_API QuickSelectBrush {
 public:
  using Mapping = TransformFrame::Mapping;
  struct Stroke {
    bool object = true;  // marks the object; false: the background
    bool fresh = false;  // the strokes so far are forgotten first
  };
  using Begin = std::function<Stroke(Qt::KeyboardModifiers keys)>;
  // The rule for a later stroke of a quick selection: it marks more object unless it cuts
  // (Ctrl, or a Subtract mode), when it marks background; where the quick selection itself cuts
  // the object out (its first stroke did), the other way round.
  static bool MarksObject(bool quickSelectionCuts, bool strokeCuts) {
    return quickSelectionCuts == strokeCuts;
  }
  using Found = std::function<void(const TQuickSelect& quick, bool done)>;
  // Parts of a drag are shown as they come only while each takes no longer than this.
  static constexpr double kLiveBudgetMs = 16;
  static constexpr int kLeastBrush = 1, kMostBrush = 1000;

  QuickSelectBrush(QWidget& surface, Mapping mapping, Begin begin, Found found);
  ~QuickSelectBrush();
  QuickSelectBrush(const QuickSelectBrush&) = delete;
  QuickSelectBrush& operator=(const QuickSelectBrush&) = delete;

  // The picture (32-bit pixels 0xAARRGGBB, rows `stride` pixels apart), its top left pixel at
  // `origin` in work coordinates; read, not copied: it must stay as it is until the next
  // SetPicture (nullptr: none, strokes do nothing). Forgets the strokes.
  void SetPicture(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                  std::ptrdiff_t stride, TPoint origin);
  // The brush's diameter in picture pixels (kLeastBrush to kMostBrush; 20 at first).
  int BrushSize() const { return brushSize_; }
  void SetBrushSize(int pixels);
  // A pointer event of the surface: true when the tool took it.
  bool Event(QEvent* event);
  // Whether a stroke is under way.
  bool Painting() const { return painting_; }
  // Ends a stroke under way as a release would, and hides the brush (the tool is put away).
  void Drop();
  // The brush drawn anew where the picture now shows (after a zoom, a scroll or a resize).
  void Refresh();

 private:
  TPoint PixelAt(QPointF surfacePosition) const;
  void Press(TPoint pixel, Qt::KeyboardModifiers keys);
  // Finds the object with the stroke as painted so far, and hands it on.
  void Apply(bool done);
  void ShowBrush(QPointF surfacePosition, bool shown);
  QRectF BrushOnSurface() const;
  void Paint(QPainter& painter) const;

  QPointer<QWidget> surface_;
  Mapping mapping_;
  Begin begin_;
  Found found_;
  std::unique_ptr<TQuickSelect> quick_;
  TPoint origin_{};
  int brushSize_ = 20;
  bool painting_ = false;
  TBrushStroke stroke_;                   // painted so far
  std::unique_ptr<TQuickSelect> before_;  // the strokes before it
  double lastApplyMs_ = 0;                // how long the last one took
  bool timeNextPart_ = true;
  bool partsApplied_ = false;  // whether quick_ holds a part of this stroke              // whether
                               // the next part's time counts
  std::unique_ptr<QTimer> apply_;  // a zero timer: parts applied only when no input waits
  QPointer<detail::Overlay> drawing_;
  QPointF pointer_;  // on the surface
  bool pointerShown_ = false;
};

}  // namespace glintrail::qt
