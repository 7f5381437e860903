// node_source.cpp - the tokens of an expression made into nodes, one
// token at a time, with one node of lookahead for the parser.
#include "lang/node_source.h"

#include <strings.h>

#include <utility>

#include "base/messages.h"
#include "lang/lexer.h"
#include "lang/symbols.h"

// Feeds an expression parser with nodes, building one from a lexer token at a time and resolving
// declared names through the symbol table as they are read. The functions share nodeSource, which
// holds one node of lookahead and the flag by which mark_use knows that a model statement is being
// read. A node put back with save_node comes out of read_node before any new token, and
// return_lookahead hands the token of a leftover node back to the lexer.
NodeSource nodeSource;

namespace {

ExprKind operator_kind(TokenKind kind) {
  switch (kind) {
    case TK_PLUS: return NK_ADD;
    case TK_MINUS: return NK_SUB;
    case TK_STAR: return NK_MUL;
    case TK_SLASH: return NK_DIV;
    case TK_PERCENT: return NK_MOD;
    case TK_POWER: return NK_POW;
    case TK_COMMA: return NK_COMMA;
    case TK_LPAREN: return NK_LPAREN;
    case TK_RPAREN: return NK_RPAREN;
    case TK_LESS: return NK_LT;
    case TK_LESS_EQUAL: return NK_LE;
    case TK_GREATER: return NK_GT;
    case TK_GREATER_EQUAL: return NK_GE;
    case TK_EQUAL_EQUAL: return NK_EQ;
    case TK_NOT_EQUAL: return NK_NE;
    case TK_AND: return NK_AND;
    case TK_OR: return NK_OR;
    case TK_NOT: return NK_NOT;
    case TK_ASSIGN: return NK_ASSIGN;
    case TK_PLUS_ASSIGN: return NK_ADD_ASSIGN;
    case TK_STAR_ASSIGN: return NK_MUL_ASSIGN;
    case TK_SLASH_ASSIGN: return NK_DIV_ASSIGN;
    case TK_MINUS_ASSIGN: return NK_SUB_ASSIGN;
    // A lone token does not show on which side its operand stands, so ++ and -- start out as the
    // prefix kinds.
    case TK_INCREMENT: return NK_PRE_INC;
    case TK_DECREMENT: return NK_PRE_DEC;
    case TK_LBRACKET: return NK_LBRACKET;
    case TK_RBRACKET: return NK_RBRACKET;
    case TK_QUESTION: return NK_COND;
    case TK_COLON: return NK_COLON;
    // Semicolons, braces, keywords and the end of the file land here and so end the expression.
    default: return NK_END;
  }
}

}  // namespace

bool is_pi(const std::string& name) { return strcasecmp(name.c_str(), "PI") == 0; }

void mark_use(Symbol* symbol) {
  symbol->flags |= SF_USED;
  if (nodeSource.inModel) symbol->flags |= SF_IN_MODEL;
}

// The node source: the saved node, or a new node made from the next token.
ExprNode* read_node() {
  if (nodeSource.lookahead != nullptr) {
    ExprNode* node = nodeSource.lookahead;
    nodeSource.lookahead = nullptr;
    return node;
  }
  TokenPtr token = next_token();
  ExprNode* node = new_node();
  node->line = token->line;
  switch (token->kind) {
    case TK_IDENTIFIER: {
      node->name = token->text;
      Symbol* symbol = find_symbol(token->text);
      if (symbol != nullptr) {
        mark_use(symbol);
        // A scalar constant is folded to its value as of this read; a constant with dimensions
        // stays a variable node, since it has no single number.
        if (symbol->kind == SK_CONSTANT && symbol->dims == 0) {
          node->kind = NK_CONST;
          node->number = symbol->initialValue;
        } else {
          node->kind = NK_VAR;
          node->symbol = symbol;
        }
      } else if (is_pi(token->text)) {
        // Reached only when the lookup fails, so a declared symbol named PI hides the built-in
        // value.
        node->kind = NK_CONST;
        node->number = PI_VALUE;
      } else {
        node->kind = NK_NAME;
      }
      break;
    }
    case TK_NUMBER:
      node->kind = NK_CONST;
      node->number = token->value;
      break;
    case TK_STRING:
      node->kind = NK_STRING;
      node->text = std::move(token->text);
      break;
    default:
      node->kind = operator_kind(token->kind);
      break;
  }
  if (node->kind == NK_END) {
    // The statement compiler sees this token again.
    push_back_token(std::move(token));
  } else {
    // The node keeps its token so that return_lookahead can still give it back.
    node->token = std::move(token);
  }
  return node;
}

void save_node(ExprNode* node) {
  if (nodeSource.lookahead != nullptr) {
    write_screen_note("** Saving over saved token\n");
    free_tree(nodeSource.lookahead);
  }
  nodeSource.lookahead = node;
}

void return_lookahead() {
  if (nodeSource.lookahead == nullptr) return;
  // An NK_END node has no token, because read_node already pushed it back; without this test a
  // null token would go to the lexer.
  if (nodeSource.lookahead->token) push_back_token(std::move(nodeSource.lookahead->token));
  free_tree(nodeSource.lookahead);
  nodeSource.lookahead = nullptr;
}

void reset_node_source() {
  free_tree(nodeSource.lookahead);
  nodeSource = NodeSource{};
}
