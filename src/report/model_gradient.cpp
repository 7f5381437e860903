// model_gradient.cpp - forward-difference gradients with the engine's step.
#include "report/model_gradient.h"

#include <cmath>
#include <limits>

#include "base/run_settings.h"
#include "exec/derivative_run.h"
#include "exec/interpreter.h"
#include "exec/observations.h"
#include "lang/symbols.h"

namespace {

// What the last fit left for choosing difference steps: keep_difference_scale fills it,
// difference_step reads it for each column, and it stays in force until filled again or reset.
struct DifferenceScale {
  std::vector<double> scale;  // the engine's D, one per parameter; empty when unknown
  double relativeStep = 0;    // DLTFDJ
};

DifferenceScale differenceScale;

// sqrt(0.999 epsilon) with the engine's epsilon of 1e-15, its default DLTFDJ.
constexpr double DEFAULT_RELATIVE_STEP = 3.1606961258558216e-08;

double difference_step(int k, double x) {
  const double relative = differenceScale.relativeStep > 0 ? differenceScale.relativeStep : DEFAULT_RELATIVE_STEP;
  double reciprocalScale = 1.0;
  if (static_cast<std::size_t>(k) < differenceScale.scale.size() && differenceScale.scale[k] > 0) {
    reciprocalScale = 1.0 / differenceScale.scale[k];
  }
  return relative * std::fmax(std::fabs(x), reciprocalScale);
}

}  // namespace

void keep_difference_scale(const double* scale, int p, double relativeStep) {
  // A null pointer or no parameters makes both ends null, an empty range that clears what an
  // earlier fit left.
  differenceScale.scale.assign(scale != nullptr && p > 0 ? scale : nullptr,
                               scale != nullptr && p > 0 ? scale + p : nullptr);
  differenceScale.relativeStep = relativeStep;
}

void reset_difference_scale() { differenceScale = DifferenceScale{}; }

const char* derivative_kind() { return runSettings.exactDerivatives ? "exact" : "numeric"; }

void model_jacobian(std::int32_t count, const double* base, const ModelRun& run, std::vector<double>& jacobian) {
  const int p = symbolTable.parameterCount;
  const std::size_t rows = count > 0 ? static_cast<std::size_t>(count) : 0;
  const std::size_t columns = p > 0 ? static_cast<std::size_t>(p) : 0;
  jacobian.assign(rows * columns, std::numeric_limits<double>::quiet_NaN());
  std::vector<double> shifted(rows);
  std::vector<char> computed(rows);
  for (std::size_t k = 0; k < columns; ++k) {
    Symbol* parameter = symbolTable.parameters[k];
    const double x = parameter->value;
    double h = difference_step(static_cast<int>(k), x);
    // Like the engine, a step where the model cannot be computed is halved
    // and turned round, a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
      parameter->value = x + h;
      // x + h is rounded to a double, so dividing by h itself would put that rounding into the
      // slope. A step lost altogether comes out as 0 and is skipped below.
      const double step = parameter->value - x;  // the step the double really took
      bool all = true;
      for (std::size_t i = 0; i < rows; ++i) {
        computed[i] = run(static_cast<std::int32_t>(i), shifted[i]) && std::isfinite(shifted[i]);
        if (!computed[i]) all = false;
      }
      for (std::size_t i = 0; i < rows; ++i) {
        // A retry overwrites the rows it can compute and leaves the others with the slope of an
        // earlier attempt, so one column may mix steps.
        if (computed[i] && step != 0) jacobian[i * columns + k] = (shifted[i] - base[i]) / step;
      }
      if (all) break;
      // The tries run h, -h/2, h/4, -h/8 and so on, ending at -h/128.
      h = -0.5 * h;
    }
    parameter->value = x;
  }
}

void observation_jacobian(const double* base, std::vector<double>& jacobian) {
  const std::int32_t n = observationTable.count;
  if (!runSettings.exactDerivatives) {
    const ModelRun run = [](std::int32_t i, double& value) {
      // Relies on model_jacobian starting every attempt at row 0 and going up in order: this is
      // the one reset per pass.
      if (i == 0) reset_work_values();
      return run_model(i, nullptr, &value, nullptr);
    };
    return model_jacobian(n, base, run, jacobian);
  }
  const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 0;
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  jacobian.assign(rows * p, std::numeric_limits<double>::quiet_NaN());
  // Every parameter moves here: the gradient is the model's, whatever bound held it in the fit.
  bool held[MAX_PARAMETERS] = {};
  prepare_derivative_runs();
  seed_parameter_derivatives(held);
  reset_work_values();
  reset_work_derivatives();
  std::vector<double> observedDerivatives(p);
  // One run fills a whole row of P slopes, so base is not used on this path.
  for (std::size_t i = 0; i < rows; ++i) {
    double value = 0, observed = 0;
    if (!run_model_with_derivatives(static_cast<std::int32_t>(i), &value, &observed, &jacobian[i * p],
                                    observedDerivatives.data())) {
      // The run writes straight into the row, so after a failure all of it is set to NaN; there is
      // no second try here.
      for (std::size_t k = 0; k < p; ++k) jacobian[i * p + k] = std::numeric_limits<double>::quiet_NaN();
    }
  }
}
