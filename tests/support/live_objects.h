// A fixture that fails a test which leaves drawing objects alive.
#pragma once

#include <gtest/gtest.h>

#include "glintrail/platform/gdi/object.h"

namespace glintrail::testing {

class LiveObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = gdi::LiveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(gdi::LiveObjectCount(), before_) << "drawing objects leaked";
  }

 private:
  std::int64_t before_ = 0;
};

}  // namespace glintrail::testing
