// output_data_test.cpp - the number-format chooser, the values of output
// items, the POUTPUT parameter file and the OUTPUT data.
#include "report/output_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "exec/observations.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "report/report_capture.h"
#include "app/computation.h"

#include "support/analysis_runner.h"

namespace {

// Checks how numbers are chosen a format, turned into text and written to the parameter and output
// files or to the listing. The file tests share a fixture that compiles a small model, then plants
// estimates and predicted and observed values in the global tables. Each test then points the
// output paths into the run's temporary directory before it calls a writer. Files are read back
// from disk, both as exact text and as numbers that must equal the stored doubles, while a
// ReportCapture shows what reached the screen and listing.
TEST(ChooseNumberFormat, FitsTheWidestValueOfTheColumn) {
  struct Case {
    std::vector<double> values;
    const char* format;
  } cases[] = {
      {{1.5, 22.25, -3}, "%6.2lf"},
      {{0}, "%1.0lf"},
      {{2.5e9}, "%12.5lE"},
      {{-2.5e9, 1}, "%13.5lE"},
      {{1, 2, 3}, "%1.0lf"},
      {{1, 2, 30, 0.125}, "%6.3lf"},
      {{123456.25, 1}, "%9.2lf"},
      {{1234567.125}, "%9.1lf"},
      {{-1234567.125}, "%9.0lf"},
      {{1e9}, "%10.0lf"},
      {{1.5e9, 1}, "%12.5lE"},
      {{1e-6}, "%12.5lE"},
      {{-1e-6}, "%13.5lE"},
      {{1e-5}, "%7.5lf"},
      {{1e-31}, "%1.0lf"},
      {{0.1, 0.2}, "%3.1lf"},
      {{1.0 / 3.0}, "%8.6lf"},
      {{-0.5}, "%4.1lf"},
      {{}, "%1.0lf"},
  };
  // The width covers the largest whole part, the point, the decimals and a sign if one is needed.
  // For 1.5, 22.25 and -3 that is 2 + 1 + 2 + 1 = 6 with two decimals. An empty column is passed
  // with a count of 0 and still gets a usable format.
  for (const Case& c : cases) {
    EXPECT_EQ(choose_number_format(c.values.data(), static_cast<std::int32_t>(c.values.size())), c.format)
        << c.values.size() << " values, first " << (c.values.empty() ? 0.0 : c.values[0]);
  }
}

// Three observations of x and y; w is computed by the model program.
const char* kModel =
    "VARIABLES x, y;\n"
    "PARAMETERS a, b;\n"
    "DOUBLE w;\n"
    "w = 1.5 * x;\n"
    "FUNCTION y = a + b * x;\n";
const char* kData = "DATA;\n1 2\n2 3\n3 5\n";

// Holds a compiled run with a = 1.5 and b = -0.25. Predicted values 1.25, 1 and 0.75 against
// observed 2, 3 and 5 give residuals of 0.75, 2 and 4.25.
struct OutputFiles : ::testing::Test {
  RunOutput compiled;
  void compile(const std::string& statements) {
    compiled = compile_only(kModel + statements, kData);
    ASSERT_EQ(symbolTable.parameterCount, 2) << compiled.screen;
    ASSERT_EQ(observationTable.count, 3) << compiled.screen;
    symbolTable.parameters[0]->value = 1.5;
    symbolTable.parameters[1]->value = -0.25;
    set_computation({1.25, 1, 0.75}, {2, 3, 5});
  }
  void TearDown() override { reset_computation(); }
};

TEST_F(OutputFiles, ItemValuesFollowTheirKind) {
  compile("");
  // The three special items are spelled in different mixtures of upper and lower case, and they
  // must be recognised in these spellings.
  Symbol* obs = define_symbol("$Obs");
  Symbol* predicted = define_symbol("$PREDICTED");
  Symbol* residual = define_symbol("$residual");
  Symbol* w = find_symbol("w");
  // A work variable has no column among the observations, so its value comes from the symbol,
  // where it is set here directly.
  w->value = 7.5;
  // The index counts from 0 but the observation number from 1, so index 2 of $Obs gives 3. A
  // residual is observed minus predicted: 5 - 0.75 = 4.25 at index 2.
  struct Case {
    const Symbol* item;
    std::int32_t i;
    double value;
  } cases[] = {
      {obs, 0, 1}, {obs, 2, 3},
      {predicted, 1, 1}, {residual, 0, 0.75}, {residual, 2, 4.25},
      {find_symbol("x"), 1, 2}, {find_symbol("y"), 2, 5},
      {w, 0, 7.5}, {symbolTable.parameters[1], 0, -0.25},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(output_item_value(c.item, c.i), c.value) << c.item->name << " " << c.i;
}

TEST_F(OutputFiles, ParameterFileHoldsOneEstimatePerLine) {
  compile("");
  // The path has no extension, and the writer adds ".par" to it.
  runSettings.parameterOutput.path = compiled.directory + "/par";
  ReportCapture capture;
  write_parameter_file();
  capture.finish();
  EXPECT_EQ(read_file(compiled.directory + "/par.par"), "1.5\n-0.25\n");
  // A successful write is silent on both the screen and the listing.
  EXPECT_EQ(capture.screen, "");
  EXPECT_EQ(capture.listing, "");
}

TEST_F(OutputFiles, UnopenableFilesAreReportedAndNothingIsWritten) {
  compile("OUTPUT TO \"res\" x;\n");
  // The directory "no" does not exist, and opening a file does not create directories, so both
  // opens fail.
  const std::string missing = compiled.directory + "/no/such";
  runSettings.parameterOutput.path = missing;
  runSettings.output.path = missing;
  ReportCapture capture;
  write_parameter_file();
  write_output_data();
  capture.finish();
  const std::string expected = "Error: unable to open parameter output file: " + missing + ".par\n" +
                               "Error: unable to open output file: " + missing + ".out\n";
  EXPECT_EQ(capture.screen, expected);
  // Both errors go to the listing as well as the screen, in the order of the two calls.
  EXPECT_EQ(capture.listing, expected);
}

TEST_F(OutputFiles, FailedWritesAreReportedLikeFailedOpens) {
  // On Linux this device opens normally but refuses writes as if the disk were full, which reaches
  // the failure after a successful open.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  compile("OUTPUT TO \"res\" x, w;\n");
  const std::string parameters = compiled.directory + "/full.par";
  const std::string output = compiled.directory + "/full.out";
  // The links give the device names that already end in ".par" and ".out". Such names are used as
  // they are, and the messages below show no doubled extension.
  ASSERT_EQ(symlink("/dev/full", parameters.c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", output.c_str()), 0);
  runSettings.parameterOutput.path = parameters;
  runSettings.output.path = output;
  ReportCapture capture;
  // Text this short may wait in a buffer until the file is flushed or closed, so a failure at that
  // late point has to reach the return value too.
  EXPECT_FALSE(write_parameter_file());
  EXPECT_FALSE(write_output_data());
  capture.finish();
  EXPECT_EQ(capture.listing, "Error: unable to write parameter output file: " + parameters + "\n" +
                                 "Error: unable to write output file: " + output + "\n");
}

TEST_F(OutputFiles, OutputDataGoToTheirFileRightAlignedInFull) {
  compile("OUTPUT TO \"res\" x, w, y;\n");
  // Mode 1 stands for output to a named file. Without a file name the mode is -1, as a later test
  // expects.
  ASSERT_EQ(runSettings.output.mode, 1);
  runSettings.output.path = compiled.directory + "/res";
  ReportCapture capture;
  EXPECT_TRUE(write_output_data());
  capture.finish();
  // w = 1.5 x: 1.5, 3 and 4.5, each as it is, right-aligned to the widest.
  EXPECT_EQ(read_file(compiled.directory + "/res.out"), "1  1.5  2\n2    3  3\n3  4.5  5\n");
  EXPECT_EQ(capture.screen, "");
  EXPECT_EQ(capture.listing, "");
}

TEST(OutputFileText, ShortestTextOfAtLeastTenDigitsThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.04882812, "0.04882812"},
      {-0.000328, "-0.000328"},
      {1234567.5, "1234567.5"},
      {3, "3"},
      {-0.0, "-0"},
      {0.0001, "0.0001"},
      {1e-5, "1E-005"},
      {2.5e-11, "2.5E-011"},
      {1e21, "1E+021"},
      // Twelve digits: ten would read back as 123456789000.
      {123456789012.0, "123456789012"},
      // The doubles nearest 1/3 and 0.1 + 0.2 need 16 and 17 digits.
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      // The smallest subnormal: ten digits already single it out.
      {4.9406564584124654e-324, "4.940656458E-324"},
      {1.7976931348623157e308, "1.7976931348623157E+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  // The digit count starts at ten and grows until the text reads back as the same double. For 0.1
  // + 0.2, sixteen digits would give 0.3, a different double, so seventeen are used. Small and
  // large values switch to an exponent of at least three digits, and negative zero keeps its sign.
  for (const Case& c : cases) EXPECT_EQ(output_file_text(c.value), c.text) << c.text;
}

// Values that the old six-decimal formats cut short, in one column with a
// large value, and a column computed from them.
TEST_F(OutputFiles, OutputFileValuesReadBackExactly) {
  compiled = compile_only("VARIABLES y, x;\nPARAMETERS a;\nDOUBLE w;\nw = x / 3;\nFUNCTION y = a * x;\n"
                          "OUTPUT TO \"res\" x, w;\n",
                          "DATA;\n1 0.04882812\n2 -0.000328\n3 1234567.5\n4 2.5E-11\n5 123456789012\n");
  ASSERT_EQ(observationTable.count, 5) << compiled.screen;
  // The output items are x and w, so these residual inputs matter only as arrays of the right
  // length.
  set_computation({0, 0, 0, 0, 0}, {1, 2, 3, 4, 5});
  runSettings.output.path = compiled.directory + "/res";
  ReportCapture capture;
  ASSERT_TRUE(write_output_data());
  capture.finish();
  const double x[5] = {0.04882812, -0.000328, 1234567.5, 2.5e-11, 123456789012.0};
  std::istringstream file(read_file(compiled.directory + "/res.out"));
  std::string row;
  std::size_t width = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(std::getline(file, row)) << i;
    // Both columns right-aligned: every row is as long as the first.
    if (i == 0) width = row.size();
    EXPECT_EQ(row.size(), width) << row;
    std::istringstream fields(row);
    std::string xText, wText, rest;
    fields >> xText >> wText;
    // A third field would mean a stray column or a number broken by a blank.
    EXPECT_FALSE(fields >> rest) << row;
    const double xRead = std::strtod(xText.c_str(), nullptr);
    const double wRead = std::strtod(wText.c_str(), nullptr);
    // The data as read (to within the reading's last bit), and w to the bit.
    EXPECT_NEAR(xRead, x[i], std::fabs(x[i]) * 2e-16) << row;
    // Values are stored row by row with y first and x second, so x of observation i stands at 2i +
    // 1.
    EXPECT_EQ(xRead, observationTable.values[static_cast<std::size_t>(i) * 2 + 1]) << row;
    // Exact equality is fair here: the text gives back the stored x, and dividing it by 3 repeats
    // the computation of w.
    EXPECT_EQ(wRead, xRead / 3) << row;
  }
  // No sixth row may follow the five observations.
  EXPECT_FALSE(std::getline(file, row));
}

// POUTPUT writes 18 significant digits: each estimate reads back as itself.
TEST_F(OutputFiles, ParameterFileReadsBackExactly) {
  compile("");
  // The pairs include the smallest subnormal and the largest finite double, the two ends of the
  // range.
  const double values[][2] = {{1.0 / 3.0, -2.0 / 7.0}, {0.1 + 0.2, 1e-300}, {6.02214076e23, -4.9406564584124654e-324},
                              {1.7976931348623157e308, 123456789.123456789}};
  runSettings.parameterOutput.path = compiled.directory + "/par";
  // The same file is written in every round, so it must be replaced, not appended to; leftovers
  // would show up as a third field.
  for (const auto& pair : values) {
    symbolTable.parameters[0]->value = pair[0];
    symbolTable.parameters[1]->value = pair[1];
    ReportCapture capture;
    ASSERT_TRUE(write_parameter_file());
    capture.finish();
    std::istringstream file(read_file(compiled.directory + "/par.par"));
    std::string first, second, rest;
    ASSERT_TRUE(file >> first >> second);
    EXPECT_FALSE(file >> rest);
    EXPECT_EQ(std::strtod(first.c_str(), nullptr), pair[0]) << first;
    EXPECT_EQ(std::strtod(second.c_str(), nullptr), pair[1]) << second;
  }
}

TEST_F(OutputFiles, OutputDataWithoutAFileGoToTheListingOnly) {
  compile("OUTPUT w, x;\n");
  ASSERT_EQ(runSettings.output.mode, -1);
  ReportCapture capture;
  write_output_data();
  capture.finish();
  // The listing uses one format per column, so 3 appears as 3.0 beside 1.5, whereas the output
  // file writes it as plain 3.
  EXPECT_EQ(capture.listing, "\n\n   ---   Output Data   ---\n1.5  1\n3.0  2\n4.5  3\n");
  EXPECT_EQ(capture.screen, "");
}

TEST_F(OutputFiles, OutputDataForTheListingNeedAnOpenListing) {
  compile("OUTPUT w, x;\n");
  std::string screen;
  // No ReportCapture is made here, so this test opens no listing. The output must then be dropped,
  // not sent to the screen.
  set_screen_capture(&screen);
  write_output_data();
  set_screen_capture(nullptr);
  EXPECT_EQ(screen, "");
}

}  // namespace
