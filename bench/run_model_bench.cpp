// run_model_bench.cpp - the cost of one run of the model program beside the
// same model written as a C++ function.
//
// The model has ten operators and one call:
//     y = a * EXP(-b * x) + c * x ^ 2 + d / (1 + x)
// compiled from an analysis file with 100 observations.  Both benchmarks
// walk the observations in turn, one call per observation: run_model, and a
// C++ function the compiler may not inline into the loop.  Every allocation of the process is
// counted, and the interpreter's count per run is reported: it must be 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "compile_bench_model.h"
#include "exec/interpreter.h"
#include "exec/observations.h"
#include "lang/symbols.h"
#include "base/run_state.h"

namespace {

long long allocationCount = 0;

constexpr int OBSERVATIONS = 100;
constexpr double A = 2.5, B = 0.7, C = -0.3, D = 1.25;

std::string analysis_text() {
  return bench_analysis("a = 2.5, b = 0.7, c = -0.3, d = 1.25", "a * EXP(-b * x) + c * x ^ 2 + d / (1 + x)",
                        OBSERVATIONS);
}

// Compiles the model once (compile_bench_model.h).
bool compile_model() {
  static bool compiled = false;
  if (compiled) return runState.program != nullptr;
  compiled = true;
  if (!compile_bench_model(analysis_text())) return false;
  // The parameters keep their starting values: nothing was fitted.
  return runState.program != nullptr && observationTable.count == OBSERVATIONS;
}

// A function of its own, called once per observation as run_model is.
[[gnu::noinline]] double model_in_cpp(double a, double b, double c, double d, double x) {
  return a * std::exp(-b * x) + c * x * x + d / (1 + x);
}

void BM_RunModel(benchmark::State& state) {
  if (!compile_model()) {
    state.SkipWithError("the model did not compile");
    return;
  }
  double model = 0, observed = 0;
  std::int32_t i = 0;
  bool ok = true;
  const long long before = allocationCount;
  for (auto _ : state) {
    ok = run_model(i, nullptr, &model, &observed) && ok;
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(observed);
    if (++i == OBSERVATIONS) i = 0;
  }
  const long long allocations = allocationCount - before;
  if (!ok) state.SkipWithError("a run failed");
  state.counters["allocations_per_run"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RunModel);

void BM_ModelInCpp(benchmark::State& state) {
  if (!compile_model()) {
    state.SkipWithError("the model did not compile");
    return;
  }
  // The same data and parameters, read the way the interpreter reads them.
  const double* values = observationTable.values.data();
  Symbol* const* parameters = symbolTable.parameters;
  double model = 0, observed = 0;
  int i = 0;
  for (auto _ : state) {
    const double x = values[2 * i];
    observed = values[2 * i + 1];
    model = model_in_cpp(parameters[0]->value, parameters[1]->value, parameters[2]->value, parameters[3]->value, x);
    benchmark::DoNotOptimize(model);
    benchmark::DoNotOptimize(observed);
    benchmark::ClobberMemory();
    if (++i == OBSERVATIONS) i = 0;
  }
}
BENCHMARK(BM_ModelInCpp);

// Both agree before either is timed.
void BM_SameValues(benchmark::State& state) {
  if (!compile_model()) {
    state.SkipWithError("the model did not compile");
    return;
  }
  double worst = 0;
  for (auto _ : state) {
    for (int i = 0; i < OBSERVATIONS; ++i) {
      double model = 0;
      run_model(i, nullptr, &model, nullptr);
      const double x = observationTable.values[2 * static_cast<std::size_t>(i)];
      worst = std::fmax(worst, std::fabs(model - model_in_cpp(A, B, C, D, x)));
    }
  }
  state.counters["largest_difference"] = worst;
}
BENCHMARK(BM_SameValues)->Iterations(1);

}  // namespace

// Every allocation of the process passes here, so that a run that
// allocates shows up in the counter.  The pair is malloc and free, which
// the compiler cannot see from the call sites.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
