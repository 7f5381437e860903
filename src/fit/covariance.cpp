// covariance.cpp - covariance of the estimates from the QR factor of J.
#include "fit/covariance.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "fit/linear_algebra.h"

void compute_covariance(int& code, const double* /*d*/, IntegerArray iv, double* j, int n,
                        int nn, int p, const double* r, RealArray v, double* /*x*/) {
  code = 4;
  if (iv(ivPhase) <= 0) {
    iv(ivAugmentedState) = -1;
    if (iv(ivLmState) > 0) iv(ivLmState) = 0;
  }
  if (iv(ivCovarianceRequest) == 0) return;

  assert(1 <= p && p <= n && n <= nn);
  std::int64_t* pivot = iv.at(ivPivot);
  double* rd = v.at(iv(ivRDiagonal));
  if (iv(ivLmState) == -1) {
    copy_vector(n, v.at(iv(ivQtResiduals)), r);
    qr_factor(nn, n, p, j, rd, pivot, iv(ivQrError), 0, v.at(iv(ivWork)));
    iv(ivLmState) = -2;
  }
  iv(ivCovarianceResult) = -1;
  if (iv(ivQrError) != 0) return;
  assert(is_permutation(p, pivot));

  // R into the H area as the packed lower triangle of R^T; invert and form
  // (R^T R)^-1 there, then scatter into the L area in parameter order.
  const std::int64_t hessian = std::abs(iv(ivHessian));
  double* h = v.at(hessian);
  for (int i = 1; i <= p; ++i) {
    double* row = h + packed_index(i, 1);
    for (int k = 1; k < i; ++k) row[k - 1] = j[static_cast<std::int64_t>(i - 1) * nn + (k - 1)];
    row[i - 1] = rd[i - 1];
  }
  iv(ivHessian) = -hessian;
  invert_lower(p, h, h);
  lower_transposed_times_lower(p, h, h);

  double* lower = v.at(iv(ivLower));
  for (int i = 1; i <= p; ++i) {
    const int pi = static_cast<int>(pivot[i - 1]);
    for (int k = 1; k <= i; ++k) {
      const int pk = static_cast<int>(pivot[k - 1]);
      const long target = pi >= pk ? packed_index(pi, pk) : packed_index(pk, pi);
      lower[target] = h[packed_index(i, k)];
    }
  }

  const int freedom = n - p > 1 ? n - p : 1;
  const double s2 = v(vF) / (0.5 * freedom);
  for (int k = 0; k < p * (p + 1) / 2; ++k) lower[k] *= s2;
  iv(ivCovarianceResult) = iv(ivLower);
}
