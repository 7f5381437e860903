// engine_hooks.h - the hooks through which the NL2SOL engine shows its progress.
//
// The engine prints nothing of its own: what a caller may want to show, the
// state at each iteration and what the fresh-start check found wrong with
// the inputs, reaches it through the hooks it installs here.  An empty hook
// shows nothing.  Neither is called when IV(21), the print unit, is 0.
#pragma once

#include <cstdint>
#include <functional>

#include "fit/engine_arrays.h"

// What the fresh-start check rejected: the sizes, or the option V(slot).
struct InputDiagnostic {
  bool badSizes = false;
  std::int64_t nn = 0;
  std::int64_t n = 0;
  std::int64_t p = 0;
  int slot = 0;              // V subscript of the rejected option
  const char* name = "";     // its name, e.g. "RFCTOL"
  double value = 0;
  double lower = 0;          // the range it should lie in, bounds included
  double upper = 0;
};

// Called at the start of every iteration and once when the fit finishes
// (not after a failed input check), when 2 <= IV(1) <= 15.
using IterationDisplay = std::function<void(IntegerArray iv, RealArray v)>;
// Called for each rejected size or option, in the order they are checked.
using InputReport = std::function<void(const InputDiagnostic& diagnostic)>;

struct EngineHooks {
  IterationDisplay showIteration;
  InputReport reportInput;
};

// The fit driver installs its hooks before a fit; EngineHooks{} removes them.
void set_engine_hooks(EngineHooks hooks);
const EngineHooks& engine_hooks();
