// graphics_test.cpp - the graphics screen as SVG pictures in both looks,
// the font file, the built-in typefaces and font option texts.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/builtin_font.h"
#include "plot/svg_check.h"
#include "support/analysis_runner.h"
#include "support/drawing_support.h"

namespace {

const std::string kShare = std::string(QARTO_FIXTURES) + "/../../share";

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A typeface of size 1, baseline 0.75 and advance 0.5, height 10 by default.
const std::string kTestFont =
    "QARTO.FON 1\n# a test typeface\nplain | 10 | 1 | 0.75 | 0.5 | sans-serif\n"
    "broken | 10 | x | 0.75 | 0.5 | serif\n"
    "two words | 8 | 1 | 0.75 | 0.5 | serif\n";

// A text that starts at (x, y), its middle there; the plot's estimate of
// its corner is put there too.
PlacedText anchored(double x, double y, const std::string& text, bool upward = false) {
  PlacedText placed;
  placed.text = text;
  placed.upward = upward;
  placed.cornerX = placed.anchorX = x;
  placed.cornerY = placed.anchorY = y;
  return placed;
}

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { directory = temp_directory("qarto-graphics"); }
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

// Size 1: "t'plain'20w15" is 20 pixels high and its font size 20; the width
// is not applied, so no text is stretched.
TEST_F(Graphics, TextSizesFollowTheOptionText) {
  write_file(directory + "/test.fon", kTestFont);
  ASSERT_EQ(screen.load_fonts(directory + "/test.fon"), 2);
  std::string svg;
  SvgPicture p = picture(
      [](GraphicsScreen& s) {
        s.select_font("t'plain'20w15");
        s.write_text(anchored(70, 50, "A"));
        s.select_font("t'plain'h12");
        s.write_text(anchored(70, 50, "B"));
        s.select_font("t'plain'");
        s.write_text(anchored(70, 50, "  C"));
        s.write_text(anchored(70, 50, "  D", true));
      },
      &svg);
  ASSERT_EQ(p.texts.size(), 4u);
  const char* sizes[] = {"20.00", "12.00", "10.00", "10.00"};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(p.texts[k].fontSize, sizes[k]) << k;
    EXPECT_FALSE(p.texts[k].stretched) << k;
    // The anchor at (70, 50): pixel (320, 240); blanks are kept.
    EXPECT_NEAR(p.texts[k].x, 320, 0.01);
    EXPECT_NEAR(p.texts[k].y, 240, 0.01);
  }
  EXPECT_FALSE(p.texts[2].upward);
  EXPECT_TRUE(p.texts[3].upward);
  EXPECT_EQ(p.texts[2].text, "  C");
  EXPECT_NE(svg.find("xml:space=\"preserve\">  D</text>"), std::string::npos);
}

// The viewer centres or ends the text at its anchor by its own measure; the
// baseline lies below the anchor by the typeface's metrics: for a top
// anchor the baseline's depth in the cell (0.75 of 10 pixels), for a middle
// one half the height of capitals (0.36 of the font size 10).
TEST_F(Graphics, TextGoesByItsAnchor) {
  write_file(directory + "/test.fon", kTestFont);
  ASSERT_EQ(screen.load_fonts(directory + "/test.fon"), 2);
  struct Case {
    TextAnchor anchor;
    bool upward;
    const char* textAnchor;
    double baseline;
  } cases[] = {
      {TextAnchor::TopCentre, false, "middle", 7.5}, {TextAnchor::MiddleLeft, false, "", 3.6},
      {TextAnchor::MiddleRight, false, "end", 3.6},  {TextAnchor::TopCentre, true, "middle", 7.5},
  };
  for (const PlotStyle* look : {&paper_style(), &screen_style()}) {
    for (const Case& c : cases) {
      screen.set_style(*look);
      screen.begin_page();
      screen.set_window(0, 0, 140, 100);
      ASSERT_TRUE(screen.select_font("t'plain'"));
      PlacedText text = anchored(35, 25, "Dose", c.upward);
      // The corner, our own estimate of the text's size, takes no part.
      text.cornerX = 1, text.cornerY = 99;
      text.anchor = c.anchor;
      screen.write_text(text);
      const std::string path = directory + "/anchored.svg";
      ASSERT_TRUE(screen.end_page(path));
      const SvgPicture p = read_svg(read_file(path));
      ASSERT_EQ(p.texts.size(), 1u);
      const SvgText& t = p.texts[0];
      EXPECT_EQ(t.anchor, c.textAnchor) << look->name;
      EXPECT_NEAR(t.baseline, c.baseline, 0.005) << look->name;
      EXPECT_EQ(t.upward, c.upward);
      EXPECT_NEAR(t.x, 35 * 640 / 140.0, 0.006);
      EXPECT_NEAR(t.y, 480 - 25 * 4.8, 0.006);
    }
  }
}

