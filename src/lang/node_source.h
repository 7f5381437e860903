// node_source.h - the node source of the expression parser: each token of
// an expression becomes a node (a name already resolved to its symbol or
// constant where it is declared), with one node of lookahead.
#pragma once

#include <string>

#include "lang/expr_node.h"

struct Symbol;

constexpr double PI_VALUE = 3.141592653589793;

struct NodeSource {
  ExprNode* lookahead = nullptr;  // one node read ahead and not yet used
  bool inModel = false;           // the expression being read is a model statement's
};

extern NodeSource nodeSource;

// The saved node, or a new node made from the next token; a token that
// cannot be part of an expression goes back to the lexer as NK_END.
ExprNode* read_node();
// Keeps a node for the next read_node.
void save_node(ExprNode* node);
// At the end of an expression: a node read ahead gives its token back to the lexer.
void return_lookahead();
// Marks a symbol used (and used in the model while a model statement is read).
void mark_use(Symbol* symbol);
// Whether a name is PI, in any case.
bool is_pi(const std::string& name);
// Forgets the node read ahead (a new compile).
void reset_node_source();
