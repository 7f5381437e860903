// pdf_page.h - the printed plot as a PDF page: the PostScript page's
// drawing, size and text, for viewers that open PDF files.
//
// The page is black on white, its size given in printer dots and written in
// points, as the PostScript page is; colours are not printed.  Text is set
// in the standard Helvetica of 10 points whatever typeface is asked for, a
// font every PDF viewer has, so none is embedded, and it is placed by its
// anchor and Helvetica's own widths.  The file is written as plain text:
// objects, an uncompressed content stream, the cross-reference table and
// the trailer.
#pragma once

#include <string>

#include "platform/helvetica_page.h"

class PdfPage final : public HelveticaPage {
 public:
  const char* file_extension() const override { return "pdf"; }
  // False also when there was no page.
  bool end_page(const std::string& path) override;
  // Forgets an unfinished page (a new run).
  void reset();

 private:
  std::string move_operator(const std::string& x, const std::string& y) const override;
  std::string line_operator(const std::string& x, const std::string& y) const override;
  std::string stroke_operator() const override;
  std::string dash_operator(const std::string& dash) const override;
  std::string text_operator(const PlacedText& text, const std::string& x, const std::string& y) const override;
};
