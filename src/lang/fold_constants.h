// fold_constants.h - constant folding of expression trees while compiling.
#pragma once

struct ExprNode;

// The tree with every subtree of numbers computed; returns the new root.
ExprNode* fold_constants(ExprNode* node);
// A call: its arguments folded, then the call itself by the fold rule of its
// function's row when they are all numbers.
ExprNode* fold_call(ExprNode* node);
