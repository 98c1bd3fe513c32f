/*
 * Rendering empty markup on the fixed device still gives one line's height.
 */
#include "engine/engine.h"
#include "platform/fixed/fixed_device.h"
#include <gtest/gtest.h>
using namespace vesket;
TEST(Smoke, EmptyText) {
  TFixedDevice d;
  TCanvas c(d);
  auto r = Render(c, "", Rect(0, 0, 100, 100));
  EXPECT_EQ(r.ExtentY, 13);
}
