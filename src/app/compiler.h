// compiler.h - the compiler entry and the program check.
#pragma once

struct Instruction;

// Compiles the analysis file in runState.source; the statement code, or
// null when compile errors were counted.
Instruction* compile_analysis();
// After a compile without errors: model present, unused parameters removed,
// starting values inside their limits, regression or minimization, plots completed.
void check_program();
// Resets every record that compiling fills, so one process can compile many analyses.
void reset_compiler();
