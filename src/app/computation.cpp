// computation.cpp - the computation driver: the arrays of a computation,
// the fit or the parameter sweep, the final model values, plots, results
// and output data.
#include "app/computation.h"

#include <limits>

#include "fit/engine_arrays.h"
#include "exec/model_passes.h"
#include "exec/observations.h"
#include "app/fit_driver.h"
#include "base/run_settings.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "plot/draw_plots.h"
#include "fit/engine_arrays.h"
#include "report/final_results.h"
#include "report/fit_diagnostics.h"
#include "report/model_gradient.h"
#include "report/results_file.h"
#include "report/output_data.h"
#include "report/stop_reason.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "platform/console.h"
#include "platform/phase_clock.h"

namespace {

void release(double*& block) {
  free_block(block);
  block = nullptr;
}

// The bands' gradients after the fit take the engine's difference step:
// its DLTFDJ and its scale D, which go with the engine's arrays.
void keep_engine_difference_scale() {
  if (computation.iv == nullptr || computation.v == nullptr) return;
  const IntegerArray iv{computation.iv};
  const RealArray v{computation.v};
  const long long p = symbolTable.parameterCount;
  const long long at = iv(ivScale);
  // A fit that stopped before the engine laid out its arrays has no scale.
  const bool laidOut = at >= 1 && at + p - 1 <= v_length_needed(observationTable.count, symbolTable.parameterCount);
  keep_difference_scale(laidOut ? v.at(static_cast<int>(at)) : nullptr, symbolTable.parameterCount, v(vDltfdj));
}

void release_engine_arrays() {
  free_block(computation.iv);
  computation.iv = nullptr;
  release(computation.v);
}

// Stop codes 3 to 6 are convergence proper; false or singular convergence
// and every stop that is no convergence at all leave the estimates in doubt.
bool converged_cleanly(StopCode stop) { return stop >= StopCode::AbsoluteFunctionConvergence; }

void start_from_initial_values() {
  for (int k = 0; k < symbolTable.parameterCount; ++k) {
    symbolTable.parameters[k]->value = symbolTable.parameters[k]->initialValue;
  }
}

// Fits every point of the SWEEP grid, then once more from the best point.
StopCode run_sweep() {
  std::vector<SweepEntry>& sweep = runSettings.sweep;
  std::int32_t stepNumber = 1;
  double bestObjective = 1e20;
  for (;;) {
    write_listing_text(format_text("\n-----  Sweep step %ld  -----\n", static_cast<long>(stepNumber++)));
    start_from_initial_values();
    for (SweepEntry& entry : sweep) {
      entry.parameter->value = entry.start + entry.index * entry.step;
      double value = entry.parameter->value;
      std::string format = choose_number_format(&value, 1);
      write_listing_text(format_text("Sweep with %s = ", entry.parameter->name.c_str()) +
                         format_number(format.c_str(), value) + "\n");
    }
    record_sweep_start();
    StopCode stop = fit_model(computation.iv, computation.v);
    record_sweep_stop(stop, fitOutcome.objective);
    write_stop_reason(stop);
    if (converged(stop)) {
      write_listing_text(format_text(runSettings.functionMinimization ? "Absolute value of function = %12.5lE\n"
                                                                      : "Sum of squared deviations = %12.5lE\n",
                                     fitOutcome.objective));
      if (fitOutcome.objective < bestObjective) {
        bestObjective = fitOutcome.objective;
        for (SweepEntry& entry : sweep) entry.best = entry.parameter->value;
      }
    }
    // Advance the grid like an odometer, the last entry fastest.
    bool wrapped = true;
    for (auto it = sweep.rbegin(); it != sweep.rend(); ++it) {
      if (++it->index <= it->steps) {
        wrapped = false;
        break;
      }
      it->index = 0;
    }
    if (wrapped) break;
  }
  write_listing_text("\n-----  Using best values for last sweep step  -----\n");
  start_from_initial_values();
  for (SweepEntry& entry : sweep) entry.parameter->value = entry.parameter->initialValue = entry.best;
  return fit_model(computation.iv, computation.v);
}

}  // namespace

void reset_computation() {
  release(computation.predictedValues);
  release(computation.observedValues);
  release(computation.scratch);
  release(computation.covarianceMatrix);
  release_engine_arrays();
  reset_difference_scale();
  reset_fit_diagnostics();
  reset_results_file();
}

std::uint64_t fit_bytes_needed(std::int64_t n, int p) {
  const std::uint64_t observations = n > 0 ? static_cast<std::uint64_t>(n) : 0;
  const std::uint64_t parameters = p > 0 ? static_cast<std::uint64_t>(p) : 0;
  // More observations than the engine's count can hold could never be fitted.
  if (n > std::numeric_limits<int>::max()) return UINT64_MAX;
  const long long ivLength = iv_length_needed(p);
  const long long vLength = v_length_needed(n, p);
  std::uint64_t doubles = saturating_product(3, observations);
  doubles = saturating_sum(doubles, saturating_product(parameters, parameters));
  doubles = saturating_sum(doubles, vLength > 0 ? static_cast<std::uint64_t>(vLength) : 0);
  const std::uint64_t ivBytes =
      saturating_product(ivLength > 0 ? static_cast<std::uint64_t>(ivLength) : 0, sizeof(*computation.iv));
  return saturating_sum(saturating_product(doubles, sizeof(double)), ivBytes);
}

void run_computation() {
  const std::size_t n = static_cast<std::size_t>(observationTable.count);
  const std::size_t p = static_cast<std::size_t>(symbolTable.parameterCount);
  // A system that overcommits hands out arrays it cannot back and ends the
  // process when they are used; a fit that cannot have them is refused here.
  if (!memory_suffices(fit_bytes_needed(observationTable.count, symbolTable.parameterCount),
                       current_memory_figures())) {
    out_of_memory();
  }
  computation.predictedValues = alloc_doubles(n);
  computation.observedValues = alloc_doubles(n);
  computation.scratch = alloc_doubles(n);
  computation.covarianceMatrix = alloc_doubles(p * p);
  computation.iv = alloc_integers(p + 62);
  computation.v = alloc_doubles(n * (p + 3) + 3 * p * (p + 11) / 2 + 95);
  fitOutcome.covariance = computation.covarianceMatrix;

  write_listing_text("\nBeginning computation...\n");
  // A fit can be long, and its first iteration line long in coming: what
  // the run has said so far reaches a screen that is a pipe now.
  flush_screen();
  StopCode stop;
  if (runSettings.sweep.empty()) {
    start_from_initial_values();
    stop = fit_model(computation.iv, computation.v);
  } else {
    stop = run_sweep();
  }
  keep_engine_difference_scale();
  release_engine_arrays();
  mark_phase("fitted");
  // After a SWEEP the last fit, from the best point of the grid, decides.
  if (!converged_cleanly(stop)) note_exit_status(STATUS_NOT_CONVERGED);

  reset_work_values();
  run_model_values(observationTable.count, computation.predictedValues, computation.observedValues);
  prepare_fit_basis(stop);
  if ((converged(stop) || stop == StopCode::IterationLimit) && !runSettings.plotRequests.empty()) {
    write_stop_reason(stop);
    draw_plots(false);
  }
  print_final_results(stop);
  write_results_file(stop);
  const bool outputWritten = runSettings.output.mode == 0 || write_output_data();
  print_written_files(outputWritten);
}
