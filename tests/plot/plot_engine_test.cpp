// plot_engine_test.cpp - axis scales, tick formats, the title cut, the names
// of the plot files and the frame numbers of both layouts.
#include "plot/plot_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/plot_request.h"

namespace {

void expect_close(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::fmax(1.0, std::fabs(expected))) << what;
}

struct ScaleCase {
  double lo, hi, length;
  double minimum, maximum, step;
  int intervals, minor;
};

// Worked out by hand from the scale rules: n = floor(length / 20), p the
// power of ten below (hi - lo) / n, the first multiplier whose n steps from
// floor(lo / step) * step reach hi, then the fewest steps that do.
TEST(NiceScale, ChoosesSimpleSteps) {
  const ScaleCase cases[] = {
      {0, 10, 80, 0, 12, 3, 4, 3},                 // multipliers 1 and 2 fall short in 4 steps, 3 does not
      {5, 5, 80, 4.8, 6.0, 0.3, 4, 3},             // hi becomes 6; [4.8, 6] covers [5, 6]
      {0, 1, 77.16666666666667, 0, 1.2, 0.4, 3, 4},
      {-23.4, 21.9, 77.16666666666667, -30, 30, 30, 2, 3},
      {1, 10, 122.25, 0, 10, 2, 5, 4},
      {0.001, 0.0047, 60, 0, 0.006, 0.002, 3, 4},
      {-1e6, 3e6, 100, -1e6, 3e6, 1e6, 4, 5},
      {100, 200, 104, 100, 200, 20, 5, 4},
      {2, 8, 120.125, 2, 8, 1, 6, 5},
      {-0.25, -0.05, 40, -0.4, 0, 0.2, 2, 4},
      {-1, 1, 77.16666666666667, -1, 1, 1, 2, 5},  // the residual plot with no observation in its domain
      {0, 700, 60, 0, 900, 300, 3, 3},             // p = 100, multiplier 3
      {0, 0.55, 60, 0, 0.6, 0.2, 3, 4},
  };
  for (const ScaleCase& c : cases) {
    const std::string what = "nice_scale(" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + ", " +
                             std::to_string(c.length) + ")";
    const AxisScale axis = nice_scale(c.lo, c.hi, c.length);
    expect_close(axis.minimum, c.minimum, what + " minimum");
    expect_close(axis.maximum, c.maximum, what + " maximum");
    expect_close(axis.step, c.step, what + " step");
    expect_close(axis.scale, 20 / c.step, what + " scale");
    EXPECT_EQ(axis.intervals, c.intervals) << what;
    EXPECT_EQ(axis.minor, c.minor) << what;
  }
}

// Bounds no data should give still make an axis of finite numbers.
TEST(NiceScale, SurvivesBoundsWithoutAScale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bounds[][2] = {{nan, 1}, {0, nan}, {-inf, inf}, {-1e308, 1e308}, {1e20, 1e20},
                              {5e-324, 1e-323}, {-1.7e308, -1.7e308}, {1, 1 + 1e-15}};
  for (const auto& b : bounds) {
    const AxisScale axis = nice_scale(b[0], b[1], 80);
    EXPECT_TRUE(std::isfinite(axis.minimum) && std::isfinite(axis.maximum) && std::isfinite(axis.scale))
        << b[0] << " " << b[1];
    EXPECT_GT(axis.step, 0) << b[0] << " " << b[1];
    EXPECT_GE(axis.intervals, 1);
    EXPECT_LE(axis.intervals, 4);
  }
}

struct FormatCase {
  std::vector<double> values;
  const char* format;
  int characters;
  std::vector<std::string> labels;
};

TEST(TickFormat, SharesOneFormatPerAxis) {
  const FormatCase cases[] = {
      {{0, 0.5, 1, 1.5}, "%3.1lf", 3, {"0.0", "0.5", "1.0", "1.5"}},
      {{0, 2e6, 4e6}, "%7.0lE", 7, {" 0E+000", " 2E+006", " 4E+006"}},
      // 1e-17 is below a ten-thousandth of the span and is written as 0.
      {{1e-17, 1, 2, 3}, "%1.0lf", 1, {"0", "1", "2", "3"}},
      {{-0.2, -0.1, 5.551115123125783e-17, 0.1}, "%4.1lf", 4, {"-0.2", "-0.1", " 0.0", " 0.1"}},
      {{-30, 0, 30}, "%3.0lf", 3, {"-30", "  0", " 30"}},
      {{-0.3, -0.15, 0, 0.15}, "%5.2lf", 5, {"-0.30", "-0.15", " 0.00", " 0.15"}},
      {{0, 2e-5, 4e-5}, "%7.0lE", 7, {" 0E+000", " 2E-005", " 4E-005"}},
      {{1.25e6, 2.5e6, 3.75e6}, "%9.2lE", 9, {"1.25E+006", "2.50E+006", "3.75E+006"}},
      // A span wider than the largest double: every label still shows its value.
      {{-1.5e308, 0, 1.5e308}, "%9.1lE", 9, {"-1.5E+308", " 0.0E+000", " 1.5E+308"}},
  };
  for (const FormatCase& c : cases) {
    const TickFormat format = tick_format(c.values.data(), static_cast<int>(c.values.size()));
    EXPECT_EQ(format.format, c.format);
    expect_close(format.width, c.characters * CW, c.format);
    for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(tick_label(format, c.values[k]), c.labels[k]);
  }
}

