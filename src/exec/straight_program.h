// straight_program.h - the column program of a straight-line model
// program: its steps as loops over a block of observations, the columns
// they read and write, and the values kept for the forward differences.
// Only the straight run (straight_run.h) and its preparation use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "exec/flat_steps.h"

// Observations of one block; each column of a program takes this many doubles.
constexpr std::int32_t STRAIGHT_BLOCK = 256;

// The operations a column step can be; the register forms of the flat
// steps become these with the earlier step's column as the operand.
enum class ColumnOp : std::uint8_t {
  Copy, Add, Sub, Mul, Div, Mod, Pow, Square, Cube, Neg, NegMul, MulAdd, SubMul, MulSub,
  Not, Lt, Le, Gt, Ge, Eq, Ne, And, Or, Select, Exp,
};

// How many of the operands x, y, z an operation reads.
inline int operand_count(ColumnOp op) {
  switch (op) {
    case ColumnOp::Copy: case ColumnOp::Square: case ColumnOp::Cube: case ColumnOp::Neg: case ColumnOp::Not:
    case ColumnOp::Exp:
      return 1;
    case ColumnOp::MulAdd: case ColumnOp::SubMul: case ColumnOp::MulSub: case ColumnOp::Select:
      return 3;
    default:
      return 2;
  }
}

struct ColumnStep {
  ColumnOp op = ColumnOp::Copy;
  std::uint32_t step = 0;  // the flat step it stands for
  int out = 0;             // its own column
  int cache = -1;          // its kept values in StraightProgram::caches, or -1
  int x = 0, y = 0, z = 0;  // the columns of its operands, as the operation uses them
  bool read = false;       // whether a later step or the model statement reads its column
};

// A value that no run changes, spread over a column of its own, which is
// filled anew only when the value is another (bit for bit) than the one it
// holds: the parameters change between the engine's requests, not within.
struct Uniform {
  const double* source = nullptr;  // where the value is read, or null for `held`
  int column = 0;
  double held = 0;                 // the value of a column the preparation made
  std::uint64_t bits = 0;  // the value the column holds
  bool filled = false;
};

// An input variable's column, gathered from the table.
struct InputColumn {
  int input = 0;
  int column = 0;
};

// The values of a step that calls a function (EXP, pow, fmod), kept over
// all observations for two settings of the values it depends on.  The
// forward differences move one parameter at a time, and most steps depend
// on few parameters: a step whose parameters did not move has the values
// it had, bit for bit, since it is the same operations on the same
// operands.  Two settings are kept where the memory allows (one where it
// does not), since the runs of a Jacobian go back and forth between the
// point and a moved parameter.
struct KeptValues {
  std::vector<std::uint64_t> key;  // the bits of the values it depends on
  std::vector<double> values;      // one per observation
  std::int32_t rows = 0;           // the observations from the first that it holds
  std::uint64_t lastHit = 0;       // when it was last used; 0: not since it was filled
  bool used = false;
};

struct StepCache {
  std::vector<int> uniforms;  // the uniforms (indices) the step's values depend on
  std::vector<std::uint64_t> current;  // their bits now
  KeptValues kept[2];
};

struct StraightProgram {
  std::uint64_t translation = 0;  // the flat program's translation it was made from; 0: none yet
  bool straight = false;          // whether the program can run across a block
  std::vector<ColumnStep> steps;
  std::vector<Uniform> uniforms;
  std::vector<InputColumn> inputs;
  int obsColumn = -1;        // the column of Obs, when the program reads it
  const Step* model = nullptr;  // the model statement that ends the run
  int modelColumn = 0;       // the column of its value
  int observedColumn = -1;   // the column of the dependent variable, -1 when there is none (observed 0)
  int columnCount = 0;
  std::vector<double> columns;  // columnCount x STRAIGHT_BLOCK
  std::vector<StepCache> caches;
  std::uint64_t clock = 0;          // counts the uses of kept values
  std::size_t keptDoubles = 0;      // doubles the kept values hold
  const double* keptTable = nullptr;  // the table they were computed from
  std::size_t keptTableSize = 0;
  // For the block being run: by step, whether its values came from those
  // kept; by column, whether the block needs it.
  std::vector<std::uint8_t> fromKept;
  std::vector<std::uint8_t> needed;
};

// The column program of the current flat program, made anew for each of
// its translations: straight is false when some step before the model
// statement cannot run across a block.
void prepare_straight_program(StraightProgram& program);

// Column c of a program: STRAIGHT_BLOCK doubles.
inline double* column(StraightProgram& sp, int c) {
  return sp.columns.data() + static_cast<std::size_t>(c) * STRAIGHT_BLOCK;
}
