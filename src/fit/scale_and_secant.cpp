// scale_and_secant.cpp - the scale and secant updates of the main iteration.
//
// NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS 7, and Algorithm 573) rescales
// the parameters after every Jacobian by the column norms of J (More's
// scaling in "The Levenberg-Marquardt algorithm: implementation and theory",
// 1978) and keeps S, its approximation of the second-order part of the
// Hessian, by a sized symmetric secant update.
#include <cmath>
#include <cstdint>

#include "fit/linear_algebra.h"
#include "fit/nl2sol_iteration.h"

namespace {

inline const double* column(const double* j, int nn, int k) {
  return j + static_cast<std::int64_t>(k - 1) * nn;
}

}  // namespace

void update_scale(double* d, IntegerArray iv, const double* j, int n, int nn, int p,
                  RealArray v) {
  const std::int64_t kind = iv(ivScaleUpdate);
  if (!(kind == 1 || (kind > 1 && iv(ivIterations) == 0))) return;
  const double* jtol = v.at(vColumnTolerance);
  const double* d0 = v.at(vColumnTolerance + p);
  const double* s = v.at(iv(ivSecant));
  const double dfac = v(vDfac);
  for (int i = 1; i <= p; ++i) {
    double t = norm2(n, column(j, nn, i));
    const double sii = s[packed_index(i, i)];
    if (sii > 0.0) t = std::sqrt(t * t + sii);
    if (t < jtol[i - 1]) t = d0[i - 1] > jtol[i - 1] ? d0[i - 1] : jtol[i - 1];
    const double shrunk = dfac * d[i - 1];
    d[i - 1] = shrunk > t ? shrunk : t;
  }
}

void update_secant(double* s, double cosmin, int p, double size, const double* step, double* u,
                   double* w, const double* y0, double& wscale, const double* y) {
  const double sdotwm = dot_product(p, step, y0);
  const double denmin = cosmin * norm2(p, step) * norm2(p, y0);
  wscale = 1.0;
  if (denmin != 0.0) {
    const double ratio = std::fabs(sdotwm / denmin);
    wscale = ratio < 1.0 ? ratio : 1.0;
  }
  double t = sdotwm != 0.0 ? wscale / sdotwm : 0.0;
  for (int i = 0; i < p; ++i) w[i] = t * y0[i];
  symmetric_times_vector(p, u, s, step);
  t = 0.5 * (size * dot_product(p, step, u) - dot_product(p, step, y));
  for (int i = 0; i < p; ++i) u[i] = t * w[i] + y[i] - size * u[i];
  for (int i = 1; i <= p; ++i) {
    double* row = s + packed_index(i, 1);
    for (int k = 1; k <= i; ++k) {
      row[k - 1] = size * row[k - 1] + u[i - 1] * w[k - 1] + w[i - 1] * u[k - 1];
    }
  }
}
