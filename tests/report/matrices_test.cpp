// matrices_test.cpp - centred names, correlation, the correlation and
// covariance matrices and the confidence intervals.
//
// Expected matrices were written out with python3 from the same data
// (correlations computed exactly by the two-pass formula).
#include "report/matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "exec/observations.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "report/report_capture.h"
#include "app/computation.h"
#include "base/run_state.h"

namespace {

// Checks the report's matrices and confidence intervals character by character where the layout
// matters and by tolerance where a computed number matters. Most tests first compile a small
// analysis, which fills the global symbol table, settings and observations without running a fit.
// Tests that need estimates or covariances then plant them by hand. A ReportCapture made after
// that records one print routine, and its two strings, screen and listing, are compared once it is
// finished.
TEST(CentredName, CentresInTenCharacters) {
  struct Case {
    const char* name;
    const char* centred;
  } cases[] = {
      {"x", "     x    "},          {"four", "   four   "},   {"fiver", "   fiver  "},
      {"abcdefghi", " abcdefghi"}, {"abcdefghij", "abcdefghij"}, {"elevenchars", "elevenchars"},
      {"", "          "},
  };
  // An odd blank goes to the left: "x" has nine to spare and gets five before it and four after.
  // Names of ten characters or more come back uncut.
  for (const Case& c : cases) EXPECT_EQ(centred_name(c.name), c.centred) << c.name;
}

// Six CORRELATE variables: x, then one uncorrelated, one nonlinear, one
// exactly reversed, one constant input and one computed work variable.
const char* kCorrelated =
    "VARIABLES x, four, fiver, abcdefghij, k, y;\n"
    "PARAMETERS a, b;\n"
    "DOUBLE w;\n"
    "w = 2 * x + 1;\n"
    "FUNCTION y = a + b * x;\n"
    "CORRELATE x, four, fiver, abcdefghij, k, w;\n";
// Columns follow the VARIABLES order, so x is 1 to 4, fiver its squares, abcdefghij counts down
// and k stays at 5. The work variable w = 2x + 1 is not in the data and becomes 3, 5, 7, 9.
const char* kCorrelatedData =
    "DATA;\n"
    "1 2 1 4 5 3\n"
    "2 1 4 3 5 5\n"
    "3 4 9 2 5 7\n"
    "4 3 16 1 5 9\n";

TEST(Correlation, OfPairsOfVariables) {
  RunOutput out = compile_only(kCorrelated, kCorrelatedData);
  ASSERT_EQ(runSettings.correlateList.size(), 6u) << out.screen;
  Symbol* x = find_symbol("x");
  Symbol* k = find_symbol("k");
  // For x and four the deviations are -1.5, -0.5, 0.5, 1.5 and -0.5, -1.5, 1.5, 0.5. Their
  // products sum to 3 and both sums of squares are 5, which gives 3 / 5 = 0.6. The constant k has
  // no spread, yet it must give 1 with itself and 0 with the others.
  struct Case {
    const char* a;
    const char* b;
    double r;
  } cases[] = {
      {"x", "x", 1}, {"k", "k", 1}, {"x", "abcdefghij", -1}, {"x", "w", 1}, {"w", "x", 1},
      {"x", "four", 0.6}, {"x", "k", 0}, {"k", "w", 0},
      // About their means: Sxy = 25, Sxx = 5, Syy = 129.
      {"x", "fiver", 25 / std::sqrt(5.0 * 129.0)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(correlation(find_symbol(c.a), find_symbol(c.b)), c.r, 1e-12) << c.a << " " << c.b;
  }
  // Exact equality this time: a constant column must yield zero itself, not a small rounding
  // remainder or NaN.
  EXPECT_EQ(correlation(x, k), 0.0);
}

TEST(CorrelationMatrix, BlocksOfFiveWithTheirTitleStarts) {
  RunOutput out = compile_only(kCorrelated, kCorrelatedData);
  ASSERT_EQ(runSettings.correlateList.size(), 6u) << out.screen;
  // The capture has to come after compile_only, because that run installs its own screen capture
  // and clears it at the end, which would cut off one made earlier.
  ReportCapture capture;
  print_correlation_matrix();
  // The listing string stays empty until finish reads the temporary file back, so comparisons come
  // after it.
  capture.finish();
  // These rows serve the first block, which holds the first five columns. The 0.984 is 25 / sqrt(5
  // * 129), and four with fiver gives 15 / sqrt(5 * 129) = 0.591.
  const std::string rows =
      "         x:     1.000       0.600       0.984      -1.000       0.000  \n"
      "      four:     0.600       1.000       0.591      -0.600       0.000  \n"
      "     fiver:     0.984       0.591       1.000      -0.984       0.000  \n"
      "abcdefghij:    -1.000      -0.600      -0.984       1.000       0.000  \n"
      "         k:     0.000       0.000       0.000       0.000       1.000  \n"
      "         w:     1.000       0.600       0.984      -1.000       0.000  \n";
  // The sixth variable, w, gets a block of its own, with the six row names repeated beside its
  // single column.
  const std::string continued =
      "\n---------- "
      "  ----------\n"
      "         x:     1.000  \n"
      "      four:     0.600  \n"
      "     fiver:     0.984  \n"
      "abcdefghij:    -1.000  \n"
      "         k:     0.000  \n"
      "         w:     1.000  \n";
  const std::string first = "\n\n           ----  Correlation Matrix  ----\n\n";
  const std::string second = "\n\n           ----  Correlation Matrix (continued)  ----\n\n";
  const std::string names = "     x         four        fiver    abcdefghij       k      ";
  const std::string rule = "\n----------   ----------  ----------  ----------  ----------  ----------\n";
  // Listing and screen differ in one place: the listing has three more blanks after the "Variable"
  // heading. That is why the two strings are built separately here, while other tests compare them
  // with each other.
  EXPECT_EQ(capture.listing, first + " Variable    " + names + rule + rows + second + " Variable    " +
                                 "     w      " + continued);
  EXPECT_EQ(capture.screen,
            first + " Variable " + names + rule + rows + second + " Variable " + "     w      " + continued);
}

TEST(CorrelationMatrix, FiveVariablesMakeOneBlock) {
  RunOutput out = compile_only(
      "VARIABLES x, four, fiver, abcdefghij, k, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\n"
      "CORRELATE x, four, fiver, abcdefghij, k;\n",
      kCorrelatedData);
  ReportCapture capture;
  print_correlation_matrix();
  capture.finish();
  // The title text is also part of a continued title, so a count of 1 rules out a second block
  // even if its "(continued)" mark were lost.
  EXPECT_EQ(count_of(capture.listing, "Correlation Matrix"), 1) << capture.listing;
  EXPECT_EQ(count_of(capture.listing, "(continued)"), 0);
  // Row names are the source of colons, so five of them mean five rows.
  EXPECT_EQ(count_of(capture.listing, ":"), 5);
}

// Nine parameters with names of 2, 4, 5, 10 and 11 characters; element
// (i, j) of the matrix is (i + 1) + (j + 1) / 10.
TEST(CovarianceMatrix, BlocksOfFourColumnsAndAllRows) {
  // Ten observations for nine parameters keep the observation count above the parameter count.
  std::string data = "DATA;\n";
  for (int i = 1; i <= 10; ++i) data += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  RunOutput out = compile_only(
      "VARIABLES x, y;\nPARAMETERS p1, abcd, abcde, tenchars10, elevenchars, p6, p7, p8, p9;\n"
      "FUNCTION y = p1 + abcd * x + abcde * x + tenchars10 * x + elevenchars * x + p6 * x + p7 * x + p8 * x"
      " + p9 * x;\n",
      data);
  ASSERT_EQ(symbolTable.parameterCount, 9) << out.screen;
  std::vector<double> covariance;
  for (int i = 0; i < 9; ++i) {
    // Elements are pushed row by row. With i = 1 and j = 4 the value is 2.5, expected in row abcd
    // under elevenchars. The matrix is deliberately not symmetric in its numbers, so swapped rows
    // and columns would show.
    for (int j = 0; j < 9; ++j) covariance.push_back((i + 1) + (j + 1) / 10.0);
  }
  set_computation(std::vector<double>(10), std::vector<double>(10), covariance);
  ReportCapture capture;
  print_covariance_matrix();
  capture.finish();
  // This test has no fixture to clean up after it, so it drops the planted arrays itself before
  // the comparisons.
  reset_computation();
  EXPECT_EQ(capture.screen, capture.listing);
  // Nine columns split into blocks of four, four and one, and the nine rows are repeated in each.
  // Row names are right-aligned to ten characters but not cut, so the eleven characters of
  // elevenchars push that row one place to the right.
  EXPECT_EQ(capture.listing,
            "\n\n           ----  Variance-Covariance Matrix  ----\n\n"
            " Parameter         p1            abcd           abcde       tenchars10 \n"
            "----------   -------------  -------------  -------------  -------------\n"
            "        p1:            1.1            1.2            1.3            1.4\n"
            "      abcd:            2.1            2.2            2.3            2.4\n"
            "     abcde:            3.1            3.2            3.3            3.4\n"
            "tenchars10:            4.1            4.2            4.3            4.4\n"
            "elevenchars:            5.1            5.2            5.3            5.4\n"
            "        p6:            6.1            6.2            6.3            6.4\n"
            "        p7:            7.1            7.2            7.3            7.4\n"
            "        p8:            8.1            8.2            8.3            8.4\n"
            "        p9:            9.1            9.2            9.3            9.4\n"
            "\n\n           ----  Variance-Covariance Matrix (continued)  ----\n\n"
            " Parameter     elevenchars         p6             p7             p8     \n"
            "----------   -------------  -------------  -------------  -------------\n"
            "        p1:            1.5            1.6            1.7            1.8\n"
            "      abcd:            2.5            2.6            2.7            2.8\n"
            "     abcde:            3.5            3.6            3.7            3.8\n"
            "tenchars10:            4.5            4.6            4.7            4.8\n"
            "elevenchars:            5.5            5.6            5.7            5.8\n"
            "        p6:            6.5            6.6            6.7            6.8\n"
            "        p7:            7.5            7.6            7.7            7.8\n"
            "        p8:            8.5            8.6            8.7            8.8\n"
            "        p9:            9.5            9.6            9.7            9.8\n"
            "\n\n           ----  Variance-Covariance Matrix (continued)  ----\n\n"
            " Parameter         p9     \n"
            "----------   -------------\n"
            "        p1:            1.9\n"
            "      abcd:            2.9\n"
            "     abcde:            3.9\n"
            "tenchars10:            4.9\n"
            "elevenchars:            5.9\n"
            "        p6:            6.9\n"
            "        p7:            7.9\n"
            "        p8:            8.9\n"
            "        p9:            9.9\n");
}

// Five observations and two parameters (3 degrees of freedom); a has
// variance 1, b variance 0.
struct ConfidenceIntervals : ::testing::Test {
  // Kept beyond compile so that a failed check can show the screen text of the run.
  RunOutput compiled;
  // Compiles the line model with the given CONFIDENCE statement and plants the estimates a = 0.25
  // and b = 2, since no fit has run to find them. The four covariances are read row by row, so the
  // leading 1 is the variance of a and the last 0 that of b.
  void compile(const std::string& confidence) {
    compiled = compile_only("VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\n" + confidence,
                            "DATA;\n1 2\n2 4\n3 6.5\n4 7.5\n5 10.25\n");
    ASSERT_EQ(symbolTable.parameterCount, 2) << compiled.screen;
    symbolTable.parameters[0]->value = 0.25;
    symbolTable.parameters[1]->value = 2;
    set_computation(std::vector<double>(5), std::vector<double>(5), {1, 0, 0, 0});
  }
  // Runs after a failed assertion too, so planted arrays do not reach the next test.
  void TearDown() override { reset_computation(); }
  // The lower and upper limit of parameter a's line.
  static void limits_of_a(const std::string& listing, double& lower, double& upper) {
    // The name is right-aligned to ten characters and followed by two blanks, so this pattern is
    // twelve characters long and the first number field starts twelve further on.
    const std::size_t at = listing.find("         a  ");
    // A fatal failure leaves only this helper. The caller goes on with the limits it passed in.
    ASSERT_NE(at, std::string::npos) << listing;
    char* end = nullptr;
    lower = std::strtod(listing.c_str() + at + 12, &end);
    // Steps over the best estimate, which stands between the two limits, by moving end past it.
    std::strtod(end, &end);
    upper = std::strtod(end, nullptr);
  }
};

const char* kIntervalHead =
    " Parameter     Lower limit      Best estimate      Upper limit\n"
    "----------  ----------------  ----------------  ----------------\n";

TEST_F(ConfidenceIntervals, At95PercentUseTheTQuantile) {
  compile("CONFIDENCE 95;\n");
  ReportCapture capture;
  print_confidence_intervals();
  capture.finish();
  EXPECT_EQ(capture.screen, capture.listing);
  const std::string head = "\n\n         ----  95.000% Confidence Intervals  ----\n\n" + std::string(kIntervalHead);
  // Only the heading is compared as text, because the digits of the limits depend on how closely
  // the quantile is computed.
  EXPECT_EQ(capture.listing.substr(0, head.size()), head);
  // The 0.975 quantile of t with 3 degrees of freedom is 3.1824463.
  double lower = 0, upper = 0;
  limits_of_a(capture.listing, lower, upper);
  // The standard error of a is sqrt(1) = 1, so the half-width is the quantile itself and the
  // limits are about -2.932 and 3.432.
  EXPECT_NEAR(lower, 0.25 - 3.1824463, 1e-3);
  EXPECT_NEAR(upper, 0.25 + 3.1824463, 1e-3);
  // With variance 0 the interval of b shrinks to a point, and both limits equal the estimate 2.
  EXPECT_NE(capture.listing.find("         b                 2                 2                 2\n"),
            std::string::npos)
      << capture.listing;
  // The statement gives a percentage while the setting holds a fraction, and printing leaves 0.95
  // as it was.
  EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.95);
}

TEST_F(ConfidenceIntervals, At50PercentTheLevelIsRaisedSlightly) {
  compile("CONFIDENCE 50;\n");
  ReportCapture capture;
  print_confidence_intervals();
  capture.finish();
  const std::string head = "\n\n         ----  50.000% Confidence Intervals  ----\n\n";
  EXPECT_EQ(capture.listing.substr(0, head.size()), head);
  // The raised level stays in the settings after printing, while the heading above still shows
  // 50.000%. The quantile used is then (1 + 0.50001) / 2 = 0.750005.
  EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.50001);
  // The 0.750005 quantile of t with 3 degrees of freedom is 0.7649118.
  double lower = 0, upper = 0;
  limits_of_a(capture.listing, lower, upper);
  // The half-widths are tested on both sides of the estimate, so an interval that is off centre
  // fails as well.
  EXPECT_NEAR(upper - 0.25, 0.7649118, 2e-4);
  EXPECT_NEAR(0.25 - lower, 0.7649118, 2e-4);
}

TEST_F(ConfidenceIntervals, NeedMoreObservationsThanParameters) {
  compile("CONFIDENCE 95;\n");
  // The count is lowered after compiling to equal the two parameters, which leaves 0 degrees of
  // freedom. Equality must already be refused, and the message then stands in place of the heading
  // and table.
  observationTable.count = 2;
  ReportCapture capture;
  print_confidence_intervals();
  capture.finish();
  EXPECT_EQ(capture.listing, "\nUnable to compute confidence interval with this few observations.\n");
  EXPECT_EQ(capture.screen, capture.listing);
}

}  // namespace
