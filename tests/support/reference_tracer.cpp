/*
 * Turns a region into outline figures using corners linked by list index. Rectangles first add
 * their corners with the vertical links; a pass over every row then joins corners along the
 * horizontals; last, each corner still marked PT_MOVETO starts a walk along the links. The walk
 * rewrites point types as it goes, so the passes cannot be reordered.
 */
#include "support/reference_tracer.h"

namespace glintrail::testing {
namespace {

std::int32_t Size(const TPointsInfo& list) {
  return std::int32_t(list.size());
}

// Links run up the left side (bottom to top) and down the right side (top to bottom). The -1 links
// are left open for the horizontal pass.
void AddRectangle(TPointsInfo& list, const TRect& r) {
  list.push_back(PointInfo({0, 0}, cLT, 0, 0));  // E, a new zeroed element
  const std::int32_t k = IndexInPointInfo(list, PointInfo({r.Left, r.Top}, cLT, 0, -1));
  const bool continuesLeft = k != -1;
  if (continuesLeft) {
    list.back().NextIndex = list[k].NextIndex;
    DeletePointsInfoElement(list, k);
  } else {
    // With E at index 4 the size is 5, which is where the top-left corner pushed below lands.
    list.back().NextIndex = Size(list);  // E's own index plus one
  }
  list.back().Point = {r.Left, r.Bottom};
  list.back().Corner = cLB;
  list.back().PointType = PT_LINETO;
  if (!continuesLeft) list.push_back(PointInfo({r.Left, r.Top}, cLT, PT_LINETO, -1));
  const std::int32_t m = IndexInPointInfo(list, PointInfo({r.Right, r.Top}, cRT, 0, -1));
  if (m != -1) {
    for (TPointInfo& info : list) {
      if (info.NextIndex == m) {
        // Size is read before the delete, while the bottom-right corner lands one lower, so this
        // relies on the delete shifting down links beyond m.
        info.NextIndex = Size(list);
        break;
      }
    }
    DeletePointsInfoElement(list, m);
  } else {
    list.push_back(PointInfo({r.Right, r.Top}, cRT, PT_LINETO, Size(list) + 1));
  }
  list.push_back(PointInfo({r.Right, r.Bottom}, cRB, PT_LINETO, -1));
}

void Emit(TPointsInfo& list, std::int32_t s, TPath& result) {
  std::int32_t idx = s;
  for (;;) {
    bool last = false;
    const std::int32_t next = list[idx].NextIndex;
    // Checked before next is used as an index.
    if (next < 0 || next >= Size(list)) {  // a broken loop: stop here and let the caller see it
      result.Points.push_back(list[idx].Point);
      result.Types.push_back(0xFF);
      return;
    }
    if (list[idx].PointType & PT_CLOSEFIGURE) {
      // Type 0 marks the start corner already emitted, so the figure is complete; any other
      // successor means the close flag is premature and is dropped.
      if (list[next].PointType == 0)
        last = true;
      else
        list[idx].PointType = PT_LINETO;
    }
    result.Points.push_back(list[idx].Point);
    result.Types.push_back(list[idx].PointType);
    if (list[idx].PointType == PT_MOVETO) {
      if (idx == s) {
        list[idx].PointType = 0;
      } else {
        // Demoting a second start met on the way keeps the caller's scan from tracing the same
        // loop again.
        list[idx].PointType = PT_LINETO;
        result.Types.back() = PT_LINETO;
      }
    }
    if (last) return;
    idx = next;
  }
}

}  // namespace

TPath ReferenceRegionToTPath(HRGN region, bool reduce) {
  if (reduce && region != nullptr) {
    HRGN copy = TransformRegion(region, 0, {-1, -1});
    // The copy becomes the pixels of region it did not cover, and the next call removes those,
    // leaving the overlap. The caller's own region is changed.
    gdi::CombineRgn(copy, region, copy, gdi::RGN_DIFF);
    gdi::CombineRgn(region, region, copy, gdi::RGN_DIFF);
    gdi::DeleteObject(copy);
  }
  TRegion data;
  ExtractRegionData(region, data);
  TPath result;
  if (data.Rects.empty()) return result;
  TPointsInfo list;
  for (const TRect& r : data.Rects)
    AddRectangle(list, r);
  // The bound is inclusive because bottom corners lie on y = Bounds.Bottom.
  for (std::int32_t y = data.Bounds.Top; y <= data.Bounds.Bottom; ++y)
    LinkHorzPointsInfo(list, y);
  for (std::int32_t s = 0; s < Size(list); ++s)
    if (list[s].PointType == PT_MOVETO) Emit(list, s, result);
  return result;
}

}  // namespace glintrail::testing
