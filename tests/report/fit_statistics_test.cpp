// fit_statistics_test.cpp - the goodness-of-fit statistics and the
// analysis-of-variance table.
//
// The reference set: x = 1..5, y = 2, 4, 6.5, 7.5, 10.25 against the line
// 0.25 + 2x, deviations -0.25, -0.25, 0.25, -0.75, 0.  By hand:
// SSE = 0.75, SST = 223.5625 - 30.25^2 / 5 = 40.55, R^2 = 1 - 0.75/40.55,
// Ra^2 (P = 3) = 1 - (0.75/40.55) * 4/2, DW = (0 + 0.25 + 1 + 0.5625)/0.75.
#include "report/fit_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exec/observations.h"
#include "lang/symbols.h"
#include "report/report_capture.h"

namespace {

// One data set with its results. The expected values are listed in the member order of
// FitStatistics, so reordering that struct would silently shift them.
struct StatisticsCase {
  const char* name;
  std::vector<double> predicted;
  std::vector<double> observed;
  // The number of parameters. It enters only the adjusted R^2, through the factor (n - 1) / (n -
  // p): 4 / 2 for the reference set.
  int p;
  FitStatistics expected;
};

// The cases fix the edges of the formulas. When SSE exceeds SST, the regression sum and R^2 stop
// at 0 while the adjusted value goes negative, as in 1 - (18 / 4.667) * 2 = -6.71. An exact fit
// has Durbin-Watson 0 instead of 0 / 0, and equal observations make everything 0. A point only
// 5e-10 off the curve counts as on it, so that set is not one-sided.
TEST(FitStatistics, FollowTheirFormulas) {
  const StatisticsCase cases[] = {
      {"reference set", {2.25, 4.25, 6.25, 8.25, 10.25}, {2, 4, 6.5, 7.5, 10.25}, 3,
       {39.8, 0.75, 40.55, 1 - 0.75 / 40.55, 1 - (0.75 / 40.55) * 2, 0.3, 0.75, 1.8125 / 0.75, -1, false}},
      {"all above", {0, 0, 0}, {1, 2, 4}, 1,
       {0, 21, 14.0 / 3, 0, 1 - (21 / (14.0 / 3)) * 2 / 2, 7.0 / 3, 4, 5.0 / 21, 7, true}},
      {"all below but one on the curve", {2, 3, 5e-10 + 4}, {1, 2, 4}, 1,
       {14.0 / 3 - 2, 2, 14.0 / 3, 1 - 2 / (14.0 / 3), 1 - (2 / (14.0 / 3)) * 2 / 2, 2.0 / 3, 1, 0.5, -2, false}},
      {"exact fit", {1, 2, 4}, {1, 2, 4}, 2,
       {14.0 / 3, 0, 14.0 / 3, 1, 1, 0, 0, 0, 0, false}},
      {"worse than the mean", {4, 2, 1}, {1, 2, 4}, 2,
       {0, 18, 14.0 / 3, 0, 1 - (18 / (14.0 / 3)) * 2, 2, 3, 18.0 / 18, 0, false}},
      // 0.7 * 0.7 * 3 - 2.1^2 / 3 leaves 2.2e-16 in doubles.
      {"all observed values equal", {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}, 1,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, false}},
  };
  for (const StatisticsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FitStatistics s = compute_fit_statistics(c.predicted.data(), c.observed.data(),
                                                   static_cast<std::int32_t>(c.observed.size()), c.p);
    const FitStatistics& e = c.expected;
    // The sums are allowed 1e-9 because the 5e-10 offset in one case shifts the sum of deviations
    // by that much. The R^2 values feel the offset only through its square and can be held to
    // 1e-12.
    EXPECT_NEAR(s.ssRegression, e.ssRegression, 1e-9);
    EXPECT_NEAR(s.ssResidual, e.ssResidual, 1e-9);
    EXPECT_NEAR(s.ssTotal, e.ssTotal, 1e-9);
    EXPECT_NEAR(s.rSquared, e.rSquared, 1e-12);
    EXPECT_NEAR(s.adjustedRSquared, e.adjustedRSquared, 1e-12);
    EXPECT_NEAR(s.meanAbsDeviation, e.meanAbsDeviation, 1e-9);
    EXPECT_NEAR(s.maxAbsDeviation, e.maxAbsDeviation, 1e-9);
    EXPECT_NEAR(s.durbinWatson, e.durbinWatson, 1e-9);
    EXPECT_NEAR(s.sumDeviations, e.sumDeviations, 1e-9);
    EXPECT_EQ(s.allOnOneSide, e.allOnOneSide);
  }
}

