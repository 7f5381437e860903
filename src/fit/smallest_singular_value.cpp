// smallest_singular_value.cpp - the condition estimator of the augmented step.
//
// An estimate of the smallest singular value of a packed lower triangle L in
// the manner of the LINPACK condition estimator (Cline, Moler, Stewart &
// Wilkinson 1979, "An estimate for the condition number of a matrix"), as
// NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS Algorithm 573) uses it: solve
// L^T x = b choosing each b(j) = +-magnitude to make x grow, normalise x,
// solve L y = x, and 1/||y|| over-estimates sigma_min.  The magnitudes come
// from a fixed pseudo-random sequence, so every machine draws the same ones.
#include <cmath>
#include <cstdint>

#include "fit/engine_state.h"
#include "fit/linear_algebra.h"
#include "fit/trust_region_step.h"

namespace {

// The next magnitude in (1/2, 1) of the estimator's fixed sequence.
double next_magnitude() {
  std::int32_t& state = engineRunState.generatorState;
  state = static_cast<std::int32_t>((3432 * state) % 9973);
  return 0.5 * (1.0 + static_cast<double>(state) / 9973.0);
}

}  // namespace

double smallest_singular_value(int p, const double* l, double* x, double* y) {
  if (p <= 0 || l[packed_index(p, p)] == 0.0) return 0.0;
  // Solve L^T x = b from the last component up; y holds the running sums
  // s_i = sum over the solved m of L(m,i) x(m).
  fill_vector(p, y, 0.0);
  for (int j = p; j >= 1; --j) {
    const double ljj = l[packed_index(j, j)];
    if (ljj == 0.0) return 0.0;
    const double b = next_magnitude();
    const double sj = y[j - 1];
    const double xPlus = (b - sj) / ljj;
    const double xMinus = (-b - sj) / ljj;
    double growthPlus = std::fabs(b - sj);
    double growthMinus = std::fabs(-b - sj);
    const double* row = l + packed_index(j, 1);
    for (int i = 1; i < j; ++i) {
      growthPlus += std::fabs(y[i - 1] + row[i - 1] * xPlus);
      growthMinus += std::fabs(y[i - 1] + row[i - 1] * xMinus);
    }
    const double xj = growthMinus > growthPlus ? xMinus : xPlus;
    x[j - 1] = xj;
    for (int i = 1; i < j; ++i) y[i - 1] += row[i - 1] * xj;
  }
  const double t = 1.0 / norm2(p, x);
  for (int i = 0; i < p; ++i) x[i] *= t;
  solve_lower(p, y, l, x);
  return 1.0 / norm2(p, y);
}
