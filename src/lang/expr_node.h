// expr_node.h - expression trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lang/lexer.h"

struct SourceLine;
struct Symbol;

enum ExprKind : std::uint8_t {
  NK_NAME = 1,
  NK_VAR = 2,
  NK_CONST = 3,
  NK_CALL = 4,
  NK_ADD = 5,
  NK_SUB = 6,
  NK_MUL = 7,
  NK_DIV = 8,
  NK_MOD = 9,
  NK_POW = 10,
  NK_COMMA = 11,
  NK_LPAREN = 12,
  NK_RPAREN = 13,
  NK_NEG = 14,
  NK_END = 15,
  NK_LT = 16,
  NK_LE = 17,
  NK_GT = 18,
  NK_GE = 19,
  NK_EQ = 20,
  NK_NE = 21,
  NK_AND = 22,
  NK_OR = 23,
  NK_NOT = 24,
  NK_ASSIGN = 25,
  NK_ADD_ASSIGN = 26,
  NK_MUL_ASSIGN = 27,
  NK_DIV_ASSIGN = 28,
  NK_SUB_ASSIGN = 29,
  NK_PRE_INC = 30,
  NK_PRE_DEC = 31,
  NK_POST_INC = 32,
  NK_POST_DEC = 33,
  NK_STRING = 34,
  NK_ELEMENT = 35,
  NK_LBRACKET = 36,
  NK_RBRACKET = 37,
  NK_COND = 38,
  NK_COLON = 39,
};

// Node flag bits.
constexpr std::uint8_t NF_VARYING = 1;  // call: never evaluated while compiling
constexpr std::uint8_t NF_STRINGS = 2;  // call: string literals allowed as arguments
constexpr std::uint8_t NF_LVALUE = 4;   // written by an assignment or ++/--, not read first

struct ExprNode {
  ExprNode* left = nullptr;       // first operand; assignment target; ++/-- operand; then-branch
  ExprNode* right = nullptr;      // second operand; assigned value; unary operand; else-branch; subscript
  ExprNode* condition = nullptr;  // condition of ?:
  ExprNode* firstArg = nullptr;   // first argument of a call
  ExprNode* nextArg = nullptr;    // next argument after this one
  TokenPtr token;                 // the token the node was made from
  SourceLine* line = nullptr;     // line of that token, for messages
  Symbol* symbol = nullptr;       // variables and array elements
  std::string text;               // strings
  double number = 0;              // numbers
  ExprKind kind = NK_END;
  std::uint8_t function = 0;      // function code of a call
  std::uint8_t flags = 0;         // NF_VARYING, NF_STRINGS, NF_LVALUE
  std::uint16_t height = 1;       // nodes on the longest path below and including this one
  std::string name;               // identifier text of name, variable and call nodes
};

// A new node.  Every node of the run is counted until free_tree releases it,
// so that the nodes a fatal end left in the parser's hands can still go.
ExprNode* new_node();
// Releases a tree with its tokens (operands, condition and argument list).
void free_tree(ExprNode* node);
// Releases every node still counted.  Only for the reset between runs, after
// the statement code has released its trees: what is left then belongs to
// no one, because a fatal end unwound the parse that held it.
void release_stray_nodes();
// The nodes now counted (for tests).
std::size_t live_node_count();
