// device_window_test.cpp - window coordinates on a device: the mapping both
// ways up, windows that cannot be used, and the line being drawn.
#include "platform/device_window.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(DeviceWindow, MapsTheWindowOntoTheArea) {
  // Window 140 x 100: on 640 x 480 pixels a unit is 640 / 140 wide and 4.8
  // high, counted down from the top; on 1185 x 846 dots 1185 / 140 and 8.46,
  // counted up.
  struct Case {
    double width, height;
    bool yDown;
    double x, y;
    double deviceX, deviceY;
  } cases[] = {
      {640, 480, true, 70, 50, 320, 240},      {640, 480, true, 0, 0, 0, 480},
      {640, 480, true, 140, 100, 640, 0},      {640, 480, true, 35, 12.5, 160, 420},
      {1185, 846, false, 70, 50, 592.5, 423},  {1185, 846, false, 0, 0, 0, 0},
      {1185, 846, false, 140, 100, 1185, 846}, {1185, 846, false, 28, 75, 237, 634.5},
  };
  for (const Case& c : cases) {
    DeviceWindow window = device_window(c.width, c.height, c.yDown);
    ASSERT_TRUE(set_device_window(window, 0, 0, 140, 100));
    const ClipPoint p = to_device(window, c.x, c.y);
    EXPECT_NEAR(p.x, c.deviceX, 1e-9) << c.width << " " << c.x << " " << c.y;
    EXPECT_NEAR(p.y, c.deviceY, 1e-9) << c.width << " " << c.x << " " << c.y;
  }
  // Before a window is set, window coordinates are the device's own units.
  for (bool yDown : {true, false}) {
    const ClipPoint p = to_device(device_window(640, 480, yDown), 10, 20);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
  }
  // A window need not start at 0, and may run right to left.
  DeviceWindow shifted = device_window(100, 50, false);
  ASSERT_TRUE(set_device_window(shifted, 10, -5, -10, 5));
  const ClipPoint p = to_device(shifted, 5, 0);
  EXPECT_NEAR(p.x, 25, 1e-12);
  EXPECT_NEAR(p.y, 25, 1e-12);
}

TEST(DeviceWindow, KeepsTheOldWindowForOneItCannotUse) {
  const double windows[][4] = {{0, 0, 0, 100},    {0, 0, 140, 0},     {kNan, 0, 140, 100},
                               {kInf, 0, 140, 100}, {-kInf, 0, 0, 100}, {0, kNan, 140, 100},
                               {0, 0, 140, kNan}, {0, 0, 1e-320, 100}};
  for (const auto& w : windows) {
    DeviceWindow window = device_window(640, 480, true);
    ASSERT_TRUE(set_device_window(window, 0, 0, 140, 100));
    EXPECT_FALSE(set_device_window(window, w[0], w[1], w[2], w[3])) << w[0] << " " << w[1] << " " << w[2];
    const ClipPoint p = to_device(window, 70, 50);
    EXPECT_NEAR(p.x, 320, 1e-9);
    EXPECT_NEAR(p.y, 240, 1e-9);
  }
}

TEST(DeviceWindow, TextNearTheAreaOnly) {
  const DeviceWindow window = device_window(640, 480, true);
  EXPECT_TRUE(near_area(window, {6400, -4800}));
  EXPECT_TRUE(near_area(window, {-100, 300}));
  EXPECT_FALSE(near_area(window, {6400.5, 0}));
  EXPECT_FALSE(near_area(window, {0, -4801}));
  EXPECT_FALSE(near_area(window, {kNan, 0}));
}

// On a 10 x 10 area with a window of the same size, upward.
TEST(DeviceWindow, LinesJoinUntilCutOrBroken) {
  DeviceWindow window = device_window(10, 10, false);
  ClipPoint from, to;
  bool joins = true;
  window.x = 1, window.y = 1;
  ASSERT_TRUE(window_line_to(window, 2, 2, from, to, joins));
  EXPECT_FALSE(joins);  // nothing drawn before it
  EXPECT_EQ(from.x, 1);
  EXPECT_EQ(to.x, 2);
  ASSERT_TRUE(window_line_to(window, 3, 3, from, to, joins));
  EXPECT_TRUE(joins);
  // Cut where it leaves the area at x = 10: the next segment starts afresh.
  ASSERT_TRUE(window_line_to(window, 17, 3, from, to, joins));
  EXPECT_TRUE(joins);
  EXPECT_NEAR(to.x, 10, 1e-12);
  EXPECT_NEAR(to.y, 3, 1e-12);
  EXPECT_FALSE(window.lineOpen);
  ASSERT_TRUE(window_line_to(window, 5, 3, from, to, joins));
  EXPECT_FALSE(joins);
  EXPECT_NEAR(from.x, 10, 1e-12);
  EXPECT_EQ(window.x, 5);
  // Segments that show nothing leave the line drawn last as it was: one
  // that starts where that line ended still joins it.
  ASSERT_TRUE(window_line_to(window, 6, 6, from, to, joins));
  EXPECT_FALSE(window_line_to(window, kNan, 6, from, to, joins));
  EXPECT_FALSE(window_line_to(window, 6, 6, from, to, joins));
  window.x = 20, window.y = 20;
  EXPECT_FALSE(window_line_to(window, 30, 20, from, to, joins));
  window.x = 6, window.y = 6;
  ASSERT_TRUE(window_line_to(window, 7, 7, from, to, joins));
  EXPECT_TRUE(joins);
  // Starting elsewhere, or after the line was ended, does not join.
  window.x = 7.5;
  ASSERT_TRUE(window_line_to(window, 8, 8, from, to, joins));
  EXPECT_FALSE(joins);
  end_line(window);
  ASSERT_TRUE(window_line_to(window, 9, 9, from, to, joins));
  EXPECT_FALSE(joins);
}

}  // namespace
