// run_state.cpp - the run-wide record and the end of a run.
#include "base/run_state.h"

RunState runState;

void end_run(int exitCode) { throw RunEnd{exitCode}; }

namespace {

// The place of a status in the deciding order: lower decides.
int precedence(int status) {
  switch (status) {
    case STATUS_RAN: return 6;
    case STATUS_INPUT: return 1;
    case STATUS_NOT_COMPUTED: return 2;
    case STATUS_OUTPUT_FAILED: return 3;
    case STATUS_NOT_CONVERGED: return 4;
    default: return 0;  // 128 + n, a signal
  }
}

}  // namespace

int deciding_exit_status(int a, int b) { return precedence(b) < precedence(a) ? b : a; }

void note_exit_status(int status) { runState.exitStatus = deciding_exit_status(runState.exitStatus, status); }

void reset_run_state() {
  if (runState.source != nullptr) std::fclose(runState.source);
  if (runState.listing != nullptr) std::fclose(runState.listing);
  runState = RunState{};
}
