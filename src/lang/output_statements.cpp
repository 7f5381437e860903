// output_statements.cpp - the OUTPUT, POUTPUT and RESULTS statements.
//
// OUTPUT names the variables written for every observation, to a file or to
// the listing; POUTPUT names the file for the final parameter estimates;
// RESULTS names the file for the results of the final fit.
#include "lang/output_statements.h"

#include <utility>

#include "base/run_settings.h"
#include "lang/compiler_state.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "base/messages.h"

namespace {

// Reports at the offending token and skips the rest of the statement; a ";"
// in its place goes back first so that it still ends this statement.
void refuse(TokenPtr token, const std::string& message) {
  token_error(token.get(), message);
  push_back_token(std::move(token));
  skip_statement();
}

}  // namespace

void compile_output_statement(TokenPtr) {
  TokenPtr token = next_token();
  if (token->kind == TK_KEYWORD && token->keyword == KW_TO) {
    TokenPtr file = next_token();
    if (file->kind != TK_STRING) {
      return refuse(std::move(file), "Syntax error.  File name must be in quotes.");
    }
    runSettings.output.path = file->text;
    runSettings.output.mode = 1;
  } else {
    push_back_token(std::move(token));
    runSettings.output.path.clear();
    runSettings.output.mode = -1;
  }
  for (;;) {
    TokenPtr item = next_token();
    if (item->kind != TK_IDENTIFIER) return refuse(std::move(item), "Syntax error");
    Symbol* symbol = need_symbol(item->text);
    if (symbol->kind == SK_PARAMETER) token_error(item.get(), "A parameter may not be used with OUTPUT");
    if (runSettings.output.items.size() >= static_cast<std::size_t>(MAX_OUTPUT_ITEMS)) {
      token_error(item.get(), format_text("QARTO can only handle %d output variables", MAX_OUTPUT_ITEMS));
    } else {
      runSettings.output.items.push_back(symbol);
    }
    TokenPtr after = next_token();
    if (after->kind == TK_SEMICOLON) {
      // The statement compiler reads the ";" as the end of this statement.
      push_back_token(std::move(after));
      return;
    }
    if (after->kind != TK_COMMA) return refuse(std::move(after), "Syntax error");
  }
}

void compile_poutput_statement(TokenPtr keyword) {
  TokenPtr file = next_token();
  if (file->kind != TK_STRING) {
    return refuse(std::move(file), "Syntax error.  File name must be in quotes.");
  }
  runSettings.parameterOutput.path = file->text;
  expect_semicolon(keyword.get());
}

void compile_results_statement(TokenPtr keyword) {
  TokenPtr file = next_token();
  // TO is optional: RESULTS reads like OUTPUT TO and like POUTPUT.
  if (file->kind == TK_KEYWORD && file->keyword == KW_TO) file = next_token();
  if (file->kind != TK_STRING) {
    return refuse(std::move(file), "Syntax error.  File name must be in quotes.");
  }
  runSettings.results.path = file->text;
  expect_semicolon(keyword.get());
}
