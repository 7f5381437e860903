// assess_step.cpp - step assessment and convergence tests of the engine.
#include "fit/assess_step.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "fit/linear_algebra.h"
#include "base/messages.h"

namespace {

const char* stop_text(StopCode stop) {
  switch (stop) {
    case 5: return "Parameter convergence.\n";
    case 4: return "Relative function convergence.\n";
    case 6: return "Both parameter and relative function convergence.\n";
    case 3: return "Absolute function convergence.\n";
    case 2: return "Singular convergence.  Mutually dependent parameters?\n";
    case 1: return "False convergence. (Answers may not be correct.)\n";
    case -1: return "Function did not converge before iteration limit reached.\n";
    case -2: return "Function cannot be computed at starting parameter values.\n";
    case -4: return "Jacobian could not be computed.\n";
    case -3: return "Bad parameter values.\n";
    default: return "";
  }
}

}  // namespace

StopCode stop_code_for(int engineCode) {
  switch (engineCode) {
    case 3: return 5;
    case 4: return 4;
    case 5: return 6;
    case 6: return 3;
    case 7: return 2;
    case 8: return 1;
    case 9:
    case 10: return -1;
    case 13: return -2;
    case 15: return -4;
    default: return -3;
  }
}

void write_stop_reason(StopCode stop) {
  write_listing_text(std::string("Stopped due to: ") + stop_text(stop));
}

