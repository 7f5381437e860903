// graphics_test.cpp - the graphics screen as SVG pictures, the font file
// and font option texts, and the printed PostScript page.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/printer.h"
#include "plot/svg_check.h"
#include "support/analysis_runner.h"

namespace {

const std::string kShare = std::string(QARTO_FIXTURES) + "/../../share";

std::string temp_directory() {
  char pattern[] = "/tmp/qarto-graphics-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  return made != nullptr ? made : "/tmp";
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A typeface of size 1, baseline 0.75 and advance 0.5, height 10 by default.
const std::string kTestFont =
    "QARTO.FON 1\n# a test typeface\nplain | 10 | 1 | 0.75 | 0.5 | sans-serif\n"
    "broken | 10 | x | 0.75 | 0.5 | serif\n"
    "two words | 8 | 1 | 0.75 | 0.5 | serif\n";

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_reset();
    directory = temp_directory();
  }
  void TearDown() override { graphics_reset(); }
  // Draws with `draw` on a fresh 140 x 100 window and reads the picture back.
  SvgPicture picture(void (*draw)(), std::string* text = nullptr) {
    const std::string path = directory + "/picture.svg";
    graphics_mode_on(path);
    graphics_set_window(0, 0, 140, 100);
    draw();
    EXPECT_TRUE(graphics_mode_off());
    const std::string svg = read_file(path);
    std::string why;
    EXPECT_TRUE(well_formed_xml(svg, &why)) << why;
    if (text != nullptr) *text = svg;
    return read_svg(svg);
  }
  std::string directory;
};

TEST_F(Graphics, FontFileDefinesTypefaces) {
  // Every line of the shipped file with five '|' outside a comment is a typeface.
  std::ifstream in(kShare + "/QARTO.FON");
  std::string line;
  int typefaces = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#' && std::count(line.begin(), line.end(), '|') == 5) ++typefaces;
  }
  EXPECT_GT(typefaces, 0);
  EXPECT_EQ(graphics_load_fonts(kShare + "/QARTO.FON"), typefaces);
  EXPECT_GE(graphics_select_font("t'helv'22w12b"), 0);
  EXPECT_GE(graphics_select_font("t'helv'h12w8b"), 0);

  write_file(directory + "/test.fon", kTestFont);
  write_file(directory + "/plain.txt", "plain | 10 | 1 | 0.75 | 0.5 | sans-serif\n");
  const std::pair<std::string, int> files[] = {
      {directory + "/test.fon", 2},    // the broken line is left out
      {directory + "/plain.txt", 0},   // no first line
      {directory + "/missing.fon", -1},
  };
  for (const auto& [path, count] : files) EXPECT_EQ(graphics_load_fonts(path), count) << path;
  EXPECT_LE(graphics_load_fonts(directory), 0);
}

TEST_F(Graphics, FontOptionTexts) {
  ASSERT_EQ(graphics_load_fonts(kShare + "/QARTO.FON") > 0, true);
  write_file(directory + "/test.fon", kTestFont);
  ASSERT_EQ(graphics_load_fonts(directory + "/test.fon"), 2);
  const std::pair<const char*, bool> options[] = {
      {"t'helv'22w12b", true}, {"t'helv'h12w8b", true}, {"T'HELV'h12", true}, {"t'two words'", true},
      {"vt'helv'n3h12pw8b", true},  // other letters and their digits are ignored
      {"t'courier'", true},         {"t'none'h12", false}, {"h12w8b", false}, {"t'helv", false},
      {"t'helv'h999", false},       {"t'broken'", false},  {"", false},
  };
  for (const auto& [option, known] : options) EXPECT_EQ(graphics_select_font(option) >= 0, known) << option;
}

// Size 1, advance 0.5: "t'plain'20w15" is 20 pixels high, stretched by 15 / (0.5 * 20).
TEST_F(Graphics, TextSizesFollowTheOptionText) {
  write_file(directory + "/test.fon", kTestFont);
  ASSERT_EQ(graphics_load_fonts(directory + "/test.fon"), 2);
  std::string svg;
  SvgPicture p = picture(
      [] {
        graphics_select_font("t'plain'20w15");
        graphics_move_to(70, 50);
        graphics_write_text("A");
        graphics_select_font("t'plain'h12");
        graphics_write_text("B");
        graphics_select_font("t'plain'");
        graphics_write_text("  C");
        graphics_set_text_upward(true);
        graphics_write_text("  D");
      },
      &svg);
  ASSERT_EQ(p.texts.size(), 4u);
  EXPECT_NE(svg.find("font-size=\"20.00\""), std::string::npos);
  EXPECT_NE(svg.find("scale(1.5000 1)"), std::string::npos);
  EXPECT_NE(svg.find("font-size=\"12.00\""), std::string::npos);
  EXPECT_NE(svg.find("font-size=\"10.00\""), std::string::npos);
  // The top left corner at (70, 50): pixel (320, 240); blanks are kept.
  for (const SvgText& t : p.texts) {
    EXPECT_NEAR(t.x, 320, 0.01);
    EXPECT_NEAR(t.y, 240, 0.01);
  }
  EXPECT_FALSE(p.texts[2].upward);
  EXPECT_TRUE(p.texts[3].upward);
  EXPECT_EQ(p.texts[2].text, "  C");
  EXPECT_NE(svg.find("xml:space=\"preserve\">  D</text>"), std::string::npos);
}

