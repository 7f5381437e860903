// printer.h - the printer of the plots: one PostScript page per plot.
//
// The plot engine calls these beside its screen operations while a plot is
// printed.  The page is black on white, its size given in printer dots;
// line style 1 is dashed and 3 solid.  Text is set in the printer's own
// Helvetica of 10 points, whose height and widths the engine asks for to
// place it.
#pragma once

#include <string>

// Starts a page of the given size in dots; resolution code 1 is 150 dots
// per inch, 2 is 300.  False (and no page) when the size is below one dot.
bool printer_begin_page(int widthDots, int heightDots, int resolutionCode);
// Window coordinates mapped onto the whole page, y upward.
void printer_set_window(double left, double right, double bottom, double top);
void printer_move_to(double x, double y);
void printer_line_to(double x, double y);
void printer_line_style(int style);
// The printer's text height in window units (the screen's height is given
// for printers that could follow it; this one does not).
double printer_text_height(double screenHeight);
// The printed width of a text in window units.
double printer_text_width(const std::string& text);
// Printed text runs to the right, or rotated to run upward.
void printer_text_upward(bool upward);
// Text with the left end of its baseline at the current position.
void printer_text(const std::string& text);
// Writes the page to a file and forgets it; false when there was no page or
// the file could not be written.
bool printer_output_page(const std::string& path);
// Forgets an unfinished page (a new run).
void printer_reset();
