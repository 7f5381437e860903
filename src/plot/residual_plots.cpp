// residual_plots.cpp - the residual plot of RPLOT and the normal probability
// plot of NPLOT with its correlation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "functions/special_functions.h"
#include "lang/symbols.h"
#include "platform/draw_surface.h"
#include "platform/number_format.h"
#include "plot/pixel_thinning.h"
#include "plot/plot_engine.h"
#include "plot/plot_kinds.h"
#include "base/plot_request.h"
#include "base/computation_arrays.h"

namespace {

bool inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Residuals of the last fit or of the current iteration, observed minus predicted.
std::vector<double> residuals() {
  std::vector<double> r(static_cast<std::size_t>(observationTable.count), 0.0);
  if (computation.predictedValues == nullptr || computation.observedValues == nullptr) return r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = computation.observedValues[i] - computation.predictedValues[i];
  return r;
}

}  // namespace

void draw_marks(DrawSurface& surface, int count, const double* xs, const double* ys, double lo, double hi) {
  select_colour(surface, COLOUR_SERIES, STYLE_SOLID);
  PixelThinning thinning = pixel_thinning(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int k = 0; k < count; ++k) {
    if (!inside(xs[k], lo, hi)) continue;
    const double wx = window_x(xs[k]), wy = window_y(ys[k]);
    if (take_mark(thinning, wx, wy)) draw_x_mark(surface, wx, wy);
  }
}

void draw_reference_line(DrawSurface& surface, double lo, double hi) {
  select_colour(surface, COLOUR_RESIDUAL, STYLE_SOLID);
  surface.move_to(window_x(lo), window_y(lo));
  surface.line_to(window_x(hi), window_y(hi));
}

void draw_residual_plot(const PlotRequest& request) {
  const Symbol* x = request.xVar;
  if (x == nullptr) return;
  const ValueRange range = request.hasDomain ? ValueRange{request.domainLow, request.domainHigh} : variable_range(x);
  const std::vector<double> all = residuals();
  std::vector<double> xs, rs;
  // Work variables start from their initial values, as in every other pass over the observations.
  reset_work_values();
  for (std::int32_t i = 0; i < observationTable.count; ++i) {
    const double v = variable_values_at(x, i);
    if (!inside(v, range.lo, range.hi)) continue;
    xs.push_back(v);
    rs.push_back(all[static_cast<std::size_t>(i)]);
  }
  const int count = static_cast<int>(xs.size());
  layout_function_axes(request, count, xs.data(), rs.data(), range.lo, range.hi, nullptr, nullptr);
  if (!load_plot_fonts()) return;
  DrawSurface& surface = enter_graphics(request);
  draw_frame(surface, request);
  if (shows_title(request)) draw_title(surface, request, request.title);
  draw_marks(surface, count, xs.data(), rs.data(), range.lo, range.hi);
  finish_plot(request);
}

NormalScores normal_scores(const double* values, int count, int parameters) {
  NormalScores scores;
  if (count <= 0) return scores;
  const std::size_t n = static_cast<std::size_t>(count);
  scores.actual.assign(values, values + n);
  // Residuals are brought to at most 1 in size before they are squared, so
  // that huge ones do not overflow the sum.
  double largest = 0;
  for (double a : scores.actual) largest = std::fmax(largest, std::fabs(a));
  double scaledSquares = 0;
  if (largest > 0) {
    for (double a : scores.actual) scaledSquares += (a / largest) * (a / largest);
  }
  // NaN sorts last, so the order stays a strict weak one whatever the residuals.
  std::sort(scores.actual.begin(), scores.actual.end(),
            [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  // With no more observations than parameters the residuals are scaled as
  // for one degree of freedom; the correlation does not depend on it.
  const int freedom = count > parameters ? count - parameters : 1;
  const double s = largest > 0 ? largest * std::sqrt(scaledSquares / freedom) : 0;
  std::vector<double> z(n);
  scores.expected.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    z[i] = inverse_normal((static_cast<double>(i) + 1 - 0.375) / (count + 0.25));
    scores.expected[i] = z[i] * s;
  }
  // Equal residuals have no correlation with anything: it is taken as 0.
  if (count < 2 || !(scores.actual.front() < scores.actual.back())) return scores;
  // The correlation is that of z and the scaled residuals; neither change alters it.
  double sz = 0, sa = 0, szz = 0, saa = 0, sza = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = scores.actual[i] / largest;
    sz += z[i];
    sa += a;
    szz += z[i] * z[i];
    saa += a * a;
    sza += z[i] * a;
  }
  const double denominator = (szz - sz * sz / count) * (saa - sa * sa / count);
  if (!(denominator > 0)) return scores;
  scores.correlation = (sza - sz * sa / count) / std::sqrt(denominator);
  return scores;
}

double draw_normal_plot(const PlotRequest& request) {
  const std::vector<double> all = residuals();
  if (all.empty()) return 0;
  const NormalScores scores = normal_scores(all.data(), static_cast<int>(all.size()), symbolTable.parameterCount);
  const std::vector<double>& e = scores.expected;
  const std::vector<double>& a = scores.actual;
  const int count = static_cast<int>(e.size());
  const double lo = e.front(), hi = e.back();
  layout_scatter_axes(request, lo, hi, std::fmin(a.front(), e.front()), std::fmax(a.back(), e.back()));
  if (!load_plot_fonts()) return scores.correlation;
  DrawSurface& surface = enter_graphics(request);
  draw_frame(surface, request);
  if (!request.noTitle) {
    draw_title(surface, request, format_text("%s (r=%.3lf)", request.title.c_str(), scores.correlation));
  }
  draw_reference_line(surface, lo, hi);
  draw_marks(surface, count, e.data(), a.data(), lo, hi);
  finish_plot(request);
  return scores.correlation;
}
