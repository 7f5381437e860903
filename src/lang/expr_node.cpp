// expr_node.cpp - releasing expression trees.
#include "lang/expr_node.h"

#include <unordered_set>
#include <vector>

namespace {

// Never destroyed, so that code released during static destruction still finds it.
std::unordered_set<ExprNode*>& live_nodes() {
  static auto* nodes = new std::unordered_set<ExprNode*>;
  return *nodes;
}

}  // namespace

ExprNode* new_node() {
  auto* node = new ExprNode;
  live_nodes().insert(node);
  return node;
}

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
    live_nodes().erase(n);
    delete n;
  }
}

void release_stray_nodes() {
  std::unordered_set<ExprNode*>& nodes = live_nodes();
  for (ExprNode* node : nodes) delete node;
  nodes.clear();
}

std::size_t live_node_count() { return live_nodes().size(); }
