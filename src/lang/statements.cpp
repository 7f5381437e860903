// statements.cpp - the statement compiler: one statement at a time, from
// tokens to statement code, with the jumps of IF, WHILE, DO and FOR, and the
// one table that gives every statement keyword its compiling routine.
#include "lang/statements.h"

#include <algorithm>
#include <iterator>

#include "base/messages.h"
#include "base/run_state.h"
#include "lang/compiler_state.h"
#include "lang/data_statement.h"
#include "lang/declarations.h"
#include "lang/expr_parser.h"
#include "lang/output_statements.h"
#include "lang/plot_statements.h"
#include "lang/settings.h"
#include "lang/source_reader.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/number_format.h"

namespace {

// Compiles the program by recursive descent, appending instructions through emit as the tokens are
// read. compile_program calls compile_statement until the end of file, and that picks a routine
// from the first token: the table for keywords, an expression statement for most others. IF and
// the loops call compile_statement again for their bodies, emit jumps before the targets are known
// and fill them in from code_here() once the code has been laid down. Loops also share
// compilerState.loopDepth and its lists of pending BREAK and CONTINUE jumps, one pair for each
// depth. A token read only to look ahead must be pushed back, and an expression tree must be freed
// until an instruction holds it.
bool is(const Token& token, TokenKind kind) { return token.kind == kind; }
bool is_keyword(const Token& token, int code) { return token.kind == TK_KEYWORD && token.keyword == code; }

// Reports at the token and skips the rest of the statement; a ";" or the
// end of file that caused the report still ends the statement being skipped.
void fail_statement(TokenPtr token, const char* message) {
  token_error(token.get(), message);
  push_back_token(std::move(token));
  skip_statement();
}

// Gives every jump of a pending chain its target. The chain runs through b.instruction, so the
// link is saved before it is cleared. An empty chain is null and changes nothing.
void patch(Instruction* list, Instruction* target) {
  while (list != nullptr) {
    Instruction* next = list->b.instruction;
    list->a.instruction = target;
    list->b.instruction = nullptr;
    list = next;
  }
}

bool raise_loop_depth(const Token& keyword) {
  // Depth 0 means outside any loop, so the usable levels are 1 to MAX_LOOP_DEPTH. On failure the
  // count is put back, and the caller must not call lower_loop_depth.
  if (++compilerState.loopDepth >= MAX_LOOP_DEPTH + 1) {
    token_error(&keyword, "Statements are nested too deeply");
    compilerState.loopDepth--;
    return false;
  }
  // Each level starts with empty lists of its own, so that a BREAK in an inner loop never joins
  // the outer loop's chain.
  compilerState.breakList[compilerState.loopDepth] = nullptr;
  compilerState.continueList[compilerState.loopDepth] = nullptr;
  return true;
}

// Ends a loop: pending CONTINUE jumps go to `continueTarget` (already
// patched when null) and pending BREAK jumps to the code after the loop.
void lower_loop_depth() {
  // Call this after the loop's closing jump is emitted, since code_here() must be the first slot
  // past the loop. A loop compiled to its end has emptied its CONTINUE list before this; on the
  // error exits of DO the list may still hold jumps, which then get a target here too.
  patch(compilerState.breakList[compilerState.loopDepth], code_here());
  compilerState.breakList[compilerState.loopDepth] = nullptr;
  patch(compilerState.continueList[compilerState.loopDepth], code_here());
  compilerState.continueList[compilerState.loopDepth] = nullptr;
  compilerState.loopDepth--;
}

void compile_expression_statement(TokenPtr first) {
  // Must come before the push-back, which takes the token away.
  emit_line(first.get());
  push_back_token(std::move(first));
  ExprNode* tree = parse_expression(true, false);
  if (tree == nullptr) return skip_statement();
  // From here on the code owns the tree and release_blocks frees it, so the error paths below do
  // not.
  emit(OP_EXPR, operand(tree));
  TokenPtr after = next_token();
  if (is(*after, TK_SEMICOLON)) return;
  // A name or keyword after a complete expression is taken as the start of the next statement. In
  // "a = 1 b = 2;" the missing ";" is reported at b, and "b = 2;" is still compiled.
  if (is(*after, TK_KEYWORD) || is(*after, TK_IDENTIFIER)) {
    token_error(after.get(), "Semicolon missing at end of previous statement");
    push_back_token(std::move(after));
    return;
  }
  fail_statement(std::move(after), "Syntax error");
}

void compile_block(TokenPtr open) {
  for (;;) {
    TokenPtr token = next_token();
    if (is(*token, TK_RBRACE)) return;
    if (is(*token, TK_END_OF_FILE)) {
      compile_error(NO_LINE, format_text("The open brace on line %d is not properly matched", open->line->number));
      // The end of file goes back so that enclosing blocks and compile_program see it too; each
      // enclosing open brace then gets its own report.
      push_back_token(std::move(token));
      return;
    }
    push_back_token(std::move(token));
    compile_statement();
  }
}

void compile_if(TokenPtr keyword) {
  ExprNode* condition = parse_expression(true, false);
  if (condition == nullptr) return skip_statement();
  emit_line(keyword.get());
  // The target is not known yet. Keeping the pointer is enough, because instructions stay in their
  // slots when later blocks are added.
  Instruction* jump = emit(OP_JUMP_IF_ZERO, operand(condition));
  compile_statement();
  // An inner IF looks for ELSE before the outer one does, so an ELSE belongs to the nearest IF.
  TokenPtr next = next_token();
  if (is_keyword(*next, KW_ELSE)) {
    // Must be emitted before code_here() is read, so that a false condition lands behind it. With
    // the test in slot 10 and the first branch in 11 to 13, this jump is 14 and the ELSE branch
    // starts at 15; if that ends at 16, this jump goes to 17.
    Instruction* over = emit(OP_JUMP);
    jump->b.instruction = code_here();
    compile_statement();
    over->a.instruction = code_here();
  } else {
    push_back_token(std::move(next));
    jump->b.instruction = code_here();
  }
}

// Reads "(" condition ")" of WHILE and DO ... WHILE; null after an error.
ExprNode* parse_loop_condition() {
  TokenPtr open = next_token();
  if (!is(*open, TK_LPAREN)) {
    fail_statement(std::move(open), "Missing left parenthesis");
    return nullptr;
  }
  // The parenthesis goes back so that parse_expression reads the condition together with its
  // parentheses.
  push_back_token(std::move(open));
  ExprNode* condition = parse_expression(true, false);
  // The callers get null with the statement already skipped and need only tidy up and return.
  if (condition == nullptr) skip_statement();
  return condition;
}

void compile_while(TokenPtr keyword) {
  ExprNode* condition = parse_loop_condition();
  if (condition == nullptr) return;
  // No instruction holds the condition yet, so it must be freed here.
  if (!raise_loop_depth(*keyword)) return free_tree(condition);
  // The closing jump returns to this point, ahead of the test, so the condition is evaluated anew
  // on each pass.
  Instruction* top = emit_line(keyword.get());
  Instruction* jump = emit(OP_JUMP_IF_ZERO, operand(condition));
  compile_statement();
  // CONTINUE goes to the slot the closing jump is about to fill, so this must come before that
  // emit. The list is then emptied, or lower_loop_depth would send the same jumps out of the loop.
  patch(compilerState.continueList[compilerState.loopDepth], code_here());
  compilerState.continueList[compilerState.loopDepth] = nullptr;
  emit(OP_JUMP, operand(top));
  jump->b.instruction = code_here();
  lower_loop_depth();
}

void compile_do(TokenPtr keyword) {
  if (!raise_loop_depth(*keyword)) return;
  Instruction* top = emit_line(keyword.get());
  compile_statement();
  TokenPtr word = next_token();
  if (!is_keyword(*word, KW_WHILE)) {
    token_error(word.get(), "Expected keyword WHILE");
    // A ";" or end of file goes back, so that skip_statement stops there and does not run into the
    // next statement.
    if (is(*word, TK_SEMICOLON) || is(*word, TK_END_OF_FILE)) push_back_token(std::move(word));
    skip_statement();
    // Every exit after raise_loop_depth has succeeded must lower the depth again, or a later BREAK
    // outside a loop would be accepted.
    return lower_loop_depth();
  }
  ExprNode* condition = parse_loop_condition();
  if (condition == nullptr) return lower_loop_depth();
  // In DO the condition follows the body, so CONTINUE must lead here, to the test, and not back to
  // the top.
  patch(compilerState.continueList[compilerState.loopDepth], code_here());
  compilerState.continueList[compilerState.loopDepth] = nullptr;
  // The condition can stand many lines below DO, so it sets its own line and not that of the
  // keyword.
  emit(OP_LINE, operand(condition->line));
  Instruction* jump = emit(OP_JUMP_IF_ZERO, operand(condition));
  emit(OP_JUMP, operand(top));
  jump->b.instruction = code_here();
  lower_loop_depth();
}

// The code is laid out as start expression, test, body, step expression and jump back to the test.
// All three expressions are parsed before anything is emitted, because the step is written ahead
// of the body but runs after it.
void compile_for(TokenPtr keyword) {
  TokenPtr token = next_token();
  if (!is(*token, TK_LPAREN)) return fail_statement(std::move(token), "Missing left parenthesis");
  // Parts not yet parsed stay null, so give_up can pass over all three whichever one failed.
  ExprNode* parts[3] = {nullptr, nullptr, nullptr};
  auto give_up = [&](TokenPtr at, const char* message) {
    for (ExprNode* part : parts) free_tree(part);
    // The token is null when parse_expression itself failed; then the statement is only skipped,
    // with no message from here.
    if (at) return fail_statement(std::move(at), message);
    skip_statement();
  };
  for (int i = 0; i < 3; ++i) {
    parts[i] = parse_expression(true, false);
    if (parts[i] == nullptr) return give_up(nullptr, nullptr);
    token = next_token();
    TokenKind wanted = i < 2 ? TK_SEMICOLON : TK_RPAREN;
    if (!is(*token, wanted)) return give_up(std::move(token), i < 2 ? "Syntax error" : "Missing right parenthesis");
  }
  if (parts[1]->kind == NK_END) {
    // An empty condition is always true: the loop ends by BREAK or STOP.
    parts[1]->kind = NK_CONST;
    // With the constant 1 the OP_JUMP_IF_ZERO below needs no special case: it is emitted as usual
    // and never jumps.
    parts[1]->number = 1;
  }
  if (!raise_loop_depth(*keyword)) {
    for (ExprNode* part : parts) free_tree(part);
    return;
  }
  emit_line(keyword.get());
  emit(OP_EXPR, operand(parts[0]));
  // Placed after the start expression, so that the jump back does not run it again.
  Instruction* top = emit_line(keyword.get());
  Instruction* jump = emit(OP_JUMP_IF_ZERO, operand(parts[1]));
  compile_statement();
  // CONTINUE must still run the step expression; a jump straight to the test would leave the loop
  // variable unchanged.
  patch(compilerState.continueList[compilerState.loopDepth], code_here());
  compilerState.continueList[compilerState.loopDepth] = nullptr;
  // The body has set lines of its own, so the FOR line is set again for the step.
  emit_line(keyword.get());
  emit(OP_EXPR, operand(parts[2]));
  emit(OP_JUMP, operand(top));
  jump->b.instruction = code_here();
  lower_loop_depth();
}

void compile_break_or_continue(TokenPtr keyword, bool isBreak) {
  if (compilerState.loopDepth == 0) {
    token_error(keyword.get(), isBreak ? "BREAK statement is not in range of WHILE or FOR statment."
                                       : "CONTINUE statement is not in range of WHILE or FOR statment.");
    // The ";" is left unread and compile_statement then takes it as an empty statement.
    return;
  }
  Instruction*& head = isBreak ? compilerState.breakList[compilerState.loopDepth]
                               : compilerState.continueList[compilerState.loopDepth];
  // The new jump goes to the front of the chain: its b operand takes the old head and its target
  // stays null until patch. After two BREAKs the head is the second, its b points at the first,
  // and the first one's b is null.
  head = emit(OP_JUMP, operand(static_cast<Instruction*>(nullptr)), operand(head));
  expect_semicolon(keyword.get());
}

void compile_stop(TokenPtr keyword) {
  emit_line(keyword.get());
  emit(OP_STOP);
  expect_semicolon(keyword.get());
}

void compile_model(TokenPtr keyword) {
  // Set before anything is parsed, so a MODEL with errors counts as seen too.
  compilerState.modelSeen = true;
  emit_line(keyword.get());
  Symbol* dependent = nullptr;
  TokenPtr name = next_token();
  if (is(*name, TK_IDENTIFIER)) {
    // Only the second token tells the two forms apart: "y = a * x" names a dependent variable,
    // while in "a * x - y" the name already belongs to the expression.
    TokenPtr equals = next_token();
    if (is(*equals, TK_ASSIGN)) {
      dependent = need_symbol(name->text);
      if (dependent->kind == SK_PARAMETER) {
        token_error(name.get(),
                    format_text("A parameter may not be used as dependent variable: %s", dependent->name.c_str()));
      } else {
        if (compilerState.dependentVariable != nullptr && compilerState.dependentVariable != dependent) {
          token_error(name.get(), "A different dependent variable was used in an earlier MODEL");
        }
        // After a report the newer variable is kept, so later MODEL statements are compared with
        // that one.
        compilerState.dependentVariable = dependent;
      }
    } else {
      // Pushed back in reverse order of reading, so that the name comes out first again.
      push_back_token(std::move(equals));
      push_back_token(std::move(name));
    }
  } else {
    push_back_token(std::move(name));
  }
  ExprNode* tree = parse_expression(true, true);
  if (tree == nullptr) return skip_statement();
  // The tree goes into b here, not into a as for OP_EXPR; release_blocks relies on this when it
  // frees trees. A null a means that no dependent variable was named.
  emit(OP_MODEL, operand(dependent), operand(tree));
  expect_semicolon(keyword.get());
}

// Every statement that begins with a keyword, and the routine that compiles
// it from its keyword token; a keyword not listed begins no statement.
struct StatementEntry {
  Keyword keyword;
  void (*compile)(TokenPtr keyword);
};

// Both the dispatch and the check for misspelt keywords search this table, so a new statement
// needs a single row. The lambdas supply the extra argument of shared routines. compile_if reads
// the ELSE that belongs to it, so the ELSE row is reached only by a stray one.
constexpr StatementEntry STATEMENTS[] = {
    {KW_CONSTANT, [](TokenPtr keyword) { compile_double_statement(std::move(keyword), true); }},
    {KW_DOUBLE, [](TokenPtr keyword) { compile_double_statement(std::move(keyword), false); }},
    {KW_VARIABLES, compile_variables_statement},
    {KW_PARAMETERS, compile_parameters_statement},
    {KW_IF, compile_if},
    {KW_ELSE, [](TokenPtr keyword) { token_error(keyword.get(), "This ELSE is not within an IF statement"); }},
    {KW_WHILE, compile_while},
    {KW_DO, compile_do},
    {KW_FOR, compile_for},
    {KW_BREAK, [](TokenPtr keyword) { compile_break_or_continue(std::move(keyword), true); }},
    {KW_CONTINUE, [](TokenPtr keyword) { compile_break_or_continue(std::move(keyword), false); }},
    {KW_STOP, compile_stop},
    {KW_FUNCTION, compile_model},
    {KW_DATA, compile_data_statement},
    {KW_PLOT, [](TokenPtr keyword) { compile_plot_statement(std::move(keyword), PK_PLOT); }},
    {KW_RPLOT, [](TokenPtr keyword) { compile_plot_statement(std::move(keyword), PK_RPLOT); }},
    {KW_NPLOT, [](TokenPtr keyword) { compile_plot_statement(std::move(keyword), PK_NPLOT); }},
    {KW_SPLOT, [](TokenPtr keyword) { compile_plot_statement(std::move(keyword), PK_SPLOT); }},
    {KW_OUTPUT, compile_output_statement},
    {KW_POUTPUT, compile_poutput_statement},
    {KW_RESULTS, compile_results_statement},
    {KW_ANGLETYPE, compile_angletype},
    {KW_CONFIDENCE, compile_confidence},
    {KW_CONSTRAIN, compile_constrain},
    {KW_CORRELATE, compile_correlate},
    {KW_COVARIANCE, compile_covariance},
    {KW_DATASKIP, compile_dataskip},
    {KW_DERIVATIVES, compile_derivatives},
    {KW_ITERATIONS, compile_iterations},
    {KW_NOECHO, compile_noecho},
    {KW_PRESOLUTION, compile_presolution},
    {KW_SWEEP, compile_sweep},
    {KW_TITLE, compile_title},
    {KW_TOLERANCE, compile_tolerance},
    {KW_WIDTH, compile_width},
};

void compile_keyword_statement(TokenPtr keyword) {
  const StatementEntry* entry = std::find_if(std::begin(STATEMENTS), std::end(STATEMENTS),
                                             [&](const StatementEntry& e) { return e.keyword == keyword->keyword; });
  if (entry == std::end(STATEMENTS)) return token_error(keyword.get(), "Unrecognized statement");
  entry->compile(std::move(keyword));
}

bool begins_statement(int keyword) {
  return std::any_of(std::begin(STATEMENTS), std::end(STATEMENTS),
                     [&](const StatementEntry& e) { return e.keyword == keyword; });
}

// A statement that begins with a name that is not declared but is closest to
// a statement keyword, and goes on as statements of keywords do (a name, a
// number, a string or the ";" itself), is taken for that keyword misspelt:
// one report with the hint and the statement skipped to its ";", rather than
// an expression statement whose every name and missing ";" is reported.
bool skip_misspelt_statement(TokenPtr& first) {
  // A declared name is never taken for a misspelling, however close it is to a keyword.
  if (find_symbol(first->text) != nullptr) return false;
  NameHint hint = name_hint(first->text);
  if (hint.keyword == 0 || !begins_statement(hint.keyword)) return false;
  TokenPtr next = next_token();
  bool likeStatement = is(*next, TK_IDENTIFIER) || is(*next, TK_NUMBER) || is(*next, TK_STRING) || is(*next, TK_SEMICOLON);
  // Put back before the decision, since either the skipping loop or the expression parser has to
  // read it.
  push_back_token(std::move(next));
  if (!likeStatement) return false;
  token_error(first.get(), undefined_name_message(first->text, hint));
  // Skipped without counting a second error for the same mistake.  The
  // names it would have declared count as reported, so that their uses in
  // the statements after it do not repeat the one mistake name by name.
  for (;;) {
    TokenPtr token = next_token();
    if (is(*token, TK_IDENTIFIER) && find_symbol(token->text) == nullptr) define_reported_name(token->text);
    if (is(*token, TK_SEMICOLON)) return true;
    if (is(*token, TK_END_OF_FILE)) {
      push_back_token(std::move(token));
      return true;
    }
  }
}

// Skips a statement too deeply nested to compile, braces balanced, so that
// the rest of the file is still read statement by statement.
void skip_nested_statement(TokenPtr token) {
  int braces = 0;
  runState.compileErrorCount++;
  for (;;) {
    if (is(*token, TK_END_OF_FILE)) return push_back_token(std::move(token));
    if (is(*token, TK_LBRACE)) braces++;
    // Ends at the brace that closes the outermost open one. In "{ a; { b; } }" the count runs 1,
    // 2, 1, 0 and the last brace ends the skip; the semicolons inside are passed over because the
    // count is not 0.
    if (is(*token, TK_RBRACE) && --braces <= 0) return;
    if (is(*token, TK_SEMICOLON) && braces == 0) return;
    token = next_token();
  }
}

}  // namespace

