// flat_code.h - the model program translated to one flat list of steps.
//
// The statement code and its expression trees are translated once, after a
// clean compile, into a single array of steps that the interpreter runs top
// to bottom: a tree becomes its operators in the order the run evaluates
// them (left operand before right, no short-circuit, both branches of ?:
// before the condition, an assigned value before its target's subscripts),
// and each statement becomes one step after the steps of its expression.
// The steps are those of flat_steps.h.
//
// A step that may report a run-time error knows the line it reports at, the
// line whose statement it belongs to, so the steps that only set the current
// line are left out; where a report's line could depend on the way the run
// came (no program the compiler writes has such a place), they stay.
//
// Common shapes take one step instead of two: a minus sign on a factor
// (-b * x), a product added or subtracted (a + b * x, each operation still
// rounded on its own), a constant square or cube, a one-argument function
// called straight through the run rule of its row (EXP inline), the model
// statement that ends the program; an operand that is the value of the step
// just before takes the register form of its operation.
//
// A variable read in place is read when the step that uses it runs, not
// where it stands in the tree; where a later operand of the same operator
// may assign to variables, the variable is first copied into a step of its
// own, so `k + (k = 5)` still adds the old value of k.
#pragma once

#include "exec/flat_steps.h"

struct Instruction;

extern FlatProgram flatProgram;

// Translates the statement code that starts at `program` (the compiler's
// blocks) into flatProgram; a null program gives a program that only stops.
// The interpreter threads the steps before their first run.
void build_flat_program(const Instruction* program);

// Forgets the translation (its pointers lead into the trees and symbols of
// the run that made it).
void reset_flat_program();
