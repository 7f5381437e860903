// lm_step.cpp - the Levenberg-Marquardt step of the Gauss-Newton model.
//
// More's trust-region form of Levenberg-Marquardt (More 1978, "The
// Levenberg-Marquardt algorithm: implementation and theory"), as NL2SOL
// (Dennis, Gay & Welsch 1981, ACM TOMS Algorithm 573) takes it: the Newton
// step from the QR factor of J when it fits the radius, otherwise the More-
// Hebden iteration on alpha with a damped QR solve for each trial alpha.
//
// W holds, from its start: P rotation scales (always 1: ordinary Givens
// rotations are used), the step memory (lk, -1/phi'(0), uk, the last step
// length; step_memory.h), the working factor of [R; sqrt(alpha) D Pi]
// (P(P+1)/2) and its rotated right side, which the solve turns into res (the
// D-scaled solution).  All of it stays there after return, since a restart's
// first alpha update uses it.
#include <cassert>
#include <cmath>
#include <cstdint>

#include "fit/linear_algebra.h"
#include "fit/step_memory.h"
#include "fit/trust_region_step.h"

namespace {

double larger(double a, double b) { return a > b ? a : b; }
double smaller(double a, double b) { return a < b ? a : b; }

// 1 / ||L^-1 (D Pi)^T u / dst||: the factor of phi'(alpha) = -dst t^2 for
// the step u of length dst, with L the factor it was solved with.  The
// rotation scales are all 1, so no rescaling by sqrt(W(i)) is needed.  out
// may be u.
double inverse_derivative_norm(int p, const double* d, const std::int64_t* pivot,
                               const double* l, const double* u, double dst, double* out) {
  for (int i = 1; i <= p; ++i) out[i - 1] = d[pivot[i - 1] - 1] * (u[i - 1] / dst);
  solve_lower(p, out, l, out);
  return 1.0 / norm2(p, out);
}

// The step -Pi x of the solution x in res, which becomes D Pi x.
void unpivot_solution(int p, const double* d, const std::int64_t* pivot, double* res,
                      double* step) {
  for (int i = 1; i <= p; ++i) {
    const int pi = static_cast<int>(pivot[i - 1]);
    step[pi - 1] = -res[i - 1];
    res[i - 1] *= d[pi - 1];
  }
}

}  // namespace

