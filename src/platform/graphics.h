// graphics.h - the graphics screen of the plots, kept as SVG pictures.
//
// The screen is a picture of 640 x 480 pixels in one of two looks (see
// plot_style.h); beginning a page starts a picture and ending it writes the
// picture as an SVG file, with a title and a description for viewers that
// show them.  Text is written in typefaces taken from a font text: our own
// format that defines each typeface as an SVG font family with its metrics
// (see share/QARTO.FON, which is also built into the program), chosen by
// option texts such as "t'helv'h12w8b".  The viewer sets the text in whatever
// font of the family it has, so the text is placed by its anchor and the
// viewer's own measure of it: text-anchor centres it or ends it there, and
// the baseline lies where the typeface's metrics put it.
#pragma once

#include <string>
#include <vector>

#include "platform/device_window.h"
#include "platform/draw_surface.h"
#include "platform/plot_style.h"

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// One typeface of the font file.
struct ScreenTypeface {
  std::string name;       // the name an option text gives between quotes
  double height = 16;     // pixels, when the option text gives none
  double size = 1;        // SVG font size per pixel of height
  double baseline = 0.8;  // baseline below the top, per pixel of height
  // The width of a character per unit of font size, as the font file gives
  // it; text is set in the viewer's own widths (see write_text).
  double advance = 0.6;
  std::string family;     // the SVG font-family list
};

// The typeface and size an option text selected.
struct ScreenFont {
  int typeface = -1;
  double height = 0;  // pixels
};

class GraphicsScreen final : public PageDevice {
 public:
  // Adds the typefaces of a font file; the number it defines, 0 when it
  // defines none, -1 when it cannot be read.
  int load_fonts(const std::string& path);
  // Adds the typefaces of a font text (the contents of a font file); the
  // number it defines.
  int load_font_text(const std::string& text);
  // The look of the pictures begun from now on.
  void set_style(const PlotStyle& newStyle);
  // The title and the description the pictures from now on carry; empty
  // ones are left out.
  void set_description(const std::string& title, const std::string& description);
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
  // Marks of the size the look gives, or the plot's when it gives none.
  void draw_mark(MarkShape shape, double x, double y, double halfWidth, double halfHeight) override;
  // t'name' picks the typeface, digits after it or h and digits the height in
  // pixels, w and digits the width, b the best fit; other letters are
  // ignored.  False when the text names no loaded typeface or an impossible
  // size.  The width is checked but not applied: text keeps its typeface's
  // proportions, because a text stretched by a transform cannot be placed
  // by its anchor in every viewer (librsvg anchors it as if unstretched).
  bool select_font(const std::string& option) override;
  // The text goes by its anchor: a top anchor has the top of the
  // typeface's cell there, a middle one the middle of its capitals, and
  // the viewer centres or ends the text there by its own measure of it.
  void write_text(const PlacedText& text) override;

 private:
  void write_polyline();
  void break_line();

  std::vector<ScreenTypeface> typefaces;
  const PlotStyle* look = &paper_style();
  std::string pictureTitle, pictureDescription;
  bool drawingMark = false;  // the lines drawn are those of a mark
  ScreenFont font;
  int colour = 15;
  int lineStyle = 3;
  DeviceWindow window = device_window(SCREEN_WIDTH, SCREEN_HEIGHT, true);
  bool open = false;
  std::string body;                 // the picture's elements so far
  std::vector<ClipPoint> polyline;  // the line being drawn, in pixels
};
