// results_file.cpp - the JSON document of the final fit.
//
// Every number is the value itself, not the listing's printed form: no
// floor on probabilities, no stand-in for an infinite t.  A value that does
// not exist or is not finite is null.  Probabilities and bounds come from
// the accurate tails of functions/distribution_tails.h.
#include "report/results_file.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/computation_arrays.h"
#include "base/file_names.h"
#include "base/fit_outcome.h"
#include "base/messages.h"
#include "base/run_settings.h"
#include "base/run_state.h"
#include "exec/observations.h"
#include "functions/distribution_tails.h"
#include "lang/symbols.h"
#include "report/fit_diagnostics.h"
#include "report/fit_statistics.h"
#include "report/json_writer.h"
#include "report/model_gradient.h"
#include "report/output_data.h"
#include "report/stop_reason.h"

namespace {

// The mark for a figure that does not exist. The functions below start from it and overwrite it
// only where the figure can be computed; the JSON writer then turns what is left into null, so the
// keys stay in place whatever the fit gave.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// One fit of a sweep. record_sweep_start adds it with its starting values, and record_sweep_stop
// fills in the other two fields, which hold these defaults until then.
struct SweepPoint {
  std::vector<double> start;  // every parameter's starting value
  StopCode stop = StopCode::IterationLimit;
  double sumOfSquares = NOT_A_NUMBER;
};

struct ResultsFileState {
  std::vector<SweepPoint> sweep;
  bool written = false;
};

ResultsFileState resultsFile;

// The reason as the listing gives it, without its line break.
std::string reason_text(StopCode stop) {
  std::string text = stop_reason_text(stop);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Begins with a key, so the caller must have an object open: the document itself or one point of
// the sweep.
void write_stop(JsonWriter& json, StopCode stop) {
  json_key(json, "stop");
  json_begin_object(json);
  json_member_integer(json, "code", static_cast<int>(stop));
  json_member_text(json, "reason", reason_text(stop));
  json_end_object(json);
}

// The estimate is the parameter's current value and is written even when the fit has no results.
// The figures built on its standard error also need a covariance matrix in fitBasis and are null
// without one.
void write_parameters(JsonWriter& json, bool results) {
  const int p = symbolTable.parameterCount;
  const bool covariance = results && fitBasis.available;
  json_key(json, "parameters");
  json_begin_array(json);
  for (int k = 0; k < p; ++k) {
    const Symbol* parameter = symbolTable.parameters[k];
    const double estimate = parameter->value;
    double error = NOT_A_NUMBER, t = NOT_A_NUMBER, probability = NOT_A_NUMBER;
    double lower = NOT_A_NUMBER, upper = NOT_A_NUMBER;
    if (covariance) {
      // The diagonal of a row-major P x P matrix: with P = 3, parameter 1 is at 1 * 3 + 1 = 4.
      const double variance = fitBasis.covariance[static_cast<std::size_t>(k) * p + k];
      // A negative or NaN variance gives a NaN error. That fails the test below, so t and its
      // probability stay NaN, and the arithmetic carries it into both limits.
      error = variance >= 0 ? std::sqrt(variance) : NOT_A_NUMBER;
      // A zero standard error gives an infinite t: null, and no probability.
      if (error > 0) {
        t = estimate / error;
        probability = t_two_sided(t, fitBasis.freedom);
      }
      // With an estimate of 2, an error of 0.5 and a multiplier of 2, the limits are 1 and 3. An
      // error of 0 makes both equal to the estimate.
      lower = estimate - fitBasis.t * error;
      upper = estimate + fitBasis.t * error;
    }
    json_begin_object(json);
    json_member_text(json, "name", parameter->name);
    json_member(json, "initial", parameter->initialValue);
    json_member(json, "estimate", estimate);
    json_member(json, "standard_error", error);
    json_member(json, "t", t);
    json_member(json, "prob_t", probability);
    json_member(json, "lower", lower);
    json_member(json, "upper", upper);
    json_end_object(json);
  }
  json_end_array(json);
}

// Each figure has its own condition, so a fit can have some and lack others. With n = 12, p = 2,
// SSE = 20 and SST = 100, R^2 is 0.8, the adjusted value 1 - 0.2 * 11 / 10 = 0.78, and F = (80 /
// 1) / (20 / 10) = 40.
void write_statistics(JsonWriter& json, bool regression) {
  const double n = static_cast<double>(observationTable.count);
  const double p = static_cast<double>(symbolTable.parameterCount);
  const double freedom = n - p;
  double sse = NOT_A_NUMBER, standardError = NOT_A_NUMBER, r2 = NOT_A_NUMBER, adjusted = NOT_A_NUMBER;
  double dw = NOT_A_NUMBER, f = NOT_A_NUMBER, probF = NOT_A_NUMBER;
  double logLikelihood = NOT_A_NUMBER, aic = NOT_A_NUMBER, bic = NOT_A_NUMBER;
  if (regression && observationTable.count > 0 && computation.predictedValues != nullptr &&
      computation.observedValues != nullptr) {
    // The listing's sums: observed values that are all equal have no
    // spread, and so no R^2, whatever their rounded mean leaves behind.
    const FitStatistics stats = compute_fit_statistics(computation.predictedValues, computation.observedValues,
                                                       observationTable.count, symbolTable.parameterCount);
    sse = stats.ssResidual;
    const double sst = stats.ssTotal;
    if (freedom > 0) standardError = std::sqrt(sse / freedom);
    if (sst > 0) {
      // Not held at 0: a model that fits worse than the mean gives a negative value here, while F
      // below stops at 0.
      r2 = 1.0 - sse / sst;
      if (freedom > 0) adjusted = 1.0 - (sse / sst) * (n - 1.0) / freedom;
    }
    // The statistic divides by the residual sum of squares, so a perfect fit has none.
    if (sse > 0) dw = stats.durbinWatson;
    // The analysis of variance of the listing: the regression's share of
    // the spread (none when the model explains less than a constant would).
    if (p >= 2 && freedom > 0 && sse > 0 && sst > 0) {
      const double regressionSquares = sst > sse ? sst - sse : 0.0;
      f = (regressionSquares / (p - 1.0)) / (sse / freedom);
      probF = f_upper_tail(f, p - 1.0, freedom);
    }
    // Normal errors with the variance estimated by SSE/N, counted as one
    // more parameter in the criteria.
    if (sse > 0 && n > 0) {
      // This is -N/2 * (ln(2 pi) + 1 + ln(SSE/N)), with the last logarithm split in two. For N =
      // 10, SSE = 10 and P = 2 it gives about -14.19, an AIC of 34.38 and a BIC of 35.29.
      logLikelihood = -0.5 * n * (std::log(2.0 * M_PI) + 1.0 - std::log(n) + std::log(sse));
      aic = -2.0 * logLikelihood + 2.0 * (p + 1.0);
      bic = -2.0 * logLikelihood + std::log(n) * (p + 1.0);
    }
  }
  json_key(json, "statistics");
  json_begin_object(json);
  json_member(json, "sum_of_squares", sse);
  json_member(json, "standard_error_of_estimate", standardError);
  json_member(json, "r_squared", r2);
  json_member(json, "adjusted_r_squared", adjusted);
  json_member(json, "durbin_watson", dw);
  json_member(json, "f", f);
  json_member(json, "prob_f", probF);
  json_member(json, "log_likelihood", logLikelihood);
  json_member(json, "aic", aic);
  json_member(json, "bic", bic);
  json_end_object(json);
}

// Both keys are written in either case, with null in place of the rows when there is no covariance
// matrix.
void write_matrices(JsonWriter& json, bool available) {
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  json_key(json, "covariance");
  if (!available) {
    json_raw(json, "null");
  } else {
    json_begin_array(json);
    for (std::size_t i = 0; i < p; ++i) json_number_row(json, &fitBasis.covariance[i * p], p);
    json_end_array(json);
  }
  json_key(json, "correlation");
  if (!available) {
    json_raw(json, "null");
  } else {
    json_begin_array(json);
    std::vector<double> row(p);
    for (std::size_t i = 0; i < p; ++i) {
      for (std::size_t j = 0; j < p; ++j) {
        const double scale = std::sqrt(fitBasis.covariance[i * p + i] * fitBasis.covariance[j * p + j]);
        // Variances 4 and 9 with covariance 3 give 3 / 6 = 0.5. The diagonal is set to 1 outright
        // so that rounding cannot show. A zero variance makes the division infinite or NaN and the
        // entry null, where the listing's matrix prints 0.
        row[j] = i == j && scale > 0 ? 1.0 : fitBasis.covariance[i * p + j] / scale;
      }
      json_number_row(json, row.data(), p);
    }
    json_end_array(json);
  }
}

void write_sweep(JsonWriter& json) {
  json_key(json, "sweep");
  json_begin_array(json);
  for (const SweepPoint& point : resultsFile.sweep) {
    json_begin_object(json);
    json_key(json, "start");
    json_begin_object(json);
    for (std::size_t k = 0; k < point.start.size(); ++k) {
      // Names are matched to starting values by position, so the parameter list must be the one
      // record_sweep_start saw.
      json_member(json, symbolTable.parameters[k]->name, point.start[k]);
    }
    json_end_object(json);
    write_stop(json, point.stop);
    json_member(json, "sum_of_squares", point.sumOfSquares);
    json_end_object(json);
  }
  json_end_array(json);
}

// Builds the whole text in memory from the current state, so it must run while the final fit's
// values are still in place.
std::string results_document(StopCode stop) {
  const bool regression = !runSettings.functionMinimization;
  const bool results = stop_has_results(stop);
  const long n = observationTable.count;
  const long p = symbolTable.parameterCount;
  JsonWriter json;
  json_begin_object(json);
  json_member_text(json, "analysis", runState.analysisPath);
  json_key(json, "listing");
  // json_raw takes finished JSON, so the path is quoted by json_string first while null stays a
  // bare word.
  json_raw(json, runState.listing != nullptr ? json_string(runState.listingPath) : "null");
  json_key(json, "title");
  json_raw(json, runSettings.title.empty() ? "null" : json_string(runSettings.title));
  json_member_integer(json, "n", n);
  json_member_integer(json, "p", p);
  // Written as it is, so it can be 0 or negative when there are few observations.
  json_member_integer(json, "df", n - p);
  json_member(json, "confidence", 100.0 * fitBasis.level);
  write_stop(json, stop);
  json_member_integer(json, "iterations", fitOutcome.iterations);
  json_member_text(json, "derivatives", derivative_kind());
  write_parameters(json, results);
  // A function minimization gets null statistics, but its parameters and matrices can still be
  // filled.
  write_statistics(json, regression && results);
  write_matrices(json, results && fitBasis.available);
  // The key is left out, not null, when no sweep was asked for.
  if (!runSettings.sweep.empty()) write_sweep(json);
  json_end_object(json);
  return json.text + "\n";
}

}  // namespace

// Reads the current parameter values, so it has to be called before the fit moves them.
void record_sweep_start() {
  SweepPoint point;
  for (int k = 0; k < symbolTable.parameterCount; ++k) point.start.push_back(symbolTable.parameters[k]->value);
  resultsFile.sweep.push_back(point);
}

void record_sweep_stop(StopCode stop, double sumOfSquares) {
  // Only the latest point is completed, so each start must be followed by its own stop; without a
  // start the call does nothing.
  if (resultsFile.sweep.empty()) return;
  SweepPoint& point = resultsFile.sweep.back();
  point.stop = stop;
  // The sum is known where the listing gives it: after a convergence.
  point.sumOfSquares = converged(stop) && !runSettings.functionMinimization ? sumOfSquares : NOT_A_NUMBER;
}

void reset_results_file() { resultsFile = ResultsFileState{}; }

bool write_results_file(StopCode stop) {
  // No path means no file was asked for, which counts as success but leaves the written flag
  // alone; results_file_written tells the two apart.
  if (runSettings.results.path.empty()) return true;
  const std::string name = with_default_extension(runSettings.results.path, "json");
  // Refusals and write failures are reported inside this call, so the caller only needs the false.
  if (!write_results_text("results file", name, results_document(stop))) return false;
  resultsFile.written = true;
  return true;
}

bool results_file_written() { return resultsFile.written; }
