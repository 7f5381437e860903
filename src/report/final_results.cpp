// final_results.cpp - the final-results listing.
#include "report/final_results.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "exec/observations.h"
#include "functions/special_functions.h"
#include "base/fit_outcome.h"
#include "base/run_settings.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "report/deviation_sums.h"
#include "report/fit_diagnostics.h"
#include "report/fit_statistics.h"
#include "report/matrices.h"
#include "report/output_data.h"
#include "report/results_file.h"
#include "base/computation_arrays.h"
#include "report/stop_reason.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"

// Builds the closing section of the listing from the run's shared state: settings, symbols,
// observations, fit outcome and computation arrays. print_final_results drives it and chooses
// between a short form for a fit without results and a full form with statistics and tables. It
// ends by releasing the covariance matrix, so whatever needs that matrix must have read or copied
// it before. The parameter file is written along the way and its success kept in a flag, which
// print_written_files reads later when it names the files on the screen.
double normalCorrelation = 0;
bool normalCorrelationValid = false;

namespace {
bool parameterFileWritten = false;  // the POUTPUT file of this run was written whole
}  // namespace

void reset_final_results() {
  normalCorrelation = 0;
  normalCorrelationValid = false;
  // Without this, a later run whose parameter file failed early could still be credited with the
  // file of the run before.
  parameterFileWritten = false;
}

namespace {

// Takes each input variable in turn: one pass finds the extremes, and spread_of supplies the mean
// and the squared deviations. With no observations every figure is printed as 0.
void print_descriptive_statistics() {
  std::string text = "\n\n             ----  Descriptive Statistics for Variables  ----\n\n";
  text += " Variable    Minimum value   Maximum value    Mean value     Standard dev.\n";
  text += "----------  --------------  --------------  --------------  --------------\n";
  const std::int32_t n = observationTable.count;
  const int columns = symbolTable.inputCount;
  for (int j = 0; j < columns; ++j) {
    double minimum = 0, maximum = 0;
    // The table is stored observation by observation, so a variable's values lie one row length
    // apart. With 3 inputs, variable 1 is read from elements 1, 4, 7 and so on. The pointer stays
    // null when there is no first row to point into.
    const double* column = n > 0 ? observationTable.values.data() + j : nullptr;
    const std::size_t stride = static_cast<std::size_t>(columns);
    // Seeding both extremes with the first value keeps the initial 0 out of the result; otherwise
    // a column of only positive values would report a minimum of 0.
    if (n > 0) minimum = maximum = column[0];
    for (std::int32_t i = 0; i < n; ++i) {
      const double x = column[static_cast<std::size_t>(i) * stride];
      if (x < minimum) minimum = x;
      if (x > maximum) maximum = x;
    }
    const Spread spread = spread_of(column, n > 0 ? static_cast<std::size_t>(n) : 0, stride);
    double deviation = 0;
    // Equal values have no spread; a rounded mean must not show one.
    if (n > 1 && minimum != maximum) {
      // This is the sample standard deviation, with n - 1 as divisor, which is why a single
      // observation is excluded above. The values 2, 4 and 6 have mean 4 and squares 8, so the
      // result is sqrt(8 / 2) = 2.
      deviation = spread.squares > 0 ? std::sqrt(spread.squares / (static_cast<double>(n) - 1.0)) : 0.0;
    }
    const double mean = spread.mean;
    text += format_text("%10s  %14.7lG  %14.7lG  %14.7lG  %14.7lG\n", symbolTable.inputs[j]->name.c_str(), minimum,
                        maximum, mean, deviation);
  }
  write_listing_text(text);
}

// The narrow form lists only names, starting values and estimates. The wide form also reads the
// covariance matrix and needs more observations than parameters, so the caller must check both
// before asking for it.
void print_parameter_table(bool wide) {
  std::string text = wide ? "\n\n                   ----  Calculated Parameter Values  ----\n\n"
                          : "\n\n  ----  Calculated Parameter Values  ----\n\n";
  text += " Parameter  Initial guess   Final estimate ";
  if (wide) text += "  Standard error      t      Prob(t)";
  text += "\n----------  -------------  ----------------";
  if (wide) text += "  --------------  ---------  -------";
  text += "\n";
  const int p = symbolTable.parameterCount;
  const double freedom = static_cast<double>(observationTable.count) - static_cast<double>(p);
  for (int k = 0; k < p; ++k) {
    const Symbol* parameter = symbolTable.parameters[k];
    text += format_text("%10s  %13.6lG  %16.9lG", parameter->name.c_str(), parameter->initialValue, parameter->value);
    if (wide) {
      // The variance of estimate k sits on the diagonal of the row-major P x P matrix. With 3
      // parameters, parameter 1 is at element 1 * 3 + 1 = 4.
      const double error = std::sqrt(computation.covarianceMatrix[k * p + k]);
      // A standard error of practically 0 would make the quotient overflow or divide by zero, so t
      // is set to 1e30 instead. An error that is not a number fails the comparison and takes the
      // same value.
      const double t = std::fabs(error) > 1e-20 ? parameter->value / error : 1e30;
      double probability = 2.0 * (1.0 - t_distribution(t, freedom));
      // The column has five decimals, so a smaller probability could appear as a flat 0.00000. A
      // value of 2E-7 is shown as 0.00001.
      if (probability < 0.00001) probability = 0.00001;
      // statistic_field keeps the column width for large t values: the substitute 1e30 comes out
      // in exponent form.
      text += format_text("  %14.7lG", error) + statistic_field(t) + format_text("  %7.5lf", probability);
    }
    text += "\n";
  }
  write_listing_text(text);
}

}  // namespace

