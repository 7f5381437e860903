// symbols.h - the symbol table.
//
// Every name of an analysis file is a Symbol: input variable, parameter,
// work variable or array, constant, or an undeclared name.  Three numbered
// tables list the input variables (25), parameters (25) and work variables
// (30, the first three built in) in order of declaration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum SymbolKind : std::uint8_t {
  SK_UNDECLARED = 0,
  SK_INPUT = 1,
  SK_PARAMETER = 2,
  SK_WORK = 3,
  SK_CONSTANT = 4,
};

constexpr int MAX_INPUTS = 25;
constexpr int MAX_PARAMETERS = 25;
constexpr int MAX_WORK = 30;
constexpr int MAX_ARRAY_SIZE = 8000;

// Symbol flag bits.
constexpr std::uint8_t SF_USED = 1;      // the name occurs in some expression
constexpr std::uint8_t SF_IN_MODEL = 2;  // the name occurs in a FUNCTION or MODEL expression

struct Symbol {
  std::string name;              // as first written
  double value = 0;              // current value of a scalar
  double initialValue = 0;       // starting estimate of a parameter, initializer of a scalar
  double lower = 0;              // parameter: lower limit; input variable: smallest observed value
  double upper = 0;              // parameter: upper limit; input variable: largest observed value
  std::int16_t index = 0;        // slot in the table of its kind
  std::uint8_t dims = 0;         // 0 scalar, 1 or 2 array
  std::int32_t dim1 = 0;         // array extents (dim2 only when dims is 2)
  std::int32_t dim2 = 0;
  std::vector<double> elements;  // dim1 (x dim2) values, row by row
  SymbolKind kind = SK_UNDECLARED;
  std::uint8_t flags = 0;        // SF_USED, SF_IN_MODEL
};

struct SymbolTable {
  std::vector<std::unique_ptr<Symbol>> symbols;  // in order of creation
  // The newest symbol of each name, by the name in lower case, so that a
  // file with a hundred thousand names does not take quadratic time to compile.
  std::unordered_map<std::string, Symbol*> byName;
  Symbol* inputs[MAX_INPUTS] = {};
  int inputCount = 0;
  Symbol* parameters[MAX_PARAMETERS] = {};
  int parameterCount = 0;
  Symbol* work[MAX_WORK] = {};
  int workCount = 0;
  Symbol* predicted = nullptr;  // built-in work variables, slots 0, 1 and 2
  Symbol* residual = nullptr;
  Symbol* obs = nullptr;
  std::vector<Symbol*> declared;  // every symbol but the names reported as undefined, in order
  std::int64_t hintWork = 0;      // distance-table cells computed for the hints of this run
};

extern SymbolTable symbolTable;

void reset_symbols();
Symbol* define_symbol(const std::string& name);
// define_symbol of a name that has been reported as undefined: a symbol of
// no kind, so that its further uses are not reported, and never a hint.
Symbol* define_reported_name(const std::string& name);
Symbol* define_kind(const std::string& name, SymbolKind kind);
Symbol* find_symbol(const std::string& name);
// The keyword (in upper case) or declared name closest to a name that is
// not declared, as name_hints measures closeness: at the smallest distance, a
// keyword before a declared name, the longer keyword before the shorter and
// keywords of one length in alphabetical order, names in order of
// declaration.  Empty text when nothing is close enough.
struct NameHint {
  std::string text;
  int keyword = 0;  // the keyword's code when the hint is a keyword
};
NameHint name_hint(const std::string& name);
// "Undefined variable name: %s", and " (did you mean %s?)" when there is a hint.
std::string undefined_name_message(const std::string& name, const NameHint& hint);
// find_symbol; an unknown name reports undefined_name_message once and is defined.
Symbol* need_symbol(const std::string& name);
// An optional sign token and a number token; false (after the message) otherwise.
bool read_signed_number(double& value);