// The same lines in both looks: the same points, the look's own colours and
// strokes.  On paper only the grid colour (8) keeps its dashes, the
// observations' colour (9) is 1.5 pixels wide and the residual colour (12)
// 1.25; on the screen every stroke is a 1-pixel line of the 16 standard
// colours.
TEST_F(Graphics, LinesInWindowCoordinates) {
  struct Look {
    const PlotStyle* style;
    const char* background;
    const char* series;  // colour 9
    const char* red;     // colour 12
    const char* grid;    // colour 8
    bool seriesDashed;
    double seriesWidth, redWidth;
  } looks[] = {
      {&screen_style(), "#000000", "#5555FF", "#FF5555", "#555555", true, 1, 1},
      {&paper_style(), "#FFFFFF", "#0B3D91", "#999999", "#BDBDBD", false, 1.5, 1.25},
  };
  for (const Look& look : looks) {
    screen.set_style(*look.style);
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
      s.set_colour(8);
      s.set_line_style(1);
      s.move_to(0, 20);
      s.line_to(140, 20);
    });
    const std::string name = look.style->name;
    EXPECT_EQ(p.width, "640");
    EXPECT_EQ(p.height, "480");
    EXPECT_EQ(p.background, look.background) << name;
    ASSERT_GE(p.lines.size(), 6u);
    for (const SvgLine& line : p.lines) {
      for (const SvgPoint& point : line.points) {
        EXPECT_TRUE(point.x >= 0 && point.x <= 640 && point.y >= 0 && point.y <= 480) << point.x << " " << point.y;
      }
    }
    const SvgLine& first = p.lines[0];
    ASSERT_EQ(first.points.size(), 3u);
    EXPECT_EQ(first.stroke, look.series) << name;
    EXPECT_EQ(first.width, look.seriesWidth) << name;
    EXPECT_NEAR(first.points[0].x, 0, 0.01);
    EXPECT_NEAR(first.points[0].y, 480, 0.01);
    EXPECT_NEAR(first.points[1].x, 320, 0.01);
    EXPECT_NEAR(first.points[1].y, 240, 0.01);
    EXPECT_NEAR(first.points[2].x, 640, 0.01);
    EXPECT_NEAR(first.points[2].y, 0, 0.01);
    EXPECT_FALSE(first.dashed);
    EXPECT_EQ(p.lines[1].dashed, look.seriesDashed) << name;
    EXPECT_EQ(p.lines[2].stroke, look.red) << name;
    EXPECT_EQ(p.lines[2].width, look.redWidth) << name;
    EXPECT_EQ(p.lines[2].points.size(), 2u);  // (10, 10) to (20, 10)
    EXPECT_EQ(p.lines[3].points.size(), 2u);  // (30, 10) to (40, 10)
    EXPECT_NEAR(p.lines[3].points[0].x, 30 * 640 / 140.0, 0.01);
    const SvgLine& cut = p.lines[4];
    EXPECT_NEAR(cut.points[1].x, 640, 0.01);
    EXPECT_NEAR(cut.points[1].y, 240, 0.01);
    EXPECT_EQ(p.lines.back().stroke, look.grid) << name;
    EXPECT_TRUE(p.lines.back().dashed) << name;
  }
}

