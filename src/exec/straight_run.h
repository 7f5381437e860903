// straight_run.h - the run of a straight-line model program across a block
// of observations.
//
// Most models are one FUNCTION statement of arithmetic and EXP: steps that
// neither jump, nor assign, nor call, nor read anything that one run leaves
// for the next.  Such a program gives each observation the same values
// whether it runs observation after observation or step after step across
// many observations at once: every step is the same operation on the same
// operands, rounded the same way, and only the order in which observations
// are visited changes, which nothing in the program can see.  Across a block
// the interpreter's dispatch, the loading of the inputs into the symbols and
// the stores of the model statement are paid once per block instead of once
// per observation, and the arithmetic of a step runs as one tight loop.
//
// A step that would report (a division by 0, an EXP argument over 500) must
// report at its observation, with the runs before it done and none after,
// so a block in which any would is not run this way at all: the caller runs
// it observation by observation, and nothing has changed before it does.
//
// The values of a step that calls EXP (or pow, fmod) are kept over all
// observations for the last two settings of the parameters it depends on
// (straight_program.h): a forward difference that moves a parameter such a
// step does not depend on takes them instead of calling again.  They take
// at most the memory of the observation table.
#pragma once

#include <cstdint>

#include "exec/straight_program.h"

// What a block run gives, per observation: model minus observed into
// `residuals`, stopping after the first that is not finite; or, with
// residuals null, the model and observed values into `model` and
// `observed`, every observation of the block.
struct BlockOutput {
  double* residuals = nullptr;
  double* model = nullptr;
  double* observed = nullptr;
};

// Runs observations first .. first + count - 1 (count at most STRAIGHT_BLOCK)
// of the table across the block, when the current flat program is straight
// line and no step of the block would report.  Returns -1 when it did not
// run them (nothing has changed); otherwise the number of observations
// whose values it wrote before a residual that is not finite (whose own
// residual it also wrote), count when there was none.  After it ran, the
// symbols, the steps and the interpreter state are as the run of the last
// observation whose values it wrote leaves them.
std::int32_t run_straight_block(std::int32_t first, std::int32_t count, const BlockOutput& out);
