// model_passes.h - the model run for every observation in turn: the
// residuals of one evaluation of the fit, and the model values after it.
//
// A straight-line program runs across blocks of observations
// (straight_run.h); any other program, and a block in which a step would
// report, runs one observation at a time through run_model.  Either way the
// values and the state left behind are those of one run after another.
#pragma once

#include <cstdint>

// Runs the model for observations 0 .. count - 1 in turn, as run_model does
// for each, and stores model minus observed of each in `residuals`; stops
// after the first run that fails or whose difference is not finite (its
// difference is stored too).  Returns the number of runs before that one,
// count when there was none.
std::int32_t run_model_residuals(std::int32_t count, double* residuals);
// Runs the model for every observation 0 .. count - 1 in turn, as run_model
// does, and stores its model and observed values, also after a failed run.
void run_model_values(std::int32_t count, double* model, double* observed);
