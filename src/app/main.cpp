// main.cpp - the qarto command: qarto analysis-file [listing-file]
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  install_interrupt_handlers();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int status = run_qarto(arguments);
  // A run stopped by a signal ends by it, so that a shell sees 128 + n and
  // a loop in a script stops too.
  raise_noted_signal();
  return status;
}
