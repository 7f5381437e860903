// run_state.cpp - the run-wide record and the end of a run.
#include "base/run_state.h"

RunState runState;

void end_run(int exitCode) { throw RunEnd{exitCode}; }

void reset_run_state() {
  if (runState.source != nullptr) std::fclose(runState.source);
  if (runState.listing != nullptr) std::fclose(runState.listing);
  runState = RunState{};
}
