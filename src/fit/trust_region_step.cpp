// trust_region_step.cpp - Levenberg-Marquardt and augmented-model steps.
#include "fit/trust_region_step.h"

#include <cmath>
#include <cstdint>

#include "fit/engine_state.h"
#include "fit/linear_algebra.h"

namespace {

double larger(double a, double b) { return a > b ? a : b; }
double smaller(double a, double b) { return a < b ? a : b; }

// The next magnitude in (1/2, 1) of the estimator's fixed sequence.
double next_magnitude() {
  std::int32_t& state = engineRunState.generatorState;
  state = static_cast<std::int32_t>((3432 * state) % 9973);
  return 0.5 * (1.0 + static_cast<double>(state) / 9973.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Levenberg-Marquardt step.
//
// W holds, from its start: P rotation scales (always 1: ordinary Givens
// rotations are used), lk, -1/phi'(0), uk, the last step length, the working
// factor of [R; sqrt(alpha) D Pi] (P(P+1)/2) and its rotated right side,
// which the solve turns into res (the D-scaled solution).  All of it stays
// there after return, since a restart's first alpha update uses it.

void lm_step(const double* d, const double* g, int ierr, const std::int16_t* pivot,
             std::int16_t& alphaCount, int p, const double* qtr, const double* r,
             double* step, RealArray v, double* w) {
  enum class Stage { GaussNewton, UpperBound, Loop, Update, Accept, ZeroStep, Restart, Finish };

  const int pp = p * (p + 1) / 2;
  double* scales = w;
  double& lkSlot = w[p];
  double& inverseSlope = w[p + 1];
  double& ukSlot = w[p + 2];
  double& lengthSlot = w[p + 3];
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
  int limit = alphaCount + 12 < INT16_MAX ? alphaCount + 12 : INT16_MAX;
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
        for (int i = 1; i <= p; ++i) step[i - 1] = d[pi(i) - 1] * (step[i - 1] / dst);
        solve_lower(p, step, r, step);
        const double t = 1.0 / norm2(p, step);
        inverseSlope = (t / dst) * t;
        lk = phi * inverseSlope;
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
        copy_vector(pp, factor, r);
        copy_vector(p, res, qtr);
        if (alpha <= 0.0 || alpha < lk || alpha >= uk) {
          alpha = uk * larger(0.001, std::sqrt(lk / uk));
        }
        const double sqrtAlpha = std::sqrt(alpha);
        fill_vector(p, scales, 1.0);
        // Rotate each row sqrt(alpha) D(pi(i)) e_i into the factor, its right
        // side (zero) as an extra column; step serves as the temporary row.
        for (int i = 1; i <= p; ++i) {
          const double di = sqrtAlpha * d[pi(i) - 1];
          if (di == 0.0) continue;
          fill_vector(p - i + 1, step + (i - 1), 0.0);
          step[i - 1] = di;
          double extra = 0.0;
          for (int k = i; k <= p; ++k) {
            const double b = step[k - 1];
            if (b == 0.0) continue;
            double& rkk = factor[packed_index(k, k)];
            const double a = rkk;
            const double hyp = std::hypot(a, b);
            const double c = a / hyp;
            const double s = b / hyp;
            rkk = hyp;
            step[k - 1] = 0.0;
            for (int l = k + 1; l <= p; ++l) {
              double& rkl = factor[packed_index(l, k)];
              const double x = rkl;
              const double y = step[l - 1];
              rkl = c * x + s * y;
              step[l - 1] = c * y - s * x;
            }
            const double x = res[k - 1];
            res[k - 1] = c * x + s * extra;
            extra = c * extra - s * x;
          }
        }
        // Solve with the updated factor.
        solve_lower_transposed(p, res, factor, res);
        for (int i = 1; i <= p; ++i) {
          step[pi(i) - 1] = -res[i - 1];
          res[i - 1] *= d[pi(i) - 1];
        }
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
        if (phi <= 0.0) {
          if (alpha < psifac * (alpha * dst * dst - dot_product(p, step, g))) {
            v(vAlpha) = -alpha;
            special = true;
            stage = Stage::Accept;
            break;
          }
        }
        stage = Stage::Update;
        break;
      }
      case Stage::Update: {
        if (phi < 0.0) uk = smaller(uk, alpha);
        // phi'(alpha) = -dst ||R_alpha^-T Pi^T D res / dst||^2.  The rotation
        // scales are all 1, so no rescaling by sqrt(W(i)) is needed.
        for (int i = 1; i <= p; ++i) step[i - 1] = d[pi(i) - 1] * (res[i - 1] / dst);
        solve_lower(p, step, factor, step);
        const double t = 1.0 / norm2(p, step);
        alpha = alpha + t * phi * t / delta;
        lk = larger(lk, alpha);
        stage = Stage::Loop;
        break;
      }
      case Stage::Accept: {
        if (!special) v(vAlpha) = alpha;
        v(vGradientStep) = dot_product(p, step, g);
        v(vPredictedReduction) = 0.5 * (alpha * dst * dst - v(vGradientStep));
        stage = Stage::Finish;
        break;
      }
      case Stage::ZeroStep: {
        v(vAlpha) = 0.0;
        dst = 0.0;
        lk = 0.0;
        uk = 0.0;
        v(vGradientStep) = 0.0;
        v(vPredictedReduction) = 0.0;
        fill_vector(p, step, 0.0);
        stage = Stage::Finish;
        break;
      }
      case Stage::Restart: {
        lk = lkSlot;
        uk = ukSlot;
        alpha = std::fabs(v(vAlpha));
        if (v(vNewtonLength) > 0.0 && v(vNewtonLength) - delta <= phimax) {
          stage = Stage::GaussNewton;
          break;
        }
        if (!(delta > 0.0)) {
          stage = Stage::ZeroStep;
          break;
        }
        dst = lengthSlot;
        phi = dst - delta;
        const double t = v(vScaledGradientNorm) / delta;
        if (delta <= v(vPreviousRadius)) {
          uk = t;
          if (alpha <= 0.0) lk = 0.0;
        } else {
          if (alpha <= 0.0 || uk > t) uk = t;
          lk = 0.0;
        }
        if (v(vNewtonLength) > 0.0) lk = larger(lk, (v(vNewtonLength) - delta) * inverseSlope);
        stage = Stage::Update;
        break;
      }
      case Stage::Finish: {
        v(vStepNorm) = dst;
        lengthSlot = dst;
        lkSlot = lk;
        ukSlot = uk;
        v(vPreviousRadius) = delta;
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Augmented-model (Goldfeld-Quandt-Trotter) step.
//
// W: W(1..P) scratch; W(P+1) max |H~ij|; W(P+2), W(P+3) the Gerschgorin
// estimates of the largest and smallest eigenvalue; W(P+4) lk; W(P+5)
// -1/phi'(0); W(P+6) uk; W(P+7) the last step length; W(P+8..2P+7) the
// diagonal of H~; W(2P+8..3P+7) q = -D step; W(3P+8..4P+7) the approximate
// eigenvector.  L keeps the last Cholesky factor for a restart.

namespace {

// After cholesky failed at row k with reduced pivot t = L(k,k) <= 0: the
// norm of the solution of L_k^T w = e_k over the leading k rows, which turns
// t into a bound on how far H~ + alpha I is from positive definite.
double indefinite_direction_norm(int k, double* l, double* w) {
  l[packed_index(k, k)] = 1.0;
  fill_vector(k, w, 0.0);
  w[k - 1] = 1.0;
  solve_lower_transposed(k, w, l, w);
  return norm2(k, w);
}

}  // namespace

void augmented_step(const double* d, const double* dig, double* h, std::int16_t& alphaCount,
                    double* l, int p, double* step, RealArray v, double* w) {
  enum class Stage {
    TryNewton, NewtonKnown, CheckGradient, Bounds, Loop, Solve, Update, Accept, Restart,
    Special, Finish
  };

  double* scratch = w;
  double& hmaxSlot = w[p];
  double& largestSlot = w[p + 1];
  double& smallestSlot = w[p + 2];
  double& lkSlot = w[p + 3];
  double& inverseSlope = w[p + 4];
  double& ukSlot = w[p + 5];
  double& lengthSlot = w[p + 6];
  double* diag = w + p + 7;
  double* q = w + 2 * p + 7;
  double* x = w + 3 * p + 7;
  auto hd = [&](int i) -> double& { return h[packed_index(i, i)]; };

  const double delta = v(vRadius);
  if (!(delta > 0.0)) {
    // No step fits a radius that is not positive.
    v(vAlpha) = 0.0;
    v(vPredictedReduction) = 0.0;
    v(vStepNorm) = 0.0;
    v(vGradientStep) = 0.0;
    fill_vector(p, step, 0.0);
    return;
  }
  const double phimax = v(vPhmxfc) * delta;
  const double phimin = v(vPhmnfc) * delta;
  const double psifac =
      2.0 * v(vEpslon) / (3.0 * (12.0 * (v(vPhmnfc) + 1.0) + 4.0) * delta * delta);
  const double epso6 = v(vEpslon) / 6.0;
  double oldphi = 0.0;
  int limit = alphaCount + 50 < INT16_MAX ? alphaCount + 50 : INT16_MAX;
  bool restart = false;
  bool positiveDefinite = false;
  double lk = 0.0;
  double uk = -1.0;
  double alpha = 0.0;
  double dst = 0.0;
  double phi = 0.0;
  double twopsi = 0.0;
  double delta1 = 0.0;  // upper bound of the smallest eigenvalue of H~ + alpha I
  std::int16_t irc = 0;

  Stage stage;
  if (alphaCount >= 0) {
    stage = Stage::Restart;
  } else {
    uk = -1.0;
    alphaCount = 0;
    limit = 50;
    double hmax = 0.0;
    for (int i = 1; i <= p; ++i) diag[i - 1] = hd(i);
    for (int k = 0; k < p * (p + 1) / 2; ++k) hmax = larger(hmax, std::fabs(h[k]));
    hmaxSlot = hmax;
    stage = Stage::TryNewton;
  }

  for (;;) {
    switch (stage) {
      case Stage::TryNewton: {
        cholesky(1, p, l, h, irc);
        if (irc > 0) {
          const int k = irc;
          const double t = l[packed_index(k, k)];
          const double t1 = indefinite_direction_norm(k, l, scratch);
          lk = -t / (t1 * t1);
          v(vNewtonLength) = -lk;
          positiveDefinite = false;
          if (restart) {
            stage = Stage::Loop;
            break;
          }
          v(vNewtonReduction) = 0.0;
          stage = Stage::CheckGradient;
          break;
        }
        stage = Stage::NewtonKnown;
        break;
      }
      case Stage::NewtonKnown: {
        // L is the factor of H~ itself: q := H~^-1 dig, the Newton step's -D step.
        positiveDefinite = true;
        lk = 0.0;
        solve_lower(p, q, l, dig);
        v(vNewtonReduction) = 0.5 * dot_product(p, q, q);
        solve_lower_transposed(p, q, l, q);
        dst = norm2(p, q);
        v(vNewtonLength) = dst;
        phi = dst - delta;
        if (phi <= phimax) {
          alpha = 0.0;
          stage = Stage::Accept;
          break;
        }
        stage = restart ? Stage::Loop : Stage::CheckGradient;
        break;
      }
      case Stage::CheckGradient: {
        v(vScaledGradientNorm) = norm2(p, dig);
        if (v(vScaledGradientNorm) == 0.0) {
          // The zero step returns at once: nothing was changed yet.
          v(vAlpha) = 0.0;
          v(vPredictedReduction) = 0.0;
          v(vStepNorm) = 0.0;
          v(vGradientStep) = 0.0;
          fill_vector(p, step, 0.0);
          return;
        }
        stage = Stage::Bounds;
        break;
      }
      case Stage::Bounds: {
        // Off-diagonal absolute row sums, in step as scratch.
        double* rowSum = step;
        fill_vector(p, rowSum, 0.0);
        for (int i = 2; i <= p; ++i) {
          for (int j = 1; j < i; ++j) {
            const double a = std::fabs(h[packed_index(i, j)]);
            rowSum[i - 1] += a;
            rowSum[j - 1] += a;
          }
        }
        auto offAbs = [&](int i, int j) {
          return std::fabs(i >= j ? h[packed_index(i, j)] : h[packed_index(j, i)]);
        };
        // Smallest eigenvalue: the row minimising a_kk - s_k, sharpened by
        // a diagonal scaling of that row.
        int k = 1;
        for (int i = 2; i <= p; ++i) {
          if (diag[i - 1] - rowSum[i - 1] < diag[k - 1] - rowSum[k - 1]) k = i;
        }
        double t = 0.0;
        for (int i = 1; i <= p; ++i) {
          if (i == k) continue;
          const double aki = offAbs(k, i);
          double tau = 0.5 * (diag[k - 1] - diag[i - 1] + rowSum[i - 1] - aki);
          tau = tau + std::sqrt(tau * tau + rowSum[k - 1] * aki);
          t = larger(t, tau);
        }
        smallestSlot = diag[k - 1] - t;
        const double gradOverDelta = v(vScaledGradientNorm) / delta;
        uk = gradOverDelta - smallestSlot;
        // Largest eigenvalue: the row maximising a_kk + s_k.
        k = 1;
        for (int i = 2; i <= p; ++i) {
          if (diag[i - 1] + rowSum[i - 1] > diag[k - 1] + rowSum[k - 1]) k = i;
        }
        t = 0.0;
        for (int i = 1; i <= p; ++i) {
          if (i == k) continue;
          const double aki = offAbs(k, i);
          double tau = 0.5 * (diag[i - 1] + rowSum[i - 1] - aki - diag[k - 1]);
          tau = tau + std::sqrt(tau * tau + rowSum[k - 1] * aki);
          t = larger(t, tau);
        }
        largestSlot = diag[k - 1] + t;
        lk = larger(lk, gradOverDelta - largestSlot);
        alpha = std::fabs(v(vAlpha)) * v(vPreviousRadius) / delta;
        if (positiveDefinite) {
          solve_lower(p, scratch, l, q);
          const double wn = norm2(p, scratch);
          inverseSlope = dst / (wn * wn);
          lk = larger(lk, phi * inverseSlope);
        }
        stage = Stage::Loop;
        break;
      }
      case Stage::Loop: {
        add_to_counter(alphaCount, 1);
        if (-v(vNewtonLength) >= alpha || alpha < lk || alpha >= uk) {
          alpha = uk * larger(0.001, std::sqrt(lk / uk));
        }
        for (int i = 1; i <= p; ++i) hd(i) = diag[i - 1] + alpha;
        cholesky(1, p, l, h, irc);
        if (irc > 0) {
          const int k = irc;
          const double t = l[packed_index(k, k)];
          const double t1 = indefinite_direction_norm(k, l, scratch);
          lk = alpha - t / (t1 * t1);
          v(vNewtonLength) = -lk;
          if (alphaCount >= limit) {
            // No positive definite shift was found within the limit: take no step.
            alpha = 0.0;
            dst = 0.0;
            fill_vector(p, q, 0.0);
            stage = Stage::Accept;
            break;
          }
          break;  // try the next alpha
        }
        stage = Stage::Solve;
        break;
      }
      case Stage::Solve: {
        solve_lower(p, q, l, dig);
        solve_lower_transposed(p, q, l, q);
        dst = norm2(p, q);
        phi = dst - delta;
        if ((phimin <= phi && phi <= phimax) || phi == oldphi) {
          stage = Stage::Accept;
          break;
        }
        oldphi = phi;
        if (phi > 0.0 || v(vNewtonLength) > 0.0) {
          stage = Stage::Update;
          break;
        }
        delta1 = alpha + v(vNewtonLength);
        twopsi = alpha * dst * dst + dot_product(p, dig, q);
        stage = delta1 < psifac * twopsi ? Stage::Special : Stage::Update;
        break;
      }
      case Stage::Update: {
        if (alphaCount >= limit) {
          stage = Stage::Accept;
          break;
        }
        solve_lower(p, scratch, l, q);
        const double t1 = norm2(p, scratch);
        if (phi < 0.0) uk = smaller(uk, alpha);
        alpha = alpha + (phi / t1) * (dst / t1) * (dst / delta);
        lk = larger(lk, alpha);
        stage = Stage::Loop;
        break;
      }
      case Stage::Accept: {
        for (int i = 0; i < p; ++i) step[i] = -q[i] / d[i];
        v(vGradientStep) = -dot_product(p, dig, q);
        v(vPredictedReduction) = 0.5 * (std::fabs(alpha) * dst * dst - v(vGradientStep));
        stage = Stage::Finish;
        break;
      }
      case Stage::Restart: {
        if (v(vNewtonLength) > 0.0 && v(vNewtonLength) - delta <= phimax) {
          // The Newton step now fits.
          restart = true;
          add_to_counter(alphaCount, 1);
          for (int i = 1; i <= p; ++i) hd(i) = diag[i - 1];
          uk = -1.0;
          stage = Stage::TryNewton;
          break;
        }
        if (alphaCount == 0) {
          // The last call ended with the Newton step: L is still H~'s factor.
          stage = Stage::NewtonKnown;
          break;
        }
        dst = lengthSlot;
        alpha = std::fabs(v(vAlpha));
        phi = dst - delta;
        const double t = v(vScaledGradientNorm) / delta;
        uk = t - smallestSlot;
        if (delta <= v(vPreviousRadius)) {
          lk = alpha > 0.0 ? lkSlot : 0.0;
          lk = larger(lk, t - largestSlot);
        } else {
          if (alpha > 0.0) uk = smaller(uk, ukSlot);
          lk = larger(larger(0.0, -v(vNewtonLength)), t - largestSlot);
        }
        if (v(vNewtonLength) > 0.0) lk = larger(lk, (v(vNewtonLength) - delta) * inverseSlope);
        stage = Stage::Update;
        break;
      }
      case Stage::Special: {
        // H~ + alpha I is nearly singular: move along an approximate
        // eigenvector of its smallest eigenvalue to the trust-region boundary.
        EngineRunState& state = engineRunState;
        if (!state.singularFloorFetched) {
          state.singularFloor = 50.0 * machine_constant(3);
          state.singularFloorFetched = true;
        }
        if (delta1 <= state.singularFloor * hmaxSlot) {
          stage = Stage::Accept;
          break;
        }
        alpha = -alpha;
        delta1 = 2.0 * delta1;
        double sigma = smallest_singular_value(p, l, x, scratch);
        double t = 0.0;
        double sigmaNew = 0.0;
        int passes = 0;
        bool found = false;
        for (;;) {
          for (int i = 0; i < p; ++i) scratch[i] *= sigma;
          solve_lower_transposed(p, scratch, l, scratch);
          t = 1.0 / norm2(p, scratch);
          sigmaNew = t * sigma;
          if (sigmaNew <= delta1) {
            found = true;
            break;
          }
          if (++passes > 30) break;
          for (int i = 0; i < p; ++i) x[i] = t * scratch[i];
          solve_lower(p, scratch, l, x);
          sigma = 1.0 / norm2(p, scratch);
        }
        if (!found) {
          stage = Stage::Accept;
          break;
        }
        // u = t scratch, the normalised final vector; x is the previous pass's.
        for (int i = 0; i < p; ++i) scratch[i] *= t;
        const double* u = scratch;
        const double c = sigmaNew * dot_product(p, x, u);  // u^T (H~ + |alpha| I) u
        const double s = dot_product(p, q, u);
        const double gap = (delta + dst) * (delta - dst);
        double root = std::sqrt(s * s + gap);
        if (s < 0.0) root = -root;
        const double tau = gap / (s + root);
        v(vPredictedReduction) = 0.5 * twopsi;
        // Model reduction gained by q -> q + tau u, with |alpha| = -alpha:
        // tau (|alpha| s - tau (u^T H~ u) / 2) and u^T H~ u = c + alpha.
        const double t1 = tau * (-alpha * s - 0.5 * tau * (c + alpha));
        if (t1 >= epso6 * twopsi) {
          v(vPredictedReduction) += t1;
          dst = delta;
          axpy(p, q, tau, u, q);
        }
        for (int i = 0; i < p; ++i) step[i] = -q[i] / d[i];
        v(vGradientStep) = -dot_product(p, dig, q);
        stage = Stage::Finish;
        break;
      }
      case Stage::Finish: {
        v(vStepNorm) = dst;
        lengthSlot = dst;
        lkSlot = lk;
        ukSlot = uk;
        v(vPreviousRadius) = delta;
        v(vAlpha) = alpha;
        for (int i = 1; i <= p; ++i) hd(i) = diag[i - 1];
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------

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
