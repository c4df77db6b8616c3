// The corner-list helpers of the outline tracing algorithm, exactly as that algorithm states
// them. The tracer itself keeps its corners in its own, faster form (outline_tracer.cpp).
#include <utility>

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

// How the horizontal edge between two neighbouring corners of a row is linked.
struct Pairing {
  bool links;
  bool forward;  // element j points at element j + 1; otherwise j + 1 points at j
  bool start;    // element j starts a figure
};

constexpr Pairing kNo{false, false, false};
constexpr Pairing kFwd{true, true, false};
constexpr Pairing kFwdStart{true, true, true};
constexpr Pairing kBack{true, false, false};
constexpr Pairing kBackStart{true, false, true};

// Indexed [corner of element j][corner of element j + 1], in the order cLT, cRT, cRB, cLB.
constexpr Pairing kPairing[4][4] = {
    {kNo, kFwdStart, kFwd, kFwd},
    {kBackStart, kNo, kBack, kNo},
    {kNo, kFwd, kNo, kFwd},
    {kBack, kNo, kBack, kFwd},
};

bool ValidIndex(const TPointsInfo& list, std::int32_t i) {
  return i >= 0 && std::size_t(i) < list.size();
}

bool SwapsOnTie(TCorner first, TCorner second) {
  return (first == cLT && second == cRB) || (first == cLB && second == cRT);
}

}  // namespace

TPointInfo PointInfo(TPoint p, TCorner corner, std::uint8_t type, std::int32_t nextIndex) {
  return {p, corner, type, nextIndex};
}

std::int32_t IndexInPointInfo(const TPointsInfo& list, const TPointInfo& probe) {
  TCorner partner;
  if (probe.Corner == cLT)
    partner = cLB;
  else if (probe.Corner == cRT)
    partner = cRB;
  else
    return -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Corner == partner && list[i].Point == probe.Point) return std::int32_t(i);
  return -1;
}

void DeletePointsInfoElement(TPointsInfo& list, std::int32_t index) {
  if (!ValidIndex(list, index)) return;
  if (std::size_t(index) == list.size() - 1) {
    list.pop_back();
    return;
  }
  list.erase(list.begin() + index);
  for (TPointInfo& info : list)
    if (info.NextIndex > index) --info.NextIndex;
}

void SwapPointsInfoElements(TPointsInfo& list, std::int32_t a, std::int32_t b) {
  if (ValidIndex(list, a) && ValidIndex(list, b)) std::swap(list[a], list[b]);
}

void SortHorzPointsInfo(TPointsInfo& list) {
  if (list.empty()) return;
  const auto last = std::int32_t(list.size()) - 1;
  std::int32_t i = 0;
  while (i < last) {
    const std::int32_t x = list[i].Point.X;
    bool restart = false;
    for (std::int32_t j = i + 1; j <= last && !restart; ++j) {
      if (list[j].Point.X < x) {
        SwapPointsInfoElements(list, i, j);
        restart = true;
      } else if (list[j].Point.X == x) {
        SwapPointsInfoElements(list, i + 1, j);
        if (SwapsOnTie(list[i].Corner, list[i + 1].Corner)) SwapPointsInfoElements(list, i, i + 1);
      }
    }
    if (!restart) ++i;
  }
}

void LinkHorzPointsInfo(TPointsInfo& list, std::int32_t y) {
  TPointsInfo row;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Point.Y == y)
      row.push_back(PointInfo(list[i].Point, list[i].Corner, 0, std::int32_t(i)));
  SortHorzPointsInfo(row);
  for (std::size_t j = 0; j < row.size(); ++j) {
    TPointInfo& corner = list[row[j].NextIndex];
    if (j % 2 == 0 && j + 1 < row.size()) {
      const Pairing pair = kPairing[row[j].Corner][row[j + 1].Corner];
      if (pair.links) {
        corner.PointType = pair.start ? PT_MOVETO : PT_LINETO;
        if (pair.forward)
          corner.NextIndex = row[j + 1].NextIndex;
        else
          list[row[j + 1].NextIndex].NextIndex = row[j].NextIndex;
      }
    }
    if (ValidIndex(list, corner.NextIndex) && list[corner.NextIndex].PointType == PT_MOVETO)
      corner.PointType |= PT_CLOSEFIGURE;
  }
}

}  // namespace glintrail
