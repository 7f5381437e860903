// iteration_trace.h - the line written for every iteration of a fit, and
// the per-iteration display of plots and parameter values.
#pragma once

#include "fit/engine_arrays.h"

// Installed as the engine's display: called at the start of every iteration
// and once when the fit finishes.
void show_iteration(IntegerArray iv, RealArray v);
// The current parameter values on the screen, then a key wait.
void show_parameter_values(IntegerArray iv, RealArray v);
