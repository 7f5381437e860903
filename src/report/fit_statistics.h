// fit_statistics.h - goodness-of-fit statistics of a finished regression and
// the analysis-of-variance table of the final results.
#pragma once

#include <cstdint>
#include <string>

struct FitStatistics {
  double ssRegression = 0;      // ssTotal - ssResidual, 0 when negative
  double ssResidual = 0;        // sum of squared deviations
  double ssTotal = 0;           // sum of squares of the observed values about their mean
  double rSquared = 0;          // proportion of variance explained
  double adjustedRSquared = 0;  // adjusted coefficient of multiple determination; may be negative
  double meanAbsDeviation = 0;  // mean of the absolute deviations
  double maxAbsDeviation = 0;   // largest absolute deviation
  double durbinWatson = 0;      // autocorrelation of the deviations in observation order
  double sumDeviations = 0;     // sum of the deviations
  bool allOnOneSide = false;    // every deviation lies on the same side of the curve
};

// The statistics of n observations (deviation = observed - predicted)
// fitted with p parameters; the total sum of squares in two passes
// (deviation_sums.h), the others in one.
FitStatistics compute_fit_statistics(const double* predicted, const double* observed, std::int32_t n, int p);

// A t or F value as a listing column: "  %9.2lf" strictly between -100000
// and 1000000, "  %9.1lE" otherwise.
std::string statistic_field(double value);

// The analysis-of-variance table, full or short, for the run's N
// observations and P parameters; nothing when ssTotal <= 0 or P < 2.
void print_analysis_of_variance(double ssRegression, double ssResidual, double ssTotal);
