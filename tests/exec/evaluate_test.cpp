// evaluate_test.cpp - the evaluator through compiled programs: operator
// values, evaluation order, side effects in both branches, subscripts and
// their errors, and the rule that errors are reported and evaluation goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/interpreter.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"

namespace {

// Lines 1 and 2 of every program; the statements of a case start on line 3.
const char* const declarations =
    "PARAMETERS p;\n"
    "DOUBLE x, y, z, r, i, j, k, c, v[10], a[3, 4];\n";

// One value to look up after a run. Two-dimensional arrays are stored row by row, so the last
// element of a[3, 4], a[2, 3], is slot 2 * 4 + 3 = 11.
struct Expected {
  const char* name;  // a scalar, or an array and its storage slot: "v[4]", "a[11]"
  double value;
};

// A row of the table below: statements to run and what they must leave behind. The statements rely
// on the names in the shared declarations, so a new case can use only those variables and array
// sizes.
struct EvalCase {
  const char* name;
  const char* statements;
  // Only the names listed here are checked; a side effect that matters, such as an increment in a
  // branch, needs its own entry.
  std::vector<Expected> values;
  // An empty list also means that the run has to succeed.
  std::vector<std::string> errors;  // the run-time messages, in order
};

// Reads a variable straight from the symbol table, so it sees what the latest compile and run left
// there. An unknown name or a slot outside the array gives NaN, which equals nothing, not even
// itself, so a mistyped name fails its comparison instead of passing by chance.
double value_of(const std::string& name) {
  std::size_t bracket = name.find('[');
  // Without a bracket the length is npos and substr takes the whole name; "v[4]" gives "v".
  Symbol* symbol = find_symbol(name.substr(0, bracket));
  if (symbol == nullptr) return NAN;
  if (bracket == std::string::npos) return symbol->value;
  // strtoul stops at the closing bracket, so "4]" reads as 4. The number is a storage slot, not a
  // subscript of the language, and takes no second index.
  std::size_t slot = std::strtoul(name.c_str() + bracket + 1, nullptr, 10);
  return slot < symbol->elements.size() ? symbol->elements[slot] : NAN;
}

// The messages of every "--> Error: " line of a screen text.
std::vector<std::string> error_messages(const std::string& screen) {
  std::vector<std::string> messages;
  // The colon matters: the closing "--> Error occurred while executing line" text lacks it and is
  // not counted as a message.
  const std::string mark = "--> Error: ";
  for (std::size_t at = screen.find(mark); at != std::string::npos; at = screen.find(mark, at)) {
    // Moving past the mark gives the start of the message and also makes the next search find a
    // later mark, without which the loop would never end.
    at += mark.size();
    // On a last line without a newline the length comes out huge, and substr cuts it at the end of
    // the text.
    messages.push_back(screen.substr(at, screen.find('\n', at) - at));
  }
  return messages;
}

// An unwritable listing is a counted error: the analysis compiles but
// nothing is computed, so the model runs here on what the compiler left.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

// The outcome of one run. When the program does not compile, it keeps these defaults: not ok and
// an empty screen.
struct RunResult {
  bool ok = false;
  std::string screen;
};

// Compiles the statements between the shared declarations and a closing model, then runs the model
// once, for observation 0. The closing model starts on a new line after the statements, so it does
// not shift the line numbers that messages show.
RunResult compile_and_run(const std::string& statements) {
  RunOutput out = run_analysis(declarations + statements + "\nFUNCTION p;\n", {}, compileOnly);
  RunResult run;
  if (runState.program == nullptr) {
    // ADD_FAILURE records the failure and goes on; the ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    ADD_FAILURE() << "did not compile:\n" << out.screen;
    return run;
  }
  // Capture starts only after compilation, so the screen text holds the output of the run and
  // nothing from the compiler.
  set_screen_capture(&run.screen);
  run.ok = run_model(0, nullptr, nullptr, nullptr);
  // The capture points into the local result, so it has to end before the function returns.
  set_screen_capture(nullptr);
  return run;
}

// Some rows pack several results into r by weights of two, so a wrong total shows which operator
// failed: for x = 1, y = 2 the true ones are <, <= and !=, giving 1 + 2 + 32 = 35. Rows that
// expect an error often set r = 9 first, to prove that 0 was stored over it, and k = 1 last, to
// prove that later statements did not run. An invalid subscript counts as 0: a[1, 4] lands in slot
// 1 * 4 + 0 = 4. In the row that rounds twice, 0.1 * 10 rounds to 1 before k is added; a fused
// operation would leave about 5.6e-17.
const EvalCase cases[] = {
    {"add", "x = 2; y = 3; r = x + y;", {{"r", 5}}, {}},
    {"subtract", "x = 2; y = 3; r = x - y;", {{"r", -1}}, {}},
    {"multiply", "x = 2; y = 3; r = x * y;", {{"r", 6}}, {}},
    {"divide", "x = 7; y = 2; r = x / y;", {{"r", 3.5}}, {}},
    // The statement goes on with 0; the run ends after it.
    {"divide_by_zero", "r = 9; x = 7; y = 0; r = x / y; k = 1;", {{"r", 0}, {"k", 0}},
     {"Attempted division by zero"}},
    {"remainder_has_sign_of_left", "x = -7; y = 3; r = x % y;", {{"r", -1}}, {}},
    {"remainder_negative_right", "x = 7; y = -3; r = x % y;", {{"r", 1}}, {}},
    {"remainder_of_fraction", "x = 5.5; y = 2; r = x % y;", {{"r", 1.5}}, {}},
    {"remainder_by_zero", "r = 9; x = 5; y = 0; r = x % y;", {{"r", 0}}, {"Modulo 0 attempted"}},
    // (1.3 * 1.3) * 1.3 differs from pow(1.3, 3) = 2.197 in the last bit.
    {"cube_by_multiplication", "x = 1.3; r = x ^ 3;", {{"r", 2.1970000000000005}}, {}},
    {"cube_star_star", "x = 1.3; r = x ** 3;", {{"r", 2.1970000000000005}}, {}},
    {"cube_variable_exponent", "x = 1.3; y = 3; r = x ^ y;", {{"r", 2.1970000000000005}}, {}},
    {"square", "x = -3; r = x ^ 2;", {{"r", 9}}, {}},
    {"power_through_pow", "x = 2; r = x ^ 0.5;", {{"r", 1.4142135623730951}}, {}},
    {"negation_binds_tighter_than_power", "x = 3; r = -x ^ 2;", {{"r", 9}}, {}},
    {"comparisons_less", "x = 1; y = 2; r = (x < y) + 2 * (x <= y) + 4 * (x > y) + 8 * (x >= y) + 16 * (x == y) + 32 * (x != y);",
     {{"r", 35}}, {}},
    {"comparisons_equal", "x = 2; y = 2; r = (x < y) + 2 * (x <= y) + 4 * (x > y) + 8 * (x >= y) + 16 * (x == y) + 32 * (x != y);",
     {{"r", 26}}, {}},
    {"equality_is_exact", "x = 0.1; y = 0.2; z = x + y; r = z == 0.3; c = z != 0.3;", {{"r", 0}, {"c", 1}}, {}},
    {"logical_operators", "x = 2; y = 0; r = (x && y) + 2 * (x || y) + 4 * !y + 8 * !x;", {{"r", 6}}, {}},
    {"and_evaluates_both", "x = 0; y = 0; r = (x > 0) && (y++ > 0);", {{"r", 0}, {"y", 1}}, {}},
    {"or_evaluates_both", "x = 1; y = 0; r = (x > 0) || (y++ > 0);", {{"r", 1}, {"y", 1}}, {}},
    {"conditional_runs_both_branches", "c = 1; i = 0; j = 0; r = c ? i++ : j++;", {{"r", 0}, {"i", 1}, {"j", 1}}, {}},
    {"conditional_else", "c = 0; i = 5; j = 7; r = c ? i++ : j++;", {{"r", 7}, {"i", 6}, {"j", 8}}, {}},
    // Both branches run before the condition, which then sees k = 2.
    {"condition_after_branches", "k = 0; r = (k == 2) ? (k = 1) : (k = 2);", {{"r", 1}, {"k", 2}}, {}},
    {"left_before_right", "k = 1; r = (k = 2) - k;", {{"r", 0}, {"k", 2}}, {}},
    // A variable is read where it stands, before a later operand assigns to it.
    {"variable_read_before_right_assigns", "k = 1; r = k - (k = 5);", {{"r", -4}, {"k", 5}}, {}},
    {"argument_read_before_later_argument_assigns", "k = 1; r = MAX(k, k = 0);", {{"r", 1}, {"k", 0}}, {}},
    {"branch_read_before_other_branch_assigns", "c = 1; k = 3; r = c ? k : (k = 7);", {{"r", 3}, {"k", 7}}, {}},
    {"branch_read_before_condition_assigns", "k = 3; r = (k = 1) ? k : 5;", {{"r", 3}, {"k", 1}}, {}},
    {"value_read_before_target_subscript_assigns", "i = 3; v[i++] = i;", {{"v[3]", 3}, {"v[4]", 0}, {"i", 4}}, {}},
    {"row_read_before_column_assigns", "i = 0; a[i, i = 2] = 1;", {{"a[2]", 1}, {"a[10]", 0}, {"i", 2}}, {}},
    {"sums_with_a_product", "x = 2; y = 3; k = 1; r = k + x * y; c = x * y - k; z = k - x * y;",
     {{"r", 7}, {"c", 5}, {"z", -5}}, {}},
    {"factors_read_before_the_other_side_assigns", "x = 2; y = 3; r = x * y + (x = 10);", {{"r", 16}, {"x", 10}}, {}},
    {"term_read_before_the_product_assigns", "k = 1; r = k + 2 * (k = 5);", {{"r", 11}, {"k", 5}}, {}},
    {"sum_with_a_product_rounds_twice", "x = 0.1; y = 10; k = -1; r = x * y + k;", {{"r", 0}}, {}},
    // An operand computed just before is taken from a register, on either side.
    {"value_just_computed_on_either_side", "x = 8; y = 2; r = (x + 0) / y; c = x / (y + 0); z = (x + 0) - y; k = x - (y + 0);",
     {{"r", 4}, {"c", 4}, {"z", 6}, {"k", 6}}, {}},
    {"value_just_computed_as_the_only_operand", "x = 3; r = (x + 1) ^ 2; c = -(x + 1); z = EXP(x - 3); k = SQRT(x + 1);",
     {{"r", 16}, {"c", -4}, {"z", 1}, {"k", 2}}, {}},
    {"value_just_computed_in_a_sum_with_a_product",
     "x = 2; y = 3; r = (x + 0) * y + 1; c = x * (y + 0) + 1; z = x * y + (y + 1);", {{"r", 7}, {"c", 7}, {"z", 10}}, {}},
    {"value_just_computed_divides_by_zero", "x = 1; y = 0; r = 9; r = x / (y + 0);", {{"r", 0}},
     {"Attempted division by zero"}},
    {"negated_factor", "k = 2; x = 3; r = -k * x; c = -k * (k = 5);", {{"r", -6}, {"c", -10}}, {}},
    {"comma_left_before_right", "k = 4, r = k * 2;", {{"r", 8}, {"k", 4}}, {}},
    {"assignment_value", "r = (k = 5); x = y = 3;", {{"r", 5}, {"k", 5}, {"x", 3}, {"y", 3}}, {}},
    {"compound_assignments", "x = 2; x += 3; y = 10; y -= 4; z = 3; z *= 4; k = 9; k /= 2;",
     {{"x", 5}, {"y", 6}, {"z", 12}, {"k", 4.5}}, {}},
    {"compound_assignment_value", "x = 2; r = (x += 3);", {{"r", 5}, {"x", 5}}, {}},
    {"divide_assign_by_zero", "x = 4; y = 0; r = 9; r = (x /= y);", {{"x", 4}, {"r", 0}},
     {"Attempted division by zero"}},
    {"post_increment", "k = 5; r = k++;", {{"r", 5}, {"k", 6}}, {}},
    {"pre_increment", "k = 5; r = ++k;", {{"r", 6}, {"k", 6}}, {}},
    {"post_decrement", "k = 5; r = k--;", {{"r", 5}, {"k", 4}}, {}},
    {"pre_decrement", "k = 5; r = --k;", {{"r", 4}, {"k", 4}}, {}},
    {"negation_and_not", "x = 3; r = -x; y = !x;", {{"r", -3}, {"y", 0}}, {}},
    // The value i++ is computed before the target's subscript reads i.
    {"value_before_target_subscript", "i = 3; v[i] = i++;", {{"v[4]", 3}, {"v[3]", 0}, {"i", 4}}, {}},
    {"read_subscript_evaluated_once", "i = 0; v[0] = 10; v[1] = 20; r = v[i++];", {{"r", 10}, {"i", 1}}, {}},
    {"target_subscript_evaluated_once", "i = 0; v[i++] += 5;", {{"v[0]", 5}, {"v[1]", 0}, {"i", 1}}, {}},
    {"element_increments", "i = 2; v[i]++; ++v[i]; r = v[i]--;", {{"v[2]", 1}, {"r", 2}}, {}},
    {"subscript_truncated", "x = 9.7; v[x] = 1; y = -0.5; v[y] = 2;", {{"v[9]", 1}, {"v[0]", 2}}, {}},
    {"subscript_past_end", "x = 10; v[x] = 3;", {{"v[0]", 3}}, {"Subscript value of 10 is invalid for v"}},
    {"subscript_negative", "v[0] = 6; x = -1.5; r = v[x];", {{"r", 6}}, {"Subscript value of -1 is invalid for v"}},
    {"subscript_huge", "x = 1e300; v[x] = 4;", {{"v[0]", 4}}, {"Subscript value of 1E+300 is invalid for v"}},
    {"subscript_past_integer_range", "x = 2147483648; v[x] = 4;", {{"v[0]", 4}},
     {"Subscript value of 2.14748E+009 is invalid for v"}},
    {"subscript_smallest_integer", "x = -2147483648.5; v[x] = 4;", {{"v[0]", 4}},
     {"Subscript value of -2147483648 is invalid for v"}},
    {"two_subscripts_last_element", "a[2, 3] = 7;", {{"a[11]", 7}}, {}},
    {"two_subscripts_row_first", "i = 0; a[i++, i] = 1;", {{"a[1]", 1}, {"i", 1}}, {}},
    {"row_out_of_range", "i = 3; j = 0; a[i, j] = 1;", {{"a[0]", 1}}, {"Subscript value of 3 is invalid for a"}},
    {"column_out_of_range", "i = 1; j = 4; a[i, j] = 1;", {{"a[4]", 1}}, {"Subscript value of 4 is invalid for a"}},
    {"both_subscripts_out_of_range", "i = 5; j = -2; a[i, j] = 1;", {{"a[0]", 1}},
     {"Subscript value of 5 is invalid for a", "Subscript value of -2 is invalid for a"}},
    // Two failing operations in one statement: both reported, the run ends once.
    {"errors_reported_and_evaluation_goes_on", "x = 1; y = 0; z = -1; r = 9; r = x / y + LN(z) + 2; k = 1;",
     {{"r", 2}, {"k", 0}}, {"Attempted division by zero", "attempt to take log of zero or negative"}},
    {"string_is_an_invalid_item", "r = 9; r = \"abc\";", {{"r", 0}}, {"Invalid item in expression tree"}},
    {"operator_without_operands", "r = 9; r = *;", {{"r", 0}}, {}},
    {"empty_expressions", "k = 0; FOR (; k < 3; ) k++;", {{"k", 3}}, {}},
};

class Evaluation : public ::testing::TestWithParam<EvalCase> {};

TEST_P(Evaluation, ValuesAndMessages) {
  const EvalCase& c = GetParam();
  RunResult run = compile_and_run(c.statements);
  // EXPECT_EQ compares doubles exactly, which the cube rows need: their expected value differs
  // from that of pow only in the last bit.
  for (const Expected& e : c.values) EXPECT_EQ(value_of(e.name), e.value) << e.name << "\n" << run.screen;
  // Comparing whole lists catches a missing, extra or reordered message as well as a wrong one.
  EXPECT_EQ(error_messages(run.screen), c.errors) << run.screen;
  EXPECT_EQ(run.ok, c.errors.empty());
}

// The case name becomes part of the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Evaluator, Evaluation, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Evaluator, ReportsShowTheLineOnceForEachError) {
  RunResult run = compile_and_run("x = 1; y = 0;\n   r = x / y + x % y;\nk = 1;");
  EXPECT_EQ(run.screen,
            "\n   4: r = x / y + x % y;\n--> Error: Attempted division by zero\n"
            "--> Error occurred while executing line 4\n"
            "\n   4: r = x / y + x % y;\n--> Error: Modulo 0 attempted\n"
            "--> Error occurred while executing line 4\n");
  EXPECT_EQ(value_of("k"), 0);
}

