// solve_least_squares.cpp - the entry of the engine: its requests answered
// by the residual routine and by forward differences or the caller's Jacobian.
#include "fit/solve_least_squares.h"

#include <cassert>
#include <cmath>

#include "fit/engine_codes.h"
#include "fit/engine_start.h"
#include "fit/engine_state.h"
#include "fit/linear_algebra.h"
#include "fit/nl2sol_iteration.h"

namespace {

// 1000 epsilon, fetched the first time a difference step fails.
double step_floor() {
  EngineRunState& state = engineRunState;
  if (!state.stepFloorFetched) {
    state.stepFloor = 1000.0 * machine_constant(3);
    state.stepFloorFetched = true;
  }
  return state.stepFloor;
}

// column := (column - r) / h, entry by entry.  The entries go in chunks of
// a fixed length through restrict pointers, so that the compiler may use
// vector instructions, which round each quotient as the plain ones do.
void difference_quotients(int n, double* __restrict column, const double* __restrict r, double h) {
  constexpr int CHUNK = 8;
  int i = 0;
  for (; i + CHUNK <= n; i += CHUNK) {
    for (int k = 0; k < CHUNK; ++k) column[i + k] = (column[i + k] - r[i + k]) / h;
  }
  for (; i < n; ++i) column[i] = (column[i] - r[i]) / h;
}

// Forward differences at x into J, column by column; false (with IV(1) = 15
// and the final summary) when some column cannot be computed.
bool difference_jacobian(std::int64_t n, std::int64_t p, double* x,
                         const ResidualRoutine& residuals, IntegerArray iv, RealArray v,
                         const double* d, const double* r, double* j) {
  for (int k = 1; k <= p; ++k) {
    double* column = j + (k - 1) * n;
    const double xk = x[k - 1];
    const double reach = std::fabs(xk) > 1.0 / d[k - 1] ? std::fabs(xk) : 1.0 / d[k - 1];
    double h = v(vDltfdj) * reach;
    for (;;) {
      x[k - 1] = xk + h;
      std::int64_t nf = iv(ivEvaluationAtBest);
      residuals(n, p, x, nf, column);
      if (nf != 0) break;
      h = -0.5 * h;
      if (std::fabs(h) >= step_floor()) continue;
      x[k - 1] = xk;
      set_return_code(iv, EngineCode::JacobianFailed);
      iteration_summary(d, iv, p, v, x);
      return false;
    }
    x[k - 1] = xk;
    difference_quotients(static_cast<int>(n), column, r, h);
  }
  return true;
}

// The caller's Jacobian at x into J; false (with IV(1) = 15 and the final
// summary, as for a failed difference) when it cannot be computed.
bool supplied_jacobian(std::int64_t n, std::int64_t p, double* x, const JacobianRoutine& jacobian,
                       IntegerArray iv, RealArray v, const double* d, double* j) {
  std::int64_t nf = iv(ivEvaluationAtBest);
  jacobian(n, p, x, nf, j);
  if (nf != 0) return true;
  set_return_code(iv, EngineCode::JacobianFailed);
  iteration_summary(d, iv, p, v, x);
  return false;
}

}  // namespace

void solve_least_squares(std::int64_t n, std::int64_t p, double* x,
                         const ResidualRoutine& residuals, std::int64_t* ivBase, double* vBase,
                         const JacobianRoutine& jacobian) {
  IntegerArray iv{ivBase};
  RealArray v{vBase};
  if (return_code(iv) == EngineCode::SetDefaults) set_defaults(iv, v);
  // Sizes the engine cannot take are rejected (by the input check, with its
  // diagnostic) before anything is placed or evaluated.
  if (p < 1 || n < p || n > kMostResiduals || p > kMostParameters) {
    check_inputs(iv, n, n, p, v);
    return;
  }
  // N and P now fit the int counts of the kernels.
  const std::int64_t dStart = 94 + 2 * n + p * (3 * p + 31) / 2;
  // From here on the engine keeps to the lengths its layout asks for, and D,
  // R and J fill V to its last entry.
  iv.length = iv_length_needed(p);
  v.length = v_length_needed(n, p);
  assert(dStart + p + n + n * p - 1 == v.length);
  iv(ivScale) = dStart;
  iv(ivResiduals) = dStart + p;
  iv(ivJacobian) = dStart + p + n;
  double* d = v.at(iv(ivScale));
  double* r = v.at(iv(ivResiduals));
  double* j = v.at(iv(ivJacobian));

  const std::int64_t request = iv(ivCovarianceRequest);
  iv(ivCovarianceRequest) = request > 0 ? -request : request;
  iv(ivEvaluations) = 1;
  iv(ivEvaluationAtBest) = 1;
  if (iv(ivScaleUpdate) > 0) fill_vector(p, d, 1.0);
  if (v(vDinit) > 0.0) fill_vector(p, d, v(vDinit));

  std::int64_t nf = iv(ivEvaluations);
  residuals(n, p, x, nf, r);
  if (nf == 0) {
    set_return_code(iv, EngineCode::StartNotComputable);
    iteration_summary(d, iv, p, v, x);
    return;
  }
  const auto take_jacobian = [&] {
    return jacobian ? supplied_jacobian(n, p, x, jacobian, iv, v, d, j)
                    : difference_jacobian(n, p, x, residuals, iv, v, d, r, j);
  };
  if (!take_jacobian()) return;

  for (;;) {
    iterate(d, iv, j, n, n, p, r, v, x);
    if (return_code(iv) == EngineCode::ComputeResiduals) {
      nf = iv(ivEvaluations);
      residuals(n, p, x, nf, r);
      if (nf == 0) iv(ivTooBig) = 1;
    } else if (return_code(iv) == EngineCode::ComputeJacobian) {
      if (!take_jacobian()) return;
    } else {
      return;
    }
  }
}
