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

#include "platform/device_window.h"
#include "platform/draw_surface.h"

class PdfPage final : public PageDevice {
 public:
  // Starts a page of the given size in dots; resolution code 1 is 150 dots
  // per inch, 2 is 300.  False (and no page) when the size is below one dot.
  bool begin_page(int widthDots, int heightDots, int resolutionCode);
  const char* file_extension() const override { return "pdf"; }
  // False also when there was no page.
  bool end_page(const std::string& path) override;
  // Forgets an unfinished page (a new run).
  void reset();

  void set_window(double left, double bottom, double right, double top) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void set_colour(int colour) override;
  // 1 dashed, anything else solid (style 3).
  void set_line_style(int style) override;
  // Always true: the page has the one typeface.
  bool select_font(const std::string& option) override;
  void write_text(const PlacedText& text) override;

  // The text's height, and the width of a text, in window units; 0 without
  // a page.
  double text_height() const;
  double text_width(const std::string& text) const;

 private:
  void stroke();
  double text_size_dots() const;

  bool open = false;
  int width = 0, height = 0;  // dots
  int dotsPerInch = 150;
  DeviceWindow window = device_window(0, 0, false);
  int lineStyle = 3;
  bool strokePending = false;  // lines drawn since the last stroke
  std::string content;         // the page's content stream so far, in dots
};

