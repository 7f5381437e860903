// plot_scores_reference.h - the normal probability numbers computed another
// way for the tests: quantiles by bisection of erfc, the correlation by the
// two-pass formula about the means.
#pragma once

#include <vector>

// The z with P(Z <= z) = p for a standard normal Z.
double reference_normal_quantile(double p);
// sqrt(sum r^2 / (N - P)), with N - P taken as 1 when it is not positive.
double reference_residual_scale(const std::vector<double>& residuals, int parameters);
// Correlation of the sorted residuals with the normal quantiles of
// (i + 1 - 0.375) / (N + 0.25); 0 when all residuals are equal.
double reference_normal_correlation(const std::vector<double>& residuals);
