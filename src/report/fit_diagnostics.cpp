// fit_diagnostics.cpp - the covariance basis of the bands and the
// per-observation diagnostics of the final fit.
#include "report/fit_diagnostics.h"

#include <cmath>
#include <limits>
#include <strings.h>

#include "base/computation_arrays.h"
#include "base/fit_outcome.h"
#include "base/messages.h"
#include "base/run_settings.h"
#include "exec/interpreter.h"
#include "exec/observations.h"
#include "functions/distribution_tails.h"
#include "lang/symbols.h"
#include "report/model_gradient.h"

// Turns the covariance matrix of the final fit into confidence and prediction bounds, leverages
// and studentized residuals. prepare_fit_basis fills the shared fitBasis with a copy of the
// matrix, the residual variance and the t value, then computes the per-observation columns if an
// OUTPUT item asks for them. Later lookups by name only read those columns. When no basis is
// available the columns hold NaN, and fitBasis.why keeps the reason that note_missing_diagnostics
// puts in the listing.
FitBasis fitBasis;

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The order must match ITEM_NAMES: item_index returns a position in that list, and the same number
// selects the column in diagnostics.values.
enum DiagnosticItem { D_LOWER, D_UPPER, D_PLOWER, D_PUPPER, D_LEVERAGE, D_STUDENTIZED, D_COUNT };
const char* const ITEM_NAMES[D_COUNT] = {"$LOWER", "$UPPER", "$PLOWER", "$PUPPER", "$LEVERAGE", "$STUDENTIZED"};

struct ObservationDiagnostics {
  std::vector<double> values[D_COUNT];  // one per observation each
  bool noted = false;                   // the listing has said why they are NaN
};

ObservationDiagnostics diagnostics;

int item_index(const std::string& name) {
  for (int k = 0; k < D_COUNT; ++k) {
    if (strcasecmp(name.c_str(), ITEM_NAMES[k]) == 0) return k;
  }
  return -1;
}

bool diagnostics_requested() {
  for (const Symbol* item : runSettings.output.items) {
    if (is_diagnostic_item(item->name)) return true;
  }
  return false;
}

// The tests run from the most basic obstacle to the least, so a failed fit is not blamed on its
// number of observations. The last text is the fallback when none of the earlier causes applies.
std::string reason_without_covariance(StopCode stop) {
  if (runSettings.functionMinimization) return "a function minimization has no covariance matrix";
  if (!stop_has_results(stop)) return "the fit has no results";
  if (observationTable.count <= symbolTable.parameterCount) return "there are no more observations than parameters";
  return "the covariance matrix of the estimates was not computed";
}

void compute_observation_diagnostics() {
  const std::int32_t n = observationTable.count;
  const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 0;
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  // Filling with NaN before the early return gives the columns their full length even without a
  // basis, and removes values left by an earlier fit.
  for (std::vector<double>& column : diagnostics.values) column.assign(rows, NOT_A_NUMBER);
  if (!fitBasis.available || computation.predictedValues == nullptr || computation.observedValues == nullptr) return;
  std::vector<double> jacobian;
  observation_jacobian(computation.predictedValues, jacobian);
  const double s2 = fitBasis.residualVariance;
  const double s = std::sqrt(s2);
  for (std::size_t i = 0; i < rows; ++i) {
    const double fitted = computation.predictedValues[i];
    // The Jacobian is stored by rows, one gradient of p values per observation. With 3 parameters,
    // observation 2 starts at element 6.
    const double q = gradient_variance(&jacobian[i * p]);
    const double confidence = fitBasis.t * std::sqrt(q);
    // A new observation scatters around the curve by s2 on top of the curve's own uncertainty q,
    // so these bounds are the wider ones. With q = 9, s2 = 16 and t = 2 the half-widths are 6 for
    // confidence and 10 for prediction.
    const double prediction = fitBasis.t * std::sqrt(q + s2);
    const double leverage = q / s2;
    diagnostics.values[D_LOWER][i] = fitted - confidence;
    diagnostics.values[D_UPPER][i] = fitted + confidence;
    diagnostics.values[D_PLOWER][i] = fitted - prediction;
    diagnostics.values[D_PUPPER][i] = fitted + prediction;
    diagnostics.values[D_LEVERAGE][i] = leverage;
    // A leverage of 1 (or more, by rounding) leaves the residual no spread.
    const double residual = computation.observedValues[i] - fitted;
    // With s = 4, leverage 0.75 and residual 3, the divisor is 4 * 0.5 = 2 and the result 1.5.
    diagnostics.values[D_STUDENTIZED][i] = leverage < 1 ? residual / (s * std::sqrt(1.0 - leverage)) : NOT_A_NUMBER;
  }
}

}  // namespace

