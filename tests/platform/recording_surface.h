// recording_surface.h - a drawing surface for the tests that keeps a line
// of text for every operation asked of it, and every text it was given.
#pragma once

#include <string>
#include <vector>

#include "platform/draw_surface.h"

class RecordingSurface final : public DrawSurface {
 public:
  // Whether select_font says the surface can show text in the typeface.
  bool fontsAvailable = true;
  // "window l b r t", "move x y", "line x y", "colour c", "style s",
  // "font option" and "text ..." in the order asked, numbers as %g gives them.
  std::vector<std::string> operations;
  std::vector<PlacedText> texts;

  void set_window(double left, double bottom, double right, double top) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void set_colour(int colour) override;
  void set_line_style(int style) override;
  bool select_font(const std::string& option) override;
  void write_text(const PlacedText& text) override;
};
