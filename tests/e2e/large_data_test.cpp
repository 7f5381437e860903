// large_data_test.cpp - data sets larger than any fixed table once allowed,
// read by the qarto executable: a fit of 5 000 records of four input
// variables against its closed-form solution, an OUTPUT file of one line
// per observation, and the plots of 200 000 observations as well-formed
// pictures of bounded size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plot/svg_check.h"
#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

struct RemovedAfter {
  std::string directory;
  ~RemovedAfter() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
};

// The final estimate of a parameter as the listing prints it.
std::string printed_estimate(const std::string& listing, const std::string& name) {
  const std::size_t table = listing.find("----  Calculated Parameter Values  ----");
  if (table == std::string::npos) return "";
  std::istringstream lines(listing.substr(table));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first, initial, estimate;
    if (fields >> first && first == name && fields >> initial >> estimate) return estimate;
  }
  return "";
}

// Half a unit of the last digit a printed number shows.
double half_last_digit(const std::string& printed) {
  const std::size_t point = printed.find('.');
  const std::size_t exponent = printed.find_first_of("eE");
  const std::size_t end = exponent == std::string::npos ? printed.size() : exponent;
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(end - point - 1);
  const int power = exponent == std::string::npos ? 0 : std::atoi(printed.c_str() + exponent + 1);
  return 0.5 * std::pow(10.0, power - decimals);
}

// The least-squares solution of X b = y for three columns, by the normal
// equations in long double and Gaussian elimination with pivoting.
std::vector<long double> least_squares(const std::vector<std::vector<long double>>& rows,
                                       const std::vector<long double>& y) {
  long double a[3][4] = {};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[r][c] += rows[i][r] * rows[i][c];
      a[r][3] += rows[i][r] * y[i];
    }
  }
  for (int k = 0; k < 3; ++k) {
    int pivot = k;
    for (int r = k + 1; r < 3; ++r) {
      if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
    }
    for (int c = 0; c < 4; ++c) std::swap(a[k][c], a[pivot][c]);
    for (int r = k + 1; r < 3; ++r) {
      const long double f = a[r][k] / a[k][k];
      for (int c = k; c < 4; ++c) a[r][c] -= f * a[k][c];
    }
  }
  std::vector<long double> b(3);
  for (int k = 2; k >= 0; --k) {
    long double s = a[k][3];
    for (int c = k + 1; c < 3; ++c) s -= a[k][c] * b[c];
    b[k] = s / a[k][k];
  }
  return b;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

TEST(LargeData, FiveThousandRecordsOfFourVariablesAreFittedAndOutput) {
  // 5 000 records: more than three times the 1 610 that a table of fixed
  // size once held for two parameters, with four input variables.
  const int n = 5000;
  std::string data = "y,x1,x2,x3\n";
  std::vector<std::vector<long double>> rows;
  std::vector<long double> ys;
  for (int i = 0; i < n; ++i) {
    const std::string x1 = formatted("%.1f", (i % 97) / 10.0);
    const std::string x2 = std::to_string(i % 13);
    const std::string x3 = formatted("%.6f", ((i * 7) % 11) / 11.0);
    const double noise = ((i * 7919) % 1000 - 499.5) / 5000.0;
    const double v1 = std::strtod(x1.c_str(), nullptr), v2 = std::strtod(x2.c_str(), nullptr),
                 v3 = std::strtod(x3.c_str(), nullptr);
    const std::string y = formatted("%.6f", 1.5 + 0.25 * v1 - 0.75 * v2 * v3 + noise);
    data += y + "," + x1 + "," + x2 + "," + x3 + "\n";
    // The regression on the values the file holds, as they are read back.
    rows.push_back({1.0L, static_cast<long double>(v1), static_cast<long double>(v2) * static_cast<long double>(v3)});
    ys.push_back(std::strtod(y.c_str(), nullptr));
  }
  const std::vector<long double> exact = least_squares(rows, ys);
  const std::string analysis =
      "VARIABLES y, x1, x2, x3;\n"
      "PARAMETERS b0 = 1, b1 = 1, b2 = 1;\n"
      "DOUBLE $OBS, $PREDICTED, $RESIDUAL;\n"
      "DATA \"big.csv\";\n"
      "FUNCTION y = b0 + b1 * x1 + b2 * x2 * x3;\n"
      "OUTPUT TO \"fit.out\" $OBS, y, $PREDICTED, $RESIDUAL;\n";
  RunOutput out = run_qarto_exe({"fit"}, {{"fit.qvf", analysis}, {"big.csv", data}}, "fit.lst");
  RemovedAfter removed{out.directory};
  EXPECT_EQ(out.exitCode, 0) << out.screen;
  EXPECT_EQ(out.listing.find("--> Error"), std::string::npos) << out.listing;
  EXPECT_NE(out.listing.find("Skipped heading line: y,x1,x2,x3\n"), std::string::npos);
  EXPECT_NE(out.listing.find("Number of observations = 5000\n"), std::string::npos) << out.listing;
  const char* const names[] = {"b0", "b1", "b2"};
  for (int k = 0; k < 3; ++k) {
    const std::string printed = printed_estimate(out.listing, names[k]);
    ASSERT_FALSE(printed.empty()) << names[k] << "\n" << out.listing;
    EXPECT_NEAR(std::strtod(printed.c_str(), nullptr), static_cast<double>(exact[k]), half_last_digit(printed))
        << names[k] << " printed " << printed;
  }

  // One line per observation, numbered from 1, with its observed y.
  std::istringstream lines(read_file(out.directory + "/fit.out"));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    std::istringstream fields(line);
    double obs = 0, y = 0;
    ASSERT_TRUE(fields >> obs >> y) << line;
    EXPECT_EQ(obs, count);
    EXPECT_NEAR(y, static_cast<double>(ys[static_cast<std::size_t>(count - 1)]), 5e-7) << line;
  }
  EXPECT_EQ(count, n);
}

