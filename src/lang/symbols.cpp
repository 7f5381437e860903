// symbols.cpp - the symbol table: definition and lookup of names.
#include "lang/symbols.h"

#include <algorithm>

#include "lang/lexer.h"
#include "lang/name_hints.h"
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

Symbol* define_reported_name(const std::string& name) {
  symbolTable.symbols.push_back(std::make_unique<Symbol>());
  Symbol* symbol = symbolTable.symbols.back().get();
  symbol->name = name;
  symbolTable.byName[name_key(name)] = symbol;
  return symbol;
}

Symbol* define_symbol(const std::string& name) {
  Symbol* symbol = define_reported_name(name);
  symbolTable.declared.push_back(symbol);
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

namespace {

// The keywords in the order in which they are offered as hints: the longer
// word first, so that of two spellings of one keyword at the same distance
// the plural is offered (VARIABLS: VARIABLES rather than VARIABLE), and
// words of one length in alphabetical order.
const std::vector<std::string>& keywords_for_hints() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list = keyword_words();
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return list;
  }();
  return words;
}

}  // namespace

NameHint name_hint(const std::string& name) {
  HintSearch search = start_hint_search(name, &symbolTable.hintWork);
  if (!hint_work_left(search)) return {};
  for (const std::string& word : keywords_for_hints()) {
    std::string shown = word;
    for (char& c : shown) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    consider_candidate(search, word, shown, keyword_code(word));
  }
  // The declared names include the built-in ones, srand among them.
  for (const Symbol* symbol : symbolTable.declared) {
    if (!hint_work_left(search)) return {};
    consider_candidate(search, symbol->name, symbol->name, 0);
  }
  if (search.best.empty()) return {};
  return {search.best, search.bestTag};
}

std::string undefined_name_message(const std::string& name, const NameHint& hint) {
  std::string message = format_text("Undefined variable name: %s", name.c_str());
  if (!hint.text.empty()) message += format_text(" (did you mean %s?)", hint.text.c_str());
  return message;
}

Symbol* need_symbol(const std::string& name) {
  Symbol* symbol = find_symbol(name);
  if (symbol != nullptr) return symbol;
  compile_error(line_number(current_line()), undefined_name_message(name, name_hint(name)));
  return define_reported_name(name);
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