TEST(Evaluator, InvalidItemNamesItsKindOnTheScreen) {
  RunResult run = compile_and_run("r = \"text\";");
  // rfind from position 0 can match only at the start, so this tests that the screen begins with
  // the kind, ahead of the error report.
  EXPECT_EQ(run.screen.rfind("op = 34\n", 0), 0u) << run.screen;
}

// The product 1e308 * 10 overflows to infinity, which is how the program gets its NaN without a
// failing operation: the subscript error has to be the only one.
TEST(Evaluator, NanSubscriptIsInvalid) {
  // 0 times infinity is NaN; the sign of that NaN depends on the processor.
  RunResult run = compile_and_run("x = 0; y = 1e308 * 10; z = x * y; v[z] = 5;");
  std::vector<std::string> errors = error_messages(run.screen);
  // An ASSERT, because the lines below read errors[0], which does not exist in an empty list.
  ASSERT_EQ(errors.size(), 1u) << run.screen;
  EXPECT_EQ(errors[0].rfind("Subscript value of ", 0), 0u);
  // The start and the end of the message are checked apart, so a sign between them does not
  // matter.
  EXPECT_NE(errors[0].find("NAN is invalid for v"), std::string::npos) << errors[0];
  // Like other invalid subscripts, NaN is replaced by 0 and the assignment still takes place.
  EXPECT_EQ(value_of("v[0]"), 5);
}

}  // namespace
