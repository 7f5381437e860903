// deviation_sums.cpp - two-pass means and sums of deviations with
// compensated summation (see deviation_sums.h for the method).
#include "report/deviation_sums.h"

#include <cmath>

void CompensatedSum::add(double term) {
  const double total = sum + term;
  // The rounding error of the addition is recovered from whichever operand
  // is the larger; it is exact for finite operands.
  if (std::fabs(sum) >= std::fabs(term)) {
    compensation += (sum - total) + term;
  } else {
    compensation += (term - total) + sum;
  }
  sum = total;
}

double CompensatedSum::value() const {
  // Past an overflow the compensation is meaningless (inf - inf).
  return std::isfinite(sum) ? sum + compensation : sum;
}

namespace {

// The first pass: the mean from a compensated sum.
double first_mean(const double* values, std::size_t count, std::size_t stride) {
  CompensatedSum sum;
  for (std::size_t i = 0; i < count; ++i) sum.add(values[i * stride]);
  return sum.value() / static_cast<double>(count);
}

// The second pass's result: the mean corrected by the deviations' own sum,
// and the corrected sum of squares, which rounding must not make negative.
// An infinite or undefined mean stays what it is: there is nothing to refine.
Spread finish_spread(double mean, const CompensatedSum& deviations, const CompensatedSum& squares, double n) {
  const double rest = deviations.value();
  const double s = squares.value() - rest * rest / n;
  return {std::isfinite(mean) ? mean + rest / n : mean, s < 0 ? 0.0 : s};
}

}  // namespace

Spread spread_of(const double* values, std::size_t count, std::size_t stride) {
  if (count == 0) return {};
  const double mean = first_mean(values, count, stride);
  CompensatedSum deviations, squares;
  for (std::size_t i = 0; i < count; ++i) {
    const double d = values[i * stride] - mean;
    deviations.add(d);
    squares.add(d * d);
  }
  return finish_spread(mean, deviations, squares, static_cast<double>(count));
}

JointSpread joint_spread_of(const double* x, const double* y, std::size_t count) {
  JointSpread joint;
  if (count == 0) return joint;
  const double meanX = first_mean(x, count, 1);
  const double meanY = first_mean(y, count, 1);
  CompensatedSum dxSum, dySum, dxSquares, dySquares, products;
  for (std::size_t i = 0; i < count; ++i) {
    const double dx = x[i] - meanX;
    const double dy = y[i] - meanY;
    dxSum.add(dx);
    dySum.add(dy);
    dxSquares.add(dx * dx);
    dySquares.add(dy * dy);
    products.add(dx * dy);
  }
  const double n = static_cast<double>(count);
  joint.x = finish_spread(meanX, dxSum, dxSquares, n);
  joint.y = finish_spread(meanY, dySum, dySquares, n);
  joint.products = products.value() - dxSum.value() * dySum.value() / n;
  return joint;
}
