// code_dump.h - readable forms of statement code and expression trees, for tests.
#pragma once

#include <string>

struct ExprNode;
struct Instruction;

// One line per slot of the current statement code, slots numbered from 0 in
// block order: "3 JZ ->5", "4 JUMP ->0", "0 LINE 2", "1 EXPR (= x 1)", "9 STOP".
std::string dump_code();
// Prefix form of a tree: (+ a (* b 2)), y, 3.5, SIN(x), a[(, i j)].
std::string dump_tree(const ExprNode* node);
// The tree of the n-th OP_EXPR or OP_MODEL instruction of the code (from 0).
const ExprNode* code_tree(int n);
