// assess_step.cpp - step assessment and convergence tests of the engine.
#include "fit/assess_step.h"

#include <cmath>
#include <cstdint>

#include "fit/engine_codes.h"
#include "fit/linear_algebra.h"

namespace {

// Fletcher's decrease factor after a step that reduced F too little: a half,
// or less when the quadratic through F0, G^T step and F has its minimum
// nearer, but never below RDFCMN.  rfac1 rescales it when a restored earlier
// step is shorter than the last one.
double decrease_factor(RealArray v, double rfac1) {
  const double gts = v(vGradientStep);
  const double emax = gts + v(vActualReduction);
  double factor = 0.5 * rfac1;
  if (emax < gts) {
    const double t = 0.5 * gts / emax;
    factor = rfac1 * (v(vRdfcmn) > t ? v(vRdfcmn) : t);
  }
  return factor;
}

// The radius factor after a step that did better than the model promised:
// RDFCMX, or the quadratic's own estimate when that is smaller, but at least
// INCFAC.
double increase_factor(RealArray v) {
  double factor = v(vRdfcmx);
  const double gts = v(vGradientStep);
  if (v(vActualReduction) < (0.5 / factor - 1.0) * gts) {
    const double t = 0.5 * gts / (gts + v(vActualReduction));
    factor = v(vIncfac) > t ? v(vIncfac) : t;
  }
  return factor;
}

// The convergence tests, in the order the assessment makes them.  emax is
// RFCTOL |F0|, the reduction below which F counts as converged.

bool absolute_function_converged(double f, RealArray v) { return std::fabs(f) < v(vAfctol); }

// An actual reduction of more than twice the predicted one: the model is not
// trusted enough for the remaining tests.
bool reduction_beyond_model(RealArray v) {
  return 0.5 * v(vActualReduction) > v(vPredictedReduction);
}

bool long_step_predicts_little(RealArray v, double emax) {
  return v(vStepNorm) > v(vLmax0) && v(vPredictedReduction) <= emax;
}

// The Newton step would reduce F by at most emax (and by something), or
// nothing at all is predicted.
bool relative_function_converged(RealArray v, double emax) {
  const double nred = v(vNewtonReduction);
  return (nred > 0.0 && nred <= emax) || (nred == 0.0 && v(vPredictedReduction) == 0.0);
}

// A full Newton step that moved X relatively less than XCTOL.
bool x_converged(RealArray v, bool goodx) {
  return v(vAlpha) == 0.0 && v(vRelativeDx) <= v(vXctol) && goodx;
}

AssessCode convergence_code(bool relative, bool x) {
  if (relative && x) return AssessCode::BothConvergence;
  return relative ? AssessCode::RelativeFunctionConvergence : AssessCode::XConvergence;
}

// The singular-convergence test follows only the codes 1 to 5 and false convergence.
bool singular_test_applies(AssessCode code) {
  return code <= AssessCode::Recompute || code == AssessCode::FalseConvergence;
}

// Whether no step of length LMAX0 could reduce F by emax or more, judged from
// this step when it is longer than LMAX0 and from the Newton step otherwise.
bool lmax0_step_predicts_little(RealArray v, double emax) {
  const double dst = v(vStepNorm);
  const double lmax0 = v(vLmax0);
  if (dst > lmax0) {
    if (0.5 * dst <= lmax0) return false;
    const double ratio = lmax0 / dst;
    return !(ratio * (2.0 - ratio) * v(vPredictedReduction) >= emax);
  }
  if (v(vPredictedReduction) >= emax) return false;
  return !(v(vNewtonLength) > 0.0 && 0.5 * v(vNewtonLength) <= lmax0);
}

bool singular_converged(RealArray v, double f0) {
  return -v(vNewtonReduction) <= v(vRfctol) * std::fabs(f0);
}

// The best trial of the iteration so far becomes the current one again: its
// F, predictions and length; the caller puts its step back.
void restore_best(IntegerArray iv, RealArray v, double& rfac1, std::int64_t& nfc) {
  iv(ivRestore) = 1;
  v(vF) = v(vBestF);
  v(vPredictedReduction) = v(vSavedPredicted);
  v(vGradientStep) = v(vSavedGradientStep);
  if (iv(ivSwitchedBack) == 0) rfac1 = v(vStepNorm) / v(vSavedStepNorm);
  v(vStepNorm) = v(vSavedStepNorm);
  nfc = iv(ivEvaluationAtBest);
}

// The current trial becomes the best of the iteration.
void save_best(IntegerArray iv, RealArray v, int p, const double* step, double* savedStep,
               std::int64_t nfc) {
  v(vBestF) = v(vF);
  iv(ivBestModel) = iv(ivModel);
  copy_vector(p, savedStep, step);
  v(vSavedStepNorm) = v(vStepNorm);
  iv(ivEvaluationAtBest) = nfc;
  v(vSavedPredicted) = v(vPredictedReduction);
  v(vSavedGradientStep) = v(vGradientStep);
}

// No decrease, or only a trivial one: a trial that made F worse is undone
// (X and F back at X0, its F remembered as the best of its model), and the
// assessment asks for another model or, once the models are tried, a
// smaller radius.
void no_real_decrease(IntegerArray iv, RealArray v, int p, double* x, const double* x0,
                      std::int64_t nfc) {
  if (v(vF) >= v(vF0)) {
    iv(ivBestModel) = iv(ivModel);
    v(vBestF) = v(vF);
    v(vF) = v(vF0);
    copy_vector(p, x, x0);
    iv(ivRestore) = 1;
  } else {
    iv(ivEvaluationAtBest) = nfc;
  }
  set_assessment(iv, AssessCode::SwitchOrShrink);
  if (iv(ivStage) >= iv(ivStageLimit)) {
    set_assessment(iv, AssessCode::Recompute);
    add_to_counter(iv(ivRadiusChanges), -1);
  }
}

// Asks for the step of length LMAX0, keeping this step's data (and, in the
// sign of the kept length, whether it was false convergence).
void ask_for_lmax0_step(IntegerArray iv, RealArray v, int p, const double* step,
                        double* savedStep, AssessCode code) {
  const double dst = v(vStepNorm);
  v(vSavedGradientStep) = v(vGradientStep);
  v(vSavedStepNorm) = code == AssessCode::FalseConvergence ? -dst : dst;
  v(vSavedPredicted) = v(vPredictedReduction);
  set_assessment(iv, AssessCode::RecomputeLmax0);
  copy_vector(p, savedStep, step);
}

// Back from the LMAX0 step: its predicted reduction becomes the Newton
// reduction's stand-in, and the kept step and code return.
void take_back_step(IntegerArray iv, RealArray v, int p, double* step, const double* savedStep) {
  v(vGradientStep) = v(vSavedGradientStep);
  v(vStepNorm) = std::fabs(v(vSavedStepNorm));
  copy_vector(p, step, savedStep);
  if (v(vSavedStepNorm) <= 0.0) {
    set_assessment(iv, AssessCode::FalseConvergence);
  } else {
    iv(ivAssess) = iv(ivPlainAssess);
  }
  v(vNewtonReduction) = -v(vPredictedReduction);
  v(vPredictedReduction) = v(vSavedPredicted);
}

}  // namespace

