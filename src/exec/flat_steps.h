// flat_steps.h - the steps of a flat program: their operations, the step
// record and the program they make.
//
// A step reads its operands through pointers, to a constant of the program,
// to the value of an earlier step or straight to a variable, and leaves its
// own value in the step, so a run walks memory in order and never recurses.
// An operand that is the value of the step just before is read from a
// register by a "register form" of the operation (ST_ADD_YA: y is that
// value), which spares the run a store and a load on the path from one
// operation to the next.
#pragma once

#include <cstdint>
#include <vector>

#include "functions/builtin_function.h"

struct ExprNode;
struct Instruction;
struct SourceLine;
struct Symbol;

// Every step operation, in the order of their codes; the interpreter's
// table of handlers is made from the same list.
#define QARTO_STEP_OPERATIONS(OP) \
  /* Statements. */ \
  OP(LINE)                     /* line: the statement's source line (only where lines are not known beforehand) */ \
  OP(JUMP)                     /* jump: the step to go on with */ \
  OP(JUMP_IF_ZERO)             /* x: condition; jump when it is 0; then ends the run if it stopped */ \
  OP(END_STATEMENT)            /* ends the run if the statement stopped it */ \
  OP(MODEL)                    /* x: model value; symbol: dependent variable or null; then as ST_END_STATEMENT */ \
  OP(MODEL_AND_STOP)           /* ST_MODEL where the program ends right after it */ \
  OP(STOP)                     /* the end of the program */ \
  OP(INVALID_OPCODE)           /* count: an opcode the interpreter does not know */ \
  /* Values. */ \
  OP(COPY)                     /* x, read now */ \
  OP(ADD) \
  OP(SUB) \
  OP(MUL) \
  OP(DIV) \
  OP(MOD) \
  OP(POW) \
  OP(SQUARE)                   /* x ^ 2 with a constant 2 */ \
  OP(CUBE)                     /* x ^ 3 with a constant 3 */ \
  OP(NEG)                      /* -x */ \
  OP(NEG_MUL)                  /* (-x) * y, for a minus sign on a number or variable that is multiplied */ \
  OP(MUL_ADD)                  /* x * y + z, the product rounded first */ \
  OP(SUB_MUL)                  /* z - x * y */ \
  OP(MUL_SUB)                  /* x * y - z */ \
  OP(NOT) \
  OP(LT) \
  OP(LE) \
  OP(GT) \
  OP(GE) \
  OP(EQ) \
  OP(NE) \
  OP(AND) \
  OP(OR) \
  OP(SELECT)                   /* x: then, y: else, z: condition */ \
  OP(CALL)                     /* node: the call; count arguments from the argument list at `first` */ \
  OP(CALL_ONE)                 /* node: the call (PRINTF or RETURN); x: its one argument */ \
  OP(CALL_DIRECT)              /* function: the run rule of a one-argument function; x: the argument */ \
  OP(EXP)                      /* EXP with its checks, x: the argument (the commonest call of all) */ \
  OP(TOO_MANY_ARGUMENTS) \
  OP(READ_ELEMENT)             /* symbol: the array; y (and z for two subscripts) the subscripts */ \
  OP(INVALID_ITEM)             /* node: a tree node the evaluator does not know */ \
  /* Assignments: x the value, the target as `target` says. */ \
  OP(ASSIGN) \
  OP(ASSIGN_VARIABLE)          /* place: the scalar assigned; its own value is x */ \
  OP(ADD_ASSIGN) \
  OP(SUB_ASSIGN) \
  OP(MUL_ASSIGN) \
  OP(DIV_ASSIGN) \
  OP(PRE_INC) \
  OP(PRE_DEC) \
  OP(POST_INC) \
  OP(POST_DEC) \
  /* Operations that take their operand marked A from the step just before, */ \
  /* through a register instead of memory. */ \
  OP(ADD_XA) OP(ADD_YA) OP(SUB_XA) OP(SUB_YA) OP(MUL_XA) OP(MUL_YA) OP(DIV_XA) OP(DIV_YA) \
  OP(MUL_ADD_XA) OP(MUL_ADD_YA) OP(MUL_ADD_ZA) OP(SQUARE_A) OP(NEG_A) OP(EXP_A) OP(CALL_DIRECT_A) \
  OP(MODEL_A) OP(MODEL_AND_STOP_A) OP(ASSIGN_VARIABLE_A)

enum StepOp : std::uint8_t {
#define QARTO_STEP_CODE(name) ST_##name,
  QARTO_STEP_OPERATIONS(QARTO_STEP_CODE)
#undef QARTO_STEP_CODE
  ST_COUNT
};

// Where an assignment stores.
enum StepTarget : std::uint8_t {
  TG_SCALAR,    // place: a scalar's value
  TG_ELEMENT1,  // symbol: an array with one subscript, y
  TG_ELEMENT2,  // symbol: an array with two subscripts, y and z
  TG_INVALID,   // not a variable: "Invalid token type for lvalue"
};

// A step fills one cache line of its own, which keeps a run's speed from
// depending on where the program happened to be allocated.
struct alignas(64) Step {
  const double* x = nullptr;  // first operand
  const double* y = nullptr;  // second operand; first subscript
  const double* z = nullptr;  // third operand; second subscript
  union {
    const ExprNode* node;      // calls and unknown tree nodes
    Symbol* symbol;            // arrays; the dependent variable of ST_MODEL
    double* place;             // the scalar of TG_SCALAR
    RunRule function;          // ST_CALL_DIRECT
  };
  double value = 0;            // the step's result, read by later steps
  SourceLine* line = nullptr;  // ST_LINE: its line; a step that may report: the line it reports, when known
  const void* handler = nullptr;  // the interpreter's code for `op`, set by thread_steps (threaded dispatch)
  std::uint32_t first = 0;     // jumps: the target step; ST_CALL: its first argument
  StepOp op = ST_STOP;
  std::uint8_t count = 0;      // ST_CALL: argument values; ST_INVALID_OPCODE: the opcode
  StepTarget target = TG_SCALAR;
  Step() : node(nullptr) {}
};

struct FlatProgram {
  const Instruction* source = nullptr;     // the statement code translated, or null
  std::vector<Step> steps;                 // the program, run from the first step
  std::vector<double> constants;           // numbers of the trees; 0 first, for absent operands
  std::vector<const double*> arguments;    // the argument values of ST_CALL steps, in order
  bool threaded = false;                   // whether thread_steps has given the steps their handlers
  std::uint64_t translation = 0;           // which translation of the process made it (from 1)
};
