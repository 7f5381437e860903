// fold_constants.h - constant folding of expression trees while compiling.
#pragma once

#include <string>

struct ExprNode;

// How the folder reports a compile error at a node (the parser's node_error).
using NodeErrorReport = void (*)(const ExprNode* node, const std::string& text);

// The tree with every subtree of numbers computed; returns the new root.
ExprNode* fold_constants(ExprNode* node, NodeErrorReport report);
// A call: its arguments folded, then the call itself by the fold rule of its
// function's row when they are all numbers.
ExprNode* fold_call(ExprNode* node, NodeErrorReport report);
