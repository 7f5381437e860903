// deviation_sums.h - means, sums of squared deviations and sums of products
// of deviations that keep their digits when the values are large against
// their spread.
//
// The one-pass formula  sum(x^2) - sum(x)^2 / n  subtracts two numbers that
// agree in most of their digits as soon as the mean is large against the
// standard deviation, and what is left is rounding: 1 000 values of
// 1E+8 +- 0.3 leave nothing of their spread in it.  These sums take two
// passes instead: the mean first, from a compensated sum, then the
// deviations from it, whose squares and products are summed with
// compensation too.  The small remainder of the first mean's error is
// taken out by the corrected two-pass formula of Chan, Golub & LeVeque
// ("Algorithms for computing the sample variance", The American
// Statistician 37 (1983) 242-247):  S = sum(d^2) - sum(d)^2 / n.
#pragma once

#include <cstddef>

// A running sum that carries the rounding error of each addition along
// (Neumaier's form of Kahan's compensated summation), so that its value is
// the exact sum rounded once, however many terms it has.
struct CompensatedSum {
  double sum = 0;
  double compensation = 0;
  void add(double term);
  // The sum with its compensation; an infinite or undefined sum as it stands.
  double value() const;
};

// Mean and sum of squared deviations from it of one series.
struct Spread {
  double mean = 0;
  double squares = 0;  // never negative; undefined when a value is
};

// Two series observed together: the spread of each and the sum of the
// products of their deviations.
struct JointSpread {
  Spread x;
  Spread y;
  double products = 0;
};

// The values values[0], values[stride], ... values[(count - 1) * stride].
Spread spread_of(const double* values, std::size_t count, std::size_t stride = 1);
JointSpread joint_spread_of(const double* x, const double* y, std::size_t count);
