// plot_engine.h - what all plots share: the fonts, the devices a plot is
// drawn on, axis scales and tick labels, the frame with its axes, grid and
// titles, point marks, and the end of a plot.
//
// A plot is drawn once, on the surface enter_graphics gives: the screen, and
// the printed page, PostScript and PDF, as well when the plot is printed.
// Drawing is done in window coordinates, 140 x 100 units with y upward;
// plotFrame turns data values into window coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/plot_fonts.h"

struct DrawSurface;
struct PlotRequest;
struct Symbol;

constexpr double WINDOW_WIDTH = 140;
constexpr double WINDOW_HEIGHT = 100;
constexpr double TH = 25.0 / 6.0;  // height of a line of text
constexpr double CW = 1.75;        // width estimate of one character of axis text
constexpr double TICK_INTERVAL = 20;

// Palette colours of the plot parts.
constexpr int COLOUR_AXES = 3;
constexpr int COLOUR_GRID = 8;
constexpr int COLOUR_TITLE = 7;
constexpr int COLOUR_SERIES = 9;
constexpr int COLOUR_CURVE = 10;
constexpr int COLOUR_RESIDUAL = 12;
// Line styles: 1 dashed (grid and residual lines), 3 solid.
constexpr int STYLE_DASHED = 1;
constexpr int STYLE_SOLID = 3;

struct PlotFrame {
  double left = 0, right = 0;    // window x of the frame's edges
  double bottom = 0, top = 0;    // window y of the frame's edges
  double xMin = 0, xMax = 0, xStep = 0, xScale = 0;
  std::int16_t xIntervals = 0, xMinor = 0;
  double yMin = 0, yMax = 0, yStep = 0, yScale = 0;
  std::int16_t yIntervals = 0, yMinor = 0;
  double xAxisY = 0, yAxisX = 0;  // set by the centring
  double labelArea = 0;           // left of the frame: vertical tick labels and axis title
};

extern PlotFrame plotFrame;

// One axis chosen by nice_scale.
struct AxisScale {
  double minimum = 0, maximum = 0, step = 0;
  double scale = 0;             // window units per data unit
  std::int16_t intervals = 0;   // major intervals
  std::int16_t minor = 0;       // minor divisions per interval
};

// The scale of [lo, hi] on an axis of `length` window units, with steps of
// 1, 2, 3, 4, 5, 6 or 8 times a power of ten, 20 units each.
AxisScale nice_scale(double lo, double hi, double length);

// The printf format shared by a set of tick labels.
struct TickFormat {
  std::string format;  // "%%%d.%dlf" or "%%%d.%dlE" filled in
  double width = 0;    // window width of the widest label
  double tiny = 0;     // values smaller than this in size are written as 0
};

TickFormat tick_format(const double* values, int count);
// One tick label in a TickFormat.
std::string tick_label(const TickFormat& format, double value);

// The title's text cut to what fits across the window when it is centred
// at window x `centre`.
std::string cut_title(const std::string& text, double centre = WINDOW_WIDTH / 2);
// Whether a request shows its title and its axis titles.
bool shows_title(const PlotRequest& request);
std::string shown_x_label(const PlotRequest& request);
std::string shown_y_label(const PlotRequest& request);

// `<listing name up to the last '.' of its file-name part>-<number>.<extension>`.
std::string plot_file_name(const std::string& listingPath, int number, const char* extension);

// The run's typefaces (see plot_fonts.h); true when there are any.
bool load_plot_fonts();
// Begins the plot's pages, the screen's picture and the printed pages when
// the request prints, and gives the surface that draws on all of them.
DrawSurface& enter_graphics(const PlotRequest& request);

// The frame for points (xs, ys) of which those with x in [xLo, xHi] set the
// vertical range, widened by the observations of yVar against xVar when both
// are given (function and residual plots).
void layout_function_axes(const PlotRequest& request, int count, const double* xs, const double* ys, double xLo,
                          double xHi, const Symbol* xVar, const Symbol* yVar);
// The frame for given ranges (scatter and normal probability plots).
void layout_scatter_axes(const PlotRequest& request, double xLo, double xHi, double yLo, double yHi);
// Moves the laid-out frame to the middle of the space left for it.
void centre_frame(const PlotRequest& request);
// Centring, grid and both axes.
void draw_frame(DrawSurface& surface, const PlotRequest& request);
// The title centred on the frame, above it.
void draw_title(DrawSurface& surface, const PlotRequest& request, const std::string& text);

// Window coordinates of a data point.
double window_x(double x);
double window_y(double y);
// A colour and the line style for what follows.
void select_colour(DrawSurface& surface, int colour, int lineStyle);
void draw_x_mark(DrawSurface& surface, double x, double y);
void draw_triangle_mark(DrawSurface& surface, double x, double y);

// The printed pages, the key wait and the screen's picture, each page written
// to its file.
void finish_plot(const PlotRequest& request);
