// call_builtin.cpp - a call of a built-in function at run time, through its
// row; PRINTF and RETURN.
#include "exec/call_builtin.h"

#include "exec/interpreter_state.h"
#include "exec/runtime_error.h"
#include "functions/builtin_table.h"
#include "lang/expr_node.h"
#include "platform/number_format.h"
#include "base/messages.h"

namespace {

// Evaluates one call node by looking up its function code and passing the argument values to the
// row's run rule. Rows without a rule go to the handlers for PRINTF, which writes a report, and
// RETURN, which leaves its results in interpreterState. Failed checks here go through failed,
// which reports the message and supplies 0 as the call's value.
constexpr int PRINTF_VALUES = 10;

// Reports out of line, so that the functions' own path stays small.
[[gnu::noinline, gnu::cold]] double failed(const char* message) {
  runtime_error(message);
  return 0;
}

double call_printf(const ExprNode* node, const double* args, int count) {
  if (count == 0) return failed("Function has too few arguments");
  if (node->firstArg->kind != NK_STRING) return failed("Invalid arguments to function");
  double values[PRINTF_VALUES];
  // args[0] stands for the format string, so the values begin at args[1]. With count 3, two slots
  // are filled and the other eight are 0; arguments past the eleventh are not used.
  for (int k = 0; k < PRINTF_VALUES; ++k) values[k] = k + 1 < count ? args[k + 1] : 0;
  write_report(format_printf(node->firstArg->text.c_str(), values, PRINTF_VALUES));
  return 1;
}

double call_return(const double* args, int count) {
  if (count == 0) return failed("Function has too few arguments");
  interpreterState.modelValue = args[0];
  interpreterState.observedValue = count >= 2 ? args[1] : 0;
  interpreterState.stop = true;
  return 0;
}

}  // namespace

double call_builtin(const ExprNode* node, const double* args, int count) {
  const BuiltinFunction* row = builtin_of_code(node->function);
  if (row == nullptr) return failed("Unknown function");
  if (row->run == nullptr) {
    if (row->code == FN_PRINTF) return call_printf(node, args, count);
    if (row->code == FN_RETURN) return call_return(args, count);
    return failed("Unknown function");
  }
  // A run rule takes four numbers whatever the function's arity, so absent arguments become 0 and
  // args is not read past count.
  const double a = count > 0 ? args[0] : 0;
  const double b = count > 1 ? args[1] : 0;
  const double c = count > 2 ? args[2] : 0;
  const double d = count > 3 ? args[3] : 0;
  const FunctionResult result = row->run(a, b, c, d);
  if (result.failure != nullptr) return failed(result.failure);
  return result.value;
}
