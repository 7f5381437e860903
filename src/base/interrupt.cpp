// interrupt.cpp - the end of a run asked to stop by a signal.
#include "base/interrupt.h"

#include "base/run_state.h"

void end_interrupted_run() { end_run(128 + static_cast<int>(interruptSignal)); }
