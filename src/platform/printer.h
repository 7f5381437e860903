// printer.h - the printer of the plots: one PostScript page per plot.
//
// The page is black on white, its size given in printer dots; colours are
// not printed.  Text is set in the printer's own Helvetica of 10 points
// whatever typeface is asked for, and placed by its anchor and the widths
// and height of that font.
#pragma once

#include <string>

#include "platform/helvetica_page.h"

class PrintedPage final : public HelveticaPage {
 public:
  const char* file_extension() const override { return "ps"; }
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
