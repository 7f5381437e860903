// augmented_step.cpp - the Goldfeld-Quandt-Trotter step of the augmented model.
//
// Gay's locally constrained optimal step (Gay 1981, "Computing optimal
// locally constrained steps", SIAM J. Sci. Stat. Comput. 2), as NL2SOL
// (Dennis, Gay & Welsch 1981, ACM TOMS Algorithm 573) takes it for the model
// Hessian H~ = D^-1 (J^T J + S) D^-1: the Newton step when H~ is positive
// definite and the step fits the radius, otherwise the More-Hebden iteration
// on alpha with a Cholesky factorisation of H~ + alpha I for each trial,
// alpha bounded by Gerschgorin estimates, and a move along an approximate
// eigenvector to the boundary when H~ + alpha I is nearly singular.
//
// W: W(1..P) scratch; W(P+1) max |H~ij|; W(P+2), W(P+3) the Gerschgorin
// estimates of the largest and smallest eigenvalue; W(P+4..P+7) the step
// memory (lk, -1/phi'(0), uk, the last step length; step_memory.h);
// W(P+8..2P+7) the diagonal of H~; W(2P+8..3P+7) q = -D step; W(3P+8..4P+7)
// the approximate eigenvector.  L keeps the last Cholesky factor for a restart.
#include <cassert>
#include <cmath>
#include <cstdint>

#include "fit/engine_state.h"
#include "fit/linear_algebra.h"
#include "fit/step_memory.h"
#include "fit/trust_region_step.h"

namespace {

double larger(double a, double b) { return a > b ? a : b; }
double smaller(double a, double b) { return a < b ? a : b; }

// The areas of W, named.
struct AugmentedWork {
  double* scratch;
  double& hmax;
  double& largest;
  double& smallest;
  double* memory;
  double* diag;
  double* q;
  double* x;
};

AugmentedWork work_of(double* w, int p) {
  return AugmentedWork{w,         w[p],          w[p + 1],      w[p + 2],
                       w + p + 3, w + p + 7,     w + 2 * p + 7, w + 3 * p + 7};
}

// 50 epsilon, fetched the first time a nearly singular shift is met.
double singular_floor() {
  EngineRunState& state = engineRunState;
  if (!state.singularFloorFetched) {
    state.singularFloor = 50.0 * machine_constant(3);
    state.singularFloorFetched = true;
  }
  return state.singularFloor;
}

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

// step := -D^-1 q and G^T step from q = -D step.
void step_from_q(int p, const double* d, const double* dig, const double* q, double* step,
                 RealArray v) {
  for (int i = 0; i < p; ++i) step[i] = -q[i] / d[i];
  v(vGradientStep) = -dot_product(p, dig, q);
}

// H~ + alpha I is nearly singular (delta1 bounds its smallest eigenvalue from
// above, twopsi is twice the model reduction of q): moves q along an
// approximate eigenvector u of the smallest eigenvalue to the trust-region
// boundary when that gains enough of the model reduction, and sets the step
// from it.  alpha comes back negated (the step is no longer the solution for
// alpha).  False when no such vector was found: the step q stands as it is.
bool near_singular_step(int p, const double* d, const double* dig, const double* l,
                        AugmentedWork& work, double* step, RealArray v, double delta,
                        double epso6, double twopsi, double delta1, double& alpha, double& dst) {
  if (delta1 <= singular_floor() * work.hmax) return false;
  double* scratch = work.scratch;
  double* x = work.x;
  double* q = work.q;
  alpha = -alpha;
  delta1 = 2.0 * delta1;
  // Inverse iteration from the estimator's vector until the Rayleigh bound
  // falls below delta1, at most 30 passes.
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
  if (!found) return false;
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
  step_from_q(p, d, dig, q, step, v);
  return true;
}

}  // namespace

