// input_diagnostic_test.cpp - the screen notes for inputs the engine rejected.
#include "report/input_diagnostic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/run_state.h"
#include "platform/console.h"

namespace {

// Pins the exact wording of input diagnostics and then their path to the screen. Two builders fill
// the two shapes of an InputDiagnostic: one sets the size flag with three counts, the other leaves
// that flag at its default and fills in a slot, a name, a value and its bounds. A table compares
// the finished text of both shapes, and the last test sends one diagnostic through the writer
// while the screen is redirected into a string.
InputDiagnostic bad_sizes(std::int64_t nn, std::int64_t n, std::int64_t p) {
  InputDiagnostic d;
  d.badSizes = true;
  d.nn = nn;
  d.n = n;
  d.p = p;
  return d;
}

InputDiagnostic bad_option(int slot, const char* name, double value, double lower, double upper) {
  InputDiagnostic d;
  d.slot = slot;
  d.name = name;
  d.value = value;
  d.lower = lower;
  d.upper = upper;
  return d;
}

TEST(InputDiagnostic, WordsBadSizesAndOptions) {
  const struct {
    InputDiagnostic diagnostic;
    const char* text;
  } cases[] = {
      {bad_sizes(2, 2, 3), "\n///// BAD NN, N, OR P... NN =    2, N =    2, P =    3\n"},
      {bad_sizes(5, 6, 2), "\n///// BAD NN, N, OR P... NN =    5, N =    6, P =    2\n"},
      // Sizes beyond an int's range are written in full.
      {bad_sizes(2147483648LL, 2147483648LL, 3),
       "\n///// BAD NN, N, OR P... NN =2147483648, N =2147483648, P =    3\n"},
      {bad_option(32, "RFCTOL", 0.11, 1e-15, 0.1),
       "\n/////  RFCTOL.... V(32) = 1.100E-001 SHOULD BE BETWEEN 1.000E-015 AND 1.000E-001\n"},
      {bad_option(38, "DINIT", -11, -10, 1e307),
       "\n/////  DINIT..... V(38) =-1.100E+001 SHOULD BE BETWEEN-1.000E+001 AND 1.000E+307\n"},
      {bad_option(19, "EPSLON", 2, 0.001, 0.9),
       "\n/////  EPSLON.... V(19) = 2.000E+000 SHOULD BE BETWEEN 1.000E-003 AND 9.000E-001\n"},
      {bad_option(45, "FUZZ", 0.5, 1.01, 100),
       "\n/////  FUZZ...... V(45) = 5.000E-001 SHOULD BE BETWEEN 1.010E+000 AND 1.000E+002\n"},
  };
  // Whole strings are compared, so padding counts: option names are dotted out to ten characters,
  // and a minus sign takes the blank that otherwise stands before a number.
  for (const auto& c : cases) EXPECT_EQ(input_diagnostic_text(c.diagnostic), c.text);
  const std::string nan = input_diagnostic_text(
      bad_option(45, "FUZZ", std::numeric_limits<double>::quiet_NaN(), 1.01, 100));
  // A search from the end limited to position 0 is a starts-with test, which leaves the spelling
  // of NaN open.
  EXPECT_EQ(nan.rfind("\n/////  FUZZ...... V(45) =", 0), 0u) << nan;
}

TEST(InputDiagnostic, GoesToTheScreen) {
  reset_run_state();
  std::string screen;
  set_screen_capture(&screen);
  write_input_diagnostic(bad_sizes(1, 1, 2));
  // The capture points at a local string, so it is detached before that string goes away.
  set_screen_capture(nullptr);
  EXPECT_EQ(screen, "\n///// BAD NN, N, OR P... NN =    1, N =    1, P =    2\n");
}

}  // namespace
