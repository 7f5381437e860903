// thread_steps_test.cpp - each step gets the handler of its operation from
// the table it is given, and the program is marked as threaded.
#include <gtest/gtest.h>

#include "exec/flat_steps.h"
#include "exec/thread_steps.h"

namespace {

TEST(ThreadSteps, EachStepGetsTheHandlerOfItsOperation) {
  // Stand-ins for the interpreter's code: one distinct address per operation.
  char code[ST_COUNT];
  const void* handlers[ST_COUNT];
  for (int op = 0; op < ST_COUNT; ++op) handlers[op] = &code[op];

  const StepOp ops[] = {ST_ADD_YA, ST_EXP, ST_MODEL_AND_STOP, ST_LINE, ST_EXP, ST_STOP};
  FlatProgram program;
  for (StepOp op : ops) {
    program.steps.emplace_back();
    program.steps.back().op = op;
  }
  ASSERT_FALSE(program.threaded);
  thread_steps(program, handlers);
  EXPECT_TRUE(program.threaded);
  for (std::size_t i = 0; i < program.steps.size(); ++i) {
    EXPECT_EQ(program.steps[i].handler, &code[ops[i]]) << "step " << i;
  }
}

}  // namespace
