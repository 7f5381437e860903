// declarations.cpp - the declaration statements VARIABLES, PARAMETERS,
// DOUBLE and CONSTANT.
#include "lang/declarations.h"

#include <cmath>

#include "lang/expr_parser.h"
#include "lang/source_reader.h"
#include "lang/compiler_state.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "base/messages.h"

namespace {

// Reports at the token and skips the rest of the statement; a ";" or the end
// of file that caused the report still ends the statement being skipped.
void fail_statement(TokenPtr token, const char* message) {
  token_error(token.get(), message);
  push_back_token(std::move(token));
  skip_statement();
}

// The check only reports. Both callers carry on after it, so the names in a late statement are
// still defined and later uses of them find a symbol.
void refuse_after_data(const Token* keyword) {
  if (compilerState.dataSeen) {
    token_error(keyword, "Variables and parameters must be declared before the DATA statement");
  }
}

bool is(const Token& token, TokenKind kind) { return token.kind == kind; }

// An array extent, compared with the size limit before it is truncated so
// that 1e12 or NaN cannot overflow the integer; `first` is the first extent
// when this is the second one, else 1.  Invalid extents become 1.
std::int32_t read_extent(std::int32_t first) {
  double extent = parse_constant();
  // Written as a negated test because NaN fails every comparison: extent < 1 would let it through
  // to the integer cast.
  if (!(extent >= 1)) {
    compile_error(line_number(current_line()), "Invalid array size");
    return 1;
  }
  // The product is formed in double, so it cannot wrap. For a second extent it is the whole
  // element count that must fit, and MAX_ARRAY_SIZE / first is at least 1 because first has itself
  // passed this check.
  if (extent * first > MAX_ARRAY_SIZE) {
    compile_error(line_number(current_line()), format_text("The maximum allowable array size is %d\n", MAX_ARRAY_SIZE));
    return MAX_ARRAY_SIZE / first;
  }
  // Truncates towards zero, so 2.9 gives 2.
  return static_cast<std::int32_t>(extent);
}

}  // namespace

// Reads name, separator, name and so on. A name must follow each comma, so "A, ;" is a syntax
// error, while a duplicate name is reported and the list goes on.
void compile_variables_statement(TokenPtr keyword) {
  refuse_after_data(keyword.get());
  for (;;) {
    TokenPtr name = next_token();
    if (!is(*name, TK_IDENTIFIER)) return fail_statement(std::move(name), "Syntax error");
    if (find_symbol(name->text) != nullptr) {
      token_error(name.get(), format_text("Variable defined more than once: %s", name->text.c_str()));
    } else {
      define_kind(name->text, SK_INPUT);
    }
    TokenPtr after = next_token();
    if (is(*after, TK_SEMICOLON)) return;
    if (!is(*after, TK_COMMA)) return fail_statement(std::move(after), "Syntax error");
  }
}

void compile_parameters_statement(TokenPtr keyword) {
  refuse_after_data(keyword.get());
  for (;;) {
    TokenPtr name = next_token();
    // The normal way out of the loop: a ";" after a parameter is pushed back at the bottom and
    // read again here. A comma just before the ";" is therefore accepted, unlike in VARIABLES.
    if (is(*name, TK_SEMICOLON)) return;
    if (!is(*name, TK_IDENTIFIER)) return fail_statement(std::move(name), "Syntax error");
    Symbol* symbol = find_symbol(name->text);
    if (symbol != nullptr) {
      token_error(name.get(), format_text("Parameter defined more than once: %s", name->text.c_str()));
    } else {
      symbol = define_symbol(name->text);
      symbol->kind = SK_PARAMETER;
      symbol->lower = -1e50;
      symbol->upper = 1e50;
      if (symbolTable.parameterCount >= MAX_PARAMETERS) {
        token_error(name.get(), format_text("QARTO can only handle %d parameters.", MAX_PARAMETERS));
      } else {
        // The index is the symbol's position in symbolTable.parameters, taken before the count
        // goes up: with 3 parameters stored, the next gets index 3 and the count becomes 4.
        symbol->index = static_cast<std::int16_t>(symbolTable.parameterCount);
        symbolTable.parameters[symbolTable.parameterCount++] = symbol;
      }
    }
    TokenPtr after = next_token();
    if (is(*after, TK_ASSIGN)) {
      symbol->value = symbol->initialValue = parse_constant();
      after = next_token();
    } else {
      symbol->value = symbol->initialValue = 1.0;
    }
    // The comma between names is optional: the next name may follow directly.
    if (!is(*after, TK_COMMA)) push_back_token(std::move(after));
  }
}

