// printer.cpp - the printed plot as a PostScript page in printer dots.
#include "platform/printer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/graphics_clip.h"
#include "platform/number_format.h"

namespace {

constexpr double TEXT_POINTS = 10;

// Advance widths of Helvetica for the characters 32 to 126 (thousandths of
// the font size), as the printer's font metrics give them.
const short HELVETICA_WIDTHS[95] = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P to _
    222, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // p to ~

struct Page {
  bool open = false;
  int width = 0, height = 0;  // dots
  int dotsPerInch = 150;
  double left = 0, bottom = 0, scaleX = 1, scaleY = 1;  // window to dots
  double x = 0, y = 0;        // current position, window coordinates
  int lineStyle = 3;
  bool upward = false;
  bool pathOpen = false;      // lines drawn since the last stroke
  ClipPoint pathEnd;          // where the open path ends, in dots
  std::string body;
};

Page page;

ClipPoint to_dots(double x, double y) { return {(x - page.left) * page.scaleX, (y - page.bottom) * page.scaleY}; }

std::string number(double v) { return format_text("%.2lf", v); }

void stroke() {
  if (page.pathOpen) page.body += "stroke\n";
  page.pathOpen = false;
}

// Printable ASCII for the printer's standard encoding; anything else is shown as '?'.
char printable(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 32 && u <= 126 ? c : '?';
}

std::string postscript_string(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    c = printable(c);
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

double text_size_dots() { return TEXT_POINTS * page.dotsPerInch / 72.0; }

}  // namespace

bool printer_begin_page(int widthDots, int heightDots, int resolutionCode) {
  page = Page{};
  if (widthDots < 1 || heightDots < 1) return false;
  page.open = true;
  page.width = widthDots;
  page.height = heightDots;
  page.dotsPerInch = resolutionCode == 1 ? 150 : 300;
  page.scaleX = page.scaleY = 1;
  return true;
}

void printer_set_window(double left, double right, double bottom, double top) {
  const double scaleX = page.width / (right - left), scaleY = page.height / (top - bottom);
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(left) || !std::isfinite(bottom)) return;
  page.left = left;
  page.bottom = bottom;
  page.scaleX = scaleX;
  page.scaleY = scaleY;
}

void printer_move_to(double x, double y) {
  page.x = x;
  page.y = y;
}

void printer_line_to(double x, double y) {
  ClipPoint a = to_dots(page.x, page.y), b = to_dots(x, y);
  page.x = x;
  page.y = y;
  if (!page.open) return;
  bool startCut = false, endCut = false;
  if (!clip_segment(a, b, page.width, page.height, startCut, endCut)) return;
  if (!page.pathOpen || startCut || a.x != page.pathEnd.x || a.y != page.pathEnd.y) {
    page.body += number(a.x) + " " + number(a.y) + " moveto\n";
  }
  page.body += number(b.x) + " " + number(b.y) + " lineto\n";
  page.pathOpen = true;
  page.pathEnd = b;
  // A cut end cannot be continued from.
  if (endCut) page.pathEnd = {NAN, NAN};
}

void printer_line_style(int style) {
  if (style != 1) style = 3;
  if (style == page.lineStyle) return;
  stroke();
  page.lineStyle = style;
  if (!page.open) return;
  const double dash = page.dotsPerInch / 25.0;
  page.body += style == 1 ? "[" + number(dash) + " " + number(dash) + "] 0 setdash\n" : "[] 0 setdash\n";
}

double printer_text_height(double screenHeight) {
  (void)screenHeight;
  if (!page.open) return 0;
  return text_size_dots() / page.scaleY;
}

double printer_text_width(const std::string& text) {
  if (!page.open) return 0;
  double thousandths = 0;
  for (char c : text) thousandths += HELVETICA_WIDTHS[printable(c) - 32];
  return thousandths / 1000 * text_size_dots() / page.scaleX;
}

void printer_text_upward(bool upward) { page.upward = upward; }

void printer_text(const std::string& text) {
  if (!page.open || text.empty()) return;
  const ClipPoint at = to_dots(page.x, page.y);
  if (!(std::fabs(at.x) <= 10.0 * page.width && std::fabs(at.y) <= 10.0 * page.height)) return;
  stroke();
  page.body += "gsave " + number(at.x) + " " + number(at.y) + " translate";
  if (page.upward) page.body += " 90 rotate";
  page.body += " 0 0 moveto " + postscript_string(text) + " show grestore\n";
}

bool printer_output_page(const std::string& path) {
  if (!page.open) return false;
  stroke();
  const double points = 72.0 / page.dotsPerInch;
  const double widthPoints = page.width * points, heightPoints = page.height * points;
  std::string text = "%!PS-Adobe-3.0\n%%Creator: QARTO\n";
  text += format_text("%%%%BoundingBox: 0 0 %d %d\n", static_cast<int>(std::ceil(widthPoints)),
                      static_cast<int>(std::ceil(heightPoints)));
  text += "%%HiResBoundingBox: 0 0 " + number(widthPoints) + " " + number(heightPoints) + "\n";
  text += "%%Pages: 1\n%%EndComments\n";
  text += "%%BeginSetup\n<< /PageSize [" + number(widthPoints) + " " + number(heightPoints) +
          "] >> setpagedevice\n%%EndSetup\n";
  text += "%%Page: 1 1\n";
  text += format_text("%% page of %d x %d dots at %d dots per inch\n", page.width, page.height, page.dotsPerInch);
  text += number(points) + " " + number(points) + " scale\n";
  text += "1 setgray 0 0 " + format_text("%d %d", page.width, page.height) + " rectfill 0 setgray\n";
  text += format_text("%d setlinewidth 1 setlinecap 1 setlinejoin\n", page.dotsPerInch / 150);
  text += "/Helvetica findfont " + number(text_size_dots()) + " scalefont setfont\n";
  text += page.body;
  text += "showpage\n%%EOF\n";
  page = Page{};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

void printer_reset() { page = Page{}; }
