// svg_check.h - reading the plot pictures back in the tests: an XML
// well-formedness check, the lines and texts of a picture, and its marks.
#pragma once

#include <string>
#include <vector>

// True when `text` is a well-formed XML document (UTF-8, one root element,
// matching tags, quoted attributes without repeats, known references only).
// `why` receives the first fault.
bool well_formed_xml(const std::string& text, std::string* why = nullptr);

struct SvgPoint {
  double x = 0, y = 0;  // pixels
};

struct SvgLine {
  std::vector<SvgPoint> points;
  std::string stroke;  // "#RRGGBB"
  bool dashed = false;
  double width = 1;    // its stroke-width, 1 when it has none
};

struct SvgText {
  std::string text;  // with the five predefined references replaced
  double x = 0, y = 0;  // the translate() of its transform, pixels
  double baseline = 0;  // its y attribute: the baseline below (x, y), across the text
  bool upward = false;
  bool stretched = false;  // its transform scales it
  std::string anchor;      // its text-anchor, empty when it has none
  std::string fill;
  std::string fontSize;
};

struct SvgPicture {
  std::string width, height;
  std::string title, description;  // of the <title> and <desc> elements
  std::string background;  // the fill of the first rect
  std::vector<SvgLine> lines;
  std::vector<SvgText> texts;
};

SvgPicture read_svg(const std::string& text);
bool file_exists(const std::string& path);

// Window units to pixels for a window of 140 x 100 on 640 x 480, y upward.
SvgPoint window_to_pixels(double x, double y);

// Half the width and height in pixels of the marks the plots give in window
// units (0.4 and 5/9 of them), as the screen look draws them.
extern const double PLOT_MARK_HALF_WIDTH, PLOT_MARK_HALF_HEIGHT;
// The paper look's marks: 7 pixels across, 7 high.
constexpr double PAPER_MARK_HALF = 3.5;

// Centres of the X marks (two crossing lines, 2 halfWidth by 2 halfHeight
// pixels) and of the triangle marks drawn in a colour.
std::vector<SvgPoint> x_marks(const SvgPicture& picture, const std::string& colour,
                              double halfWidth = PLOT_MARK_HALF_WIDTH, double halfHeight = PLOT_MARK_HALF_HEIGHT);
std::vector<SvgPoint> triangle_marks(const SvgPicture& picture, const std::string& colour,
                                     double halfWidth = PLOT_MARK_HALF_WIDTH,
                                     double halfHeight = PLOT_MARK_HALF_HEIGHT);
// The lines of a colour that are not part of a mark of that size.
std::vector<SvgLine> plain_lines(const SvgPicture& picture, const std::string& colour,
                                 double halfWidth = PLOT_MARK_HALF_WIDTH, double halfHeight = PLOT_MARK_HALF_HEIGHT);
// The texts whose content equals `text`.
std::vector<SvgText> texts_equal(const SvgPicture& picture, const std::string& text);