void augmented_step(const double* d, const double* dig, double* h, std::int64_t& alphaCount,
                    double* l, int p, double* step, RealArray v, double* w) {
  enum class Stage {
    TryNewton, NewtonKnown, CheckGradient, Bounds, Loop, Solve, Update, Accept, Restart,
    Special, Finish
  };

  assert(p >= 1);
  AugmentedWork work = work_of(w, p);
  double* scratch = work.scratch;
  double* memory = work.memory;
  double* diag = work.diag;
  double* q = work.q;
  auto hd = [&](int i) -> double& { return h[packed_index(i, i)]; };

  const double delta = v(vRadius);
  if (!(delta > 0.0)) {
    // No step fits a radius that is not positive.
    zero_step(p, step, v);
    return;
  }
  const double phimax = v(vPhmxfc) * delta;
  const double phimin = v(vPhmnfc) * delta;
  const double psifac =
      2.0 * v(vEpslon) / (3.0 * (12.0 * (v(vPhmnfc) + 1.0) + 4.0) * delta * delta);
  const double epso6 = v(vEpslon) / 6.0;
  double oldphi = 0.0;
  std::int64_t limit = alphaCount < kCounterLimit - 50 ? alphaCount + 50 : kCounterLimit;
  bool restart = false;
  bool positiveDefinite = false;
  double lk = 0.0;
  double uk = -1.0;
  double alpha = 0.0;
  double dst = 0.0;
  double phi = 0.0;
  double twopsi = 0.0;
  double delta1 = 0.0;  // upper bound of the smallest eigenvalue of H~ + alpha I
  std::int64_t irc = 0;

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
    work.hmax = hmax;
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
      case Stage::CheckGradient:
        v(vScaledGradientNorm) = norm2(p, dig);
        if (v(vScaledGradientNorm) == 0.0) {
          // The zero step returns at once: nothing was changed yet.
          zero_step(p, step, v);
          return;
        }
        stage = Stage::Bounds;
        break;
      case Stage::Bounds: {
        // The off-diagonal row sums go into step as scratch.
        gerschgorin_bounds(p, h, diag, step, work.smallest, work.largest);
        const double gradOverDelta = v(vScaledGradientNorm) / delta;
        uk = gradOverDelta - work.smallest;
        lk = larger(lk, gradOverDelta - work.largest);
        alpha = std::fabs(v(vAlpha)) * v(vPreviousRadius) / delta;
        if (positiveDefinite) {
          solve_lower(p, scratch, l, q);
          const double wn = norm2(p, scratch);
          memory[memoryInverseSlope] = dst / (wn * wn);
          lk = larger(lk, phi * memory[memoryInverseSlope]);
        }
        stage = Stage::Loop;
        break;
      }
      case Stage::Loop: {
        add_to_counter(alphaCount, 1);
        if (-v(vNewtonLength) >= alpha || alpha < lk || alpha >= uk) {
          alpha = safeguarded_alpha(lk, uk);
        }
        for (int i = 1; i <= p; ++i) hd(i) = diag[i - 1] + alpha;
        cholesky(1, p, l, h, irc);
        if (irc == 0) {
          stage = Stage::Solve;
          break;
        }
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
        }
        break;  // otherwise try the next alpha
      }
      case Stage::Solve:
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
      case Stage::Accept:
        step_from_q(p, d, dig, q, step, v);
        v(vPredictedReduction) = 0.5 * (std::fabs(alpha) * dst * dst - v(vGradientStep));
        stage = Stage::Finish;
        break;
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
        dst = memory[memoryLength];
        alpha = std::fabs(v(vAlpha));
        phi = dst - delta;
        const double t = v(vScaledGradientNorm) / delta;
        uk = t - work.smallest;
        if (delta <= v(vPreviousRadius)) {
          lk = alpha > 0.0 ? memory[memoryLk] : 0.0;
          lk = larger(lk, t - work.largest);
        } else {
          if (alpha > 0.0) uk = smaller(uk, memory[memoryUk]);
          lk = larger(larger(0.0, -v(vNewtonLength)), t - work.largest);
        }
        if (v(vNewtonLength) > 0.0) {
          lk = larger(lk, (v(vNewtonLength) - delta) * memory[memoryInverseSlope]);
        }
        stage = Stage::Update;
        break;
      }
      case Stage::Special: {
        const bool moved = near_singular_step(p, d, dig, l, work, step, v, delta, epso6, twopsi,
                                              delta1, alpha, dst);
        stage = moved ? Stage::Finish : Stage::Accept;
        break;
      }
      case Stage::Finish:
        finish_step(v, memory, dst, lk, uk, delta);
        v(vAlpha) = alpha;
        for (int i = 1; i <= p; ++i) hd(i) = diag[i - 1];
        return;
    }
  }
}
