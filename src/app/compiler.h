// compiler.h - the compiler entry.
#pragma once

struct Instruction;

// Compiles the analysis file in runState.source; the statement code, or
// null when compile errors were counted.
Instruction* compile_analysis();
// Resets every record that compiling fills, so one process can compile many analyses.
void reset_compiler();
