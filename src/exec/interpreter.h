// interpreter.h - runs the compiled model program for one observation.
//
// A run loads the input variables (from a row of the observation table or
// from given values), sets "Obs", runs the program from the start until
// OP_STOP, RETURN or the end of a statement with a run-time error, and
// yields the model value and the observed value that the last FUNCTION
// statement or RETURN stored.  Work variables and array elements keep their
// values from one run to the next.  The program runs as the flat steps of
// flat_code.h, threaded before its first run where the build dispatches
// the steps by their addresses; a run allocates nothing.
#pragma once

#include <cstdint>

struct Symbol;

// Runs the model for `observation` (counted from 0).  With `values` (one per
// input variable, in declaration order) the input variables take those
// values, otherwise row `observation` of the observation table.  Each output
// place that is given receives the interpreter's model and observed value,
// also after a failed run.  True when the run ended without a run-time error.
bool run_model(std::int32_t observation, const double* values, double* modelValueOut,
               double* observedValueOut);

// Runs the model for observations 0 .. count - 1 in turn, as run_model does
// for each, and stores model minus observed of each in `residuals`; stops
// after the first run that fails or whose difference is not finite (its
// difference is stored too).  Returns the number of runs before that one,
// count when there was none.  A straight-line program runs across blocks
// of observations (straight_run.h), with the same values and the same
// state after it.
std::int32_t run_model_residuals(std::int32_t count, double* residuals);
// Runs the model for every observation 0 .. count - 1 in turn, as run_model
// does, and stores its model and observed values, also after a failed run.
void run_model_values(std::int32_t count, double* model, double* observed);

// The values of two variables at an observation: both read from the table
// when both are input variables, otherwise their values after a run of the
// model for that observation.
void variable_values_at(const Symbol* a, const Symbol* b, std::int32_t observation, double& aValue,
                        double& bValue);
// The single-variable form, by the same rule.
double variable_values_at(const Symbol* a, std::int32_t observation);

// A bound on the instructions that the runs of the model may still execute,
// for a harness that runs programs which may loop forever on purpose; a
// negative count (the default) means no bound.  Once it is spent, every run
// of the model fails at once and quietly, so the rest of the computation
// ends soon.  Only the harness sets it; no reset of a run touches it.
void set_instruction_budget(long long instructions);

// Back to the state of a fresh process: the interpreter state and the
// pseudo-random generator (so two analyses in one process draw the same
// numbers as two processes would).
void reset_interpreter();
