// run_sequence.h - the whole run: command line, files, compile, computation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs QARTO with the arguments after the program name; returns the exit
// status that decides (ExitStatus in base/run_state.h).
// Every run-wide record is reset first, so one process can run many analyses.
int run_qarto(const std::vector<std::string>& arguments);

// A bound on the iterations of every fit in later runs, for a harness that
// runs many analyses; 0 (the default) leaves ITERATIONS as the file sets it.
void set_iteration_cap(std::int32_t iterations);
