// nl2sol_iteration_test.cpp - the main iteration: stop codes, the summary
// hook, the difference Jacobian, the secant and scale updates, problems with
// known optima and the reset of the run-wide state.
#include "fit/engine_start.h"
#include "fit/nl2sol_iteration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_test_support.h"
#include "fit/engine_state.h"
#include "fit/linear_algebra.h"
#include "fit/engine_hooks.h"

namespace {

using engine_test::EngineFit;
using engine_test::prepare_fit;
using engine_test::run_engine_fit;
using engine_test::run_fit;
using engine_test::TestResiduals;

// Misra1a: y = b1 (1 - exp(-b2 x)), a slowly converging start (500, 1e-4).
const double kMisraX[] = {77.6,  114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                          378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const double kMisraY[] = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                          44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
bool misra(const double* b, double* r) {
  for (int i = 0; i < 14; ++i) r[i] = b[0] * (1 - std::exp(-b[1] * kMisraX[i])) - kMisraY[i];
  return true;
}

struct SummaryCall {
  std::int64_t iterations;
  std::int64_t code;
  double f;
};

// Installs hooks that record every call of the summary hook and every
// rejected input.
struct RecordingDisplay {
  std::vector<SummaryCall> calls;
  std::vector<InputDiagnostic> inputs;
  RecordingDisplay() {
    set_engine_hooks({[this](IntegerArray iv, RealArray v) {
                        calls.push_back({iv(ivIterations), iv(ivCode), v(vF)});
                      },
                      [this](const InputDiagnostic& d) { inputs.push_back(d); }});
  }
  ~RecordingDisplay() { set_engine_hooks({}); }
};

TEST(Iterate, SummaryHookSeesEveryIterationAndTheEnd) {
  {
    RecordingDisplay display;
    EngineFit fit = run_engine_fit(14, {250, 5e-4}, misra);
    ASSERT_GE(fit.code(), 3);
    ASSERT_LE(fit.code(), 6);
    const auto& calls = display.calls;
    // One call at the start of each iteration, the last one from the final call.
    ASSERT_EQ(static_cast<int>(calls.size()), fit.iterations() + 1);
    EXPECT_EQ(calls.front().code, 12);
    for (int k = 0; k < fit.iterations(); ++k) EXPECT_EQ(calls[k].iterations, k);
    for (int k = 1; k < fit.iterations(); ++k) EXPECT_EQ(calls[k].code, 2);
    EXPECT_EQ(calls.back().iterations, fit.iterations());
    EXPECT_EQ(calls.back().code, fit.code());
    EXPECT_EQ(calls.back().f, fit.v()(vF));
  }
  {
    // On the iteration limit the final call repeats the line before it.
    RecordingDisplay display;
    EngineFit fit = run_engine_fit(14, {500, 1e-4}, misra, 2);
    EXPECT_EQ(fit.code(), 10);
    EXPECT_EQ(fit.iterations(), 2);
    EXPECT_EQ(fit.iv()(ivCovarianceResult), 0);
    ASSERT_EQ(display.calls.size(), 4u);
    EXPECT_EQ(display.calls[2].iterations, 2);
    EXPECT_EQ(display.calls[3].iterations, 2);
    EXPECT_EQ(display.calls[3].f, display.calls[2].f);
    EXPECT_EQ(display.calls[3].code, 10);
  }
  {
    RecordingDisplay display;
    EngineFit fit = prepare_fit(14, {250, 5e-4});
    fit.iv()(ivPrintUnit) = 0;
    run_fit(fit, misra);
    EXPECT_TRUE(display.calls.empty());
  }
}

TEST(Iterate, StopsWhenTheStartCannotBeEvaluated) {
  RecordingDisplay display;
  EngineFit fit = run_engine_fit(14, {250, 5e-4}, [](const double*, double*) { return false; });
  EXPECT_EQ(fit.code(), 13);
  EXPECT_EQ(fit.residualCalls, 1);
  ASSERT_EQ(display.calls.size(), 1u);
  EXPECT_EQ(display.calls[0].code, 13);
}

TEST(Iterate, GivesUpOnAJacobianColumnBelowTheStepFloor) {
  RecordingDisplay display;
  std::vector<double> tried;  // the first parameter at every failed difference point
  const double start = 0.5;
  EngineFit fit = run_engine_fit(3, {start, 2.0}, [&](const double* b, double* r) {
    if (b[0] != start) {
      tried.push_back(b[0]);
      return false;
    }
    r[0] = b[0];
    r[1] = b[1];
    r[2] = 1.0;
    return true;
  });
  EXPECT_EQ(fit.code(), 15);
  EXPECT_EQ(fit.x[0], start);
  EXPECT_EQ(display.calls.back().code, 15);
  // DLTFDJ max(|x|, 1/D) with D = 1, then halved and reversed while at least 1000 epsilon.
  std::vector<double> want;
  for (double h = machine_constant(4); std::fabs(h) >= 1000 * machine_constant(3); h = -0.5 * h) {
    want.push_back(start + h);
  }
  EXPECT_EQ(tried, want);
}

TEST(Iterate, StepsLeftWhereTheModelEndsToTheRight) {
  // r_i = sqrt(1/4 - b) t_i - 0.3 t_i: undefined for b > 1/4, optimum b = 0.16.
  int failures = 0;
  EngineFit fit = run_engine_fit(4, {0.25}, [&](const double* b, double* r) {
    if (b[0] > 0.25) {
      ++failures;
      return false;
    }
    for (int i = 0; i < 4; ++i) r[i] = (std::sqrt(0.25 - b[0]) - 0.3) * (i + 1);
    return true;
  });
  EXPECT_GE(fit.code(), 3);
  EXPECT_LE(fit.code(), 6);
  EXPECT_NEAR(fit.x[0], 0.16, 1e-9);
  EXPECT_GE(failures, 1);
}

TEST(Iterate, FirstJacobianDifferencesWithUnitScale) {
  std::vector<std::vector<double>> points;
  EngineFit fit = prepare_fit(14, {250, 5e-4}, 1);
  run_fit(fit, [&](const double* b, double* r) {
    points.push_back({b[0], b[1]});
    return misra(b, r);
  });
  ASSERT_GE(points.size(), 3u);
  const double h = machine_constant(4);
  EXPECT_EQ(points[1][0], 250 + h * 250);  // max(|x|, 1/D) = |x|
  EXPECT_EQ(points[1][1], 5e-4);
  EXPECT_EQ(points[2][0], 250);
  EXPECT_EQ(points[2][1], 5e-4 + h * 1.0);  // max(|x|, 1/D) = 1/D = 1
  // The layout of the finite-difference entry ends where V does.
  const int n = 14, p = 2;
  EXPECT_EQ(fit.iv()(ivScale), 94 + 2 * n + p * (3 * p + 31) / 2);
  EXPECT_EQ(fit.iv()(ivJacobian) + n * p - 1, v_length_needed(n, p));
}

TEST(Iterate, EvaluationLimitStopsTheFit) {
  EngineFit fit = prepare_fit(14, {500, 1e-4});
  fit.iv()(ivEvaluationLimit) = 4;
  run_fit(fit, misra);
  EXPECT_EQ(fit.code(), 9);
  EXPECT_EQ(fit.iv()(ivEvaluations), 4);
  EXPECT_EQ(fit.iv()(ivCovarianceResult), 0);
}

TEST(Iterate, RejectedInputsStopBeforeTheFirstIteration) {
  RecordingDisplay display;
  EngineFit bad = prepare_fit(14, {250, 5e-4});
  bad.v()(vRfctol) = 0.11;
  run_fit(bad, misra);
  EngineFit tooFew = prepare_fit(1, {1.0, 2.0});
  run_fit(tooFew, [](const double*, double*) { return true; });
  EXPECT_EQ(bad.code(), 32);
  EXPECT_EQ(tooFew.code(), 16);
  EXPECT_EQ(tooFew.residualCalls, 0);
  EXPECT_TRUE(display.calls.empty());
  ASSERT_EQ(display.inputs.size(), 2u);
  EXPECT_FALSE(display.inputs[0].badSizes);
  EXPECT_EQ(display.inputs[0].slot, 32);
  EXPECT_EQ(display.inputs[0].value, 0.11);
  EXPECT_EQ(display.inputs[0].upper, 0.1);
  EXPECT_TRUE(display.inputs[1].badSizes);
  EXPECT_EQ(display.inputs[1].nn, 1);
  EXPECT_EQ(display.inputs[1].n, 1);
  EXPECT_EQ(display.inputs[1].p, 2);
}

struct KnownOptimum {
  const char* name;
  int n;
  std::vector<double> start;
  TestResiduals residuals;
  double sumOfSquares;  // published optimum
  std::vector<double> x;
  double tolerance;  // relative, for x and the sum of squares
};

TEST(Iterate, ReachesThePublishedOptimaOfTestProblems) {
  // Optima from More, Garbow & Hillstrom, "Testing unconstrained optimization
  // software", ACM TOMS 7 (1981): Rosenbrock (zero residual), Freudenstein
  // and Roth at its local minimum, Jennrich and Sampson with m = 10 (both
  // large-residual problems, where the augmented model matters).
  const KnownOptimum problems[] = {
      {"Rosenbrock", 2, {-1.2, 1.0},
       [](const double* x, double* r) {
         r[0] = 10 * (x[1] - x[0] * x[0]);
         r[1] = 1 - x[0];
         return true;
       },
       0.0, {1.0, 1.0}, 1e-8},
      {"Freudenstein-Roth", 2, {0.5, -2.0},
       [](const double* x, double* r) {
         r[0] = -13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1];
         r[1] = -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1];
         return true;
       },
       48.9842, {11.4128, -0.896805}, 1e-5},
      {"Jennrich-Sampson", 10, {0.3, 0.4},
       [](const double* x, double* r) {
         for (int i = 1; i <= 10; ++i) {
           r[i - 1] = 2 + 2 * i - (std::exp(i * x[0]) + std::exp(i * x[1]));
         }
         return true;
       },
       124.362, {0.257825, 0.257825}, 1e-5},
  };
  for (const KnownOptimum& problem : problems) {
    EngineFit fit = run_engine_fit(problem.n, problem.start, problem.residuals);
    EXPECT_GE(fit.code(), 3) << problem.name;
    EXPECT_LE(fit.code(), 6) << problem.name;
    EXPECT_NEAR(fit.sumOfSquares(), problem.sumOfSquares,
                problem.tolerance * (problem.sumOfSquares + 1e-12))
        << problem.name;
    for (std::size_t k = 0; k < problem.x.size(); ++k) {
      EXPECT_NEAR(fit.x[k], problem.x[k], problem.tolerance * std::fabs(problem.x[k]))
          << problem.name << " " << k;
    }
  }
}

