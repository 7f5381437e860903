// run_model_derivatives_bench.cpp - the cost of one run of the model with
// its derivatives in every parameter, beside the plain run of the same model.
//
// The models are run_model_bench's with the first P of its four parameters
// left as parameters and the others written as the numbers they start at:
//     P = 4: y = a * EXP(-b * x) + c * x ^ 2 + d / (1 + x)
//     P = 3: y = a * EXP(-b * x) + c * x ^ 2 + 1.25 / (1 + x)
//     P = 2: y = a * EXP(-b * x) - 0.3 * x ^ 2 + 1.25 / (1 + x)
//     P = 1: y = a * EXP(-0.7 * x) - 0.3 * x ^ 2 + 1.25 / (1 + x)
// over 100 observations, one run per observation.  A run with derivatives
// should cost at most 1 + P/2 plain runs of the same program; both are
// timed side by side in rounds and the ratio is a counter, and both runs
// must give the same values, the derivatives those of the closed form.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "compile_bench_model.h"
#include "exec/derivative_run.h"
#include "exec/interpreter.h"
#include "exec/observations.h"
#include "lang/symbols.h"
#include "base/run_state.h"

namespace {

constexpr int OBSERVATIONS = 100;
constexpr int MOST_PARAMETERS = 4;
constexpr double A = 2.5, B = 0.7;

// The analysis of the model with `p` parameters; for p = 4 the same text as
// run_model_bench's, so that whichever of the two compiled last, both time
// the same program (the benchmarks here end with that model).
std::string analysis_text(int p) {
  static const char* const declarations[] = {"", "a = 2.5", "a = 2.5, b = 0.7", "a = 2.5, b = 0.7, c = -0.3",
                                             "a = 2.5, b = 0.7, c = -0.3, d = 1.25"};
  static const char* const models[] = {"",
                                       "a * EXP(-0.7 * x) - 0.3 * x ^ 2 + 1.25 / (1 + x)",
                                       "a * EXP(-b * x) - 0.3 * x ^ 2 + 1.25 / (1 + x)",
                                       "a * EXP(-b * x) + c * x ^ 2 + 1.25 / (1 + x)",
                                       "a * EXP(-b * x) + c * x ^ 2 + d / (1 + x)"};
  return bench_analysis(declarations[p], models[p], OBSERVATIONS);
}

// Compiles the model with `p` parameters unless it is the one compiled
// last, and lays out its derivatives.
bool compile_model(int p) {
  static int compiled = 0;
  if (p < 1 || p > MOST_PARAMETERS) return false;
  if (compiled != p) {
    compiled = p;
    if (!compile_bench_model(analysis_text(p))) return false;
  }
  if (runState.program == nullptr || observationTable.count != OBSERVATIONS || symbolTable.parameterCount != p) {
    return false;
  }
  prepare_derivative_runs();
  seed_parameter_derivatives(nullptr);
  return true;
}

void BM_PlainRun(benchmark::State& state) {
  if (!compile_model(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the model did not compile");
    return;
  }
  double model = 0, observed = 0;
  std::int32_t i = 0;
  bool ok = true;
  for (auto _ : state) {
    ok = run_model(i, nullptr, &model, &observed) && ok;
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(observed);
    if (++i == OBSERVATIONS) i = 0;
  }
  if (!ok) state.SkipWithError("a run failed");
  state.counters["ns_per_run"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainRun)->DenseRange(1, MOST_PARAMETERS);

void BM_RunWithDerivatives(benchmark::State& state) {
  if (!compile_model(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the model did not compile");
    return;
  }
  double model = 0, observed = 0;
  double modelDerivatives[MOST_PARAMETERS], observedDerivatives[MOST_PARAMETERS];
  std::int32_t i = 0;
  bool ok = true;
  for (auto _ : state) {
    ok = run_model_with_derivatives(i, &model, &observed, modelDerivatives, observedDerivatives) && ok;
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(modelDerivatives);
    if (++i == OBSERVATIONS) i = 0;
  }
  if (!ok) state.SkipWithError("a run failed");
  state.counters["ns_per_run"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunWithDerivatives)->DenseRange(1, MOST_PARAMETERS);

// The cost of a run with derivatives in plain runs of the same program,
// timed here side by side in rounds so that both see the same machine; the
// best round of each counts.
void BM_CostInPlainRuns(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  if (!compile_model(p)) {
    state.SkipWithError("the model did not compile");
    return;
  }
  using Clock = std::chrono::steady_clock;
  constexpr int REPEATS = 100;
  double model = 0, observed = 0;
  double modelDerivatives[MOST_PARAMETERS], observedDerivatives[MOST_PARAMETERS];
  double plainBest = 1e300, derivativeBest = 1e300;
  for (auto _ : state) {
    for (int round = 0; round < 20; ++round) {
      const auto t0 = Clock::now();
      for (int repeat = 0; repeat < REPEATS; ++repeat) {
        for (std::int32_t i = 0; i < OBSERVATIONS; ++i) run_model(i, nullptr, &model, &observed);
      }
      const auto t1 = Clock::now();
      for (int repeat = 0; repeat < REPEATS; ++repeat) {
        for (std::int32_t i = 0; i < OBSERVATIONS; ++i) {
          run_model_with_derivatives(i, &model, &observed, modelDerivatives, observedDerivatives);
        }
      }
      const auto t2 = Clock::now();
      plainBest = std::fmin(plainBest, std::chrono::duration<double>(t1 - t0).count());
      derivativeBest = std::fmin(derivativeBest, std::chrono::duration<double>(t2 - t1).count());
      benchmark::DoNotOptimize(modelDerivatives);
    }
  }
  const double runs = static_cast<double>(REPEATS) * OBSERVATIONS;
  state.counters["plain_ns"] = plainBest / runs * 1e9;
  state.counters["derivative_ns"] = derivativeBest / runs * 1e9;
  state.counters["plain_runs"] = derivativeBest / plainBest;
  state.counters["allowed"] = 1 + p / 2.0;
}
BENCHMARK(BM_CostInPlainRuns)->DenseRange(1, MOST_PARAMETERS)->Iterations(1);

// Both runs agree, and the derivatives are those of the closed form.
void BM_SameValuesAndClosedForm(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  if (!compile_model(p)) {
    state.SkipWithError("the model did not compile");
    return;
  }
  double worstValue = 0, worstDerivative = 0;
  for (auto _ : state) {
    for (int i = 0; i < OBSERVATIONS; ++i) {
      double plain = 0, model = 0, observed = 0;
      double g[MOST_PARAMETERS], o[MOST_PARAMETERS];
      run_model(i, nullptr, &plain, nullptr);
      run_model_with_derivatives(i, &model, &observed, g, o);
      const double x = observationTable.values[2 * static_cast<std::size_t>(i)];
      const double e = std::exp(-B * x);
      const double closed[MOST_PARAMETERS] = {e, -A * x * e, x * x, 1 / (1 + x)};
      worstValue = std::fmax(worstValue, std::fabs(model - plain));
      for (int k = 0; k < p; ++k) worstDerivative = std::fmax(worstDerivative, std::fabs(g[k] - closed[k]));
    }
  }
  state.counters["value_difference"] = worstValue;
  state.counters["largest_derivative_error"] = worstDerivative;
}
BENCHMARK(BM_SameValuesAndClosedForm)->DenseRange(1, MOST_PARAMETERS)->Iterations(1);

}  // namespace
