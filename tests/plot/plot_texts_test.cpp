// plot_texts_test.cpp - what the frame and the title give the surface they
// are drawn on: each text with the corner our estimate of its size puts it
// at, and the anchor a surface that measures text places it by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recording_surface.h"
#include "plot/plot_engine.h"
#include "base/plot_request.h"

namespace {

void expect_text(const PlacedText& t, const std::string& text, bool upward, double cornerX, double cornerY,
                 double anchorX, double anchorY, TextAnchor anchor) {
  EXPECT_EQ(t.text, text);
  EXPECT_EQ(t.upward, upward) << text;
  EXPECT_NEAR(t.cornerX, cornerX, 1e-9) << text;
  EXPECT_NEAR(t.cornerY, cornerY, 1e-9) << text;
  EXPECT_NEAR(t.anchorX, anchorX, 1e-9) << text;
  EXPECT_NEAR(t.anchorY, anchorY, 1e-9) << text;
  EXPECT_EQ(t.anchor, anchor) << text;
}

PlotRequest scatter_request(const char* yLabel) {
  PlotRequest r;
  r.title = "T";
  r.xLabel = "x";
  r.yLabel = yLabel;
  return r;
}

// The frame of x and y in [0, 10] with a title and axis titles, centred:
// left 25.375, bottom 21, x ticks 0 to 10 by 2 every 20 units, y ticks 0 to
// 12 by 4, label area 9.875 (TH = 25/6, CW = 1.75).
TEST(PlotTexts, FrameTextsCarryCornerAndAnchor) {
  const double left = 25.375, bottom = 21, th = 25.0 / 6, cw = 1.75;
  struct Case {
    const char* yLabel;
    bool upward;
    double cornerY;
    TextAnchor anchor;
  } cases[] = {
      // One letter stands at the middle of the axis, its top 0.4 TH above it.
      {"y", false, 51 + 0.4 * th, TextAnchor::MiddleLeft},
      // A longer title runs upward, centred by 0.35 CW a character.
      {"Dose", true, 51 - 0.35 * 4 * cw, TextAnchor::TopCentre},
  };
  for (const Case& c : cases) {
    const PlotRequest request = scatter_request(c.yLabel);
    plotFrame = PlotFrame{};
    layout_scatter_axes(request, 0, 10, 0, 10);
    RecordingSurface surface;
    draw_frame(surface, request);
    ASSERT_EQ(surface.texts.size(), 12u);
    // Tick labels: the corner 0.3 CW right of centring by CW a character,
    // 2.4 below the axis; anchored at the middle of their top on the tick.
    const char* xLabels[] = {"0", "2", "4", "6", "8", "10"};
    for (int k = 0; k < 6; ++k) {
      const double xk = left + 20 * k;
      const double width = (k == 5 ? 2 : 1) * cw;
      expect_text(surface.texts[static_cast<std::size_t>(k)], xLabels[k], false, xk + 0.3 * cw - width / 2,
                  bottom - 2.4, xk, bottom - 2.4, TextAnchor::TopCentre);
    }
    // The axis title a line lower, centred by 0.4 CW a character.
    expect_text(surface.texts[6], "x", false, left + 50 - 0.4 * cw, bottom - 2.4 - th, left + 50, bottom - 2.4 - th,
                TextAnchor::TopCentre);
    // Vertical tick labels end 2.4 left of the axis, their top 0.3 TH above the tick.
    const char* yLabels[] = {"0", "4", "8", "12"};
    for (int k = 0; k < 4; ++k) {
      const double yk = bottom + 20 * k;
      const double width = (k == 3 ? 2 : 1) * cw;
      expect_text(surface.texts[static_cast<std::size_t>(7 + k)], yLabels[k], false, left - 2.4 - width,
                  yk + 0.3 * th, left - 2.4, yk, TextAnchor::MiddleRight);
    }
    expect_text(surface.texts[11], c.yLabel, c.upward, left - 9.875, c.cornerY, left - 9.875, 51, c.anchor);
  }
}

// The frame of the test above runs from 25.375 to 125.375: the title is
// centred on 75.375, not on the window's 70, and cut to what fits between
// that middle and the nearer edge of the window.
TEST(PlotTexts, TitleIsCentredOnTheFrame) {
  const PlotRequest request = scatter_request("y");
  plotFrame = PlotFrame{};
  layout_scatter_axes(request, 0, 10, 0, 10);
  centre_frame(request);
  RecordingSurface surface;
  draw_title(surface, request, "Hello");
  ASSERT_EQ(surface.texts.size(), 1u);
  // Five characters of 2.275 units centred on 75.375; the top half a line down.
  const double top = 100 - 0.5 * 25.0 / 6, centre = 75.375;
  expect_text(surface.texts[0], "Hello", false, centre - 5 * 2.275 / 2, top, centre, top, TextAnchor::TopCentre);
  const std::vector<std::string> expected = {"font t'helv'22w12b", "colour 7", "style 3", "text Hello"};
  EXPECT_EQ(surface.operations, expected);
  // 2 * (140 - 75.375) / 2.275 = 56.8: 56 characters are kept of 70.
  RecordingSurface cut;
  draw_title(cut, request, std::string(70, 'T'));
  ASSERT_EQ(cut.texts.size(), 1u);
  EXPECT_EQ(cut.texts[0].text, std::string(56, 'T'));
}

// A surface that cannot show the axis typeface gets no axes at all, only
// the grid, which has no text.
TEST(PlotTexts, NoAxesWithoutTheAxisTypeface) {
  PlotRequest request = scatter_request("y");
  request.grid = true;
  plotFrame = PlotFrame{};
  layout_scatter_axes(request, 0, 10, 0, 10);
  RecordingSurface surface;
  surface.fontsAvailable = false;
  draw_frame(surface, request);
  // The grid: colour and style, then 3 x 4 + 1 horizontal and 5 x 4 + 1
  // vertical lines of a move and a line each.
  ASSERT_EQ(surface.operations.size(), 2 + 2 * (13 + 21) + 2u);
  EXPECT_EQ(surface.operations[0], "colour 8");
  EXPECT_EQ(surface.operations[1], "style 1");
  EXPECT_EQ(surface.operations[surface.operations.size() - 2], "font t'helv'h12w8b");
  EXPECT_EQ(surface.operations.back(), "font t'helv'h12w8b");
  EXPECT_TRUE(surface.texts.empty());
}

}  // namespace
