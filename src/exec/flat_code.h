// flat_code.h - the model program translated to one flat list of steps.
//
// The statement code and its expression trees are translated once, after a
// clean compile, into a single array of steps that the interpreter runs top
// to bottom: a tree becomes its operators in the order the run evaluates
// them (left operand before right, no short-circuit, both branches of ?:
// before the condition, an assigned value before its target's subscripts),
// and each statement becomes one step after the steps of its expression.
// A step reads its operands through pointers, to a constant of the program,
// to the value of an earlier step or straight to a variable, and leaves its
// own value in the step, so a run walks memory in order and never recurses.
//
// A step that may report a run-time error knows the line it reports at, the
// line whose statement it belongs to, so the steps that only set the current
// line are left out; where a report's line could depend on the way the run
// came (no program the compiler writes has such a place), they stay.
//
// A variable read in place is read when the step that uses it runs, not
// where it stands in the tree; where a later operand of the same operator
// may assign to variables, the variable is first copied into a step of its
// own, so `k + (k = 5)` still adds the old value of k.
#pragma once

#include <cstdint>
#include <vector>

struct ExprNode;
struct Instruction;
struct SourceLine;
struct Symbol;

enum StepOp : std::uint8_t {
  // Statements.
  ST_LINE,            // line: the statement's source line (only where lines are not known beforehand)
  ST_JUMP,            // jump: the step to go on with
  ST_JUMP_IF_ZERO,    // x: condition; jump when it is 0; then ends the run if it stopped
  ST_END_STATEMENT,   // ends the run if the statement stopped it
  ST_MODEL,           // x: model value; symbol: dependent variable or null; then as ST_END_STATEMENT
  ST_MODEL_AND_STOP,  // ST_MODEL where the program ends right after it
  ST_STOP,            // the end of the program
  ST_INVALID_OPCODE,  // count: an opcode the interpreter does not know
  // Values.
  ST_COPY,            // x, read now
  ST_ADD,
  ST_SUB,
  ST_MUL,
  ST_DIV,
  ST_MOD,
  ST_POW,
  ST_SQUARE,          // x ^ 2 with a constant 2
  ST_CUBE,            // x ^ 3 with a constant 3
  ST_NEG,             // -x
  ST_NEG_MUL,         // (-x) * y, for a minus sign on a number or variable that is multiplied
  ST_MUL_ADD,         // x * y + z, the product rounded first
  ST_SUB_MUL,         // z - x * y
  ST_MUL_SUB,         // x * y - z
  ST_NOT,
  ST_LT,
  ST_LE,
  ST_GT,
  ST_GE,
  ST_EQ,
  ST_NE,
  ST_AND,
  ST_OR,
  ST_SELECT,          // x: then, y: else, z: condition
  ST_CALL,            // node: the call; count arguments from the argument list at `first`
  ST_CALL_ONE,        // node: the call; x: its one argument
  ST_CALL_DIRECT,     // function: a one-argument function with its checks; x: the argument
  ST_EXP,             // EXP with its checks, x: the argument (the commonest call of all)
  ST_TOO_MANY_ARGUMENTS,
  ST_READ_ELEMENT,    // symbol: the array; y (and z for two subscripts) the subscripts
  ST_INVALID_ITEM,    // node: a tree node the evaluator does not know
  // Assignments: x the value, the target as `target` says.
  ST_ASSIGN,
  ST_ASSIGN_VARIABLE, // place: the scalar assigned; its own value is x
  ST_ADD_ASSIGN,
  ST_SUB_ASSIGN,
  ST_MUL_ASSIGN,
  ST_DIV_ASSIGN,
  ST_PRE_INC,
  ST_PRE_DEC,
  ST_POST_INC,
  ST_POST_DEC,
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
    double (*function)(double);  // ST_CALL_DIRECT
  };
  double value = 0;            // the step's result, read by later steps
  SourceLine* line = nullptr;  // ST_LINE: its line; a step that may report: the line it reports, when known
  const void* handler = nullptr;  // the interpreter's code for `op`, set by thread_steps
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
};

extern FlatProgram flatProgram;

// Translates the statement code that starts at `program` (the compiler's
// blocks) into flatProgram; a null program gives a program that only stops.
void build_flat_program(const Instruction* program);

// Gives each step the address of the interpreter's code for its operation,
// so that one step goes on to the next with a single jump.
void thread_steps(FlatProgram& program);

// Forgets the translation (its pointers lead into the trees and symbols of
// the run that made it).
void reset_flat_program();
