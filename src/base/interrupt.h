// interrupt.h - the safe points at which a run asked to stop by a signal ends.
//
// The run ends through RunEnd with 128 + n, like every other early end, so
// the run sequence still writes "Run interrupted." and closes the listing;
// main then raises the signal again.
#pragma once

#include "platform/interrupt.h"

[[noreturn]] void end_interrupted_run();

inline void stop_if_interrupted() {
  if (interruptSignal != 0) end_interrupted_run();
}
