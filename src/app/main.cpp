// main.cpp - the qarto command: qarto analysis-file [listing-file]
#include <new>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "platform/interrupt.h"
#include "base/memory.h"
#include "base/run_state.h"
#include "platform/console.h"
#include "platform/phase_clock.h"

int main(int argc, char** argv) {
  mark_phase("main");
  install_interrupt_handlers();
  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  } catch (const std::bad_alloc&) {
    // Not even the command line could be copied; no file is open yet.
    report_out_of_memory();
    return runState.exitStatus;
  }
  const int status = run_qarto(arguments);
  write_phase_marks();
  // Raising the signal ends the process without exit's flush of the screen.
  flush_screen();
  // A run stopped by a signal ends by it, so that a shell sees 128 + n and
  // a loop in a script stops too.
  raise_noted_signal();
  return status;
}
