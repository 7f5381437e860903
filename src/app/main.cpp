// main.cpp - the qarto command: qarto analysis-file [listing-file]
#include <new>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "base/memory.h"
#include "base/run_state.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  } catch (const std::bad_alloc&) {
    // Not even the command line could be copied; no file is open yet.
    report_out_of_memory();
    return runState.exitStatus;
  }
  return run_qarto(arguments);
}
