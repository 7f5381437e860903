// surface_list.cpp - one drawing surface for several.
#include "platform/surface_list.h"

// Repeats each drawing call on the listed surfaces, so that all of them receive the same
// coordinates and state changes. The plot engine empties and refills the list for each plot before
// it sets the window, since a surface added later would miss the calls already made.
void SurfaceList::clear() { surfaces.clear(); }

// Only the address is kept, so the surface must outlive its entry.
void SurfaceList::add(DrawSurface& surface) { surfaces.push_back(&surface); }

void SurfaceList::set_window(double left, double bottom, double right, double top) {
  for (DrawSurface* surface : surfaces) surface->set_window(left, bottom, right, top);
}

void SurfaceList::move_to(double x, double y) {
  for (DrawSurface* surface : surfaces) surface->move_to(x, y);
}

void SurfaceList::line_to(double x, double y) {
  for (DrawSurface* surface : surfaces) surface->line_to(x, y);
}

void SurfaceList::set_colour(int colour) {
  for (DrawSurface* surface : surfaces) surface->set_colour(colour);
}

void SurfaceList::set_line_style(int style) {
  for (DrawSurface* surface : surfaces) surface->set_line_style(style);
}

void SurfaceList::draw_mark(MarkShape shape, double x, double y, double halfWidth, double halfHeight) {
  for (DrawSurface* surface : surfaces) surface->draw_mark(shape, x, y, halfWidth, halfHeight);
}

bool SurfaceList::select_font(const std::string& option) {
  bool every = true;
  for (DrawSurface* surface : surfaces) {
    // A refusal does not end the loop, so later surfaces still get the call; an empty list gives
    // true.
    if (!surface->select_font(option)) every = false;
  }
  return every;
}

void SurfaceList::write_text(const PlacedText& text) {
  for (DrawSurface* surface : surfaces) surface->write_text(text);
}
