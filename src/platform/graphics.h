// graphics.h - the graphics screen of the plots.
//
// The screen is a picture of 640 x 480 pixels with a black background and
// the standard 16-colour palette; switching the graphics mode on starts a
// picture and switching it off writes the picture as an SVG file.  Drawing
// uses a window coordinate system chosen with graphics_set_window (y
// upward).  Text is written in typefaces loaded from a font file: a text
// file of our own format that defines each typeface as an SVG font family
// (see share/QARTO.FON), chosen by option texts such as "t'helv'h12w8b".
#pragma once

#include <string>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// Starts a new, empty picture that graphics_mode_off will write to `picturePath`.
void graphics_mode_on(const std::string& picturePath);
// Back to text mode: writes the picture; false when the file could not be
// written.  True when no picture was started.
bool graphics_mode_off();

// Window coordinates from (left, bottom) to (right, top) over the whole picture.
void graphics_set_window(double left, double bottom, double right, double top);
void graphics_move_to(double x, double y);
// A line from the current position; a point that is not finite draws
// nothing and leaves no usable position, so the next line starts afresh.
void graphics_line_to(double x, double y);
// A palette index 0 to 15.
void graphics_set_colour(int colour);
// 1 dashed, anything else solid.
void graphics_set_line_style(int style);

// Adds the typefaces of a font file; the number it defines, 0 when it
// defines none, -1 when it cannot be read.
int graphics_load_fonts(const std::string& path);
// Selects a typeface and size by an option text: t'name' picks the typeface,
// digits after it or h and digits the height in pixels, w and digits the
// width, b the best fit; other letters are ignored.  The typeface's number,
// or -1 when the text names no loaded typeface or an impossible size.
int graphics_select_font(const std::string& option);
// Text runs to the right, or rotated to run upward.
void graphics_set_text_upward(bool upward);
// Writes text in the selected font with the top left corner of its first
// character at the current position.
void graphics_write_text(const std::string& text);

// Forgets the loaded typefaces and any unfinished picture (a new run).
void graphics_reset();
