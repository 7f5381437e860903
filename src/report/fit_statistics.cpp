// fit_statistics.cpp - goodness-of-fit statistics and the analysis of variance.
#include "report/fit_statistics.h"

#include <cmath>
#include <string>

#include "exec/observations.h"
#include "functions/special_functions.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "report/deviation_sums.h"
#include "base/messages.h"

// Reduces the deviations of a fit to its goodness-of-fit figures and prints the analysis of
// variance from them. One loop gathers the deviation sums and counts the points on each side of
// the curve; the total sum of squares comes from spread_of, and the ratios are derived from these.
// The caller hands the three sums of squares back to print_analysis_of_variance, which takes N and
// P from the run's tables.
FitStatistics compute_fit_statistics(const double* predicted, const double* observed, std::int32_t n, int p) {
  FitStatistics stats;
  // Returning here leaves all statistics at their defaults and both arrays unread, so null
  // pointers are acceptable with a count of 0.
  if (n <= 0) return stats;
  double sumD = 0, sumD2 = 0, sumAbsD = 0, sumStep2 = 0;
  double previous = 0;
  long long above = 0, below = 0;
  bool allYEqual = true;
  for (std::int32_t i = 0; i < n; ++i) {
    const double y = observed[i];
    const double d = y - predicted[i];
    sumD += d;
    sumD2 += d * d;
    sumAbsD += std::fabs(d);
    if (std::fabs(d) > stats.maxAbsDeviation) stats.maxAbsDeviation = std::fabs(d);
    if (i > 0) {
      // Squared steps between neighbouring deviations feed the Durbin-Watson figure; the first
      // observation has no predecessor.
      sumStep2 += (d - previous) * (d - previous);
      if (y != observed[0]) allYEqual = false;
    }
    previous = d;
    // A point practically on the curve counts for both sides, so a single one is enough to prevent
    // the one-sided verdict.
    if (std::fabs(d) < 1e-9) {
      ++above;
      ++below;
    } else if (d > 0) {
      ++above;
    } else if (d < 0) {
      ++below;
    }
  }
  const double count = static_cast<double>(n);
  stats.ssResidual = sumD2;
  stats.sumDeviations = sumD;
  stats.meanAbsDeviation = sumAbsD / count;
  // Observed values that are all equal have no spread at all, though their
  // mean may be rounded and leave a remainder that would pass for one.
  stats.ssTotal = allYEqual ? 0.0 : spread_of(observed, static_cast<std::size_t>(n)).squares;
  // R^2 stays 0 unless the model beats a constant. A total of 100 with a residual of 20 gives 0.8.
  if (stats.ssTotal > stats.ssResidual) stats.rSquared = 1.0 - stats.ssResidual / stats.ssTotal;
  const double freedom = count - static_cast<double>(p);
  if (freedom > 0 && stats.ssTotal > 1e-20) {
    // The ratio is scaled by the degrees of freedom to charge for parameters. With the same ratio
    // of 0.2, 11 observations and 3 parameters this is 1 - 0.2 * 10 / 8 = 0.75.
    stats.adjustedRSquared = 1.0 - (stats.ssResidual / stats.ssTotal) * (count - 1.0) / freedom;
  }
  // Deviations of 1, -1 and 1 have steps summing to 8 and squares summing to 3, giving about 2.67;
  // neighbours that resemble each other push the figure towards 0.
  if (stats.ssResidual > 0) stats.durbinWatson = sumStep2 / stats.ssResidual;
  // True when exactly one count is 0. If every point lies on the curve, both counts are positive
  // and the result is false.
  stats.allOnOneSide = (above == 0) != (below == 0);
  stats.ssRegression = stats.ssTotal - stats.ssResidual;
  if (stats.ssRegression < 0) stats.ssRegression = 0;
  return stats;
}

// Statistics too large for the fixed columns switch to the exponent form.
std::string statistic_field(double value) {
  return value > -100000.0 && value < 1000000.0 ? format_text("  %9.2lf", value) : format_text("  %9.1lE", value);
}

void print_analysis_of_variance(double ssRegression, double ssResidual, double ssTotal) {
  const long n = observationTable.count;
  const long p = symbolTable.parameterCount;
  if (ssTotal <= 0 || p < 2) return;
  const long regressionFreedom = p - 1;
  const long errorFreedom = n - p;
  const double msRegression = regressionFreedom > 0 ? ssRegression / static_cast<double>(regressionFreedom) : 0.0;
  const double msError = errorFreedom > 0 ? ssResidual / static_cast<double>(errorFreedom) : 0.0;
  // The F value divides by the error mean square, so without error freedom or with a perfect fit
  // the short table is printed.
  const bool full = regressionFreedom > 0 && errorFreedom > 0 && msError > 0;

  std::string text = "\n\n";
  if (full) text += "                  ";
  text += "----  Analysis of Variance  ----\n\n";
  text += "  Source     DF   Sum of Squares";
  text += full ? "    Mean Square    F value   Prob(F)\n" : "\n";
  text += "----------  ----  --------------";
  text += full ? "  --------------  ---------  -------\n" : "\n";
  // The regression's degrees of freedom are a 16-bit count (P is at most 25).
  text += format_text("Regression  %4d  %14.7lG", static_cast<int>(static_cast<std::int16_t>(regressionFreedom)),
                      ssRegression);
  if (full) {
    const double f = msRegression / msError;
    double probability = f_distribution(f, static_cast<double>(regressionFreedom), static_cast<double>(errorFreedom));
    // Keeps a tiny probability from appearing as 0.00000 in a five-decimal column.
    if (probability < 0.00001) probability = 0.00001;
    text += format_text("  %14.7lG", msRegression) + statistic_field(f) + format_text("  %7.5lf\n", probability);
  } else {
    text += "\n";
  }
  text += format_text("Error       %4ld  %14.7lG", errorFreedom, ssResidual);
  text += full ? format_text("  %14.7lG\n", msError) : "\n";
  // The two rows above add up to this one: 20 observations and 4 parameters give 3 + 16 = 19
  // degrees of freedom.
  text += format_text("Total       %4ld  %14.7lG\n", n - 1, ssTotal);
  write_listing_text(text);
}
