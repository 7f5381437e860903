// large_values_test.cpp - the statistics of the listing for observations
// that are large against their spread: 1 000 values of y about 1E+8 with a
// standard deviation of about 0.3, fitted by a straight line.
//
// Every y is 1E+8 + k_i / 1024 with an integer k_i, written out with all its
// decimals, so each value read is a double exactly and the exact statistics
// follow from integer sums (n = 1000, x_i = i):
//   C = n sum(k^2) - sum(k)^2,  B = n sum(x^2) - sum(x)^2,
//   A = n sum(x k) - sum(x) sum(k);
//   SST = C / (n 1024^2),  s_y = sqrt(SST / (n - 1)),
//   mean_y = 1E+8 + sum(k) / (1024 n),
//   R^2 of the least-squares line = A^2 / (B C),  r_xy = A / sqrt(B C).
// Sums of y and y^2 in one pass lose all of SST's digits here: the listing
// showed s_y = 5.545 and SST = 30 720 for this kind of data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/listing_check.h"
#include "support/analysis_runner.h"

namespace {

constexpr std::int64_t kN = 1000;

struct LargeData {
  std::string text;  // the DATA part of the analysis
  double minimum = 0, maximum = 0;  // of y
  double sst = 0, sd = 0, mean = 0, rSquared = 0, r = 0;
};

// 1E+8 + k / 1024 with all its decimals: the fraction's 10 digits are
// (k mod 1024) * 9765625, since 1 / 1024 = 0.0009765625.
std::string exact_decimal(std::int64_t k) {
  const std::int64_t scaled = 100000000LL * 1024 + k;
  const std::int64_t whole = scaled / 1024;
  const std::int64_t fraction = (scaled % 1024) * 9765625;
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%010lld", static_cast<long long>(whole), static_cast<long long>(fraction));
  return text;
}

LargeData make_large_data() {
  LargeData data;
  data.text = "DATA;\n";
  std::int64_t sumK = 0, sumKK = 0, sumX = 0, sumXX = 0, sumXK = 0;
  std::int64_t minK = INT64_MAX, maxK = INT64_MIN;
  std::uint32_t state = 12345;
  for (std::int64_t x = 1; x <= kN; ++x) {
    // A linear congruential generator's top bits: noise uniform in [-88, 88],
    // a standard deviation of 51 / 1024 = 0.05.
    state = state * 1664525u + 1013904223u;
    const std::int64_t noise = static_cast<std::int64_t>((state >> 16) % 177) - 88;
    const std::int64_t k = (x * 1024 + 500) / 1000 + noise;
    data.text += exact_decimal(k) + " " + std::to_string(x) + "\n";
    minK = std::min(minK, k);
    maxK = std::max(maxK, k);
    sumK += k;
    sumKK += k * k;
    sumX += x;
    sumXX += x * x;
    sumXK += x * k;
  }
  const double n = static_cast<double>(kN);
  const double a = static_cast<double>(kN * sumXK - sumX * sumK);
  const double b = static_cast<double>(kN * sumXX - sumX * sumX);
  const double c = static_cast<double>(kN * sumKK - sumK * sumK);
  data.minimum = 1e8 + static_cast<double>(minK) / 1024.0;
  data.maximum = 1e8 + static_cast<double>(maxK) / 1024.0;
  data.sst = c / (n * 1024.0 * 1024.0);
  data.sd = std::sqrt(data.sst / (n - 1.0));
  data.mean = 1e8 + static_cast<double>(sumK) / (1024.0 * n);
  data.rSquared = (a / b) * (a / c);
  data.r = a / std::sqrt(b * c);
  return data;
}

TEST(LargeValues, StandardDeviationTotalSumOfSquaresAndRSquaredAreExact) {
  const LargeData data = make_large_data();
  // The figures this data set was made to have.
  ASSERT_NEAR(data.sd, 0.294, 0.01);
  ASSERT_NEAR(data.rSquared, 0.97, 0.01);
  const RunOutput out = run_analysis(
      "VARIABLES y, x;\nPARAMETERS a = 1E+8, b = 0;\nFUNCTION y = a + b * x;\nCORRELATE y, x;\n" + data.text);
  ASSERT_EQ(out.exitCode, 0) << out.screen;

  const auto only = [&](const std::string& prefix) {
    const std::vector<std::string> lines = lines_starting(out.listing, prefix);
    EXPECT_EQ(lines.size(), 1u) << prefix;
    return lines.empty() ? std::string() : lines[0];
  };
  // The fitted line's sum of squares is within TOLERANCE of its least
  // value, which moves R^2 by far less than the last printed digit.
  EXPECT_TRUE(line_matches(only("Proportion of variance explained"),
                           "Proportion of variance explained (R^2) = %.4lf  (%.2lf%%)",
                           {{data.rSquared, 1e-8}, {100 * data.rSquared, 1e-6}}));
  EXPECT_TRUE(line_matches(only("         y  "), "         y  %14.7lG  %14.7lG  %14.7lG  %14.7lG",
                           {{data.minimum}, {data.maximum}, {data.mean}, {data.sd}}));
  EXPECT_TRUE(line_matches(only("Total    "), "Total        999  %14.7lG", {{data.sst}}));
  EXPECT_TRUE(line_matches(only("         y:"), "         y:    %6.3lf      %6.3lf  ", {{1.0}, {data.r}}));
}

}  // namespace
