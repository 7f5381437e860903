// stop_reason_test.cpp - the stop texts of the listing.
#include "report/stop_reason.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_state.h"
#include "platform/console.h"

namespace {

// Checks the line written for a stop code, with the screen redirected into a fresh string for each
// code. The first loop expects the common prefix followed by the code's own sentence. The second
// passes numbers outside that table, for which the prefix stands alone.
TEST(StopReason, WritesTheTextOfEachStopCode) {
  const struct {
    StopCode stop;
    const char* text;
  } cases[] = {
      {StopCode::ParameterConvergence, "Parameter convergence.\n"},
      {StopCode::RelativeFunctionConvergence, "Relative function convergence.\n"},
      {StopCode::BothConvergence, "Both parameter and relative function convergence.\n"},
      {StopCode::AbsoluteFunctionConvergence, "Absolute function convergence.\n"},
      {StopCode::SingularConvergence, "Singular convergence.  Mutually dependent parameters?\n"},
      {StopCode::FalseConvergence, "False convergence. (Answers may not be correct.)\n"},
      {StopCode::IterationLimit, "Function did not converge before iteration limit reached.\n"},
      {StopCode::StartNotComputable,
       "Function cannot be computed at starting parameter values.\n"},
      {StopCode::JacobianFailed, "Jacobian could not be computed.\n"},
      {StopCode::BadParameterValues, "Bad parameter values.\n"},
  };
  reset_run_state();
  for (const auto& c : cases) {
    std::string screen;
    set_screen_capture(&screen);
    write_stop_reason(c.stop);
    set_screen_capture(nullptr);
    EXPECT_EQ(screen, std::string("Stopped due to: ") + c.text) << static_cast<int>(c.stop);
  }
  // These values are cast to the enumeration without a sentence of their own. The routine must
  // neither invent one nor end the line, so no newline follows the prefix.
  for (int silent : {0, 7, -9}) {
    std::string screen;
    set_screen_capture(&screen);
    write_stop_reason(static_cast<StopCode>(silent));
    set_screen_capture(nullptr);
    EXPECT_EQ(screen, "Stopped due to: ") << silent;
  }
}

}  // namespace
