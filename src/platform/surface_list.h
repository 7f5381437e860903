// surface_list.h - one drawing surface that hands every operation on to
// several in turn, so that a plot drawn once goes onto each of them: the
// screen, and the printed page when the plot is printed.
#pragma once

#include <string>
#include <vector>

#include "platform/draw_surface.h"

class SurfaceList final : public DrawSurface {
 public:
  void clear();
  // The surfaces are drawn on in the order they were added; the list does
  // not own them.
  void add(DrawSurface& surface);

  void set_window(double left, double bottom, double right, double top) override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void set_colour(int colour) override;
  void set_line_style(int style) override;
  // Each surface draws the mark in its own way.
  void draw_mark(MarkShape shape, double x, double y, double halfWidth, double halfHeight) override;
  // Every surface is asked; true when every one can show the text, so that a
  // text one of them cannot show is left out by the plot on all of them.
  bool select_font(const std::string& option) override;
  void write_text(const PlacedText& text) override;

 private:
  std::vector<DrawSurface*> surfaces;
};
