// translate_tree.h - an expression tree translated into steps, and the
// state of one translation of a program that the statement code's
// translation (flat_code.cpp) shares.
//
// The rules of the order of evaluation, of the variables read in place and
// of the shapes that take one step are flat_code.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "exec/flat_steps.h"

// Where a value will be when the program runs.  Steps and constants are
// still being appended while the program is translated, so a place is an
// index until the end, when it becomes a pointer.
struct StepPlace {
  enum Kind : std::uint8_t { CONSTANT, STEP, VARIABLE } kind = CONSTANT;
  std::uint32_t index = 0;   // CONSTANT: into the constants; STEP: into the steps
  Symbol* symbol = nullptr;  // VARIABLE
};

inline constexpr StepPlace ZERO{};  // the constant 0 that every program starts with

struct StepOperands {
  StepPlace x, y, z;
};

// The state of one translation.
struct Translation {
  FlatProgram& program;
  std::vector<StepOperands> operands;      // the places of each step's operands, by step
  std::vector<StepPlace> arguments;        // the places of the call arguments, in order
  std::unordered_map<const ExprNode*, bool> assigning;  // whether a subtree assigns, once computed
};

// The index of the next step or constant; a count that would not fit in 32
// bits ends the run.
std::uint32_t checked_step_index(std::size_t size);

// Appends a step with the given operation and operand places.
Step& append_step(Translation& t, StepOp op, StepPlace x = ZERO, StepPlace y = ZERO, StepPlace z = ZERO);

// The place of the value of the step appended last.
StepPlace step_place(const Translation& t);

// The steps of a statement's expression tree; the place of its value.
StepPlace translate_expression(Translation& t, const ExprNode* tree);
