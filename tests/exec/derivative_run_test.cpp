// derivative_run_test.cpp - runs with derivatives: every operator and
// assignment form, loops, branches, arrays and values kept between runs,
// checked against derivatives worked out by hand for each program.
#include "exec/derivative_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "functions/builtin_table.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"

namespace {

// An unwritable listing is a counted error: the analysis compiles but
// nothing is computed, so the parameters keep their starting values.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

const char* const kData = "DATA;\n0.5 1\n1 2\n1.5 2.5\n2 3\n2.5 3.5\n";

bool compile(const std::string& program) {
  RunOutput out = run_analysis("VARIABLES x, y;\n" + program + kData, {}, compileOnly);
  if (runState.program == nullptr) {
    ADD_FAILURE() << "did not compile:\n" << out.screen;
    return false;
  }
  return true;
}

// The model value and its derivatives in the parameters, from the closed
// form: x, the parameters' values, and the observation (from 0).
struct Closed {
  double value;
  std::vector<double> derivatives;
};
using ClosedForm = std::function<Closed(double x, const std::vector<double>& b, int observation)>;

struct ProgramCase {
  const char* name;
  std::string program;  // the parameters' declaration and the model program
  ClosedForm closed;
};

double relative_error(double value, double expected) {
  return std::fabs(value - expected) / std::fmax(1.0, std::fabs(expected));
}

const ProgramCase programs[] = {
    {"arithmetic",
     "PARAMETERS a = 1.5, b = 0.75;\nFUNCTION y = a * b * x + a / (b + x) - b ^ 3 + (a - 2 * b) ^ 2 + -a * x;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1];
       return Closed{a * b * x + a / (b + x) - b * b * b + (a - 2 * b) * (a - 2 * b) - a * x,
                     {b * x + 1 / (b + x) + 2 * (a - 2 * b) - x,
                      a * x - a / ((b + x) * (b + x)) - 3 * b * b - 4 * (a - 2 * b)}};
     }},
    // (x - 0.5) ^ 0.5 and (x - 0.5) ^ b at x = 0.5, and (a - 5) ^ 4 with a
    // base below 0: the terms of an operand without derivatives add 0.
    {"powers",
     "PARAMETERS a = 1.5, b = 0.75;\nFUNCTION y = a ^ b * x + x ^ a + (a - 5) ^ 4 + (x - 0.5) ^ b + a * (x - 0.5) ^ 0.5;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1], u = x - 0.5;
       const double ub = u > 0 ? std::pow(u, b) : 0;
       return Closed{std::pow(a, b) * x + std::pow(x, a) + std::pow(a - 5, 4) + ub + a * std::sqrt(u),
                     {b * std::pow(a, b - 1) * x + std::pow(x, a) * std::log(x) + 4 * std::pow(a - 5, 3) + std::sqrt(u),
                      std::pow(a, b) * std::log(a) * x + (u > 0 ? ub * std::log(u) : 0)}};
     }},
    // The same with one parameter, whose run tests its values before its
    // partials: at x = 0.5 the partial of (x - 0.5) ^ 0.5 is infinite, its
    // term 0.
    {"one_parameter_powers",
     "PARAMETERS a = 1.5;\nFUNCTION y = a * x + (x - 0.5) ^ 0.5 + (x - 0.5) ^ a;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], u = x - 0.5;
       const double ua = std::pow(u, a);
       return Closed{a * x + std::sqrt(u) + ua, {x + (u > 0 ? ua * std::log(u) : 0)}};
     }},
    {"modulo",
     "PARAMETERS a = 1.3, b = 0.7;\nFUNCTION y = (a * x) % 1 + a % b;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1];
       return Closed{std::fmod(a * x, 1) + std::fmod(a, b), {x + 1, -std::trunc(a / b)}};
     }},
    {"loops",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE s, i, k;\ns = 0; k = 0;\n"
     "FOR (i = 1; i <= 3; i++) s += a ^ i * x;\n"
     "WHILE (1) { k++; s *= b; IF (k >= 2) BREAK; }\n"
     "DO { s = s - a; k--; } WHILE (k > 0)\n"
     "FUNCTION y = s;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1], sum = a + a * a + a * a * a;
       return Closed{sum * x * b * b - 2 * a, {(1 + 2 * a + 3 * a * a) * x * b * b - 2, 2 * b * sum * x}};
     }},
    {"arrays",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE v[3], m[2, 2];\n"
     "v[0] = a; v[1] = v[0] * b; v[2] = v[1]; v[2] *= x;\n"
     "m[1, 0] = v[2] + b; m[0, 1] = m[1, 0] * a; m[0, 1] -= v[0];\n"
     "FUNCTION y = m[0, 1] + v[1];\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1];
       return Closed{a * a * b * x + a * b - a + a * b, {2 * a * b * x + 2 * b - 1, a * a * x + 2 * a}};
     }},
    // Elements and work variables keep their derivatives from one run to
    // the next, as they keep their values: after observation i, acc[1]
    // holds a (x_0 + ... + x_i) and s holds (i + 1) a.
    {"values_kept_between_runs",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE acc[2], s;\nacc[1] += a * x; s += a;\nFUNCTION y = acc[1] * b + s;\n",
     [](double, const std::vector<double>& p, int i) {
       const double a = p[0], b = p[1];
       const double sum = 0.5 * (i + 1) + 0.25 * i * (i + 1);  // x_j = 0.5 + 0.5 j
       return Closed{a * sum * b + (i + 1) * a, {sum * b + (i + 1), a * sum}};
     }},
    {"if_chain_and_conditional",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE w;\n"
     "IF (x < 1) w = a; ELSE IF (x < 2) w = a * b; ELSE w = b ^ 2;\n"
     "FUNCTION y = w + (x > 1.2 ? a * x : b * x);\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1];
       Closed c = x < 1 ? Closed{a, {1, 0}} : x < 2 ? Closed{a * b, {b, a}} : Closed{b * b, {0, 2 * b}};
       if (x > 1.2) {
         c.value += a * x;
         c.derivatives[0] += x;
       } else {
         c.value += b * x;
         c.derivatives[1] += x;
       }
       return c;
     }},
    {"compound_assignments",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE w, z;\n"
     "w = a; w += b; w *= a; w -= x; w /= b; z = w++; ++w; w--; --w; w++;\n"
     "FUNCTION y = w + z;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1], w = ((a + b) * a - x) / b;
       return Closed{2 * w + 1, {2 * (2 * a + b) / b, 2 * (a / b - ((a + b) * a - x) / (b * b))}};
     }},
    // Comparisons, logical operators and PRINTF have no derivatives.
    {"comparisons_and_logic",
     "PARAMETERS a = 1.5, b = 0.75;\n"
     "FUNCTION y = a + (a > b) + (a && b) + !a + (a == b) + (a <= b || x) + b * (a != b) * PRINTF(\"\");\n",
     [](double, const std::vector<double>& p, int) { return Closed{p[0] + 3 + p[1], {1, 1}}; }},
    {"exponentials",
     "PARAMETERS a = 1.5, b = 0.75;\nFUNCTION y = a * EXP(-b * x) + EXP(a);\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1], e = std::exp(-b * x);
       return Closed{a * e + std::exp(a), {e + std::exp(a), -a * x * e}};
     }},
    // An assignment's own value, read by the expression around it.
    {"assignment_values_read",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE t, u;\nu = 2 * (t = a * x);\nFUNCTION y = u + t * b;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1];
       return Closed{2 * a * x + a * x * b, {2 * x + x * b, a * x}};
     }},
    // A value reaches a step before it in the program: in the loop's next
    // pass, in the next observation's run (a work variable and an element
    // kept from the run before), so the layout must follow it round.
    {"values_that_come_round_again",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE t, s, i, prev, cur, w, v[2];\n"
     "t = 2; s = 0;\nFOR (i = 1; i <= 3; i++) { s += t * x; t = a * b; }\n"
     "cur = prev * x + 1; prev = a;\nw = v[1] * b; v[1] = a;\n"
     "FUNCTION y = s + cur + w;\n",
     [](double x, const std::vector<double>& p, int i) {
       const double a = p[0], b = p[1];
       const double before = i > 0 ? 1 : 0;  // prev and v[1] hold a from the second observation on
       return Closed{(2 + 2 * a * b) * x + before * a * x + 1 + before * a * b,
                     {2 * b * x + before * (x + b), 2 * a * x + before * a}};
     }},
    // A number stored over a value that depended on the parameters leaves
    // derivatives 0 behind it, in a scalar and in an element.
    {"a_number_stored_over_a_parameter",
     "PARAMETERS a = 1.5, b = 0.75;\nDOUBLE t, u, v[2];\n"
     "t = a; u = t * x; t = 3;\nv[0] = a * b; u += v[0]; v[0] = 2;\n"
     "FUNCTION y = u + t * b + v[0] * a;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1];
       return Closed{a * x + a * b + 3 * b + 2 * a, {x + b + 2, a + 3}};
     }},
    {"three_parameters",
     "PARAMETERS a = 1.5, b = 0.75, c = -2;\nDOUBLE t;\nt = c * x;\nFUNCTION y = a + b * t + t * t;\n",
     [](double x, const std::vector<double>& p, int) {
       const double a = p[0], b = p[1], c = p[2], t = c * x;
       return Closed{a + b * t + t * t, {1, t, b * x + 2 * t * x}};
     }},
};

