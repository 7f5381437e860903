// call_builtin_test.cpp - the built-in functions at run time: values in both
// angle types, every domain check and its message, PRINTF, RETURN's
// argument checks, RANDOM and the seeding of its generator.
//
// The arguments are work variables, so nothing is folded while compiling.
// Expected values come from the functions' definitions, Python's math
// module and mpmath; a tolerance of 0 means the value must be exact.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "exec/flat_code.h"
#include "exec/interpreter.h"
#include "lang/expr_node.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "platform/random.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"
#include "support/code_dump.h"

namespace {

// Compiles tiny QARTO programs and then runs each compiled model directly, comparing the value
// left in r and the captured screen text with a table row. The compile step leaves its result in
// runState and the symbol table, and run_model and find_symbol pick it up from there, so a compile
// has to come before any direct run. The screen capture, the listing handle and the random
// generator are shared in the same way, and the tests that change them put them back before they
// end. Two tests go further and alter what the compiler left, a listing file in one and a tree
// node in the other, before running the model again.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Factor between the integer that next_random yields and the value of RANDOM(). The
// random_first_value row expects 16838 times this, about 0.51387, with tolerance 0, so a rounding
// difference in the last bit of the factor can already fail that row.
constexpr double RANDOM_SCALE = 3.051850947599719e-05;

// One row of the table for run_call. The row has no field for success: the test derives it from
// the message, an empty one meaning that the run must succeed. A row that expects a message also
// expects r to be exactly 0, so want and tolerance are both 0 there.
struct CallCase {
  // Becomes the last part of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  bool radians;            // ANGLETYPE = RADIANS before the statements
  // Pasted into the program as it stands, so each assignment brings its own semicolon; an empty
  // string is fine when the expression needs no variables.
  const char* setup;       // assignments of x, y, z
  // Written without a semicolon, since run_call adds it. It may be a whole expression and not just
  // one call, as in the row that joins two PTOC comparisons with &&.
  const char* expression;  // assigned to r
  double want;             // NaN: the value must be NaN
  double tolerance;
  const char* message;     // the run-time message, or "" for none
};

// What one direct run leaves behind. The defaults are those of a run that never took place: NaN
// compares unequal to every expected number, so a program that fails to compile cannot pass for a
// correct value.
struct Result {
  double value = NaN;
  std::string screen;
  bool ok = false;
};

// An unwritable listing is a counted error: the analysis compiles but
// nothing is computed, so the model runs here on what the compiler left.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

// Builds a program around one expression, compiles it, and runs the model once by hand. For the
// row sin_degrees the text is PARAMETERS p; DOUBLE x, y, z, r; x = 30; r = SIN(x); FUNCTION p;
// each on its own line. The parameter p and the FUNCTION statement only frame the assignment; the
// result is read from r. The compiled program stays in runState afterwards, which
// UnknownFunctionCode relies on.
Result run_call(bool radians, const std::string& setup, const std::string& expression) {
  std::string program = "PARAMETERS p;\nDOUBLE x, y, z, r;\n";
  // Has to stand before the setup and the expression, so that the angle type is in force for the
  // statements that follow.
  if (radians) program += "ANGLETYPE = RADIANS;\n";
  program += setup + "\nr = " + expression + ";\nFUNCTION p;\n";
  RunOutput out = run_analysis(program, {}, compileOnly);
  Result result;
  // No program means that the compiler rejected the text. ADD_FAILURE records this and lets the
  // function return a Result; the fatal FAIL and ASSERT macros work only in functions returning
  // void.
  if (runState.program == nullptr) {
    ADD_FAILURE() << "did not compile:\n" << out.screen;
    return result;
  }
  // Capture begins after the compile, so result.screen holds what the run prints and nothing of
  // the compiler's output. That lets the PRINTF tests compare the whole string.
  set_screen_capture(&result.screen);
  result.ok = run_model(0, nullptr, nullptr, nullptr);
  // The capture points into a local object, so it must be switched off before the function
  // returns; later output would otherwise be written through a dangling pointer.
  set_screen_capture(nullptr);
  result.value = find_symbol("r")->value;
  return result;
}

// Cuts the message out of the error report: the text after the mark, up to the line break before
// the closing "--> Error occurred" line. A message that ends in its own line break keeps it, which
// is why the expected text for EIC1 at 90 degrees ends in one. With no mark the result is empty,
// matching rows that expect no message. With no closing line the count becomes huge and substr
// stops at the end of the screen text.
std::string message_of(const std::string& screen) {
  const std::string mark = "--> Error: ";
  std::size_t at = screen.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return screen.substr(at, screen.find("\n--> Error occurred", at) - at);
}

// Many rows sit on the edge of a rule. EXP computes 500 and refuses 501; SEL with equal arguments
// gives 6, so its test is a strict less-than, while STEP and PULSE count equality as inside. JN
// expects the same value for the orders 2.9 and -2, since 2.9 is cut to 2 and J2 is even in its
// order. COT at 0 and GAMMAI at -4 give 0 silently, whereas CSC at 0 and GAMMA at -3 report an
// error. Infinity and NaN are made at run time, by 1e308 * 10 and by subtracting that from itself.
const CallCase cases[] = {
    // Angles: degrees by default, radians after ANGLETYPE.
    {"sin_degrees", false, "x = 30;", "SIN(x)", 0.5, 0, ""},
    {"sin_radians", true, "x = 30;", "SIN(x)", -0.9880316240928618, 1e-15, ""},
    {"cos_degrees", false, "x = 60;", "COS(x)", 0.5, 1e-15, ""},
    {"tan_degrees", false, "x = 45;", "TAN(x)", 1, 1e-15, ""},
    // 90 degrees converts to a double about 4e-16 away from pi/2: no message.
    {"tan_near_ninety_degrees", false, "x = 90;", "TAN(x)", -2611942160735615.5, 1e3, ""},
    {"tan_ninety_radians", true, "x = 1.5707963267948966;", "TAN(x)", 0, 0, "TAN function argument = 90 degrees"},
    {"atan_degrees", false, "x = 1;", "ATAN(x)", 45, 0, ""},
    {"atan_radians", true, "x = 1;", "ATAN(x)", 0.7853981633974483, 1e-16, ""},
    {"acos_degrees", false, "x = 0.5;", "ACOS(x)", 60, 1e-13, ""},
    {"acos_out_of_range", false, "x = 1.0000001;", "ACOS(x)", 0, 0, "ACOS argument not in range -1 to 1"},
    {"asin_degrees", false, "x = 1;", "ASIN(x)", 90, 0, ""},
    {"asin_out_of_range", false, "x = -2;", "ASIN(x)", 0, 0, "ASIN argument not in range -1 to 1"},
    {"cot_zero", false, "x = 0;", "COT(x)", 0, 0, ""},
    {"cot_ninety_degrees", false, "x = 90;", "COT(x)", 0, 0, ""},
    {"cot_forty_five", false, "x = 45;", "COT(x)", 1, 1e-15, ""},
    {"sec_sixty", false, "x = 60;", "SEC(x)", 2, 1e-14, ""},
    {"csc_thirty", false, "x = 30;", "CSC(x)", 2, 0, ""},
    {"csc_zero", false, "x = 0;", "CSC(x)", 0, 0, "CSC function is infinite"},
    {"cosh_zero_degrees", false, "x = 0;", "COSH(x)", 1, 0, ""},
    {"cosh_zero_radians", true, "x = 0;", "COSH(x)", 1, 0, ""},
    {"cosh_converts_degrees", false, "x = 1;", "COSH(x)", 1.0001523125762564, 1e-15, ""},
    {"sinh_radians", true, "x = 1;", "SINH(x)", 1.1752011936438014, 1e-15, ""},
    {"tanh_radians", true, "x = 0.5;", "TANH(x)", 0.46211715726000974, 1e-15, ""},
    {"hav_half_turn", false, "x = 180;", "HAV(x)", 1, 1e-15, ""},
    {"deg_ignores_angle_type", true, "x = 1;", "DEG(x)", 57.29577951308232, 0, ""},
    {"rad_ignores_angle_type", true, "x = 180;", "RAD(x)", 180 * 0.0174532925199433, 0, ""},
    // Exponential and logarithms.
    {"exp_one", false, "x = 1;", "EXP(x)", 2.718281828459045, 1e-15, ""},
    {"exp_500_computed", false, "x = 500;", "EXP(x)", 1.4035922178528375e+217, 1e203, ""},
    {"exp_too_large", false, "x = 501;", "EXP(x)", 0, 0, "Argument to exp function is too large"},
    {"exp_very_negative_is_zero", false, "x = -701;", "EXP(x)", 0, 0, ""},
    {"ln", false, "x = 10;", "LN(x)", 2.302585092994046, 1e-15, ""},
    {"ln_zero", false, "x = 0;", "LN(x)", 0, 0, "attempt to take log of zero or negative"},
    {"log_negative", false, "x = -1;", "LOG(x)", 0, 0, "attempt to take log of zero or negative"},
    {"log10", false, "x = 1000;", "LOG10(x)", 3, 1e-15, ""},
    {"log10_zero", false, "x = 0;", "LOG10(x)", 0, 0, "attempt to take log of zero or negative"},
    {"log2", false, "x = 8;", "LOG2(x)", 3, 1e-15, ""},
    {"log2_negative", false, "x = -8;", "LOG2(x)", 0, 0, "attempt to take log2 of zero or negative"},
    {"sqrt", false, "x = 2;", "SQRT(x)", 1.4142135623730951, 0, ""},
    {"sqrt_negative", false, "x = -1;", "SQRT(x)", 0, 0, "Attempt to take square root of negative number"},
    // Arithmetic helpers.
    {"abs", false, "x = -2.5;", "ABS(x)", 2.5, 0, ""},
    {"fabs", false, "x = -2.5;", "FABS(x)", 2.5, 0, ""},
    {"int_of_negative", false, "x = -2.5;", "INT(x)", -3, 0, ""},
    {"floor", false, "x = 2.5;", "FLOOR(x)", 2, 0, ""},
    {"ceil", false, "x = -2.5;", "CEIL(x)", -2, 0, ""},
    {"round_half_up", false, "x = 2.5;", "ROUND(x)", 3, 0, ""},
    {"round_half_down", false, "x = -2.5;", "ROUND(x)", -3, 0, ""},
    {"round_below_half", false, "x = -2.4;", "ROUND(x)", -2, 0, ""},
    {"max", false, "x = 2; y = 3;", "MAX(x, y)", 3, 0, ""},
    {"min", false, "x = 2; y = 3;", "MIN(x, y)", 2, 0, ""},
    {"sel_less", false, "x = 1; y = 2;", "SEL(x, y, 5, 6)", 5, 0, ""},
    {"sel_equal", false, "x = 1;", "SEL(x, x, 5, 6)", 6, 0, ""},
    {"step_equal", false, "x = 1;", "STEP(x, x)", 1, 0, ""},
    {"step_above", false, "x = 2; y = 1;", "STEP(x, y)", 0, 0, ""},
    {"pulse_equal", false, "x = 1;", "PULSE(x, x, x)", 1, 0, ""},
    {"pulse_outside", false, "x = 1; y = 3; z = 2;", "PULSE(x, y, z)", 0, 0, ""},
    {"mod_by_zero_is_first", false, "x = 5; y = 0;", "MOD(x, y)", 5, 0, ""},
    {"mod_sign_of_first", false, "x = -7; y = 3;", "MOD(x, y)", -1, 0, ""},
    // Probability.
    // QARTO's density factor 0.39894228034270457 lies a little below 1 / sqrt(2 pi).
    {"normal", false, "x = 1;", "NORMAL(x)", 0.24197072448352294, 1e-15, ""},
    {"npd", false, "x = 2; y = 1; z = 2;", "NPD(x, y, z)", 0.17603266338214973, 1e-15, ""},
    {"parea", false, "x = 1.96;", "PAREA(x)", 0.9750021048517795, 1e-7, ""},
    {"erf", false, "x = 1;", "ERF(x)", 0.8427007929497149, 1e-8, ""},
    {"erf_odd", false, "x = -1;", "ERF(x)", -0.8427007929497149, 1e-8, ""},
    {"betai", false, "x = 0.4; y = 2; z = 3;", "BETAI(x, y, z)", 0.5248, 1e-6, ""},
    {"betai_bad_x", false, "x = 1.5; y = 2; z = 3;", "BETAI(x, y, z)", 0, 0, "Invalid x value for BETAI function"},
    {"betai_bad_a", false, "x = 0.5; y = 0; z = 3;", "BETAI(x, y, z)", 0, 0, "Invalid a argument for BETAI function"},
    {"betai_bad_b", false, "x = 0.5; y = 2; z = -1;", "BETAI(x, y, z)", 0, 0, "Invalid b argument for BETAI function"},
    // Gamma functions (series accurate to about 2e-8 relative).
    {"gamma", false, "x = 5;", "GAMMA(x)", 24, 1e-6, ""},
    {"gamma_negative", false, "x = -2.5;", "GAMMA(x)", -0.9453087204829417, 1e-7, ""},
    {"gamma_too_large", false, "x = 171;", "GAMMA(x)", 0, 0, "Gamma function argument out of range"},
    {"gamma_too_small", false, "x = -4.5;", "GAMMA(x)", 0, 0, "Gamma function argument out of range"},
    {"gamma_at_zero", false, "x = 0;", "GAMMA(x)", 0, 0, "Gamma function is infinite"},
    {"gamma_at_pole", false, "x = -3;", "GAMMA(x)", 0, 0, "Gamma function is infinite"},
    {"gammai_half", false, "x = 0.5;", "GAMMAI(x)", 0.5641895835477563, 1e-9, ""},
    {"gammai_pole_at_minus_four", false, "x = -4;", "GAMMAI(x)", 0, 0, ""},
    {"gammai_out_of_range", false, "x = 170.5;", "GAMMAI(x)", 0, 0, "Gammai function argument out of range"},
    {"fac", false, "x = 5;", "FAC(x)", 120, 1e-5, ""},
    {"fac_negative", false, "x = -4.5;", "FAC(x)", 0.27008820585226917, 1e-8, ""},
    {"fac_out_of_range", false, "x = 169.5;", "FAC(x)", 0, 0, "Factorial function argument out of range"},
    {"fac_below_range", false, "x = -5.5;", "FAC(x)", 0, 0, "Factorial function argument out of range"},
    {"fac_at_pole", false, "x = -1;", "FAC(x)", 0, 0, "Factorial function is infinite"},
    {"gammaln", false, "x = 10;", "GAMMALN(x)", 12.801827480081467, 1e-9, ""},
    {"gammaln_zero", false, "x = 0;", "GAMMALN(x)", 0, 0, "Invalid argument to gammln function"},
    // Bessel functions and Chebyshev polynomials; orders are checked before conversion.
    {"j0", false, "x = 1;", "J0(x)", 0.7651976865579666, 1e-15, ""},
    {"j1", false, "x = 1;", "J1(x)", 0.4400505857449335, 1e-15, ""},
    {"jn_truncates_order", false, "x = 2.9; y = 1;", "JN(x, y)", 0.11490348493190047, 1e-15, ""},
    {"jn_negative_order", false, "x = -2; y = 1;", "JN(x, y)", 0.11490348493190047, 1e-15, ""},
    {"jn_order_too_large", false, "x = 40000; y = 1;", "JN(x, y)", 0, 0, "Function argument out of range"},
    {"jn_order_nan", false, "x = 1e308 * 10; x = x - x; y = 1;", "JN(x, y)", 0, 0, "Function argument out of range"},
    {"y0", false, "x = 1;", "Y0(x)", 0.08825696421567696, 1e-15, ""},
    {"y0_zero", false, "x = 0;", "Y0(x)", 0, 0, "Argument to Y0 function is negative or zero"},
    {"y1", false, "x = 1;", "Y1(x)", -0.7812128213002887, 1e-15, ""},
    {"y1_negative", false, "x = -1;", "Y1(x)", 0, 0, "Argument to Y1 function is negative or zero"},
    {"yn", false, "x = 2; y = 1;", "YN(x, y)", -1.6506826068162543, 1e-14, ""},
    {"yn_zero", false, "x = 2; y = 0;", "YN(x, y)", 0, 0, "Argument to YN function is negative or zero"},
    {"yn_order_too_large", false, "x = 1e10; y = 1;", "YN(x, y)", 0, 0, "Function argument out of range"},
    {"cheby", false, "x = 5; y = 0.5;", "CHEBY(x, y)", 0.5, 1e-15, ""},
    {"cheby_order_zero", false, "x = 0; y = 0.3;", "CHEBY(x, y)", 1, 0, ""},
    // The run adds 0.00001 before truncating the order.
    {"cheby_order_rounds_up", false, "x = 2.999999; y = 0.5;", "CHEBY(x, y)", -1, 1e-15, ""},
    {"t_is_cheby", false, "x = 4; y = 0.5;", "T(x, y)", -0.5, 1e-15, ""},
    {"cheby_largest_order", false, "x = 32767; y = 0.5;", "T(x, y)", 0.5, 1e-9, ""},
    // -1 + 0.00001 truncates to order 0; only from -1.00001 on is the order negative.
    {"cheby_minus_one_is_order_zero", false, "x = -1; y = 0.5;", "CHEBY(x, y)", 1, 0, ""},
    {"cheby_negative_order", false, "x = -2; y = 0.5;", "CHEBY(x, y)", 0, 0, "Arg 1 (order) negative for Chebyshev function"},
    {"cheby_order_too_large", false, "x = 32768; y = 0.5;", "CHEBY(x, y)", 0, 0, "Function argument out of range"},
    // Elliptic integrals (Bulirsch, tolerance 3e-8).
    {"eic1", false, "x = 10;", "EIC1(x)", 1.5828428043383507, 1e-8, ""},
    {"eic2", false, "x = 10;", "EIC2(x)", 1.5588871966015956, 1e-8, ""},
    {"ei1_complete", false, "x = 30; y = 90;", "EI1(x, y)", 1.685750354812596, 1e-8, ""},
    {"ei1_zero_amplitude", false, "x = 30; y = 0;", "EI1(x, y)", 0, 0, ""},
    {"ei1", false, "x = 30; y = 45;", "EI1(x, y)", 0.8043661012320655, 1e-8, ""},
    {"ei2", false, "x = 30; y = 45;", "EI2(x, y)", 0.7671959857111227, 1e-8, ""},
    {"eic1_right_angle", false, "x = 90;", "EIC1(x)", 0, 0, "Error: Invalid argument to EIC1 function\n"},
    // Polar and compass conversions.
    {"rtopa_first_quadrant", false, "x = 1; y = 1;", "RTOPA(x, y)", 45, 1e-13, ""},
    {"rtopa_on_x_axis", false, "x = 1; y = 0;", "RTOPA(x, y)", 0, 0, ""},
    {"rtopa_below", false, "x = 0; y = -1;", "RTOPA(x, y)", 270, 1e-12, ""},
    {"rtopa_radians", true, "x = -1; y = 0;", "RTOPA(x, y)", 3.141592653589793, 1e-15, ""},
    {"rtopd", false, "x = 3; y = 4;", "RTOPD(x, y)", 5, 0, ""},
    {"ptorx", false, "x = 60; y = 2;", "PTORX(x, y)", 1, 1e-15, ""},
    {"ptory", false, "x = 30; y = 2;", "PTORY(x, y)", 1, 0, ""},
    {"ptoc", false, "x = 30;", "PTOC(x)", 60, 1e-13, ""},
    {"ctop", false, "x = 45;", "CTOP(x)", 45, 1e-13, ""},
    {"ptoc_several_turns_back", false, "x = -720;", "PTOC(x)", 90, 1e-12, ""},
    {"ptoc_huge_angle_ends", false, "x = 1e300;", "PTOC(x) >= 0 && PTOC(x) < 360", 1, 0, ""},
    {"ptoc_infinite_angle", false, "x = 1e308 * 10;", "PTOC(x)", NaN, 0, ""},
    // RANDOM from a fresh generator: the first value of the sequence from seed 1.
    {"random_first_value", false, "", "RANDOM()", 16838 * RANDOM_SCALE, 0, ""},
    // Argument checks of PRINTF and RETURN.
    {"printf_value_is_one", false, "x = 1.5;", "PRINTF(\"\")", 1, 0, ""},
    {"printf_without_arguments", false, "", "PRINTF()", 0, 0, "Function has too few arguments"},
    {"printf_without_format", false, "x = 1;", "PRINTF(x)", 0, 0, "Invalid arguments to function"},
    {"return_without_arguments", false, "", "RETURN()", 0, 0, "Function has too few arguments"},
    {"thirty_arguments", false, "",
     "PRINTF(\"\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29)",
     1, 0, ""},
    {"thirty_one_arguments", false, "",
     "PRINTF(\"\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30)",
     0, 0, "Too many function argument values specified"},
    {"return_thirty_one_arguments", false, "",
     "RETURN(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31)",
     0, 0, "Too many function argument values specified"},
};

class Builtins : public ::testing::TestWithParam<CallCase> {};

// Checks value, message and success separately with non-fatal expectations, so one run shows every
// mismatch of a row.
TEST_P(Builtins, ValueAndMessage) {
  const CallCase& c = GetParam();
  Result result = run_call(c.radians, c.setup, c.expression);
  // NaN needs its own branch and has to come first: it is unequal even to itself, so both
  // comparisons below would fail on a correct result.
  if (std::isnan(c.want)) {
    EXPECT_TRUE(std::isnan(result.value)) << result.value;
  } else if (c.tolerance == 0) {
    // Compares with ==, so a result of -0 also satisfies an expected 0.
    EXPECT_EQ(result.value, c.want);
  } else {
    EXPECT_NEAR(result.value, c.want, c.tolerance);
  }
  EXPECT_EQ(message_of(result.screen), c.message) << result.screen;
  // Ties the return value of run_model to the report: it must be false exactly when a message is
  // expected, so an error that is printed but not returned, or the reverse, fails here.
  EXPECT_EQ(result.ok, std::string(c.message).empty());
}

// The name generator makes test names such as CallBuiltin/Builtins.ValueAndMessage/sin_degrees, so
// a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(CallBuiltin, Builtins, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row for PRINTF, run with x = 1.5, y = 2 and z = 1e-20.
struct PrintfCase {
  const char* name;
  // The doubled backslash puts a backslash and an n into the QARTO program; turning the pair into
  // a line break is QARTO's work and so part of what is tested.
  const char* call;
  // A std::string and not a plain pointer, because the row for width 200 builds its text: 197
  // blanks and the three characters of 1.5 fill the field.
  std::string text;  // what is printed
};

// A conversion that stays text uses up no value: after "%*g %.*g" the plain %g still prints x,
// 1.5. At most ten conversions are replaced, so eleven %g with the values 1 to 11 print
// 12345678910 and then a literal %g. Exponents of %e, %E, %g and %G have at least three digits, so
// 2 prints as 2.000000E+000, while the binary exponent of %a is left short as in 0x1p+1.
const PrintfCase printfCases[] = {
    {"two_values", "PRINTF(\"%g and %g\\n\", x, y)", "1.5 and 2\n"},
    {"flags_width_precision_and_l", "PRINTF(\"[%-8.3lf][%+e][%08.2f][%#.0f]\", x, y, x, y)",
     "[1.500   ][+2.000000e+000][00001.50][2.]"},
    {"three_digit_exponents", "PRINTF(\"%E %G %g %a\", y, z, x, y)", "2.000000E+000 1E-020 1.5 0x1p+1"},
    {"missing_values_are_zero", "PRINTF(\"%g %g %g\", x)", "1.5 0 0"},
    {"percent", "PRINTF(\"100%% of %g\", y)", "100% of 2"},
    {"other_conversions_stay_text", "PRINTF(\"%s %d %c %p %n %5.2d %Lf %hf %g\", x)", "%s %d %c %p %n %5.2d %Lf %hf 1.5"},
    {"star_width_stays_text", "PRINTF(\"%*g %.*g %g\", x)", "%*g %.*g 1.5"},
    {"width_above_200_stays_text", "PRINTF(\"%201g|%.201f|%g\", x)", "%201g|%.201f|1.5"},
    {"width_200_is_converted", "PRINTF(\"%200g|\", x)", std::string(197, ' ') + "1.5|"},
    {"eleventh_conversion_stays_text", "PRINTF(\"%g%g%g%g%g%g%g%g%g%g%g\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)",
     "12345678910%g"},
    {"trailing_percent", "PRINTF(\"50%\")", "50%"},
};

class Printf : public ::testing::TestWithParam<PrintfCase> {};

// The whole captured screen must equal the text, so a stray error report or an extra line break
// fails the row as well.
TEST_P(Printf, PrintsToTheScreen) {
  const PrintfCase& c = GetParam();
  Result result = run_call(false, "x = 1.5; y = 2; z = 1e-20;", c.call);
  EXPECT_EQ(result.screen, c.text);
  // PRINTF yields 1 however much it prints, unlike C's printf, which returns the number of
  // characters.
  EXPECT_EQ(result.value, 1);
}

INSTANTIATE_TEST_SUITE_P(CallBuiltin, Printf, ::testing::ValuesIn(printfCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Compiles a PRINTF statement without running it, then lends the run a temporary file as its
// listing and expects the same line on the screen and in the file.
TEST(CallBuiltin, PrintfWritesTheListingToo) {
  RunOutput out = run_analysis("PARAMETERS p;\nDOUBLE x;\nPRINTF(\"x is %g\\n\", x);\nFUNCTION p;\n", {}, compileOnly);
  ASSERT_NE(runState.program, nullptr) << out.screen;
  std::FILE* listing = std::tmpfile();
  ASSERT_NE(listing, nullptr);
  // The compile was given a listing path that cannot be opened, so the test supplies the listing
  // itself, after the compile and before the run.
  runState.listing = listing;
  // Set from outside the program, which never assigns x. The expected "x is 4" therefore also
  // shows that a run does not clear work variables first.
  find_symbol("x")->value = 4;
  std::string screen;
  set_screen_capture(&screen);
  run_model(0, nullptr, nullptr, nullptr);
  set_screen_capture(nullptr);
  // Taken back before the file is closed, so that the shared state keeps no pointer to a closed
  // stream.
  runState.listing = nullptr;
  // A stream that was written must be repositioned or flushed before it is read; rewind does this
  // and also goes back to the first byte.
  std::rewind(listing);
  char text[64] = {};
  // Reads one byte less than the buffer holds, and the returned length, not a terminator, bounds
  // the comparison below.
  std::size_t length = std::fread(text, 1, sizeof text - 1, listing);
  std::fclose(listing);
  EXPECT_EQ(screen, "x is 4\n");
  EXPECT_EQ(std::string(text, length), "x is 4\n");
}

// Reaches the interpreter's answer to a function code it does not know, which source text is not
// used to produce here: a valid call is compiled and run, then its node is altered and the model
// run again.
TEST(CallBuiltin, UnknownFunctionCode) {
  // Leaves the compiled program in place for the steps below and shows that the call works before
  // it is altered. It also leaves 1 in r, which matters for the last check.
  Result first = run_call(false, "x = -1;", "ABS(x)");
  ASSERT_EQ(first.value, 1);
  // The statement r = ABS(x) is the second expression of the code: its call is the right operand.
  ExprNode* call = const_cast<ExprNode*>(code_tree(1))->right;
  // Stops the test if the tree has another shape, before the function code of some unrelated node
  // is overwritten.
  ASSERT_EQ(call->kind, NK_CALL);
  call->function = 60;
  // The altered tree has to be flattened again before the run; otherwise the flat code would still
  // be the one built from the ABS call.
  build_flat_program(code_start());  // as the compiler does after a clean compile
  std::string screen;
  set_screen_capture(&screen);
  EXPECT_FALSE(run_model(0, nullptr, nullptr, nullptr));
  set_screen_capture(nullptr);
  EXPECT_EQ(message_of(screen), "Unknown function");
  // The first run left 1 in r, so a 0 here shows that the failed call replaced the old value and
  // did not just leave r alone.
  EXPECT_EQ(find_symbol("r")->value, 0);
}

// One row for seeding from a floating-point value. The fraction is cut toward zero, so 7.9 acts as
// 7 and -0.5 as 0. Of an integer only the low 16 bits count: -1 acts as 65535, and -2147483648,
// whose low bits are all zero, as 0. A value outside the 32-bit integer range, such as 3e9, and
// NaN both give the first value of seed 1.
struct SeedCase {
  const char* name;
  double srand;
  int first;  // the first value drawn after seeding
};

// The sequence's first values were computed independently for seeds 1, 7,
// 0, 65535 and 4464 (70000 mod 65536).
const SeedCase seedCases[] = {
    {"one", 1, 16838},
    {"seven", 7, 19564},
    {"truncated", 7.9, 19564},
    {"zero", -0.5, 0},
    {"low_bits", 70000, 29175},
    {"negative_low_bits", -1, 3238},
    {"smallest_integer", -2147483648.0, 0},
    {"past_integer_range", 3e9, 16838},
    {"nan", NaN, 16838},
};

class Seeds : public ::testing::TestWithParam<SeedCase> {};

// Draws one value right after seeding, which is enough to tell the seeds in the table apart where
// they should differ.
TEST_P(Seeds, FirstValue) {
  const SeedCase& c = GetParam();
  seed_random_from_value(c.srand);
  EXPECT_EQ(next_random(), c.first);
  // The generator is shared by the whole test program, so it is put back to its starting state for
  // tests that draw later. The check above is non-fatal, so this line is reached even when it
  // fails.
  reset_random();
}

INSTANTIATE_TEST_SUITE_P(Random, Seeds, ::testing::ValuesIn(seedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the first five draws in order, which a wrong step of the generator would miss even if the
// first value were right. The first one, 16838, is the same as for an explicit seed of 1.
TEST(Random, SequenceFromSeedOne) {
  // Without this reset, draws made by earlier tests would shift the sequence and make the result
  // depend on test order.
  reset_random();
  const int expected[] = {16838, 5758, 10113, 17515, 31051};
  for (int value : expected) EXPECT_EQ(next_random(), value);
  reset_random();
}

}  // namespace
