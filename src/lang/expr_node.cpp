// expr_node.cpp - releasing expression trees.
#include "lang/expr_node.h"

#include <vector>

void free_tree(ExprNode* node) {
  // An explicit stack, so that releasing never depends on the tree's height.
  std::vector<ExprNode*> pending;
  if (node != nullptr) pending.push_back(node);
  while (!pending.empty()) {
    ExprNode* n = pending.back();
    pending.pop_back();
    for (ExprNode* child : {n->left, n->right, n->condition, n->firstArg, n->nextArg}) {
      if (child != nullptr) pending.push_back(child);
    }
    delete n;
  }
}
