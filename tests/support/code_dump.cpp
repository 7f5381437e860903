// code_dump.cpp - readable forms of statement code and expression trees.
#include "support/code_dump.h"

#include <map>

#include "functions/builtin_table.h"
#include "lang/expr_node.h"
#include "lang/source_reader.h"
#include "lang/statement_code.h"
#include "lang/symbols.h"
#include "platform/number_format.h"

namespace {

// Renders statement code and expression trees as text that tests can compare. all_slots flattens
// the blocks of the global codeState into one list, and dump_code and code_tree both walk that
// list, so they agree on the order of the slots. dump_code shows jump targets as positions in the
// list and leaves each tree to dump_tree, which recurses through the nodes. The list points into
// the blocks themselves rather than at copies.
std::vector<Instruction*> all_slots() {
  std::vector<Instruction*> slots;
  for (std::size_t b = 0; b < codeState.blocks.size(); ++b) {
    // Blocks before the last count as full; only the last is partly filled, up to codeState.used.
    // With three blocks that makes twice CODE_BLOCK_SLOTS plus used.
    int count = b + 1 < codeState.blocks.size() ? CODE_BLOCK_SLOTS : codeState.used;
    for (int i = 0; i < count; ++i) slots.push_back(&codeState.blocks[b][i]);
  }
  return slots;
}

const char* op_name(ExprKind kind) {
  switch (kind) {
    case NK_ADD: return "+";
    case NK_SUB: return "-";
    case NK_MUL: return "*";
    case NK_DIV: return "/";
    case NK_MOD: return "%";
    case NK_POW: return "^";
    case NK_COMMA: return ",";
    case NK_NEG: return "neg";
    case NK_LT: return "<";
    case NK_LE: return "<=";
    case NK_GT: return ">";
    case NK_GE: return ">=";
    case NK_EQ: return "==";
    case NK_NE: return "!=";
    case NK_AND: return "&&";
    case NK_OR: return "||";
    case NK_NOT: return "!";
    case NK_ASSIGN: return "=";
    case NK_ADD_ASSIGN: return "+=";
    case NK_MUL_ASSIGN: return "*=";
    case NK_DIV_ASSIGN: return "/=";
    case NK_SUB_ASSIGN: return "-=";
    case NK_PRE_INC: return "++pre";
    case NK_PRE_DEC: return "--pre";
    case NK_POST_INC: return "post++";
    case NK_POST_DEC: return "post--";
    case NK_COND: return "?";
    default: return "op";
  }
}

}  // namespace

std::string dump_tree(const ExprNode* node) {
  if (node == nullptr) return "null";
  switch (node->kind) {
    case NK_CONST: return format_text("%.15g", node->number);
    case NK_VAR: return node->symbol->name;
    case NK_STRING: return "\"" + node->text + "\"";
    case NK_END: return "end";
    case NK_NAME: return "name:" + node->name;
    // The subscript hangs on the right; two subscripts are one comma node, hence a[(, i j)].
    case NK_ELEMENT: return node->symbol->name + "[" + dump_tree(node->right) + "]";
    case NK_CALL: {
      const BuiltinFunction* row = builtin_of_code(node->function);
      const std::string name = row != nullptr ? row->name : "?";
      std::string out = name + "(";
      // Arguments form a chain through nextArg, not a left and right pair, so they need their own
      // loop.
      for (const ExprNode* arg = node->firstArg; arg != nullptr; arg = arg->nextArg) {
        if (arg != node->firstArg) out += " ";
        out += dump_tree(arg);
      }
      return out + ")";
    }
    default: {
      std::string out = std::string("(") + op_name(node->kind);
      // The condition comes first, so a conditional reads (? condition left right). Absent
      // children are skipped, which lets a one-operand operator print correctly whichever side
      // holds its operand.
      if (node->condition != nullptr) out += " " + dump_tree(node->condition);
      if (node->left != nullptr) out += " " + dump_tree(node->left);
      if (node->right != nullptr) out += " " + dump_tree(node->right);
      return out + ")";
    }
  }
}

std::string dump_code() {
  std::vector<Instruction*> slots = all_slots();
  std::map<const Instruction*, int> number;
  // All slots are numbered before any is printed, because a jump may lead forward to a slot not
  // yet reached.
  for (std::size_t i = 0; i < slots.size(); ++i) number[slots[i]] = static_cast<int>(i);
  auto target = [&](const Instruction* ins) {
    auto it = number.find(ins);
    // A target outside the list, null included, prints as "?".
    return it == number.end() ? std::string("?") : std::to_string(it->second);
  };
  std::string out;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Instruction& ins = *slots[i];
    out += std::to_string(i) + " ";
    switch (ins.opcode) {
      // The opcode decides which member of a and b is read: here the tree is in a and the target
      // in b, while a plain jump keeps its target in a.
      case OP_JUMP_IF_ZERO: out += "JZ " + dump_tree(ins.a.node) + " ->" + target(ins.b.instruction); break;
      case OP_JUMP: out += "JUMP ->" + target(ins.a.instruction); break;
      case OP_LINE: out += "LINE " + std::to_string(ins.a.line->number); break;
      case OP_STOP: out += "STOP"; break;
      case OP_EXPR: out += "EXPR " + dump_tree(ins.a.node); break;
      case OP_MODEL:
        out += "MODEL " + (ins.a.symbol ? ins.a.symbol->name : std::string("-")) + " " + dump_tree(ins.b.node);
        break;
      default: out += "?" + std::to_string(ins.opcode); break;
    }
    out += "\n";
  }
  return out;
}

const ExprNode* code_tree(int n) {
  for (Instruction* ins : all_slots()) {
    // The count drops only at an instruction that carries a tree, since && skips n-- otherwise.
    // For LINE, EXPR, MODEL and n = 1, the EXPR lowers n to 0 and the MODEL's tree is returned.
    if (ins->opcode == OP_EXPR && n-- == 0) return ins->a.node;
    if (ins->opcode == OP_MODEL && n-- == 0) return ins->b.node;
  }
  return nullptr;
}
