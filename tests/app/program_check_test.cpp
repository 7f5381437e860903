// program_check_test.cpp - the check after a clean compile: the model and
// the data must be there, unused parameters go, starting values move into
// their limits, and the mode of the run is chosen.
#include "app/program_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "exec/observations.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "support/analysis_runner.h"

namespace {

// The stray '@' is an error of the run but no compile error: the check runs
// and nothing is computed.
const std::string kSentinel = "--> Error: Invalid character in program: @ (0x40)\n";
// Ends the source of most cases: the '@', then four observations of two values each, one for x and
// one for y.
const std::string kData = "@\nDATA;\n1 2\n2 3\n3 5\n4 4\n";

// The closing line break is part of the expected text, so a report with extra words at its end
// does not match.
std::string error(const std::string& m) { return "--> Error: " + m + "\n"; }
std::string warning(const std::string& m) { return "--> Warning: " + m + "\n"; }

// Looks the name up at the time of the call. The checks run after the analysis, so they see the
// symbols that run left behind.
Symbol* sym(const char* name) { return find_symbol(name); }

// One analysis and what it must leave: the reports in the listing and, unless check is null, the
// state of the global tables.
struct CheckCase {
  std::string source;
  std::vector<std::string> reports;  // in order, all of them but the '@'; none carries a line
  std::function<void()> check;
};

TEST(ProgramCheck, ReportsAndAdjusts) {
  const CheckCase cases[] = {
      {"VARIABLES x, y; PARAMETERS a, b;\nFUNCTION y = a + b * x;\n" + kData, {}, [] {
         EXPECT_EQ(symbolTable.parameterCount, 2);
         EXPECT_FALSE(runSettings.functionMinimization);
         EXPECT_EQ(observationTable.count, 4);
       }},
      {"VARIABLES x, y; PARAMETERS a; DOUBLE w;\nw = a * x;\n" + kData,
       {error("Program must have a MODEL statement")}, nullptr},
      {"VARIABLES x, y; PARAMETERS a, b;\nFUNCTION y = a * x;\n" + kData,
       {warning("Parameter b is never used and is being eliminated.")}, [] {
         EXPECT_EQ(symbolTable.parameterCount, 1);
         // The table must hold the surviving symbol itself, not just the right count.
         EXPECT_EQ(symbolTable.parameters[0], sym("a"));
       }},
      {"VARIABLES x, y; PARAMETERS a, b, c;\nFUNCTION y = c * x;\n" + kData,
       {warning("Parameter a is never used and is being eliminated."),
        warning("Parameter b is never used and is being eliminated.")},
       [] {
         EXPECT_EQ(symbolTable.parameterCount, 1);
         EXPECT_EQ(symbolTable.parameters[0], sym("c"));
         // c was declared third, at index 2. With a and b gone it moves to slot 0, and its own
         // index has to follow, or the symbol and the table would disagree.
         EXPECT_EQ(sym("c")->index, 0);
       }},
      {"VARIABLES x, y; PARAMETERS a, b, c;\nFUNCTION y = a + c * x;\n" + kData,
       {warning("Parameter b is never used and is being eliminated.")}, [] {
         EXPECT_EQ(symbolTable.parameterCount, 2);
         EXPECT_EQ(symbolTable.parameters[1], sym("c"));
         // Removing from the middle leaves a at 0 and moves c from 2 to 1.
         EXPECT_EQ(sym("c")->index, 1);
       }},
      // A use outside the model keeps a parameter too.
      {"VARIABLES x, y; PARAMETERS a, b; DOUBLE w;\nw = b; FUNCTION y = a * x;\n" + kData, {},
       [] { EXPECT_EQ(symbolTable.parameterCount, 2); }},
      {"VARIABLES x, y; PARAMETERS a, b;\nFUNCTION y = 2 * x;\n" + kData,
       {warning("Parameter a is never used and is being eliminated."),
        warning("Parameter b is never used and is being eliminated."), error("You must use some parameters.")},
       nullptr},
      {"VARIABLES x, y; PARAMETERS a;\nCONSTRAIN a 2, 5; FUNCTION y = a * x;\n" + kData, {}, [] {
         // No starting value is given, and the lower limit 2 becomes the start. The current and
         // the initial value have to move together.
         EXPECT_EQ(sym("a")->value, 2);
         EXPECT_EQ(sym("a")->initialValue, 2);
       }},
      {"VARIABLES x, y; PARAMETERS a = 9;\nCONSTRAIN a 2, 5; FUNCTION y = a * x;\n" + kData, {}, [] {
         // The start 9 lies above the limits 2 to 5 and is pulled down to 5.
         EXPECT_EQ(sym("a")->value, 5);
         EXPECT_EQ(sym("a")->initialValue, 5);
       }},
      {"VARIABLES x, y; PARAMETERS a = 3;\nCONSTRAIN a 2, 5; FUNCTION y = a * x;\n" + kData, {},
       [] { EXPECT_EQ(sym("a")->initialValue, 3); }},
      {"VARIABLES x, y; PARAMETERS a, b;\nSWEEP b 1 2 1; SWEEP a 0 1 1; FUNCTION y = a * x;\n" + kData,
       {warning("Parameter b is never used and is being eliminated.")}, [] {
         // The sweep of the eliminated b goes with it, so the sweep of a, written second, becomes
         // entry 0. The size is asserted first because the next line indexes the vector.
         ASSERT_EQ(runSettings.sweep.size(), 1u);
         EXPECT_EQ(runSettings.sweep[0].parameter, sym("a"));
       }},
      {"PARAMETERS a, b, c;\nFUNCTION a * a + b * b + c;\n@\n", {}, [] {
         // A FUNCTION without '=' and without DATA is a minimization. The observation count is
         // then 3, as many as the parameters a, b and c.
         EXPECT_TRUE(runSettings.functionMinimization);
         EXPECT_EQ(observationTable.count, 3);
       }},
      {"VARIABLES x, y; PARAMETERS a;\nFUNCTION y = a * x;\n@\n", {error("Program must have a DATA statement")},
       nullptr},
  };

  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.source);
    // The analysis runs inside this process, which is why the checks can read its tables. They
    // must do so before the next case runs.
    RunOutput out = run_analysis(c.source);
    // The '@' leaves every case uncomputed.
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    int errors = 0, warnings = 0;
    std::size_t from = 0;
    for (const std::string& report : c.reports) {
      std::size_t at = out.listing.find(report, from);
      // Searching on from the end of the previous report enforces the order. A missing report has
      // to stop the test, since its position could not be used below.
      ASSERT_NE(at, std::string::npos) << report << out.listing;
      from = at + report.size();
      // Reports of the check name no line.
      EXPECT_NE(out.listing.compare(from, 18, "--> Error occurred"), 0) << report;
      EXPECT_NE(out.listing.compare(from, 20, "--> Problem occurred"), 0) << report;
      (report.rfind("--> Error: ", 0) == 0 ? errors : warnings)++;
    }
    EXPECT_EQ(count_of(out.listing, kSentinel), 1);
    // One error is taken off for the '@'. With the counts equal, a report that the case does not
    // list makes the test fail.
    EXPECT_EQ(count_of(out.listing, "--> Error: ") - 1, errors) << out.listing;
    EXPECT_EQ(count_of(out.listing, "--> Warning: "), warnings) << out.listing;
    // A case with a null check holds an empty function, and calling that would throw.
    if (c.check) c.check();
  }
}

}  // namespace
