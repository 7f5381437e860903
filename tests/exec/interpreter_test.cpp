// interpreter_test.cpp - runs of compiled model programs: the model and
// observed values, control flow, RETURN and STOP, the interpreter's own
// messages, values kept between runs, and variable_values_at.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "exec/flat_code.h"
#include "exec/interpreter.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "platform/number_format.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"

namespace {

const char* const regression =
    "VARIABLES x, y;\nPARAMETERS a = 0.5, b = 2;\nDOUBLE w;\nw = x * 10;\nFUNCTION y = a + b * x;\nDATA;\n1 2\n3 5\n4 9\n";
const std::string notExecuted = "\n--> Error: FUNCTION statement was not executed.\n";

std::string counting_program(int statements) {
  std::string text = "PARAMETERS p;\nDOUBLE k;\n";
  for (int i = 0; i < statements; ++i) text += "k = k + 1;\n";
  return text + "FUNCTION p + k;\n";
}

struct RunCase {
  const char* name;
  std::string program;
  int observation;
  std::vector<double> values;  // given input values; none: the observation's row
  bool ok;
  double model;
  double observed;
  std::map<std::string, double> variables;  // values after the run
  std::string screen;
};

// An unwritable listing is a counted error: the analysis compiles but
// nothing is computed, so the model runs here on what the compiler left.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

bool compile(const std::string& program) {
  RunOutput out = run_analysis(program, {}, compileOnly);
  if (runState.program == nullptr) {
    ADD_FAILURE() << "did not compile:\n" << out.screen;
    return false;
  }
  return true;
}

struct Outcome {
  bool ok = false;
  double model = -99;
  double observed = -99;
  std::string screen;
};

Outcome run_once(int observation, const std::vector<double>& values = {}) {
  Outcome o;
  set_screen_capture(&o.screen);
  o.ok = run_model(observation, values.empty() ? nullptr : values.data(), &o.model, &o.observed);
  set_screen_capture(nullptr);
  return o;
}

double value_of(const std::string& name) {
  Symbol* symbol = find_symbol(name);
  return symbol != nullptr ? symbol->value : NAN;
}

const RunCase cases[] = {
    {"observation_row", regression, 1, {}, true, 6.5, 5,
     {{"x", 3}, {"Predicted", 6.5}, {"Residual", -1.5}, {"Obs", 2}, {"w", 30}}, ""},
    {"given_values", regression, 7, {10, 20}, true, 20.5, 20, {{"x", 10}, {"y", 20}, {"Obs", 8}}, ""},
    {"no_dependent_variable", "PARAMETERS p = 3;\nDOUBLE w;\nw = 2;\nFUNCTION p * w;\n", 0, {}, true, 6, 0,
     {{"Predicted", 6}, {"Residual", 6}}, ""},
    {"model_in_branch_not_taken", "PARAMETERS p;\nIF (Obs > 1) FUNCTION p;\n", 0, {}, false, 0, 0, {}, notExecuted},
    {"model_in_branch_taken", "PARAMETERS p;\nIF (Obs > 1) FUNCTION p;\n", 1, {}, true, 1, 0, {}, ""},
    {"stop_before_model", "PARAMETERS p;\nSTOP;\nFUNCTION p;\n", 0, {}, false, 0, 0, {}, notExecuted},
    {"statements_after_model_run", "PARAMETERS p = 2;\nDOUBLE w;\nFUNCTION p;\nw = 5;\n", 0, {}, true, 2, 0,
     {{"w", 5}}, ""},
    {"last_model_wins", "PARAMETERS p = 2;\nFUNCTION p;\nFUNCTION p + 1;\n", 0, {}, true, 3, 0,
     {{"Predicted", 3}}, ""},
    {"return_ends_the_run", "PARAMETERS p = 2;\nDOUBLE w, u, t;\nFUNCTION p;\nw = 5; u = 7;\nRETURN(w, u);\nt = 1;\n", 0,
     {}, true, 5, 7, {{"t", 0}, {"Predicted", 2}, {"Residual", 2}}, ""},
    {"return_one_value", "PARAMETERS p = 2;\nDOUBLE w;\nFUNCTION p;\nw = 5;\nRETURN(w);\n", 0, {}, true, 5, 0, {}, ""},
    {"return_before_model", "PARAMETERS p;\nDOUBLE w;\nw = 5;\nRETURN(w, 7);\nFUNCTION p;\n", 0, {}, false, 5, 7,
     {{"Predicted", 0}}, notExecuted},
    {"loops",
     "PARAMETERS p;\nDOUBLE i, j, k, s;\n"
     "WHILE (i < 5) { i++; IF (i == 2) CONTINUE; IF (i == 4) BREAK; k += i; }\n"
     "DO { j++; } WHILE (j < 3)\n"
     "FOR (s = 0, i = 0; i < 4; i++) s += i;\n"
     "FUNCTION p;\n",
     0, {}, true, 1, 0, {{"k", 4}, {"j", 3}, {"s", 6}, {"i", 4}}, ""},
    {"else_branch", "PARAMETERS p;\nDOUBLE w;\nIF (Obs == 2) w = 1; ELSE w = 2;\nFUNCTION p + w;\n", 0, {}, true, 3, 0,
     {{"w", 2}}, ""},
    {"nan_condition_counts_as_true", "PARAMETERS p;\nDOUBLE w, z;\nz = 1e308 * 10; z = z - z;\nIF (z) w = 1;\nFUNCTION p;\n",
     0, {}, true, 1, 0, {{"w", 1}}, ""},
    // 60 statements of two instructions each go on in a second code block.
    {"code_in_two_blocks", counting_program(60), 0, {}, true, 61, 0, {{"k", 60}}, ""},
};

class Runs : public ::testing::TestWithParam<RunCase> {};

TEST_P(Runs, ModelAndObservedValues) {
  const RunCase& c = GetParam();
  ASSERT_TRUE(compile(c.program));
  Outcome o = run_once(c.observation, c.values);
  EXPECT_EQ(o.ok, c.ok);
  EXPECT_EQ(o.model, c.model);
  EXPECT_EQ(o.observed, c.observed);
  for (const auto& [name, value] : c.variables) EXPECT_EQ(value_of(name), value) << name;
  EXPECT_EQ(o.screen, c.screen);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, Runs, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Interpreter, ValuesAndOutputsCarryOverBetweenRuns) {
  ASSERT_TRUE(compile("PARAMETERS p;\nDOUBLE k, z;\nk++;\nIF (Obs == 1) z = k / z;\nFUNCTION p + k;\n"));
  // Observation 0 fails before the model runs: nothing was stored yet.
  Outcome first = run_once(0);
  EXPECT_FALSE(first.ok);
  EXPECT_EQ(first.model, 0);
  EXPECT_NE(first.screen.find("--> Error: Attempted division by zero\n"), std::string::npos);
  EXPECT_EQ(first.screen.find("FUNCTION statement"), std::string::npos);
  // The error flag is cleared for the next run, and k goes on from its 1.
  Outcome second = run_once(1);
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(second.model, 3);
  // A failed run fills the outputs with what the last good run stored.
  Outcome third = run_once(0);
  EXPECT_FALSE(third.ok);
  EXPECT_EQ(third.model, 3);
  EXPECT_EQ(value_of("k"), 3);
}

TEST(Interpreter, VariableValuesAt) {
  ASSERT_TRUE(compile(regression));
  const Symbol* x = find_symbol("x");
  const Symbol* y = find_symbol("y");
  const Symbol* w = find_symbol("w");
  double first = 0, second = 0;
  // Two input variables come from the table without a run: w keeps its value.
  find_symbol("w")->value = -1;
  variable_values_at(y, x, 1, first, second);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(w->value, -1);
  variable_values_at(x, w, 1, first, second);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 30);
  EXPECT_EQ(variable_values_at(w, 0), 10);
  EXPECT_EQ(variable_values_at(y, 0), 2);
}

