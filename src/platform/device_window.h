// device_window.h - window coordinates on a device: their mapping onto the
// device's drawing area, the current position, and the line being drawn
// there cut to the area.  Every device draws through one of these.
#pragma once

#include "platform/graphics_clip.h"

struct DeviceWindow {
  double width = 0, height = 0;  // the drawing area in device units
  bool yDown = false;            // device y counts down from the top edge
  // Window to device: x' = (x - left) * scaleX and y' = (y - bottom) * scaleY,
  // or height minus that when y counts down.
  double left = 0, bottom = 0, scaleX = 1, scaleY = 1;
  double x = 0, y = 0;  // the current position, window coordinates
  // The line drawn last ends at lineEnd (device units) and can be continued
  // from there.
  bool lineOpen = false;
  ClipPoint lineEnd;
};

// A window over a drawing area in which window coordinates are the device's
// own units, counted as the device counts them.
DeviceWindow device_window(double width, double height, bool yDown);

// Maps window coordinates from (left, bottom) to (right, top) onto the whole
// area; false, and no change, for a window without extent or one given by
// values that are not finite.
bool set_device_window(DeviceWindow& window, double left, double bottom, double right, double top);

ClipPoint to_device(const DeviceWindow& window, double x, double y);

// Whether a device point lies within ten times the area's size of its
// origin; text any farther away cannot be seen, and the bound keeps the
// numbers written for it short.
bool near_area(const DeviceWindow& window, const ClipPoint& point);

// The segment from the current position to (x, y), which becomes the current
// position.  False when no part of it lies on the area or a point is not
// finite; the line drawn last is then left as it was.  Otherwise `from` and
// `to` are the part on the area, `joins` tells whether it continues the line
// drawn last, and it becomes that line unless its end was cut at the edge.
bool window_line_to(DeviceWindow& window, double x, double y, ClipPoint& from, ClipPoint& to, bool& joins);

// The next segment starts a line of its own.
void end_line(DeviceWindow& window);
