// results_file.h - the RESULTS file: the results of the final fit as one
// JSON document (RFC 8259, UTF-8) for the programs that take the analysis
// further.  The manual's chapter "The results file" describes every member.
#pragma once

#include "fit/engine_codes.h"

// Keeps one point of a SWEEP grid: the starting values of every parameter
// (their values before the fit), then, after the fit, its stop and sum of
// squares.
void record_sweep_start();
void record_sweep_stop(StopCode stop, double sumOfSquares);

void reset_results_file();

// Writes the file named by RESULTS (extension json) for the final fit's
// stop; nothing without a RESULTS statement.  False after the listing's
// report (and exit status 4) when the file could not be written whole.
bool write_results_file(StopCode stop);
// Whether this run wrote the results file whole.
bool results_file_written();
