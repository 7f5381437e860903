// analysis_linear_test.cpp - a whole analysis of a model linear in its
// parameters, checked line by line against the normal equations.
//
// The reference values come from tests/fixtures/e2e/reference_values.py
// (mpmath, 40 digits).  Tolerances: with relative function convergence at
// TOLERANCE t the sum of squares is within t of its least value, so each
// estimate is within sqrt(t (N - P)) standard errors of the solution and the
// fitted values move by at most sqrt(t SSE) together.  The forward-difference
// Jacobian of a linear model is exact up to the rounding of model values of
// about 100 (1e-14) over steps of about 3e-8: a relative 1e-6 bounds the
// errors of the covariance and of what follows from it.  The t value of the
// confidence intervals comes from a bisection to a width of 1e-4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "e2e/listing_check.h"
#include "platform/number_format.h"
#include "support/analysis_runner.h"

namespace {

constexpr double kTolerance = 1e-10;  // TOLERANCE, left at its default
constexpr double kJacobian = 1e-6;    // relative error of the covariance
constexpr double kInverseT = 5e-5;    // half the bisection width of the t value
constexpr int N = 10;
constexpr int P = 3;

constexpr double kStartSum = 2086.3;  // at b0 = b1 = b2 = 1
constexpr double kSse = 4.78315151515152;
const double kShift = std::sqrt(kTolerance * kSse);

struct Estimate {
  const char* name;  // as the "%10s" field prints it
  double value, standardError, t, probability, lower, upper;
};
const Estimate kEstimates[P] = {
    {"        b0", 4.65333333333333, 0.97223548949925, 4.78622039988484, 0.00199784805592275, 2.35436171660422,
     6.95230495006244},
    {"        b1", -1.80666666666667, 0.406046528476011, -4.4494079864382, 0.0029737627183363, -2.7668141351761,
     -0.846519198157232},
    {"        b2", 0.996969696969697, 0.035974195278851, 27.7134676465107, 2.0449339391192e-8, 0.911904242381791,
     1.0820351515576},
};
const double kCovariance[P][P] = {
    {0.945241847042, -0.358736363636, 0.0284711399711},
    {-0.358736363636, 0.164873783287, -0.0142355699856},
    {0.0284711399711, -0.0142355699856, 0.00129414272596},
};
// y, x, z, x2, x3 and w of the CORRELATE statement; z is constant.
const double kCorrelation[6][6] = {
    {1, 0.96381094, 0, 0.99877063, 0.99348075, 0.84371265},
    {0.96381094, 1, 0, 0.97455863, 0.92839117, 0.95166239},
    {0, 0, 1, 0, 0, 0},
    {0.99877063, 0.97455863, 0, 1, 0.98717966, 0.86372767},
    {0.99348075, 0.92839117, 0, 0.98717966, 1, 0.78474583},
    {0.84371265, 0.95166239, 0, 0.86372767, 0.78474583, 1},
};
const char* const kCorrelationRows[6] = {"         y:", "         x:", "         z:",
                                         "        x2:", "        x3:", "         w:"};
const double kPredicted[N] = {3.84363636364, 5.02787878788, 8.20606060606, 13.3781818182, 20.5442424242,
                              29.7042424242, 40.8581818182, 54.0060606061, 69.1478787879, 86.2836363636};
const double kObserved[N] = {3.3, 4.7, 9.0, 14.5, 20.4, 29.4, 40.8, 52.7, 69.1, 87.1};

double estimate_shift(int k) { return std::sqrt(kTolerance * (N - P)) * kEstimates[k].standardError; }

Expected relative(double value, double error) { return {value, std::fabs(value) * error}; }

void append(std::vector<Piece>& to, const std::vector<Piece>& pieces) { to.insert(to.end(), pieces.begin(), pieces.end()); }

std::vector<Piece> summary(long iterations) {
  return {
      {"   ----  Final Results  ----\n\n"},
      {"QARTO version 3.4\n\n"},
      {"Quadratic, linear in its parameters\n"},
      {"Number of observations = %ld\n", {{N}}},
      {"Maximum allowed number of iterations = %ld\n", {{50}}},
      {"Convergence tolerance factor = %12.6lE\n", {{kTolerance}}},
      {"", {}, kConvergedReasons},
      {"Number of iterations performed = %ld\n", {{static_cast<double>(iterations)}}},
      {"Final sum of squared deviations = %12.5lE\n", {relative(kSse, kTolerance)}},
      // Zero at the solution, since the model has a constant term.
      {"Final sum of deviations = %12.5lE\n", {{0, std::sqrt(N) * kShift}}},
      {"Standard error of estimate = %lG\n", {relative(0.826624073752609, kTolerance)}},
      {"Average deviation = %lG\n", {{0.546424242424242, kShift}}},
      {"Maximum deviation for any observation = %lG\n", {{1.30606060606061, kShift}}},
      {"Proportion of variance explained (R^2) = %.4lf  (%.2lf%%)\n",
       {{0.999358121324358, 1e-9}, {99.9358121324358, 1e-7}}},
      {"Adjusted coefficient of multiple determination (Ra^2) = %.4lf  (%.2lf%%)\n",
       {{0.999174727417031, 1e-9}, {99.9174727417031, 1e-7}}},
      // The differences of neighbouring deviations move by at most 2 sqrt(t SSE)
      // together, their sum of squares A = DW SSE by 4 sqrt(t SSE A).
      {"Durbin-Watson test for autocorrelation = %.3lf\n",
       {{1.46111304371865, 4 * kShift * std::sqrt(1.46111304371865 / kSse)}}},
      {"Parameter values will be written to quadratic\n"},
  };
}

std::vector<Piece> descriptive_statistics() {
  return {
      {"\n\n             ----  Descriptive Statistics for Variables  ----\n\n"},
      {" Variable    Minimum value   Maximum value    Mean value     Standard dev.\n"},
      {"----------  --------------  --------------  --------------  --------------\n"},
      {"         y  %14.7lG  %14.7lG  %14.7lG  %14.7lG\n", {{3.3}, {87.1}, {33.1}, {28.7746029994816}}},
      {"         x  %14.7lG  %14.7lG  %14.7lG  %14.7lG\n", {{1}, {10}, {5.5}, {3.02765035409749}}},
      // Equal values have no spread, whatever the rounding of their sums.
      {"         z  %14.7lG  %14.7lG  %14.7lG  %14.7lG\n", {{0.1}, {0.1}, {0.1}, {0}}},
  };
}

// Columns first..last-1 of the correlation matrix, all six rows; the listing
// starts its title row wider than the screen does.
std::vector<Piece> correlation_block(int first, int last, const std::string& heading, const std::string& titles) {
  std::vector<Piece> pieces = {{heading}, {" Variable    " + titles + "\n"}};
  std::string rule = "---------- ";
  for (int j = first; j < last; ++j) rule += "  ----------";
  pieces.push_back({rule + "\n"});
  for (int i = 0; i < 6; ++i) {
    Piece row{kCorrelationRows[i]};
    for (int j = first; j < last; ++j) {
      row.format += "    %6.3lf  ";
      row.values.push_back({kCorrelation[i][j], 1e-9});
    }
    row.format += "\n";
    pieces.push_back(row);
  }
  return pieces;
}

std::vector<Piece> parameter_table() {
  std::vector<Piece> pieces = {
      {"\n\n                   ----  Calculated Parameter Values  ----\n\n"},
      {" Parameter  Initial guess   Final estimate   Standard error      t      Prob(t)\n"},
      {"----------  -------------  ----------------  --------------  ---------  -------\n"},
  };
  for (int k = 0; k < P; ++k) {
    const Estimate& e = kEstimates[k];
    const double tShift = std::sqrt(kTolerance * (N - P)) + std::fabs(e.t) * kJacobian;
    pieces.push_back({std::string(e.name) + "  %13.6lG  %16.9lG  %14.7lG  %9.2lf  %7.5lf\n",
                      {{1},
                       {e.value, estimate_shift(k)},
                       relative(e.standardError, kJacobian),
                       {e.t, tShift},
                       // A probability below 0.00001 is printed as 0.00001; twice a
                       // t density is below 1, so it moves by less than t does.
                       {std::max(e.probability, 0.00001), tShift}}});
  }
  return pieces;
}

std::vector<Piece> analysis_of_variance() {
  return {
      {"\n\n                  ----  Analysis of Variance  ----\n\n"},
      {"  Source     DF   Sum of Squares    Mean Square    F value   Prob(F)\n"},
      {"----------  ----  --------------  --------------  ---------  -------\n"},
      {"Regression  %4d  %14.7lG  %14.7lG  %9.2lf  %7.5lf\n",
       {{P - 1}, {7447.01684848485, kSse * kTolerance}, {3723.50842424242, kSse * kTolerance},
        relative(5449.24384835661, 2 * kTolerance), {0.00001}}},
      {"Error       %4ld  %14.7lG  %14.7lG\n",
       {{N - P}, relative(kSse, kTolerance), relative(0.683307359307359, kTolerance)}},
      {"Total       %4ld  %14.7lG\n", {{N - 1}, {7451.8, 1e-9}}},
  };
}

std::vector<Piece> confidence_intervals() {
  std::vector<Piece> pieces = {
      {"\n\n         ---- %7.3lf%% Confidence Intervals  ----\n\n", {{95}}},
      {" Parameter     Lower limit      Best estimate      Upper limit\n"},
      {"----------  ----------------  ----------------  ----------------\n"},
  };
  for (int k = 0; k < P; ++k) {
    const Estimate& e = kEstimates[k];
    const double t = (e.upper - e.lower) / (2 * e.standardError);
    const double limitShift = estimate_shift(k) + (kInverseT + t * kJacobian) * e.standardError;
    pieces.push_back({std::string(e.name) + "  %16.9lG  %16.9lG  %16.9lG\n",
                      {{e.lower, limitShift}, {e.value, estimate_shift(k)}, {e.upper, limitShift}}});
  }
  return pieces;
}

// A P x P matrix of the listing under its title, entry (i, j) as `entry` expects it.
template <typename Entry>
std::vector<Piece> matrix_pieces(const char* title, Entry entry) {
  std::vector<Piece> pieces = {
      {std::string("\n\n           ----  ") + title + "  ----\n\n"},
      {" Parameter         b0             b1             b2     \n"},
      {"----------   -------------  -------------  -------------\n"},
  };
  for (int i = 0; i < P; ++i) {
    Piece row{std::string(kEstimates[i].name) + ":"};
    for (int j = 0; j < P; ++j) {
      row.format += "  %13.5lG";
      row.values.push_back(entry(i, j));
    }
    row.format += "\n";
    pieces.push_back(row);
  }
  return pieces;
}

std::vector<Piece> covariance_matrix() {
  return matrix_pieces("Variance-Covariance Matrix", [](int i, int j) {
    return Expected{kCovariance[i][j], kJacobian * std::sqrt(kCovariance[i][i] * kCovariance[j][j])};
  });
}

// The correlation of the estimates follows from the covariance matrix of
// the normal equations; an error of kJacobian in the matrix moves it by about as much.
std::vector<Piece> estimate_correlation_matrix() {
  return matrix_pieces("Correlation matrix of the parameter estimates", [](int i, int j) {
    const double r = kCovariance[i][j] / std::sqrt(kCovariance[i][i] * kCovariance[j][j]);
    return Expected{r, i == j ? 0.0 : 4 * kJacobian};
  });
}

std::vector<Piece> output_data() {
  std::vector<Piece> pieces = {{"\n\n\n   ---   Output Data   ---\n"}};
  // The columns' formats: integers up to 10, one decimal up to 87.1, and six
  // decimals in nine places for the fitted values and residuals.
  for (int i = 0; i < N; ++i) {
    pieces.push_back({"%2.0lf  %2.0lf  %4.1lf  %9.6lf  %9.6lf\n",
                      {{i + 1.0}, {i + 1.0}, {kObserved[i]}, {kPredicted[i], kShift},
                       {kObserved[i] - kPredicted[i], kShift}}});
  }
  return pieces;
}

struct LinearAnalysis : ::testing::Test {
  RunOutput run = run_analysis(e2e_fixture("linear.qvf"));
  std::vector<std::string> trace = lines_starting(run.listing, "  Iteration ");
};

TEST_F(LinearAnalysis, TraceRunsFromTheStartingValuesToTheSolution) {
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  ASSERT_GE(trace.size(), 2u) << run.listing;
  const char* form = "  Iteration %3d.  Sum of squared deviations =%13.5lE";
  EXPECT_TRUE(line_matches(trace.front(), form, {{0}, relative(kStartSum, 1e-12)}));
  for (std::size_t k = 0; k < trace.size(); ++k) {
    ASSERT_TRUE(line_has_form(trace[k], form));
    EXPECT_EQ(numbers_in(trace[k], form)[0], static_cast<double>(k)) << trace[k];
  }
  EXPECT_TRUE(line_matches(trace.back(), form, {{trace.size() - 1.0}, relative(kSse, kTolerance)}));
}

TEST_F(LinearAnalysis, FinalResultsFollowTheNormalEquations) {
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  std::vector<Piece> expected;
  append(expected, summary(static_cast<long>(trace.size()) - 1));
  append(expected, descriptive_statistics());
  append(expected, correlation_block(0, 5, "\n\n           ----  Correlation Matrix  ----\n\n",
                                     "     y           x           z          x2          x3      "));
  append(expected, correlation_block(5, 6, "\n\n           ----  Correlation Matrix (continued)  ----\n\n",
                                     "     w      "));
  append(expected, parameter_table());
  append(expected, analysis_of_variance());
  append(expected, confidence_intervals());
  append(expected, covariance_matrix());
  append(expected, estimate_correlation_matrix());
  append(expected, output_data());
  EXPECT_TRUE(text_matches(run.listing, "   ----  Final Results  ----", expected, true)) << run.listing;
}

TEST_F(LinearAnalysis, ScreenShowsTheResultsWithoutTheOutputData) {
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  // The screen starts the correlation matrix's title row narrower.
  EXPECT_EQ(lines_starting(run.screen, " Variable      y           x").size(), 1u) << run.screen;
  EXPECT_EQ(lines_starting(run.screen, " Variable         y").size(), 0u) << run.screen;
  EXPECT_EQ(run.screen.find("Output Data"), std::string::npos);
  const std::string end = "QARTO analysis listing has been written to test.lst\n"
                          "Parameter values have been written to quadratic\n";
  ASSERT_GE(run.screen.size(), end.size());
  EXPECT_EQ(run.screen.substr(run.screen.size() - end.size()), end);
}

TEST_F(LinearAnalysis, ParameterFileHoldsOneEstimatePerLine) {
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  std::vector<std::string> lines = lines_of(read_file(run.directory + "/quadratic.par"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(P));
  for (int k = 0; k < P; ++k) {
    // "%25.18lG" without its leading blanks.
    std::vector<double> number = numbers_in(lines[k], "%lG");
    ASSERT_EQ(number.size(), 1u) << lines[k];
    std::string printed = format_number("%25.18lG", number[0]);
    EXPECT_EQ(printed.substr(printed.find_first_not_of(' ')), lines[k]);
    EXPECT_NEAR(number[0], kEstimates[k].value, estimate_shift(k)) << lines[k];
  }
}

TEST(Noecho, KeepsTheScreenQuietAndTheListingComplete) {
  const std::string source = e2e_fixture("linear.qvf");
  RunOutput loud = run_qarto_exe({"fit.qvf"}, {{"fit.qvf", source}}, "fit.lst");
  RunOutput quiet = run_qarto_exe({"fit.qvf"}, {{"fit.qvf", "NOECHO;\n" + source}}, "fit.lst");
  ASSERT_EQ(loud.exitCode, 0) << loud.screen;
  ASSERT_EQ(quiet.exitCode, 0) << quiet.screen;
  // Only the line that switches the echo off and the closing notes reach the screen.
  EXPECT_EQ(quiet.screen,
            "   1: NOECHO;\nQARTO analysis listing has been written to fit.lst\n"
            "Parameter values have been written to quadratic\n");
  const std::size_t from = loud.listing.find("\nBeginning computation...\n");
  ASSERT_NE(from, std::string::npos) << loud.listing;
  ASSERT_NE(quiet.listing.find("\nBeginning computation...\n"), std::string::npos) << quiet.listing;
  EXPECT_EQ(quiet.listing.substr(quiet.listing.find("\nBeginning computation...\n")), loud.listing.substr(from));
  EXPECT_NE(loud.screen.find("Final Results"), std::string::npos);
}

}  // namespace
