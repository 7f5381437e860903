// derivative_run.h - a run of the model that also computes the derivatives
// of its values in every parameter: forward-mode automatic differentiation
// of the flat program.
//
// The run walks the same steps as the plain run and computes every value
// exactly as the plain run does, so its model and observed values are the
// plain run's to the last bit; beside each value it carries P derivatives,
// one per parameter (derivative_layout.h), and applies the chain rule step
// by step (derivative_arithmetic.h).  What the derivatives are:
//   - operators and assignments, compound ones and ++/-- included: the
//     derivatives of their formulas; x % y those of x - trunc(x / y) y;
//   - comparisons, logical operators, ! and conditions: 0;
//   - ?: and IF/ELSE: the derivatives of the value that was taken, so loops
//     and branches are followed as the run follows them;
//   - built-in calls: the partial derivatives of the function's own rule
//     times the arguments'; a function without a rule gives NaN, unless no
//     argument it is called with depends on the parameters (0 then);
//   - array elements and work variables keep their derivatives from one
//     run to the next, as they keep their values; input variables and Obs
//     have none; PRINTF has none; RETURN stores the derivatives of both its
//     values.
// The run with derivatives dispatches its steps as the plain run does (by
// their addresses, or through a switch in the portable build), on the
// operation the layout chose for each step.
#pragma once

#include <cstdint>

// Lays out derivatives in every parameter for the program of the current
// run (once per fit); every derivative starts at 0.
void prepare_derivative_runs();

// The parameters' own derivatives: parameter k's is the unit vector e_k, or
// 0 where held[k] (a parameter held on its upper limit does not move).
void seed_parameter_derivatives(const bool* held);

// The derivatives of the work scalars and the input variables back to 0,
// as reset_work_values sets their values back.
void reset_work_derivatives();

// As run_model for row `observation` of the observation table, and the
// derivatives of the model value and of the observed value in each
// parameter, P of each, also after a failed run.
bool run_model_with_derivatives(std::int32_t observation, double* modelValueOut, double* observedValueOut,
                                double* modelDerivatives, double* observedDerivatives);

// Forgets the layout (its pointers lead into the program that made it).
void reset_derivative_runs();