// The table above would let a remainder of 2.2e-16 pass as zero. Exact comparison matters here:
// with such a remainder as the total, R^2 would come out as 1 - 0 / 2.2e-16 = 1 instead of 0.
TEST(FitStatistics, EqualObservedValuesHaveNoSpreadAtAll) {
  const std::vector<double> observed = {0.7, 0.7, 0.7};
  const std::vector<double> predicted = {0.7, 0.7, 0.7};
  const FitStatistics s = compute_fit_statistics(predicted.data(), observed.data(), 3, 1);
  EXPECT_EQ(s.ssTotal, 0.0);
  EXPECT_EQ(s.rSquared, 0.0);
}

// Observed values 1E+8 + k_i / 1024 and deviations m_i / 1024, all exact in
// doubles: SST = (n sum(k^2) - sum(k)^2) / (n 1024^2) and SSE =
// sum(m^2) / 1024^2 exactly, so R^2 = 1 - SSE / SST.  The one-pass
// sum(y^2) - sum(y)^2 / n leaves nothing of SST here but rounding.
TEST(FitStatistics, LargeObservedValuesKeepTheirTotalSumOfSquares) {
  const std::int64_t n = 1000;
  std::vector<double> observed, predicted;
  std::int64_t sumK = 0, sumKK = 0, sumMM = 0;
  for (std::int64_t i = 1; i <= n; ++i) {
    // A trend rising from 1 to 1024 plus a scramble in [-51, 51]. For i = 1 this is 1 + 91 - 51 =
    // 41, so the observed value is 1E+8 + 41 / 1024.
    const std::int64_t k = (i * 1024) / 1000 + (i * 7919) % 103 - 51;
    // The deviation in steps of 1 / 1024, in [-4, 4]. The prediction is built from k - m, so
    // observed minus predicted is exactly m / 1024.
    const std::int64_t m = (i * 31) % 9 - 4;
    observed.push_back(1e8 + static_cast<double>(k) / 1024.0);
    predicted.push_back(1e8 + static_cast<double>(k - m) / 1024.0);
    sumK += k;
    sumKK += k * k;
    sumMM += m * m;
  }
  const double sst = static_cast<double>(n * sumKK - sumK * sumK) / (static_cast<double>(n) * 1024.0 * 1024.0);
  const double sse = static_cast<double>(sumMM) / (1024.0 * 1024.0);
  const FitStatistics s = compute_fit_statistics(predicted.data(), observed.data(), static_cast<std::int32_t>(n), 2);
  // The squares add up to about 1E+19, where neighbouring doubles are 2048 apart, while the true
  // total is below 100. Only sums taken about the mean can meet this relative tolerance.
  EXPECT_NEAR(s.ssTotal, sst, 1e-12 * sst);
  EXPECT_NEAR(s.ssResidual, sse, 1e-12 * sse);
  EXPECT_NEAR(s.rSquared, 1.0 - sse / sst, 1e-12);
  EXPECT_NEAR(s.ssRegression, sst - sse, 1e-12 * sst);
}

// The field is 11 characters wide. Negative numbers change form at -100000, a digit earlier than
// positive ones at 1000000, because the sign takes a column: both 999999.99 and -99999.99 fill
// nine.
TEST(StatisticField, SwitchesToTheExponentFormAtItsLimits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {53.066666, "      53.07"}, {999999.99, "  999999.99"}, {1000000, "   1.0E+006"},
      {-99999.99, "  -99999.99"}, {-100000, "  -1.0E+005"},   {1e30, "   1.0E+030"},
  };
  for (const Case& c : cases) EXPECT_EQ(statistic_field(c.value), c.text) << c.value;
}

