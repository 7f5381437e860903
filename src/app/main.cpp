// main.cpp - the qarto command: qarto analysis-file [listing-file]
#include <string>
#include <vector>

#include "app/run_sequence.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return run_qarto(arguments);
}
