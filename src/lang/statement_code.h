// statement_code.h - the instructions the statement compiler writes.
//
// Instructions are appended to blocks of 100 slots; when 99 are used, an
// OP_JUMP to the first slot of a new block fills the 100th.  An
// instruction's identity is its slot: instructions never move.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct ExprNode;
struct Symbol;
struct SourceLine;
struct Instruction;

enum Opcode : std::uint8_t {
  OP_JUMP_IF_ZERO = 2,  // a: condition, b: instruction when it is 0
  OP_JUMP = 3,          // a: target (b chains pending BREAK and CONTINUE jumps while compiling)
  OP_LINE = 5,          // a: the statement's source line
  OP_STOP = 6,
  OP_EXPR = 19,         // a: expression
  OP_MODEL = 20,        // a: dependent variable or none, b: model expression
};

union Operand {
  ExprNode* node;
  Symbol* symbol;
  SourceLine* line;
  Instruction* instruction;
};

struct Instruction {
  Opcode opcode = OP_STOP;
  Operand a{nullptr};
  Operand b{nullptr};
};

constexpr int CODE_BLOCK_SLOTS = 100;

struct CodeState {
  std::vector<std::unique_ptr<Instruction[]>> blocks;  // every block, in order
  int used = 0;  // instructions appended to the newest block
  CodeState() = default;
  CodeState(const CodeState&) = delete;
  CodeState& operator=(const CodeState&) = delete;
  ~CodeState();  // the trees the code points at go with it
};

extern CodeState codeState;

void reset_code();  // releases every block and every tree the code points to
void start_code();  // allocates the first block
Instruction* emit(Opcode opcode, Operand a = Operand{nullptr}, Operand b = Operand{nullptr});
// The slot where the next instruction will be appended.
Instruction* code_here();
Instruction* code_start();
// The instruction after this one in execution order of the slots (not following jumps).
inline Operand operand(ExprNode* n) { Operand o; o.node = n; return o; }
inline Operand operand(Symbol* s) { Operand o; o.symbol = s; return o; }
inline Operand operand(SourceLine* l) { Operand o; o.line = l; return o; }
inline Operand operand(Instruction* i) { Operand o; o.instruction = i; return o; }
