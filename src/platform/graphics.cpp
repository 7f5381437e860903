// graphics.cpp - the graphics screen as SVG pictures, and the typefaces of
// the font text.
#include "platform/graphics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/number_format.h"
#include "platform/output_file.h"

namespace {

// The middle of the capitals and digits above the baseline, per unit of
// font size: half the capital height of the common sans and serif faces
// (0.72 of the font size in Helvetica and its look-alikes, 0.73 in DejaVu
// Sans), so that a label centred on a tick is centred in any of them.
constexpr double CAPITAL_MIDDLE = 0.36;

std::string pixel_text(double v) { return format_text("%.2lf", v); }

// Appends text to `out` as XML character data: valid UTF-8 is copied, any
// other byte is taken as Latin-1, and control characters become blanks, so
// a title in any encoding still gives a well-formed picture.
void append_xml_text(std::string& out, const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c); break;
      }
      ++i;
      continue;
    }
    // Length and smallest value of a UTF-8 sequence led by c.
    std::size_t length = 0;
    unsigned long code = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F, least = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F, least = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07, least = 0x10000;
    bool valid = length > 0 && i + length <= n;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates, values above U+10FFFF and the two
    // non-characters that XML refuses.
    if (valid && (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || code == 0xFFFE ||
                  code == 0xFFFF)) {
      valid = false;
    }
    if (valid) {
      out.append(text, i, length);
      i += length;
    } else {
      out += format_text("&#x%02X;", static_cast<unsigned>(c));
      ++i;
    }
  }
}

std::string trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A number field of a typeface line, inside [low, high].
bool read_field(const std::string& text, double low, double high, double& value) {
  const std::string field = trim(text);
  if (field.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  if (end == nullptr || *end != '\0' || !(v >= low && v <= high)) return false;
  value = v;
  return true;
}

// "name | height | size | baseline | advance | family"; false for any other line.
bool read_typeface(const std::string& line, ScreenTypeface& face) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (int k = 0; k < 5; ++k) {
    const std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) return false;
    fields.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  fields.push_back(line.substr(start));
  face.name = trim(fields[0]);
  face.family = trim(fields[5]);
  if (face.name.empty() || face.name.find('\'') != std::string::npos || face.family.empty()) return false;
  for (char c : face.family) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  }
  return read_field(fields[1], 1, SCREEN_HEIGHT, face.height) && read_field(fields[2], 0.01, 10, face.size) &&
         read_field(fields[3], 0, 10, face.baseline) && read_field(fields[4], 0.01, 10, face.advance);
}

// Digits from text[pos], at most four of them counted; pos ends after all
// of them.  -1 when there are none.
int read_digits(const std::string& text, std::size_t& pos) {
  int value = -1;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value < 0) value = 0;
    if (value < 10000) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return value;
}

}  // namespace

void GraphicsScreen::write_polyline() {
  if (polyline.size() >= 2 && open) {
    std::string points;
    for (const ClipPoint& p : polyline) {
      if (!points.empty()) points += ' ';
      points += pixel_text(p.x) + "," + pixel_text(p.y);
    }
    const std::size_t c = static_cast<std::size_t>(colour);
    body += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + look->colours[c] + "\"";
    // The picture's strokes are 1 pixel wide unless the look says otherwise.
    const double width = drawingMark ? look->markLineWidth : look->lineWidths[c];
    if (width != 1) body += " stroke-width=\"" + pixel_text(width) + "\"";
    if (lineStyle == 1 && look->keepsDashes[c] && !drawingMark) body += " stroke-dasharray=\"3 3\"";
    body += "/>\n";
  }
  polyline.clear();
}

void GraphicsScreen::break_line() {
  write_polyline();
  end_line(window);
}

void GraphicsScreen::set_style(const PlotStyle& newStyle) {
  break_line();
  look = &newStyle;
}

void GraphicsScreen::set_description(const std::string& title, const std::string& description) {
  pictureTitle = title;
  pictureDescription = description;
}

void GraphicsScreen::begin_page() {
  open = true;
  body.clear();
  polyline.clear();
  window = device_window(SCREEN_WIDTH, SCREEN_HEIGHT, true);
}

bool GraphicsScreen::end_page(const std::string& path) {
  if (!open) return true;
  break_line();
  open = false;
  std::string picture = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  picture += format_text(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "stroke-width=\"1\"%s>\n",
      SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT, look->pictureAttributes);
  if (!pictureTitle.empty()) {
    picture += "<title>";
    append_xml_text(picture, pictureTitle);
    picture += "</title>\n";
  }
  if (!pictureDescription.empty()) {
    picture += "<desc>";
    append_xml_text(picture, pictureDescription);
    picture += "</desc>\n";
  }
  picture += format_text("<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", SCREEN_WIDTH,
                         SCREEN_HEIGHT, look->background);
  picture += body;
  picture += "</svg>\n";
  body.clear();
  return write_file_whole(path, picture, nullptr);
}

void GraphicsScreen::set_window(double left, double bottom, double right, double top) {
  if (set_device_window(window, left, bottom, right, top)) break_line();
}