void assess_step(const double* d, IntegerArray iv, int p, double* step, double* savedStep,
                 RealArray v, double* x, const double* x0) {
  enum class Stage {
    NewIteration, SmallerStep, NewModel, Retry, CompareBest, Restore, TooBig, Distance,
    Decrease, DecreaseFactor, RealDecrease, FalseConvergence, SaveBest, KeepCode,
    Convergence, AfterLmax0, SingularTest
  };

  int nfc = iv(ivEvaluations);
  iv(ivSwitchedBack) = 0;
  iv(ivRestore) = 0;
  double rfac1 = 1.0;
  bool goodx = true;
  double reldx1 = 0.0;
  double emax = 0.0;
  double& f = v(vF);
  const double f0 = v(vF0);

  auto code_stage = [](int code) {
    switch (code) {
      case 1: return Stage::SmallerStep;
      case 2: return Stage::NewModel;
      case 5: return Stage::Retry;
      case 6: return Stage::AfterLmax0;
      default: return Stage::NewIteration;
    }
  };
  auto put_back = [&](const double* s) {
    for (int i = 0; i < p; ++i) x[i] = x0[i] + s[i];
  };

  Stage stage = code_stage(iv(ivAssess));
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
          iv(ivStage) = static_cast<std::int16_t>(-iv(ivStage));
          switch (iv(ivPlainAssess)) {
            case 1: stage = Stage::SmallerStep; break;
            case 2: stage = Stage::NewModel; break;
            case 3:
            case 4: stage = Stage::Distance; break;
            default: stage = Stage::CompareBest; break;
          }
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
        iv(ivStage) = static_cast<std::int16_t>(-iv(ivStage));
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
          iv(ivRestore) = 1;
          f = v(vBestF);
          v(vPredictedReduction) = v(vSavedPredicted);
          v(vGradientStep) = v(vSavedGradientStep);
          if (iv(ivSwitchedBack) == 0) rfac1 = v(vStepNorm) / v(vSavedStepNorm);
          v(vStepNorm) = v(vSavedStepNorm);
          nfc = iv(ivEvaluationAtBest);
          goodx = false;
        }
        stage = Stage::Distance;
        break;

      case Stage::TooBig:
        v(vRadiusFactor) = v(vDecfac);
        add_to_counter(iv(ivRadiusChanges), -1);
        iv(ivAssess) = 5;
        return;

      case Stage::Distance:
        reldx1 = relative_distance(p, d, x, x0);
        if (!goodx) {
          copy_vector(p, step, savedStep);
          put_back(savedStep);
        }
        stage = Stage::Decrease;
        break;

      case Stage::Decrease:
        v(vActualReduction) = f0 - f;
        if (v(vActualReduction) > v(vTuner2) * v(vPredictedReduction)) {
          stage = Stage::RealDecrease;
          break;
        }
        // No decrease, or only a trivial one.
        v(vRelativeDx) = reldx1;
        if (f >= f0) {
          iv(ivBestModel) = iv(ivModel);
          v(vBestF) = f;
          f = f0;
          copy_vector(p, x, x0);
          iv(ivRestore) = 1;
        } else {
          iv(ivEvaluationAtBest) = static_cast<std::int16_t>(nfc);
        }
        iv(ivAssess) = 1;
        if (iv(ivStage) >= iv(ivStageLimit)) {
          iv(ivAssess) = 5;
          add_to_counter(iv(ivRadiusChanges), -1);
        }
        stage = Stage::DecreaseFactor;
        break;

      case Stage::DecreaseFactor: {
        // Fletcher's decrease factor from the predicted and actual changes.
        iv(ivPlainAssess) = iv(ivAssess);
        const double gts = v(vGradientStep);
        emax = gts + v(vActualReduction);
        v(vRadiusFactor) = 0.5 * rfac1;
        if (emax < gts) {
          const double factor = 0.5 * gts / emax;
          v(vRadiusFactor) = rfac1 * (v(vRdfcmn) > factor ? v(vRdfcmn) : factor);
        }
        stage = Stage::FalseConvergence;
        break;
      }

      case Stage::RealDecrease: {
        iv(ivEvaluationAtBest) = static_cast<std::int16_t>(nfc);
        rfac1 = 1.0;
        if (goodx) v(vRelativeDx) = reldx1;
        v(vSavedStepNorm) = v(vStepNorm);
        if (v(vActualReduction) <= v(vPredictedReduction) * v(vTuner1)) {
          // Much less than predicted.
          iv(ivAssess) = iv(ivStage) < iv(ivStageLimit) ? 2 : 4;
          stage = Stage::DecreaseFactor;
          break;
        }
        if (v(vActualReduction) < -v(vTuner3) * v(vGradientStep) || iv(ivRadiusChanges) < 0 ||
            iv(ivRestore) == 1) {
          v(vRadiusFactor) = 1.0;
          iv(ivAssess) = 3;
          stage = Stage::KeepCode;
          break;
        }
        // A larger radius looks worthwhile.
        v(vRadiusFactor) = v(vRdfcmx);
        const double gts = v(vGradientStep);
        if (v(vActualReduction) < (0.5 / v(vRadiusFactor) - 1.0) * gts) {
          const double factor = 0.5 * gts / (gts + v(vActualReduction));
          v(vRadiusFactor) = v(vIncfac) > factor ? v(vIncfac) : factor;
        }
        iv(ivAssess) = 4;
        if (v(vAlpha) == 0.0) {
          stage = Stage::KeepCode;
          break;
        }
        iv(ivAssess) = 5;
        add_to_counter(iv(ivRadiusChanges), 1);
        stage = Stage::SaveBest;
        break;
      }

      case Stage::FalseConvergence:
        if (v(vRelativeDx) <= v(vXftol)) {
          iv(ivAssess) = 12;
          stage = Stage::Convergence;
          break;
        }
        iv(ivAssess) = iv(ivPlainAssess);
        stage = f < f0 ? Stage::SaveBest : Stage::KeepCode;
        break;

      case Stage::SaveBest:
        v(vBestF) = f;
        iv(ivBestModel) = iv(ivModel);
        copy_vector(p, savedStep, step);
        v(vSavedStepNorm) = v(vStepNorm);
        iv(ivEvaluationAtBest) = static_cast<std::int16_t>(nfc);
        v(vSavedPredicted) = v(vPredictedReduction);
        v(vSavedGradientStep) = v(vGradientStep);
        stage = Stage::KeepCode;
        break;

      case Stage::KeepCode:
        iv(ivPlainAssess) = iv(ivAssess);
        stage = Stage::Convergence;
        break;

      case Stage::Convergence: {
        if (std::fabs(f) < v(vAfctol)) iv(ivAssess) = 10;
        // An actual reduction of more than twice the predicted one: the model
        // is not trusted enough for the remaining tests.
        if (0.5 * v(vActualReduction) > v(vPredictedReduction)) return;
        emax = v(vRfctol) * std::fabs(f0);
        const double lmax0 = v(vLmax0);
        if (v(vStepNorm) > lmax0 && v(vPredictedReduction) <= emax) iv(ivAssess) = 11;
        if (v(vNewtonLength) >= 0.0) {
          int i = 0;
          const double nred = v(vNewtonReduction);
          if ((nred > 0.0 && nred <= emax) || (nred == 0.0 && v(vPredictedReduction) == 0.0)) {
            i = 2;
          }
          if (v(vAlpha) == 0.0 && v(vRelativeDx) <= v(vXctol) && goodx) ++i;
          if (i > 0) iv(ivAssess) = static_cast<std::int16_t>(i + 6);
        }
        // The singular-convergence check, only for codes 1 to 5 and 12.
        const int code = iv(ivAssess);
        if (!(std::abs(code - 3) <= 2 || code == 12)) return;
        const double dst = v(vStepNorm);
        if (dst > lmax0) {
          if (0.5 * dst <= lmax0) return;
          const double ratio = lmax0 / dst;
          if (ratio * (2.0 - ratio) * v(vPredictedReduction) >= emax) return;
        } else {
          if (v(vPredictedReduction) >= emax) return;
          if (v(vNewtonLength) > 0.0 && 0.5 * v(vNewtonLength) <= lmax0) return;
        }
        if (v(vNewtonReduction) < 0.0) {
          stage = Stage::SingularTest;
          break;
        }
        // Ask for the step of length LMAX0, keeping this step's data.
        v(vSavedGradientStep) = v(vGradientStep);
        v(vSavedStepNorm) = code == 12 ? -dst : dst;
        v(vSavedPredicted) = v(vPredictedReduction);
        iv(ivAssess) = 6;
        copy_vector(p, savedStep, step);
        return;
      }

      case Stage::AfterLmax0:
        v(vGradientStep) = v(vSavedGradientStep);
        v(vStepNorm) = std::fabs(v(vSavedStepNorm));
        copy_vector(p, step, savedStep);
        iv(ivAssess) = v(vSavedStepNorm) <= 0.0 ? 12 : iv(ivPlainAssess);
        v(vNewtonReduction) = -v(vPredictedReduction);
        v(vPredictedReduction) = v(vSavedPredicted);
        stage = Stage::SingularTest;
        break;

      case Stage::SingularTest:
        if (-v(vNewtonReduction) <= v(vRfctol) * std::fabs(f0)) iv(ivAssess) = 11;
        return;
    }
  }
}
