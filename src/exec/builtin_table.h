// builtin_table.h - the table of the 63 built-in function names.
#pragma once

#include <cstdint>
#include <string>

struct BuiltinFunction {
  const char* name;    // upper-case function name
  std::uint8_t code;   // function code 1 to 59, stored in the call node
  std::uint8_t arity;  // required number of arguments; 255 means any number
  bool varying;        // never evaluated while compiling (RANDOM, PRINTF, RETURN)
  bool strings;        // string literals allowed as arguments (PRINTF, RETURN)
};

constexpr int BUILTIN_COUNT = 63;
constexpr std::uint8_t ANY_ARITY = 255;

extern const BuiltinFunction builtinFunctions[BUILTIN_COUNT];

// The first row whose name equals the upper-case name exactly, or null.
const BuiltinFunction* find_builtin(const std::string& upperName);
