// draw_surface.h - what a plot is drawn on: move, line, colour, line style,
// window, marks, typeface and text, and the pages a device writes to files.
//
// An abstract struct with virtual operations rather than a record of
// function pointers: every device keeps state of its own (the picture so
// far, the page, the line being drawn), and a virtual call carries that
// state with it where a record of function pointers would need a context
// pointer handed back by hand.  A new device is one class in one file; the
// window mapping, the clipping and the placing of measured text it can take
// from device_window.h and from measured_text_origin below.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics_clip.h"

// Which point of a text its anchor gives.  Text that runs upward is turned a
// quarter to the left: its top side faces left and it runs along y.
enum class TextAnchor : std::uint8_t {
  TopCentre,    // the middle of the top side
  MiddleLeft,   // the middle of the side where the text begins
  MiddleRight,  // the middle of the side where it ends
};

// One text and where it goes.  The plot knows the size of its text only by
// an estimate of its own, from which it puts the top left corner of the
// first character; a device that measures its text places it by the anchor
// and its own text sizes instead.
struct PlacedText {
  std::string text;
  bool upward = false;
  double cornerX = 0, cornerY = 0;  // window coordinates, from the plot's estimate
  double anchorX = 0, anchorY = 0;  // window coordinates
  TextAnchor anchor = TextAnchor::MiddleLeft;
};

// The marks of the observations.
enum class MarkShape : std::uint8_t {
  Cross,     // an X: two strokes from corner to corner
  Triangle,  // a triangle standing on its base, its apex up
};

struct DrawSurface {
  virtual ~DrawSurface() = default;
  // Window coordinates from (left, bottom) to (right, top) over the whole
  // page, y upward.  A window without extent, or one given by values that
  // are not finite, keeps the old one.
  virtual void set_window(double left, double bottom, double right, double top) = 0;
  virtual void move_to(double x, double y) = 0;
  // A line from the current position, which moves to (x, y).  A point that
  // is not finite draws nothing.
  virtual void line_to(double x, double y) = 0;
  // A palette index 0 to 15; a device without colours ignores it.
  virtual void set_colour(int colour) = 0;
  // 1 dashed, anything else solid.
  virtual void set_line_style(int style) = 0;
  // A mark centred at (x, y) that reaches halfWidth and halfHeight (window
  // units) from its centre.  The current position is left undefined.  By
  // default the mark is drawn as lines (draw_mark_lines); a surface may draw
  // marks of a size of its own.
  virtual void draw_mark(MarkShape shape, double x, double y, double halfWidth, double halfHeight);
  // Selects a typeface and size by an option text such as "t'helv'h12w8b";
  // false when the surface cannot show text in it, and nothing changes.
  virtual bool select_font(const std::string& option) = 0;
  // Writes a text in the selected typeface.  The current position is left
  // where the text was put.
  virtual void write_text(const PlacedText& text) = 0;
};

// A device whose drawing goes onto pages, each written to a file of its own.
// How a page begins is the device's own business (the printer needs its size
// in dots); ending it is the same for all.
struct PageDevice : DrawSurface {
  // The extension of the files a page is written to, without the dot.
  virtual const char* file_extension() const = 0;
  // Writes the page to a file and forgets it; false when it could not be
  // written (or, for a device that says so, when no page was begun).
  virtual bool end_page(const std::string& path) = 0;
};

// The lines of a mark: an X as a falling stroke, then a rising one; a
// triangle as one line from the left corner of its base over the apex and
// back.
void draw_mark_lines(DrawSurface& surface, MarkShape shape, double x, double y, double halfWidth,
                     double halfHeight);

// The left end of the baseline of a text `width` long and `height` high (in
// window units) that is placed by its anchor.  The baseline lies 0.75 of the
// height below the top, the middle 0.35 of it below the top.
ClipPoint measured_text_origin(const PlacedText& text, double width, double height);
