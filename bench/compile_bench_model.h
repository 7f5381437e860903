// compile_bench_model.h - compiles an analysis text for the in-process
// benchmarks of a run of the model.
#pragma once

#include <string>

// The analysis both model benchmarks time: VARIABLES x, y, the parameters
// and the model given, and `observations` records of x = 0.05 i and
// y = 1 + 0.01 i.
std::string bench_analysis(const std::string& parameters, const std::string& model, int observations);

// Writes `text` to a fresh temporary directory and runs QARTO on it with a
// listing in a directory that does not exist: that counted error stops the
// run after compiling, before any fit, so the parameters keep their starting
// values.  The directory is removed again.  False when it could not be made
// or written; whether the program compiled is runState.program's to tell.
bool compile_bench_model(const std::string& text);
