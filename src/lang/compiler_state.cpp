// compiler_state.cpp - the state of the statement compiler, and the steps
// that the compiling of every kind of statement shares.
#include "lang/compiler_state.h"

#include <utility>

#include "base/run_state.h"
#include "lang/statement_code.h"

CompilerState compilerState;

void reset_compiler_state() { compilerState = CompilerState{}; }

Instruction* emit_line(const Token* token) { return emit(OP_LINE, operand(token->line)); }

void skip_statement() {
  runState.compileErrorCount++;
  for (;;) {
    TokenPtr token = next_token();
    if (token->kind == TK_SEMICOLON) return;
    if (token->kind == TK_END_OF_FILE) return push_back_token(std::move(token));
  }
}

bool expect_semicolon(const Token* statementToken) {
  TokenPtr token = next_token();
  if (token->kind == TK_SEMICOLON) return true;
  token_error(statementToken, "Missing semicolon at end of statement");
  push_back_token(std::move(token));
  return false;
}
