// builtin_table.cpp - the 63 built-in function names in alphabetical order.
//
// Several names share one implementation code (ABS and FABS, LN and LOG,
// FLOOR and INT, CHEBY and T), so the 63 names make 59 functions.
#include "exec/builtin_table.h"

#include <cstring>

// Ties upper-case function names to the code, argument count and flags that describe a call, and
// looks a name up by scanning the rows from the top. Names with the same code, such as LN and LOG
// with 7, cannot be told apart once only the code is kept. The scan does not depend on the
// alphabetical order, but it does need BUILTIN_COUNT to equal the number of rows: too small a
// count does not compile, and too large a one leaves rows with a null name that the comparison
// would read.
const BuiltinFunction builtinFunctions[BUILTIN_COUNT] = {
    {"ABS", 6, 1, false, false},      {"ACOS", 1, 1, false, false},
    {"ASIN", 2, 1, false, false},     {"ATAN", 3, 1, false, false},
    {"BETAI", 41, 3, false, false},   {"CEIL", 55, 1, false, false},
    {"CHEBY", 34, 2, false, false},   {"COS", 4, 1, false, false},
    {"COSH", 16, 1, false, false},    {"COT", 14, 1, false, false},
    {"CSC", 27, 1, false, false},     {"CTOP", 52, 1, false, false},
    {"DEG", 12, 1, false, false},     {"EI1", 37, 2, false, false},
    {"EI2", 38, 2, false, false},     {"EIC1", 39, 1, false, false},
    {"EIC2", 40, 1, false, false},    {"ERF", 44, 1, false, false},
    {"EXP", 5, 1, false, false},      {"FABS", 6, 1, false, false},
    {"FAC", 35, 1, false, false},     {"FLOOR", 54, 1, false, false},
    {"GAMMA", 24, 1, false, false},   {"GAMMAI", 25, 1, false, false},
    {"GAMMALN", 42, 1, false, false}, {"HAV", 15, 1, false, false},
    {"INT", 54, 1, false, false},     {"J0", 28, 1, false, false},
    {"J1", 29, 1, false, false},      {"JN", 30, 2, false, false},
    {"LN", 7, 1, false, false},       {"LOG", 7, 1, false, false},
    {"LOG10", 8, 1, false, false},    {"LOG2", 45, 1, false, false},
    {"MAX", 20, 2, false, false},     {"MIN", 21, 2, false, false},
    {"MOD", 53, 2, false, false},     {"NORMAL", 19, 1, false, false},
    {"NPD", 46, 3, false, false},     {"PAREA", 43, 1, false, false},
    {"PRINTF", 58, ANY_ARITY, true, true},
    {"PTOC", 51, 1, false, false},    {"PTORX", 49, 2, false, false},
    {"PTORY", 50, 2, false, false},   {"PULSE", 23, 3, false, false},
    {"RAD", 13, 1, false, false},     {"RANDOM", 57, 0, true, false},
    {"RETURN", 59, ANY_ARITY, true, true},
    {"ROUND", 56, 1, false, false},   {"RTOPA", 47, 2, false, false},
    {"RTOPD", 48, 2, false, false},   {"SEC", 26, 1, false, false},
    {"SEL", 36, 4, false, false},     {"SIN", 9, 1, false, false},
    {"SINH", 17, 1, false, false},    {"SQRT", 10, 1, false, false},
    {"STEP", 22, 2, false, false},    {"T", 34, 2, false, false},
    {"TAN", 11, 1, false, false},     {"TANH", 18, 1, false, false},
    {"Y0", 31, 1, false, false},      {"Y1", 32, 1, false, false},
    {"YN", 33, 2, false, false},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Letters are compared as they are: "SIN" is found, "sin" gives null.
const BuiltinFunction* find_builtin(const std::string& upperName) {
  for (const BuiltinFunction& row : builtinFunctions) {
    // Whole strings are compared, so "LOG2" passes the LOG and LOG10 rows before it matches its
    // own.
    if (upperName == row.name) return &row;
  }
  return nullptr;
}