void reset_fit_diagnostics() {
  fitBasis = FitBasis{};
  diagnostics = ObservationDiagnostics{};
}

// Only these three codes mean failure, so a newly added stop code counts as having results unless
// it is listed here.
bool stop_has_results(StopCode stop) {
  return stop != StopCode::StartNotComputable && stop != StopCode::BadParameterValues &&
         stop != StopCode::JacobianFailed;
}

void prepare_fit_basis(StopCode stop) {
  const long n = observationTable.count;
  const int p = symbolTable.parameterCount;
  // Starting from a fresh basis keeps the reason, level and t value of an earlier fit from
  // surviving into this one.
  fitBasis = FitBasis{};
  if (runSettings.confidenceLevel > 0) fitBasis.level = runSettings.confidenceLevel;
  fitBasis.freedom = static_cast<double>(n) - static_cast<double>(p);
  fitBasis.available = !runSettings.functionMinimization && stop_has_results(stop) && n > p &&
                       runSettings.covarianceRequest != 0 && fitOutcome.covarianceStatus > 0 &&
                       computation.covarianceMatrix != nullptr;
  if (fitBasis.available) {
    const std::size_t size = static_cast<std::size_t>(p) * static_cast<std::size_t>(p);
    // The matrix has to be copied because print_final_results frees the original, while
    // gradient_variance may still be called afterwards.
    fitBasis.covariance.assign(computation.covarianceMatrix, computation.covarianceMatrix + size);
    fitBasis.residualVariance = fitOutcome.objective / fitBasis.freedom;
    // The part outside the interval is split evenly over both tails: a level of 0.95 asks for the
    // quantile with 0.025 above it.
    fitBasis.t = t_quantile_upper(0.5 * (1.0 - fitBasis.level), fitBasis.freedom);
    // A perfect fit leaves no residual variance, and the leverage q / s2 would then divide by
    // zero, so the basis is withdrawn although the matrix exists.
    if (!(fitBasis.residualVariance > 0)) {
      fitBasis.available = false;
      fitBasis.why = "the residual sum of squares is 0";
    }
  } else {
    fitBasis.why = reason_without_covariance(stop);
  }
  if (!fitBasis.available) fitBasis.covariance.clear();
  // This must come last, since the columns are computed from the availability flag, matrix,
  // variance and t value set above.
  if (diagnostics_requested()) compute_observation_diagnostics();
}

// Multiplies the matrix by the gradient row by row and sums against the gradient again; the caller
// must supply one entry per parameter. For rows (4, 1) and (1, 9) and gradient (1, 2) the row sums
// are 6 and 19, giving 6 + 2 * 19 = 44.
double gradient_variance(const double* gradient) {
  if (!fitBasis.available) return NOT_A_NUMBER;
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  double sum = 0;
  for (std::size_t j = 0; j < p; ++j) {
    double row = 0;
    for (std::size_t k = 0; k < p; ++k) row += fitBasis.covariance[j * p + k] * gradient[k];
    sum += gradient[j] * row;
  }
  // The matrix is positive semi-definite: a negative sum is rounding.
  return sum > 0 ? sum : 0.0;
}

bool is_diagnostic_item(const std::string& name) { return item_index(name) >= 0; }

double diagnostic_item_value(const std::string& name, std::int32_t i) {
  const int k = item_index(name);
  // The size test also covers columns that were never filled because no OUTPUT item asked for
  // them.
  if (k < 0 || i < 0 || static_cast<std::size_t>(i) >= diagnostics.values[k].size()) return NOT_A_NUMBER;
  return diagnostics.values[k][static_cast<std::size_t>(i)];
}

void note_missing_diagnostics() {
  if (fitBasis.available || diagnostics.noted || !diagnostics_requested()) return;
  // The mark lasts until reset_fit_diagnostics, which is what limits the note to one per run.
  diagnostics.noted = true;
  write_listing_text("Note: $LOWER, $UPPER, $PLOWER, $PUPPER, $LEVERAGE and $STUDENTIZED are written as NaN: " +
                     fitBasis.why + ".\n");
}
