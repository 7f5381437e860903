// graphics_test.cpp - the graphics screen as SVG pictures, the font file
// and font option texts.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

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

// A text whose top left corner the screen puts at (x, y).
PlacedText cornered(double x, double y, const std::string& text, bool upward = false) {
  PlacedText placed;
  placed.text = text;
  placed.upward = upward;
  placed.cornerX = x;
  placed.cornerY = y;
  return placed;
}

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { directory = temp_directory(); }
  // Draws with `draw` on a fresh 140 x 100 window and reads the picture back.
  SvgPicture picture(void (*draw)(GraphicsScreen&), std::string* text = nullptr) {
    const std::string path = directory + "/picture.svg";
    screen.begin_page();
    screen.set_window(0, 0, 140, 100);
    draw(screen);
    EXPECT_TRUE(screen.end_page(path));
    const std::string svg = read_file(path);
    std::string why;
    EXPECT_TRUE(well_formed_xml(svg, &why)) << why;
    if (text != nullptr) *text = svg;
    return read_svg(svg);
  }
  std::string directory;
  GraphicsScreen screen;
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
  EXPECT_EQ(screen.load_fonts(kShare + "/QARTO.FON"), typefaces);
  EXPECT_TRUE(screen.select_font("t'helv'22w12b"));
  EXPECT_TRUE(screen.select_font("t'helv'h12w8b"));

  write_file(directory + "/test.fon", kTestFont);
  write_file(directory + "/plain.txt", "plain | 10 | 1 | 0.75 | 0.5 | sans-serif\n");
  const std::pair<std::string, int> files[] = {
      {directory + "/test.fon", 2},    // the broken line is left out
      {directory + "/plain.txt", 0},   // no first line
      {directory + "/missing.fon", -1},
  };
  for (const auto& [path, count] : files) EXPECT_EQ(screen.load_fonts(path), count) << path;
  EXPECT_LE(screen.load_fonts(directory), 0);
}

TEST_F(Graphics, FontOptionTexts) {
  ASSERT_EQ(screen.load_fonts(kShare + "/QARTO.FON") > 0, true);
  write_file(directory + "/test.fon", kTestFont);
  ASSERT_EQ(screen.load_fonts(directory + "/test.fon"), 2);
  const std::pair<const char*, bool> options[] = {
      {"t'helv'22w12b", true}, {"t'helv'h12w8b", true}, {"T'HELV'h12", true}, {"t'two words'", true},
      {"vt'helv'n3h12pw8b", true},  // other letters and their digits are ignored
      {"t'courier'", true},         {"t'none'h12", false}, {"h12w8b", false}, {"t'helv", false},
      {"t'helv'h999", false},       {"t'broken'", false},  {"", false},
  };
  for (const auto& [option, known] : options) EXPECT_EQ(screen.select_font(option), known) << option;
}

// Size 1, advance 0.5: "t'plain'20w15" is 20 pixels high, stretched by 15 / (0.5 * 20).
TEST_F(Graphics, TextSizesFollowTheOptionText) {
  write_file(directory + "/test.fon", kTestFont);
  ASSERT_EQ(screen.load_fonts(directory + "/test.fon"), 2);
  std::string svg;
  SvgPicture p = picture(
      [](GraphicsScreen& s) {
        s.select_font("t'plain'20w15");
        s.write_text(cornered(70, 50, "A"));
        s.select_font("t'plain'h12");
        s.write_text(cornered(70, 50, "B"));
        s.select_font("t'plain'");
        s.write_text(cornered(70, 50, "  C"));
        s.write_text(cornered(70, 50, "  D", true));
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
  SvgPicture p = picture([](GraphicsScreen& s) {
    s.set_colour(9);
    s.move_to(0, 0);
    s.line_to(70, 50);
    s.line_to(140, 100);  // continues the same line
    s.move_to(0, 100);
    s.set_line_style(1);
    s.line_to(140, 0);
    s.set_line_style(3);
    s.set_colour(12);
    // A point that is not finite breaks the line; the next one starts afresh.
    s.move_to(10, 10);
    s.line_to(20, 10);
    s.line_to(std::numeric_limits<double>::quiet_NaN(), 10);
    s.line_to(30, 10);
    s.line_to(40, 10);
    // Huge coordinates are cut at the picture's edge.
    s.move_to(70, 50);
    s.line_to(1e300, 50);
    // Coordinates beyond any scale draw at most what lies inside the picture.
    s.move_to(-1e300, -1e300);
    s.line_to(1e300, 1e300);
    s.move_to(-1e308, 50);
    s.line_to(1e308, 50);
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
  ASSERT_GT(screen.load_fonts(kShare + "/QARTO.FON"), 0);
  SvgPicture p = picture([](GraphicsScreen& s) {
    s.select_font("t'helv'h12w8b");
    s.write_text(cornered(10, 50, "a < b & c > \"d\" 'e'"));
    s.write_text(cornered(10, 50, std::string("bytes \xff\xfe\xc3( \xed\xa0\x80 \x01\x7f end")));
    s.write_text(cornered(10, 50, "caf\xc3\xa9"));
  });
  ASSERT_EQ(p.texts.size(), 3u);
  EXPECT_EQ(p.texts[0].text, "a < b & c > \"d\" 'e'");
  EXPECT_EQ(p.texts[2].text, "caf\xc3\xa9");
}

TEST_F(Graphics, UnwritablePicture) {
  const std::string path = directory + "/no/such/directory/picture.svg";
  screen.begin_page();
  screen.set_window(0, 0, 140, 100);
  screen.move_to(0, 0);
  screen.line_to(1, 1);
  EXPECT_FALSE(screen.end_page(path));
  EXPECT_TRUE(screen.end_page(path));  // nothing left to write
}

}  // namespace
