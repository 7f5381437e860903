// expr_parser.h - the recursive-descent expression parser.
#pragma once

#include "lang/expr_node.h"

struct Token;

constexpr int MAX_EXPRESSION_NESTING = 256;  // parentheses, unary operators, calls in calls
constexpr int MAX_TREE_HEIGHT = 4096;        // nodes on any path of a tree

void reset_parser();
// One expression from the token stream, folded; null after an error.
ExprNode* parse_expression(bool commaAllowed, bool inModel);
// A constant expression's value, or 0 after "Only a constant expression may be specified.".
double parse_constant();
// compile_error at the node's line, and the expression-error flag of the parse.
void node_error(const ExprNode* node, const std::string& text);
