// device_window.cpp - window coordinates on a device, and the line being
// drawn there.
#include "platform/device_window.h"

#include <cmath>

// Turns moves in window coordinates into clipped device segments. The caller's DeviceWindow holds
// all state: window_line_to maps both ends through to_device and advances the position, while
// end_line breaks the chain of joined segments.
DeviceWindow device_window(double width, double height, bool yDown) {
  DeviceWindow window;
  window.width = width;
  window.height = height;
  window.yDown = yDown;
  // These values cancel the flip in to_device: with height 480, y 100 gives up = 380, then 480 -
  // 380 = 100.
  if (yDown) {
    window.bottom = height;
    window.scaleY = -1;
  }
  return window;
}

bool set_device_window(DeviceWindow& window, double left, double bottom, double right, double top) {
  const double scaleX = window.width / (right - left), scaleY = window.height / (top - bottom);
  // A zero extent divides to infinity or NaN, caught here before any field changes.
  if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(left) || !std::isfinite(bottom)) {
    return false;
  }
  window.left = left;
  window.bottom = bottom;
  window.scaleX = scaleX;
  window.scaleY = scaleY;
  return true;
}

ClipPoint to_device(const DeviceWindow& window, double x, double y) {
  const double up = (y - window.bottom) * window.scaleY;
  return {(x - window.left) * window.scaleX, window.yDown ? window.height - up : up};
}

bool near_area(const DeviceWindow& window, const ClipPoint& point) {
  return std::fabs(point.x) <= 10 * window.width && std::fabs(point.y) <= 10 * window.height;
}

bool window_line_to(DeviceWindow& window, double x, double y, ClipPoint& from, ClipPoint& to, bool& joins) {
  from = to_device(window, window.x, window.y);
  to = to_device(window, x, y);
  // The position moves even when the segment is clipped away entirely.
  window.x = x;
  window.y = y;
  bool startCut = false, endCut = false;
  if (!clip_segment(from, to, window.width, window.height, startCut, endCut)) return false;
  // Exact comparison works because an unchanged mapping gives equal doubles for the same position.
  // It must precede the updates of lineOpen and lineEnd.
  joins = window.lineOpen && !startCut && from.x == window.lineEnd.x && from.y == window.lineEnd.y;
  // A cut end cannot be continued from.
  window.lineOpen = !endCut;
  window.lineEnd = to;
  return true;
}

void end_line(DeviceWindow& window) { window.lineOpen = false; }
