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

#include "platform/number_format.h"
#include "platform/output_file.h"

namespace {

// The file of one page: catalog, page tree, page, content stream, font and
// the document's information, in that order as objects 1 to 6.
std::string pdf_file(double widthPoints, double heightPoints, const std::string& content) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + page_number(widthPoints) + " " + page_number(heightPoints) +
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

std::string PdfPage::move_operator(const std::string& x, const std::string& y) const { return x + " " + y + " m\n"; }

std::string PdfPage::line_operator(const std::string& x, const std::string& y) const { return x + " " + y + " l\n"; }

std::string PdfPage::stroke_operator() const { return "S\n"; }

std::string PdfPage::dash_operator(const std::string& dash) const {
  return dash.empty() ? "[] 0 d\n" : "[" + dash + " " + dash + "] 0 d\n";
}

// The text matrix puts the baseline's start at the point; upward text is
// turned a quarter to the left.
std::string PdfPage::text_operator(const PlacedText& text, const std::string& x, const std::string& y) const {
  const char* const turn = text.upward ? "0 1 -1 0 " : "1 0 0 1 ";
  return "BT /F1 " + page_number(text_size_dots()) + " Tf " + turn + x + " " + y + " Tm " + page_string(text.text) +
         " Tj ET\n";
}

bool PdfPage::end_page(const std::string& path) {
  if (!open) return false;
  stroke();
  const double points = 72.0 / dotsPerInch;
  // The content is drawn in dots, scaled to points, on a white page.
  std::string stream = "q\n" + page_number(points) + " 0 0 " + page_number(points) + " 0 0 cm\n";
  stream += format_text("1 g 0 0 %d %d re f 0 g 0 G\n", width, height);
  stream += format_text("%d w 1 J 1 j\n", dotsPerInch / 150);
  stream += body;
  stream += "Q\n";
  const std::string file = pdf_file(width * points, height * points, stream);
  reset();
  return write_file_whole(path, file, nullptr);
}

void PdfPage::reset() { *this = PdfPage{}; }
