// iteration_trace.cpp - the line written for every iteration of a fit, and
// the per-iteration display of plots and parameter values.
#include "app/iteration_trace.h"

#include <cmath>

#include "base/interrupt.h"
#include "base/computation_arrays.h"
#include "base/fit_outcome.h"
#include "base/messages.h"
#include "base/run_settings.h"
#include "exec/interpreter.h"
#include "exec/observations.h"
#include "fit/engine_codes.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "platform/number_format.h"
#include "plot/draw_plots.h"

namespace {

void write_parameter_values(int iteration, double objective) {
  write_screen_note(
      format_text("\n\n    Iteration %3d.  Sum of squared deviations =%13.5lE\n\n", iteration, objective));
  write_screen_note("\n\n          ---  Current parameter values  ---\n\n");
  for (int k = 0; k < symbolTable.parameterCount; ++k) {
    const Symbol* parameter = symbolTable.parameters[k];
    write_screen_note(format_text("          %10s    %14.6lG\n", parameter->name.c_str(), parameter->value));
  }
  write_screen_note("\n\n\nPress a key to display plot for this parameter set\n");
  wait_for_key();
  stop_if_interrupted();
}

}  // namespace

void show_iteration(IntegerArray iv, RealArray v) {
  const EngineCode code = return_code(iv);
  // At most ITERATIONS, which is at most 32767.
  int iteration = static_cast<int>(iv(ivIterations));
  double objective = 2 * v(vF);
  if (code == EngineCode::FreshStart || code == EngineCode::ComputeJacobian) {
    fitStart.iterating = true;
  } else if (ended_before_first_iteration(code)) {
    // The engine has set neither its iteration count nor F: show iteration 0
    // with the sum at the starting values, or nothing when it is not known.
    if (code != EngineCode::JacobianFailed || !fitStart.computed || !std::isfinite(fitStart.sumOfSquares)) return;
    iteration = 0;
    objective = fitStart.sumOfSquares;
  }
  if (runSettings.functionMinimization) {
    write_listing_text(format_text("  Iteration %3d.  Absolute value of function =%13.5lE\n", iteration, objective));
  } else if (runSettings.iterationPlotCount == 0) {
    write_listing_text(format_text("  Iteration %3d.  Sum of squared deviations =%13.5lE\n", iteration, objective));
  }
  if (runSettings.iterationPlotCount == 0) return;
  reset_work_values();
  for (std::int32_t i = 0; i < observationTable.count; ++i) {
    run_model(i, nullptr, &computation.predictedValues[i], &computation.observedValues[i]);
  }
  if (runSettings.valuesPlotCount > 0) write_parameter_values(iteration, objective);
  draw_plots(true);
}

void show_parameter_values(IntegerArray iv, RealArray v) {
  write_parameter_values(static_cast<int>(iv(ivIterations)), 2 * v(vF));
}
