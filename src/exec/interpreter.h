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
