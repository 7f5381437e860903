// graphics.cpp - the graphics screen as SVG pictures, and the typefaces of
// the font file.
#include "platform/graphics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics_clip.h"
#include "platform/number_format.h"

namespace {

// One typeface of the font file.
struct Typeface {
  std::string name;        // the name an option text gives between quotes
  double height = 16;      // pixels, when the option text gives none
  double size = 1;         // SVG font size per pixel of height
  double baseline = 0.8;   // baseline below the top, per pixel of height
  double advance = 0.6;    // the character width that w asks for, per unit of font size
  std::string family;      // the SVG font-family list
};

struct SelectedFont {
  int typeface = -1;
  double height = 0;  // pixels
  double width = 0;   // pixels per character; 0 keeps the typeface's own proportion
};

using Point = ClipPoint;

struct Screen {
  std::vector<Typeface> typefaces;
  SelectedFont font;
  bool upward = false;
  int colour = 15;
  int lineStyle = 3;
  // Window to pixels: x' = (x - left) * scaleX, y' = 480 - (y - bottom) * scaleY.
  double left = 0, bottom = SCREEN_HEIGHT, scaleX = 1, scaleY = -1;
  double x = 0, y = 0;          // current position, window coordinates
  bool open = false;
  std::string path;
  std::string body;             // the picture's elements so far
  std::vector<Point> polyline;  // the line being drawn, in pixels
};

Screen screen;

const char* const PALETTE[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                 "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                 "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

Point to_pixels(double x, double y) {
  return {(x - screen.left) * screen.scaleX, SCREEN_HEIGHT - (y - screen.bottom) * screen.scaleY};
}

std::string pixel_text(double v) { return format_text("%.2lf", v); }

void flush_polyline() {
  if (screen.polyline.size() >= 2 && screen.open) {
    std::string points;
    for (const Point& p : screen.polyline) {
      if (!points.empty()) points += ' ';
      points += pixel_text(p.x) + "," + pixel_text(p.y);
    }
    screen.body += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + PALETTE[screen.colour] + "\"";
    if (screen.lineStyle == 1) screen.body += " stroke-dasharray=\"3 3\"";
    screen.body += "/>\n";
  }
  screen.polyline.clear();
}

bool same_point(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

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
bool read_typeface(const std::string& line, Typeface& face) {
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

void graphics_mode_on(const std::string& picturePath) {
  screen.open = true;
  screen.path = picturePath;
  screen.body.clear();
  screen.polyline.clear();
  screen.upward = false;
  screen.left = 0;
  screen.bottom = SCREEN_HEIGHT;
  screen.scaleX = 1;
  screen.scaleY = -1;
  screen.x = screen.y = 0;
}

bool graphics_mode_off() {
  if (!screen.open) return true;
  flush_polyline();
  screen.open = false;
  std::string picture = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  picture += format_text(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "stroke-width=\"1\">\n",
      SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT);
  picture += format_text("<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n", SCREEN_WIDTH,
                         SCREEN_HEIGHT);
  picture += screen.body;
  picture += "</svg>\n";
  screen.body.clear();
  std::FILE* file = std::fopen(screen.path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(picture.data(), 1, picture.size(), file) == picture.size();
  return std::fclose(file) == 0 && written;
}

void graphics_set_window(double left, double bottom, double right, double top) {
  // A window without extent, or one given by values that are not finite, keeps the old one.
  const double scaleX = SCREEN_WIDTH / (right - left), scaleY = SCREEN_HEIGHT / (top - bottom);
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(left) || !std::isfinite(bottom)) return;
  flush_polyline();
  screen.left = left;
  screen.bottom = bottom;
  screen.scaleX = scaleX;
  screen.scaleY = scaleY;
}

void graphics_move_to(double x, double y) {
  screen.x = x;
  screen.y = y;
}

void graphics_line_to(double x, double y) {
  Point a = to_pixels(screen.x, screen.y), b = to_pixels(x, y);
  screen.x = x;
  screen.y = y;
  bool startCut = false, endCut = false;
  if (!clip_segment(a, b, SCREEN_WIDTH, SCREEN_HEIGHT, startCut, endCut)) {
    flush_polyline();
    return;
  }
  if (startCut || screen.polyline.empty() || !same_point(screen.polyline.back(), a)) {
    flush_polyline();
    screen.polyline.push_back(a);
  }
  screen.polyline.push_back(b);
  if (endCut) flush_polyline();
}

void graphics_set_colour(int colour) {
  if (colour < 0 || colour > 15) colour = 15;
  if (colour != screen.colour) flush_polyline();
  screen.colour = colour;
}

void graphics_set_line_style(int style) {
  if (style != 1) style = 3;
  if (style != screen.lineStyle) flush_polyline();
  screen.lineStyle = style;
}

int graphics_load_fonts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::string line;
  if (!std::getline(in, line) || trim(line) != "QARTO.FON 1") return 0;
  int count = 0;
  while (std::getline(in, line)) {
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    Typeface face;
    if (!read_typeface(text, face)) continue;
    screen.typefaces.push_back(face);
    ++count;
  }
  return count;
}

int graphics_select_font(const std::string& option) {
  std::string name;
  bool named = false;
  int height = -1, width = -1;
  std::size_t pos = 0;
  while (pos < option.size()) {
    const char c = option[pos];
    if ((c == 't' || c == 'T') && pos + 1 < option.size() && option[pos + 1] == '\'') {
      const std::size_t close = option.find('\'', pos + 2);
      if (close == std::string::npos) return -1;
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
  if (!named || height > SCREEN_HEIGHT || width > SCREEN_WIDTH) return -1;
  for (std::size_t k = 0; k < screen.typefaces.size(); ++k) {
    const Typeface& face = screen.typefaces[k];
    if (!equal_ignoring_case(face.name, name)) continue;
    flush_polyline();
    screen.font.typeface = static_cast<int>(k);
    screen.font.height = height > 0 ? height : face.height;
    screen.font.width = width > 0 ? width : 0;
    return static_cast<int>(k);
  }
  return -1;
}

void graphics_set_text_upward(bool upward) { screen.upward = upward; }

void graphics_write_text(const std::string& text) {
  if (!screen.open || screen.font.typeface < 0) return;
  const Typeface& face = screen.typefaces[static_cast<std::size_t>(screen.font.typeface)];
  const double fontSize = screen.font.height * face.size;
  const double stretch = screen.font.width > 0 ? screen.font.width / (face.advance * fontSize) : 1;
  if (text.empty()) return;
  const Point at = to_pixels(screen.x, screen.y);
  // Text far outside the picture cannot be seen; the bound keeps the numbers short.
  if (!(std::fabs(at.x) <= 10 * SCREEN_WIDTH && std::fabs(at.y) <= 10 * SCREEN_HEIGHT)) return;
  flush_polyline();
  std::string element = "<text x=\"0\" y=\"" + pixel_text(screen.font.height * face.baseline) +
                        "\" transform=\"translate(" + pixel_text(at.x) + " " + pixel_text(at.y) + ")";
  if (screen.upward) element += " rotate(-90)";
  if (stretch != 1) element += format_text(" scale(%.4lf 1)", stretch);
  element += "\" font-family=\"";
  append_xml_text(element, face.family);
  element += "\" font-size=\"" + pixel_text(fontSize) + "\" fill=\"" + PALETTE[screen.colour] +
             "\" xml:space=\"preserve\">";
  append_xml_text(element, text);
  element += "</text>\n";
  screen.body += element;
}

void graphics_reset() {
  screen = Screen{};
}
