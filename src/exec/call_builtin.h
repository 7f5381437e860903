// call_builtin.h - the built-in functions of the model language at run time.
//
// call_builtin computes the function of a call node from the values of its
// arguments (evaluated first to last by the caller, a string literal
// counting as 0, at most 30 values) by the run rule of the function's row
// (functions/builtin_table.h).  A failed check is reported through
// runtime_error and the call's value is 0.  PRINTF and RETURN, which need
// the interpreter, have no run rule: they are made here.
#pragma once

struct ExprNode;

constexpr int MAX_CALL_ARGUMENTS = 30;

// The value of a call node at run time from its `count` argument values.
double call_builtin(const ExprNode* node, const double* args, int count);