// An X at (70, 50), pixel (320, 240), and a triangle at (35, 25), pixel
// (160, 360).  The screen draws it as the plot
// gives it, 0.4 and 5/9 units from its centre (1.83 and 2.67 pixels); paper
// draws marks 7 pixels across and high whatever the plot gives, in strokes
// 1.5 pixels wide, also in a colour whose lines are thinner or thicker.
TEST_F(Graphics, MarksOfTheLook) {
  struct Look {
    const PlotStyle* style;
    double halfWidth, halfHeight, stroke;
  } looks[] = {
      {&screen_style(), PLOT_MARK_HALF_WIDTH, PLOT_MARK_HALF_HEIGHT, 1},
      {&paper_style(), PAPER_MARK_HALF, PAPER_MARK_HALF, 1.5},
  };
  for (const Look& look : looks) {
    screen.set_style(*look.style);
    const SvgPicture p = picture([](GraphicsScreen& s) {
      s.set_colour(10);
      s.draw_mark(MarkShape::Cross, 70, 50, 0.4, 5.0 / 9);
      s.draw_mark(MarkShape::Triangle, 35, 25, 0.4, 5.0 / 9);
      // Near the edge a mark is cut like any line.
      s.draw_mark(MarkShape::Cross, 0, 50, 0.4, 5.0 / 9);
    });
    const std::string name = look.style->name;
    const char* colour = look.style->colours[10];
    const std::vector<SvgPoint> crosses = x_marks(p, colour, look.halfWidth, look.halfHeight);
    ASSERT_EQ(crosses.size(), 1u) << name;
    EXPECT_NEAR(crosses[0].x, 320, 0.011);
    EXPECT_NEAR(crosses[0].y, 240, 0.011);
    const std::vector<SvgPoint> triangles = triangle_marks(p, colour, look.halfWidth, look.halfHeight);
    ASSERT_EQ(triangles.size(), 1u) << name;
    EXPECT_NEAR(triangles[0].x, 160, 0.011);
    EXPECT_NEAR(triangles[0].y, 360, 0.011);
    for (const SvgLine& line : p.lines) {
      EXPECT_EQ(line.width, look.stroke) << name;
      for (const SvgPoint& point : line.points) EXPECT_GE(point.x, 0) << name;
    }
    // The mark at the edge keeps the right half of each stroke.
    const SvgLine& last = p.lines.back();
    ASSERT_EQ(last.points.size(), 2u);
    EXPECT_NEAR(std::fabs(last.points[1].x - last.points[0].x), look.halfWidth, 0.011) << name;
  }
}

// The title and the description go first, escaped; empty ones are left out.
TEST_F(Graphics, PictureCarriesTitleAndDescription) {
  screen.set_description("Dose < 5 & \"more\"", "Function plot: the fitted curve of y against x.");
  std::string svg;
  SvgPicture p = picture([](GraphicsScreen&) {}, &svg);
  EXPECT_EQ(p.title, "Dose < 5 & \"more\"");
  EXPECT_EQ(p.description, "Function plot: the fitted curve of y against x.");
  EXPECT_LT(svg.find("<title>"), svg.find("<rect"));
  EXPECT_LT(svg.find("<desc>"), svg.find("<rect"));
  screen.set_description("", "");
  p = picture([](GraphicsScreen&) {}, &svg);
  EXPECT_EQ(svg.find("<title>"), std::string::npos);
  EXPECT_EQ(svg.find("<desc>"), std::string::npos);
}

// The built-in typefaces are the shipped file's, to the byte.
TEST_F(Graphics, BuiltInTypefacesAreThoseOfTheFontFile) {
  const std::string file = read_file(kShare + "/QARTO.FON");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::string(builtin_font_text()), file);
  GraphicsScreen fromFile;
  const int count = fromFile.load_fonts(kShare + "/QARTO.FON");
  EXPECT_GT(count, 0);
  EXPECT_EQ(screen.load_font_text(builtin_font_text()), count);
  EXPECT_TRUE(screen.select_font("t'helv'h12w8b"));
}

TEST_F(Graphics, AnyTextGivesAWellFormedPicture) {
  ASSERT_GT(screen.load_fonts(kShare + "/QARTO.FON"), 0);
  SvgPicture p = picture([](GraphicsScreen& s) {
    s.select_font("t'helv'h12w8b");
    s.write_text(anchored(10, 50, "a < b & c > \"d\" 'e'"));
    s.write_text(anchored(10, 50, std::string("bytes \xff\xfe\xc3( \xed\xa0\x80 \x01\x7f end")));
    s.write_text(anchored(10, 50, "caf\xc3\xa9"));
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
