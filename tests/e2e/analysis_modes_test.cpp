// analysis_modes_test.cpp - function minimization and parameter sweeps, run
// whole and checked against independently computed values.
//
// Reference values: tests/fixtures/e2e/reference_values.py (mpmath).  At
// relative function convergence with TOLERANCE t the objective is within t
// of its least value; for a least-squares fit each estimate is then within
// sqrt(t (N - P)) standard errors of the solution.  Standard errors come
// from a forward-difference Jacobian with relative steps of about 3e-8, good
// to a relative 1e-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/run_state.h"
#include "e2e/listing_check.h"
#include "support/analysis_runner.h"

namespace {

constexpr double kTolerance = 1e-10;
constexpr double kJacobian = 1e-6;

// The decay y = A exp(-k x) of the sweep files, fitted to its six observations.
constexpr int kDecayFreedom = 6 - 2;
constexpr double kDecaySse = 0.0793059811729779;
struct DecayEstimate {
  const char* name;
  double value, standardError, t;
};
const DecayEstimate kDecay[2] = {
    {"         A", 8.99240576733216, 0.122450116021619, 73.437298873155},
    {"         k", 0.277660794922027, 0.0078072575633388, 35.5644466279506},
};
double decay_shift(int k) { return std::sqrt(kTolerance * kDecayFreedom) * kDecay[k].standardError; }

Expected relative(double value, double error) { return {value, std::fabs(value) * error}; }

// The wide parameter table of the decay; `initialK` is the starting value the
// table shows for k.
std::vector<Piece> decay_table(const Expected& initialA, const Expected& initialK) {
  std::vector<Piece> pieces = {
      {"                   ----  Calculated Parameter Values  ----\n\n"},
      {" Parameter  Initial guess   Final estimate   Standard error      t      Prob(t)\n"},
      {"----------  -------------  ----------------  --------------  ---------  -------\n"},
  };
  const Expected initial[2] = {initialA, initialK};
  for (int k = 0; k < 2; ++k) {
    const DecayEstimate& e = kDecay[k];
    pieces.push_back({std::string(e.name) + "  %13.6lG  %16.9lG  %14.7lG  %9.2lf  %7.5lf\n",
                      {initial[k],
                       {e.value, decay_shift(k)},
                       relative(e.standardError, kJacobian),
                       {e.t, std::sqrt(kTolerance * kDecayFreedom) + e.t * kJacobian},
                       {0.00001}}});  // both probabilities are below 0.00001
  }
  return pieces;
}

// A converged sweep step: its iteration lines from the given start, the stop
// reason and the sum of squares it reached.
void expect_converged_step(ListingCursor& listing, double startSum) {
  std::vector<std::string> trace = listing.take_trace(kIterationLine);
  ASSERT_GE(trace.size(), 2u) << listing.peek();
  EXPECT_TRUE(line_matches(trace.front(), kIterationLine, {{0}, relative(startSum, 1e-12)}));
  EXPECT_TRUE(listing.expect({{"", {}, kConvergedReasons},
                              {"Sum of squared deviations = %12.5lE\n", {relative(kDecaySse, kTolerance)}}}));
}

TEST(FunctionMinimization, FindsTheLeastValueOfTheFunction) {
  RunOutput run = run_analysis(e2e_fixture("minimize.qvf"));
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const char* line = "  Iteration %3d.  Absolute value of function =%13.5lE";
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("Beginning computation..."));
  ++listing.at;
  std::vector<std::string> trace = listing.take_trace(line);
  ASSERT_GE(trace.size(), 2u) << run.listing;
  // u^2 + 2 v^2 + u v + 2 with u = -3, v = 1 at the start.
  EXPECT_TRUE(line_matches(trace.front(), line, {{0}, {10, 1e-12}}));
  for (std::size_t k = 0; k < trace.size(); ++k) EXPECT_EQ(numbers_in(trace[k], line)[0], static_cast<double>(k));
  EXPECT_TRUE(line_matches(trace.back(), line, {{trace.size() - 1.0}, relative(2, kTolerance)}));