class Derivatives : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Derivatives, MatchTheClosedForm) {
  const ProgramCase& c = GetParam();
  ASSERT_TRUE(compile(c.program));
  const int p = symbolTable.parameterCount;
  std::vector<double> b;
  for (int k = 0; k < p; ++k) b.push_back(symbolTable.parameters[k]->value);
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  reset_work_values();
  reset_work_derivatives();
  for (int i = 0; i < observationTable.count; ++i) {
    const double x = observationTable.values[2 * static_cast<std::size_t>(i)];
    double model = 0, observed = 0;
    std::vector<double> g(p, -99), o(p, -99);
    ASSERT_TRUE(run_model_with_derivatives(i, &model, &observed, g.data(), o.data())) << "observation " << i;
    const Closed expected = c.closed(x, b, i);
    EXPECT_LT(relative_error(model, expected.value), 1e-14) << "observation " << i;
    EXPECT_EQ(observed, observationTable.values[2 * static_cast<std::size_t>(i) + 1]);
    for (int k = 0; k < p; ++k) {
      EXPECT_LT(relative_error(g[k], expected.derivatives[k]), 1e-13) << "observation " << i << ", parameter " << k
                                                                        << ": " << g[k];
      EXPECT_EQ(o[k], 0) << "the observed value does not depend on the parameters";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DerivativeRun, Derivatives, ::testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

// The run with derivatives leaves every value as the plain run does, to the
// last bit, whatever the program does between runs.
TEST(DerivativeRun, ValuesAreThoseOfThePlainRun) {
  for (const ProgramCase& c : programs) {
    ASSERT_TRUE(compile(c.program)) << c.name;
    std::vector<double> plain, withDerivatives;
    std::vector<double> g(static_cast<std::size_t>(symbolTable.parameterCount));
    for (int i = 0; i < observationTable.count; ++i) {
      double model = 0;
      run_model(i, nullptr, &model, nullptr);
      plain.push_back(model);
    }
    ASSERT_TRUE(compile(c.program)) << c.name;
    prepare_derivative_runs();
    seed_parameter_derivatives(nullptr);
    for (int i = 0; i < observationTable.count; ++i) {
      double model = 0;
      run_model_with_derivatives(i, &model, nullptr, g.data(), nullptr);
      withDerivatives.push_back(model);
    }
    EXPECT_EQ(plain, withDerivatives) << c.name;
  }
}

TEST(DerivativeRun, ReturnStoresTheDerivativesOfBothValues) {
  ASSERT_TRUE(compile("PARAMETERS a = 1.5, b = 0.75;\nFUNCTION y = 0;\nRETURN(a * x, b * b * x);\n"));
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  double model = 0, observed = 0, g[2], o[2];
  ASSERT_TRUE(run_model_with_derivatives(2, &model, &observed, g, o));
  EXPECT_EQ(model, 1.5 * 1.5);
  EXPECT_EQ(observed, 0.75 * 0.75 * 1.5);
  EXPECT_EQ(g[0], 1.5);
  EXPECT_EQ(g[1], 0);
  EXPECT_EQ(o[0], 0);
  EXPECT_EQ(o[1], 2 * 0.75 * 1.5);
}

// A dependent variable the program computes (a work variable) gives the
// observed value the derivatives of what was stored into it.
TEST(DerivativeRun, AnObservedValueTheProgramSetsHasDerivatives) {
  ASSERT_TRUE(compile("PARAMETERS a = 1.5, b = 0.75;\nDOUBLE w;\nw = y * a;\nFUNCTION w = b * x;\n"));
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  for (int i = 0; i < observationTable.count; ++i) {
    const double x = observationTable.values[2 * static_cast<std::size_t>(i)];
    const double data = observationTable.values[2 * static_cast<std::size_t>(i) + 1];
    double model = 0, observed = 0, g[2], o[2];
    ASSERT_TRUE(run_model_with_derivatives(i, &model, &observed, g, o));
    EXPECT_EQ(observed, data * 1.5);
    EXPECT_EQ(o[0], data);
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[1], x);
  }
}

// A derivative that is 0 keeps the sign the chain rule's arithmetic gives
// it: d(-b * x)/db with b held is (-x) 0 + (-b) 0, and both products are -0
// for x, b > 0, so the sum is -0.
TEST(DerivativeRun, AZeroDerivativeKeepsItsSign) {
  ASSERT_TRUE(compile("PARAMETERS b = 0.75;\nFUNCTION y = -b * x;\n"));
  prepare_derivative_runs();
  const bool held[1] = {true};
  seed_parameter_derivatives(held);
  double g[1] = {1};
  ASSERT_TRUE(run_model_with_derivatives(0, nullptr, nullptr, g, nullptr));
  EXPECT_EQ(g[0], 0);
  EXPECT_TRUE(std::signbit(g[0]));
}

TEST(DerivativeRun, AHeldParameterHasNoDerivatives) {
  ASSERT_TRUE(compile("PARAMETERS a = 1.5, b = 0.75;\nFUNCTION y = a * b * x;\n"));
  prepare_derivative_runs();
  const bool held[2] = {false, true};
  seed_parameter_derivatives(held);
  double g[2];
  ASSERT_TRUE(run_model_with_derivatives(0, nullptr, nullptr, g, nullptr));
  EXPECT_EQ(g[0], 0.75 * 0.5);
  EXPECT_EQ(g[1], 0);
}

// u ^ 0.5 at u = 0 where u depends on a parameter: the value is finite, its
// derivative is not.
TEST(DerivativeRun, AnInfiniteSlopeIsNotHidden) {
  ASSERT_TRUE(compile("PARAMETERS a = 2, b = 0.75;\nFUNCTION y = a * (b - 0.75) ^ 0.5;\n"));
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  double model = -1, g[2];
  ASSERT_TRUE(run_model_with_derivatives(0, &model, nullptr, g, nullptr));
  EXPECT_EQ(model, 0);
  EXPECT_EQ(g[0], 0);
  EXPECT_FALSE(std::isfinite(g[1]));
}

// A failed operation reports as in the plain run and the run fails.
TEST(DerivativeRun, RunTimeErrorsFailTheRun) {
  ASSERT_TRUE(compile("PARAMETERS a = 1.5, b = 0.75;\nDOUBLE v[2];\nFUNCTION y = a / (x - 1) + v[x];\n"));
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  double g[2];
  std::string screen;
  set_screen_capture(&screen);
  EXPECT_TRUE(run_model_with_derivatives(0, nullptr, nullptr, g, nullptr));
  EXPECT_FALSE(run_model_with_derivatives(1, nullptr, nullptr, g, nullptr));
  EXPECT_FALSE(run_model_with_derivatives(3, nullptr, nullptr, g, nullptr));
  set_screen_capture(nullptr);
  EXPECT_EQ(count_of(screen, "--> Error: Attempted division by zero\n"), 1);
  EXPECT_EQ(count_of(screen, "--> Error: Subscript value of 2 is invalid for v\n"), 1);
}

// RETURN() (the one call whose arguments are counted as the program runs)
// fails the run with the plain run's message, and its derivatives read no
// argument that is not there.
TEST(DerivativeRun, AReturnWithoutArgumentsFailsAsInThePlainRun) {
  for (const char* program : {"RETURN();\nFUNCTION y = a * x;\n", "FUNCTION y = a * x;\nRETURN();\n"}) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(compile(std::string("PARAMETERS a = 1.5;\n") + program));
    prepare_derivative_runs();
    seed_parameter_derivatives(nullptr);
    std::string plain, withDerivatives;
    set_screen_capture(&plain);
    const bool plainRan = run_model(0, nullptr, nullptr, nullptr);
    set_screen_capture(&withDerivatives);
    double g[1];
    const bool ran = run_model_with_derivatives(0, nullptr, nullptr, g, nullptr);
    set_screen_capture(nullptr);
    EXPECT_FALSE(plainRan);
    EXPECT_FALSE(ran);
    EXPECT_NE(plain.find("--> Error: Function has too few arguments"), std::string::npos) << plain;
    EXPECT_EQ(withDerivatives, plain);
  }
}

// A call takes the partial derivatives of the function's own rule; one
// without a rule makes the derivatives NaN where its arguments depend on
// the parameters, and has none where they do not.
TEST(DerivativeRun, CallsUseTheirFunctionsRules) {
  const BuiltinFunction* sqrtRow = builtin_of_code(FN_SQRT);
  const BuiltinFunction* lnRow = builtin_of_code(FN_LN);
  ASSERT_TRUE(compile("PARAMETERS a = 1.5, b = 0.75;\nFUNCTION y = SQRT(a * x) + LN(b) * x + SQRT(x);\n"));
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  for (int i = 0; i < observationTable.count; ++i) {
    const double x = observationTable.values[2 * static_cast<std::size_t>(i)];
    double g[2];
    ASSERT_TRUE(run_model_with_derivatives(i, nullptr, nullptr, g, nullptr));
    if (sqrtRow->derivative != nullptr) {
      EXPECT_LT(relative_error(g[0], 0.5 * x / std::sqrt(1.5 * x)), 1e-13);
    } else {
      EXPECT_TRUE(std::isnan(g[0]));
    }
    if (lnRow->derivative != nullptr) {
      EXPECT_LT(relative_error(g[1], x / 0.75), 1e-13);
    } else {
      EXPECT_TRUE(std::isnan(g[1]));
    }
  }
}

}  // namespace
