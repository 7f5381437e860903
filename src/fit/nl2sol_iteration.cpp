// nl2sol_iteration.cpp - the reverse-communication iteration of NL2SOL.
//
// The stage machine of iterate follows the main iteration of Dennis, Gay &
// Welsch (1981, ACM TOMS 7, and Algorithm 573): each stage is where a call
// may return to the caller and be resumed, or where the assessment sends the
// iteration; the work of each stage is in the named steps before it.
#include "fit/nl2sol_iteration.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "fit/assess_step.h"
#include "fit/covariance.h"
#include "fit/engine_codes.h"
#include "fit/engine_hooks.h"
#include "fit/engine_start.h"
#include "fit/linear_algebra.h"
#include "fit/trust_region_step.h"

namespace {

std::int64_t negative_of(std::int64_t subscript) { return -std::abs(subscript); }

// The vectors laid out in V on a fresh start, found through their IV subscripts.
struct Layout {
  double* jtol;
  double* d0;
  double* s;
  double* x0;
  double* step;
  double* savedStep;
  double* scaledGradient;
  double* gradient;
  double* yWork;
  double* rDiagonal;
  double* savedResiduals;
  double* qtResiduals;
  double* h;
  double* w;
  double* l;
  std::int64_t* pivot;
};

Layout layout_of(IntegerArray iv, RealArray v, int p) {
  Layout lay;
  lay.jtol = v.at(vColumnTolerance);
  lay.d0 = v.at(vColumnTolerance + p);
  lay.s = v.at(iv(ivSecant));
  lay.x0 = v.at(iv(ivX0));
  lay.step = v.at(iv(ivStep));
  lay.savedStep = v.at(iv(ivSavedStep));
  lay.scaledGradient = v.at(iv(ivScaledGradient));
  lay.gradient = v.at(iv(ivGradient));
  lay.yWork = v.at(iv(ivYWork));
  lay.rDiagonal = v.at(iv(ivRDiagonal));
  lay.savedResiduals = v.at(iv(ivSavedResiduals));
  lay.qtResiduals = v.at(iv(ivQtResiduals));
  lay.h = v.at(std::abs(iv(ivHessian)));
  lay.w = v.at(iv(ivWork));
  lay.l = v.at(iv(ivLower));
  lay.pivot = iv.at(ivPivot);
  return lay;
}

// Returns the first subscript after the laid-out vectors.
std::int64_t fresh_layout(IntegerArray iv, int n, int p) {
  const int pp = p * (p + 1) / 2;
  std::int64_t next = vColumnTolerance + 2 * p;
  auto place = [&](IvSlot slot, int length) {
    iv(slot) = next;
    next += length;
  };
  place(ivSecant, pp);
  place(ivX0, p);
  place(ivStep, p);
  place(ivSavedStep, p);
  place(ivScaledGradient, p);
  place(ivGradient, p);
  place(ivYWork, p);
  place(ivRDiagonal, p);
  place(ivSavedResiduals, n);
  place(ivQtResiduals, n);
  place(ivHessian, pp);
  place(ivWork, 4 * p + 7);
  place(ivLower, pp);
  return next;
}

inline const double* column(const double* j, int nn, int k) {
  return j + static_cast<std::int64_t>(k - 1) * nn;
}

// R of the QR factorisation into H as the packed lower triangle of R^T.
void copy_factor(const Layout& lay, const double* j, int nn, int p) {
  for (int i = 1; i <= p; ++i) {
    double* row = lay.h + packed_index(i, 1);
    copy_vector(i - 1, row, column(j, nn, i));
    row[i - 1] = lay.rDiagonal[i - 1];
  }
}

// H := D^-1 (J^T J + S) D^-1, from J itself or from its pivoted QR factor.
void augmented_hessian(const Layout& lay, IntegerArray iv, const double* d, const double* j,
                       int n, int nn, int p) {
  const double* s = lay.s;
  if (iv(ivLmState) == -1) {
    for (int i = 1; i <= p; ++i) {
      for (int k = 1; k <= i; ++k) {
        const long at = packed_index(i, k);
        const double t = dot_product(n, column(j, nn, i), column(j, nn, k)) + s[at];
        lay.h[at] = (1.0 / d[i - 1]) * t / d[k - 1];
      }
    }
    return;
  }
  const double* rd = lay.rDiagonal;
  for (int i = 1; i <= p; ++i) {
    const int pi = static_cast<int>(lay.pivot[i - 1]);
    const double* ri = column(j, nn, i);  // R(1..i-1, i)
    for (int k = 1; k <= i; ++k) {
      const int pk = static_cast<int>(lay.pivot[k - 1]);
      double t;
      if (k == i) {
        t = rd[i - 1] * rd[i - 1] + dot_product(i - 1, ri, ri);
      } else if (k == 1) {
        t = rd[0] * ri[0];
      } else {
        t = dot_product(k - 1, ri, column(j, nn, k)) + rd[k - 1] * ri[k - 1];
      }
      const long at = pi >= pk ? packed_index(pi, pk) : packed_index(pk, pi);
      lay.h[at] = (t + s[at]) / (d[pi - 1] * d[pk - 1]);
    }
  }
}

// Everything a fresh start sets before the first residuals are looked at:
// the counters, the layout of V, D, JTOL and D0, the first radius, the
// starting model and S.
void start_fresh(double* d, IntegerArray iv, int n, int p, RealArray v) {
  iv(ivIterations) = 0;
  iv(ivEvaluations) = 1;
  iv(ivGradientCount) = 1;
  iv(ivEvaluationAtBest) = 1;
  iv(ivPhase) = -1;
  iv(ivStageLimit) = 2;
  iv(ivTooBig) = 0;
  clear_kept_convergence(iv);
  iv(ivCovarianceResult) = 0;
  iv(ivCovarianceEvaluations) = 0;
  iv(ivCovarianceGradients) = 0;
  iv(ivLmState) = -1;
  iv(ivRadiusChanges) = 0;
  const std::int64_t end = fresh_layout(iv, n, p);
  // When V's length is known, D and everything after it lie beyond the
  // laid-out vectors, within V.
  assert(v.length == 0 || (end <= v.length + 1 && !std::less<const double*>{}(d, v.at(end))));
  (void)end;
  const Layout lay = layout_of(iv, v, p);
  if (v(vDinit) >= 0.0) fill_vector(p, d, v(vDinit));
  if (v(vJtinit) > 0.0) fill_vector(p, lay.jtol, v(vJtinit));
  if (v(vD0init) > 0.0) fill_vector(p, lay.d0, v(vD0init));
  v(vPreviousRadius) = 0.0;
  v(vAlpha) = 0.0;
  v(vRadius) = v(vLmax0) / (1.0 + v(vPhmxfc));
  iv(ivModel) = iv(ivInitialSecant) == 2 ? kAugmentedModel : kGaussNewtonModel;
  // The first iteration has no earlier best model: take the starting one,
  // so nothing left in IV from before this fit can steer the assessment.
  iv(ivBestModel) = iv(ivModel);
  if (iv(ivInitialSecant) == 0) fill_vector(p * (p + 1) / 2, lay.s, 0.0);
}

// F from the new residuals, unless their norm exceeds RLIMIT (or is NaN):
// then the trial counts as too big.
void take_residuals(IntegerArray iv, RealArray v, int n, const double* r) {
  const double t = norm2(n, r);
  if (!(t <= v(vRlimit))) iv(ivTooBig) = 1;
  if (iv(ivTooBig) == 0) v(vF) = 0.5 * t * t;
}

// G := J^T R at the new point, the new scale, the residuals kept for the
// iteration, and D^-1 G with its norm.
void take_gradient(const Layout& lay, double* d, IntegerArray iv, const double* j, int n,
                   int nn, int p, const double* r, RealArray v) {
  iv(ivLmState) = -1;
  for (int i = 1; i <= p; ++i) lay.gradient[i - 1] = dot_product(n, r, column(j, nn, i));
  if (iv(ivScaleUpdate) > 0) update_scale(d, iv, j, n, nn, p, v);
  copy_vector(n, lay.savedResiduals, r);
  copy_vector(n, lay.qtResiduals, r);
  for (int i = 0; i < p; ++i) lay.scaledGradient[i] = lay.gradient[i] / d[i];
  v(vScaledGradientNorm) = norm2(p, lay.scaledGradient);
}

// A new iteration from X: after the first, the radius is the last accepted
// step measured with the new D times the radius factor.
void begin_iteration(const Layout& lay, const double* d, IntegerArray iv, int p, RealArray v,
                     const double* x, std::int64_t previous) {
  iv(ivIterations) = previous + 1;
  if (previous > 0) {
    for (int i = 0; i < p; ++i) lay.step[i] *= d[i];
    v(vRadius) = v(vRadiusFactor) * norm2(p, lay.step);
  }
  copy_vector(p, lay.x0, x);
  v(vF0) = v(vF);
  iv(ivAugmentedState) = -1;
  set_assessment(iv, AssessCode::Accept);
  iv(ivHessian) = negative_of(iv(ivHessian));
  iv(ivModelTrace) = iv(ivModel);
}

// H holds the other model's data (IV(44) <= 0): it is built anew for this one.
bool hessian_stale(IntegerArray iv) {
  if (iv(ivHessian) > 0) return false;
  iv(ivHessian) = std::abs(iv(ivHessian));
  return true;
}

// The trial step of the current model for the radius V(8).
void compute_step(const Layout& lay, const double* d, IntegerArray iv, double* j, int n, int nn,
                  int p, RealArray v) {
  if (iv(ivModel) == kGaussNewtonModel) {
    if (iv(ivLmState) < 0) {
      if (iv(ivLmState) == -1) {
        qr_factor(nn, n, p, j, lay.rDiagonal, lay.pivot, iv(ivQrError), 0, lay.w);
      }
      apply_householder(nn, n, p, j, lay.qtResiduals, iv(ivQrError));
    }
    if (hessian_stale(iv)) copy_factor(lay, j, nn, p);
    lm_step(d, lay.gradient, iv(ivQrError), lay.pivot, iv(ivLmState), p, lay.qtResiduals, lay.h,
            lay.step, v, lay.w);
    return;
  }
  if (hessian_stale(iv)) augmented_hessian(lay, iv, d, j, n, nn, p);
  augmented_step(d, lay.scaledGradient, lay.h, iv(ivAugmentedState), lay.l, p, lay.step, v,
                 lay.w);
}

// Would the other model have predicted the actual reduction better?  The
// models differ by step^T S step / 2.
bool other_model_predicts_better(const Layout& lay, RealArray v, int p, int model) {
  const double e = v(vPredictedReduction) - v(vActualReduction);
  symmetric_times_vector(p, lay.yWork, lay.s, lay.step);
  double t = 0.5 * dot_product(p, lay.step, lay.yWork);
  if (model == kGaussNewtonModel) t = -t;
  return !(v(vFuzz) * std::fabs(e + t) >= std::fabs(e));
}

void switch_model(IntegerArray iv) {
  iv(ivModel) = other_model(static_cast<int>(iv(ivModel)));
  if (iv(ivModel) == kGaussNewtonModel) iv(ivAugmentedState) = -1;
  if (iv(ivModel) == kAugmentedModel && iv(ivLmState) > 0) iv(ivLmState) = 0;
}

// Before the other model tries this iteration's step: H is marked for a
// rebuild and V(1..9) are kept for a switch back.
void keep_model_data(IntegerArray iv, RealArray v) {
  iv(ivHessian) = negative_of(iv(ivHessian));
  add_to_counter(iv(ivModelTrace), 2);
  copy_vector(kModelDataLength, v.at(vOtherModel), v.at(vModelData));
}

// The assessment went back to the earlier model: its H and V(1..9) return.
void restore_model_data(IntegerArray iv, RealArray v) {
  iv(ivHessian) = negative_of(iv(ivHessian));
  add_to_counter(iv(ivModelTrace), 2);
  copy_vector(kModelDataLength, v.at(vModelData), v.at(vOtherModel));
}

// What the secant update needs from the accepted step before J changes:
// yWork := J(X0)^T R(X) and, for the gradient tests (AcceptTestGradient),
// the model Hessian times the step in savedStep.
void keep_step_data(const Layout& lay, const double* d, IntegerArray iv, double* j, int n,
                    int nn, int p, const double* r, int model) {
  if (iv(ivLmState) < 0) {
    for (int i = 1; i <= p; ++i) lay.yWork[i - 1] = dot_product(n, column(j, nn, i), r);
  } else {
    copy_vector(n, lay.qtResiduals, r);
    apply_householder(nn, n, p, j, lay.qtResiduals, iv(ivQrError));
    r_multiply(3, lay.pivot, j, nn, p, lay.rDiagonal, lay.qtResiduals, lay.yWork,
               lay.savedStep);
  }
  if (assessment(iv) != AssessCode::AcceptTestGradient) return;
  if (model == kGaussNewtonModel) {
    r_multiply(2, lay.pivot, j, nn, p, lay.rDiagonal, lay.step, lay.savedStep, lay.x0);
    return;
  }
  // H holds the other model's data after a switch back: rebuild it.
  if (hessian_stale(iv)) augmented_hessian(lay, iv, d, j, n, nn, p);
  for (int i = 0; i < p; ++i) lay.x0[i] = d[i] * lay.step[i];
  symmetric_times_vector(p, lay.savedStep, lay.h, lay.x0);
  for (int i = 0; i < p; ++i) lay.savedStep[i] *= d[i];
}

// With the new gradient: the gradient tests of the radius factor, then the
// secant update of S.
void update_from_new_gradient(const Layout& lay, const double* d, IntegerArray iv, int p,
                              RealArray v) {
  double* w = lay.w;
  for (int i = 0; i < p; ++i) w[i] = lay.gradient[i] - w[i];  // G(X) - G(X0)
  if (assessment(iv) == AssessCode::AcceptTestGradient) {
    for (int i = 0; i < p; ++i) lay.savedStep[i] = (lay.savedStep[i] - w[i]) / d[i];
    if (norm2(p, lay.savedStep) <= v(vScaledGradientNorm) * v(vTuner4) ||
        dot_product(p, lay.gradient, lay.step) < v(vGradientStep) * v(vTuner5)) {
      v(vRadiusFactor) = v(vIncfac);
    }
  }
  for (int i = 0; i < p; ++i) lay.yWork[i] = lay.gradient[i] - lay.yWork[i];
  symmetric_times_vector(p, lay.savedStep, lay.s, lay.step);
  const double t1 = std::fabs(dot_product(p, lay.step, lay.savedStep));
  const double t = std::fabs(dot_product(p, lay.step, lay.yWork));
  v(vSecantSize) = t < t1 ? t / t1 : 1.0;
  update_secant(lay.s, v(vCosmin), p, v(vSecantSize), lay.step, lay.savedStep, lay.x0, w,
                v(vSecantWeight), lay.yWork);
}

// The kept convergence becomes the return code, after the covariance when
// one is asked for and the convergence allows it.
void finish_converged(double* d, IntegerArray iv, double* j, int n, int nn, int p, double* r,
                      RealArray v, double* x) {
  const bool noRequest = iv(ivCovarianceRequest) == 0 && iv(ivCovariancePrint) == 0;
  if (!(noRequest || iv(ivCovarianceResult) != 0 ||
        kept_convergence(iv) >= EngineCode::SingularConvergence)) {
    iv(ivPhase) = 0;
    int code = 0;
    compute_covariance(code, d, iv, j, n, nn, p, r, v, x);
    iv(ivPhase) = iv(ivIterations) == 0 ? -1 : 0;
  }
  set_return_code(iv, kept_convergence(iv));
  clear_kept_convergence(iv);
}

}  // namespace