TEST(Title, IsCutToTheWindow) {
  // A title character is taken as 2.275 units wide: 61 of them fit in 140.
  const std::pair<std::size_t, std::size_t> cases[] = {{70, 61}, {62, 61}, {61, 61}, {10, 10}, {0, 0}, {99, 61}};
  for (const auto& [given, kept] : cases) {
    const std::string text(given, 'T');
    EXPECT_EQ(cut_title(text), std::string(kept, 'T')) << given;
  }
  // Centred elsewhere, twice the distance to the nearer edge is what fits:
  // 2 * 60 / 2.275 = 52.7, 2 * 40 / 2.275 = 35.2, 2 * 70 / 2.275 = 61.5.
  const struct {
    double centre;
    std::size_t kept;
  } centred[] = {{80, 52}, {60, 52}, {100, 35}, {70, 61}, {0, 0}, {140, 0}};
  for (const auto& c : centred) EXPECT_EQ(cut_title(std::string(99, 'T'), c.centre).size(), c.kept) << c.centre;
}

TEST(PlotFiles, AreNamedAfterTheListing) {
  struct Case {
    const char* listing;
    int number;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"test.lst", 1, "svg", "test-1.svg"},
      {"runs/fit.out.lst", 12, "svg", "runs/fit.out-12.svg"},
      {"dir.d/listing", 2, "ps", "dir.d/listing-2.ps"},
      {"./a.b/c.d", 3, "svg", "./a.b/c-3.svg"},
      {"plain", 1, "ps", "plain-1.ps"},
  };
  for (const Case& c : cases) EXPECT_EQ(plot_file_name(c.listing, c.number, c.extension), c.expected);
}

struct FrameNumbers {
  double left, right, bottom, top, labelArea;
  double xMin, xMax, xStep;
  int xIntervals, xMinor;
  double yMin, yMax, yStep;
  int yIntervals, yMinor;
  double centredLeft, centredBottom;
};

void expect_frame(const FrameNumbers& e, const std::string& what) {
  const PlotFrame& f = plotFrame;
  expect_close(f.left, e.left, what + " left");
  expect_close(f.right, e.right, what + " right");
  expect_close(f.bottom, e.bottom, what + " bottom");
  expect_close(f.top, e.top, what + " top");
  expect_close(f.labelArea, e.labelArea, what + " labelArea");
  expect_close(f.xMin, e.xMin, what + " xMin");
  expect_close(f.xMax, e.xMax, what + " xMax");
  expect_close(f.xStep, e.xStep, what + " xStep");
  expect_close(f.xScale, 20 / e.xStep, what + " xScale");
  EXPECT_EQ(f.xIntervals, e.xIntervals) << what;
  EXPECT_EQ(f.xMinor, e.xMinor) << what;
  expect_close(f.yMin, e.yMin, what + " yMin");
  expect_close(f.yMax, e.yMax, what + " yMax");
  expect_close(f.yStep, e.yStep, what + " yStep");
  expect_close(f.yScale, 20 / e.yStep, what + " yScale");
  EXPECT_EQ(f.yIntervals, e.yIntervals) << what;
  EXPECT_EQ(f.yMinor, e.yMinor) << what;
}

PlotRequest labelled(const char* title, const char* xLabel, const char* yLabel) {
  PlotRequest r;
  r.title = title;
  r.xLabel = xLabel;
  r.yLabel = yLabel;
  return r;
}