TEST(UpdateSecant, SatisfiesTheSecantCondition) {
  const int p = 3;
  std::vector<double> s = {2, 0.5, 1, -1, 0, 3};  // packed symmetric
  const std::vector<double> step = {1, -2, 0.5};
  const std::vector<double> y0 = {0.9, -1.7, 0.8};  // G(X) - G(X0), well aligned with step
  const std::vector<double> y = {1.5, -0.5, 2.0};
  std::vector<double> u(p), w(p);
  double wscale = 0;
  update_secant(s.data(), 1e-6, p, 0.7, step.data(), u.data(), w.data(), y0.data(), wscale,
                y.data());
  EXPECT_EQ(wscale, 1.0);
  std::vector<double> product(p);
  symmetric_times_vector(p, product.data(), s.data(), step.data());
  for (int i = 0; i < p; ++i) EXPECT_NEAR(product[i], y[i], 1e-14) << i;
}

TEST(UpdateScale, TakesColumnNormsFlooredByTheTolerances) {
  const int n = 2, p = 3;
  std::vector<std::int64_t> ivStore(70, 0);
  std::vector<double> vStore(120, 0.0);
  IntegerArray iv{ivStore.data()};
  RealArray v{vStore.data()};
  set_defaults(iv, v);
  iv(ivScaleUpdate) = 1;
  iv(ivSecant) = 100;
  for (int i = 0; i < p; ++i) {
    v(vColumnTolerance + i) = 1e-6;    // JTOL
    v(vColumnTolerance + p + i) = 2;   // D0
  }
  v(100) = 7;  // S(1,1): the first column's norm becomes sqrt(3^2 + 7)
  const std::vector<double> j = {3, 0, 0, 0, 0.3, 0.4};  // column norms 3, 0, 0.5
  std::vector<double> d = {1, 1, 1};
  update_scale(d.data(), iv, j.data(), n, n, p, v);
  EXPECT_DOUBLE_EQ(d[0], 4.0);
  EXPECT_DOUBLE_EQ(d[1], 2.0);  // below JTOL: max(D0, JTOL)
  EXPECT_DOUBLE_EQ(d[2], 0.6);  // DFAC times the old value wins
  iv(ivScaleUpdate) = 2;        // only before the first iteration
  iv(ivIterations) = 1;
  std::vector<double> kept = d;
  update_scale(d.data(), iv, j.data(), n, n, p, v);
  EXPECT_EQ(d, kept);
}