// Each item is a name, an optional [n] or [n, m], an optional "=" with one constant or a braced
// list, then "," or ";". The flag selects the symbol kind and makes the value compulsory. There is
// no check against DATA here, so these statements may follow it.
void compile_double_statement(TokenPtr keyword, bool constant) {
  (void)keyword;
  for (;;) {
    TokenPtr name = next_token();
    if (!is(*name, TK_IDENTIFIER)) return fail_statement(std::move(name), "Syntax error");
    Symbol* symbol = find_symbol(name->text);
    if (symbol != nullptr) {
      token_error(name.get(), format_text("Variable defined more than once: %s", name->text.c_str()));
    } else {
      symbol = define_kind(name->text, constant ? SK_CONSTANT : SK_WORK);
    }

    TokenPtr after = next_token();
    if (is(*after, TK_LBRACKET)) {
      std::int32_t first = read_extent(1);
      std::int32_t second = 0;
      symbol->dims = 1;
      symbol->dim1 = first;
      after = next_token();
      if (is(*after, TK_COMMA)) {
        second = read_extent(first);
        symbol->dims = 2;
        symbol->dim2 = second;
        after = next_token();
      }
      if (!is(*after, TK_RBRACKET)) {
        // Sized even on this error path, so that elements agrees with the dims already set.
        symbol->elements.assign(static_cast<std::size_t>(first) * (second > 0 ? second : 1), 0.0);
        return fail_statement(std::move(after), "Right bracket missing");
      }
      // A second of 0 means one dimension and counts as 1: [10] gives 10 zeros, [10, 4] gives 40.
      // This must precede the initializer, which writes into elements.
      symbol->elements.assign(static_cast<std::size_t>(first) * (second > 0 ? second : 1), 0.0);
      after = next_token();
    }

    if (is(*after, TK_ASSIGN)) {
      after = next_token();
      if (is(*after, TK_LBRACE)) {
        std::size_t room = symbol->dims == 0 ? 1 : symbol->elements.size();
        std::size_t filled = 0;
        bool reported = false;
        after = next_token();
        // An empty list and a comma before the "}" both pass. With [3] = {1, 2} the third element
        // stays 0; in {1, 2, 3, 4} the fourth value is reported and dropped, and further extras
        // are read silently.
        while (is(*after, TK_NUMBER)) {
          if (filled < room) {
            if (symbol->dims == 0) {
              symbol->value = symbol->initialValue = after->value;
            } else {
              symbol->elements[filled] = after->value;
            }
            filled++;
          } else if (!reported) {
            token_error(after.get(), "Too many initial values specified");
            reported = true;
          }
          after = next_token();
          if (!is(*after, TK_COMMA)) break;
          after = next_token();
        }
        if (!is(*after, TK_RBRACE)) return fail_statement(std::move(after), "Right brace missing or misplaced");
      } else {
        // This token already belongs to the constant, so it goes back for parse_constant to read
        // from the start.
        push_back_token(std::move(after));
        double value = parse_constant();
        if (symbol->dims == 0) {
          symbol->value = symbol->initialValue = value;
        } else {
          // A single value without braces sets the first element only; the others keep 0.
          symbol->elements[0] = value;
        }
      }
      after = next_token();
    } else if (constant) {
      // The token is not consumed, so the separator checks below still see it and the list
      // continues after the report.
      token_error(after.get(), "CONSTANT variable must have initialization value");
    }

    if (is(*after, TK_SEMICOLON)) return;
    if (!is(*after, TK_COMMA)) return fail_statement(std::move(after), "Syntax error");
  }
}
