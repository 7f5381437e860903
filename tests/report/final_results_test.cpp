// final_results_test.cpp - the final-results section in regression and
// function-minimization mode, with fabricated fit results.
//
// The regression set is that of fit_statistics_test.cpp: x = 1..5,
// y = 2, 4, 6.5, 7.5, 10.25 against 0.25 + 2x (+ c = 0), so N = 5, P = 3.
// Its numbers were computed with python3 (mpmath); the t probabilities for
// 2 degrees of freedom follow 1 - t / sqrt(2 + t^2) (t = 1.25: 0.337734;
// t = 33.33: 0.000899) and Prob(F) for 2 and 2 degrees of freedom 1 / (1 + F).
#include "report/final_results.h"

#include <gtest/gtest.h>

#include <fstream>

#include "exec/observations.h"
#include "app/fit_driver.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "report/report_capture.h"
#include "app/computation.h"
#include "base/run_state.h"

namespace {

// The parameter values given here are the starting guesses. They come back in the "Initial guess"
// column of the expected tables, while the final estimates are set by hand in compile_line(). No
// minimizer is run in these tests.
const char* kLine =
    "VARIABLES x, y;\n"
    "PARAMETERS a = 1, b = 0.5, c = 0.1;\n"
    "FUNCTION y = a + b * x + c;\n"
    "TITLE \"Line fit\";\n";
// The first column is x, the second y. The y values are repeated as the observed array in
// compile_line(), and the two must agree: the descriptive statistics of the expected listing
// describe these rows, the fit statistics the arrays.
const char* kLineData = "DATA;\n1 2\n2 4\n3 6.5\n4 7.5\n5 10.25\n";

// The printing code under test takes its input from global state: symbols, observations, settings,
// the fit outcome and the computation arrays. Each test therefore compiles a small program first,
// then overwrites the pieces a real fit would have filled in, then captures the report. Compiling
// has to come first, because the parameters and the observation count exist only after it.
struct FinalResults : ::testing::Test {
  RunOutput compiled;
  // The extra text is appended to the program, so a test can add its own commands to the same
  // model. The ASSERT lines leave only this helper when they fail, not the calling test; they keep
  // the parameter pointers below from being used when the compile gave a different number of them.
  void compile_line(const std::string& extra = "") {
    compiled = compile_only(kLine + extra, kLineData);
    ASSERT_EQ(symbolTable.parameterCount, 3) << compiled.screen;
    ASSERT_EQ(observationTable.count, 5) << compiled.screen;
    // Only the final values are replaced. The starting guesses 1, 0.5 and 0.1 must survive, since
    // the parameter table shows both side by side.
    symbolTable.parameters[0]->value = 0.25;
    symbolTable.parameters[1]->value = 2;
    symbolTable.parameters[2]->value = 0;
    // The arguments are predicted values, observed values and the 3 by 3 covariance matrix. The
    // standard errors are the square roots of its diagonal: sqrt(0.04) = 0.2 gives t = 0.25 / 0.2
    // = 1.25 for a, and sqrt(0.0036) = 0.06 gives t = 2 / 0.06 = 33.33 for b. The zero for c
    // covers the case where no quotient can be formed.
    set_computation({2.25, 4.25, 6.25, 8.25, 10.25}, {2, 4, 6.5, 7.5, 10.25},
                    {0.04, -0.01, 0, -0.01, 0.0036, 0, 0, 0, 0});
    // The outcome is set to match the arrays: 0.75 is the sum of squared deviations of the values
    // above. Status 60 is one for which print_covariance_warning() prints nothing, so tests that
    // want the warning must overwrite it.
    fitOutcome.iterations = 7;
    fitOutcome.objective = 0.75;
    fitOutcome.covarianceStatus = 60;
  }
  // The tests that loop over cases also call this by hand after each case, and the framework then
  // calls it once more, so these resets have to work when repeated. Settings and symbols are not
  // reset here.
  void TearDown() override {
    reset_computation();
    reset_fit_outcome();
    reset_final_results();
  }
};

// The deviations are -0.25, -0.25, 0.25, -0.75 and 0, observed minus predicted. They give the sum
// -1, the average 1.5 / 5 = 0.3 and the standard error sqrt(0.75 / (5 - 3)) = 0.612372. The
// deviation of y is sqrt(40.55 / 4) = 3.183944, with n - 1 as divisor. For c, whose standard error
// is 0, the table shows t as 1.0E+030 and the probability as 0.00001. Any change of spacing in the
// report breaks the tests that compare this text whole.
const std::string kLineResults =
    "\n\n   ----  Final Results  ----\n\n"
    "QARTO version 3.4\n"
    "\n"
    "Line fit\n"
    "Number of observations = 5\n"
    "Maximum allowed number of iterations = 50\n"
    "Convergence tolerance factor = 1.000000E-010\n"
    "Stopped due to: Relative function convergence.\n"
    "Number of iterations performed = 7\n"
    "Final sum of squared deviations = 7.50000E-001\n"
    "Final sum of deviations = -1.00000E+000\n"
    "Standard error of estimate = 0.612372\n"
    "Average deviation = 0.3\n"
    "Maximum deviation for any observation = 0.75\n"
    "Proportion of variance explained (R^2) = 0.9815  (98.15%)\n"
    "Adjusted coefficient of multiple determination (Ra^2) = 0.9630  (96.30%)\n"
    "Durbin-Watson test for autocorrelation = 2.417\n"
    "\n\n             ----  Descriptive Statistics for Variables  ----\n\n"
    " Variable    Minimum value   Maximum value    Mean value     Standard dev.\n"
    "----------  --------------  --------------  --------------  --------------\n"
    "         x               1               5               3        1.581139\n"
    "         y               2           10.25            6.05        3.183944\n"
    "\n\n                   ----  Calculated Parameter Values  ----\n\n"
    " Parameter  Initial guess   Final estimate   Standard error      t      Prob(t)\n"
    "----------  -------------  ----------------  --------------  ---------  -------\n"
    "         a              1              0.25             0.2       1.25  0.33773\n"
    "         b            0.5                 2            0.06      33.33  0.00090\n"
    "         c            0.1                 0               0   1.0E+030  0.00001\n"
    "\n\n                  ----  Analysis of Variance  ----\n\n"
    "  Source     DF   Sum of Squares    Mean Square    F value   Prob(F)\n"
    "----------  ----  --------------  --------------  ---------  -------\n"
    "Regression     2            39.8            19.9      53.07  0.01850\n"
    "Error          2            0.75           0.375\n"
    "Total          4           40.55\n"
    "\n";

// The whole text is compared, so order, blank lines and column widths are all fixed by this test.
// The screen gets the same text plus the message naming the listing file, which must not appear in
// the listing itself.
TEST_F(FinalResults, RegressionListingInItsOrder) {
  compile_line();
  ReportCapture capture;
  print_final_results(StopCode::RelativeFunctionConvergence);
  print_written_files(true);
  capture.finish();
  EXPECT_EQ(capture.listing, kLineResults);
  EXPECT_EQ(capture.screen, kLineResults + "QARTO analysis listing has been written to test.lst\n");
  // The covariance matrix supplied by compile_line() is gone once the results are printed, so code
  // that runs later cannot read it from the computation.
  EXPECT_EQ(computation.covarianceMatrix, nullptr);
}

// Turning the echo off silences the screen completely but must not change a character of the
// listing.
TEST_F(FinalResults, WithoutScreenEchoOnlyTheListingIsWritten) {
  compile_line();
  runState.screenEcho = false;
  ReportCapture capture;
  print_final_results(StopCode::RelativeFunctionConvergence);
  capture.finish();
  // The flag is global and TearDown() does not touch it, so it is put back before the checks;
  // otherwise later tests would find an empty screen.
  runState.screenEcho = true;
  EXPECT_EQ(capture.listing, kLineResults);
  EXPECT_EQ(capture.screen, "");
}

// This test checks the sequence of the sections, not their full text. Every optional command is
// switched on at once, so that a section printed too early or left out shows up against its
// neighbours.
TEST_F(FinalResults, OptionalSectionsComeAtTheirPlaces) {
  compile_line("CORRELATE x, y;\nCONFIDENCE 95;\nCOVARIANCE;\nOUTPUT TO \"res\" x;\nPOUTPUT \"par\";\n");
  // The path is moved into the directory of the compiled run, because print_final_results() really
  // writes the parameter file, which is read back below.
  runSettings.parameterOutput.path = compiled.directory + "/par";
  normalCorrelation = 0.9871;
  normalCorrelationValid = true;
  ReportCapture capture;
  print_final_results(StopCode::RelativeFunctionConvergence);
  print_written_files(true);
  capture.finish();
  const std::string parameterFile = compiled.directory + "/par";
  const char* order[] = {
      "Final Results",
      "Line fit",
      "Number of observations = 5",
      "Stopped due to:",
      "Durbin-Watson",
      "Correlation between residuals and normal distribution = 0.987\n",
      "Output values will be written to res\n",
      "Parameter values will be written to ",
      "Descriptive Statistics",
      "Correlation Matrix",
      "Calculated Parameter Values",
      "Analysis of Variance",
      "95.000% Confidence Intervals",
      "Variance-Covariance Matrix",
  };
  // Each search starts where the previous part was found, so a part that occurs only before its
  // predecessor counts as missing. If the correlation matrix were printed ahead of the descriptive
  // statistics, for example, its search would reach the end and the assertion would show the whole
  // listing.
  std::size_t at = 0;
  for (const char* part : order) {
    std::size_t found = capture.listing.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n" << capture.listing;
    at = found;
  }
  // The extension is added when the file is written: the setting and the messages hold "par"
  // without it, while the file on disk is "par.par".
  std::ifstream written(parameterFile + ".par");
  std::string first, second, third;
  written >> first >> second >> third;
  EXPECT_EQ(first + " " + second + " " + third, "0.25 2 0");
  // The closing messages come in a fixed order: listing, output values, parameter values. They are
  // the last thing on the screen and are kept out of the listing, which only carries the earlier
  // "will be written" lines.
  const std::string ending = "\nQARTO analysis listing has been written to test.lst\n"
                             "Output values have been written to res\n"
                             "Parameter values have been written to " + parameterFile + "\n";
  EXPECT_EQ(capture.screen.substr(capture.screen.size() - ending.size()), ending);
  EXPECT_EQ(capture.listing.find("have been written"), std::string::npos);
}

// The predictions are the observed values in reverse, which gives deviations of -8.25, -3.5, 0,
// 3.5 and 8.25. The constraint on a is there only to bring out the advice about removing
// constraints.
TEST_F(FinalResults, FitWorseThanTheMeanLeavesOutRSquaredButWarns) {
  compile_line("CONSTRAIN a 0, 1;\n");
  // This second call replaces the arrays of compile_line() and passes no covariance matrix.
  // Without one the parameter table is expected in its narrow form, with no standard error, t or
  // probability columns.
  set_computation({10.25, 7.5, 6.5, 4, 2}, {2, 4, 6.5, 7.5, 10.25});
  runSettings.covarianceRequest = 0;
  fitOutcome.covarianceStatus = -1;
  ReportCapture capture;
  print_final_results(StopCode::RelativeFunctionConvergence);
  capture.finish();
  // The match runs from the maximum deviation straight into the covariance warning and on to the
  // next section, so it also proves that nothing is printed in the place of R^2, Ra^2 and
  // Durbin-Watson.
  EXPECT_NE(capture.listing.find("Maximum deviation for any observation = 8.25\n"
                                 "\nWarning: Covariance matrix could not be computed because\n"
                                 "the finite-difference Hessian was indefinite.\n"
                                 "Try removing constraints on parameters.\n"
                                 "\n\n             ----  Descriptive"),
            std::string::npos)
      << capture.listing;
  EXPECT_EQ(capture.listing.find("R^2"), std::string::npos);
  EXPECT_EQ(capture.listing.find("Durbin-Watson"), std::string::npos);
  // SSE = 2 (8.25^2 + 3.5^2) = 160.625 against SST = 40.55.
  EXPECT_NE(capture.listing.find("Stopped due to: Relative function convergence.\n"
                                 "Warning: the fitted model is no better than a constant; try other starting values.\n"),
            std::string::npos)
      << capture.listing;
  // The narrow parameter table.
  EXPECT_NE(capture.listing.find("\n\n  ----  Calculated Parameter Values  ----\n\n"
                                 " Parameter  Initial guess   Final estimate \n"
                                 "----------  -------------  ----------------\n"
                                 "         a              1              0.25\n"),
            std::string::npos)
      << capture.listing;
}

// The observed values lie above the predictions by 1, 1, 0.5, 0.5 and 0.25. The sum of squares is
// only 2.5625 against a total of 40.55, so the one-sided warning appears alone, without the one
// about a constant.
TEST_F(FinalResults, AllPointsOnOneSideWarnAfterTheStopReason) {
  compile_line();
  set_computation({1, 3, 6, 7, 10}, {2, 4, 6.5, 7.5, 10.25});
  ReportCapture capture;
  print_final_results(StopCode::ParameterConvergence);
  capture.finish();
  EXPECT_NE(capture.listing.find("Stopped due to: Parameter convergence.\n"
                                 "Warning: All data points are on one side of the curve.\n"
                                 "This indicates the model does not fit the data well.\n"
                                 "Number of iterations performed = 7\n"),
            std::string::npos)
      << capture.listing;
}

// 0.7 has no exact double, so a spread taken as a difference of large sums could leave a small
// remainder. The column must show exactly 0 as its standard deviation, and 0.7 for minimum,
// maximum and mean.
TEST_F(FinalResults, ConstantInputColumnHasNoSpread) {
  compiled = compile_only("VARIABLES k, x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x + k;\n",
                          "DATA;\n0.7 1 1\n0.7 2 2\n0.7 3 3\n0.7 4 5\n0.7 5 4\n0.7 6 6\n0.7 7 7\n");
  ASSERT_EQ(observationTable.count, 7) << compiled.screen;
  // The arrays are all zeros and only need one entry per observation. The row checked below comes
  // from the data rows, not from them.
  set_computation(std::vector<double>(7), std::vector<double>(7));
  ReportCapture capture;
  print_final_results(StopCode::RelativeFunctionConvergence);
  capture.finish();
  EXPECT_NE(capture.listing.find("         k             0.7             0.7             0.7               0\n"),
            std::string::npos)
      << capture.listing;
}

// A function without a left side, and with no data, selects minimization. The listing then has no
// observation count, deviation statistics, descriptive table or analysis of variance. The
// confidence request is answered by a note instead of a table, and no title line appears because
// the program sets none.
TEST_F(FinalResults, FunctionMinimizationListing) {
  compiled = compile_only(
      "PARAMETERS a = 1, b = 2;\nFUNCTION (a - 3) * (a - 3) + (b + 1) * (b + 1) + 0.0125;\nCONFIDENCE 95;\n");
  ASSERT_TRUE(runSettings.functionMinimization) << compiled.screen;
  symbolTable.parameters[0]->value = 3;
  symbolTable.parameters[1]->value = -1;
  set_computation({0.0125, 0.0125}, {0, 0});
  // compile_line() is not used here, so the outcome has to be filled in by the test. The objective
  // is the function at a = 3, b = -1: both squares vanish and 0.0125 remains.
  fitOutcome.iterations = 4;
  fitOutcome.objective = 0.0125;
  ReportCapture capture;
  print_final_results(StopCode::ParameterConvergence);
  capture.finish();
  EXPECT_EQ(capture.listing,
            "\n\n   ----  Final Results  ----\n\n"
            "QARTO version 3.4\n"
            "\n"
            "Maximum allowed number of iterations = 50\n"
            "Convergence tolerance factor = 1.000000E-010\n"
            "Stopped due to: Parameter convergence.\n"
            "Number of iterations performed = 4\n"
            "Final function value = 1.25000E-002\n"
            "\n\n  ----  Calculated Parameter Values  ----\n\n"
            " Parameter  Initial guess   Final estimate \n"
            "----------  -------------  ----------------\n"
            "         a              1                 3\n"
            "         b              2                -1\n"
            "\nUnable to compute confidence interval with this few observations.\n"
            "\n");
}

// Status -1 brings out the indefinite-Hessian warning in a regression. With the same status a
// minimization must stay silent, and the search for the bare word also rules out the other
// warnings.
TEST_F(FinalResults, FunctionMinimizationPrintsNoCovarianceWarning) {
  compiled = compile_only("PARAMETERS a = 1;\nFUNCTION (a - 3) * (a - 3);\n");
  ASSERT_TRUE(runSettings.functionMinimization) << compiled.screen;
  set_computation({0}, {0});
  runSettings.covarianceRequest = 0;
  fitOutcome.covarianceStatus = -1;
  ReportCapture capture;
  print_final_results(StopCode::FalseConvergence);
  capture.finish();
  EXPECT_EQ(capture.listing.find("Warning"), std::string::npos) << capture.listing;
}

// A fit that found no estimates: whatever the analysis asked for and
// whatever the computation's arrays hold, the results are the heading
// lines, the stop, the note and the plain parameter table.
TEST_F(FinalResults, FailedFitShowsOnlyTheStopAndTheValuesReached) {
  const struct {
    StopCode stop;
    const char* reason;
  } cases[] = {
      {StopCode::StartNotComputable, "Function cannot be computed at starting parameter values.\n"},
      {StopCode::BadParameterValues, "Bad parameter values.\n"},
      {StopCode::JacobianFailed, "Jacobian could not be computed.\n"},
  };
  // Each stop code gets a fresh compile with every optional command, so the short listing is shown
  // to depend on the stop code and not on what was requested.
  for (const auto& c : cases) {
    compile_line("CORRELATE x, y;\nCONFIDENCE 95;\nCOVARIANCE;\nOUTPUT TO \"res\" x;\nPOUTPUT \"par\";\n");
    runSettings.parameterOutput.path = compiled.directory + "/par";
    // Deviations all on one side, worse than the mean, and an NPLOT's
    // correlation: none of it may show.
    set_computation({10.25, 7.5, 6.5, 4, 2}, {12, 8, 7, 5, 3}, {0.04, 0, 0, 0, 0.0036, 0, 0, 0, 1});
    // This replaces the count of 7 that compile_line() sets.
    fitOutcome.iterations = 0;
    normalCorrelation = 0.5;
    normalCorrelationValid = true;
    ReportCapture capture;
    print_final_results(c.stop);
    print_written_files(true);
    capture.finish();
    // The announcements of the output and parameter files stay, as do the heading lines. The
    // covariance matrix is filled in above, yet the narrow parameter table is expected.
    const std::string expected = std::string(
                                     "\n\n   ----  Final Results  ----\n\n"
                                     "QARTO version 3.4\n"
                                     "\n"
                                     "Line fit\n"
                                     "Number of observations = 5\n"
                                     "Maximum allowed number of iterations = 50\n"
                                     "Convergence tolerance factor = 1.000000E-010\n"
                                     "Stopped due to: ") +
                                 c.reason +
                                 "Number of iterations performed = 0\n"
                                 "The fit has no results; the parameter values are those where it stopped.\n"
                                 "Output values will be written to res\n"
                                 "Parameter values will be written to " + compiled.directory + "/par\n"
                                 "\n\n  ----  Calculated Parameter Values  ----\n\n"
                                 " Parameter  Initial guess   Final estimate \n"
                                 "----------  -------------  ----------------\n"
                                 "         a              1              0.25\n"
                                 "         b            0.5                 2\n"
                                 "         c            0.1                 0\n"
                                 "\n";
    EXPECT_EQ(capture.listing, expected) << static_cast<int>(c.stop);
    // The parameter file holds the same values, and the screen says so.
    EXPECT_EQ(read_file(compiled.directory + "/par.par"), "0.25\n2\n0\n");
    EXPECT_NE(capture.screen.find("Parameter values have been written to "), std::string::npos);
    // The matrix has to be released on this path too, although no section used it.
    EXPECT_EQ(computation.covarianceMatrix, nullptr);
    TearDown();
  }
}

// At the starting value a = 1 the function needs LN(-2), which has no real value. The test sets no
// iteration count and expects 0 in the listing.
TEST_F(FinalResults, FailedMinimizationHasNoFunctionValue) {
  compiled = compile_only("PARAMETERS a = 1, b = 2;\nFUNCTION LN(a - 3) + b;\n");
  ASSERT_TRUE(runSettings.functionMinimization) << compiled.screen;
  set_computation({0, 0}, {0, 0});
  ReportCapture capture;
  print_final_results(StopCode::StartNotComputable);
  capture.finish();
  EXPECT_EQ(capture.listing.find("Final function value"), std::string::npos) << capture.listing;
  EXPECT_NE(capture.listing.find("Number of iterations performed = 0\n"
                                 "The fit has no results; the parameter values are those where it stopped.\n"
                                 "\n\n  ----  Calculated Parameter Values  ----\n\n"),
            std::string::npos)
      << capture.listing;
}

// The warning stands where the sum of squared deviations SSE is not below
// the observations' sum of squares about their mean, SST.  Observed 1..5:
// mean 3, SST = 4 + 1 + 0 + 1 + 4 = 10.
TEST_F(FinalResults, ConstantWarningWhenTheFitIsNoBetterThanTheMean) {
  const char* warning = "Warning: the fitted model is no better than a constant; try other starting values.\n";
  // The flag warns covers both sides of the limit: equality warns, and a total sum of squares of
  // zero never does, even though the fit in that case has SSE = 2.
  const struct {
    const char* what;
    std::vector<double> predicted, observed;
    bool warns;
  } cases[] = {
      // SSE = 10 = SST: the mean itself.
      {"the mean", {3, 3, 3, 3, 3}, {1, 2, 3, 4, 5}, true},
      // SSE = 16 + 4 + 0 + 4 + 16 = 40.
      {"reversed", {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, true},
      // SSE = 0.25 + 0 + 0 + 0 + 0.25 = 0.5.
      {"better", {1.5, 2, 3, 4, 4.5}, {1, 2, 3, 4, 5}, false},
      // SST = 0: nothing for any model to explain.
      {"equal observations", {2, 3, 3, 3, 4}, {3, 3, 3, 3, 3}, false},
  };
  for (const auto& c : cases) {
    compile_line();
    // The objective stays at the 0.75 of compile_line() in each case, so the expected warnings can
    // only follow from these arrays.
    set_computation(c.predicted, c.observed);
    ReportCapture capture;
    print_final_results(StopCode::RelativeFunctionConvergence);
    capture.finish();
    // After the stop reason, before the iteration count.
    const std::string placed = std::string("Stopped due to: Relative function convergence.\n") + warning +
                               "Number of iterations performed = 7\n";
    // The comparison with the flag works both ways: the warning must stand at this place when
    // expected. The counts below make sure it is printed exactly once, or nowhere at all when it
    // is not expected.
    EXPECT_EQ(capture.listing.find(placed) != std::string::npos, c.warns) << c.what << "\n" << capture.listing;
    EXPECT_EQ(count_of(capture.listing, warning), c.warns ? 1 : 0) << c.what;
    EXPECT_EQ(count_of(capture.screen, warning), c.warns ? 1 : 0) << c.what;
    TearDown();
  }
}

// Statuses 60 and 0 print nothing, -1 and -2 have their own texts, and the other negative values
// tried share the general one. The advice about constraints is added only to a warning, so a
// constraint with status 60 still gives an empty text.
TEST(CovarianceWarning, TextByStatusAndConstraints) {
  struct Case {
    std::int16_t status;
    std::int16_t constraints;
    const char* text;
  } cases[] = {
      {60, 1, ""},
      {0, 1, ""},
      {-1, 0,
       "\nWarning: Covariance matrix could not be computed because\n"
       "the finite-difference Hessian was indefinite.\n"},
      {-2, 0,
       "\nWarning: Covariance matrix could not be computed because a\n"
       "successful finite-differencing step could not be found.\n"},
      {-3, 0, "\nWarning: Covariance matrix could not be computed.\n"},
      {-7, 2, "\nWarning: Covariance matrix could not be computed.\nTry removing constraints on parameters.\n"},
  };
  for (const Case& c : cases) {
    fitOutcome.covarianceStatus = c.status;
    runSettings.constraintCount = c.constraints;
    ReportCapture capture;
    print_covariance_warning();
    capture.finish();
    EXPECT_EQ(capture.listing, c.text) << c.status;
    EXPECT_EQ(capture.screen, c.text) << c.status;
  }
  // This test has no fixture, so it has to clear the globals it changed itself.
  reset_fit_outcome();
  reset_settings();
}

}  // namespace
