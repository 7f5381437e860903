// printer.cpp - the printed plot as a PostScript page in printer dots.
#include "platform/printer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/helvetica_metrics.h"
#include "platform/number_format.h"
#include "platform/output_file.h"

namespace {

constexpr double TEXT_POINTS = 10;

std::string number(double v) { return format_text("%.2lf", v); }

std::string postscript_string(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    c = printable_ascii(c);
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

}  // namespace

double PrintedPage::text_size_dots() const { return TEXT_POINTS * dotsPerInch / 72.0; }

void PrintedPage::stroke() {
  if (strokePending) body += "stroke\n";
  strokePending = false;
  end_line(window);
}

bool PrintedPage::begin_page(int widthDots, int heightDots, int resolutionCode) {
  reset();
  if (widthDots < 1 || heightDots < 1) return false;
  open = true;
  width = widthDots;
  height = heightDots;
  dotsPerInch = resolutionCode == 1 ? 150 : 300;
  window = device_window(width, height, false);
  return true;
}

void PrintedPage::set_window(double left, double bottom, double right, double top) {
  set_device_window(window, left, bottom, right, top);
}

void PrintedPage::move_to(double x, double y) {
  window.x = x;
  window.y = y;
}

void PrintedPage::line_to(double x, double y) {
  ClipPoint a, b;
  bool joins = false;
  if (!window_line_to(window, x, y, a, b, joins) || !open) return;
  if (!joins) body += number(a.x) + " " + number(a.y) + " moveto\n";
  body += number(b.x) + " " + number(b.y) + " lineto\n";
  strokePending = true;
}

void PrintedPage::set_colour(int colour) { (void)colour; }

void PrintedPage::set_line_style(int style) {
  if (style != 1) style = 3;
  if (style == lineStyle) return;
  stroke();
  lineStyle = style;
  if (!open) return;
  const double dash = dotsPerInch / 25.0;
  body += style == 1 ? "[" + number(dash) + " " + number(dash) + "] 0 setdash\n" : "[] 0 setdash\n";
}

bool PrintedPage::select_font(const std::string& option) {
  (void)option;
  return true;
}

double PrintedPage::text_height() const {
  if (!open) return 0;
  return text_size_dots() / window.scaleY;
}

double PrintedPage::text_width(const std::string& text) const {
  if (!open) return 0;
  return helvetica_width(text) / 1000 * text_size_dots() / window.scaleX;
}

void PrintedPage::write_text(const PlacedText& text) {
  const ClipPoint origin = measured_text_origin(text, text_width(text.text), text_height());
  move_to(origin.x, origin.y);
  if (!open || text.text.empty()) return;
  const ClipPoint at = to_device(window, window.x, window.y);
  if (!near_area(window, at)) return;
  stroke();
  body += "gsave " + number(at.x) + " " + number(at.y) + " translate";
  if (text.upward) body += " 90 rotate";
  body += " 0 0 moveto " + postscript_string(text.text) + " show grestore\n";
}

bool PrintedPage::end_page(const std::string& path) {
  if (!open) return false;
  stroke();
  const double points = 72.0 / dotsPerInch;
  const double widthPoints = width * points, heightPoints = height * points;
  std::string text = "%!PS-Adobe-3.0\n%%Creator: QARTO\n";
  text += format_text("%%%%BoundingBox: 0 0 %d %d\n", static_cast<int>(std::ceil(widthPoints)),
                      static_cast<int>(std::ceil(heightPoints)));
  text += "%%HiResBoundingBox: 0 0 " + number(widthPoints) + " " + number(heightPoints) + "\n";
  text += "%%Pages: 1\n%%EndComments\n";
  text += "%%BeginSetup\n<< /PageSize [" + number(widthPoints) + " " + number(heightPoints) +
          "] >> setpagedevice\n%%EndSetup\n";
  text += "%%Page: 1 1\n";
  text += format_text("%% page of %d x %d dots at %d dots per inch\n", width, height, dotsPerInch);
  text += number(points) + " " + number(points) + " scale\n";
  text += "1 setgray 0 0 " + format_text("%d %d", width, height) + " rectfill 0 setgray\n";
  text += format_text("%d setlinewidth 1 setlinecap 1 setlinejoin\n", dotsPerInch / 150);
  text += "/Helvetica findfont " + number(text_size_dots()) + " scalefont setfont\n";
  text += body;
  text += "showpage\n%%EOF\n";
  reset();
  return write_file_whole(path, text, nullptr);
}

void PrintedPage::reset() { *this = PrintedPage{}; }
