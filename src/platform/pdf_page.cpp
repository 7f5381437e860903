// pdf_page.cpp - the printed plot as a PDF page in printer dots.
//
// The file follows the PDF reference's plain layout: a header, numbered
// objects, a cross-reference table giving each object's byte offset, and a
// trailer pointing at the table.  Every number is written with fixed
// decimals, since a PDF number has no exponent form.
#include "platform/pdf_page.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/helvetica_metrics.h"
#include "platform/number_format.h"
#include "platform/output_file.h"

namespace {

constexpr double TEXT_POINTS = 10;

std::string number(double v) { return format_text("%.2lf", v); }

// A PDF literal string; the standard encoding of the base font shows
// printable ASCII as itself.
std::string pdf_string(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    c = printable_ascii(c);
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// The file of one page: catalog, page tree, page, content stream, font and
// the document's information, in that order as objects 1 to 6.
std::string pdf_file(double widthPoints, double heightPoints, const std::string& content) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(widthPoints) + " " + number(heightPoints) +
          "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      format_text("<< /Length %zu >>\nstream\n", content.size()) + content + "endstream",
      // One of the standard fonts: the viewer has it, so it is not embedded.
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Creator (QARTO) /Producer (QARTO) >>",
  };
  // The second line's bytes above 127 mark the file as binary for programs
  // that guess.
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    offsets.push_back(file.size());
    file += format_text("%zu 0 obj\n", k + 1) + objects[k] + "\nendobj\n";
  }
  const std::size_t table = file.size();
  // Each entry is exactly 20 bytes, its line ending a blank and a line feed.
  file += format_text("xref\n0 %zu\n0000000000 65535 f \n", objects.size() + 1);
  for (std::size_t offset : offsets) file += format_text("%010zu 00000 n \n", offset);
  file += format_text("trailer\n<< /Size %zu /Root 1 0 R /Info 6 0 R >>\n", objects.size() + 1);
  file += format_text("startxref\n%zu\n%%%%EOF\n", table);
  return file;
}

}  // namespace

double PdfPage::text_size_dots() const { return TEXT_POINTS * dotsPerInch / 72.0; }

void PdfPage::stroke() {
  if (strokePending) content += "S\n";
  strokePending = false;
  end_line(window);
}

bool PdfPage::begin_page(int widthDots, int heightDots, int resolutionCode) {
  reset();
  if (widthDots < 1 || heightDots < 1) return false;
  open = true;
  width = widthDots;
  height = heightDots;
  dotsPerInch = resolutionCode == 1 ? 150 : 300;
  window = device_window(width, height, false);
  return true;
}

void PdfPage::set_window(double left, double bottom, double right, double top) {
  set_device_window(window, left, bottom, right, top);
}

void PdfPage::move_to(double x, double y) {
  window.x = x;
  window.y = y;
}

void PdfPage::line_to(double x, double y) {
  ClipPoint a, b;
  bool joins = false;
  if (!window_line_to(window, x, y, a, b, joins) || !open) return;
  if (!joins) content += number(a.x) + " " + number(a.y) + " m\n";
  content += number(b.x) + " " + number(b.y) + " l\n";
  strokePending = true;
}

void PdfPage::set_colour(int colour) { (void)colour; }

void PdfPage::set_line_style(int style) {
  if (style != 1) style = 3;
  if (style == lineStyle) return;
  stroke();
  lineStyle = style;
  if (!open) return;
  const double dash = dotsPerInch / 25.0;
  content += style == 1 ? "[" + number(dash) + " " + number(dash) + "] 0 d\n" : "[] 0 d\n";
}

bool PdfPage::select_font(const std::string& option) {
  (void)option;
  return true;
}

double PdfPage::text_height() const {
  if (!open) return 0;
  return text_size_dots() / window.scaleY;
}

double PdfPage::text_width(const std::string& text) const {
  if (!open) return 0;
  return helvetica_width(text) / 1000 * text_size_dots() / window.scaleX;
}

void PdfPage::write_text(const PlacedText& text) {
  const ClipPoint origin = measured_text_origin(text, text_width(text.text), text_height());
  move_to(origin.x, origin.y);
  if (!open || text.text.empty()) return;
  const ClipPoint at = to_device(window, window.x, window.y);
  if (!near_area(window, at)) return;
  stroke();
  // The text matrix puts the baseline's start at the point; upward text is
  // turned a quarter to the left.
  const char* const turn = text.upward ? "0 1 -1 0 " : "1 0 0 1 ";
  content += "BT /F1 " + number(text_size_dots()) + " Tf " + turn + number(at.x) + " " + number(at.y) + " Tm " +
             pdf_string(text.text) + " Tj ET\n";
}

bool PdfPage::end_page(const std::string& path) {
  if (!open) return false;
  stroke();
  const double points = 72.0 / dotsPerInch;
  // The content is drawn in dots, scaled to points, on a white page.
  std::string stream = "q\n" + number(points) + " 0 0 " + number(points) + " 0 0 cm\n";
  stream += format_text("1 g 0 0 %d %d re f 0 g 0 G\n", width, height);
  stream += format_text("%d w 1 J 1 j\n", dotsPerInch / 150);
  stream += content;
  stream += "Q\n";
  const std::string file = pdf_file(width * points, height * points, stream);
  reset();
  return write_file_whole(path, file, nullptr);
}

void PdfPage::reset() { *this = PdfPage{}; }