// A fit that reaches the nearly-singular case of the augmented-model step in
// its first iteration (S given, H~ = diag(-2, 1) with G orthogonal to e1), so
// that its path depends on the estimator's pseudo-random sequence.
EngineFit generator_dependent_fit() {
  EngineFit fit = prepare_fit(2, {0.0, 0.0});
  fit.iv()(ivInitialSecant) = 2;
  double* s = fit.v().at(vColumnTolerance + 2 * 2);
  s[0] = -3;
  s[1] = 0;
  s[2] = 0;
  run_fit(fit, [](const double* b, double* r) {
    r[0] = b[0] + 0.1 * b[0] * b[0] * b[0];
    r[1] = b[1] - 1;
    return true;
  });
  return fit;
}

TEST(EngineRunState, AResetFitGivesExactlyTheResultItGivesAlone) {
  reset_engine_state();
  EngineFit alone = generator_dependent_fit();
  ASSERT_NE(engineRunState.generatorState, 2);
  EngineFit misraFit = run_engine_fit(14, {500, 1e-4}, misra);  // other fits in between
  EngineFit later = generator_dependent_fit();
  // Without a reset the sequence goes on and the path changes.
  EXPECT_TRUE(later.x != alone.x || later.v()(vF) != alone.v()(vF) ||
              later.iterations() != alone.iterations());

  reset_engine_state();
  const EngineRunState fresh;
  EXPECT_EQ(engineRunState.generatorState, fresh.generatorState);
  EXPECT_EQ(engineRunState.productFloorFetched, false);
  EXPECT_EQ(engineRunState.stepFloorFetched, false);
  EXPECT_EQ(engineRunState.singularFloorFetched, false);
  EngineFit again = generator_dependent_fit();
  EXPECT_EQ(again.x, alone.x);
  EXPECT_EQ(again.v()(vF), alone.v()(vF));
  EXPECT_EQ(again.code(), alone.code());
  EXPECT_EQ(again.iterations(), alone.iterations());
  EXPECT_EQ(again.iv()(ivEvaluations), alone.iv()(ivEvaluations));
}

}  // namespace
