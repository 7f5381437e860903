// fit_diagnostics.h - what the final fit leaves for its bands and regression
// diagnostics: a copy of the covariance matrix (the listing releases its
// own), the residual variance and the t value of the CONFIDENCE level, and
// per observation the confidence and prediction bounds, the leverage and the
// studentized residual.
//
// With the gradient g of the model value in the parameters at the final
// estimates, the covariance matrix C = s^2 (J^T J)^-1 and s^2 = SSE/(N - P):
//   confidence half-width  t * sqrt(g^T C g)
//   prediction half-width  t * sqrt(g^T C g + s^2)
//   leverage               h = g^T (J^T J)^-1 g = g^T C g / s^2
//   studentized residual   r / (s sqrt(1 - h))
// with t the two-sided quantile of Student's t on N - P degrees of freedom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/engine_codes.h"

struct FitBasis {
  bool available = false;          // a covariance matrix of the final fit exists
  std::string why;                 // why not, when it does not
  std::vector<double> covariance;  // P x P, row-major
  double residualVariance = 0;     // s^2
  double freedom = 0;              // N - P
  double level = 0.95;             // the CONFIDENCE level as a fraction, 0.95 without one
  double t = 0;                    // the quantile for the two-sided intervals at that level
};

extern FitBasis fitBasis;

void reset_fit_diagnostics();

// Whether the fit stopped with results: not before it could start, not on
// refused inputs, not without a Jacobian.
bool stop_has_results(StopCode stop);

// Takes what the bands need from the final fit; call after the final model
// values and before the listing releases the covariance matrix.  Computes
// the observations' diagnostics when an OUTPUT item asks for them.
void prepare_fit_basis(StopCode stop);

// g^T C g for one gradient; NaN without a covariance matrix.
double gradient_variance(const double* gradient);

// $LOWER, $UPPER, $PLOWER, $PUPPER, $LEVERAGE or $STUDENTIZED (any case).
bool is_diagnostic_item(const std::string& name);
// The value of such an item at observation i, NaN where it does not exist.
double diagnostic_item_value(const std::string& name, std::int32_t i);
// The listing's note, once a run, that the diagnostics are NaN and why;
// nothing when they exist or no OUTPUT item asks for them.
void note_missing_diagnostics();
