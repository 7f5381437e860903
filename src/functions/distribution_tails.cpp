// distribution_tails.cpp - the incomplete beta continued fraction and the t
// and F tails and quantiles built on it.
#include "functions/distribution_tails.h"

#include <cmath>
#include <limits>

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double EPSILON = std::numeric_limits<double>::epsilon();
constexpr double TINY = 1e-300;

double log_beta(double a, double b) { return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b); }

// The continued fraction of I_x(a, b) / (x^a y^b / (a B(a, b))), A&S 26.5.8,
// by the modified Lentz method.  Converges fast for x < (a + 1) / (a + b + 2).
double beta_fraction(double a, double b, double x) {
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < TINY) d = TINY;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    // The even step d_{2m}, then the odd step d_{2m+1}.
    double numerator = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + numerator * d;
    if (std::fabs(d) < TINY) d = TINY;
    c = 1.0 + numerator / c;
    if (std::fabs(c) < TINY) c = TINY;
    d = 1.0 / d;
    h *= d * c;
    numerator = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + numerator * d;
    if (std::fabs(d) < TINY) d = TINY;
    c = 1.0 + numerator / c;
    if (std::fabs(c) < TINY) c = TINY;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < 4.0 * EPSILON) break;
  }
  return h;
}

// x^a y^b / (a B(a, b)) times the fraction, for the side where it converges.
double lower_side(double a, double b, double x, double y) {
  const double logFront = a * std::log(x) + b * std::log(y) - log_beta(a, b) - std::log(a);
  return std::exp(logFront) * beta_fraction(a, b, x);
}

// The density of Student's t.
double t_density(double t, double freedom) {
  const double logFront = std::lgamma(0.5 * (freedom + 1.0)) - std::lgamma(0.5 * freedom) -
                          0.5 * std::log(freedom * M_PI);
  return std::exp(logFront - 0.5 * (freedom + 1.0) * std::log1p(t * t / freedom));
}

}  // namespace

double regularized_beta(double a, double b, double x, double y) {
  if (!(a > 0) || !(b > 0) || !(x >= 0) || !(y >= 0) || !(x <= 1) || !(y <= 1)) return NOT_A_NUMBER;
  if (x == 0) return 0.0;
  if (y == 0) return 1.0;
  if (x < (a + 1.0) / (a + b + 2.0)) return lower_side(a, b, x, y);
  return 1.0 - lower_side(b, a, y, x);
}

double t_upper_tail(double t, double freedom) {
  if (std::isnan(t) || !(freedom > 0)) return NOT_A_NUMBER;
  if (std::isinf(t)) return t > 0 ? 0.0 : 1.0;
  // P(|T| > |t|) = I_{v/(v+t^2)}(v/2, 1/2); both x and 1 - x are formed
  // without a subtraction.
  const double t2 = t * t;
  double x = freedom / (freedom + t2);
  double y = t2 / (freedom + t2);
  if (!std::isfinite(t2)) {
    x = 0.0;
    y = 1.0;
  }
  const double both = regularized_beta(0.5 * freedom, 0.5, x, y);
  return t > 0 ? 0.5 * both : 1.0 - 0.5 * both;
}

double t_two_sided(double t, double freedom) {
  if (std::isnan(t)) return NOT_A_NUMBER;
  return 2.0 * t_upper_tail(std::fabs(t), freedom);
}

double t_quantile_upper(double q, double freedom) {
  if (std::isnan(q) || !(freedom > 0) || q < 0 || q > 1) return NOT_A_NUMBER;
  if (q == 0) return std::numeric_limits<double>::infinity();
  if (q == 1) return -std::numeric_limits<double>::infinity();
  if (q == 0.5) return 0.0;
  // The distribution is symmetric: solve for the upper half and mirror.
  if (q > 0.5) return -t_quantile_upper(1.0 - q, freedom);
  double lo = 0.0, hi = 1.0;
  while (t_upper_tail(hi, freedom) > q) {
    lo = hi;
    hi *= 2.0;
    if (!std::isfinite(hi)) return std::numeric_limits<double>::infinity();
  }
  double t = 0.5 * (lo + hi);
  for (int step = 0; step < 400; ++step) {
    const double tail = t_upper_tail(t, freedom);
    if (tail > q) lo = t;
    else hi = t;
    const double density = t_density(t, freedom);
    // Newton on the tail, relative in q so that small tails keep their digits.
    double next = density > 0 ? t + (tail - q) / density : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= 2.0 * EPSILON * std::fabs(next) || hi - lo <= 2.0 * EPSILON * hi) return next;
    t = next;
  }
  return t;
}

double f_upper_tail(double f, double d1, double d2) {
  if (std::isnan(f) || !(d1 > 0) || !(d2 > 0)) return NOT_A_NUMBER;
  if (f <= 0) return 1.0;
  if (std::isinf(f)) return 0.0;
  // P(F > f) = I_{d2/(d2 + d1 f)}(d2/2, d1/2).
  const double scaled = d1 * f;
  double x = d2 / (d2 + scaled);
  double y = scaled / (d2 + scaled);
  if (!std::isfinite(scaled)) {
    x = 0.0;
    y = 1.0;
  }
  return regularized_beta(0.5 * d2, 0.5 * d1, x, y);
}