void iteration_summary(const double* /*d*/, IntegerArray iv, int /*p*/, RealArray v,
                       const double* /*x*/) {
  if (iv(ivPrintUnit) == 0) return;
  const EngineCode code = return_code(iv);
  if (code < EngineCode::ComputeJacobian || code > EngineCode::JacobianFailed) return;
  const IterationDisplay& display = engine_hooks().showIteration;
  if (display) display(iv, v);
}

void iterate(double* d, IntegerArray iv, double* j, int n, int nn, int p, double* r,
             RealArray v, double* x) {
  enum class Stage {
    NewResiduals, Gradient, Loop, EvaluationLimit, ComputeStep, Assess, AskJacobian, Finish
  };

  Stage stage;
  if (return_code(iv) == EngineCode::ComputeResiduals) {
    stage = Stage::NewResiduals;
  } else if (return_code(iv) == EngineCode::ComputeJacobian) {
    // A failed Jacobian never gets here: the caller ends the run itself.
    stage = Stage::Gradient;
  } else {
    check_inputs(iv, n, nn, p, v);
    if (return_code(iv) > EngineCode::FreshStart) return;
    // What the check has just made sure of: a regression has no more
    // parameters than residuals.
    assert(1 <= p && p <= n && n <= nn);
    start_fresh(d, iv, n, p, v);
    stage = Stage::NewResiduals;
  }

  assert(iv(ivSeenN) == n && iv(ivSeenNN) == nn && iv(ivSeenP) == p);
  Layout lay = layout_of(iv, v, p);
  int model = static_cast<int>(iv(ivModel));  // the model that produced the step being assessed

  for (;;) {
    switch (stage) {
      case Stage::NewResiduals:
        take_residuals(iv, v, n, r);
        if (iv(ivPhase) >= 0) {
          stage = Stage::Assess;
        } else if (iv(ivTooBig) != 0) {
          set_return_code(iv, EngineCode::StartNotComputable);
          stage = Stage::Finish;
        } else {
          stage = Stage::Gradient;
        }
        break;

      case Stage::Gradient:
        take_gradient(lay, d, iv, j, n, nn, p, r, v);
        if (has_kept_convergence(iv)) {
          finish_converged(d, iv, j, n, nn, p, r, v, x);
          stage = Stage::Finish;
          break;
        }
        if (iv(ivPhase) == 0) {
          update_from_new_gradient(lay, d, iv, p, v);
          set_return_code(iv, EngineCode::ComputeJacobian);
        } else {
          iv(ivPhase) = 0;
        }
        stage = Stage::Loop;
        break;

      case Stage::Loop: {
        iteration_summary(d, iv, p, v, x);
        const std::int64_t k = iv(ivIterations);
        if (k >= iv(ivIterationLimit)) {
          set_return_code(iv, EngineCode::IterationLimit);
          stage = Stage::Finish;
          break;
        }
        begin_iteration(lay, d, iv, p, v, x, k);
        stage = Stage::EvaluationLimit;
        break;
      }

      case Stage::EvaluationLimit:
        if (iv(ivEvaluations) < iv(ivEvaluationLimit) + iv(ivCovarianceEvaluations)) {
          stage = Stage::ComputeStep;
          break;
        }
        set_return_code(iv, EngineCode::EvaluationLimit);
        if (v(vF) >= v(vF0)) {
          stage = Stage::Finish;
          break;
        }
        // The last step improved F: take the Jacobian there before ending.
        set_kept_convergence(iv, EngineCode::EvaluationLimit);
        stage = Stage::AskJacobian;
        break;

      case Stage::ComputeStep:
        model = static_cast<int>(iv(ivModel));
        compute_step(lay, d, iv, j, n, nn, p, v);
        if (assessment(iv) == AssessCode::RecomputeLmax0) {
          stage = Stage::Assess;
          break;
        }
        for (int i = 0; i < p; ++i) x[i] = lay.x0[i] + lay.step[i];
        add_to_counter(iv(ivEvaluations), 1);
        set_return_code(iv, EngineCode::ComputeResiduals);
        iv(ivTooBig) = 0;
        return;

      case Stage::Assess: {
        assess_step(d, iv, p, lay.step, lay.savedStep, v, x, lay.x0);
        if (iv(ivSwitchedBack) != 0) restore_model_data(iv, v);
        if (iv(ivRestore) != 0) copy_vector(n, r, lay.savedResiduals);
        const AssessCode code = assessment(iv);
        model = static_cast<int>(iv(ivModel));
        const bool improved = v(vF) < v(vF0);
        bool accept = false;
        if (code == AssessCode::Recompute) {
          // Same model, new radius.  Residuals of a failed trial are not kept.
          v(vRadius) = v(vRadiusFactor) * v(vStepNorm);
          if (improved && iv(ivTooBig) == 0) copy_vector(n, lay.savedResiduals, r);
          stage = Stage::EvaluationLimit;
        } else if (code == AssessCode::RecomputeLmax0) {
          v(vRadius) = v(vLmax0);
          stage = Stage::ComputeStep;
        } else if (is_convergence(code)) {
          set_kept_convergence(iv, return_code_for(code));
          if (!improved) {
            finish_converged(d, iv, j, n, nn, p, r, v, x);
            stage = Stage::Finish;
            break;
          }
          accept = true;
        } else if (!other_model_predicts_better(lay, v, p, model)) {
          if (code == AssessCode::SwitchOrShrink) {
            v(vRadius) = v(vRadiusFactor) * v(vStepNorm);
            stage = Stage::EvaluationLimit;
          } else {
            accept = true;
          }
        } else {
          switch_model(iv);
          if (code >= AssessCode::AcceptTestGradient) {
            accept = true;
          } else {
            keep_model_data(iv, v);
            if (improved) copy_vector(n, lay.savedResiduals, r);
            stage = Stage::EvaluationLimit;
          }
        }
        if (!accept) break;
        iv(ivCovarianceResult) = 0;
        keep_step_data(lay, d, iv, j, n, nn, p, r, model);
        stage = Stage::AskJacobian;
        break;
      }

      case Stage::AskJacobian:
        add_to_counter(iv(ivGradientCount), 1);
        copy_vector(p, lay.w, lay.gradient);
        set_return_code(iv, EngineCode::ComputeJacobian);
        return;

      case Stage::Finish:
        iteration_summary(d, iv, p, v, x);
        return;
    }
  }
}
