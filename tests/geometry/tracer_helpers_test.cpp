/*
 * Checks the list operations that turn rectangle corners into linked outlines: finding a partner
 * corner, deleting, swapping, sorting a row and linking its corners. A link is an index into the
 * same list, so any operation that moves elements affects what the links mean. Deletion renumbers
 * them, whereas a swap carries them along unchanged.
 */
#include <gtest/gtest.h>

#include "support/printers.h"

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

TEST(TracerHelpersTest, PointInfoSetsEveryField) {
  EXPECT_EQ(PointInfo({3, 4}, cRB, 6, 17), (TPointInfo{{3, 4}, cRB, 6, 17}));
}

TEST(TracerHelpersTest, IndexInPointInfoFindsTheLowestPartnerAtThePoint) {
  const TPointsInfo list{PointInfo({1, 1}, cLT, 2, -1), PointInfo({5, 5}, cLB, 2, -1),
                         PointInfo({5, 5}, cRB, 2, -1), PointInfo({5, 5}, cLB, 2, -1),
                         PointInfo({7, 7}, cRB, 2, -1)};
  // A top corner looks for the bottom corner of the same side at the same point. Indices 1 and 3
  // both match here, and the lower wins.
  EXPECT_EQ(IndexInPointInfo(list, PointInfo({5, 5}, cLT, 0, 0)), 1);
  EXPECT_EQ(IndexInPointInfo(list, PointInfo({5, 5}, cRT, 0, 0)), 2);
  EXPECT_EQ(IndexInPointInfo(list, PointInfo({7, 7}, cRT, 0, 0)), 4);
  EXPECT_EQ(IndexInPointInfo(list, PointInfo({7, 7}, cLT, 0, 0)), -1);
  // A corner does not match its own kind: index 2 is a cRB at this point, yet the result is -1.
  EXPECT_EQ(IndexInPointInfo(list, PointInfo({5, 5}, cRB, 0, 0)), -1);
  EXPECT_EQ(IndexInPointInfo(list, PointInfo({5, 5}, cLB, 0, 0)), -1);
}

TEST(TracerHelpersTest, DeleteRenumbersOnlyLinksPastTheRemovedElement) {
  TPointsInfo list{PointInfo({0, 0}, cLT, 2, 3), PointInfo({1, 0}, cRT, 2, 1),
                   PointInfo({2, 0}, cRB, 2, -1), PointInfo({3, 0}, cLB, 2, 2)};
  // Links greater than 1 drop by one, so 3 becomes 2 and the last element's 2 becomes 1.
  DeletePointsInfoElement(list, 1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].NextIndex, 2);   // pointed past the gap
  EXPECT_EQ(list[1].NextIndex, -1);  // -1 stays
  EXPECT_EQ(list[2].NextIndex, 1);   // equal to the index: stays
  EXPECT_EQ(list[2].Point, (TPoint{3, 0}));
  // The 2 in list[0] equals the removed index, and only greater links are renumbered.
  DeletePointsInfoElement(list, 2);  // the last one: no link changes
  EXPECT_EQ(list[0].NextIndex, 2);
  // Indices outside the list leave it as it is.
  DeletePointsInfoElement(list, 5);
  DeletePointsInfoElement(list, -1);
  EXPECT_EQ(list.size(), 2u);
}

TEST(TracerHelpersTest, SwapExchangesAllFieldsAndIgnoresBadIndices) {
  TPointsInfo list{PointInfo({0, 0}, cLT, 6, 1), PointInfo({1, 0}, cRT, 2, 0)};
  SwapPointsInfoElements(list, 0, 1);
  EXPECT_EQ(list[0], PointInfo({1, 0}, cRT, 2, 0));
  EXPECT_EQ(list[1], PointInfo({0, 0}, cLT, 6, 1));
  // Index 2 equals the size, so nothing is swapped.
  SwapPointsInfoElements(list, 0, 2);
  EXPECT_EQ(list[0], PointInfo({1, 0}, cRT, 2, 0));
}

TEST(TracerHelpersTest, SortOrdersByXAndPutsRightCornersFirstOnATie) {
  // NextIndex serves here as a tag for the original position, so the sorted order can be read
  // back.
  TPointsInfo row{PointInfo({9, 0}, cRT, 0, 0), PointInfo({5, 0}, cLT, 0, 1),
                  PointInfo({2, 0}, cLT, 0, 2), PointInfo({5, 0}, cRB, 0, 3),
                  PointInfo({7, 0}, cLB, 0, 4), PointInfo({7, 0}, cRT, 0, 5)};
  SortHorzPointsInfo(row);
  std::vector<std::int32_t> order;
  for (const TPointInfo& p : row)
    order.push_back(p.NextIndex);
  // With right corners first on a tie, the row alternates left and right and pairs up as the edges
  // 2-5, 5-7 and 7-9.
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 3, 1, 5, 4, 0}));
  TPointsInfo empty;
  SortHorzPointsInfo(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(TracerHelpersTest, LinkHorzLinksATopEdgeAndMarksItsStart) {
  // the single rectangle (2, 3, 7, 9) after its corners were appended
  TPointsInfo list{PointInfo({2, 9}, cLB, 2, 1), PointInfo({2, 3}, cLT, 2, -1),
                   PointInfo({7, 3}, cRT, 2, 3), PointInfo({7, 9}, cRB, 2, -1)};
  // The top row goes first, so the start is already marked when the bottom row is linked.
  LinkHorzPointsInfo(list, 3);
  EXPECT_EQ(list[1], PointInfo({2, 3}, cLT, 6, 2));
  LinkHorzPointsInfo(list, 9);
  // This closes the loop 1, 2, 3, 0 and back to 1.
  EXPECT_EQ(list[3], PointInfo({7, 9}, cRB, 2, 0));  // bottom edge runs right to left
  EXPECT_EQ(list[0].PointType, 3);                   // it points at the start: last point
  LinkHorzPointsInfo(list, 5);                       // no corners on the row
  EXPECT_EQ(list[0].PointType, 3);
}

}  // namespace
}  // namespace glintrail
