// pixel_thinning_test.cpp - series of many points thinned on the screen's
// pixels: the threshold, the pixel of a window point, one mark per pixel,
// merged line points, and the marks draw_marks draws on either side of the
// threshold.
#include "plot/pixel_thinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/draw_surface.h"
#include "plot/plot_engine.h"
#include "plot/plot_kinds.h"

namespace {

// Pixel (column, row) of the 640 x 480 picture as the tests count it: the
// window's 140 x 100 units, y upward, onto the picture, y downward.
std::int64_t expected_pixel(int column, int row) { return (row + 1) * 642 + column + 1; }

TEST(PixelThinning, OnlyAboveTheThreshold) {
  EXPECT_FALSE(pixel_thinning(0).active);
  EXPECT_FALSE(pixel_thinning(20000).active);
  EXPECT_TRUE(pixel_thinning(20001).active);
}

TEST(PixelThinning, ThePixelOfAWindowPoint) {
  struct Case {
    double x, y;
    std::int64_t pixel;
  };
  // A pixel is 140/640 = 0.21875 units wide and 100/480 units high.
  const Case cases[] = {
      {0, 100, expected_pixel(0, 0)},             // the top left corner
      {0.21874, 100, expected_pixel(0, 0)},
      {0.21876, 100, expected_pixel(1, 0)},
      {139.999, 0.001, expected_pixel(639, 479)},  // the bottom right corner
      {70, 50, expected_pixel(320, 240)},
      {-5, 50, expected_pixel(-1, 240)},           // beyond the picture: its border
      {1e300, -1e300, expected_pixel(640, 480)},
      {140, 0, expected_pixel(640, 480)},
      {NAN, 50, -1},
      {70, INFINITY, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel_of(c.x, c.y), c.pixel) << c.x << " " << c.y;
}

TEST(PixelThinning, OneMarkForEachPixelAndNoLinePointTwiceInARow) {
  PixelThinning off = pixel_thinning(10);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(take_mark(off, 70, 50));
    EXPECT_TRUE(take_line_point(off, 70, 50));
  }
  PixelThinning on = pixel_thinning(20001);
  EXPECT_TRUE(take_mark(on, 70, 50));
  EXPECT_FALSE(take_mark(on, 70.1, 49.9));  // the same pixel
  EXPECT_TRUE(take_mark(on, 71, 50));
  EXPECT_FALSE(take_mark(on, 70, 50));      // marked for good
  EXPECT_TRUE(take_mark(on, NAN, 50));      // never thinned: draws nothing anyway
  EXPECT_TRUE(take_mark(on, NAN, 50));

  EXPECT_TRUE(take_line_point(on, 70, 50));
  EXPECT_FALSE(take_line_point(on, 70.1, 49.9));
  EXPECT_TRUE(take_line_point(on, 71, 50));
  EXPECT_TRUE(take_line_point(on, 70, 50));  // back again: a new point of the line
  EXPECT_TRUE(take_line_point(on, NAN, 0));
  EXPECT_TRUE(take_line_point(on, NAN, 0));
}

// Counts the lines drawn; an X mark is two.
struct LineCounter final : DrawSurface {
  int lines = 0;
  void set_window(double, double, double, double) override {}
  void move_to(double, double) override {}
  void line_to(double, double) override { ++lines; }
  void set_colour(int) override {}
  void set_line_style(int) override {}
  bool select_font(const std::string&) override { return true; }
  void write_text(const PlacedText&) override {}
};

TEST(PixelThinning, MarksOfASeriesOnEitherSideOfTheThreshold) {
  // Window coordinates equal the data values.
  const PlotFrame saved = plotFrame;
  plotFrame = PlotFrame{};
  plotFrame.xScale = plotFrame.yScale = 1;
  // Points on three pixels, each a little apart from the last.
  const double spots[][2] = {{10, 10}, {10.05, 9.9}, {50, 50}, {90, 20}};  // the first two share a pixel
  for (std::size_t count : {std::size_t{20000}, std::size_t{20001}}) {
    std::vector<double> xs, ys;
    for (std::size_t k = 0; k < count; ++k) {
      xs.push_back(spots[k % 4][0]);
      ys.push_back(spots[k % 4][1]);
    }
    LineCounter counter;
    draw_marks(counter, static_cast<int>(count), xs.data(), ys.data(), 0, 100);
    EXPECT_EQ(counter.lines, count == 20000 ? 2 * 20000 : 2 * 3) << count;
  }
  plotFrame = saved;
}

}  // namespace
