// plot_style_test.cpp - the two looks of the pictures: which one a value of
// QARTO_PLOT_STYLE names, and that the paper look's parts stay apart on
// white and in grey.
#include "platform/plot_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

TEST(PlotStyle, NamedByTheVariable) {
  const std::pair<const char*, const PlotStyle*> cases[] = {
      {"screen", &screen_style()}, {"SCREEN", &screen_style()}, {"Screen", &screen_style()},
      {"paper", &paper_style()},   {"", &paper_style()},        {nullptr, &paper_style()},
      {"scree", &paper_style()},   {"screens", &paper_style()}, {" screen", &paper_style()},
  };
  for (const auto& [value, style] : cases) {
    EXPECT_EQ(&plot_style_named(value), style) << (value != nullptr ? value : "(unset)");
  }
  EXPECT_EQ(std::string(paper_style().name), "paper");
  EXPECT_EQ(std::string(screen_style().name), "screen");
}

struct Rgb {
  double r, g, b;
};

Rgb rgb(const char* hex) {
  const long v = std::strtol(hex + 1, nullptr, 16);
  return {static_cast<double>((v >> 16) & 255), static_cast<double>((v >> 8) & 255), static_cast<double>(v & 255)};
}

// The grey a colour prints as (ITU-R BT.601 luma, 0 to 255).
double grey(const char* hex) {
  const Rgb c = rgb(hex);
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// The plots draw the observations in 9, the curve and the second series in
// 10, the residual and the reference line in 12, the axes in 3, the title in
// 7 and the grid in 8.
TEST(PlotStyle, PaperPartsStayApartInGrey) {
  const PlotStyle& paper = paper_style();
  EXPECT_EQ(std::string(paper.background), "#FFFFFF");
  EXPECT_EQ(std::string(paper.colours[3]), "#000000");
  EXPECT_EQ(std::string(paper.colours[7]), "#000000");
  EXPECT_EQ(std::string(paper.colours[15]), "#000000");
  // What is drawn together differs by at least 40 grey levels, and every
  // part but the grid is at least 90 levels darker than the paper.
  const int together[][2] = {{9, 10}, {9, 12}, {10, 12}};
  for (const auto& pair : together) {
    EXPECT_GE(std::fabs(grey(paper.colours[pair[0]]) - grey(paper.colours[pair[1]])), 40)
        << pair[0] << " and " << pair[1];
  }
  for (int c : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) EXPECT_LE(grey(paper.colours[c]), 255 - 90) << c;
  // Marks about 7 pixels across, curves about 2 pixels, residual lines solid.
  EXPECT_NEAR(2 * paper.markHalfWidth, 7, 0.5);
  EXPECT_NEAR(paper.lineWidths[10], 2, 0.25);
  EXPECT_FALSE(paper.keepsDashes[12]);
  EXPECT_TRUE(paper.keepsDashes[8]);
}

TEST(PlotStyle, ScreenIsTheStandardPalette) {
  const PlotStyle& screen = screen_style();
  // The 16 colours of the standard palette: levels 0, 0xAA and 0x55 added for the bright ones,
  // and brown where dark yellow would be.
  const char* expected[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
                              "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(std::string(screen.colours[c]), expected[c]) << c;
    EXPECT_EQ(screen.lineWidths[c], 1) << c;
    EXPECT_TRUE(screen.keepsDashes[c]) << c;
  }
  EXPECT_EQ(std::string(screen.background), "#000000");
  EXPECT_EQ(screen.markHalfWidth, 0);
}

}  // namespace
