// interpreter_state.h - the state of the model interpreter.
//
// One global record, shared by the interpreter, the built-in calls it makes
// itself (RETURN) and the run-time error report, which sets its flags.  The
// flags are cleared at the start of every run of the model; the two values
// keep what the last FUNCTION statement or RETURN of any run stored.
#pragma once

#include <cstdint>
#include <set>

struct SourceLine;

struct InterpreterState {
  bool stop = false;                  // set by OP_STOP, by RETURN and by runtime_error; ends the run after the current instruction
  bool error = false;                 // set by runtime_error: the run has failed
  bool modelExecuted = false;         // set by OP_MODEL (the FUNCTION or MODEL statement)
  SourceLine* currentLine = nullptr;  // the line of the most recently executed OP_LINE; null outside a run
  double modelValue = 0;              // last value stored by OP_MODEL or RETURN
  double observedValue = 0;           // last observed value stored by OP_MODEL or RETURN
  bool reportingOnce = false;         // within a fit, each line's run-time error is reported once (report_runtime_errors_once)
  std::set<std::int32_t> reportedLines;  // the lines whose run-time error this fit has reported
};

extern InterpreterState interpreterState;

// Back to the state before the first run (every field to its default).
void reset_interpreter_state();
