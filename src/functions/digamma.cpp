// digamma.cpp - the digamma function (functions/digamma.h).
#include "functions/digamma.h"

#include <cmath>
#include <limits>

namespace {

constexpr double PI = 3.141592653589793;
// From here on the series' first omitted term, 3617/(8160 x^16), is below
// the last place of the value.
constexpr double ASYMPTOTIC_FROM = 10;

}  // namespace

double digamma(double x) {
  if (std::isnan(x)) return x;
  if (x <= 0 && x == std::floor(x)) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  if (x < 0) {
    // The cotangent has period 1, so it is taken at the distance to the
    // nearest whole number, which the subtraction gives exactly.
    const double r = x - std::round(x);
    sum = -PI / std::tan(PI * r);
    x = 1 - x;
  }
  for (; x < ASYMPTOTIC_FROM; x += 1) sum -= 1 / x;
  const double inverse = 1 / x;
  const double w = inverse * inverse;
  const double tail =
      w * (1.0 / 12 -
           w * (1.0 / 120 - w * (1.0 / 252 - w * (1.0 / 240 - w * (1.0 / 132 - w * (691.0 / 32760 - w / 12))))));
  return sum + std::log(x) - 0.5 * inverse - tail;
}
