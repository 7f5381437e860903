// straight_run_test.cpp - the runs of the model over all observations
// (run_model_residuals, run_model_values), which take a straight-line
// program across blocks: the same values, the same stop, the same reports
// and the same state after them as one run_model per observation, and for
// plain models the values of the closed form, bit for bit.
#include "exec/straight_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "exec/interpreter.h"
#include "exec/model_passes.h"
#include "exec/observations.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "support/analysis_runner.h"

namespace {

// An unwritable listing is a counted error: the analysis compiles and reads
// its data, but nothing is computed.
const std::vector<std::string> compileOnly = {"test.qvf", "no-such-directory/test.lst"};

// Observations over two and a half blocks, x = 0, 1, 2, ... and y = x / 7.
constexpr int kObservations = 2 * STRAIGHT_BLOCK + STRAIGHT_BLOCK / 2;

bool compile(const std::string& program) {
  std::string text = "VARIABLES x, y;\n" + program + "DATA;\n";
  for (int i = 0; i < kObservations; ++i) text += std::to_string(i) + " " + std::to_string(i / 7.0) + "\n";
  RunOutput out = run_analysis(text, {}, compileOnly);
  if (runState.program == nullptr || observationTable.count != kObservations) {
    ADD_FAILURE() << "did not compile:\n" << out.screen;
    return false;
  }
  return true;
}

double value_of(const char* name) { return find_symbol(name)->value; }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a pass over the observations leaves: its values, where it stopped,
// what it reported and the variables after it.
struct Pass {
  std::vector<double> values;
  std::int32_t done = 0;
  std::string screen;
  std::vector<double> after;  // x, y, Obs, Predicted, Residual
};

void note_state(Pass& pass) {
  for (const char* name : {"x", "y", "Obs", "Predicted", "Residual"}) pass.after.push_back(value_of(name));
}

Pass residual_pass() {
  Pass pass;
  pass.values.assign(kObservations, -99);
  reset_work_values();
  set_screen_capture(&pass.screen);
  pass.done = run_model_residuals(kObservations, pass.values.data());
  set_screen_capture(nullptr);
  note_state(pass);
  return pass;
}

// The same pass one run_model at a time, as the fit's residuals were computed.
Pass residual_pass_by_runs() {
  Pass pass;
  pass.values.assign(kObservations, -99);
  reset_work_values();
  set_screen_capture(&pass.screen);
  pass.done = kObservations;
  for (int i = 0; i < kObservations; ++i) {
    double model = 0, observed = 0;
    const bool ok = run_model(i, nullptr, &model, &observed);
    pass.values[i] = model - observed;
    if (!ok || !std::isfinite(pass.values[i])) {
      pass.done = i;
      break;
    }
  }
  set_screen_capture(nullptr);
  note_state(pass);
  return pass;
}

void expect_same(const Pass& got, const Pass& want) {
  EXPECT_EQ(got.done, want.done);
  EXPECT_EQ(got.screen, want.screen);
  for (int i = 0; i < kObservations; ++i) {
    ASSERT_TRUE(same_bits(got.values[i], want.values[i])) << "observation " << i << ": " << got.values[i]
                                                          << " against " << want.values[i];
  }
  for (std::size_t k = 0; k < want.after.size(); ++k) {
    EXPECT_TRUE(same_bits(got.after[k], want.after[k])) << "variable " << k << ": " << got.after[k];
  }
}

struct PassCase {
  const char* name;
  std::string program;
  bool straight;       // whether the program runs across blocks
  std::int32_t done;  // where the pass stops, kObservations when it does not
  // The residual of observation x from the closed form, or null.
  std::function<double(double x, double y, double obs)> closed;
};

const PassCase passCases[] = {
    {"exponential", "PARAMETERS a = 3, b = 0.01, c = 1;\nFUNCTION y = a * exp(-b * x) + c;\n", true, kObservations,
     [](double x, double y, double) { return (3 * std::exp(-0.01 * x) + 1) - y; }},
    {"two_gaussians",
     "PARAMETERS h1 = 2, m1 = 30, w1 = 8, h2 = 1.2, m2 = 65, w2 = 15;\n"
     "FUNCTION y = h1 * exp(-(((x - m1) / w1)^2) / 2) + h2 * exp(-(((x - m2) / w2)^2) / 2);\n", true, kObservations,
     [](double x, double y, double) {
       const double u = (x - 30) / 8, v = (x - 65) / 15;
       return (2 * std::exp(-(u * u) / 2) + 1.2 * std::exp(-(v * v) / 2)) - y;
     }},
    {"obs_and_constants", "CONSTANT k = 0.25;\nPARAMETERS a = 2;\nFUNCTION y = a * Obs - k * x ^ 3 + x % 5;\n", true,
     kObservations,
     [](double x, double y, double obs) {
       const double cube = (x * x) * x;
       return (2 * obs - 0.25 * cube + std::fmod(x, 5)) - y;
     }},
    {"choice", "PARAMETERS a = 2, b = 3;\nFUNCTION y = x > 100 && x <= 300 ? a * x : -b / (x + 1);\n", true,
     kObservations,
     [](double x, double y, double) { return (x > 100 && x <= 300 ? 2 * x : -3 / (x + 1)) - y; }},
    // Divisions by powers of two, which the block run multiplies by their reciprocals.
    {"divisions",
     "PARAMETERS a = 3;\nFUNCTION y = x / 4 - x / a + x / 0.5 + x / 0.375 + x / 2.2250738585072014e-308;\n",
     true, 4, nullptr},
    {"halves", "PARAMETERS a = 3;\nFUNCTION y = x / 4 - x / a + (x + 0.1) / 0.5 + x / 0.375;\n", true, kObservations,
     [](double x, double y, double) { return (((x / 4 - x / 3) + (x + 0.1) / 0.5) + x / 0.375) - y; }},
    // A statement whose value nothing reads still runs, and reports.
    {"unread_statement", "PARAMETERS a = 2;\nx / (x - 300);\nFUNCTION y = a * exp(-x / 100);\n", true, 300, nullptr},
    // A division by zero at observation 300 (in the second block) reports
    // there and stops the pass.
    {"division_by_zero", "PARAMETERS a = 2;\nFUNCTION y = a / (x - 300);\n", true, 300, nullptr},
    // EXP's argument over 500 from observation 501 on: a report, in the third block.
    {"exp_too_large", "PARAMETERS a = 1;\nFUNCTION y = a * exp(x - 0.5);\n", true, 501, nullptr},
    // Finite model values until the product overflows, with no report.
    {"overflow", "PARAMETERS a = 1e40;\nFUNCTION y = a * exp(x / 2) * exp(x / 2);\n", true, 618, nullptr},
    // Not straight: a work variable, a loop, a call.
    {"work_variable", "PARAMETERS a = 2;\nDOUBLE w;\nw = x * 10;\nFUNCTION y = a + w;\n", false, kObservations,
     [](double x, double y, double) { return (2 + x * 10) - y; }},
    {"loop",
     "PARAMETERS a = 2;\nDOUBLE k, s;\ns = 0;\nFOR (k = 0; k < 3; k++) s = s + x;\nFUNCTION y = a + s;\n", false,
     kObservations, [](double x, double y, double) { return (2 + ((x + x) + x)) - y; }},
    {"call", "PARAMETERS a = 2;\nFUNCTION y = a * sqrt(x);\n", false, kObservations,
     [](double x, double y, double) { return 2 * std::sqrt(x) - y; }},
};

class RunOverObservations : public ::testing::TestWithParam<PassCase> {};

TEST_P(RunOverObservations, IsOneRunAfterAnotherBitForBit) {
  const PassCase& c = GetParam();
  ASSERT_TRUE(compile(c.program));
  const Pass got = residual_pass();
  EXPECT_EQ(got.done, c.done);
  double first[4];
  EXPECT_EQ(run_straight_block(0, 4, BlockOutput{first, nullptr, nullptr}), c.straight ? 4 : -1);
  if (c.done < kObservations) {
    EXPECT_FALSE(std::isfinite(got.values[c.done]) && got.screen.empty());
  }
  const Pass byRuns = residual_pass_by_runs();
  expect_same(got, byRuns);
  // Again at the same point, where the steps that call take their kept values.
  expect_same(residual_pass(), byRuns);
  if (c.closed) {
    for (int i = 0; i < kObservations; ++i) {
      const double x = observationTable.values[2 * static_cast<std::size_t>(i)];
      const double y = observationTable.values[2 * static_cast<std::size_t>(i) + 1];
      ASSERT_TRUE(same_bits(got.values[i], c.closed(x, y, i + 1))) << "observation " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RunOverObservations, ::testing::ValuesIn(passCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// The runs of a fit by forward differences: the residuals at a point, then
// with each parameter moved in turn, then at another point; the block run
// keeps the values of its EXP steps for the parameters they depend on (two
// settings of them for one EXP step, one each for two, none for a third,
// within the memory of the table), and each pass must still be one run
// after another, bit for bit.
TEST(RunOverObservations, KeptValuesFollowEveryParameter) {
  const char* const programs[] = {
      "PARAMETERS a = 3, b = 0.01, c = 1;\nFUNCTION y = a * exp(-b * x) + c;\n",
      "PARAMETERS h1 = 2, m1 = 30, w1 = 8, h2 = 1.2, m2 = 65, w2 = 15;\n"
      "FUNCTION y = h1 * exp(-(((x - m1) / w1)^2) / 2) + h2 * exp(-(((x - m2) / w2)^2) / 2) + exp(-x / 100);\n",
  };
  for (const char* program : programs) {
    ASSERT_TRUE(compile(program));
    const int p = symbolTable.parameterCount;
    std::vector<double> point(p);
    for (int k = 0; k < p; ++k) point[k] = symbolTable.parameters[k]->value;
    const auto set_point = [&](const std::vector<double>& values) {
      for (int k = 0; k < p; ++k) symbolTable.parameters[k]->value = values[k];
    };
    for (int iteration = 0; iteration < 3; ++iteration) {
      set_point(point);
      expect_same(residual_pass(), residual_pass_by_runs());
      for (int k = 0; k < p; ++k) {
        std::vector<double> moved = point;
        moved[k] += 1e-3 * (k + 1);
        set_point(moved);
        expect_same(residual_pass(), residual_pass_by_runs());
      }
      for (int k = 0; k < p; ++k) point[k] *= 1.01;
    }
    // And the final values at a point seen before.
    std::vector<double> model(kObservations), observed(kObservations);
    run_model_values(kObservations, model.data(), observed.data());
    for (int i = 0; i < kObservations; ++i) {
      double wantModel = 0, wantObserved = 0;
      run_model(i, nullptr, &wantModel, &wantObserved);
      ASSERT_TRUE(same_bits(model[i], wantModel)) << i;
    }
  }
}

// The final values go on past a failed run, which reports once for each
// observation where it fails, as one run_model after another does.
TEST(RunOverObservations, ModelValuesGoOnPastFailedRuns) {
  ASSERT_TRUE(compile("PARAMETERS a = 2;\nFUNCTION y = a / (x % 100);\n"));
  std::vector<double> model(kObservations, -99), observed(kObservations, -99);
  std::string screen;
  reset_work_values();
  set_screen_capture(&screen);
  run_model_values(kObservations, model.data(), observed.data());
  set_screen_capture(nullptr);
  const std::vector<double> after = {value_of("x"), value_of("Obs"), value_of("Predicted")};

  std::vector<double> wantModel(kObservations), wantObserved(kObservations);
  std::string wantScreen;
  reset_work_values();
  set_screen_capture(&wantScreen);
  for (int i = 0; i < kObservations; ++i) run_model(i, nullptr, &wantModel[i], &wantObserved[i]);
  set_screen_capture(nullptr);
  EXPECT_EQ(screen, wantScreen);
  EXPECT_FALSE(screen.empty());
  for (int i = 0; i < kObservations; ++i) {
    ASSERT_TRUE(same_bits(model[i], wantModel[i])) << i;
    ASSERT_TRUE(same_bits(observed[i], wantObserved[i])) << i;
    const double x = i;
    if (std::fmod(x, 100) != 0) {
      ASSERT_TRUE(same_bits(model[i], 2 / std::fmod(x, 100))) << i;
    }
  }
  EXPECT_EQ(after, (std::vector<double>{value_of("x"), value_of("Obs"), value_of("Predicted")}));
  EXPECT_EQ(after[0], kObservations - 1);
  EXPECT_EQ(after[1], kObservations);
}

}  // namespace
