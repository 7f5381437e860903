// evaluate.h - the value of an expression tree at run time.
//
// Operands are evaluated left before right with no short-circuit: both
// operands of && and ||, both branches of ?: (then, else, and the condition
// last) and both operands of the comma.  An assignment evaluates its value
// before the subscripts of its target, and every subscript expression, of a
// target or of an element that is read, is evaluated exactly once.  An empty
// operand slot is not evaluated and counts as 0.  Errors go through
// runtime_error; the failing operation yields 0 and evaluation goes on.
#pragma once

struct ExprNode;

// The value of the tree; null counts as 0.
double evaluate(const ExprNode* node);

// The storage of the double that a variable or array-element node denotes.
// A subscript that is NaN, outside the 32-bit integer range or outside the
// array's extent is reported ("Subscript value of %d is invalid for %s", or
// the value with "%.6lG" when it has no integer form) and replaced by 0, so
// an address is still given.  Any other node reports "Invalid token type
// for lvalue" and gives null: the caller stores nothing.
double* lvalue_address(const ExprNode* node);