void print_covariance_warning() {
  const std::int64_t status = fitOutcome.covarianceStatus;
  if (status >= 0) return;
  std::string text;
  if (status == -1) {
    text = "\nWarning: Covariance matrix could not be computed because\n"
           "the finite-difference Hessian was indefinite.\n";
  } else if (status == -2) {
    text = "\nWarning: Covariance matrix could not be computed because a\n"
           "successful finite-differencing step could not be found.\n";
  } else {
    // Any other negative status, such as -3, gets the plain statement without a cause.
    text = "\nWarning: Covariance matrix could not be computed.\n";
  }
  // The advice is appended to whichever of the three texts was chosen, but only when the run has
  // constraints to remove.
  if (runSettings.constraintCount > 0) text += "Try removing constraints on parameters.\n";
  write_listing_text(text);
}

namespace {

// A fit that could not start or could not go on (the model cannot be
// computed at the start, no Jacobian, inputs refused) has no results: its
// sums, statistics and tables would describe nothing but the failure.
bool fit_has_results(StopCode stop) { return stop_has_results(stop); }

// Combines the engine's own objective with the statistics recomputed from the final model values.
// The covariance warning closes the block, so it appears only for a regression that has results.
void print_goodness_of_fit(const FitStatistics& stats) {
  const long n = observationTable.count;
  const long p = symbolTable.parameterCount;
  write_listing_text(format_text("Final sum of squared deviations = %12.5lE\n", fitOutcome.objective));
  write_listing_text(format_text("Final sum of deviations = %12.5lE\n", stats.sumDeviations));
  // With as many parameters as observations, or more, the divisor would be 0 or negative, so the
  // line is left out. For 20 observations, 4 parameters and a residual sum of 64 it shows sqrt(64
  // / 16) = 2.
  if (n - p > 0) {
    write_listing_text(
        format_text("Standard error of estimate = %lG\n", std::sqrt(stats.ssResidual / static_cast<double>(n - p))));
  }
  write_listing_text(format_text("Average deviation = %lG\n", stats.meanAbsDeviation));
  write_listing_text(format_text("Maximum deviation for any observation = %lG\n", stats.maxAbsDeviation));
  // compute_fit_statistics leaves R^2 at 0 unless the model beats a constant. In that case the
  // adjusted coefficient and the Durbin-Watson line are dropped along with it.
  if (stats.rSquared > 0) {
    write_listing_text(format_text("Proportion of variance explained (R^2) = %.4lf  (%.2lf%%)\n", stats.rSquared,
                                   100.0 * stats.rSquared));
    write_listing_text(format_text("Adjusted coefficient of multiple determination (Ra^2) = %.4lf  (%.2lf%%)\n",
                                   stats.adjustedRSquared, 100.0 * stats.adjustedRSquared));
    write_listing_text(format_text("Durbin-Watson test for autocorrelation = %.3lf\n", stats.durbinWatson));
  }
  print_covariance_warning();
}

// These lines announce files in the future tense because they come before the parameter file is
// attempted. Whether a file was really completed is told by print_written_files.
void print_output_notes() {
  if (runSettings.output.mode == 1) {
    write_listing_text(format_text("Output values will be written to %s\n", runSettings.output.path.c_str()));
  }
  if (!runSettings.parameterOutput.path.empty()) {
    write_listing_text(
        format_text("Parameter values will be written to %s\n", runSettings.parameterOutput.path.c_str()));
  }
  if (!runSettings.results.path.empty()) {
    write_listing_text(format_text("Results will be written to %s\n", runSettings.results.path.c_str()));
  }
}

}  // namespace