  // Within t of the least value 2, the quadratic form u^2 + u v + 2 v^2,
  // whose smallest eigenvalue is (3 - sqrt 2) / 2, bounds the distance to (3, -1).
  const double shift = std::sqrt(2 * kTolerance / ((3 - std::sqrt(2.0)) / 2));
  EXPECT_TRUE(text_matches(run.listing, "   ----  Final Results  ----",
                           {{"   ----  Final Results  ----\n\n"},
                            {"QARTO version 3.4\n\n"},
                            {"A tilted bowl\n"},
                            {"Maximum allowed number of iterations = %ld\n", {{50}}},
                            {"Convergence tolerance factor = %12.6lE\n", {{kTolerance}}},
                            {"", {}, kConvergedReasons},
                            {"Number of iterations performed = %ld\n", {{trace.size() - 1.0}}},
                            {"Final function value = %12.5lE\n", {relative(2, kTolerance)}},
                            {"\n\n  ----  Calculated Parameter Values  ----\n\n"},
                            {" Parameter  Initial guess   Final estimate \n"},
                            {"----------  -------------  ----------------\n"},
                            {"         a  %13.6lG  %16.9lG\n", {{0}, {3, shift}}},
                            {"         b  %13.6lG  %16.9lG\n", {{0}, {-1, shift}}},
                            {"\n"}},
                           true))
      << run.listing;
}

TEST(Sweep, FitsEveryStartingValueThenFromTheBest) {
  RunOutput run = run_analysis(e2e_fixture("sweep.qvf"));
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("Beginning computation..."));
  ++listing.at;
  // Sums of squares at A = 1 and each starting value of k.
  const double startSums[3] = {135.663315780937, 141.164260723682, 145.518948065023};
  for (int step = 1; step <= 3; ++step) {
    ASSERT_TRUE(listing.expect({{"\n-----  Sweep step %ld  -----\n", {{static_cast<double>(step)}}},
                                {"Sweep with k = %3.1lf\n", {{0.1 * step}}}}));
    expect_converged_step(listing, startSums[step - 1]);
  }
  ASSERT_TRUE(listing.expect({{"\n-----  Using best values for last sweep step  -----\n"}}));
  // The last fit starts from A's declared value and the best k, whose error
  // moves this sum by its slope in k, 40.68, times that error.
  std::vector<std::string> trace = listing.take_trace(kIterationLine);
  ASSERT_GE(trace.size(), 2u) << run.listing;
  EXPECT_TRUE(line_matches(trace.front(), kIterationLine, {{0}, {144.634021165398, 40.68 * decay_shift(1)}}));
  ASSERT_TRUE(listing.expect({{"\n\n"}}));
  EXPECT_TRUE(listing.expect({{"   ----  Final Results  ----\n"}}));
  ASSERT_TRUE(listing.find("                   ----  Calculated Parameter Values  ----"));
  EXPECT_TRUE(listing.expect(decay_table({1}, {kDecay[1].value, decay_shift(1)}))) << run.listing;
}

