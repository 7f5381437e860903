// recording_surface.cpp - a drawing surface that records what it is asked.
#include "platform/recording_surface.h"

#include <cstdio>

namespace {

// %g keeps six significant digits and drops trailing zeros, so move_to(1.5, 2) is recorded as
// "move 1.5 2".
std::string numbers(const char* name, double a, double b) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %g %g", name, a, b);
  return text;
}

}  // namespace

// The empty name leaves a leading space in the second half, which joins "window 0 0" and " 140
// 100" into one entry.
void RecordingSurface::set_window(double left, double bottom, double right, double top) {
  operations.push_back(numbers("window", left, bottom) + numbers("", right, top));
}

void RecordingSurface::move_to(double x, double y) { operations.push_back(numbers("move", x, y)); }

void RecordingSurface::line_to(double x, double y) { operations.push_back(numbers("line", x, y)); }

void RecordingSurface::set_colour(int colour) { operations.push_back("colour " + std::to_string(colour)); }

void RecordingSurface::set_line_style(int style) { operations.push_back("style " + std::to_string(style)); }

// The request is recorded even when the answer is false, so a test can count refused fonts too.
bool RecordingSurface::select_font(const std::string& option) {
  operations.push_back("font " + option);
  return fontsAvailable;
}

// Only the string goes into operations; anchor, corner and direction are kept in texts.
void RecordingSurface::write_text(const PlacedText& text) {
  operations.push_back("text " + text.text);
  texts.push_back(text);
}