TEST(LargeData, PlotsOfTwoHundredThousandObservationsAreWellFormedPicturesOfBoundedSize) {
  // 200 000 observations on 1 000 values of x and five levels of noise:
  // 5 000 distinct points, each forty times over, in a row.
  std::string data;
  std::set<std::pair<std::string, std::string>> distinct;
  const double levels[] = {-0.1, -0.05, 0, 0.05, 0.1};
  for (int k = 0; k < 1000; ++k) {
    const double x = k / 100.0;
    for (double level : levels) {
      const std::string xs = formatted("%.2f", x), ys = formatted("%.6f", 3 * std::exp(-0.5 * x) + 1 + level);
      distinct.insert({xs, ys});
      for (int r = 0; r < 40; ++r) data += xs + " " + ys + "\n";
    }
  }
  ASSERT_EQ(distinct.size(), 5000u);
  const std::string analysis =
      "VARIABLES x, y;\n"
      "PARAMETERS a = 3, b = 0.5, c = 1;\n"
      "DATA \"many.dat\";\n"
      "FUNCTION y = a * exp(-b * x) + c;\n"
      "PLOT RESIDUAL, NOPAUSE;\n"
      "SPLOT XVAR = x, YVAR = y, CONNECT, NOPAUSE;\n"
      "RPLOT NOPAUSE;\n"
      "NPLOT NOPAUSE;\n";
  // The marks are told apart by colour: the screen look's are fixed here.
  ::setenv("QARTO_PLOT_STYLE", "screen", 1);
  RunOutput out = run_qarto_exe({"fit"}, {{"fit.qvf", analysis}, {"many.dat", data}}, "fit.lst");
  ::unsetenv("QARTO_PLOT_STYLE");
  RemovedAfter removed{out.directory};
  EXPECT_EQ(out.exitCode, 0) << out.screen;
  EXPECT_NE(out.listing.find("Number of observations = 200000\n"), std::string::npos) << out.listing;
  const char* const series = "#5555FF";  // colour 9 of the screen look, the observations' marks
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(number);
    const std::string path = out.directory + "/fit-" + std::to_string(number) + ".svg";
    ASSERT_TRUE(file_exists(path));
    const std::string text = read_file(path);
    std::string why;
    EXPECT_TRUE(well_formed_xml(text, &why)) << why;
    // A mark takes two lines of about 90 bytes: a few megabytes at most,
    // where one mark per observation would take some forty.
    EXPECT_LT(text.size(), 2'000'000u);
    const SvgPicture picture = read_svg(text);
    const std::vector<SvgPoint> marks = x_marks(picture, series);
    // At most one mark for each distinct point (and so for each pixel).
    EXPECT_GT(marks.size(), 100u);
    EXPECT_LE(marks.size(), distinct.size());
    if (number == 2) {
      // The connected series: its line goes on only when a point leaves
      // the pixel of the one before, so it has fewer pieces than there
      // are distinct points.
      std::size_t pieces = 0;
      for (const SvgLine& line : plain_lines(picture, series)) pieces += line.points.size() - 1;
      EXPECT_GT(pieces, 100u);
      EXPECT_LT(pieces, distinct.size());
    }
  }
}

}  // namespace
