// builtin_rules.h - what the rows of the built-in functions are written
// with: the results a rule gives, the rules of a formula that has no checks,
// the partials a derivative rule gives, and the families of rows that
// together make the table.
#pragma once

#include <span>

#include "functions/builtin_function.h"

inline FunctionResult value_of(double value) { return {value, nullptr}; }
inline FunctionResult failure(const char* message) { return {0, message}; }

inline FoldResult folded(double value) { return {FoldOutcome::number, value, nullptr}; }
inline FoldResult fold_error(const char* message) { return {FoldOutcome::error, 0, message}; }
inline FoldResult fold_error_to_zero(const char* message) { return {FoldOutcome::errorToZero, 0, message}; }
inline FoldResult left_for_run() { return {FoldOutcome::keep, 0, nullptr}; }

// A function's value from its first four argument values once its checks
// have passed.  A function's run rule and fold rule use the same formula,
// so a folded call gives what the run would give.
using Formula = double (*)(double a, double b, double c, double d);

// The run rule of a function without run-time checks: its formula.
template <Formula formula>
FunctionResult unchecked(double a, double b, double c, double d) {
  return value_of(formula(a, b, c, d));
}

// The fold rule of a function without compile-time checks: its formula.
template <Formula formula>
FoldResult fold_unchecked(double a, double b, double c, double d) {
  return folded(formula(a, b, c, d));
}

// A derivative rule's partials in the call's first four arguments; those
// the call does not have are 0.
inline void set_partials(double* partials, double first, double second = 0, double third = 0, double fourth = 0) {
  partials[0] = first;
  partials[1] = second;
  partials[2] = third;
  partials[3] = fourth;
}

// The derivative rule of a function that is constant between its jumps
// (the comparisons, the rounding functions, RANDOM): 0 in every argument.
inline void zero_partials(double, double, double, double, double, double* partials) { set_partials(partials, 0); }

// The families of rows, each in the file named for it.
std::span<const BuiltinFunction> arithmetic_builtins();  // arithmetic_builtins.cpp
std::span<const BuiltinFunction> angle_builtins();       // angle_builtins.cpp
std::span<const BuiltinFunction> special_builtins();     // special_builtins.cpp
