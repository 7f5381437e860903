// builtin_derivatives_test.cpp - the derivative rule of every built-in
// function against partials computed outside the program.
//
// The table (derivative_reference.inc) is written by
// make_derivative_reference.py, which differentiates each function's
// definition with mpmath at 50 digits; its header says what each tolerance
// covers.  The rows cover every name, both angle units and the edges of the
// domains, where some partials are infinite and the kinks take the
// one-sided rules of the manual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "base/run_settings.h"
#include "functions/builtin_table.h"
#include "functions/function_report.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr bool DEGREES = true;
constexpr bool RADIANS = false;

struct DerivativeCase {
  const char* name;
  bool degrees;
  double arguments[4];
  double expected[4];
  double tolerance[4];  // relative; 0: exactly the expected value
  double scale;         // the error is relative to the larger of this and |expected|
};

const DerivativeCase cases[] = {
#include "functions/derivative_reference.inc"
};

class BuiltinDerivatives : public ::testing::Test {
 protected:
  void SetUp() override { savedDegrees = runSettings.angleDegrees; }
  void TearDown() override { runSettings.angleDegrees = savedDegrees; }
  bool savedDegrees = true;
};

std::string call_text(const DerivativeCase& c) {
  std::string text = std::string(c.name) + "(";
  for (int i = 0; i < 4; ++i) text += (i > 0 ? ", " : "") + std::to_string(c.arguments[i]);
  return text + (c.degrees ? ") in degrees" : ") in radians");
}

TEST_F(BuiltinDerivatives, EveryFunctionButTheInterpretersOwnHasARule) {
  for (const BuiltinFunction* row : builtin_functions()) {
    const std::string name = row->name;
    EXPECT_EQ(row->derivative == nullptr, name == "PRINTF" || name == "RETURN") << name;
  }
}

TEST_F(BuiltinDerivatives, TheReferenceCoversEveryNameAndBothAngleUnits) {
  std::set<std::string> named;
  std::set<std::string> inDegrees;
  for (const DerivativeCase& c : cases) {
    named.insert(c.name);
    if (c.degrees) inDegrees.insert(c.name);
  }
  // The 63 names less PRINTF and RETURN.
  EXPECT_EQ(named.size(), 61u);
  for (const std::string& name : named) EXPECT_NE(find_builtin(name), nullptr) << name;
  for (const char* angular : {"SIN", "COS", "TAN", "ACOS", "ASIN", "ATAN", "SEC", "CSC", "COT", "HAV", "COSH", "SINH",
                              "TANH", "RTOPA", "PTORX", "PTORY", "PTOC", "CTOP", "EI1", "EI2", "EIC1", "EIC2"}) {
    EXPECT_EQ(inDegrees.count(angular), 1u) << angular;
  }
}

TEST_F(BuiltinDerivatives, PartialsMatchTheReference) {
  for (const DerivativeCase& c : cases) {
    runSettings.angleDegrees = c.degrees;
    const BuiltinFunction* row = find_builtin(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    const double* x = c.arguments;
    const FunctionResult result = row->run(x[0], x[1], x[2], x[3]);
    ASSERT_EQ(result.failure, nullptr) << call_text(c);
    double partials[4] = {NAN, NAN, NAN, NAN};
    row->derivative(x[0], x[1], x[2], x[3], result.value, partials);
    for (int i = 0; i < 4; ++i) {
      const double want = c.expected[i];
      const double got = partials[i];
      if (std::isinf(want) || c.tolerance[i] == 0) {
        EXPECT_EQ(got, want) << call_text(c) << ", partial " << i;
        continue;
      }
      const double error = std::fabs(got - want) / std::max(std::fabs(want), c.scale);
      EXPECT_LE(error, c.tolerance[i]) << call_text(c) << ", partial " << i << ": " << got << " against " << want;
    }
  }
}

std::string* reportSink = nullptr;
void capture_report(const std::string& message) { *reportSink += message; }

// The differences call the function beside the argument; what those calls
// report is not the model's failure and stays unshown, and the report the
// interpreter installed is back afterwards.  Just below 90 degrees the
// points above fail (their sine rounds to 1) and the slope is the one-sided
// difference with the points below: finite, where both sides failing would
// make it infinite.  So near 90 degrees the rounded sine has only a few
// values left, and the slope is coarse; K(k) grows toward 90 degrees, so it
// is not negative.
TEST_F(BuiltinDerivatives, DifferencesReportNothingAndStepAroundAFailingPoint) {
  runSettings.angleDegrees = false;
  const BuiltinFunction* eic1 = find_builtin("EIC1");
  std::string reported;
  reportSink = &reported;
  const FunctionReport saved = set_function_report(capture_report);
  // The last angle below pi/2 whose sine is below 1, by bisection.
  double lo = 1.5707963267948966 - 1e-7;
  double hi = 1.5707963267948966;
  while (std::nextafter(lo, hi) < hi) {
    const double mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) break;
    (std::sin(mid) < 1 ? lo : hi) = mid;
  }
  const FunctionResult value = eic1->run(lo, 0, 0, 0);
  ASSERT_EQ(reported, "");
  double partials[4];
  eic1->derivative(lo, 0, 0, 0, value.value, partials);
  EXPECT_EQ(reported, "");
  EXPECT_EQ(set_function_report(capture_report), capture_report);
  EXPECT_TRUE(std::isfinite(partials[0])) << partials[0];
  EXPECT_GE(partials[0], 0);
  // One step further the call itself fails, and reports it.
  EXPECT_EQ(eic1->run(std::nextafter(lo, 2.0), 0, 0, 0).value, 0);
  EXPECT_EQ(reported, "Error: Invalid argument to EIC1 function\n");
  set_function_report(saved);
  reportSink = nullptr;
}

}  // namespace
