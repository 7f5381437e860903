// beta_slopes.cpp - the derivative of BETAI (functions/beta_slopes.h).
#include "functions/beta_slopes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "functions/builtin_rules.h"
#include "functions/central_difference.h"
#include "functions/special_functions.h"

namespace {

constexpr double INFINITE = std::numeric_limits<double>::infinity();

// The step in a shape parameter a is 1% of the scale on which I_x(a, b)
// varies with it: a itself for small a, sqrt(a) for large a, and
// 1 / |ln x| where the power x^a sets it (for b, 1 - x in place of x).
// The extrapolated difference then has an error of about 1e-10 relative
// from the step.  The continued fraction gives its values to about 1e-8,
// with jumps of that size where the count of its terms changes, or its
// branch, at x = (a + 1) / (a + b + 2): over the step that is about 1e-7 of
// the slope at most points, and up to 1e-4 where the step spans a branch
// change with large shapes.
constexpr double SHAPE_STEP = 0.01;

double shape_step(double shape, double logOfBase) {
  return SHAPE_STEP * std::min({shape, std::sqrt(shape), -1 / logOfBase});
}

// The density of I_x(a, b) in x.  At the ends it is infinite, a finite
// limit (1/B(1, b) = b), or 0, by the power of x or 1 - x there.
double beta_density(double x, double a, double b) {
  if (x == 0) return a < 1 ? INFINITE : a == 1 ? b : 0;
  if (x == 1) return b < 1 ? INFINITE : b == 1 ? a : 0;
  const double lnBeta = std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
  return std::exp((a - 1) * std::log(x) + (b - 1) * std::log1p(-x) - lnBeta);
}

}  // namespace

void betai_partials(double x, double a, double b, double, double value, double* p) {
  // At the ends of x the value is 0 or 1 whatever the shapes.
  if (x == 0 || x == 1) return set_partials(p, beta_density(x, a, b), 0, 0);
  const double stepInA = shape_step(a, std::log(x));
  const double stepInB = shape_step(b, std::log1p(-x));
  const double slopeInA = central_difference([x, b](double s) { return incomplete_beta(s, b, x); }, a, stepInA, value);
  const double slopeInB = central_difference([x, a](double s) { return incomplete_beta(a, s, x); }, b, stepInB, value);
  set_partials(p, beta_density(x, a, b), slopeInA, slopeInB);
}
