// final_results.h - the final-results section of the run: the fit's summary
// lines, descriptive statistics, the parameter table and the optional
// sections, in their fixed order.
#pragma once

#include "fit/engine_codes.h"

// The program's version number in the results heading.
constexpr double QARTO_VERSION = 3.4;

// Correlation between the sorted residuals and the normal distribution, set
// by the normal probability plot; printed only while the flag is set.
extern double normalCorrelation;
extern bool normalCorrelationValid;

// Clears the normal-probability correlation for a new run.
void reset_final_results();

// Writes the whole section for the last fit's stop code and releases the
// covariance matrix of the computation.
void print_final_results(StopCode stop);
// The screen note naming the files the run wrote: the listing, and the
// OUTPUT and POUTPUT files when they were written whole.  It comes last,
// after the OUTPUT data.
void print_written_files(bool outputWritten);
// The warning for a covariance matrix that could not be computed; nothing
// when the fit's covariance status is 0 or above.
void print_covariance_warning();
