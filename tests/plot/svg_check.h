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
};

struct SvgText {
  std::string text;  // with the five predefined references replaced
  double x = 0, y = 0;  // the translate() of its transform, pixels
  bool upward = false;
  std::string fill;
};

struct SvgPicture {
  std::string width, height;
  std::string background;  // the fill of the first rect
  std::vector<SvgLine> lines;
  std::vector<SvgText> texts;
};

SvgPicture read_svg(const std::string& text);
bool file_exists(const std::string& path);

// Window units to pixels for a window of 140 x 100 on 640 x 480, y upward.
SvgPoint window_to_pixels(double x, double y);

// Centres of the X marks (two crossing lines of 0.8 x 10/9 window units)
// and of the triangle marks drawn in a colour.
std::vector<SvgPoint> x_marks(const SvgPicture& picture, const std::string& colour);
std::vector<SvgPoint> triangle_marks(const SvgPicture& picture, const std::string& colour);
// The lines of a colour that are not part of a mark.
std::vector<SvgLine> plain_lines(const SvgPicture& picture, const std::string& colour);
// The texts whose content equals `text`.
std::vector<SvgText> texts_equal(const SvgPicture& picture, const std::string& text);
