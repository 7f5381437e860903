// interpreter_state.cpp - the one interpreter state and its reset.
#include "exec/interpreter_state.h"

InterpreterState interpreterState;

void reset_interpreter_state() { interpreterState = InterpreterState{}; }
