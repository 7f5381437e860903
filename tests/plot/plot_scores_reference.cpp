// plot_scores_reference.cpp - the normal probability numbers computed
// another way for the tests.
#include "plot/plot_scores_reference.h"

#include <algorithm>
#include <cmath>

// Bisection gives the quantile, and the correlation calls it once for each residual after sorting
// and scaling them. The residual scale is computed on its own. No state is shared, so the calls
// may come in any order.
double reference_normal_quantile(double p) {
  double lo = -40, hi = 40;
  // Halving the width of 80 two hundred times goes far beyond the precision of a double. With p =
  // 0 the test never succeeds and the result is -40.
  for (int k = 0; k < 200; ++k) {
    const double mid = (lo + hi) / 2;
    if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

double reference_residual_scale(const std::vector<double>& residuals, int parameters) {
  long double sum = 0;
  for (double r : residuals) sum += static_cast<long double>(r) * r;
  const int n = static_cast<int>(residuals.size());
  return static_cast<double>(std::sqrt(sum / (n > parameters ? n - parameters : 1)));
}

double reference_normal_correlation(const std::vector<double>& residuals) {
  std::vector<double> a = residuals;
  std::sort(a.begin(), a.end());
  const std::size_t n = a.size();
  if (n < 2 || a.front() == a.back()) return 0;
  // Pearson's correlation does not change when one variable is scaled.
  const double largest = std::max(std::fabs(a.front()), std::fabs(a.back()));
  std::vector<double> z(n);
  double meanA = 0, meanZ = 0;
  for (std::size_t i = 0; i < n; ++i) {
    a[i] /= largest;
    // With five residuals the middle one, i = 2, gets p = 2.625 / 5.25 = 0.5 and so z near 0.
    z[i] = reference_normal_quantile((static_cast<double>(i) + 1 - 0.375) / (static_cast<double>(n) + 0.25));
    meanA += a[i] / static_cast<double>(n);
    meanZ += z[i] / static_cast<double>(n);
  }
  double saz = 0, saa = 0, szz = 0;
  for (std::size_t i = 0; i < n; ++i) {
    saz += (a[i] - meanA) * (z[i] - meanZ);
    saa += (a[i] - meanA) * (a[i] - meanA);
    szz += (z[i] - meanZ) * (z[i] - meanZ);
  }
  return saz / std::sqrt(saa * szz);
}