// The numbers follow the layout rules step by step (TH = 25/6, CW = 1.75).
TEST(Layout, ScatterFrameNumbers) {
  struct Case {
    PlotRequest request;
    double xLo, xHi, yLo, yHi;
    FrameNumbers frame;
  } cases[] = {
      // bottom = 1.2 TH + 2 + 1.3 TH; top limit = 100 - 2.5 TH; y [0, 12] by 4; labels "%2.0lf":
      // labelArea = 2 CW + 2 + 2.5 CW; left = labelArea + CW / 2; x on 140 - 4 CW - left.
      {labelled("T", "x", "y"), 0, 10, 0, 10,
       {10.75, 110.75, 12.416666666666668, 72.41666666666667, 9.875, 0, 10, 2, 5, 4, 0, 12, 4, 3, 4, 25.375,
        21.000000000000004}},
      // No title or axis titles: bottom = 1.2 TH + 2, top limit = 100 - TH / 2, labels "%4.1lf";
      // x from floor(-1 / 0.4) * 0.4 = -1.2 in 6 steps.
      {labelled("", "", ""), -1, 1, -1, 1,
       {9.875, 129.875, 7.0, 87.0, 9.0, -1.2, 1.2, 0.4, 6, 4, -1, 1, 0.5, 4, 5, 14.9375, 12.458333333333336}},
      // NOTITLE and NOXLABEL leave no room for what they switch off.
      {[] {
         PlotRequest r = labelled("Hidden", "hidden", "y");
         r.noTitle = true;
         r.noXLabel = true;
         return r;
       }(),
       0, 10, 0, 10,
       {10.75, 110.75, 7.0, 87.0, 9.875, 0, 10, 2, 5, 4, 0, 12, 3, 4, 3, 25.375, 12.458333333333336}},
  };
  for (const Case& c : cases) {
    plotFrame = PlotFrame{};
    layout_scatter_axes(c.request, c.xLo, c.xHi, c.yLo, c.yHi);
    expect_frame(c.frame, "scatter " + c.request.title);
    centre_frame(c.request);
    expect_close(plotFrame.left, c.frame.centredLeft, "centred left");
    expect_close(plotFrame.right, c.frame.centredLeft + 20 * c.frame.xIntervals, "centred right");
    expect_close(plotFrame.bottom, c.frame.centredBottom, "centred bottom");
    expect_close(plotFrame.top, c.frame.centredBottom + 20 * c.frame.yIntervals, "centred top");
    EXPECT_EQ(plotFrame.xAxisY, plotFrame.bottom);
    EXPECT_EQ(plotFrame.yAxisX, plotFrame.left);
  }
}

TEST(Layout, FunctionFrameNumbers) {
  // Points with x outside [1, 10] take no part in the vertical range: it is
  // [90, 230], drawn from 80 to 240 in steps of 40; labels "%3.0lf" give
  // labelArea = 3 CW + 2.4.
  const double xs[] = {1, 5, 10, 20, 0.5};
  const double ys[] = {90, 230, 100, 1000, -50};
  PlotRequest plain = labelled("", "", "");
  layout_function_axes(plain, 5, xs, ys, 1, 10, nullptr, nullptr);
  expect_frame({8.525, 108.525, 7.0, 87.0, 7.65, 0, 10, 2, 5, 4, 80, 240, 40, 4, 4, 0, 0}, "function");
  centre_frame(plain);
  expect_close(plotFrame.left, 24.2625, "centred left");
  expect_close(plotFrame.bottom, 12.458333333333336, "centred bottom");

  // No point inside the horizontal range: the vertical axis runs from -1 to 1.
  PlotRequest titled = labelled("Plot of Residuals", "x", "Residual");
  layout_function_axes(titled, 0, nullptr, nullptr, 100, 200, nullptr, nullptr);
  expect_frame({11.15, 111.15, 12.416666666666668, 52.41666666666667, 10.275, 100, 200, 20, 5, 4, -1, 1, 1, 2, 5, 0, 0},
               "empty residual plot");
  centre_frame(titled);
  expect_close(plotFrame.left, 25.575, "centred left");
  expect_close(plotFrame.bottom, 31.000000000000004, "centred bottom");
}

TEST(Layout, WindowTransform) {
  plotFrame = PlotFrame{};
  plotFrame.left = 20, plotFrame.bottom = 10, plotFrame.xMin = -2, plotFrame.xScale = 5;
  plotFrame.yMin = 100, plotFrame.yScale = 0.25;
  EXPECT_DOUBLE_EQ(window_x(-2), 20);
  EXPECT_DOUBLE_EQ(window_x(2), 40);
  EXPECT_DOUBLE_EQ(window_y(100), 10);
  EXPECT_DOUBLE_EQ(window_y(180), 30);
}

}  // namespace