TEST(Sweep, GridOfTwoParametersChangesTheLastFastest) {
  RunOutput run = run_analysis(e2e_fixture("sweep-grid.qvf"));
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  struct GridPoint {
    const char* a;
    const char* k;
    double startSum;
  };
  const GridPoint grid[6] = {
      {"4", "0.2", 48.5439431742832}, {"4", "0.3", 58.7355093547136},  {"8", "0.2", 2.27628709404891},
      {"8", "0.3", 3.38693096175011}, {"12", "0.2", 44.2670317592973}, {"12", "0.3", 17.0242648211096},
  };
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("Beginning computation..."));
  ++listing.at;
  for (int step = 1; step <= 6; ++step) {
    const GridPoint& point = grid[step - 1];
    ASSERT_TRUE(listing.expect({{"\n-----  Sweep step %ld  -----\n", {{static_cast<double>(step)}}},
                                {std::string("Sweep with A = ") + point.a + "\n"},
                                {std::string("Sweep with k = ") + point.k + "\n"}}));
    std::vector<std::string> trace = listing.take_trace(kIterationLine);
    ASSERT_GE(trace.size(), 1u) << listing.peek();
    EXPECT_TRUE(line_matches(trace.front(), kIterationLine, {{0}, relative(point.startSum, 1e-12)}));
    // Every stop of code 1 or more (false convergence included) reports its sum.
    const std::string reason = listing.peek();
    ASSERT_EQ(reason.compare(0, 16, "Stopped due to: "), 0) << reason;
    ++listing.at;
    ASSERT_TRUE(line_has_form(listing.peek(), "Sum of squared deviations = %12.5lE")) << reason;
    if (std::find(kConvergedReasons.begin(), kConvergedReasons.end(), reason) != kConvergedReasons.end()) {
      EXPECT_TRUE(line_matches(listing.peek(), "Sum of squared deviations = %12.5lE", {relative(kDecaySse, kTolerance)}));
    }
    ++listing.at;
  }
  ASSERT_TRUE(listing.expect({{"\n-----  Using best values for last sweep step  -----\n"}}));
  // Both swept parameters start the last fit from the best step's estimates.
  ASSERT_TRUE(listing.find("                   ----  Calculated Parameter Values  ----"));
  EXPECT_TRUE(listing.expect(decay_table({kDecay[0].value, decay_shift(0)}, {kDecay[1].value, decay_shift(1)})))
      << run.listing;
}

TEST(Sweep, WithoutAConvergedStepTheLastFitStartsFromZero) {
  RunOutput run = run_analysis(e2e_fixture("sweep-unconverged.qvf"));
  // The last fit stops at its iteration limit too.
  ASSERT_EQ(run.exitCode, STATUS_NOT_CONVERGED) << run.screen;
  const std::string limit = "Stopped due to: Function did not converge before iteration limit reached.\n";
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("Beginning computation..."));
  ++listing.at;
  const char* values[2] = {"0.5", "1"};
  for (int step = 1; step <= 2; ++step) {
    ASSERT_TRUE(listing.expect({{"\n-----  Sweep step %ld  -----\n", {{static_cast<double>(step)}}},
                                {std::string("Sweep with k = ") + values[step - 1] + "\n"}}));
    // Iterations 0, 1 and 2, and 2 again from the final call.
    EXPECT_EQ(listing.take_trace(kIterationLine).size(), 4u);
    EXPECT_TRUE(listing.expect({{limit}}));  // and no sum of squares after it
  }
  ASSERT_TRUE(listing.expect({{"\n-----  Using best values for last sweep step  -----\n"}}));
  std::vector<std::string> trace = listing.take_trace(kIterationLine);
  ASSERT_EQ(trace.size(), 4u) << run.listing;
  // A = 1 and k = 0: the model is 1 everywhere.
  EXPECT_TRUE(line_matches(trace.front(), kIterationLine, {{0}, relative(128.87, 1e-12)}));
  ASSERT_TRUE(listing.find("  ----  Calculated Parameter Values  ----"));
  EXPECT_TRUE(listing.expect({{"  ----  Calculated Parameter Values  ----\n\n"},
                              {" Parameter  Initial guess   Final estimate \n"},
                              {"----------  -------------  ----------------\n"}}));
  EXPECT_TRUE(line_has_form(listing.peek(), "         A              1  %16.9lG")) << listing.peek();
  ++listing.at;
  EXPECT_TRUE(line_has_form(listing.peek(), "         k              0  %16.9lG")) << listing.peek();
}

TEST(Sweep, NoechoWritesTheStepsToTheListingOnly) {
  RunOutput run = run_analysis("NOECHO;\n" + e2e_fixture("sweep.qvf"));
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(run.screen, "   1: NOECHO;\nQARTO analysis listing has been written to test.lst\n");
  EXPECT_EQ(lines_starting(run.listing, "-----  Sweep step ").size(), 3u);
  EXPECT_EQ(lines_starting(run.listing, "-----  Using best values for last sweep step  -----").size(), 1u);
}

}  // namespace
