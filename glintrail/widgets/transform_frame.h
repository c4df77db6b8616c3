// The interactive transform of a selection: a frame with eight handles over the control that
// shows it, which the pointer drags to scale, move and turn the selection.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <QCursor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <memory>

#include "glintrail/components/uGLSelectionManager.h"
#include "glintrail/geometry/transform.h"

class QEvent;
class QWidget;

namespace glintrail::qt {

// A QTransform's affine part as the geometry layer takes it (the same order of terms).
inline TAffineMap AffineMapOf(const QTransform& t) {
  return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
}

// Begun on the manager's selection, it keeps that selection and carries it by a transform the
// pointer reshapes over `surface` (the widget showing the control, which the host hands every
// pointer and key event while the frame lives): a drag of a handle scales against the opposite
// one (Shift keeps the ratio, Alt scales about the middle), a drag inside moves, a drag outside
// turns about the middle (Shift in steps of 15 degrees), and the cursor says which. Each change
// is shown at once through `show`: while it goes on, only what the surface shows (and a pixel
// round), so that a move costs about the view, not the selection; applied, the whole of it.
// Enter or a double click applies it, Esc cancels it (the kept selection shown again); the host
// then drops the frame, which takes its drawing and cursor with it. A frame is drawn as dashes a
// device pixel thin, with handles of a fixed device size.
class GLINTRAIL_API TransformFrame {
 public:
  // Between the surface widget's logical positions and work coordinates.
  struct Mapping {
    std::function<QPointF(QPointF surfacePosition)> toWork;
    std::function<QPointF(QPointF workPosition)> toSurface;
  };
  // Shows the selection carried so far: a region the frame keeps ownership of, and a soft
  // selection's coverage (nullptr for a plain one).
  using Show = std::function<void(HRGN region, const TCoverage* coverage)>;
  enum class State { Going, Applied, Cancelled };

  // nullptr when the manager has no selection. What is carried is cut to `clip`.
  static std::unique_ptr<TransformFrame> Begin(const TSelectionManager& manager, QWidget& surface,
                                               Mapping mapping, const TRect& clip, Show show);
  ~TransformFrame();
  TransformFrame(const TransformFrame&) = delete;
  TransformFrame& operator=(const TransformFrame&) = delete;

  // A pointer or key event of the surface: true when the frame took it. Afterwards State() says
  // whether Enter, a double click or Esc ended the transform.
  bool Event(QEvent* event);
  State Current() const { return state_; }
  // Ends it as Enter does (the whole selection shown carried), or shows the kept selection again
  // as Esc does.
  void Apply();
  void Cancel();
  // The frame drawn anew where the selection now shows, and what came into view carried (after
  // a zoom, a scroll or a resize).
  void Refresh();
  // The transform so far, in work coordinates.
  const QTransform& Transform() const { return transform_; }
  // Sets it (the selection shown carried by it).
  void SetTransform(const QTransform& transform);

 private:
  TransformFrame(QWidget& surface, Mapping mapping, const TRect& clip, Show show);
  enum class Grip { Nowhere, Handle, Inside, Outside };
  // What the pointer is over at a surface position (the handle's number for a handle).
  Grip Over(QPointF surfacePosition, int& handle) const;
  QPointF HandleAt(int handle) const;  // on the surface
  void Drag(QPointF work, Qt::KeyboardModifiers keys);
  // Shows the selection carried: the part in view, or the whole.
  void ShowCarried(bool whole);
  // The work pixels the surface shows, a pixel round, within the clip.
  TRect InView() const;
  void Redraw();

  QPointer<QWidget> surface_;
  QPointer<QWidget> drawing_;  // the frame's drawing over the surface
  Mapping mapping_;
  TRect clip_;
  Show show_;
  gdi::UniqueRgn region_;
  std::unique_ptr<TCoverage> coverage_;
  QRectF box_;  // the kept selection's bounds, on pixel edges
  QTransform transform_;
  TRect shown_{};     // the part of the carried selection shown (the clip once it is whole)
  double angle_ = 0;  // the turn so far, for Shift's steps
  State state_ = State::Going;
  // The drag under way.
  Grip grip_ = Grip::Nowhere;
  int handle_ = -1;
  QTransform atPress_;
  double angleAtPress_ = 0;
  QPointF pressed_;
  QCursor turn_;  // what a drag outside does, drawn once
};

}  // namespace glintrail::qt
