// helvetica_page.h - what the two printed pages (PostScript and PDF) share:
// a page of printer dots, black on white, its lines clipped to the window
// and joined where they continue, dashed or solid, and text in Helvetica of
// 10 points placed by its anchor and that font's own widths.
//
// A page differs from the other only in the words of its drawing language,
// which a derived page gives through the operator hooks, and in the file
// it writes around them (end_page).
#pragma once

#include <string>

#include "platform/device_window.h"
#include "platform/draw_surface.h"

class HelveticaPage : public PageDevice {
 public:
  // Starts a page of the given size in dots; resolution code 1 is 150 dots
  // per inch, 2 is 300.  False (and no page) when the size is below one dot.
  bool begin_page(int widthDots, int heightDots, int resolutionCode);

  void set_window(double left, double bottom, double right, double top) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void set_colour(int colour) override;
  // 1 dashed, anything else solid (style 3).
  void set_line_style(int style) override;
  // Always true: the page has the one typeface.
  bool select_font(const std::string& option) override;
  void write_text(const PlacedText& text) override;

  // The printed text's height, and the printed width of a text, in window
  // units; 0 without a page.
  double text_height() const;
  double text_width(const std::string& text) const;

 protected:
  // The drawing language: a path's start and its next point, the stroke of
  // the path drawn so far, a dash pattern of `dash` dots (0: solid), and a
  // text whose baseline starts at `at` (in dots).
  virtual std::string move_operator(const std::string& x, const std::string& y) const = 0;
  virtual std::string line_operator(const std::string& x, const std::string& y) const = 0;
  virtual std::string stroke_operator() const = 0;
  virtual std::string dash_operator(const std::string& dash) const = 0;
  virtual std::string text_operator(const PlacedText& text, const std::string& x, const std::string& y) const = 0;

  // Ends the path drawn so far with a stroke.
  void stroke();
  double text_size_dots() const;
  // Back to no page.
  void clear_page();

  bool open = false;
  int width = 0, height = 0;  // dots
  int dotsPerInch = 150;
  DeviceWindow window = device_window(0, 0, false);
  int lineStyle = 3;
  bool strokePending = false;  // lines drawn since the last stroke
  std::string body;            // the page's drawing so far, in dots
};

// A number of a page: two fixed decimals, never an exponent.
std::string page_number(double v);
// A string of either language: printable ASCII, with ( ) and \ escaped.
std::string page_string(const std::string& text);
