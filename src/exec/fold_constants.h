// fold_constants.h - constant folding of expression trees while compiling.
#pragma once

struct ExprNode;

ExprNode* fold_constants(ExprNode* node);
// Calls: folded by the execution engine; until then the call keeps its folded arguments.
ExprNode* fold_call(ExprNode* node);
