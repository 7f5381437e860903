// analysis_output_test.cpp - a nonlinear model with control flow, built-in
// functions and a data file, whose OUTPUT goes to a file of its own.
//
// Reference values: tests/fixtures/e2e/reference_values.py (mpmath).  At
// convergence with TOLERANCE t the sum of squares is within t of its least
// value: estimates are within sqrt(t (N - P)) standard errors of the
// solution and fitted values within sqrt(t SSE) of the best ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/listing_check.h"
#include "support/analysis_runner.h"

namespace {

constexpr double kTolerance = 1e-10;
constexpr double kJacobian = 1e-6;  // relative error of a forward-difference covariance
constexpr int N = 9;
constexpr int P = 3;
constexpr double kSse = 0.0222201039635506;
const double kShift = std::sqrt(kTolerance * kSse);

struct Estimate {
  const char* name;
  double value, standardError, t;
};
const Estimate kEstimates[P] = {
    {"         a", 6.44657175742507, 0.0808113940976775, 79.7730546466386},
    {"         k", 0.655041778745069, 0.0227030864874363, 28.8525429838609},
    {"         c", 1.54322663040014, 0.0807207395579395, 19.1180933035487},
};
double estimate_shift(int k) { return std::sqrt(kTolerance * (N - P)) * kEstimates[k].standardError; }

struct Row {
  double t, y, predicted, e, s;
};
const Row kRows[N] = {
    {0.0, 8.02, 7.98979838783, 1.0, -1},
    {0.5, 6.11, 6.18932398978, 0.720708235975, 0.707106781187},
    {1.0, 4.92, 4.89170726245, 0.519420361403, 1.0},
    {1.5, 4.02, 3.95650419992, 0.374350532396, 1.22474487139},
    {2.0, 3.21, 3.28249565045, 0.26979751184, 1.41421356237},
    {2.5, 2.86, 2.79673213773, 0.194445288829, 1.58113883008},
    {3.0, 2.43, 2.44663837337, 0.140138321105, 1.73205080757},
    {3.5, 2.17, 2.19432291404, 0.100998842196, 1.87082869339},
    {4.0, 2.02, 2.01247708443, 0.072790697395, 2.0},
};

Expected relative(double value, double error) { return {value, std::fabs(value) * error}; }

struct OutputFile : ::testing::Test {
  RunOutput run = run_analysis(e2e_fixture("output-file.qvf"), {{"decay.dat", e2e_fixture("decay.dat")}});
};

TEST_F(OutputFile, ListingReportsTheFitOfTheDataFile) {
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  ListingCursor listing(run.listing);
  ASSERT_TRUE(listing.find("Number of iterations performed"));
  ++listing.at;
  EXPECT_TRUE(listing.expect({
      {"Final sum of squared deviations = %12.5lE\n", {relative(kSse, kTolerance)}},
      {"Final sum of deviations = %12.5lE\n", {{0, std::sqrt(N) * kShift}}},
      {"Standard error of estimate = %lG\n", {relative(0.0608551613307513, kTolerance)}},
      {"Average deviation = %lG\n", {{0.0428402061426924, kShift}}},
      {"Maximum deviation for any observation = %lG\n", {{0.0793239897832087, kShift}}},
      {"Proportion of variance explained (R^2) = %.4lf  (%.2lf%%)\n", {{0.999328916729177}, {99.9328916729177}}},
      {"Adjusted coefficient of multiple determination (Ra^2) = %.4lf  (%.2lf%%)\n",
       {{0.99910522230557}, {99.910522230557}}},
      // Its numerator moves by 4 sqrt(t SSE A) at most, A = DW SSE.
      {"Durbin-Watson test for autocorrelation = %.3lf\n",
       {{3.11430111836649, 4 * kShift * std::sqrt(3.11430111836649 / kSse)}}},
      {"Output values will be written to decay\n"},
  })) << run.listing;
  ASSERT_TRUE(listing.find("                   ----  Calculated Parameter Values  ----"));
  listing.at += 4;
  for (int k = 0; k < P; ++k) {
    const Estimate& e = kEstimates[k];
    const double tShift = std::sqrt(kTolerance * (N - P)) + e.t * kJacobian;
    EXPECT_TRUE(listing.expect({{std::string(e.name) + "  %13.6lG  %16.9lG  %14.7lG  %9.2lf  %7.5lf\n",
                                 {{k == 0 ? 5 : k == 1 ? 0.5 : 1},
                                  {e.value, estimate_shift(k)},
                                  relative(e.standardError, kJacobian),
                                  {e.t, tShift},
                                  {0.00001}}}}))  // every probability is below 0.00001
        << run.listing;
  }
  ASSERT_TRUE(listing.find("Regression  "));
  EXPECT_TRUE(listing.expect({
      {"Regression  %4d  %14.7lG  %14.7lG  %9.2lf  %7.5lf\n",
       {{2}, {33.0885798960364, kSse * kTolerance}, {16.5442899480182, kSse * kTolerance},
        relative(4467.38412434716, 2 * kTolerance), {0.00001}}},
      {"Error       %4ld  %14.7lG  %14.7lG\n", {{6}, relative(kSse, kTolerance), relative(0.00370335066059177, kTolerance)}},
      {"Total       %4ld  %14.7lG\n", {{8}, {33.1108, 1e-9}}},
  })) << run.listing;
  // The data go to their file, not to the listing.
  EXPECT_EQ(run.listing.find("Output Data"), std::string::npos);
  EXPECT_NE(run.screen.find("Output values have been written to decay\n"), std::string::npos) << run.screen;
}

// The fields of a row and the column where each ends.
struct Field {
  std::string text;
  std::size_t end;
};
std::vector<Field> fields_of(const std::string& row) {
  std::vector<Field> fields;
  std::size_t at = 0;
  while ((at = row.find_first_not_of(' ', at)) != std::string::npos) {
    std::size_t end = row.find(' ', at);
    if (end == std::string::npos) end = row.size();
    fields.push_back({row.substr(at, end - at), end});
    at = end;
  }
  return fields;
}

TEST_F(OutputFile, RowsHoldEveryItemInFullInAlignedColumns) {
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  std::vector<std::string> rows = lines_of(read_file(run.directory + "/decay.out"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(N)) << run.listing;
  // e = exp(-k t) moves with k by at most t exp(-k t) dk, below 0.6 dk.
  const double eShift = 0.6 * estimate_shift(1);
  std::vector<Field> first = fields_of(rows[0]);
  ASSERT_EQ(first.size(), 7u) << rows[0];
  for (int i = 0; i < N; ++i) {
    const Row& r = kRows[i];
    std::vector<Field> f = fields_of(rows[i]);
    ASSERT_EQ(f.size(), 7u) << rows[i];
    // Right-aligned: every column ends where it ends in the first row.
    for (std::size_t k = 0; k < f.size(); ++k) EXPECT_EQ(f[k].end, first[k].end) << rows[i];
    double v[7];
    for (std::size_t k = 0; k < 7; ++k) v[k] = std::strtod(f[k].text.c_str(), nullptr);
    EXPECT_EQ(f[0].text, std::to_string(i + 1));
    EXPECT_EQ(v[1], r.t) << rows[i];
    EXPECT_DOUBLE_EQ(v[2], r.y) << rows[i];
    EXPECT_NEAR(v[3], r.predicted, kShift + 1e-11) << rows[i];
    EXPECT_NEAR(v[4], r.y - r.predicted, kShift + 1e-11) << rows[i];
    // Values read back whole: the residual is the observed minus the
    // predicted value to the last bit.
    EXPECT_EQ(v[4], v[2] - v[3]) << rows[i];
    EXPECT_NEAR(v[5], r.e, eShift + 1e-11) << rows[i];
    EXPECT_EQ(v[6], r.t > 0 ? std::sqrt(r.t) : -1.0) << rows[i];
  }
}

TEST(OutputFileName, KeepsItsExtensionOrGetsOut) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {{"res", "res.out"}, {"RES", "RES.OUT"}, {"res.txt", "res.txt"}};
  for (const Case& c : cases) {
    std::string source = e2e_fixture("output-file.qvf");
    source.replace(source.find("\"decay\""), 7, std::string("\"") + c.name + "\"");
    RunOutput run = run_analysis(source, {{"decay.dat", e2e_fixture("decay.dat")}});
    ASSERT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_EQ(lines_of(read_file(run.directory + "/" + c.file)).size(), static_cast<std::size_t>(N)) << c.name;
  }
}

}  // namespace
