// fold_call_test.cpp - calls with constant arguments while compiling: the
// folded values, the calls left for run time, the folder's own messages,
// constant calls in every constant context, and the differences between a
// folded call and the same call at run time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exec/interpreter.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"
#include "support/code_dump.h"

namespace {

// Compares function calls that the compiler evaluates with the same calls left for the run.
// Constant calls are placed in a DOUBLE initializer, whose value is then read from the symbol
// table; calls that should survive are assigned to r and their tree is dumped. Run-time behaviour
// is obtained by compiling with compileOnly and then calling run_model by hand while the screen is
// captured. Symbols, settings and the program are global and belong to the latest run_analysis, so
// they must be checked before the next one.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
// Follows the folder's own message when a constant was required and the call did not become a
// number.
const std::string notConstant = "Only a constant expression may be specified.";

// An unwritable listing is a counted error: the analysis compiles but
// nothing is computed.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

// Collects the text after each error mark up to the end of its line, in the order printed. The
// listing message is dropped because compileOnly provokes it in these runs, and the tests could
// otherwise not expect an empty list.
std::vector<std::string> error_messages(const std::string& screen) {
  std::vector<std::string> messages;
  const std::string mark = "--> Error: ";
  for (std::size_t at = screen.find(mark); at != std::string::npos; at = screen.find(mark, at)) {
    // Moving past the mark also makes the next search start beyond it, so the loop advances.
    at += mark.size();
    std::string message = screen.substr(at, screen.find('\n', at) - at);
    if (message.rfind("Unable to open listing file", 0) != 0) messages.push_back(message);
  }
  return messages;
}

enum Outcome {
  FOLDS,          // a number, without a message
  STAYS,          // the call stays, arguments and all, for run time
  FAILS,          // a compile error; the call stays without its arguments
  FAILS_TO_ZERO,  // a compile error; the call becomes the number 0
};

struct FoldCase {
  const char* name;
  const char* expression;
  Outcome outcome;
  double want;          // FOLDS: the value (NaN: must be NaN)
  double tolerance;     // 0: exact
  const char* message;  // FAILS, FAILS_TO_ZERO: the compile error; STAYS: the tree of r = expression
};

// Some values follow by hand: ROUND(-2.5) goes away from zero to -3, SQRT(ABS(-16)) + MAX(1, 2) is
// 4 + 2, and CHEBY(2.9999999, 0.5) uses order 2, giving 2 * 0.25 - 1 = -0.5. T is dumped as CHEBY,
// so both names lead to one function. The expected TAN(90) is computed with the degree factor
// written out, since close to the pole a change in the last digits alters the result greatly. An
// empty message in a STAYS row leaves the exact tree unchecked.
const FoldCase cases[] = {
    // Shared formulas, angle conversion included (degrees by default).
    {"sin", "SIN(30)", FOLDS, 0.5, 0, ""},
    {"atan", "ATAN(1)", FOLDS, 45, 0, ""},
    {"round", "ROUND(-2.5)", FOLDS, -3, 0, ""},
    {"mod_by_zero", "MOD(5, 0)", FOLDS, 5, 0, ""},
    {"rtopa", "RTOPA(1, 1)", FOLDS, 45, 1e-13, ""},
    {"nested_calls", "SQRT(ABS(-16)) + MAX(1, 2)", FOLDS, 6, 0, ""},
    {"jn_truncates_order", "JN(2.9, 1)", FOLDS, 0.11490348493190047, 1e-15, ""},
    {"eic1", "EIC1(10)", FOLDS, 1.5828428043383507, 1e-8, ""},
    // No checks while compiling: what the standard functions give.
    {"acos_outside_range", "ACOS(2)", FOLDS, NaN, 0, ""},
    {"asin_outside_range", "ASIN(-2)", FOLDS, NaN, 0, ""},
    {"exp_overflows", "EXP(800)", FOLDS, INF, 0, ""},
    {"exp_very_negative", "EXP(-710)", FOLDS, std::exp(-710.0), 0, ""},
    {"tan_of_half_pi", "TAN(90)", FOLDS, std::tan(90 * 0.0174532925199433), 1e3, ""},
    {"cot_near_pole_is_zero", "COT(90)", FOLDS, 0, 0, ""},
    {"cot_zero", "COT(0)", FOLDS, 0, 0, ""},
    // Gamma and factorial with the compile-time range -4 to 170.
    {"gamma", "GAMMA(5)", FOLDS, 24, 1e-6, ""},
    {"gamma_too_large", "GAMMA(171)", FAILS, 0, 0, "Gamma function argument out of range"},
    {"gamma_at_pole", "GAMMA(0)", FAILS, 0, 0, "Gamma function argument out of range"},
    {"gammai_pole", "GAMMAI(-4)", FOLDS, 0, 0, ""},
    {"gammai_too_small", "GAMMAI(-4.5)", FAILS, 0, 0, "Gamma function argument out of range"},
    {"fac_169_5", "FAC(169.5)", FOLDS, 5.56209241456e+305, 1e299, ""},
    {"fac_170", "FAC(170)", FOLDS, 7.257415615307999e+306, 1e300, ""},
    {"fac_too_large", "FAC(170.5)", FAILS, 0, 0, "Invalid argument to factorial function"},
    {"fac_too_small", "FAC(-4.5)", FAILS, 0, 0, "Invalid argument to factorial function"},
    {"fac_at_pole", "FAC(-2)", FAILS, 0, 0, "Invalid argument to inverse gamma function"},
    // Logarithms and roots.
    {"ln_zero", "LN(0)", FAILS, 0, 0, "Attempt to take log of negative or zero value"},
    {"log_negative", "LOG(-1)", FAILS, 0, 0, "Attempt to take log of negative or zero value"},
    {"log10_zero", "LOG10(0)", FAILS, 0, 0, "Attempt to take log10 of negative or zero value"},
    {"log2_zero", "LOG2(0)", FAILS, 0, 0, "Attempt to take log of negative or zero number"},
    {"sqrt_negative", "SQRT(-1)", FAILS, 0, 0, "Attempt to take square root of negative number"},
    {"ln", "LN(1)", FOLDS, 0, 0, ""},
    {"csc_zero", "CSC(0)", FAILS, 0, 0, "Invalid argument to cosecant function"},
    {"csc", "CSC(30)", FOLDS, 2, 0, ""},
    {"sec", "SEC(60)", FOLDS, 2, 1e-14, ""},
    // Errors that still fold, to 0.
    {"y0_zero", "Y0(0)", FAILS_TO_ZERO, 0, 0, "Argument to Bessel function is negative or zero"},
    {"y1_negative", "Y1(-1)", FAILS_TO_ZERO, 0, 0, "Argument to Bessel function is negative or zero"},
    {"yn_zero", "YN(2, 0)", FAILS_TO_ZERO, 0, 0, "Argument to Bessel function is negative or zero"},
    {"gammaln_zero", "GAMMALN(0)", FAILS_TO_ZERO, 0, 0, "Invalid argument to gammln function"},
    {"betai_bad_x", "BETAI(1.5, 2, 3)", FAILS_TO_ZERO, 0, 0, "Invalid x value for BETAI function"},
    {"betai_bad_a", "BETAI(0.5, 0, 3)", FAILS_TO_ZERO, 0, 0, "Invalid a argument for BETAI function"},
    {"betai_bad_b", "BETAI(0.5, 2, 0)", FAILS_TO_ZERO, 0, 0, "Invalid b argument for BETAI function"},
    // Orders: truncated as written; negative, NaN or outside 16 bits left for run time.
    {"cheby_truncates_order", "CHEBY(2.9999999, 0.5)", FOLDS, -0.5, 1e-15, ""},
    {"cheby_negative_order_stays", "CHEBY(-1, 2 * 0.25)", STAYS, 0, 0, "(= r CHEBY(-1 0.5))"},
    {"t_order_too_large_stays", "T(40000, 0.5)", STAYS, 0, 0, "(= r CHEBY(40000 0.5))"},
    {"jn_order_too_large_stays", "JN(1e10, 1)", STAYS, 0, 0, "(= r JN(10000000000 1))"},
    {"yn_order_too_large_stays", "YN(-40000, 1)", STAYS, 0, 0, "(= r YN(-40000 1))"},
    {"jn_nan_order_stays", "JN((-1) ^ 0.5, 1)", STAYS, 0, 0, ""},
    // Varying functions are never folded, nor are their arguments.
    {"random_stays", "RANDOM()", STAYS, 0, 0, "(= r RANDOM())"},
    {"printf_stays", "PRINTF(\"%g\", 1 + 1)", STAYS, 0, 0, "(= r PRINTF(\"%g\" (+ 1 1)))"},
    {"call_with_variable_stays", "SIN(p * 2)", STAYS, 0, 0, "(= r SIN((* p 2)))"},
};

std::string constant_program(const std::string& expression) {
  return "PARAMETERS p;\nDOUBLE r;\nDOUBLE d = " + expression + ";\nFUNCTION p;\n";
}

class FoldedCalls : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldedCalls, Outcome) {
  const FoldCase& c = GetParam();
  // These calls are assigned to r in a statement, because a declaration would reject a call that
  // did not become a number.
  if (c.outcome == STAYS) {
    RunOutput out = run_analysis("PARAMETERS p;\nDOUBLE r;\nr = " + std::string(c.expression) + ";\nFUNCTION p;\n", {},
                                 compileOnly);
    ASSERT_NE(runState.program, nullptr) << out.screen;
    std::string tree = dump_tree(code_tree(0));
    if (*c.message != '\0') {
      EXPECT_EQ(tree, c.message);
    }
    EXPECT_EQ(tree.find("(= r "), 0u);
    // A folded result such as (= r 3) has a single opening parenthesis, so the first and last are
    // the same one. A surviving call adds at least a second.
    EXPECT_NE(tree.find('('), tree.rfind('(')) << "the call has become a number: " << tree;
    return;
  }
  // Line 3 holds the constant declaration.
  RunOutput out = run_analysis(constant_program(c.expression), {}, compileOnly);
  std::vector<std::string> errors = error_messages(out.screen);
  // Read before the outcome is known, so d must be in the symbol table even when its initializer
  // was refused.
  const double d = find_symbol("d")->value;
  switch (c.outcome) {
    case FOLDS:
      EXPECT_TRUE(errors.empty()) << out.screen;
      // NaN is unequal to itself, so an equality check could not pass.
      if (std::isnan(c.want)) {
        EXPECT_TRUE(std::isnan(d)) << d;
      } else if (c.tolerance == 0) {
        EXPECT_EQ(d, c.want);
      } else {
        EXPECT_NEAR(d, c.want, c.tolerance);
      }
      break;
    case FAILS:
      // Two messages in this order: the folder's own, then the declaration's complaint that the
      // remaining call is no constant.
      EXPECT_EQ(errors, (std::vector<std::string>{c.message, notConstant})) << out.screen;
      EXPECT_NE(out.screen.find(std::string(c.message) + "\n--> Error occurred on line 3\n"), std::string::npos);
      break;
    case FAILS_TO_ZERO:
      // A single message, because the 0 put in place of the call is a constant and satisfies the
      // declaration.
      EXPECT_EQ(errors, std::vector<std::string>{c.message}) << out.screen;
      EXPECT_NE(out.screen.find(std::string(c.message) + "\n--> Error occurred on line 3\n"), std::string::npos);
      EXPECT_EQ(d, 0);
      break;
    // Handled by the early return above; the label keeps the switch complete over the enum.
    case STAYS:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(FoldCall, FoldedCalls, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same function with the same argument, folded and at run time.
struct DifferenceCase {
  const char* name;
  const char* angleType;       // "" or a whole ANGLETYPE statement
  const char* constantCall;    // folded while compiling
  const char* compileMessage;  // "" when it folds
  // Compared only when compileMessage is empty.
  double folded;
  const char* setup;           // gives x the same value
  const char* runCall;
  const char* runMessage;      // "" when it computes
  // Compared only when runMessage is empty; after a run-time message r is expected to be 0.
  double run;
  // Shared by the folded value and the run-time value. Zero asks for equality, and an infinite
  // value is compared exactly whatever stands here.
  double tolerance;
};

// The ranges differ in both directions: FAC(169.5) folds but is refused at run time, while
// FAC(-4.5) is refused by the folder and computes at run time. The order 2.9999999 is cut to 2
// when folded, giving -0.5, but rounded to 3 at run time, giving 4 * 0.125 - 3 * 0.5 = -1.
// EXP(800) folds to infinity and is an error in the run. The LN texts differ in wording and
// capitals. The SIN rows show agreement under both angle types.
const DifferenceCase differences[] = {
    {"ln_zero", "", "LN(0)", "Attempt to take log of negative or zero value", 0, "x = 0;", "LN(x)",
     "attempt to take log of zero or negative", 0, 0},
    {"fac_169_5", "", "FAC(169.5)", "", 5.56209241456e+305, "x = 169.5;", "FAC(x)",
     "Factorial function argument out of range", 0, 1e299},
    {"fac_minus_4_5", "", "FAC(-4.5)", "Invalid argument to factorial function", 0, "x = -4.5;", "FAC(x)", "",
     0.27008820585226917, 1e-8},
    {"exp_800", "", "EXP(800)", "", INF, "x = 800;", "EXP(x)", "Argument to exp function is too large", 0, 0},
    {"tan_half_pi_radians", "ANGLETYPE = RADIANS;\n", "TAN(1.5707963267948966)", "", 1.633123935319537e+16,
     "x = 1.5707963267948966;", "TAN(x)", "TAN function argument = 90 degrees", 0, 1e3},
    {"cheby_order_rounding", "", "CHEBY(2.9999999, 0.5)", "", -0.5, "x = 2.9999999;", "CHEBY(x, 0.5)", "", -1, 1e-15},
    {"sin_degrees", "", "SIN(30)", "", 0.5, "x = 30;", "SIN(x)", "", 0.5, 0},
    {"sin_radians", "ANGLETYPE = RADIANS;\n", "SIN(30)", "", -0.9880316240928618, "x = 30;", "SIN(x)", "",
     -0.9880316240928618, 1e-15},
};

void expect_value(double got, double want, double tolerance) {
  // Infinity minus infinity is NaN, so a tolerance check would fail even for two equal infinities.
  if (std::isinf(want) || tolerance == 0) {
    EXPECT_EQ(got, want);
  } else {
    EXPECT_NEAR(got, want, tolerance);
  }
}

class CompileAgainstRun : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(CompileAgainstRun, Differences) {
  const DifferenceCase& c = GetParam();
  // The ANGLETYPE statement, when there is one, comes before the declaration, since folding uses
  // the angle type in force at that point.
  RunOutput folded = run_analysis(std::string("PARAMETERS p;\n") + c.angleType + "DOUBLE d = " + c.constantCall +
                                      ";\nFUNCTION p;\n",
                                  {}, compileOnly);
  std::vector<std::string> compileErrors = error_messages(folded.screen);
  if (*c.compileMessage == '\0') {
    EXPECT_TRUE(compileErrors.empty()) << folded.screen;
    // Has to be read now: the second program below declares x and r but no d.
    expect_value(find_symbol("d")->value, c.folded, c.tolerance);
  } else {
    ASSERT_FALSE(compileErrors.empty()) << folded.screen;
    // Only the first message is compared, because the demand for a constant may follow it.
    EXPECT_EQ(compileErrors[0], c.compileMessage);
  }

  // The argument goes through the variable x, which keeps the call from being folded although its
  // value is the same.
  RunOutput compiled = run_analysis(std::string("PARAMETERS p;\n") + c.angleType + "DOUBLE x, r;\n" + c.setup +
                                        "\nr = " + c.runCall + ";\nFUNCTION p;\n",
                                    {}, compileOnly);
  ASSERT_NE(runState.program, nullptr) << compiled.screen;
  std::string screen;
  // The capture holds a pointer to a local string, so it is switched off again right after the
  // run, before the string goes out of scope.
  set_screen_capture(&screen);
  bool ok = run_model(0, nullptr, nullptr, nullptr);
  set_screen_capture(nullptr);
  std::vector<std::string> runErrors = error_messages(screen);
  if (*c.runMessage == '\0') {
    EXPECT_TRUE(ok) << screen;
    expect_value(find_symbol("r")->value, c.run, c.tolerance);
  } else {
    // The list must match in full, so a second message from the same run would fail the test.
    EXPECT_EQ(runErrors, std::vector<std::string>{c.runMessage}) << screen;
    EXPECT_EQ(find_symbol("r")->value, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FoldCall, CompileAgainstRun, ::testing::ValuesIn(differences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FoldCall, FoldedAngleKeepsTheAngleTypeOfItsPlace) {
  // The same SIN(30) is written before and after the ANGLETYPE statement, and the model uses
  // SIN(x) with x = 30, which cannot be folded. One program thus shows both angle types while
  // folding and the one that the run applies.
  RunOutput out = run_analysis(
      "PARAMETERS p;\nDOUBLE x, r, s;\nr = SIN(30);\nANGLETYPE = RADIANS;\ns = SIN(30);\nx = 30;\nFUNCTION p + SIN(x);\n",
      {}, compileOnly);
  ASSERT_NE(runState.program, nullptr) << out.screen;
  EXPECT_EQ(dump_tree(code_tree(0)), "(= r 0.5)");
  double model = 0;
  // Receives the model value through the third argument. With p at its starting value of 1 and no
  // data, that is 1 + SIN(x).
  EXPECT_TRUE(run_model(0, nullptr, &model, nullptr));
  // Folded before the ANGLETYPE statement: degrees; the run itself uses radians.
  EXPECT_EQ(find_symbol("r")->value, 0.5);
  // Folded after the change to radians, so it equals the sine of 30 radians.
  EXPECT_EQ(find_symbol("s")->value, std::sin(30.0));
  EXPECT_EQ(model, 1 + std::sin(30.0));
}

TEST(FoldCall, ConstantCallsInEveryConstantContext) {
  // The values come out as follows: SQRT(4) = 2 starts p, COS(60) * 4 = 2 goes to w, ROUND(2.5) =
  // 3 to v[0]. SIN(-90) = -1 and FAC(3) = 6 bound p, and the sweep runs from LN(1) = 0 to EXP(0) =
  // 1 in steps of 0.5, since RAD undoes DEG.
  RunOutput out = run_analysis(
      "PARAMETERS p = SQRT(4);\nDOUBLE w = COS(60) * 4, v[2] = ROUND(2.5);\n"
      "CONSTRAIN p SIN(-90), FAC(3);\nSWEEP p LN(1), EXP(0), RAD(DEG(0.5));\nFUNCTION p + w + v[0];\n",
      {}, compileOnly);
  EXPECT_TRUE(error_messages(out.screen).empty()) << out.screen;
  ASSERT_NE(runState.program, nullptr);
  const Symbol* p = find_symbol("p");
  EXPECT_EQ(p->initialValue, 2);
  EXPECT_EQ(p->lower, -1);
  // The factorial is checked with a tolerance, as its result need not be exactly 6.
  EXPECT_NEAR(p->upper, 6, 1e-6);
  EXPECT_NEAR(find_symbol("w")->value, 2, 1e-15);
  EXPECT_EQ(find_symbol("v")->elements[0], 3);
  // Fatal, because the checks below index the first sweep entry.
  ASSERT_EQ(runSettings.sweep.size(), 1u);
  EXPECT_EQ(runSettings.sweep[0].start, 0);
  EXPECT_EQ(runSettings.sweep[0].end, 1);
  EXPECT_NEAR(runSettings.sweep[0].step, 0.5, 1e-15);
}

TEST(FoldCall, ConstantContextsReportTheFoldersMessages) {
  // Both statements give the folder's message followed by the demand for a constant. SWEEP then
  // adds its complaint about the range, so one bad step leads to three messages there.
  RunOutput out = run_analysis("PARAMETERS p;\nCONSTRAIN p LN(0), 1;\nSWEEP p 0, 1, SQRT(-4);\nFUNCTION p;\n", {},
                               compileOnly);
  EXPECT_EQ(error_messages(out.screen),
            (std::vector<std::string>{"Attempt to take log of negative or zero value", notConstant,
                                      "Attempt to take square root of negative number", notConstant,
                                      "Invalid range of values"}))
      << out.screen;
  EXPECT_NE(out.screen.find("Attempt to take log of negative or zero value\n--> Error occurred on line 2\n"),
            std::string::npos);
}

TEST(FoldCall, SpecialFunctionMessagesAppearPlainWhileCompiling) {
  // The argument is a constant in a constant context, so the special function is called during the
  // compile and its report reaches the compile screen.
  RunOutput out = run_analysis("PARAMETERS p;\nDOUBLE d = EIC1(90);\nFUNCTION p;\n", {}, compileOnly);
  // The plain report of the special function, not counted: the analysis compiles.
  EXPECT_NE(out.screen.find("\n--> Error: Error: Invalid argument to EIC1 function\n\n"), std::string::npos)
      << out.screen;
  EXPECT_NE(runState.program, nullptr);
  // The reported call still yields a number, 0, which is stored as the initial value.
  EXPECT_EQ(find_symbol("d")->value, 0);
}

TEST(FoldCall, PrintfWithConstantsPrintsAtRunTime) {
  // The argument 3 + 4 is constant, yet the call must not be carried out while compiling, because
  // its effect is the printing itself.
  RunOutput out = run_analysis("PARAMETERS p;\nPRINTF(\"seven is %g\\n\", 3 + 4);\nFUNCTION p;\n", {}, compileOnly);
  ASSERT_NE(runState.program, nullptr) << out.screen;
  // The echoed source contains "seven is %g", so the search is for the finished text, which only a
  // call that was carried out could have produced.
  EXPECT_EQ(out.screen.find("seven is 7"), std::string::npos);
  std::string screen;
  set_screen_capture(&screen);
  run_model(0, nullptr, nullptr, nullptr);
  set_screen_capture(nullptr);
  // Compared in full, so the run must print the line once and nothing else.
  EXPECT_EQ(screen, "seven is 7\n");
}

}  // namespace
