// matrices.h - the correlation matrix of chosen variables, the confidence
// intervals of the estimates and their variance-covariance matrix.
#pragma once

#include <string>

struct Symbol;

// A name centred in a field of 10 characters; longer names are kept whole.
std::string centred_name(const std::string& name);

// The correlation coefficient of two variables over all observations: 1 for
// a variable with itself, 0 when either takes one value only or the
// denominator is not positive.
double correlation(const Symbol* a, const Symbol* b);

// The matrix of the CORRELATE variables in blocks of 5 columns.
void print_correlation_matrix();
// The intervals at the CONFIDENCE level; a level below 0.50001 is raised to it.
void print_confidence_intervals();
// The covariance matrix of the estimates in blocks of 4 columns.
void print_covariance_matrix();
// The correlation matrix of the estimates, from the covariance matrix, in
// the covariance matrix's layout.
void print_estimate_correlation_matrix();