void assess_step(const double* d, IntegerArray iv, int p, double* step, double* savedStep,
                 RealArray v, double* x, const double* x0) {
  enum class Stage {
    NewIteration, SmallerStep, NewModel, Retry, CompareBest, Restore, TooBig, Distance,
    Decrease, DecreaseFactor, RealDecrease, FalseConvergence, SaveBest, KeepCode,
    Convergence, AfterLmax0, SingularTest
  };

  std::int64_t nfc = iv(ivEvaluations);
  iv(ivSwitchedBack) = 0;
  iv(ivRestore) = 0;
  double rfac1 = 1.0;
  bool goodx = true;
  double reldx1 = 0.0;
  double& f = v(vF);
  const double f0 = v(vF0);

  auto entry_stage = [](AssessCode code) {
    switch (code) {
      case AssessCode::SwitchOrShrink: return Stage::SmallerStep;
      case AssessCode::SwitchOrAccept: return Stage::NewModel;
      case AssessCode::Recompute: return Stage::Retry;
      case AssessCode::RecomputeLmax0: return Stage::AfterLmax0;
      default: return Stage::NewIteration;
    }
  };
  // Where a retried too-big step goes on, by the assessment it interrupted.
  auto resume_stage = [](AssessCode code) {
    switch (code) {
      case AssessCode::SwitchOrShrink: return Stage::SmallerStep;
      case AssessCode::SwitchOrAccept: return Stage::NewModel;
      case AssessCode::AcceptTestGradient:
      case AssessCode::Accept: return Stage::Distance;
      default: return Stage::CompareBest;
    }
  };

  Stage stage = entry_stage(assessment(iv));
  for (;;) {
    switch (stage) {
      case Stage::NewIteration:
        iv(ivStage) = 1;
        iv(ivRadiusChanges) = 0;
        v(vBestF) = f0;
        if (iv(ivTooBig) == 0) {
          stage = Stage::Distance;
          break;
        }
        iv(ivStage) = -1;
        iv(ivPlainAssess) = iv(ivAssess);
        stage = Stage::TooBig;
        break;

      case Stage::SmallerStep:
        // Recomputed after code 1: the same model with a smaller radius ends
        // the model switching of this iteration.
        if (iv(ivModel) == iv(ivBestModel)) {
          iv(ivStage) = iv(ivStageLimit);
          iv(ivRadiusChanges) = -1;
          stage = Stage::Distance;
          break;
        }
        stage = Stage::NewModel;
        break;

      case Stage::NewModel:
        add_to_counter(iv(ivStage), 1);
        stage = Stage::Retry;
        break;

      case Stage::Retry:
        if (iv(ivStage) <= 0) {
          // The step was recomputed because it was too big.
          if (iv(ivTooBig) != 0) {
            stage = Stage::TooBig;
            break;
          }
          iv(ivStage) = -iv(ivStage);
          stage = resume_stage(plain_assessment(iv));
          break;
        }
        if (iv(ivTooBig) == 0) {
          stage = Stage::CompareBest;
          break;
        }
        if (iv(ivRadiusChanges) > 0) {
          stage = Stage::Restore;
          break;
        }
        iv(ivStage) = -iv(ivStage);
        iv(ivPlainAssess) = iv(ivAssess);
        stage = Stage::TooBig;
        break;

      case Stage::CompareBest:
        if (f < v(vBestF)) {
          stage = Stage::Distance;
          break;
        }
        if (iv(ivModel) != iv(ivBestModel)) {
          iv(ivModel) = iv(ivBestModel);
          iv(ivSwitchedBack) = 1;
        }
        stage = Stage::Restore;
        break;

      case Stage::Restore:
        if (v(vBestF) < f0) {
          restore_best(iv, v, rfac1, nfc);
          goodx = false;
        }
        stage = Stage::Distance;
        break;

      case Stage::TooBig:
        v(vRadiusFactor) = v(vDecfac);
        add_to_counter(iv(ivRadiusChanges), -1);
        set_assessment(iv, AssessCode::Recompute);
        return;

      case Stage::Distance:
        reldx1 = relative_distance(p, d, x, x0);
        if (!goodx) {
          copy_vector(p, step, savedStep);
          for (int i = 0; i < p; ++i) x[i] = x0[i] + savedStep[i];
        }
        stage = Stage::Decrease;
        break;

      case Stage::Decrease:
        v(vActualReduction) = f0 - f;
        if (v(vActualReduction) > v(vTuner2) * v(vPredictedReduction)) {
          stage = Stage::RealDecrease;
          break;
        }
        v(vRelativeDx) = reldx1;
        no_real_decrease(iv, v, p, x, x0, nfc);
        stage = Stage::DecreaseFactor;
        break;

      case Stage::DecreaseFactor:
        iv(ivPlainAssess) = iv(ivAssess);
        v(vRadiusFactor) = decrease_factor(v, rfac1);
        stage = Stage::FalseConvergence;
        break;

      case Stage::RealDecrease:
        iv(ivEvaluationAtBest) = nfc;
        rfac1 = 1.0;
        if (goodx) v(vRelativeDx) = reldx1;
        v(vSavedStepNorm) = v(vStepNorm);
        if (v(vActualReduction) <= v(vPredictedReduction) * v(vTuner1)) {
          // Much less than predicted.
          set_assessment(iv, iv(ivStage) < iv(ivStageLimit) ? AssessCode::SwitchOrAccept
                                                            : AssessCode::Accept);
          stage = Stage::DecreaseFactor;
          break;
        }
        if (v(vActualReduction) < -v(vTuner3) * v(vGradientStep) || iv(ivRadiusChanges) < 0 ||
            iv(ivRestore) == 1) {
          v(vRadiusFactor) = 1.0;
          set_assessment(iv, AssessCode::AcceptTestGradient);
          stage = Stage::KeepCode;
          break;
        }
        // A larger radius looks worthwhile.
        v(vRadiusFactor) = increase_factor(v);
        set_assessment(iv, AssessCode::Accept);
        if (v(vAlpha) == 0.0) {
          stage = Stage::KeepCode;
          break;
        }
        set_assessment(iv, AssessCode::Recompute);
        add_to_counter(iv(ivRadiusChanges), 1);
        stage = Stage::SaveBest;
        break;

      case Stage::FalseConvergence:
        if (v(vRelativeDx) <= v(vXftol)) {
          set_assessment(iv, AssessCode::FalseConvergence);
          stage = Stage::Convergence;
          break;
        }
        iv(ivAssess) = iv(ivPlainAssess);
        stage = f < f0 ? Stage::SaveBest : Stage::KeepCode;
        break;

      case Stage::SaveBest:
        save_best(iv, v, p, step, savedStep, nfc);
        stage = Stage::KeepCode;
        break;

      case Stage::KeepCode:
        iv(ivPlainAssess) = iv(ivAssess);
        stage = Stage::Convergence;
        break;

      case Stage::Convergence: {
        if (absolute_function_converged(f, v)) {
          set_assessment(iv, AssessCode::AbsoluteFunctionConvergence);
        }
        if (reduction_beyond_model(v)) return;
        const double emax = v(vRfctol) * std::fabs(f0);
        if (long_step_predicts_little(v, emax)) {
          set_assessment(iv, AssessCode::SingularConvergence);
        }
        if (v(vNewtonLength) >= 0.0) {
          const bool relative = relative_function_converged(v, emax);
          const bool parameters = x_converged(v, goodx);
          if (relative || parameters) set_assessment(iv, convergence_code(relative, parameters));
        }
        const AssessCode code = assessment(iv);
        if (!singular_test_applies(code) || !lmax0_step_predicts_little(v, emax)) return;
        if (v(vNewtonReduction) < 0.0) {
          stage = Stage::SingularTest;
          break;
        }
        ask_for_lmax0_step(iv, v, p, step, savedStep, code);
        return;
      }

      case Stage::AfterLmax0:
        take_back_step(iv, v, p, step, savedStep);
        stage = Stage::SingularTest;
        break;

      case Stage::SingularTest:
        if (singular_converged(v, f0)) set_assessment(iv, AssessCode::SingularConvergence);
        return;
    }
  }
}