void lm_step(const double* d, const double* g, int ierr, const std::int64_t* pivot,
             std::int64_t& alphaCount, int p, const double* qtr, const double* r,
             double* step, RealArray v, double* w) {
  enum class Stage { GaussNewton, UpperBound, Loop, Update, Accept, ZeroStep, Restart, Finish };

  assert(p >= 1 && is_permutation(p, pivot));
  const int pp = p * (p + 1) / 2;
  double* scales = w;
  double* memory = w + p;
  double* factor = w + p + 4;
  double* res = factor + pp;
  auto pi = [&](int i) { return pivot[i - 1]; };  // pivot of position i, from 1

  const double delta = v(vRadius);
  const double psifac =
      delta > 0.0 ? v(vEpslon) / ((8.0 * (v(vPhmnfc) + 1.0) + 3.0) * delta * delta) : 0.0;
  const double phimax = v(vPhmxfc) * delta;
  const double phimin = v(vPhmnfc) * delta;
  double oldphi = 0.0;
  double lk = 0.0;
  double uk = 0.0;
  // Capped so that the saturating count can still reach it.
  std::int64_t limit = alphaCount < kCounterLimit - 12 ? alphaCount + 12 : kCounterLimit;
  double alpha = 0.0;
  double dst = 0.0;
  double phi = 0.0;
  bool special = false;

  Stage stage;
  if (alphaCount < 0) {
    alphaCount = 0;
    limit = 12;
    const int k = ierr != 0 ? (ierr < 0 ? -ierr : ierr) - 1 : p;
    v(vNewtonReduction) = 0.5 * dot_product(k, qtr, qtr);
    stage = Stage::GaussNewton;
  } else if (alphaCount == 0) {
    stage = Stage::GaussNewton;
  } else {
    stage = Stage::Restart;
  }

  for (;;) {
    switch (stage) {
      case Stage::GaussNewton: {
        v(vNewtonLength) = -1.0;
        if (ierr != 0) {
          stage = Stage::UpperBound;
          break;
        }
        // w := R^-1 qtr, kept in the res area so the accepted step can be rebuilt.
        copy_vector(p, res, qtr);
        solve_lower_transposed(p, res, r, res);
        for (int i = 1; i <= p; ++i) step[i - 1] = d[pi(i) - 1] * res[i - 1];
        dst = norm2(p, step);
        v(vNewtonLength) = dst;
        phi = dst - delta;
        if (phi <= phimax) {
          alpha = 0.0;
          for (int i = 1; i <= p; ++i) step[pi(i) - 1] = -res[i - 1];
          stage = Stage::Accept;
          break;
        }
        if (alphaCount > 0) {
          stage = Stage::Loop;
          break;
        }
        // Lower bound lk = -phi(0)/phi'(0).
        const double t = inverse_derivative_norm(p, d, pivot, r, step, dst, step);
        memory[memoryInverseSlope] = (t / dst) * t;
        lk = phi * memory[memoryInverseSlope];
        stage = Stage::UpperBound;
        break;
      }
      case Stage::UpperBound: {
        for (int i = 0; i < p; ++i) step[i] = g[i] / d[i];
        v(vScaledGradientNorm) = norm2(p, step);
        uk = delta > 0.0 ? v(vScaledGradientNorm) / delta : 0.0;
        if (uk <= 0.0) {
          stage = Stage::ZeroStep;
          break;
        }
        alpha = std::fabs(v(vAlpha)) * v(vPreviousRadius) / delta;
        stage = Stage::Loop;
        break;
      }
      case Stage::Loop: {
        add_to_counter(alphaCount, 1);
        if (alpha <= 0.0 || alpha < lk || alpha >= uk) alpha = safeguarded_alpha(lk, uk);
        fill_vector(p, scales, 1.0);
        damped_qr_solve(p, r, qtr, d, pivot, std::sqrt(alpha), factor, res, step);
        unpivot_solution(p, d, pivot, res, step);
        dst = norm2(p, res);
        phi = dst - delta;
        if ((phimin <= phi && phi <= phimax) || phi == oldphi) {
          stage = Stage::Accept;
          break;
        }
        oldphi = phi;
        // The limit holds for either sign of phi: with a radius near the
        // underflow threshold phi stays positive, or NaN, for ever.
        if (alphaCount >= limit) {
          stage = Stage::Accept;
          break;
        }
        if (phi <= 0.0 && alpha < psifac * (alpha * dst * dst - dot_product(p, step, g))) {
          v(vAlpha) = -alpha;
          special = true;
          stage = Stage::Accept;
          break;
        }
        stage = Stage::Update;
        break;
      }
      case Stage::Update: {
        if (phi < 0.0) uk = smaller(uk, alpha);
        const double t = inverse_derivative_norm(p, d, pivot, factor, res, dst, step);
        alpha = alpha + t * phi * t / delta;
        lk = larger(lk, alpha);
        stage = Stage::Loop;
        break;
      }
      case Stage::Accept:
        if (!special) v(vAlpha) = alpha;
        v(vGradientStep) = dot_product(p, step, g);
        v(vPredictedReduction) = 0.5 * (alpha * dst * dst - v(vGradientStep));
        stage = Stage::Finish;
        break;
      case Stage::ZeroStep:
        zero_step(p, step, v);
        dst = 0.0;
        lk = 0.0;
        uk = 0.0;
        stage = Stage::Finish;
        break;
      case Stage::Restart: {
        lk = memory[memoryLk];
        uk = memory[memoryUk];
        alpha = std::fabs(v(vAlpha));
        if (v(vNewtonLength) > 0.0 && v(vNewtonLength) - delta <= phimax) {
          stage = Stage::GaussNewton;
          break;
        }
        if (!(delta > 0.0)) {
          stage = Stage::ZeroStep;
          break;
        }
        dst = memory[memoryLength];
        phi = dst - delta;
        const double t = v(vScaledGradientNorm) / delta;
        if (delta <= v(vPreviousRadius)) {
          uk = t;
          if (alpha <= 0.0) lk = 0.0;
        } else {
          if (alpha <= 0.0 || uk > t) uk = t;
          lk = 0.0;
        }
        if (v(vNewtonLength) > 0.0) {
          lk = larger(lk, (v(vNewtonLength) - delta) * memory[memoryInverseSlope]);
        }
        stage = Stage::Update;
        break;
      }
      case Stage::Finish:
        finish_step(v, memory, dst, lk, uk, delta);
        return;
    }
  }
}
