// builtin_table.h - the table of the built-in functions of the model
// language: one row per function (functions/builtin_function.h), found by
// name or by code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "functions/builtin_function.h"

// The row with the upper-case name (or alias) exactly, or null.
const BuiltinFunction* find_builtin(const std::string& upperName);
// The row of a function code, or null for a code no function has.
const BuiltinFunction* builtin_of_code(std::uint8_t code);
// Every row, in the order of their codes.
std::span<const BuiltinFunction* const> builtin_functions();
