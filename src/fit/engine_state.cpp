// engine_state.cpp - the run-wide state of the least-squares engine.
#include "fit/engine_state.h"

EngineRunState engineRunState;

void reset_engine_state() { engineRunState = EngineRunState{}; }
