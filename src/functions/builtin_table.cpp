// builtin_table.cpp - the table of the built-in functions: the families of
// rows together, with the rows of the two calls the interpreter makes itself.
#include "functions/builtin_table.h"

#include <array>

#include "functions/builtin_rules.h"

namespace {

// PRINTF writes through the report and RETURN ends the run: both need the
// interpreter, which makes these calls itself (exec/call_builtin).
const BuiltinFunction interpreterRows[] = {
    // name     alias    code        arity      varying strings run      fold
    {"PRINTF",  nullptr, FN_PRINTF,  ANY_ARITY, true,   true,   nullptr, nullptr},
    {"RETURN",  nullptr, FN_RETURN,  ANY_ARITY, true,   true,   nullptr, nullptr},
};

using CodeIndex = std::array<const BuiltinFunction*, BUILTIN_FUNCTION_COUNT + 1>;

CodeIndex index_by_code() {
  CodeIndex index{};
  const std::span<const BuiltinFunction> families[] = {arithmetic_builtins(), angle_builtins(), special_builtins(),
                                                       interpreterRows};
  for (const std::span<const BuiltinFunction> family : families) {
    for (const BuiltinFunction& row : family) {
      if (row.code < index.size()) index[row.code] = &row;
    }
  }
  return index;
}

// By code; slot 0 stays empty, as no function has code 0.
const CodeIndex& rows_by_code() {
  static const CodeIndex index = index_by_code();
  return index;
}

}  // namespace

const BuiltinFunction* find_builtin(const std::string& upperName) {
  for (const BuiltinFunction* row : builtin_functions()) {
    if (upperName == row->name || (row->alias != nullptr && upperName == row->alias)) return row;
  }
  return nullptr;
}

const BuiltinFunction* builtin_of_code(std::uint8_t code) {
  const CodeIndex& index = rows_by_code();
  return code < index.size() ? index[code] : nullptr;
}

std::span<const BuiltinFunction* const> builtin_functions() { return std::span(rows_by_code()).subspan(1); }
