// model_passes.cpp - the model run for every observation in turn, by blocks
// where the program is straight (see model_passes.h).
#include "exec/model_passes.h"

#include <cmath>

#include "exec/interpreter.h"
#include "exec/straight_run.h"

std::int32_t run_model_residuals(std::int32_t count, double* residuals) {
  std::int32_t i = 0;
  while (i < count) {
    // The last block is cut to what remains, so no step writes past count; a count of zero or less
    // runs nothing.
    const std::int32_t block = count - i < STRAIGHT_BLOCK ? count - i : STRAIGHT_BLOCK;
    const std::int32_t done = run_straight_block(i, block, BlockOutput{residuals + i, nullptr, nullptr});
    if (done >= 0) {
      // done counts from the block's start: stopping after 3 in the second block returns
      // STRAIGHT_BLOCK + 3.
      if (done < block) return i + done;
      i += block;
      continue;
    }
    // A negative result sends the whole block here; i itself advances, so the next block tries the
    // straight way again.
    for (const std::int32_t end = i + block; i < end; ++i) {
      double model = 0, observed = 0;
      const bool ok = run_model(i, nullptr, &model, &observed);
      residuals[i] = model - observed;
      // A run without a run-time error can still give an infinite or NaN difference.
      if (!ok || !std::isfinite(residuals[i])) return i;
    }
  }
  return count;
}

void run_model_values(std::int32_t count, double* model, double* observed) {
  std::int32_t i = 0;
  while (i < count) {
    const std::int32_t block = count - i < STRAIGHT_BLOCK ? count - i : STRAIGHT_BLOCK;
    if (run_straight_block(i, block, BlockOutput{nullptr, model + i, observed + i}) >= 0) {
      i += block;
      continue;
    }
    // A failed run does not end the pass, unlike in run_model_residuals.
    for (const std::int32_t end = i + block; i < end; ++i) run_model(i, nullptr, &model[i], &observed[i]);
  }
}