// Each run-time error is reported at the line of the statement being
// executed, also after jumps: a loop's increment and condition report at
// the line they were written on, a branch at its own line.
TEST(Interpreter, RunTimeErrorsReportTheLineBeingExecuted) {
  struct LineCase {
    const char* name;
    std::string program;
    int line;
  };
  const std::string head = "PARAMETERS p;\nDOUBLE i, w, z;\n";  // lines 1 and 2; z is 0
  const LineCase cases[] = {
      {"else_branch", head + "IF (Obs == 5)\n  w = 1;\nELSE\n  w = 1 / z;\nFUNCTION p;\n", 6},
      {"after_a_branch_not_taken", head + "IF (Obs == 5) w = 1;\nw = LN(z);\nFUNCTION p;\n", 4},
      {"for_increment", head + "FOR (i = 0;\n     i < 3;\n     i = i + 1 / z)\n  w = 2;\nFUNCTION p;\n", 3},
      {"while_condition", head + "WHILE (1 / z\n       < 1) BREAK;\nFUNCTION p;\n", 3},
      {"do_condition", head + "DO {\n  w = w + 1;\n} WHILE (w < 2 +\n         LN(z))\nFUNCTION p;\n", 5},
      {"model_statement", head + "FUNCTION p +\n  SQRT(-1 - z);\n", 3},
      {"second_code_block", counting_program(60) + "k = k / 0;\n", 64},
  };
  for (const LineCase& c : cases) {
    ASSERT_TRUE(compile(c.program)) << c.name;
    Outcome o = run_once(0);
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_NE(o.screen.find(format_text("--> Error occurred while executing line %d\n", c.line)), std::string::npos)
        << c.name << "\n" << o.screen;
  }
}

TEST(Interpreter, InvalidOpcodeEndsTheRunAtOnce) {
  ASSERT_TRUE(compile("PARAMETERS p;\nFUNCTION p;\n"));
  // Slot 0 is the statement's OP_LINE; an opcode the compiler never writes replaces it.
  codeState.blocks[0][0].opcode = static_cast<Opcode>(99);
  build_flat_program(code_start());  // as the compiler does after a clean compile
  Outcome o = run_once(0);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.model, -99);  // the output places are not filled
  EXPECT_EQ(o.screen, "\n--> Error: Invalid opcode in generated code: 99\n");
}

TEST(Interpreter, GeneratorStartsAfreshWithEachAnalysis) {
  // The fit runs the model many times; the last value drawn is the same in
  // a second analysis only when the generator starts again from its seed.
  const std::string program = "PARAMETERS p;\nDOUBLE u;\nu = RANDOM();\nFUNCTION p + u;\n";
  run_analysis(program);
  const double first = value_of("u");
  run_analysis(program);
  EXPECT_EQ(value_of("u"), first);
  ASSERT_TRUE(compile(program));
  run_once(0);
  EXPECT_EQ(value_of("u"), 16838 * 3.051850947599719e-05);  // the first value from seed 1
  run_once(0);
  EXPECT_EQ(value_of("u"), 5758 * 3.051850947599719e-05);
}

}  // namespace
