// run_sequence.h - the whole run: command line, files, compile, computation.
#pragma once

#include <string>
#include <vector>

// Runs QARTO with the arguments after the program name; returns the exit code.
// Every run-wide record is reset first, so one process can run many analyses.
int run_qarto(const std::vector<std::string>& arguments);
