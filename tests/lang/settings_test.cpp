// settings_test.cpp - the setting statements, OUTPUT and POUTPUT included:
// statement text against the field it sets or the message it reports.
#include "lang/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lang/symbols.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"

namespace {

// The stray '@' before DATA is an error of the run but not a compile error:
// the program check still runs, while the computation does not.
const std::string kSentinel = "--> Error: Invalid character in program: @ (0x40)\n";

// The statement under test stands alone on line 3.
std::string program(const std::string& statement) {
  return "VARIABLES x, y;\n"
         "PARAMETERS a, b;\n" +
         statement +
         "\n"
         "FUNCTION y = a + b * x;\n"
         "@\n"
         "DATA;\n"
         "1 2\n"
         "2 3\n"
         "3 5\n";
}

// Valid for the program run last, so call it from a check and not while the table of cases is
// built.
Symbol* symbol(const char* name) { return find_symbol(name); }

// One statement text with the single error it may cause and the state it must leave behind. The
// loop at the end wraps it in program() and runs it.
struct SettingCase {
  std::string statement;
  // Compared word for word up to the end of its line. The TOLERANCE range message brings a newline
  // of its own, so a blank line stands between it and the line number.
  std::string message;  // reported at line 3; empty when the statement is accepted
  // Gets the output of the run because NOECHO has to compare screen and listing; the other checks
  // ignore it and read the global settings. It may be nullptr.
  std::function<void(const RunOutput&)> check;
};

TEST(SettingStatements, SetTheirFieldsOrReport) {
  // The text starts with one name and the loop adds 25 more, y for odd i and x for even i. That
  // makes 26, one above the limit, and the case expects the first 25 to be kept.
  std::string twentySixNames = "CORRELATE x";
  for (int i = 1; i < 26; ++i) twentySixNames += i % 2 ? ", y" : ", x";
  twentySixNames += ";";

  // One item and 30 added ones make 31, where 30 are allowed. Repeating y does no harm, because
  // items are counted and not compared.
  std::string thirtyOneItems = "OUTPUT x";
  for (int i = 1; i < 31; ++i) thirtyOneItems += ", y";
  thirtyOneItems += ";";

  // The cases try the edges of each range: 32767 iterations pass and 32768 do not. Fractions are
  // cut off and not rounded, so "ITERATION = 7.9;" gives 7 and "DATASKIP = 0.5;" gives 0.
  const SettingCase cases[] = {
      {";", "", [](const RunOutput&) {
         // An empty statement changes nothing, so this case pins the defaults. Other cases lean on
         // them: "ITERATIONS;" is rejected and must leave 50 in place.
         EXPECT_EQ(runSettings.maxIterations, 50);
         EXPECT_DOUBLE_EQ(runSettings.tolerance, 1e-10);
         // Zero means that no level was asked for. CONFIDENCE without a number sets 0.90, and a
         // given percentage is divided by 100, so 95 is stored as 0.95.
         EXPECT_EQ(runSettings.confidenceLevel, 0);
         EXPECT_EQ(runSettings.covarianceRequest, -3);
         EXPECT_FALSE(runSettings.printCovariance);
         EXPECT_TRUE(runSettings.angleDegrees);
         EXPECT_FALSE(runSettings.exactDerivatives);
         EXPECT_EQ(runSettings.dataSkip, 0);
         // A code and not the resolution itself: 1 stands for 150 and 2 for 300. PRESOLUTION 150
         // thus gives the same value as the default.
         EXPECT_EQ(runSettings.printResolution, 1);
         EXPECT_EQ(runSettings.width, 8);
         EXPECT_EQ(runSettings.constraintCount, 0);
         EXPECT_TRUE(runSettings.sweep.empty());
         EXPECT_TRUE(runSettings.title.empty());
         // The echo flag belongs to the state of the run and not to the settings, unlike the other
         // values checked here.
         EXPECT_TRUE(runState.screenEcho);
       }},

      {"ITERATIONS 100;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.maxIterations, 100); }},
      {"ITERATION = 7.9;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.maxIterations, 7); }},
      {"ITERATIONS 32767;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.maxIterations, 32767); }},
      {"ITERATIONS 1;", "The number of iterations must be at least 2",
       [](const RunOutput&) { EXPECT_EQ(runSettings.maxIterations, 2); }},
      {"ITERATIONS 32768;", "The number of iterations must be at most 32767", nullptr},
      {"ITERATIONS 1e12;", "The number of iterations must be at most 32767", nullptr},
      {"ITERATIONS;", "Syntax error: numeric value missing",
       [](const RunOutput&) { EXPECT_EQ(runSettings.maxIterations, 50); }},
      {"ITERATIONS -5;", "Syntax error: numeric value missing", nullptr},
      {"ITERATIONS 10", "Missing semicolon at end of statement",
       [](const RunOutput&) { EXPECT_EQ(runSettings.maxIterations, 10); }},

      {"TOLERANCE 1e-6;", "", [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.tolerance, 1e-6); }},
      {"TOLERANCE = 1E-15;", "", [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.tolerance, 1e-15); }},
      {"TOLERANCE 0.1;", "", [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.tolerance, 0.1); }},
      {"TOLERANCE 1;", "TOLERANCE value must be in the range 1E-15 to 1E-1.\n",
       [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.tolerance, 1e-10); }},
      {"TOLERANCE 1e-16;", "TOLERANCE value must be in the range 1E-15 to 1E-1.\n", nullptr},
      {"TOLERANCE -5;", "Syntax error: numeric value missing", nullptr},

      {"CONFIDENCE;", "", [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.90); }},
      {"CONFIDENCE 95;", "", [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.95); }},
      {"CONFIDENCE = 50;", "", [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.50); }},
      {"CONFIDENCE 99.999;", "",
       [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.99999); }},
      {"CONFIDENCE 40;", "Value must be in the range 50 to 99.999",
       [](const RunOutput&) { EXPECT_DOUBLE_EQ(runSettings.confidenceLevel, 0.90); }},
      {"CONFIDENCE 100;", "Value must be in the range 50 to 99.999", nullptr},

      {"COVARIANCE;", "", [](const RunOutput&) {
         // COVARIANCE without a number just turns printing on; the request value keeps its
         // default.
         EXPECT_TRUE(runSettings.printCovariance);
         EXPECT_EQ(runSettings.covarianceRequest, -3);
       }},

      {"ANGLETYPE RADIANS;", "", [](const RunOutput&) { EXPECT_FALSE(runSettings.angleDegrees); }},
      {"ANGLETYPE = radians;", "", [](const RunOutput&) { EXPECT_FALSE(runSettings.angleDegrees); }},
      {"ANGLETYPE RADIANS; ANGLETYPE Degrees;", "",
       [](const RunOutput&) { EXPECT_TRUE(runSettings.angleDegrees); }},
      {"ANGLETYPE GRADS;", "Angle type must be DEGREES or RADIANS",
       [](const RunOutput&) { EXPECT_TRUE(runSettings.angleDegrees); }},
      {"ANGLETYPE 5;", "Syntax error", nullptr},
      // The ";" ends this statement only: the model on the next line still compiles.
      {"ANGLETYPE;", "Syntax error", nullptr},

      {"DERIVATIVES EXACT;", "", [](const RunOutput&) { EXPECT_TRUE(runSettings.exactDerivatives); }},
      {"derivative = exact;", "", [](const RunOutput&) { EXPECT_TRUE(runSettings.exactDerivatives); }},
      {"DERIVATIVES EXACT; DERIVATIVES Numeric;", "",
       [](const RunOutput&) { EXPECT_FALSE(runSettings.exactDerivatives); }},
      {"DERIVATIVES ANALYTIC;", "Derivatives must be EXACT or NUMERIC",
       [](const RunOutput&) { EXPECT_FALSE(runSettings.exactDerivatives); }},
      {"DERIVATIVES 1;", "Syntax error", nullptr},
      {"DERIVATIVES;", "Syntax error", nullptr},

      {"DATASKIP 0;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.dataSkip, 0); }},
      {"DATASKIP = 0.5;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.dataSkip, 0); }},
      {"DATASKIP 32768;", "DATASKIP value must be at most 32767",
       [](const RunOutput&) { EXPECT_EQ(runSettings.dataSkip, 0); }},
      {"DATASKIP;", "Syntax error: numeric value missing", nullptr},

      {"PRESOLUTION 150;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.printResolution, 1); }},
      {"PRESOLUTION = 300;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.printResolution, 2); }},
      {"PRESOLUTION 200;", "The resolution value must be 150 or 300.",
       [](const RunOutput&) { EXPECT_EQ(runSettings.printResolution, 200); }},
      {"PRESOLUTION 1e9;", "The resolution value must be 150 or 300.",
       [](const RunOutput&) { EXPECT_EQ(runSettings.printResolution, 1); }},
      {"PRESOLUTION;", "Syntax numeric value missing", nullptr},

      {"WIDTH 10.5;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.width, 10.5); }},
      {"WIDTH = 6;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.width, 6); }},
      {"WIDTH;", "Syntax numeric value missing", nullptr},

      {"NOECHO;", "", [](const RunOutput& out) {
         EXPECT_FALSE(runState.screenEcho);
         EXPECT_NE(out.screen.find("   3: NOECHO;\n"), std::string::npos);
         EXPECT_EQ(out.screen.find("   4: "), std::string::npos);
         EXPECT_NE(out.listing.find("   4: FUNCTION y = a + b * x;\n"), std::string::npos);
         EXPECT_NE(out.screen.find(kSentinel), std::string::npos);  // reports still reach the screen
       }},

      {"TITLE \"Growth of cells\";", "",
       [](const RunOutput&) { EXPECT_EQ(runSettings.title, "Growth of cells"); }},
      {"TITLE Growth;", "Syntax error.  Title string must be in quotes.", nullptr},
      {"TITLE;", "Syntax error.  Title string must be in quotes.", nullptr},

      {"CONSTRAIN a = 0.5, 2;", "", [](const RunOutput&) {
         // The equal sign after the name and the comma between the bounds may both be left out, as
         // the next cases show.
         EXPECT_EQ(symbol("a")->lower, 0.5);
         EXPECT_EQ(symbol("a")->upper, 2);
         EXPECT_EQ(runSettings.constraintCount, 1);
       }},
      {"CONSTRAIN a -1, 1;", "", [](const RunOutput&) {
         EXPECT_EQ(symbol("a")->lower, -1);
         EXPECT_EQ(symbol("a")->upper, 1);
       }},
      {"CONSTRAIN b -(1 + 1) 2 * 2;", "", [](const RunOutput&) {
         // The bounds are constant expressions. The first one ends where the 2 begins, since a
         // number cannot go on from a closing parenthesis: -(1 + 1) gives -2, and 2 * 2 gives 4.
         EXPECT_EQ(symbol("b")->lower, -2);
         EXPECT_EQ(symbol("b")->upper, 4);
       }},
      {"CONSTRAIN a 0 1; CONSTRAIN b 0 1;", "",
       [](const RunOutput&) { EXPECT_EQ(runSettings.constraintCount, 2); }},
      {"CONSTRAIN a = 5, 1;", "Invalid range of values", nullptr},
      {"CONSTRAIN x 0, 1;", "Constraints can only apply to parameters",
       [](const RunOutput&) { EXPECT_EQ(runSettings.constraintCount, 1); }},
      {"CONSTRAIN 5, 1;", "Syntax error: parameter name expected",
       [](const RunOutput&) { EXPECT_EQ(runSettings.constraintCount, 1); }},

      {"CORRELATE;", "", [](const RunOutput&) {
         // Without names the list is filled with the variables of the program in the order of
         // their declaration. The size is asserted first, so the indexing below cannot go past the
         // end.
         ASSERT_EQ(runSettings.correlateList.size(), 2u);
         EXPECT_EQ(runSettings.correlateList[0], symbol("x"));
         EXPECT_EQ(runSettings.correlateList[1], symbol("y"));
       }},
      {"CORRELATE y x;", "", [](const RunOutput&) {
         // Names that are given keep the order of the statement and not that of the declaration.
         ASSERT_EQ(runSettings.correlateList.size(), 2u);
         EXPECT_EQ(runSettings.correlateList[0], symbol("y"));
         EXPECT_EQ(runSettings.correlateList[1], symbol("x"));
       }},
      {"CORRELATE x;", "There must be at least 2 variables for correlation matrix", nullptr},
      // Names of several statements add up, so only the first one is too short.
      {"CORRELATE x; CORRELATE y, a;", "There must be at least 2 variables for correlation matrix",
       [](const RunOutput&) { EXPECT_EQ(runSettings.correlateList.size(), 3u); }},
      {twentySixNames, "Too many variables specified",
       [](const RunOutput&) { EXPECT_EQ(runSettings.correlateList.size(), 25u); }},

      {"SWEEP a 1 2 0.5;", "", [](const RunOutput&) {
         // The cases below also pin the limit over several sweeps. Two of 0 to 999 make 1000 *
         // 1000 = 1,000,000 combinations and pass; with 0 to 1000 for b it is 1000 * 1001, and the
         // second sweep is refused while the first one stays.
         ASSERT_EQ(runSettings.sweep.size(), 1u);
         const SweepEntry& e = runSettings.sweep[0];
         EXPECT_EQ(e.parameter, symbol("a"));
         EXPECT_EQ(e.start, 1);
         EXPECT_EQ(e.end, 2);
         // The step must lead from start to end: 0 is refused, and so is -1 for a range from 1 up
         // to 2, while -0.5 is right for 2 down to 1.
         EXPECT_EQ(e.step, 0.5);
         // Counts the intervals and not the values: (2 - 1) / 0.5 = 2. The quotient is cut off
         // with a small allowance for rounding, so an end of 0.9999 with step 0.1 gives 9.999 and
         // 9 steps, but 0.999995 gives 9.99995 and 10 steps. Equal start and end give 0 steps,
         // which is one value.
         EXPECT_EQ(e.steps, 2);  // three starting values
         EXPECT_EQ(e.index, 0);
         EXPECT_EQ(e.best, 0);
       }},
      {"SWEEP a = 0, 1, 0.1;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.at(0).steps, 10); }},
      {"SWEEP a 0 0.9999 0.1;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.at(0).steps, 9); }},
      {"SWEEP a 0 0.999995 0.1;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.at(0).steps, 10); }},
      // A sign would join the value before it, so the commas are needed here.
      {"SWEEP a 2, 1, -0.5;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.at(0).steps, 2); }},
      {"SWEEP a 1 1 3;", "", [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.at(0).steps, 0); }},
      {"SWEEP a 0 999 1; SWEEP b 0 999 1;", "",
       [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.size(), 2u); }},
      {"SWEEP x 1 2 1;", "Sweep can only apply to parameters",
       [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.size(), 1u); }},
      {"SWEEP 1 2 3;", "Syntax error: parameter name expected", nullptr},
      {"SWEEP a 1 2 0;", "Invalid range of values",
       [](const RunOutput&) { EXPECT_TRUE(runSettings.sweep.empty()); }},
      {"SWEEP a 1, 2, -1;", "Invalid range of values", nullptr},
      {"SWEEP a 0 2e6 1;", "Invalid range of values", nullptr},
      {"SWEEP a 0 999 1; SWEEP b 0 1000 1;", "Invalid range of values",
       [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.size(), 1u); }},
      {"SWEEP a 1 2 1; SWEEP a 1 2 1; SWEEP a 1 2 1; SWEEP a 1 2 1; SWEEP a 1 2 1; SWEEP b 1 2 1;",
       "Too many SWEEP statements", [](const RunOutput&) { EXPECT_EQ(runSettings.sweep.size(), 5u); }},

      {"OUTPUT x, y;", "", [](const RunOutput&) {
         // Without TO the mode is -1 and there is no path; with TO and a file name the mode is 1,
         // as in the next case.
         EXPECT_EQ(runSettings.output.mode, -1);
         EXPECT_EQ(runSettings.output.path, "");
         ASSERT_EQ(runSettings.output.items.size(), 2u);
         EXPECT_EQ(runSettings.output.items[0], symbol("x"));
         EXPECT_EQ(runSettings.output.items[1], symbol("y"));
       }},
      {"OUTPUT TO \"res\" Predicted;", "", [](const RunOutput&) {
         EXPECT_EQ(runSettings.output.mode, 1);
         EXPECT_EQ(runSettings.output.path, "res");
         ASSERT_EQ(runSettings.output.items.size(), 1u);
         // Predicted is not declared by the program. It is a symbol the table provides itself, so
         // it can be named in OUTPUT like a variable.
         EXPECT_EQ(runSettings.output.items[0], symbolTable.predicted);
       }},
      // Items add up; the mode of the last statement holds.
      {"OUTPUT TO \"res\" x; OUTPUT y;", "", [](const RunOutput&) {
         // The second statement has no TO, and that sets the mode back to -1, although the item of
         // the first one is kept.
         EXPECT_EQ(runSettings.output.mode, -1);
         EXPECT_EQ(runSettings.output.items.size(), 2u);
       }},
      {"OUTPUT a;", "A parameter may not be used with OUTPUT",
       [](const RunOutput&) { EXPECT_EQ(runSettings.output.items.size(), 1u); }},
      {"OUTPUT;", "Syntax error", nullptr},
      {"OUTPUT x y;", "Syntax error", nullptr},
      {"OUTPUT TO res x;", "Syntax error.  File name must be in quotes.", nullptr},
      {thirtyOneItems, "QARTO can only handle 30 output variables",
       [](const RunOutput&) { EXPECT_EQ(runSettings.output.items.size(), 30u); }},
      {"POUTPUT \"par\";", "", [](const RunOutput&) { EXPECT_EQ(runSettings.parameterOutput.path, "par"); }},
      {"POUTPUT par;", "Syntax error.  File name must be in quotes.", nullptr},
  };

  // Each case is a complete run. The settings are global, so the check has to follow its own run
  // directly.
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.statement);
    RunOutput out = run_analysis(program(c.statement));
    // The sentinel leaves every case uncomputed.
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    // Finding the '@' reported once shows that reading went on past the statement under test and
    // the model.
    EXPECT_EQ(count_of(out.listing, kSentinel), 1);
    // The error of the '@' is taken off, which leaves those of the statement.
    int errors = count_of(out.listing, "--> Error: ") - 1;
    if (c.message.empty()) {
      EXPECT_EQ(errors, 0) << out.listing;
    } else {
      // Exactly one error: a rejected statement must be skipped cleanly up to its end and must not
      // cause further errors there or in the model on the next line.
      EXPECT_EQ(errors, 1) << out.listing;
      const std::string report = "--> Error: " + c.message + "\n--> Error occurred on line 3\n";
      EXPECT_NE(out.listing.find(report), std::string::npos) << out.listing;
    }
    // Rejected statements are checked too, because what they leave behind is part of the behavior:
    // "ITERATIONS 1;" stores 2, and "ITERATIONS 10" without its semicolon still stores 10.
    if (c.check) c.check(out);
  }
}

}  // namespace
