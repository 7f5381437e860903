// statement_code.cpp - appending instructions to blocks of statement code.
#include "lang/statement_code.h"

#include "lang/expr_node.h"

CodeState codeState;

namespace {

Instruction* new_block() {
  codeState.blocks.push_back(std::make_unique<Instruction[]>(CODE_BLOCK_SLOTS));
  codeState.used = 0;
  return &codeState.blocks.back()[0];
}

}  // namespace

namespace {

// The trees belong to the code that points at them.
void release_blocks(CodeState& state) {
  for (auto& block : state.blocks) {
    for (int i = 0; i < CODE_BLOCK_SLOTS; ++i) {
      Instruction& ins = block[i];
      if (ins.opcode == OP_EXPR || ins.opcode == OP_JUMP_IF_ZERO) free_tree(ins.a.node);
      if (ins.opcode == OP_MODEL) free_tree(ins.b.node);
      ins = Instruction{};
    }
  }
  state.blocks.clear();
  state.used = 0;
}

}  // namespace

CodeState::~CodeState() { release_blocks(*this); }

void reset_code() { release_blocks(codeState); }

void start_code() {
  reset_code();
  new_block();
}

Instruction* code_here() { return &codeState.blocks.back()[codeState.used]; }

Instruction* code_start() { return codeState.blocks.empty() ? nullptr : &codeState.blocks.front()[0]; }

Instruction* emit(Opcode opcode, Operand a, Operand b) {
  Instruction* slot = code_here();
  slot->opcode = opcode;
  slot->a = a;
  slot->b = b;
  if (++codeState.used == CODE_BLOCK_SLOTS - 1) {
    // The last slot of a full block jumps to the first slot of the next one.
    Instruction* link = &codeState.blocks.back()[CODE_BLOCK_SLOTS - 1];
    link->opcode = OP_JUMP;
    link->a.instruction = new_block();
    link->b.instruction = nullptr;
  }
  return slot;
}
