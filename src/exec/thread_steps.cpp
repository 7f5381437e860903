// thread_steps.cpp - the handler of each step from the interpreter's table.
#include "exec/thread_steps.h"

#include "exec/flat_steps.h"

void thread_steps(FlatProgram& program, const void* const* handlers) {
  for (Step& step : program.steps) step.handler = handlers[step.op];
  program.threaded = true;
}