void compile_statement() {
  TokenPtr token = next_token();
  // Returns before the nesting count is raised, so there is nothing to lower. The end of file
  // stays for the callers, which test for it themselves.
  if (is(*token, TK_END_OF_FILE)) return push_back_token(std::move(token));
  // Every nested statement is another level of C++ recursion, so this bound also limits the stack
  // used.
  if (compilerState.statementNesting >= MAX_STATEMENT_NESTING) {
    if (!compilerState.nestingReported) token_error(token.get(), "Statements are nested too deeply");
    // Once this is set, further statements that are too deep are skipped without repeating the
    // message.
    compilerState.nestingReported = true;
    return skip_nested_statement(std::move(token));
  }
  compilerState.statementNesting++;
  switch (token->kind) {
    case TK_NOT:
      token_error(token.get(), "Misuse of '!' character (comments begin with '//')");
      skip_statement();
      break;
    case TK_NUMBER:
      token_error(token.get(), "Syntax error (missing DATA statement?)");
      end_run(0);
    case TK_SEMICOLON:
      break;
    case TK_LBRACE:
      compile_block(std::move(token));
      break;
    case TK_RBRACE:
      token_error(token.get(), "There is no matching open brace for this close brace");
      break;
    case TK_KEYWORD:
      compile_keyword_statement(std::move(token));
      break;
    case TK_IDENTIFIER:
      // Tried first, because the expression parser would report the unknown name and what follows
      // it separately.
      if (!skip_misspelt_statement(token)) compile_expression_statement(std::move(token));
      break;
    default:
      compile_expression_statement(std::move(token));
      break;
  }
  compilerState.statementNesting--;
}

void compile_program() {
  for (;;) {
    TokenPtr token = next_token();
    // The kind is noted before the push-back, which leaves the token pointer null.
    bool end = is(*token, TK_END_OF_FILE);
    push_back_token(std::move(token));
    if (end) return;
    compile_statement();
  }
}