void print_final_results(StopCode stop) {
  const bool regression = !runSettings.functionMinimization;
  const bool results = fit_has_results(stop);
  const long n = observationTable.count;
  const long p = symbolTable.parameterCount;

  write_listing_text("\n\n   ----  Final Results  ----\n\n");
  write_listing_text(format_text("QARTO version %3.1lf\n", QARTO_VERSION) + "\n");
  if (!runSettings.title.empty()) write_listing_text(format_text("%s\n", runSettings.title.c_str()));
  FitStatistics stats;
  if (regression) {
    // If either array is missing, a count of 0 is passed, and compute_fit_statistics then returns
    // its defaults before reading through the pointers.
    const bool valuesKnown = computation.predictedValues != nullptr && computation.observedValues != nullptr;
    stats = compute_fit_statistics(computation.predictedValues, computation.observedValues,
                                   valuesKnown ? observationTable.count : 0, symbolTable.parameterCount);
    write_listing_text(format_text("Number of observations = %ld\n", n));
  }
  write_listing_text(
      format_text("Maximum allowed number of iterations = %ld\n", static_cast<long>(runSettings.maxIterations)));
  write_listing_text(format_text("Convergence tolerance factor = %12.6lE\n", runSettings.tolerance));
  write_stop_reason(stop);
  if (runSettings.exactDerivatives) write_listing_text("Derivatives: exact\n");
  // The statistics are computed for any regression, but a fit without results must not be judged
  // by them, so both warnings test results as well.
  if (regression && results && stats.allOnOneSide) {
    write_listing_text("Warning: All data points are on one side of the curve.\n"
                       "This indicates the model does not fit the data well.\n");
  }
  // Observed values that are all equal leave nothing for a model to explain.
  if (regression && results && stats.ssTotal > 0 && !(stats.ssResidual < stats.ssTotal)) {
    // Equal sums count as no better than a constant. The negated comparison also lets the warning
    // through when the residual sum is not a number.
    write_listing_text("Warning: the fitted model is no better than a constant; try other starting values.\n");
  }
  write_listing_text(format_text("Number of iterations performed = %ld\n", static_cast<long>(fitOutcome.iterations)));
  if (!results) {
    write_listing_text("The fit has no results; the parameter values are those where it stopped.\n");
    print_output_notes();
    print_parameter_table(false);
    // With no path the write is skipped and the flag becomes true, so the flag alone does not
    // prove that a file exists; print_written_files tests the path too.
    parameterFileWritten = runSettings.parameterOutput.path.empty() || write_parameter_file();
  } else {
    if (!regression) {
      // A function minimization has no observed values to compare with; its result is the first
      // computed model value, or 0 when there is none.
      const double value = computation.predictedValues != nullptr && n > 0 ? computation.predictedValues[0] : 0.0;
      write_listing_text(format_text("Final function value = %12.5lE\n", value));
    } else {
      print_goodness_of_fit(stats);
    }
    if (normalCorrelationValid) {
      write_listing_text(
          format_text("Correlation between residuals and normal distribution = %.3lf\n", normalCorrelation));
    }
    print_output_notes();
    if (regression) print_descriptive_statistics();
    // A correlation needs at least two variables, so a list of one prints nothing.
    if (regression && runSettings.correlateList.size() > 1) print_correlation_matrix();

    // Without a computed covariance matrix there are no standard errors to show.
    const bool covariance = runSettings.covarianceRequest != 0;
    // The wide table takes square roots of the matrix diagonal and uses N - P degrees of freedom,
    // hence the tests for an existing matrix and for p < n. If one condition fails, the estimates
    // are still listed in the narrow form.
    print_parameter_table(covariance && computation.covarianceMatrix != nullptr && regression && p < n);
    parameterFileWritten = runSettings.parameterOutput.path.empty() || write_parameter_file();
    if (regression) print_analysis_of_variance(stats.ssRegression, stats.ssResidual, stats.ssTotal);
    if (covariance && runSettings.confidenceLevel != 0) print_confidence_intervals();
    if (runSettings.printCovariance) {
      print_covariance_matrix();
      print_estimate_correlation_matrix();
    }
  }

  // This runs on both paths and must stay after the tables above. Both pointers are set to null so
  // that later tests find no matrix instead of a released block.
  free_block(computation.covarianceMatrix);
  computation.covarianceMatrix = nullptr;
  fitOutcome.covariance = nullptr;
  write_listing_text("\n");
}

void print_written_files(bool outputWritten) {
  // The closing notes reach the screen whatever the echo setting; the
  // listing is said to be written only once its text has left the buffer,
  // so a full disk is never reported after a claim of success.
  std::string note;
  // The flush reveals a failure in writing the remaining buffered text, and ferror one that
  // happened in an earlier write. Both must be clear before the listing is named.
  if (runState.listing != nullptr && std::fflush(runState.listing) == 0 && std::ferror(runState.listing) == 0) {
    note += format_text("QARTO analysis listing has been written to %s\n", runState.listingPath.c_str());
  }
  // A file that could not be written whole was reported instead.
  if (!runSettings.output.path.empty() && outputWritten) {
    note += format_text("Output values have been written to %s\n", runSettings.output.path.c_str());
  }
  if (!runSettings.parameterOutput.path.empty() && parameterFileWritten) {
    note += format_text("Parameter values have been written to %s\n", runSettings.parameterOutput.path.c_str());
  }
  if (!runSettings.results.path.empty() && results_file_written()) {
    note += format_text("Results have been written to %s\n", runSettings.results.path.c_str());
  }
  // The lines are collected first, so the screen gets one note, or none at all when no file
  // qualifies.
  if (!note.empty()) write_screen_note(note);
}
