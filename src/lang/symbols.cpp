// symbols.cpp - the symbol table: definition and lookup of names.
#include "lang/symbols.h"

#include "lang/lexer.h"
#include "lang/source_reader.h"
#include "platform/number_format.h"
#include "base/messages.h"

SymbolTable symbolTable;

namespace {

// Names match without regard to case, as strcasecmp compares them in the C locale.
std::string name_key(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace

void reset_symbols() { symbolTable = SymbolTable{}; }

Symbol* define_symbol(const std::string& name) {
  symbolTable.symbols.push_back(std::make_unique<Symbol>());
  Symbol* symbol = symbolTable.symbols.back().get();
  symbol->name = name;
  symbolTable.byName[name_key(name)] = symbol;
  return symbol;
}

Symbol* define_kind(const std::string& name, SymbolKind kind) {
  Symbol* symbol = define_symbol(name);
  symbol->kind = kind;
  if (kind == SK_INPUT) {
    if (symbolTable.inputCount >= MAX_INPUTS) {
      compile_error(NO_LINE, format_text("QARTO can handle only %d input variables", MAX_INPUTS));
    } else {
      symbol->index = static_cast<std::int16_t>(symbolTable.inputCount);
      symbolTable.inputs[symbolTable.inputCount++] = symbol;
    }
  } else if (kind == SK_WORK) {
    if (symbolTable.workCount >= MAX_WORK) {
      compile_error(NO_LINE, format_text("QARTO can only handle %d work variables", MAX_WORK));
    } else {
      symbol->index = static_cast<std::int16_t>(symbolTable.workCount);
      symbolTable.work[symbolTable.workCount++] = symbol;
    }
  }
  return symbol;
}

Symbol* find_symbol(const std::string& name) {
  auto found = symbolTable.byName.find(name_key(name));
  return found == symbolTable.byName.end() ? nullptr : found->second;
}

Symbol* need_symbol(const std::string& name) {
  Symbol* symbol = find_symbol(name);
  if (symbol != nullptr) return symbol;
  compile_error(line_number(current_line()), format_text("Undefined variable name: %s", name.c_str()));
  return define_symbol(name);
}

bool read_signed_number(double& value) {
  TokenPtr token = next_token();
  bool negative = false;
  if (token->kind == TK_PLUS || token->kind == TK_MINUS) {
    negative = token->kind == TK_MINUS;
    token = next_token();
  }
  if (token->kind != TK_NUMBER) {
    token_error(token.get(), "Syntax error: numeric value missing");
    // The end of the statement or file stays for skip_statement, which stops there.
    if (token->kind == TK_END_OF_FILE || token->kind == TK_SEMICOLON) push_back_token(std::move(token));
    return false;
  }
  value = negative ? -token->value : token->value;
  return true;
}
