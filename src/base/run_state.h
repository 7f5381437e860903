// run_state.h - the run-wide record of QARTO and the way a run ends.
//
// One instance of RunState lives for the whole run.  Every fatal end of a
// run (missing analysis file, fatal data error, exhausted memory ...) throws
// RunEnd, which unwinds to main; main closes the listing and returns the
// exit code, so no code deep inside calls exit().
#pragma once

#include <cstdio>
#include <string>

struct Symbol;
struct Instruction;

// The exit statuses of a run.  When several apply, the first of a signal
// (128 + n), STATUS_INPUT, STATUS_NOT_COMPUTED, STATUS_OUTPUT_FAILED and
// STATUS_NOT_CONVERGED that applies decides.
enum ExitStatus : int {
  STATUS_RAN = 0,            // ran, every file written whole, every fit converged
  STATUS_INPUT = 1,          // command line, input files, the listing, a fatal lexical error
  STATUS_NOT_COMPUTED = 2,   // compile errors, data errors, memory exhausted
  STATUS_NOT_CONVERGED = 3,  // computed, but a fit ended without a convergence stop reason
  STATUS_OUTPUT_FAILED = 4,  // computed, but a file it was asked to write is not whole
};

struct RunState {
  std::string analysisPath;        // analysis file name after the default-extension rule
  std::string listingPath;         // listing file name, given or derived
  std::FILE* source = nullptr;     // the file the lexer reads now: analysis file or an include file
  std::FILE* listing = nullptr;    // the open listing, or null when it could not be opened
  bool listingLineOpen = false;    // the listing's last text did not end its line
  long long errorCount = 0;        // errors counted in the run; the computation runs only at 0
  long long compileErrorCount = 0; // compile errors; the compiler returns no code when above 0
  bool screenEcho = true;          // listing text is shown on the screen too (NOECHO clears it)
  Instruction* program = nullptr;  // the compiled statement code, or null
  Symbol* srandSymbol = nullptr;   // the built-in variable srand
  int exitStatus = STATUS_RAN;     // the status that decides so far (note_exit_status)
};

extern RunState runState;

// Thrown to end the run from anywhere; caught only by the run sequence.
struct RunEnd {
  int exitCode;
};

[[noreturn]] void end_run(int exitCode);

// Records that the run ends with `status` unless a status that comes first
// in the order above was recorded already.
void note_exit_status(int status);
// Which of two statuses decides: the one that comes first in the order above.
int deciding_exit_status(int a, int b);

// Closes the files of the previous run and puts every field back to its start value.
void reset_run_state();
