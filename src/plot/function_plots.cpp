// function_plots.cpp - the function plot of PLOT and the scatter plot of
// SPLOT, and the range of a variable over the observations.
#include <cmath>
#include <cstdint>
#include <vector>

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "lang/symbols.h"
#include "platform/draw_surface.h"
#include "plot/pixel_thinning.h"
#include "plot/plot_engine.h"
#include "plot/plot_kinds.h"
#include "report/fit_diagnostics.h"
#include "report/model_gradient.h"
#include "base/plot_request.h"
#include "base/computation_arrays.h"
#include "base/messages.h"
#include "base/run_state.h"

namespace {

constexpr int CURVE_POINTS = 200;
// The confidence bounds of BAND: a dark red, thinner than the curve.
constexpr int COLOUR_BAND = 4;

bool inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

void widen(ValueRange& range, const ValueRange& other) {
  range.lo = std::fmin(range.lo, other.lo);
  range.hi = std::fmax(range.hi, other.hi);
}

ValueRange horizontal_range(const PlotRequest& request) {
  if (request.hasDomain) return {request.domainLow, request.domainHigh};
  return variable_range(request.xVar);
}

// The curve's x values: 200 equal steps from lo to hi, the last exactly hi.
double curve_x(double lo, double hi, int c) {
  const double last = CURVE_POINTS - 1;
  if (c == CURVE_POINTS - 1) return hi;
  const double width = hi - lo;
  // A width too large for a double is taken in two halves.
  if (!std::isfinite(width)) return lo + c * (hi / last - lo / last);
  return lo + c * width / last;
}

// One series of a scatter plot; points outside [lo, hi] are skipped.
void draw_series(DrawSurface& surface, const Symbol* x, const Symbol* y, bool connect, bool noMark, bool triangle,
                 double lo, double hi) {
  reset_work_values();
  bool drawn = false;
  PixelThinning thinning = pixel_thinning(static_cast<std::size_t>(observationTable.count));
  for (std::int32_t i = 0; i < observationTable.count; ++i) {
    double xv = 0, yv = 0;
    variable_values_at(x, y, i, xv, yv);
    if (!inside(xv, lo, hi)) continue;
    const double wx = window_x(xv), wy = window_y(yv);
    // A point on the pixel of the line's last one adds nothing: that
    // pixel has its mark already, and the line goes on from there.
    if (connect && !take_line_point(thinning, wx, wy)) continue;
    if (connect && drawn) surface.line_to(wx, wy);
    if (!noMark && take_mark(thinning, wx, wy)) {
      if (triangle) draw_triangle_mark(surface, wx, wy);
      else draw_x_mark(surface, wx, wy);
    }
    surface.move_to(wx, wy);
    drawn = true;
  }
}

// The confidence bounds of the curve at its points: the gradient of the
// model value in the parameters at each x, by the rule of the diagnostics.
void band_bounds(const std::vector<double>& xs, const std::vector<double>& ys, std::vector<double>& values,
                 bool xIsInput, std::size_t xIndex, std::vector<double>& lower, std::vector<double>& upper) {
  const ModelRun run = [&](std::int32_t c, double& value) {
    if (c == 0) reset_work_values();
    if (xIsInput) values[xIndex] = xs[static_cast<std::size_t>(c)];
    return run_model(c, values.data(), &value, nullptr);
  };
  std::vector<double> jacobian;
  model_jacobian(CURVE_POINTS, ys.data(), run, jacobian);
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  lower.resize(CURVE_POINTS);
  upper.resize(CURVE_POINTS);
  for (std::size_t c = 0; c < static_cast<std::size_t>(CURVE_POINTS); ++c) {
    const double half = fitBasis.t * std::sqrt(gradient_variance(&jacobian[c * p]));
    lower[c] = ys[c] - half;
    upper[c] = ys[c] + half;
  }
}

// A bound as a line through the points where it is a number.
void draw_bound(DrawSurface& surface, const std::vector<double>& xs, const std::vector<double>& bound) {
  bool drawing = false;
  for (std::size_t c = 0; c < bound.size(); ++c) {
    if (!std::isfinite(bound[c])) {
      drawing = false;
      continue;
    }
    if (drawing) surface.line_to(window_x(xs[c]), window_y(bound[c]));
    else surface.move_to(window_x(xs[c]), window_y(bound[c]));
    drawing = true;
  }
}

}  // namespace

ValueRange variable_range(const Symbol* variable) {
  if (variable->kind == SK_INPUT) return {variable->lower, variable->upper};
  ValueRange range;
  bool found = false;
  reset_work_values();
  for (std::int32_t i = 0; i < observationTable.count; ++i) {
    const double v = variable_values_at(variable, i);
    if (!std::isfinite(v)) continue;
    if (!found || v < range.lo) range.lo = v;
    if (!found || v > range.hi) range.hi = v;
    found = true;
  }
  return range;
}

