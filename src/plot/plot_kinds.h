// plot_kinds.h - the drawing routines of the four kinds of plot.
#pragma once

#include <vector>

struct DrawSurface;
struct PlotRequest;
struct Symbol;

// PLOT: the fitted model as a curve of 200 points over its independent
// variable, the observations as X marks, and on request the residual lines.
void draw_function_plot(const PlotRequest& request);
// SPLOT: one or two series of points, marked and optionally joined.
void draw_scatter_plot(const PlotRequest& request);

struct ValueRange {
  double lo = 0, hi = 0;
};
// Smallest and largest value of a variable over all observations; values
// that are not finite take no part.
ValueRange variable_range(const Symbol* variable);

// RPLOT: the residuals against a variable.
void draw_residual_plot(const PlotRequest& request);
// NPLOT: the sorted residuals against those expected of a normal
// distribution; returns their correlation, also when nothing can be drawn.
double draw_normal_plot(const PlotRequest& request);

// The numbers of a normal probability plot.
struct NormalScores {
  std::vector<double> actual;    // the residuals in ascending order
  std::vector<double> expected;  // the residuals a normal distribution leads one to expect
  double correlation = 0;        // of the two; 0 when all residuals are equal
};
NormalScores normal_scores(const double* residuals, int count, int parameters);

// X marks at the points (xs[k], ys[k]) whose x lies in [lo, hi].
void draw_marks(DrawSurface& surface, int count, const double* xs, const double* ys, double lo, double hi);
// The line y = x from x = lo to x = hi.
void draw_reference_line(DrawSurface& surface, double lo, double hi);
