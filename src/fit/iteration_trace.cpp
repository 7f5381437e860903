// iteration_trace.cpp - the line written for every iteration of a fit, and
// the per-iteration display of plots and parameter values.
#include "fit/iteration_trace.h"

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "fit/fit_driver.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "platform/number_format.h"
#include "plot/draw_plots.h"
#include "run/computation.h"
#include "run/messages.h"

// Reports one iteration of a fit, as a listing line, as plots, or both. With no iteration plots
// requested it stops after the line; otherwise it reruns the model over the whole observation
// table, so that draw_plots works from refilled predicted and observed values, and may first pause
// on a parameter display.
void show_iteration(IntegerArray iv, RealArray v) {
  const int iteration = iv(31);
  // The engine keeps half the sum of squares, so a stored 3.5 is reported as 7.
  const double objective = 2 * v(10);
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
  if (runSettings.valuesPlotCount > 0) show_parameter_values(iv, v);
  draw_plots(true);
}

// Blocks the fit until a key is pressed. Values come from the symbol table, not from v, which
// supplies just the objective.
void show_parameter_values(IntegerArray iv, RealArray v) {
  write_screen_note(
      format_text("\n\n    Iteration %3d.  Sum of squared deviations =%13.5lE\n\n", static_cast<int>(iv(31)), 2 * v(10)));
  write_screen_note("\n\n          ---  Current parameter values  ---\n\n");
  for (int k = 0; k < symbolTable.parameterCount; ++k) {
    const Symbol* parameter = symbolTable.parameters[k];
    write_screen_note(format_text("          %10s    %14.6lG\n", parameter->name.c_str(), parameter->value));
  }
  write_screen_note("\n\n\nPress a key to display plot for this parameter set\n");
  wait_for_key();
}