void draw_function_plot(const PlotRequest& request) {
  const Symbol* x = request.xVar;
  const Symbol* y = request.yVar;
  if (x == nullptr) return;
  if (runState.screenEcho) write_screen_note("Beginning computations for plot.\n");
  const ValueRange range = horizontal_range(request);
  const double lo = range.lo, hi = range.hi;

  std::vector<double> xs(CURVE_POINTS), ys(CURVE_POINTS);
  const std::size_t inputs = static_cast<std::size_t>(symbolTable.inputCount);
  std::vector<double> values(inputs, 0.0);
  for (std::size_t j = 0; j < inputs && j < observationTable.values.size(); ++j) values[j] = observationTable.values[j];
  const bool xIsInput = x->kind == SK_INPUT && x->index >= 0 && static_cast<std::size_t>(x->index) < inputs;
  reset_work_values();
  for (int c = 0; c < CURVE_POINTS; ++c) {
    xs[static_cast<std::size_t>(c)] = curve_x(lo, hi, c);
    if (xIsInput) values[static_cast<std::size_t>(x->index)] = xs[static_cast<std::size_t>(c)];
    run_model(c, values.data(), &ys[static_cast<std::size_t>(c)], nullptr);
  }

  std::vector<double> lower, upper;
  if (request.showBand && !fitBasis.available) {
    write_listing_text("Note: the plot is drawn without its band: " + fitBasis.why + ".\n");
  } else if (request.showBand) {
    band_bounds(xs, ys, values, xIsInput, xIsInput ? static_cast<std::size_t>(x->index) : 0, lower, upper);
  }
  if (lower.empty()) {
    layout_function_axes(request, CURVE_POINTS, xs.data(), ys.data(), lo, hi, x, y);
  } else {
    // The axes take in the bounds as well as the curve.
    std::vector<double> allX, allY;
    allX.reserve(3 * xs.size());
    allY.reserve(ys.size() + lower.size() + upper.size());
    for (int copy = 0; copy < 3; ++copy) allX.insert(allX.end(), xs.begin(), xs.end());
    allY.insert(allY.end(), ys.begin(), ys.end());
    allY.insert(allY.end(), lower.begin(), lower.end());
    allY.insert(allY.end(), upper.begin(), upper.end());
    layout_function_axes(request, 3 * CURVE_POINTS, allX.data(), allY.data(), lo, hi, x, y);
  }
  if (!load_plot_fonts()) return;
  DrawSurface& surface = enter_graphics(request);
  draw_frame(surface, request);
  if (shows_title(request)) draw_title(surface, request, request.title);

  if (y != nullptr && request.showResiduals && computation.predictedValues != nullptr) {
    select_colour(surface, COLOUR_RESIDUAL, STYLE_DASHED);
    reset_work_values();
    // Among many, one residual line for each pixel of the marks.
    PixelThinning thinning = pixel_thinning(static_cast<std::size_t>(observationTable.count));
    for (std::int32_t i = 0; i < observationTable.count; ++i) {
      double xv = 0, yv = 0;
      variable_values_at(x, y, i, xv, yv);
      if (!inside(xv, lo, hi)) continue;
      const double wx = window_x(xv), wy = window_y(yv), wp = window_y(computation.predictedValues[i]);
      if (!(std::fabs(wy - wp) > 0.4)) continue;
      if (!take_mark(thinning, wx, wy)) continue;
      // A gap of 0.2 at the mark and at the curve.
      if (wp >= wy) {
        surface.move_to(wx, wy + 0.2);
        surface.line_to(wx, wp - 0.2);
      } else {
        surface.move_to(wx, wy - 0.2);
        surface.line_to(wx, wp + 0.2);
      }
    }
  }
  if (y != nullptr) {
    select_colour(surface, COLOUR_SERIES, STYLE_SOLID);
    reset_work_values();
    PixelThinning thinning = pixel_thinning(static_cast<std::size_t>(observationTable.count));
    for (std::int32_t i = 0; i < observationTable.count; ++i) {
      double xv = 0, yv = 0;
      variable_values_at(x, y, i, xv, yv);
      if (!inside(xv, lo, hi)) continue;
      const double wx = window_x(xv), wy = window_y(yv);
      if (take_mark(thinning, wx, wy)) draw_x_mark(surface, wx, wy);
    }
  }
  if (!lower.empty()) {
    select_colour(surface, COLOUR_BAND, STYLE_SOLID);
    draw_bound(surface, xs, lower);
    draw_bound(surface, xs, upper);
  }
  select_colour(surface, COLOUR_CURVE, STYLE_SOLID);
  surface.move_to(window_x(xs[0]), window_y(ys[0]));
  for (int c = 1; c < CURVE_POINTS; ++c) {
    surface.line_to(window_x(xs[static_cast<std::size_t>(c)]), window_y(ys[static_cast<std::size_t>(c)]));
  }
  finish_plot(request);
}

void draw_scatter_plot(const PlotRequest& request) {
  // A scatter plot without a vertical variable (a model without a dependent
  // variable and no YVAR) has nothing to show.
  if (request.xVar == nullptr || request.yVar == nullptr) return;
  const bool second = request.xVar2 != nullptr && request.yVar2 != nullptr;
  ValueRange vertical = variable_range(request.yVar);
  if (second) widen(vertical, variable_range(request.yVar2));
  ValueRange horizontal;
  if (request.hasDomain) {
    horizontal = {request.domainLow, request.domainHigh};
  } else {
    horizontal = variable_range(request.xVar);
    if (second) widen(horizontal, variable_range(request.xVar2));
  }
  layout_scatter_axes(request, horizontal.lo, horizontal.hi, vertical.lo, vertical.hi);
  if (!load_plot_fonts()) return;
  DrawSurface& surface = enter_graphics(request);
  draw_frame(surface, request);
  if (shows_title(request)) draw_title(surface, request, request.title);
  select_colour(surface, COLOUR_SERIES, STYLE_SOLID);
  draw_series(surface, request.xVar, request.yVar, request.connect, request.noMark, false, horizontal.lo,
              horizontal.hi);
  if (second) {
    select_colour(surface, COLOUR_CURVE, STYLE_SOLID);
    draw_series(surface, request.xVar2, request.yVar2, request.connect2, request.noMark2, true, horizontal.lo,
                horizontal.hi);
  }
  finish_plot(request);
}