// The table reads N and P from the observation and parameter tables.
struct AnalysisOfVariance : ::testing::Test {
  // Only the two counts are set, after the resets that would clear them. There are no data rows or
  // parameter entries behind them, so the table must not look any up.
  void use(std::int32_t n, int p) {
    reset_symbols();
    reset_observations();
    observationTable.count = n;
    symbolTable.parameterCount = p;
  }
  void TearDown() override {
    reset_symbols();
    reset_observations();
  }
  // Also checks, for each table printed, that screen and listing receive the same text.
  std::string print(double ssr, double sse, double sst) {
    ReportCapture capture;
    print_analysis_of_variance(ssr, sse, sst);
    capture.finish();
    EXPECT_EQ(capture.screen, capture.listing);
    return capture.listing;
  }
};

TEST_F(AnalysisOfVariance, FullTableOfTheReferenceSet) {
  // The degrees of freedom are P - 1 = 2, N - P = 2 and N - 1 = 4.
  use(5, 3);
  // MSR = 19.9, MSE = 0.375, F = 53.0667; with 2 and 2 degrees of freedom
  // the upper tail is 1 / (1 + F) = 0.018496.
  EXPECT_EQ(print(39.8, 0.75, 40.55),
            "\n\n                  ----  Analysis of Variance  ----\n\n"
            "  Source     DF   Sum of Squares    Mean Square    F value   Prob(F)\n"
            "----------  ----  --------------  --------------  ---------  -------\n"
            "Regression     2            39.8            19.9      53.07  0.01850\n"
            "Error          2            0.75           0.375\n"
            "Total          4           40.55\n");
}

// With no residual the error mean square is 0 and F has no divisor, so the mean square, F and
// probability columns are dropped from all rows.
TEST_F(AnalysisOfVariance, ShortTableWithoutErrorMeanSquare) {
  use(5, 3);
  EXPECT_EQ(print(40.55, 0, 40.55),
            "\n\n----  Analysis of Variance  ----\n\n"
            "  Source     DF   Sum of Squares\n"
            "----------  ----  --------------\n"
            "Regression     2           40.55\n"
            "Error          2               0\n"
            "Total          4           40.55\n");
}

TEST_F(AnalysisOfVariance, FValuesAndProbabilitiesAtTheirLimits) {
  use(5, 3);
  // F = 1e6 / 1: exponent form; 1 / (1 + F) is below 0.00001.
  const std::string large = print(2e6, 2, 2e6 + 2);
  EXPECT_NE(large.find("Regression     2         2000000         1000000   1.0E+006  0.00001\n"), std::string::npos)
      << large;
  // F = 999999 / 1 is the last whole value still in fixed form. Its probability, 1E-6, is shown as
  // 0.00001, the smallest value the column gives.
  const std::string below = print(1999998, 2, 2000000);
  EXPECT_NE(below.find("  999999.00  0.00001\n"), std::string::npos) << below;
  // F = 1: 1 / (1 + 1).
  const std::string even = print(2, 2, 4);
  EXPECT_NE(even.find("Regression     2               2               1       1.00  0.50000\n"), std::string::npos)
      << even;
}

// One parameter leaves P - 1 = 0 degrees of freedom for the regression. A total that rounding has
// pushed just below zero must be treated like zero, so a test for equality would not be enough.
TEST_F(AnalysisOfVariance, NothingWithoutSpreadOrWithOneParameter) {
  use(5, 1);
  EXPECT_EQ(print(39.8, 0.75, 40.55), "");
  use(5, 3);
  EXPECT_EQ(print(0, 0.75, 0), "");
  EXPECT_EQ(print(0, 0.75, -1e-17), "");
}

}  // namespace
