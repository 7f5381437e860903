// pixel_thinning.h - keeping a plot of many observations a picture that a
// viewer can open.
//
// A series of more than 20 000 points is thinned on the pixels of the
// screen's picture: each pixel holds at most one mark of the series (the
// first point that falls on it), and consecutive points of its line that
// fall on one pixel are drawn as one.  What is left out lies under what is
// drawn, so the picture looks the same; its size is bounded by the number of
// pixels instead of growing with the observations.  A smaller series is drawn
// point by point, exactly as it always was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A series of more points than this is thinned.
constexpr std::size_t THINNING_THRESHOLD = 20000;

struct PixelThinning {
  bool active = false;
  std::vector<bool> marked;      // by pixel: the series has a mark there
  std::int64_t linePixel = -1;   // the pixel of the line's last point; -1 for none
};

// The thinning of one series of `points` points: inactive up to the threshold.
PixelThinning pixel_thinning(std::size_t points);
// The pixel of a point in window coordinates, numbered over the picture and
// a border of one pixel round it, which the points beyond the picture
// share; -1 for a point that is not finite.
std::int64_t pixel_of(double x, double y);
// Whether to draw a mark at (x, y): always when the thinning is inactive or
// the point is not finite; otherwise when the pixel has no mark yet (it has
// one from then on).
bool take_mark(PixelThinning& thinning, double x, double y);
// Whether (x, y) is a new point of the series's line: always when the
// thinning is inactive or the point is not finite; otherwise when it lies
// on another pixel than the line's last point (which it then becomes).
bool take_line_point(PixelThinning& thinning, double x, double y);
