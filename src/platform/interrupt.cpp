// interrupt.cpp - SIGINT, SIGTERM and SIGHUP as a request to stop.
#include "platform/interrupt.h"

#include <signal.h>

#include "platform/output_file.h"

volatile std::sig_atomic_t interruptSignal = 0;

namespace {

void restore_default(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void note_signal(int signal) {
  if (interruptSignal != 0) {
    // The second signal: the user does not want to wait for a safe point.
    remove_live_temporary();
    restore_default(signal);
    ::raise(signal);
    return;
  }
  interruptSignal = signal;
}

}  // namespace

void install_interrupt_handlers() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on, so stdio never sees EINTR; the key
    // wait polls, which a signal always interrupts.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void raise_noted_signal() {
  const int signal = interruptSignal;
  if (signal == 0) return;
  restore_default(signal);
  ::raise(signal);
}
