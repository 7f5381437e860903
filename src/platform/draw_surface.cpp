// draw_surface.cpp - placing a measured text by its anchor.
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