void GraphicsScreen::move_to(double x, double y) {
  window.x = x;
  window.y = y;
}

void GraphicsScreen::line_to(double x, double y) {
  ClipPoint a, b;
  bool joins = false;
  if (!window_line_to(window, x, y, a, b, joins)) {
    break_line();
    return;
  }
  if (!joins) {
    write_polyline();
    polyline.push_back(a);
  }
  polyline.push_back(b);
  if (!window.lineOpen) write_polyline();
}

void GraphicsScreen::set_colour(int newColour) {
  if (newColour < 0 || newColour > 15) newColour = 15;
  if (newColour != colour) break_line();
  colour = newColour;
}

void GraphicsScreen::set_line_style(int style) {
  if (style != 1) style = 3;
  if (style != lineStyle) break_line();
  lineStyle = style;
}

void GraphicsScreen::draw_mark(MarkShape shape, double x, double y, double halfWidth, double halfHeight) {
  if (!(look->markHalfWidth > 0)) {
    draw_mark_lines(*this, shape, x, y, halfWidth, halfHeight);
    return;
  }
  // A mark of its own size is drawn as lines of its own, stroked as the
  // look strokes marks.
  break_line();
  drawingMark = true;
  draw_mark_lines(*this, shape, x, y, look->markHalfWidth / std::fabs(window.scaleX),
                  look->markHalfHeight / std::fabs(window.scaleY));
  break_line();
  drawingMark = false;
}

int GraphicsScreen::load_fonts(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return -1;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return -1;
  return load_font_text(text.str());
}

int GraphicsScreen::load_font_text(const std::string& fontText) {
  std::istringstream in(fontText);
  std::string line;
  if (!std::getline(in, line) || trim(line) != "QARTO.FON 1") return 0;
  int count = 0;
  while (std::getline(in, line)) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    ScreenTypeface face;
    if (!read_typeface(text, face)) continue;
    typefaces.push_back(face);
    ++count;
  }
  return count;
}

bool GraphicsScreen::select_font(const std::string& option) {
  std::string name;
  bool named = false;
  int height = -1, width = -1;
  std::size_t pos = 0;
  while (pos < option.size()) {
    const char c = option[pos];
    if ((c == 't' || c == 'T') && pos + 1 < option.size() && option[pos + 1] == '\'') {
      const std::size_t close = option.find('\'', pos + 2);
      if (close == std::string::npos) return false;
      name = option.substr(pos + 2, close - pos - 2);
      named = true;
      pos = close + 1;
      const int digits = read_digits(option, pos);
      if (digits >= 0) height = digits;
    } else if (c == 'h' || c == 'H') {
      ++pos;
      const int digits = read_digits(option, pos);
      if (digits >= 0) height = digits;
    } else if (c == 'w' || c == 'W') {
      ++pos;
      const int digits = read_digits(option, pos);
      if (digits >= 0) width = digits;
    } else {
      // b (best fit) needs nothing: every size of a typeface can be drawn.
      // Any other letter is ignored with the digits that follow it.
      ++pos;
      read_digits(option, pos);
    }
  }
  if (!named || height > SCREEN_HEIGHT || width > SCREEN_WIDTH) return false;
  for (std::size_t k = 0; k < typefaces.size(); ++k) {
    const ScreenTypeface& face = typefaces[k];
    if (!equal_ignoring_case(face.name, name)) continue;
    break_line();
    font.typeface = static_cast<int>(k);
    font.height = height > 0 ? height : face.height;
    return true;
  }
  return false;
}

void GraphicsScreen::write_text(const PlacedText& text) {
  move_to(text.anchorX, text.anchorY);
  if (!open || font.typeface < 0 || text.text.empty()) return;
  const ScreenTypeface& face = typefaces[static_cast<std::size_t>(font.typeface)];
  const double fontSize = font.height * face.size;
  const ClipPoint at = to_device(window, window.x, window.y);
  if (!near_area(window, at)) return;
  break_line();
  // The baseline's distance below the anchor, across the text.
  const double below =
      text.anchor == TextAnchor::TopCentre ? font.height * face.baseline : CAPITAL_MIDDLE * fontSize;
  std::string element = "<text x=\"0\" y=\"" + pixel_text(below) + "\" transform=\"translate(" +
                        pixel_text(at.x) + " " + pixel_text(at.y) + ")";
  if (text.upward) element += " rotate(-90)";
  element += "\"";
  // The viewer measures the text in the font it has and puts its middle or
  // its end at x = 0, so the placing does not depend on that font's widths.
  if (text.anchor == TextAnchor::TopCentre) element += " text-anchor=\"middle\"";
  if (text.anchor == TextAnchor::MiddleRight) element += " text-anchor=\"end\"";
  element += " font-family=\"";
  append_xml_text(element, face.family);
  element += "\" font-size=\"" + pixel_text(fontSize) + "\" fill=\"" + look->colours[colour] +
             "\" xml:space=\"preserve\">";
  append_xml_text(element, text.text);
  element += "</text>\n";
  body += element;
}

void GraphicsScreen::reset() { *this = GraphicsScreen{}; }
