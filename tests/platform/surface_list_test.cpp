// surface_list_test.cpp - one drawing surface for several: every operation
// reaches each of them in turn, and what they draw is what each would draw
// alone.
#include "platform/surface_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/printer.h"
#include "platform/recording_surface.h"
#include "plot/svg_check.h"
#include "support/analysis_runner.h"
#include "support/drawing_support.h"

namespace {

const std::string kShare = std::string(QARTO_FIXTURES) + "/../../share";

TEST(SurfaceList, HandsEveryOperationToEachInTurn) {
  RecordingSurface first, second;
  SurfaceList list;
  list.add(first);
  list.add(second);
  PlacedText text;
  text.text = "label";
  list.set_window(0, 0, 140, 100);
  list.set_colour(9);
  list.set_line_style(1);
  list.move_to(1.5, 2);
  list.line_to(3, 4.25);
  EXPECT_TRUE(list.select_font("t'helv'h12"));
  list.write_text(text);
  // A surface without marks of its own draws a mark as lines.
  list.draw_mark(MarkShape::Cross, 10, 20, 0.5, 0.25);
  const std::vector<std::string> expected = {
      "window 0 0 140 100", "colour 9",      "style 1",   "move 1.5 2",    "line 3 4.25",  "font t'helv'h12",
      "text label",         "move 9.5 20.25", "line 10.5 19.75", "move 10.5 20.25", "line 9.5 19.75"};
  EXPECT_EQ(first.operations, expected);
  EXPECT_EQ(second.operations, expected);

  list.clear();
  list.line_to(5, 5);
  EXPECT_EQ(first.operations.size(), expected.size());
}

TEST(SurfaceList, SelectsAFontOnlyWhenEverySurfaceCanShowIt) {
  const std::pair<bool, bool> cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& [firstCan, secondCan] : cases) {
    RecordingSurface first, second;
    first.fontsAvailable = firstCan;
    second.fontsAvailable = secondCan;
    SurfaceList list;
    list.add(first);
    list.add(second);
    EXPECT_EQ(list.select_font("t'x'"), firstCan && secondCan);
    // Each is asked, whatever the one before it said.
    EXPECT_EQ(first.operations.size(), 1u);
    EXPECT_EQ(second.operations.size(), 1u);
  }
  EXPECT_TRUE(SurfaceList().select_font("t'x'"));
}

// The same drawing on the screen and a printed page, once through a list and
// once on each alone: the files are the same to the byte, in either look.
TEST(SurfaceList, DrawsWhatEachDrawsAlone) {
  auto draw = [](DrawSurface& surface) {
    surface.set_window(0, 0, 140, 100);
    surface.set_colour(8);
    surface.set_line_style(1);
    surface.move_to(10, 10);
    surface.line_to(130, 10);
    surface.line_to(130, 200);  // cut at the top edge
    surface.line_to(20, 50);    // starts at the edge again
    surface.set_line_style(3);
    surface.set_colour(10);
    surface.move_to(-5, 50);
    surface.line_to(70, 60);
    surface.line_to(70, 1e300);
    surface.set_colour(9);
    surface.draw_mark(MarkShape::Triangle, 50, 50, 0.4, 5.0 / 9);
    surface.draw_mark(MarkShape::Cross, 139.9, 50, 0.4, 5.0 / 9);
    ASSERT_TRUE(surface.select_font("t'helv'h12w8b"));
    PlacedText text;
    text.text = "Dose (mg)";
    text.cornerX = 40, text.cornerY = 20;
    text.anchorX = 45, text.anchorY = 18;
    text.anchor = TextAnchor::TopCentre;
    surface.write_text(text);
    text.upward = true;
    text.anchor = TextAnchor::MiddleRight;
    surface.write_text(text);
  };
  const std::string directory = temp_directory("qarto-surfaces");
  for (const PlotStyle* look : {&paper_style(), &screen_style()}) {
    std::string pictures[2], pages[2];
    for (int together = 0; together < 2; ++together) {
      GraphicsScreen screen;
      screen.set_style(*look);
      ASSERT_GT(screen.load_fonts(kShare + "/QARTO.FON"), 0);
      PrintedPage page;
      screen.begin_page();
      ASSERT_TRUE(page.begin_page(900, 642, 2));
      if (together == 1) {
        SurfaceList list;
        list.add(screen);
        list.add(page);
        draw(list);
      } else {
        draw(screen);
        draw(page);
      }
      ASSERT_TRUE(screen.end_page(directory + "/plot.svg"));
      ASSERT_TRUE(page.end_page(directory + "/plot.ps"));
      pictures[together] = read_file(directory + "/plot.svg");
      pages[together] = read_file(directory + "/plot.ps");
    }
    EXPECT_EQ(pictures[0], pictures[1]) << look->name;
    EXPECT_EQ(pages[0], pages[1]) << look->name;
    // Both drew something: the dashed grid-coloured line, the marks and the texts.
    EXPECT_NE(pictures[0].find("stroke=\"" + std::string(look->colours[8]) + "\""), std::string::npos);
    EXPECT_NE(pictures[0].find("stroke-dasharray"), std::string::npos);
    const bool paper = look == &paper_style();
    const double a = paper ? PAPER_MARK_HALF : PLOT_MARK_HALF_WIDTH;
    const double b = paper ? PAPER_MARK_HALF : PLOT_MARK_HALF_HEIGHT;
    EXPECT_EQ(triangle_marks(read_svg(pictures[0]), look->colours[9], a, b).size(), 1u) << look->name;
    EXPECT_NE(pictures[0].find(">Dose (mg)</text>"), std::string::npos);
    EXPECT_NE(pages[0].find("(Dose \\(mg\\)) show"), std::string::npos);
  }
}

}  // namespace
