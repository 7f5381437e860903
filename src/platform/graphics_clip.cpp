// graphics_clip.cpp - cutting line segments to a rectangle.
#include "platform/graphics_clip.h"

#include <cmath>

bool clip_segment(ClipPoint& a, ClipPoint& b, double width, double height, bool& startCut, bool& endCut) {
  startCut = endCut = false;
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
  // Long doubles keep the differences of huge coordinates finite.
  const long double x0 = a.x, y0 = a.y;
  const long double dx = static_cast<long double>(b.x) - x0, dy = static_cast<long double>(b.y) - y0;
  long double t0 = 0, t1 = 1;
  // A point at parameter t lies inside an edge while t * p <= q; negative p means the segment
  // enters there, positive that it leaves. From x = -5 to 15 with width 10, the left edge gives t0
  // = 5/20 = 0.25 and the right t1 = 15/20 = 0.75.
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {x0, width - x0, y0, height - y0};
  for (int k = 0; k < 4; ++k) {
    // Parallel to this edge, so it is wholly inside or outside; a zero-length segment passes here
    // four times.
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const long double t = q[k] / p[k];
    if (p[k] < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  startCut = t0 > 0;
  endCut = t1 < 1;
  if (startCut) a = {static_cast<double>(x0 + t0 * dx), static_cast<double>(y0 + t0 * dy)};
  if (endCut) b = {static_cast<double>(x0 + t1 * dx), static_cast<double>(y0 + t1 * dy)};
  return true;
}
