// helvetica_page.cpp - the drawing both printed pages share.
#include "platform/helvetica_page.h"

#include "platform/helvetica_metrics.h"
#include "platform/number_format.h"

namespace {

constexpr double TEXT_POINTS = 10;

}  // namespace

std::string page_number(double v) { return format_text("%.2lf", v); }

std::string page_string(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    // Each byte outside printable ASCII becomes its own '?', just as helvetica_width counts it, so
    // a two-byte UTF-8 letter prints and measures as two.
    c = printable_ascii(c);
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// There are 72 points to the inch: 10 points are 20.83 dots at 150 dots per inch, 41.67 at 300.
double HelveticaPage::text_size_dots() const { return TEXT_POINTS * dotsPerInch / 72.0; }

void HelveticaPage::stroke() {
  if (strokePending) body += stroke_operator();
  strokePending = false;
  end_line(window);
}

void HelveticaPage::clear_page() {
  open = false;
  width = height = 0;
  dotsPerInch = 150;
  window = device_window(0, 0, false);
  lineStyle = 3;
  strokePending = false;
  body.clear();
}

bool HelveticaPage::begin_page(int widthDots, int heightDots, int resolutionCode) {
  clear_page();
  // The old page is already cleared here, so a refused size discards its drawing too.
  if (widthDots < 1 || heightDots < 1) return false;
  open = true;
  width = widthDots;
  height = heightDots;
  dotsPerInch = resolutionCode == 1 ? 150 : 300;
  window = device_window(width, height, false);
  return true;
}

void HelveticaPage::set_window(double left, double bottom, double right, double top) {
  set_device_window(window, left, bottom, right, top);
}

void HelveticaPage::move_to(double x, double y) {
  window.x = x;
  window.y = y;
}

void HelveticaPage::line_to(double x, double y) {
  ClipPoint a, b;
  bool joins = false;
  if (!window_line_to(window, x, y, a, b, joins) || !open) return;
  // A joining segment adds only its end point, which keeps connected lines in one path.
  if (!joins) body += move_operator(page_number(a.x), page_number(a.y));
  body += line_operator(page_number(b.x), page_number(b.y));
  strokePending = true;
}

void HelveticaPage::set_colour(int colour) { (void)colour; }

void HelveticaPage::set_line_style(int style) {
  if (style != 1) style = 3;
  if (style == lineStyle) return;
  // A dash pattern takes effect when a path is stroked, so the lines drawn so far must be stroked
  // before it changes.
  stroke();
  lineStyle = style;
  // Without a page only the style is remembered, and begin_page sets it back to solid.
  if (!open) return;
  body += dash_operator(style == 1 ? page_number(dotsPerInch / 25.0) : "");
}

bool HelveticaPage::select_font(const std::string& option) {
  (void)option;
  return true;
}

double HelveticaPage::text_height() const {
  if (!open) return 0;
  return text_size_dots() / window.scaleY;
}

double HelveticaPage::text_width(const std::string& text) const {
  if (!open) return 0;
  // At 150 dots per inch "A" is 667 thousandths of 20.83, or 13.9 dots, which scaleX turns into
  // window units.
  return helvetica_width(text) / 1000 * text_size_dots() / window.scaleX;
}

void HelveticaPage::write_text(const PlacedText& text) {
  // Without a page both measures are 0, so the position becomes the anchor itself.
  const ClipPoint origin = measured_text_origin(text, text_width(text.text), text_height());
  move_to(origin.x, origin.y);
  if (!open || text.text.empty()) return;
  const ClipPoint at = to_device(window, window.x, window.y);
  if (!near_area(window, at)) return;
  // Text may not stand inside an unfinished PDF path, so pending lines are stroked first.
  stroke();
  body += text_operator(text, page_number(at.x), page_number(at.y));
}
