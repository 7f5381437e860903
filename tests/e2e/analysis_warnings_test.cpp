// analysis_warnings_test.cpp - the warning for a fit that is no better than
// the mean of the observations, run whole.
//
// SST = sum y^2 - (sum y)^2 / N is worked out by hand for each data set; for
// the line through the origin the least-squares slope is sum xy / sum x^2
// and SSE = sum y^2 - (sum xy)^2 / sum x^2.
#include <gtest/gtest.h>

#include <string>

#include "e2e/listing_check.h"
#include "support/analysis_runner.h"

namespace {

const char* kWarning = "Warning: the fitted model is no better than a constant; try other starting values.\n";

std::string line_through_origin(const std::string& data) {
  return "VARIABLES y, x;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\nDATA;\n" + data;
}

// The treated series of the Puromycin data (enzyme velocity against
// substrate concentration) with the Michaelis-Menten model.
std::string puromycin(const std::string& start) {
  return "VARIABLES rate, conc;\nPARAMETERS " + start +
         ";\nFUNCTION rate = Vm * conc / (K + conc);\nDATA;\n"
         "76 0.02\n47 0.02\n97 0.06\n107 0.06\n123 0.11\n139 0.11\n"
         "159 0.22\n152 0.22\n191 0.56\n201 0.56\n207 1.10\n200 1.10\n";
}

struct ConstantCase {
  const char* name;
  std::string source;
  double sst;
  double sse;  // the least sum of squares, where known in advance; else -1
  bool warns;
};

void PrintTo(const ConstantCase& c, std::ostream* out) { *out << c.name; }

class ConstantWarning : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantWarning, StandsWhereTheSumOfSquaresIsNotBelowTheMeans) {
  const ConstantCase& c = GetParam();
  RunOutput run = run_analysis(c.source);
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  std::vector<std::string> sums = lines_starting(run.listing, "Final sum of squared deviations = ");
  ASSERT_EQ(sums.size(), 1u) << run.listing;
  const std::vector<double> sse = numbers_in(sums[0], "Final sum of squared deviations = %12.5lE");
  ASSERT_EQ(sse.size(), 1u) << sums[0];
  if (c.sse >= 0) {
    EXPECT_NEAR(sse[0], c.sse, 5e-6 * c.sse) << sums[0];
  }
  EXPECT_EQ(sse[0] >= c.sst, c.warns) << sse[0] << " against " << c.sst;
  EXPECT_EQ(count_of(run.listing, kWarning), c.warns ? 1 : 0) << run.listing;
  EXPECT_EQ(count_of(run.screen, kWarning), c.warns ? 1 : 0) << run.screen;
  if (c.warns) {
    // Beside the other warnings of the results, after the stop reason.
    const std::vector<std::string> stops = lines_starting(run.listing, "Stopped due to: ");
    ASSERT_FALSE(stops.empty());
    const std::string warning(kWarning, std::string(kWarning).size() - 1);
    const std::vector<std::string> lines = lines_of(run.listing);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != stops.back()) ++at;
    ASSERT_LT(at + 1, lines.size());
    const bool oneSide = lines[at + 1] == "Warning: All data points are on one side of the curve.";
    EXPECT_EQ(lines[at + (oneSide ? 3 : 1)], warning) << run.listing;
    // R^2 would be negative: left out.
    EXPECT_EQ(run.listing.find("R^2"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Analyses, ConstantWarning,
    ::testing::Values(
        // y falls while the line must rise: a = 20/30, SSE = 30 - 400/30 =
        // 50/3, SST = 30 - 100/4 = 5.
        ConstantCase{"falling", line_through_origin("4 1\n3 2\n2 3\n1 4\n"), 5, 50.0 / 3, true},
        // a = 30.1/30, SSE = 30.27 - 906.01/30 = 0.0696667, SST = 30.27 -
        // 10.1^2/4 = 4.7675.
        ConstantCase{"rising", line_through_origin("1.1 1\n1.9 2\n3.2 3\n3.9 4\n"), 4.7675,
                     30.27 - 906.01 / 30, false},
        // From a negative K the fit settles beside the pole at conc = -K;
        // SST = 271409 - 1699^2/12 = 30858.916...
        ConstantCase{"puromycin_pole", puromycin("Vm = 200, K = -0.05"), 30858.9166666667, -1, true},
        // The published least sum of squares of this series is 1195.449.
        ConstantCase{"puromycin", puromycin("Vm = 200, K = 0.1"), 30858.9166666667, 1195.449, false}),
    [](const ::testing::TestParamInfo<ConstantCase>& info) { return std::string(info.param.name); });

}  // namespace
