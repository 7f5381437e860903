// png_image.h - reads the PNG images that renderers make of our pictures
// and pages, so that tests can look at their pixels.
//
// Only what renderers write is read: 8 bits a sample, grey, grey with
// alpha, RGB or RGBA, not interlaced.  The pixels are inflated and
// unfiltered here (RFC 1950/1951 and the filters of the PNG format), so
// the tests need no image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The image in a PNG file; false, with the reason in `why`, when it cannot
// be read.  Alpha is dropped as if the image lay on white.
bool read_png(const std::string& path, RgbImage& image, std::string& why);

// The pixel at column x, row y from the top; white outside the image.
Rgb pixel_at(const RgbImage& image, int x, int y);

// Whether a pixel is ink: dark, as a black line or text is after smoothing
// at its edge has lightened it at most half way.
bool is_ink(const Rgb& pixel);
bool is_white(const Rgb& pixel);

// Whether any pixel within `radius` of (x, y) is ink.
bool ink_near(const RgbImage& image, int x, int y, int radius);

// The smallest box holding every ink pixel of the region from (x0, y0) to
// (x1, y1), both included; false when the region has no ink.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
bool ink_box(const RgbImage& image, int x0, int y0, int x1, int y1, InkBox& box);
