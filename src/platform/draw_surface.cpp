// draw_surface.cpp - marks drawn as lines, and placing a measured text by
// its anchor.
#include "platform/draw_surface.h"

ClipPoint measured_text_origin(const PlacedText& text, double width, double height) {
  // How far the origin lies from the anchor along the text and across it.
  double along = 0, across = 0;
  switch (text.anchor) {
    case TextAnchor::TopCentre: along = width / 2, across = 0.75 * height; break;
    case TextAnchor::MiddleLeft: along = 0, across = 0.35 * height; break;
    case TextAnchor::MiddleRight: along = width, across = 0.35 * height; break;
  }
  // Upward text runs along y with its top side facing left.
  if (text.upward) return {text.anchorX + across, text.anchorY - along};
  return {text.anchorX - along, text.anchorY - across};
}

void DrawSurface::draw_mark(MarkShape shape, double x, double y, double halfWidth, double halfHeight) {
  draw_mark_lines(*this, shape, x, y, halfWidth, halfHeight);
}

void draw_mark_lines(DrawSurface& surface, MarkShape shape, double x, double y, double halfWidth,
                     double halfHeight) {
  const double a = halfWidth, b = halfHeight;
  if (shape == MarkShape::Cross) {
    surface.move_to(x - a, y + b);
    surface.line_to(x + a, y - b);
    surface.move_to(x + a, y + b);
    surface.line_to(x - a, y - b);
    return;
  }
  surface.move_to(x - a, y - b);
  surface.line_to(x, y + b);
  surface.line_to(x + a, y - b);
  surface.line_to(x - a, y - b);
}
