// derivative_layout.h - where the derivatives of a run with derivatives
// live: P doubles, one per parameter, beside every step's value, every
// scalar and every element of the arrays the program uses.
//
// The flat program reads its operands through pointers to constants, to
// earlier steps' values and to variables; the layout gives each step the
// matching pointers to their derivatives (a constant's are a shared block of
// zeros), the place of its own, and where a store puts the derivatives of
// what it stores.  The steps themselves stay as they are, so the plain run
// is not touched by any of this.  The layout is made once per fit, for the
// flat program of that fit, and every derivative starts at 0.
//
// A block that nothing but a reset to 0 ever writes (that of an input
// variable or a work variable the program never stores into) holds zeros
// for good, so a step reads the shared zeros in its place; and where the
// layout can tell that part of a step's work changes nothing that is read,
// the step gets a form of the run's own that leaves it out.
//
// Most steps of a model do not depend on every parameter, and many depend
// on none (a term such as 1.25 / (1 + x)).  The layout follows which blocks
// can ever hold a derivative other than 0, from the parameters' own through
// every step and store to a fixed point, loops and arrays included, and a
// step whose operands can only hold zeros is run for its value alone.  The
// chain rule would give such a step zeros too: the only difference is that
// its zeros are +0 where the arithmetic could have made a -0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "exec/flat_steps.h"
#include "functions/builtin_function.h"
#include "lang/symbols.h"

// The run's own forms of a few steps, coded after the steps' operations:
// where the layout finds part of a step's work needless, the step runs as
// one of these instead.
#define QARTO_DERIVATIVE_FORMS(OP) \
  OP(ASSIGN_VARIABLE_ALONE)  /* ST_ASSIGN_VARIABLE whose own value's derivatives nothing reads */ \
  OP(MODEL_ALONE)            /* ST_MODEL where only the model value's derivatives change */ \
  OP(MODEL_AND_STOP_ALONE)   /* ST_MODEL_AND_STOP likewise */ \
  OP(MODEL_A_ALONE)          /* and their register forms */ \
  OP(MODEL_AND_STOP_A_ALONE)

enum DerivativeForm : std::uint8_t {
  DF_BEFORE_FIRST = ST_COUNT - 1,
#define QARTO_DERIVATIVE_FORM_CODE(name) DF_##name,
  QARTO_DERIVATIVE_FORMS(QARTO_DERIVATIVE_FORM_CODE)
#undef QARTO_DERIVATIVE_FORM_CODE
  DF_END
};

// The derivative pointers of one step.
struct StepDerivatives {
  const double* x = nullptr;  // of operand x (and so on)
  const double* y = nullptr;  // ST_MODEL: of the observed value (the dependent variable's, or zeros)
  const double* z = nullptr;
  double* own = nullptr;      // of the step's value
  // A store into a scalar: the scalar's; into an element: the first
  // element's of the array; ST_MODEL: the dependent variable's, or null.
  double* target = nullptr;
  // ST_CALL_DIRECT: the function's derivative rule (null: it has none).
  DerivativeRule rule = nullptr;
  const void* handler = nullptr;  // the run's code for the step (threaded dispatch)
  std::uint8_t op = ST_STOP;      // what the run does: the step's operation, or a DerivativeForm
  // Whether the run must work out the step's derivatives: they may be
  // other than 0, or it stores into a block that may be.  Where not, the
  // step's block keeps the layout's zeros.
  bool active = true;
};

struct DerivativeLayout {
  const FlatProgram* program = nullptr;  // the program laid out, or null
  std::uint64_t translation = 0;         // its translation number
  int count = 0;                         // P, the derivatives of every value
  bool threaded = false;                 // whether the steps have their handlers
  std::vector<double> store;             // every block of P, allocated once
  std::vector<StepDerivatives> steps;    // by step
  std::vector<const double*> arguments;  // beside the program's ST_CALL arguments
  std::unordered_map<const Symbol*, double*> scalars;  // every scalar that has derivatives
  std::unordered_map<const Symbol*, double*> arrays;   // the elements of every array the steps use
  const double* zero = nullptr;          // P zeros: constants and whatever is not a variable
  double* model = nullptr;               // of the model value the last FUNCTION or RETURN stored
  double* observed = nullptr;            // of the observed value it stored
  double* sink = nullptr;                // stores that reach no variable's storage
  // Those of the values every run sets, found once: the input variables
  // the program stores into, Obs when it does, and Predicted and Residual
  // when the program reads them (null otherwise).
  std::vector<double*> inputs;
  double* obs = nullptr;
  double* predicted = nullptr;
  double* residual = nullptr;
};

// Lays out `program` with `count` derivatives per value, all 0.
void lay_out_derivatives(DerivativeLayout& layout, const FlatProgram& program, int count);

// The derivatives of a scalar, or null when it has none.
double* scalar_derivatives(const DerivativeLayout& layout, const Symbol* symbol);
