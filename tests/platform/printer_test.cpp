// printer_test.cpp - the printed PostScript page: its frame, lines in dots,
// and text placed by the printer's own Helvetica.
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plot/svg_check.h"
#include "support/analysis_runner.h"
#include "support/drawing_support.h"

namespace {

TEST(Printer, PageInDots) {
  PrintedPage printer;
  const std::string path = temp_directory("qarto-printer") + "/page.ps";
  ASSERT_TRUE(printer.begin_page(1185, 846, 1));
  printer.set_window(0, 0, 140, 100);
  printer.set_line_style(1);
  printer.move_to(0, 0);
  printer.line_to(140, 100);
  printer.set_line_style(3);
  // 10 points at 150 dots per inch, in window units of 846 / 100 dots.
  const double dots = 10 * 150 / 72.0;
  EXPECT_NEAR(printer.text_height(), dots / 8.46, 1e-9);
  // Helvetica's digits are 0.556 of the size wide.
  EXPECT_NEAR(printer.text_width("10"), 2 * 0.556 * dots / (1185 / 140.0), 1e-9);
  // The baseline starts 0.35 of the text height, 7.29 dots, below the anchor's middle.
  printer.write_text(anchored("(a) \\ b", 70, 50, TextAnchor::MiddleLeft));
  ASSERT_TRUE(printer.end_page(path));
  const std::string page = read_file(path);
  EXPECT_EQ(page.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  // 1185 x 846 dots at 150 per inch are 568.8 x 406.08 points.
  EXPECT_NE(page.find("%%BoundingBox: 0 0 569 407\n"), std::string::npos);
  EXPECT_NE(page.find("% page of 1185 x 846 dots at 150 dots per inch\n"), std::string::npos);
  EXPECT_NE(page.find("[6.00 6.00] 0 setdash\n0.00 0.00 moveto\n1185.00 846.00 lineto\nstroke\n[] 0 setdash"),
            std::string::npos);
  EXPECT_NE(page.find("592.50 415.71 translate 0 0 moveto (\\(a\\) \\\\ b) show"), std::string::npos);
  EXPECT_NE(page.find("showpage\n%%EOF\n"), std::string::npos);

  EXPECT_FALSE(printer.begin_page(0, 0, 1));
  EXPECT_FALSE(printer.end_page(path + ".none"));
  EXPECT_FALSE(file_exists(path + ".none"));
}

// Where the text's baseline starts for each anchor.  "10" is 2 x 0.556 of
// the 20.833 dots of the font size long and 20.833 dots high; the window is
// 140 x 100 on 1185 x 846 dots.  The top lies 0.75 of the height above the
// baseline, the middle 0.35; upward text has its top to the left.  Sizes
// are window units, so a height laid across the page is 1185 / 140 dots a
// unit while it was measured at 8.46 dots a unit up the page.
TEST(Printer, PlacesTextByItsAnchor) {
  const double sx = 1185 / 140.0, sy = 8.46, size = 10 * 150 / 72.0;
  const double h = size / sy, w = 2 * 0.556 * size / sx;
  struct Case {
    TextAnchor anchor;
    bool upward;
    double x, y;  // window units
  } cases[] = {
      {TextAnchor::TopCentre, false, 70 - w / 2, 50 - 0.75 * h},
      {TextAnchor::MiddleLeft, false, 70, 50 - 0.35 * h},
      {TextAnchor::MiddleRight, false, 70 - w, 50 - 0.35 * h},
      {TextAnchor::TopCentre, true, 70 + 0.75 * h, 50 - w / 2},
      {TextAnchor::MiddleLeft, true, 70 + 0.35 * h, 50},
  };
  const std::string path = temp_directory("qarto-printer") + "/anchors.ps";
  for (const Case& c : cases) {
    PrintedPage printer;
    ASSERT_TRUE(printer.begin_page(1185, 846, 1));
    printer.set_window(0, 0, 140, 100);
    printer.set_colour(12);  // black on white whatever the colour
    EXPECT_TRUE(printer.select_font("t'none'h99"));
    printer.write_text(anchored("10", 70, 50, c.anchor, c.upward));
    ASSERT_TRUE(printer.end_page(path));
    const std::string page = read_file(path);
    const std::size_t at = page.find("gsave ");
    ASSERT_NE(at, std::string::npos);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(page.c_str() + at, "gsave %lf %lf translate", &x, &y), 2);
    // The page gives dots to two decimals.
    EXPECT_NEAR(x, c.x * sx, 0.0051) << static_cast<int>(c.anchor) << " " << c.upward;
    EXPECT_NEAR(y, c.y * sy, 0.0051) << static_cast<int>(c.anchor) << " " << c.upward;
    EXPECT_EQ(page.find(" 90 rotate") != std::string::npos, c.upward);
    EXPECT_EQ(page.find("setrgbcolor"), std::string::npos);
  }
}

}  // namespace
