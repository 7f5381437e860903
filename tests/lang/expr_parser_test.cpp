// Expression trees: precedence, associativity, folding of operators, and
// the parser's messages at their lines.
#include <gtest/gtest.h>

#include "base/run_state.h"
#include "support/analysis_runner.h"
#include "support/case_names.h"
#include "support/code_dump.h"

namespace {

// Line 1 declares the names; the statement under test is line 2.
const char* const prelude = "DOUBLE a, b, x, y, z, k, m[3,4], v[5]; CONSTANT c = 2; PARAMETERS p;\n";
const char* const model = "\nFUNCTION p;\n";

// The tree is written operator first with its operands after it, so "a + b" reads (+ a b). A
// folded part appears as its number, and a function call keeps its name in front of the
// parentheses.
struct TreeCase {
  const char* statement;
  const char* tree;
};

// Unary minus binds tighter than ^, so -2^2 is (-2)^2 = 4, while ^ groups to the right: 2^3^2 =
// 2^9 = 512. Comparisons group to the left and yield 0 or 1: 3 > 2 > 1 becomes 1 > 1, which is 0.
// In 7 % 4 + 2 the condition is 5, not zero, so 10 is chosen. Subscripts keep their operators, as
// v[(* 2 2)] shows, and x - 4 - 3 is not regrouped into x - 7. Unary plus leaves no node.
const TreeCase trees[] = {
    {"y = a + b * x ^ 2;", "(= y (+ a (* b (^ x 2))))"},
    {"x = y = 3;", "(= x (= y 3))"},
    {"y = -x^2;", "(= y (^ (neg x) 2))"},
    {"y = 2^3^2;", "(= y 512)"},
    {"y = -2^2;", "(= y 4)"},
    {"y = 2^-1;", "(= y 0.5)"},
    {"y = x ? a : b ? k : z;", "(= y (? x a (? b k z)))"},
    {"y = c * x;", "(= y (* 2 x))"},
    {"y = pi;", "(= y 3.14159265358979)"},
    {"y = MAX(x y);", "(= y MAX(x y))"},
    {"y = MAX(x, y);", "(= y MAX(x y))"},
    {"y = m[1, 2] + v[2 * 2];", "(= y (+ m[(, 1 2)] v[(* 2 2)]))"},
    {"y = 2 * 3 + 1;", "(= y 7)"},
    {"y = x * (2 + 3);", "(= y (* x 5))"},
    {"(x)--;", "(post-- x)"},
    {"y = k++ + ++k;", "(= y (+ (post++ k) (++pre k)))"},
    {"y = !x && a || b;", "(= y (|| (&& (! x) a) b))"},
    {"y = x, z = 1;", "(, (= y x) (= z 1))"},
    {"y = 1 < 2 < 3;", "(= y 1)"},
    {"y = 3 > 2 > 1;", "(= y 0)"},
    {"y = a == b != x <= y;", "(= y (!= (== a b) (<= x y)))"},
    {"y = x + +z;", "(= y (+ x z))"},
    {"y = x - 4 - 3;", "(= y (- (- x 4) 3))"},
    {"y = 7 % 4 + 2 ? 10 : 20;", "(= y 10)"},
    {"y += 2; ", "(+= y 2)"},
    {"y = c ? 1 : 2;", "(= y 1)"},
    {"y = SIN(x + 30);", "(= y SIN((+ x 30)))"},
    {"y = RANDOM();", "(= y RANDOM())"},
    {"y = PRINTF(\"%g\", x);", "(= y PRINTF(\"%g\" x))"},
};

class Trees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(Trees, ParseToTheirTree) {
  RunOutput out = run_analysis(std::string(prelude) + GetParam().statement + model);
  // Stops here when nothing was compiled, before a tree is asked for. The declarations in the
  // prelude add no tree, so tree 0 belongs to the statement under test.
  ASSERT_NE(runState.program, nullptr) << out.screen;
  EXPECT_EQ(dump_tree(code_tree(0)), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(Expressions, Trees, ::testing::ValuesIn(trees),
                         [](const auto& info) { return case_name(info.param.statement); });

struct ErrorCase {
  const char* statement;
  const char* message;
};

// A comma is an operator between statements' expressions but not inside plain parentheses, so (x,
// y) fails at the comma. An unknown function is reported in upper case, FOO, but an unknown
// variable as it was typed. A sign may follow ^, yet not another sign or "!". Division by zero is
// reported while compiling because both operands are constants.
const ErrorCase errors[] = {
    {"y = (x, y);", "Missing right parenthesis"},
    {"y = MAX(x;", "Missing right parenthesis"},
    {"y = (x + 1;", "Missing right parenthesis"},
    {"y = MAX(x);", "Incorrect number of arguments for function"},
    {"y = ++3;", "Invalid use of ++ operator"},
    {"y = 3--;", "Invalid use of -- operator"},
    {"y = - -x;", "Syntax error"},
    {"y = !-x;", "Syntax error"},
    {"y = SIN(\"a\");", "Invalid argument to function"},
    {"y = foo(1);", "Unrecognized function name: FOO"},
    {"y = m[1];", "Array variable should have two subscripts: m"},
    {"y = m[1, 2, 3];", "Array variable should have two subscripts: m"},
    {"y = v[1, 2];", "Array variable should have only single subscript: v"},
    {"y = x[1];", "Variable is not an array: x"},
    {"y = v;", "Array variable does not have a subscript: v"},
    {"y = v[1;", "Missing right bracket for subscript"},
    {"p = 1;", "Parameters may not be assigned values"},
    {"p++;", "Parameters may not be assigned values"},
    {"y = 1 / 0;", "Division by zero"},
    {"y = 5 % 0;", "Division by zero"},
    {"y = x +;", "Syntax error"},
    {"y = x * ;", "Syntax error"},
    {"y = ;", "Invalid syntax"},
    {"y = x ? 1;", "Syntax error"},
    {"y = x ? : 1;", "Syntax error"},
    {"y = q + 1;", "Undefined variable name: q"},
    {"x + 1 = 3;", "Syntax error"},
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, ReportAtTheirLine) {
  RunOutput out = run_analysis(std::string(prelude) + GetParam().statement + model);
  std::string expected = std::string("--> Error: ") + GetParam().message + "\n--> Error occurred on line 2\n";
  EXPECT_NE(out.screen.find(expected), std::string::npos) << out.screen;
  // The error has to reach the listing as well as the screen, with the same text and line.
  EXPECT_NE(out.listing.find(expected), std::string::npos);
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
}

INSTANTIATE_TEST_SUITE_P(Expressions, Errors, ::testing::ValuesIn(errors),
                         [](const auto& info) { return case_name(info.param.statement); });

TEST(ExprParser, UndefinedNameIsReportedOnce) {
  // Uses q three times over two statements, so the single report must hold across statements and
  // not just within one expression.
  RunOutput out = run_analysis(std::string(prelude) + "y = q + q;\ny = q;" + model);
  EXPECT_EQ(count_of(out.screen, "Undefined variable name: q"), 1) << out.screen;
}

TEST(ExprParser, AssigningAnInputVariableIsRefused) {
  // Has its own source because the prelude declares no input variable.
  RunOutput out = run_analysis("VARIABLES w;\nw = 1;\nPARAMETERS p;\nFUNCTION p * w;\nDATA;\n1\n2\n");
  EXPECT_NE(out.screen.find("--> Error: Input variables may not be assigned values\n--> Error occurred on line 2\n"),
            std::string::npos)
      << out.screen;
}

TEST(ExprParser, DeclaredPiIsNeverRead) {
  // The declaration of pi is accepted, but the name still reads as the built-in constant, so pi *
  // 2 folds to a number.
  RunOutput out = run_analysis("DOUBLE pi, y;\ny = pi * 2;\nPARAMETERS p;\nFUNCTION p;\n");
  ASSERT_EQ(out.screen.find("--> Error"), std::string::npos) << out.screen;
  EXPECT_EQ(dump_tree(code_tree(0)), "(= y 6.28318530717959)");
}

struct DepthCase {
  const char* name;
  std::string statement;
  bool refused;
};

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The limits keep every walk of a tree (folding, running, releasing) within
// the stack: 256 levels of nesting and 4096 nodes on any path.
TEST(ExprParser, NestingLimits) {
  // The pairs test both sides of a limit: 256 parentheses pass and 257 do not. 4000 additions make
  // a path of about 4002 nodes, still under 4096. Additions lean to the left while powers and
  // assignments lean to the right, so long chains are tried in both directions. Calls and
  // negations count as nesting too, at 300 levels.
  const DepthCase cases[] = {
      {"parentheses_256", "y = " + repeat("(", 256) + "x" + repeat(")", 256) + ";", false},
      {"parentheses_257", "y = " + repeat("(", 257) + "x" + repeat(")", 257) + ";", true},
      {"additions_4000", "y = x" + repeat(" + x", 4000) + ";", false},
      {"additions_100000", "y = x" + repeat("+x", 100000) + ";", true},
      {"powers_100000", "y = x" + repeat("^x", 100000) + ";", true},
      {"assignments_100000", repeat("y=", 100000) + "1;", true},
      // Lines longer than 199 characters are read in pieces, so the names go on lines of their own.
      {"calls_300", "y = " + repeat("ABS(\n", 300) + "x" + repeat(")", 300) + ";", true},
      {"negations_300", "y = " + repeat("-(", 300) + "x" + repeat(")", 300) + ";", true},
  };
  for (const DepthCase& c : cases) {
    RunOutput out = run_analysis(std::string(prelude) + c.statement + model);
    // Long statements span several echoed lines of at most 199 characters.
    bool refused = out.screen.find("--> Error: Expression is nested too deeply\n") != std::string::npos;
    // The echoed source can be very long, so only the beginning of the screen is shown on failure.
    EXPECT_EQ(refused, c.refused) << c.name << "\n" << out.screen.substr(0, 2000);
    if (!c.refused) {
      // An accepted statement must be free of other errors too, not just of the nesting message.
      EXPECT_EQ(out.screen.find("--> Error"), std::string::npos) << c.name << out.screen.substr(0, 3000);
    }
  }
}

}  // namespace
