// graphics_clip.h - cutting line segments to a rectangle, the drawing area
// of a device's window (device_window.h).
#pragma once

struct ClipPoint {
  double x = 0, y = 0;
};

// Cuts the segment a-b to [0, width] x [0, height] (Liang-Barsky); false when
// nothing of it lies inside or a point is not finite.  startCut and endCut
// tell which ends were moved.
bool clip_segment(ClipPoint& a, ClipPoint& b, double width, double height, bool& startCut, bool& endCut);
