// analysis_stops_test.cpp - fits that stop without converging, models that
// cannot be computed, and CONSTRAIN limits, run whole.
//
// Reference values: tests/fixtures/e2e/reference_values.py (mpmath).  At
// convergence with TOLERANCE t an estimate is within sqrt(t (N - P))
// standard errors of the least-squares solution.
#include <gtest/gtest.h>

#include <cmath>

#include "base/run_state.h"
#include "e2e/listing_check.h"
#include "support/analysis_runner.h"

namespace {

constexpr double kTolerance = 1e-10;
constexpr double kJacobian = 1e-6;  // relative error of a forward-difference covariance

Expected relative(double value, double error) { return {value, std::fabs(value) * error}; }

std::string stop_line(const std::string& listing) {
  std::vector<std::string> stops = lines_starting(listing, "Stopped due to: ");
  return stops.empty() ? "" : stops.back();
}

TEST(IterationLimit, StopsAfterTheLastAllowedIteration) {
  RunOutput run = run_analysis(e2e_fixture("iteration-limit.qvf"));
  ASSERT_EQ(run.exitCode, STATUS_NOT_CONVERGED) << run.screen;
  std::vector<std::string> trace = lines_starting(run.listing, "  Iteration ");
  // Iterations 0, 1 and 2, and the final call repeats the last of them.
  ASSERT_EQ(trace.size(), 4u) << run.listing;
  EXPECT_TRUE(line_matches(trace[0], kIterationLine, {{0}, relative(159.23147190656, 1e-12)}));
  EXPECT_TRUE(line_has_form(trace[1], kIterationLine));
  EXPECT_TRUE(line_has_form(trace[2], kIterationLine));
  EXPECT_EQ(numbers_in(trace[2], kIterationLine)[0], 2);
  EXPECT_EQ(trace[3], trace[2]);
  const double last = numbers_in(trace[3], kIterationLine)[1];
  // Two iterations from A = 1, k = 1 leave the curve far below the data,
  // worse than their mean: the observations' sum of squares about the mean
  // is 183.07 - 30.1^2 / 6 = 32.068333...
  EXPECT_GT(last, 32.0683333333334);
  EXPECT_TRUE(text_matches(run.listing, "Stopped due to: ",
                           {{"Stopped due to: Function did not converge before iteration limit reached.\n"},
                            {"Warning: the fitted model is no better than a constant; try other starting values.\n"},
                            {"Number of iterations performed = %ld\n", {{2}}},
                            {"Final sum of squared deviations = %12.5lE\n", {{last}}}}))
      << run.listing;
  // No covariance matrix without convergence: the narrow table, no
  // confidence intervals although CONFIDENCE asks for them, no warning.
  EXPECT_EQ(lines_starting(run.listing, "  ----  Calculated Parameter Values  ----").size(), 1u);
  EXPECT_EQ(run.listing.find("Confidence Intervals"), std::string::npos);
  EXPECT_EQ(run.listing.find("Warning: Covariance"), std::string::npos);
}

struct NotComputable {
  const char* file;
  bool reportsError;  // a run-time error, or a value that is not a number
};

class NotComputableAtStart : public ::testing::TestWithParam<NotComputable> {};

TEST_P(NotComputableAtStart, StopsBeforeTheFirstIteration) {
  RunOutput run = run_analysis(e2e_fixture(GetParam().file));
  ASSERT_EQ(run.exitCode, STATUS_NOT_CONVERGED) << run.screen;
  EXPECT_EQ(stop_line(run.listing), "Stopped due to: Function cannot be computed at starting parameter values.");
  // Nothing is known at the starting values: no iteration line at all.
  EXPECT_TRUE(lines_starting(run.listing, "  Iteration ").empty()) << run.listing;
  // The error of the first observation stops the fit; the final values are
  // computed for all three, and the error is still reported only once.
  EXPECT_EQ(count_of(run.listing, "--> Error: attempt to take log of zero or negative\n"
                                  "--> Error occurred while executing line 5\n"),
            GetParam().reportsError ? 1 : 0)
      << run.listing;
  EXPECT_EQ(count_of(run.screen, "--> Error occurred"), GetParam().reportsError ? 1 : 0) << run.screen;
  // Nothing was computed: no sums, statistics or tables, to the end.
  EXPECT_TRUE(text_matches(run.listing, "Number of iterations performed",
                           {{"Number of iterations performed = 0\n"},
                            {"The fit has no results; the parameter values are those where it stopped.\n"},
                            {"\n\n  ----  Calculated Parameter Values  ----\n\n"},
                            {" Parameter  Initial guess   Final estimate \n"},
                            {"----------  -------------  ----------------\n"},
                            {"         a              1                 1\n"},
                            {"         b             -1                -1\n"},
                            {"\n"}},
                           true))
      << run.listing;
}

INSTANTIATE_TEST_SUITE_P(Analyses, NotComputableAtStart,
                         ::testing::Values(NotComputable{"not-computable.qvf", true},
                                           NotComputable{"not-finite.qvf", false}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(JacobianNotComputable, ShowsTheStartingSumAsIterationZero) {
  RunOutput run = run_analysis(e2e_fixture("no-jacobian.qvf"));
  ASSERT_EQ(run.exitCode, STATUS_NOT_CONVERGED) << run.screen;
  // Residuals x - y + log 0.5 at a = 1, b = 2.
  const double startSum = 3.82765340287449;
  std::vector<std::string> trace = lines_starting(run.listing, "  Iteration ");
  ASSERT_EQ(trace.size(), 1u) << run.listing;
  EXPECT_TRUE(line_matches(trace[0], kIterationLine, {{0}, relative(startSum, 1e-12)}));
  // The sum at the start is in the iteration line only: the results have
  // no sums, and no warning about the deviations where the fit stopped.
  EXPECT_TRUE(text_matches(run.listing, "Stopped due to: ",
                           {{"Stopped due to: Jacobian could not be computed.\n"},
                            {"Number of iterations performed = 0\n"},
                            {"The fit has no results; the parameter values are those where it stopped.\n"}}))
      << run.listing;
  // Every difference step for b fails, in both directions, and the final
  // values fail again: one report.
  EXPECT_EQ(count_of(run.listing, "--> Error: attempt to take log of zero or negative\n"), 1) << run.listing;
}

// What a failed fit's results leave out, whatever the analysis asked for.
struct FailedFit {
  const char* file;
  const char* stop;
  std::vector<std::string> parameterRows;
  const char* parameterFile;  // the values where the fit stopped
};

void PrintTo(const FailedFit& c, std::ostream* out) { *out << c.file; }

class FailedFitResults : public ::testing::TestWithParam<FailedFit> {};

TEST_P(FailedFitResults, ShowTheStopAndTheValuesButNoStatistics) {
  std::string source = e2e_fixture(GetParam().file);
  source.insert(source.find("DATA"), "CORRELATE;\nCONFIDENCE 95;\nCOVARIANCE;\nPOUTPUT \"par\";\n");
  RunOutput run = run_analysis(source);
  // A fit that failed is no convergence: the exit status says so.
  ASSERT_EQ(run.exitCode, STATUS_NOT_CONVERGED) << run.screen;
  EXPECT_EQ(stop_line(run.listing), std::string("Stopped due to: ") + GetParam().stop);
  const std::size_t results = run.listing.find("   ----  Final Results  ----");
  ASSERT_NE(results, std::string::npos) << run.listing;
  const std::string part = run.listing.substr(results);
  for (const char* absent : {"Final sum", "Standard error", "Average deviation", "Maximum deviation", "R^2",
                             "Durbin-Watson", "Warning", "Descriptive Statistics", "Correlation Matrix",
                             "Analysis of Variance", "Confidence Intervals", "Variance-Covariance Matrix"}) {
    EXPECT_EQ(part.find(absent), std::string::npos) << absent << "\n" << part;
  }
  std::vector<Piece> table = {{"Parameter values will be written to par\n"},
                              {"\n\n  ----  Calculated Parameter Values  ----\n\n"},
                              {" Parameter  Initial guess   Final estimate \n"},
                              {"----------  -------------  ----------------\n"}};
  for (const std::string& row : GetParam().parameterRows) table.push_back({row + "\n"});
  table.push_back({"\n"});
  EXPECT_TRUE(text_matches(part, "Parameter values will be written", table, true)) << part;
  // The parameter file holds the values where the fit stopped.
  EXPECT_EQ(read_file(run.directory + "/par.par"), GetParam().parameterFile);
}

INSTANTIATE_TEST_SUITE_P(
    Analyses, FailedFitResults,
    ::testing::Values(
        FailedFit{"not-computable.qvf", "Function cannot be computed at starting parameter values.",
                  {"         a              1                 1", "         b             -1                -1"}, "1\n-1\n"},
        FailedFit{"not-finite.qvf", "Function cannot be computed at starting parameter values.",
                  {"         a              1                 1", "         b             -1                -1"}, "1\n-1\n"},
        FailedFit{"no-jacobian.qvf", "Jacobian could not be computed.",
                  {"         a              1                 1", "         b              2                 2"}, "1\n2\n"}),
    [](const ::testing::TestParamInfo<FailedFit>& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

// A run-time error is reported once per line in each fit: at the start, in
// the trial steps and derivatives, and again for the final values.
struct ErrorReports {
  const char* name;
  std::string source;
  std::vector<std::pair<int, int>> reportsPerLine;  // line, reports
  const char* stop;
};

void PrintTo(const ErrorReports& c, std::ostream* out) { *out << c.name; }

class RuntimeErrorReports : public ::testing::TestWithParam<ErrorReports> {};

TEST_P(RuntimeErrorReports, ComeOncePerLineAndFit) {
  RunOutput run = run_analysis(GetParam().source);
  // The reports change nothing about how the fit ended: converged or not, as its stop reason says.
  const bool converged = std::string(GetParam().stop).find("onvergence.") != std::string::npos &&
                         std::string(GetParam().stop).find("False") == std::string::npos &&
                         std::string(GetParam().stop).find("Singular") == std::string::npos;
  ASSERT_EQ(run.exitCode, converged ? STATUS_RAN : STATUS_NOT_CONVERGED) << run.screen;
  int total = 0;
  for (const auto& [line, reports] : GetParam().reportsPerLine) {
    EXPECT_EQ(count_of(run.listing, "--> Error occurred while executing line " + std::to_string(line) + "\n"), reports)
        << line << "\n" << run.listing;
    total += reports;
  }
  EXPECT_EQ(count_of(run.listing, "--> Error occurred while executing line"), total) << run.listing;
  EXPECT_EQ(count_of(run.screen, "--> Error occurred while executing line"), total) << run.screen;
  EXPECT_EQ(stop_line(run.listing), std::string("Stopped due to: ") + GetParam().stop);
}

// x = 1 fails on line 4 (the log of b), the other observations on line 5.
const char* kTwoLines =
    "VARIABLES y, x;\n"
    "PARAMETERS a = 1, b = -1;\n"
    "DOUBLE u;\n"
    "IF (x < 1.5) u = LN(b);\n"
    "FUNCTION y = a * SQRT(b * x);\n"
    "DATA;\n1 1\n2 2\n3 3\n";

// Only slopes up to 1.2 can be computed.  From 0.1 the first trial step
// overshoots the best slope (near 1) into the region that fails, and the
// fit goes on with a shorter one.
const char* kRecovers =
    "VARIABLES y, x;\n"
    "PARAMETERS b = 0.1;\n"
    "DOUBLE u;\n"
    "u = SQRT(1.2 - b);\n"
    "FUNCTION y = EXP(b * x);\n"
    "DATA;\n2.7 1\n7.4 2\n20.1 3\n";

// The best value lies beyond the edge at 2.05, where the fit keeps trying
// steps that fail.
const char* kAtTheEdge =
    "VARIABLES y, x;\n"
    "PARAMETERS b = 0.1;\n"
    "DOUBLE u;\n"
    "u = LN(2.05 - b);\n"
    "FUNCTION y = b * x * x / (1 + x);\n"
    "DATA;\n1.9 1\n4.1 2\n5.9 3\n";

std::string swept(const std::string& source) {
  std::string text = source;
  text.insert(text.find("FUNCTION"), "SWEEP b = -2, -1, 1;\n");
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Analyses, RuntimeErrorReports,
    ::testing::Values(
        ErrorReports{"two_lines", kTwoLines, {{4, 1}, {5, 1}},
                     "Function cannot be computed at starting parameter values."},
        // Two sweep steps that fail at their start and the last fit: three
        // fits, one report each.
        ErrorReports{"sweep", swept(e2e_fixture("not-computable.qvf")), {{6, 3}},
                     "Function cannot be computed at starting parameter values."},
        ErrorReports{"recovers", kRecovers, {{4, 1}}, "Parameter convergence."},
        ErrorReports{"at_the_edge", kAtTheEdge, {{4, 1}}, "False convergence. (Answers may not be correct.)"}),
    [](const ::testing::TestParamInfo<ErrorReports>& info) { return std::string(info.param.name); });

// The straight line of the CONSTRAIN files, fitted without limits.
constexpr double kLineFreedom = 5 - 2;
const double kLineA = 0.1, kLineB = 1.0;
const double kLineShiftA = std::sqrt(kTolerance * kLineFreedom) * 0.226568606239552;
const double kLineShiftB = std::sqrt(kTolerance * kLineFreedom) * 0.0683130051063973;

TEST(Constrain, StartBelowTheLimitsIsMovedOntoTheLowerLimit) {
  RunOutput run = run_analysis(e2e_fixture("constrain.qvf"));
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  std::vector<std::string> trace = lines_starting(run.listing, "  Iteration ");
  ASSERT_FALSE(trace.empty()) << run.listing;
  // The first sum is that of a = 0, b = 0.5, not of b = -3.
  EXPECT_TRUE(line_matches(trace[0], kIterationLine, {{0}, relative(15.44, 1e-12)}));
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("                   ----  Calculated Parameter Values  ----"));
  listing.at += 4;
  // A t value moves by its estimate's shift in standard errors and by the
  // covariance's error; its two-sided probability by less than that, since
  // twice a t density is below 1.
  const double tShiftA = std::sqrt(kTolerance * kLineFreedom) + 0.45 * kJacobian;
  const double tShiftB = std::sqrt(kTolerance * kLineFreedom) + 14.7 * kJacobian;
  EXPECT_TRUE(listing.expect({{"         a              0  %16.9lG  %14.7lG  %9.2lf  %7.5lf\n",
                               {{kLineA, kLineShiftA}, relative(0.226568606239552, kJacobian),
                                {0.441367414752375, tShiftA}, {0.688820948100833, tShiftA}}},
                              {"         b            0.5  %16.9lG  %14.7lG  %9.2lf  %7.5lf\n",
                               {{kLineB, kLineShiftB}, relative(0.0683130051063973, kJacobian),
                                {14.638501094228, tShiftB}, {0.000691404962667191, tShiftB}}}}))
      << run.listing;
}

TEST(Constrain, SweepStartOutsideTheLimitsIsClampedWhenEvaluated) {
  std::string source = e2e_fixture("constrain.qvf");
  source.insert(source.find("FUNCTION"), "SWEEP b -3, -3, 1;\n");
  RunOutput run = run_analysis(source);
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("-----  Sweep step 1  -----"));
  ASSERT_TRUE(listing.expect({{"-----  Sweep step 1  -----\n"}, {"Sweep with b = -3\n"}}));
  std::vector<std::string> trace = listing.take_trace(kIterationLine);
  ASSERT_FALSE(trace.empty()) << run.listing;
  EXPECT_TRUE(line_matches(trace[0], kIterationLine, {{0}, relative(15.44, 1e-12)}));
  ASSERT_TRUE(listing.find("         b  "));
  EXPECT_TRUE(line_matches(listing.peek().substr(0, 43), "         b  %13.6lG  %16.9lG",
                           {{kLineB, kLineShiftB}, {kLineB, kLineShiftB}}))
      << listing.peek();
}

TEST(Constrain, BestFitOutsideTheLimitsEndsOnTheLimit) {
  RunOutput run = run_analysis(e2e_fixture("constrain-bound.qvf"));
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("Final sum of squared deviations"));
  const std::vector<double> sum = numbers_in(listing.peek(), "Final sum of squared deviations = %12.5lE");
  ASSERT_EQ(sum.size(), 1u) << listing.peek();
  ASSERT_TRUE(listing.find("         a  "));
  const std::vector<double> a = numbers_in(listing.peek().substr(0, 43), "         a  %13.6lG  %16.9lG");
  ASSERT_EQ(a.size(), 2u) << listing.peek();
  ++listing.at;
  // The slope wants to be 1 and is held on its lower limit; the engine then
  // fits a for the clamped points it is given, which need not be the best a
  // for b = 1.5, so only the listing's own agreement is checked for a.
  EXPECT_TRUE(line_matches(listing.peek().substr(0, 43), "         b  %13.6lG  %16.9lG", {{3}, {1.5}}))
      << listing.peek();
  const double x[5] = {1, 2, 3, 4, 5}, y[5] = {1.1, 2.3, 2.8, 4.1, 5.2};
  double atEstimates = 0, slope = 0;
  for (int i = 0; i < 5; ++i) {
    atEstimates += (y[i] - a[1] - 1.5 * x[i]) * (y[i] - a[1] - 1.5 * x[i]);
    slope += 2 * std::fabs(y[i] - a[1] - 1.5 * x[i]);
  }
  // a is printed to 9 digits: half a unit of them times the slope of the sum.
  EXPECT_NEAR(sum[0], atEstimates, 5e-6 * sum[0] + slope * 5e-9 * std::fabs(a[1]) + 1e-12) << run.listing;
  EXPECT_GE(sum[0], 2.64 * (1 - kTolerance));  // no fit with b = 1.5 does better
}

}  // namespace
