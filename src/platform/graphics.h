// graphics.h - the graphics screen of the plots, kept as SVG pictures.
//
// The screen is a picture of 640 x 480 pixels with a black background and
// the standard 16-colour palette; beginning a page starts a picture and
// ending it writes the picture as an SVG file.  Text is written in
// typefaces loaded from a font file: a text file of our own format that
// defines each typeface as an SVG font family (see share/QARTO.FON), chosen
// by option texts such as "t'helv'h12w8b".  The picture's viewer sets the
// text, so its size is not known here: a text goes where the plot's estimate
// puts its top left corner.
#pragma once

#include <string>
#include <vector>

#include "platform/device_window.h"
#include "platform/draw_surface.h"

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// One typeface of the font file.
struct ScreenTypeface {
  std::string name;       // the name an option text gives between quotes
  double height = 16;     // pixels, when the option text gives none
  double size = 1;        // SVG font size per pixel of height
  double baseline = 0.8;  // baseline below the top, per pixel of height
  double advance = 0.6;   // the character width that w asks for, per unit of font size
  std::string family;     // the SVG font-family list
};

// The typeface and size an option text selected.
struct ScreenFont {
  int typeface = -1;
  double height = 0;  // pixels
  double width = 0;   // pixels per character; 0 keeps the typeface's own proportion
};

class GraphicsScreen final : public PageDevice {
 public:
  // Adds the typefaces of a font file; the number it defines, 0 when it
  // defines none, -1 when it cannot be read.
  int load_fonts(const std::string& path);
  // Starts a new, empty picture.
  void begin_page();
  const char* file_extension() const override { return "svg"; }
  // True when no picture was begun.
  bool end_page(const std::string& path) override;
  // Forgets the loaded typefaces and any unfinished picture (a new run).
  void reset();

  void set_window(double left, double bottom, double right, double top) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void set_colour(int colour) override;
  void set_line_style(int style) override;
  // t'name' picks the typeface, digits after it or h and digits the height in
  // pixels, w and digits the width, b the best fit; other letters are
  // ignored.  False when the text names no loaded typeface or an impossible
  // size.
  bool select_font(const std::string& option) override;
  // The top left corner of the first character goes at the text's corner.
  void write_text(const PlacedText& text) override;

 private:
  void write_polyline();
  void break_line();

  std::vector<ScreenTypeface> typefaces;
  ScreenFont font;
  int colour = 15;
  int lineStyle = 3;
  DeviceWindow window = device_window(SCREEN_WIDTH, SCREEN_HEIGHT, true);
  bool open = false;
  std::string body;                 // the picture's elements so far
  std::vector<ClipPoint> polyline;  // the line being drawn, in pixels
};
