// builtin_table_test.cpp - the rows of the built-in functions: every name of
// the language with its arity, one row per code, the rules each row has, a
// folded call against the same call at run time, and the places where the
// two differ on purpose.
//
// Names, arities and messages are those of the manual's function tables;
// values are closed forms (Γ(-3.5) = 16√π/105, T2(x) = 2x² - 1,
// T3(x) = 4x³ - 3x).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <set>
#include <string>

#include "functions/builtin_table.h"
#include "functions/function_report.h"
#include "functions/special_functions.h"
#include "base/run_settings.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Runs with degrees, as an analysis does unless it says otherwise.
class BuiltinTable : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDegrees = runSettings.angleDegrees;
    runSettings.angleDegrees = true;
  }
  void TearDown() override { runSettings.angleDegrees = savedDegrees; }
  bool savedDegrees = true;
};

struct Name {
  const char* name;
  int arity;  // -1: any number
};

// The manual's table of functions, in its order.
const Name names[] = {
    {"ABS", 1},    {"ACOS", 1},  {"ASIN", 1},    {"ATAN", 1},    {"BETAI", 3},  {"CEIL", 1},  {"CHEBY", 2},
    {"COS", 1},    {"COSH", 1},  {"COT", 1},     {"CSC", 1},     {"CTOP", 1},   {"DEG", 1},   {"EI1", 2},
    {"EI2", 2},    {"EIC1", 1},  {"EIC2", 1},    {"ERF", 1},     {"EXP", 1},    {"FABS", 1},  {"FAC", 1},
    {"FLOOR", 1},  {"GAMMA", 1}, {"GAMMAI", 1},  {"GAMMALN", 1}, {"HAV", 1},    {"INT", 1},   {"J0", 1},
    {"J1", 1},     {"JN", 2},    {"LN", 1},      {"LOG", 1},     {"LOG10", 1},  {"LOG2", 1},  {"MAX", 2},
    {"MIN", 2},    {"MOD", 2},   {"NORMAL", 1},  {"NPD", 3},     {"PAREA", 1},  {"PRINTF", -1}, {"PTOC", 1},
    {"PTORX", 2},  {"PTORY", 2}, {"PULSE", 3},   {"RAD", 1},     {"RANDOM", 0}, {"RETURN", -1}, {"ROUND", 1},
    {"RTOPA", 2},  {"RTOPD", 2}, {"SEC", 1},     {"SEL", 4},     {"SIN", 1},    {"SINH", 1},  {"SQRT", 1},
    {"STEP", 2},   {"T", 2},     {"TAN", 1},     {"TANH", 1},    {"Y0", 1},     {"Y1", 1},    {"YN", 2},
};

TEST_F(BuiltinTable, EveryNameOfTheLanguageWithItsArity) {
  std::set<const BuiltinFunction*> rows;
  for (const Name& n : names) {
    const BuiltinFunction* row = find_builtin(n.name);
    ASSERT_NE(row, nullptr) << n.name;
    EXPECT_EQ(row->arity, n.arity < 0 ? ANY_ARITY : n.arity) << n.name;
    const bool varying = std::string(n.name) == "RANDOM" || n.arity < 0;
    EXPECT_EQ(row->varying, varying) << n.name;
    EXPECT_EQ(row->strings, n.arity < 0) << n.name;
    rows.insert(row);
  }
  // 63 names, four of them a second name of another function.
  EXPECT_EQ(std::size(names), 63u);
  EXPECT_EQ(rows.size(), 59u);
  const char* const same[][2] = {{"ABS", "FABS"}, {"LN", "LOG"}, {"FLOOR", "INT"}, {"CHEBY", "T"}};
  for (const auto& pair : same) EXPECT_EQ(find_builtin(pair[0]), find_builtin(pair[1])) << pair[1];
  // The parser looks up the upper-case name; nothing else is a function.
  EXPECT_EQ(find_builtin("sin"), nullptr);
  EXPECT_EQ(find_builtin("SINE"), nullptr);
  EXPECT_EQ(find_builtin(""), nullptr);
}