TEST_F(Graphics, LinesInWindowCoordinates) {
  SvgPicture p = picture([] {
    graphics_set_colour(9);
    graphics_move_to(0, 0);
    graphics_line_to(70, 50);
    graphics_line_to(140, 100);  // continues the same line
    graphics_move_to(0, 100);
    graphics_set_line_style(1);
    graphics_line_to(140, 0);
    graphics_set_line_style(3);
    graphics_set_colour(12);
    // A point that is not finite breaks the line; the next one starts afresh.
    graphics_move_to(10, 10);
    graphics_line_to(20, 10);
    graphics_line_to(std::numeric_limits<double>::quiet_NaN(), 10);
    graphics_line_to(30, 10);
    graphics_line_to(40, 10);
    // Huge coordinates are cut at the picture's edge.
    graphics_move_to(70, 50);
    graphics_line_to(1e300, 50);
    // Coordinates beyond any scale draw at most what lies inside the picture.
    graphics_move_to(-1e300, -1e300);
    graphics_line_to(1e300, 1e300);
    graphics_move_to(-1e308, 50);
    graphics_line_to(1e308, 50);
  });
  EXPECT_EQ(p.width, "640");
  EXPECT_EQ(p.height, "480");
  EXPECT_EQ(p.background, "#000000");
  ASSERT_GE(p.lines.size(), 5u);
  for (const SvgLine& line : p.lines) {
    for (const SvgPoint& point : line.points) {
      EXPECT_TRUE(point.x >= 0 && point.x <= 640 && point.y >= 0 && point.y <= 480) << point.x << " " << point.y;
    }
  }
  const SvgLine& first = p.lines[0];
  ASSERT_EQ(first.points.size(), 3u);
  EXPECT_EQ(first.stroke, "#5555FF");
  EXPECT_NEAR(first.points[0].x, 0, 0.01);
  EXPECT_NEAR(first.points[0].y, 480, 0.01);
  EXPECT_NEAR(first.points[1].x, 320, 0.01);
  EXPECT_NEAR(first.points[1].y, 240, 0.01);
  EXPECT_NEAR(first.points[2].x, 640, 0.01);
  EXPECT_NEAR(first.points[2].y, 0, 0.01);
  EXPECT_FALSE(first.dashed);
  EXPECT_TRUE(p.lines[1].dashed);
  EXPECT_EQ(p.lines[2].stroke, "#FF5555");
  EXPECT_EQ(p.lines[2].points.size(), 2u);  // (10, 10) to (20, 10)
  EXPECT_EQ(p.lines[3].points.size(), 2u);  // (30, 10) to (40, 10)
  EXPECT_NEAR(p.lines[3].points[0].x, 30 * 640 / 140.0, 0.01);
  const SvgLine& cut = p.lines[4];
  EXPECT_NEAR(cut.points[1].x, 640, 0.01);
  EXPECT_NEAR(cut.points[1].y, 240, 0.01);
}

TEST_F(Graphics, AnyTextGivesAWellFormedPicture) {
  ASSERT_GT(graphics_load_fonts(kShare + "/QARTO.FON"), 0);
  SvgPicture p = picture([] {
    graphics_select_font("t'helv'h12w8b");
    graphics_move_to(10, 50);
    graphics_write_text("a < b & c > \"d\" 'e'");
    graphics_write_text(std::string("bytes \xff\xfe\xc3( \xed\xa0\x80 \x01\x7f end"));
    graphics_write_text("caf\xc3\xa9");
  });
  ASSERT_EQ(p.texts.size(), 3u);
  EXPECT_EQ(p.texts[0].text, "a < b & c > \"d\" 'e'");
  EXPECT_EQ(p.texts[2].text, "caf\xc3\xa9");
}

TEST_F(Graphics, UnwritablePicture) {
  graphics_mode_on(directory + "/no/such/directory/picture.svg");
  graphics_set_window(0, 0, 140, 100);
  graphics_move_to(0, 0);
  graphics_line_to(1, 1);
  EXPECT_FALSE(graphics_mode_off());
  EXPECT_TRUE(graphics_mode_off());  // nothing left to write
}

TEST(Printer, PageInDots) {
  printer_reset();
  const std::string path = temp_directory() + "/page.ps";
  ASSERT_TRUE(printer_begin_page(1185, 846, 1));
  printer_set_window(0, 140, 0, 100);
  printer_line_style(1);
  printer_move_to(0, 0);
  printer_line_to(140, 100);
  printer_line_style(3);
  // 10 points at 150 dots per inch, in window units of 846 / 100 dots.
  const double dots = 10 * 150 / 72.0;
  EXPECT_NEAR(printer_text_height(25.0 / 6.0), dots / 8.46, 1e-9);
  // Helvetica's digits are 0.556 of the size wide.
  EXPECT_NEAR(printer_text_width("10"), 2 * 0.556 * dots / (1185 / 140.0), 1e-9);
  printer_move_to(70, 50);
  printer_text("(a) \\ b");
  ASSERT_TRUE(printer_output_page(path));
  const std::string page = read_file(path);
  EXPECT_EQ(page.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  // 1185 x 846 dots at 150 per inch are 568.8 x 406.08 points.
  EXPECT_NE(page.find("%%BoundingBox: 0 0 569 407\n"), std::string::npos);
  EXPECT_NE(page.find("% page of 1185 x 846 dots at 150 dots per inch\n"), std::string::npos);
  EXPECT_NE(page.find("[6.00 6.00] 0 setdash\n0.00 0.00 moveto\n1185.00 846.00 lineto\nstroke\n[] 0 setdash"),
            std::string::npos);
  EXPECT_NE(page.find("592.50 423.00 translate 0 0 moveto (\\(a\\) \\\\ b) show"), std::string::npos);
  EXPECT_NE(page.find("showpage\n%%EOF\n"), std::string::npos);

  EXPECT_FALSE(printer_begin_page(0, 0, 1));
  EXPECT_FALSE(printer_output_page(path + ".none"));
  EXPECT_FALSE(file_exists(path + ".none"));
}

}  // namespace
