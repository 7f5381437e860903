// pixel_thinning.cpp - thinning a series of many points on the screen's pixels.
#include "plot/pixel_thinning.h"

#include <cmath>

#include "platform/graphics.h"
#include "plot/plot_engine.h"

namespace {

// The pixels of the picture and a border of one round it.
constexpr std::int64_t COLUMNS = SCREEN_WIDTH + 2;
constexpr std::int64_t ROWS = SCREEN_HEIGHT + 2;

// The column (or row) of a device coordinate, from -1 to `size`: the
// border's for anything beyond the picture.
std::int64_t cell(double device, int size) {
  if (device < 0) return -1;
  if (device >= size) return size;
  return static_cast<std::int64_t>(device);
}

}  // namespace

PixelThinning pixel_thinning(std::size_t points) {
  PixelThinning thinning;
  if (points > THINNING_THRESHOLD) {
    thinning.active = true;
    thinning.marked.assign(static_cast<std::size_t>(COLUMNS * ROWS), false);
  }
  return thinning;
}

std::int64_t pixel_of(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  // As the screen maps its window of 140 x 100 units, y counted down.
  const double column = x * (SCREEN_WIDTH / WINDOW_WIDTH);
  const double row = SCREEN_HEIGHT - y * (SCREEN_HEIGHT / WINDOW_HEIGHT);
  return (cell(row, SCREEN_HEIGHT) + 1) * COLUMNS + cell(column, SCREEN_WIDTH) + 1;
}

bool take_mark(PixelThinning& thinning, double x, double y) {
  if (!thinning.active) return true;
  const std::int64_t pixel = pixel_of(x, y);
  if (pixel < 0) return true;
  auto slot = thinning.marked[static_cast<std::size_t>(pixel)];
  if (slot) return false;
  slot = true;
  return true;
}

bool take_line_point(PixelThinning& thinning, double x, double y) {
  if (!thinning.active) return true;
  const std::int64_t pixel = pixel_of(x, y);
  if (pixel >= 0 && pixel == thinning.linePixel) return false;
  thinning.linePixel = pixel;
  return true;
}