TEST_F(BuiltinTable, OneRowPerCode) {
  const auto rows = builtin_functions();
  ASSERT_EQ(rows.size(), 59u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_NE(rows[i], nullptr) << "code " << i + 1;
    EXPECT_EQ(rows[i]->code, i + 1) << rows[i]->name;
    EXPECT_EQ(builtin_of_code(static_cast<std::uint8_t>(i + 1)), rows[i]);
    EXPECT_EQ(find_builtin(rows[i]->name), rows[i]);
  }
  for (int code : {0, 60, 255}) EXPECT_EQ(builtin_of_code(static_cast<std::uint8_t>(code)), nullptr) << code;
}

TEST_F(BuiltinTable, RulesOfEachRow) {
  for (const BuiltinFunction* row : builtin_functions()) {
    const std::string name = row->name;
    // PRINTF and RETURN are the interpreter's own; the varying functions are never folded.
    EXPECT_EQ(row->run == nullptr, name == "PRINTF" || name == "RETURN") << name;
    EXPECT_EQ(row->fold == nullptr, row->varying) << name;
  }
}

bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Where the run's checks pass and the fold gives a number, both give the
// same value to the last bit: the formulas are one.  Every argument of the
// grid is far from the places where they differ on purpose.
TEST_F(BuiltinTable, AFoldedCallGivesWhatTheRunGives) {
  const double grid[] = {-200, -3, -1, -0.5, 0, 0.3, 0.5, 1, 2, 2.5, 3, 30, 90, 180, 600, NaN};
  int compared = 0;
  for (bool degrees : {true, false}) {
    runSettings.angleDegrees = degrees;
    for (const BuiltinFunction* row : builtin_functions()) {
      if (row->run == nullptr || row->fold == nullptr) continue;
      for (double a : grid) {
        for (double b : {-1.0, 0.5, 2.0}) {
          const double c = 3, d = -4;
          const FunctionReport saved = set_function_report(nullptr);
          const FunctionResult run = row->run(a, b, c, d);
          const FoldResult fold = row->fold(a, b, c, d);
          set_function_report(saved);
          if (run.failure != nullptr || fold.outcome != FoldOutcome::number) continue;
          EXPECT_TRUE(same_value(run.value, fold.value))
              << row->name << "(" << a << ", " << b << ") degrees " << degrees << ": run " << run.value
              << ", fold " << fold.value;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 2000);
}

struct Difference {
  const char* call;
  const char* name;
  double a, b;
  const char* runMessage;  // null: the run gives runValue
  double runValue;
  FoldOutcome fold;
  const char* foldMessage;  // for error and errorToZero
  double foldValue;         // for number
  double tolerance;         // relative, for both values; 0: exact
};

const Difference differences[] = {
    // No compile-time check for ACOS and EXP.
    {"ACOS(2)", "ACOS", 2, 0, "ACOS argument not in range -1 to 1", 0, FoldOutcome::number, nullptr, NaN, 0},
    {"EXP(800)", "EXP", 800, 0, "Argument to exp function is too large", 0, FoldOutcome::number, nullptr, INF, 0},
    // Below -700 the run gives 0, the fold e^a (about 1.9e-313, a denormal).
    {"EXP(-720)", "EXP", -720, 0, nullptr, 0, FoldOutcome::number, nullptr, std::exp(-720.0), 0},
    // FAC: the run allows -5 to 169, the compiler -4 to 170.
    {"FAC(-4.5)", "FAC", -4.5, 0, nullptr, 16 * std::sqrt(std::numbers::pi) / 105, FoldOutcome::error,
     "Invalid argument to factorial function", 0, 5e-8},
    {"FAC(-3)", "FAC", -3, 0, "Factorial function is infinite", 0, FoldOutcome::error,
     "Invalid argument to inverse gamma function", 0, 0},
    {"GAMMA(0)", "GAMMA", 0, 0, "Gamma function is infinite", 0, FoldOutcome::error,
     "Gamma function argument out of range", 0, 0},
    {"GAMMAI(200)", "GAMMAI", 200, 0, "Gammai function argument out of range", 0, FoldOutcome::error,
     "Gamma function argument out of range", 0, 0},
    {"Y0(0)", "Y0", 0, 0, "Argument to Y0 function is negative or zero", 0, FoldOutcome::errorToZero,
     "Argument to Bessel function is negative or zero", 0, 0},
    {"YN(2, -1)", "YN", 2, -1, "Argument to YN function is negative or zero", 0, FoldOutcome::errorToZero,
     "Argument to Bessel function is negative or zero", 0, 0},
    // An order out of range is left for the run to report.
    {"JN(1e6, 1)", "JN", 1e6, 1, "Function argument out of range", 0, FoldOutcome::keep, nullptr, 0, 0},
    // The run's order -1.99999 truncates to -1, the fold's -2 likewise negative.
    {"CHEBY(-2, 0.5)", "CHEBY", -2, 0.5, "Arg 1 (order) negative for Chebyshev function", 0, FoldOutcome::keep,
     nullptr, 0, 0},
    // The run adds 0.00001 to the order before truncating it: T3 against T2.
    {"CHEBY(2.9999999, 0.5)", "CHEBY", 2.9999999, 0.5, nullptr, -1, FoldOutcome::number, nullptr, -0.5, 1e-15},
    {"LN(0)", "LN", 0, 0, "attempt to take log of zero or negative", 0, FoldOutcome::error,
     "Attempt to take log of negative or zero value", 0, 0},
    {"LOG2(-1)", "LOG2", -1, 0, "attempt to take log2 of zero or negative", 0, FoldOutcome::error,
     "Attempt to take log of negative or zero number", 0, 0},
};

bool near(double value, double expected, double tolerance) {
  if (std::isnan(expected)) return std::isnan(value);
  if (tolerance == 0) return value == expected;
  return std::fabs(value - expected) <= tolerance * std::fabs(expected);
}

TEST_F(BuiltinTable, RunAndFoldDifferOnPurpose) {
  for (const Difference& d : differences) {
    const BuiltinFunction* row = find_builtin(d.name);
    ASSERT_NE(row, nullptr) << d.call;
    const FunctionResult run = row->run(d.a, d.b, 0, 0);
    if (d.runMessage != nullptr) {
      EXPECT_STREQ(run.failure, d.runMessage) << d.call;
    } else {
      EXPECT_EQ(run.failure, nullptr) << d.call;
      EXPECT_TRUE(near(run.value, d.runValue, d.tolerance)) << d.call << ": " << run.value;
    }
    const FoldResult fold = row->fold(d.a, d.b, 0, 0);
    EXPECT_EQ(fold.outcome, d.fold) << d.call;
    if (d.fold == FoldOutcome::number) {
      EXPECT_TRUE(near(fold.value, d.foldValue, d.tolerance)) << d.call << ": " << fold.value;
    }
    if (d.fold == FoldOutcome::error || d.fold == FoldOutcome::errorToZero) {
      EXPECT_STREQ(fold.message, d.foldMessage) << d.call;
    }
  }
  EXPECT_GT(std::exp(-720.0), 0);  // the fold's EXP(-720) is not the run's 0
}

std::string* reportSink = nullptr;
void capture_report(const std::string& message) { *reportSink += message; }

// The special functions report a failure inside them through the installed
// report, whether the call comes from the run or from the fold.
TEST_F(BuiltinTable, SpecialFunctionsReportThroughTheInstalledReport) {
  std::string reported;
  reportSink = &reported;
  const FunctionReport saved = set_function_report(capture_report);
  EXPECT_NE(saved, nullptr);  // the interpreter's, installed from the start

  EXPECT_EQ(gamma_p(-1, 1), 0);
  EXPECT_EQ(reported, "Invalid argument to gammp\n");

  reported.clear();
  const BuiltinFunction* eic1 = find_builtin("EIC1");
  const FunctionResult run = eic1->run(90, 0, 0, 0);
  EXPECT_EQ(run.failure, nullptr);
  EXPECT_EQ(run.value, 0);
  const FoldResult fold = eic1->fold(90, 0, 0, 0);
  EXPECT_EQ(fold.outcome, FoldOutcome::number);
  EXPECT_EQ(fold.value, 0);
  EXPECT_EQ(reported, "Error: Invalid argument to EIC1 function\nError: Invalid argument to EIC1 function\n");

  EXPECT_EQ(set_function_report(saved), capture_report);
  reportSink = nullptr;
}

}  // namespace
