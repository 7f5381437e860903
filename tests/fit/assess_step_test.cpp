// assess_step_test.cpp - step assessment, convergence codes and stop codes.
#include "fit/engine_start.h"
#include "fit/assess_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fit/engine_codes.h"
#include "fit/linear_algebra.h"

namespace {

// One trial step X0 = (1, 1) -> X = X0 + step of a two-parameter fit with F0 = 1.
struct Trial {
  // The stores must stay declared before the views, because members are initialised in that order
  // and each view takes its store's data(). Subscripts through the views count from 1.
  std::vector<std::int64_t> ivStore = std::vector<std::int64_t>(70, 0);
  std::vector<double> vStore = std::vector<double>(90, 0.0);
  IntegerArray iv{ivStore.data()};
  RealArray v{vStore.data()};
  std::vector<double> d = {1, 1};
  std::vector<double> x0 = {1, 1};
  std::vector<double> step = {0.5, 0};
  std::vector<double> saved = {0, 0};
  std::vector<double> x = {1.5, 1};

  // The defaults go in first, so that the entries set below are the ones that stand when assess()
  // runs.
  Trial(double f, double predicted) {
    set_defaults(iv, v);
    iv(ivAssess) = 4;  // first trial of the iteration
    iv(ivModel) = 1;
    iv(ivBestModel) = 1;
    iv(ivEvaluations) = 5;
    iv(ivStageLimit) = 2;
    v(vF0) = 1.0;
    v(vF) = f;
    v(vStepNorm) = 0.5;
    v(vNewtonLength) = 0.5;
    // For the worse step F = 1.2 the actual reduction is 1 - 1.2 = -0.2, so Fletcher's quotient is
    // (-0.6 / 2) / (-0.6 - 0.2) = 0.375.
    v(vGradientStep) = -0.6;
    v(vAlpha) = 0.0;
    v(vNewtonReduction) = 0.3;
    v(vPredictedReduction) = predicted;
  }
  // Changes the step, X and the step norm together, so that X = X0 + step still holds. The norm is
  // stored as dx itself, so dx must not be negative.
  void move(double dx) {
    step = {dx, 0};
    x = {1 + dx, 1};
    v(vStepNorm) = dx;
  }
  void assess() { assess_step(d.data(), iv, 2, step.data(), saved.data(), v, x.data(), x0.data()); }
};

TEST(AssessStep, AWorseStepIsUndone) {
  Trial t(1.2, 0.3);
  t.assess();
  EXPECT_EQ(t.iv(ivAssess), 1);
  EXPECT_EQ(t.x, t.x0);
  EXPECT_EQ(t.v(vF), 1.0);
  EXPECT_EQ(t.v(vBestF), 1.2);
  EXPECT_EQ(t.iv(ivRestore), 1);
  // Fletcher's factor: max(RDFCMN, (G^T s / 2) / (G^T s + actual)) = 0.3 / 0.8.
  EXPECT_DOUBLE_EQ(t.v(vRadiusFactor), 0.375);

  // The second model worse as well: back to the first, and a smaller step.
  Trial second(1.2, 0.3);
  // The constructor set up a first trial. These entries turn it into the trial of model 2 after
  // model 1, with the best value 1.0 so that F = 1.2 loses to it.
  second.iv(ivAssess) = 2;
  second.iv(ivStage) = 1;
  second.iv(ivModel) = 2;
  second.iv(ivBestModel) = 1;
  second.v(vBestF) = 1.0;
  second.assess();
  EXPECT_EQ(second.iv(ivAssess), 5);
  EXPECT_EQ(second.iv(ivSwitchedBack), 1);
  EXPECT_EQ(second.iv(ivModel), 1);
  EXPECT_EQ(second.x, second.x0);
}

// The counters start at 0 in the zeroed store, so the two -1 values below come from this one call.
TEST(AssessStep, TooBigStepHalvesTheRadius) {
  Trial t(1.0, 0.3);
  t.iv(ivTooBig) = 1;
  t.assess();
  EXPECT_EQ(t.iv(ivAssess), 5);
  EXPECT_EQ(t.v(vRadiusFactor), 0.5);
  EXPECT_EQ(t.iv(ivRadiusChanges), -1);
  EXPECT_EQ(t.iv(ivStage), -1);
}

// The relative test is open only while the actual reduction is at most twice the predicted one:
// 0.6 > 2 * 0.25 gives 4, but 0.6 <= 2 * 0.35 gives 8. The codes 7, 8 and 12 lie 4 above the
// engine codes 3, 4 and 8 of the same outcomes in the stop-code table below.
TEST(AssessStep, ConvergenceCodes) {
  const struct {
    const char* what;
    double f, f0, predicted, newtonReduction, alpha, dx;
    int want;
  } cases[] = {
      // Actual reduction 0.6 is more than twice 0.25: no relative test.
      {"reduction beyond twice the prediction", 0.4, 1, 0.25, 1e-20, 0, 0.5, 4},
      {"relative function convergence", 0.4, 1, 0.35, 1e-20, 0, 0.5, 8},
      {"X-convergence of a Newton step", 1, 1, 0.3, 0.3, 0, 1e-14, 7},
      {"false convergence of a damped step", 1, 1, 0.3, 0.3, 0.1, 1e-14, 12},
      // With F0 = 0 the relative test needs both reductions 0.
      {"F0 = 0, no reduction predicted", 0, 0, 0, 0, 0.1, 0.5, 8},
      {"F0 = 0, Newton reduction left", 0, 0, 0, 1e-30, 0.1, 0.5, 10},
  };
  // F and the prediction go through the constructor, the rest is overwritten before assess(). A dx
  // of 0.5 repeats the constructor's step, while 1e-14 is tiny beside coordinates of size 1 yet
  // still changes X in double precision.
  for (const auto& c : cases) {
    Trial t(c.f, c.predicted);
    t.v(vF0) = c.f0;
    t.v(vNewtonReduction) = c.newtonReduction;
    t.v(vAlpha) = c.alpha;
    t.move(c.dx);
    t.assess();
    EXPECT_EQ(t.iv(ivAssess), c.want) << c.what;
  }
}

// Several engine codes share one stop code. For bad input the engine code is 16 for the sizes or
// the number of the rejected V entry, so 32 stands here for an option out of range.
TEST(StopCodes, MapEngineCodes) {
  const struct {
    int engine;
    StopCode stop;
  } cases[] = {
      {3, StopCode::ParameterConvergence},
      {4, StopCode::RelativeFunctionConvergence},
      {5, StopCode::BothConvergence},
      {6, StopCode::AbsoluteFunctionConvergence},
      {7, StopCode::SingularConvergence},
      {8, StopCode::FalseConvergence},
      {9, StopCode::IterationLimit},
      {10, StopCode::IterationLimit},
      {13, StopCode::StartNotComputable},
      {15, StopCode::JacobianFailed},
      {16, StopCode::BadParameterValues},
      {32, StopCode::BadParameterValues},
      {14, StopCode::BadParameterValues},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stop_code_for(static_cast<EngineCode>(c.engine)), c.stop) << c.engine;
  }
  // The stop codes keep their signed values: >= 1 converged in some sense.
  EXPECT_EQ(static_cast<int>(StopCode::FalseConvergence), 1);
  EXPECT_EQ(static_cast<int>(StopCode::BothConvergence), 6);
  EXPECT_EQ(static_cast<int>(StopCode::JacobianFailed), -4);
  // 0 is skipped, so nothing here fixes on which side of converged() it falls.
  for (int stop = -4; stop <= 6; ++stop) {
    if (stop == 0) continue;
    EXPECT_EQ(converged(static_cast<StopCode>(stop)), stop >= 1) << stop;
  }
}

}  // namespace
