// interrupt.h - SIGINT, SIGTERM and SIGHUP as a request to stop.
//
// The handler only notes the signal; the run looks at the note at its safe
// points (the interpreter's jumps, the fit's evaluations, the data reader's
// records, the key wait), ends there with every file closed whole and then
// raises the signal again with its default action, so that the shell sees
// 128 + n.  A second signal ends the run at once.  A signal that was ignored
// when QARTO started (nohup, a background job) stays ignored.
#pragma once

#include <csignal>

// The signal that asked the run to stop, or 0.
extern volatile std::sig_atomic_t interruptSignal;

// Installs the handlers; also makes a file-size limit a failed write
// (EFBIG) instead of a kill, so it is reported like a full disk.
void install_interrupt_handlers();
// Raises the noted signal again with its default action; returns only when
// no signal was noted.
void raise_noted_signal();
