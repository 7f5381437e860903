// plot_statements_test.cpp - plot statements and the completion of their
// requests after compiling.
#include "lang/plot_statements.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "lang/settings.h"
#include "lang/symbols.h"
#include "support/analysis_runner.h"

namespace {

// The stray '@' is an error of the run but no compile error: the program
// check completes the requests, and nothing is computed or drawn.
const std::string kSentinel = "--> Error: Invalid character in program: @ (0x40)\n";

// Models on line 1; the plot statements stand on line 2.
const std::string kOne =
    "VARIABLES x, y; PARAMETERS a, b; DOUBLE w; TITLE \"Growth\"; FUNCTION y = a + b * x;";
// Two independent variables give PLOT no single x axis to pick, so it is reported, and SPLOT
// without XVAR is reported too. RPLOT still works here, because it turns to the dependent variable
// y for its x axis.
const std::string kTwo = "VARIABLES x, z, y; PARAMETERS a, b; FUNCTION y = a * x + b * z;";
// The function uses w, which is computed from x, and not the input variable x itself. That is the
// condition under which PLOT is turned into an SPLOT over w.
const std::string kComputed = "VARIABLES x, y; PARAMETERS a, b; DOUBLE w; w = 2 * x; FUNCTION y = a + b * w;";
// With no dependent variable there is no y to draw against x, so PLOT ends up as a residual plot.
const std::string kNoDependent = "VARIABLES x; PARAMETERS a, b; FUNCTION a + b * x;";
// No variables at all, just parameters: a minimization. Its plot requests are dropped with one
// warning, even when several plots are asked for.
const std::string kMinimize = "PARAMETERS a, b; FUNCTION a * a + b * b;";

// An error found while the statement itself is compiled, so it carries the line of its token. The
// second line reads "Error occurred" here but "Problem occurred" for warnings, which is why the
// two need separate helpers.
std::string error_at_2(const std::string& m) { return "--> Error: " + m + "\n--> Error occurred on line 2\n"; }
// A report made when the requests are completed after compiling. No source token is at hand by
// then, so no line number follows.
std::string error_no_line(const std::string& m) { return "--> Error: " + m + "\n"; }
std::string warning_at_2(const std::string& m) { return "--> Warning: " + m + "\n--> Problem occurred on line 2\n"; }
std::string warning_no_line(const std::string& m) { return "--> Warning: " + m + "\n"; }

// Looks the name up in the symbols left by the latest run, so it belongs inside a check, which is
// called after run_analysis. Taken earlier, the pointer would belong to another program.
Symbol* sym(const char* name) { return find_symbol(name); }
// Requests stand in the order of their statements. at() throws when a request is missing, so a
// lost request shows up as a failed test and not as a read past the end.
const PlotRequest& request(std::size_t i) { return *runSettings.plotRequests.at(i); }

// One program and what must come of it. The loop at the end of the test joins model and
// statements, compares the reports with the listing and then lets check look at the completed
// requests.
struct PlotCase {
  std::string model;
  std::string statements;
  // List them in the order in which they are printed: the search for each one starts behind the
  // one before. For "PLOT XVAR a;" the error about the parameter therefore comes before the
  // warning about the scatter plot.
  std::vector<std::string> reports;  // every error and warning of the run but the '@'
  // Runs after the program and reads the global settings. It is nullptr where the reports say
  // enough.
  std::function<void()> check;
};

TEST(PlotStatements, BuildAndCompleteRequests) {
  // Longer than any text used below, so substr can cut a piece of the length each limit needs.
  const std::string longText(120, 'T');
  const PlotCase cases[] = {
      {kOne, "PLOT;", {}, [] {
         // Inside a lambda ASSERT_EQ leaves just the lambda. That is enough to keep request(0)
         // from being reached when there is no request, and the remaining cases still run.
         ASSERT_EQ(runSettings.plotRequests.size(), 1u);
         const PlotRequest& r = request(0);
         EXPECT_EQ(r.kind, PK_PLOT);
         EXPECT_EQ(r.xVar, sym("x"));
         EXPECT_EQ(r.yVar, sym("y"));
         // A plot without its own TITLE option takes the title of the TITLE statement in the
         // model, and its labels come from the names of the variables.
         EXPECT_EQ(r.title, "Growth");
         EXPECT_EQ(r.xLabel, "x");
         EXPECT_EQ(r.yLabel, "y");
         EXPECT_TRUE(r.grid);
         EXPECT_FALSE(r.hasDomain || r.noPause || r.print || r.everyIteration || r.showResiduals);
       }},
      {kOne, "NPLOT;", {}, [] {
         const PlotRequest& r = request(0);
         EXPECT_EQ(r.kind, PK_NPLOT);
         // Unlike PLOT, NPLOT starts without a grid; the next case switches it on with GRID.
         EXPECT_FALSE(r.grid);
         EXPECT_EQ(r.title, "Normal probability plot of residuals");
         EXPECT_EQ(r.xLabel, "Expected residuals");
         EXPECT_EQ(r.yLabel, "Actual residuals");
       }},
      {kOne, "NPLOT GRID;", {}, [] { EXPECT_TRUE(request(0).grid); }},
      {kOne, "RPLOT;", {}, [] {
         const PlotRequest& r = request(0);
         EXPECT_EQ(r.kind, PK_RPLOT);
         EXPECT_EQ(r.xVar, sym("x"));
         EXPECT_EQ(r.title, "Plot of Residuals");
         EXPECT_EQ(r.xLabel, "x");
         EXPECT_EQ(r.yLabel, "Residual");
       }},
      {kTwo, "RPLOT;", {}, [] {
         // The model has x and z as independent variables, so neither is chosen and the residuals
         // are drawn over y.
         EXPECT_EQ(request(0).xVar, sym("y"));
         EXPECT_EQ(request(0).xLabel, "y");
       }},
      {kOne, "SPLOT XVAR = x YVAR = y; SPLOT, XVAR x, YVAR y,;", {}, [] {
         // Both spellings must give the same request: the equal sign after XVAR and YVAR may be
         // left out, commas between options are optional, and one may even stand before the
         // semicolon.
         for (std::size_t i = 0; i < 2; ++i) {
           EXPECT_EQ(request(i).kind, PK_SPLOT);
           EXPECT_EQ(request(i).xVar, sym("x"));
           EXPECT_EQ(request(i).yVar, sym("y"));
         }
       }},
      {kOne, "SPLOT XVAR y, YVAR x, YVAR2 Predicted;", {}, [] {
         const PlotRequest& r = request(0);
         EXPECT_EQ(r.xVar, sym("y"));
         EXPECT_EQ(r.yVar, sym("x"));
         EXPECT_EQ(r.yVar2, sym("Predicted"));
         // XVAR2 was not given, so the second curve shares the x variable of the first one. The
         // labels below also come from the first pair, even though YVAR2 is set.
         EXPECT_EQ(r.xVar2, sym("y"));
         EXPECT_EQ(r.xLabel, "y");
         EXPECT_EQ(r.yLabel, "x");
       }},
      {kOne, "PLOT TITLE = \"T\", XLABEL = \"X axis\", YLABEL = \"Y axis\";", {}, [] {
         EXPECT_EQ(request(0).title, "T");
         EXPECT_EQ(request(0).xLabel, "X axis");
         EXPECT_EQ(request(0).yLabel, "Y axis");
       }},
      // One option a line: a source line holds at most 199 characters.
      {kOne, "PLOT TITLE = \"" + longText.substr(0, 99) + "\"\nXLABEL = \"" + longText.substr(0, 99) +
                 "\"\nYLABEL = \"" + longText.substr(0, 80) + "\";",
       {}, [longText] {
         // The title keeps its 99 characters, while labels are cut to 79 without a report. YLABEL
         // is given 80 characters, just one too many, and so tests the edge of the limit.
         EXPECT_EQ(request(0).title, longText.substr(0, 99));
         EXPECT_EQ(request(0).xLabel, longText.substr(0, 79));
         EXPECT_EQ(request(0).yLabel, longText.substr(0, 79));
       }},
      {kOne, "PLOT NOTITLE NOXLABEL NOYLABEL;", {}, [] {
         const PlotRequest& r = request(0);
         EXPECT_TRUE(r.noTitle && r.noXLabel && r.noYLabel);
         // The options do more than set flags: the default texts, "Growth", "x" and "y" for this
         // model, must not be filled in afterwards.
         EXPECT_EQ(r.title, "");
         EXPECT_EQ(r.xLabel, "");
         EXPECT_EQ(r.yLabel, "");
       }},
      {kOne, "PLOT DOMAIN = 0, 10;", {}, [] {
         EXPECT_TRUE(request(0).hasDomain);
         EXPECT_EQ(request(0).domainLow, 0);
         EXPECT_EQ(request(0).domainHigh, 10);
       }},
      {kOne, "PLOT DOMAIN = -5 -1;", {}, [] {
         // DOMAIN reads two signed numbers and not an expression. "-5 -1" is therefore the range
         // from -5 to -1 and does not become -6.
         EXPECT_EQ(request(0).domainLow, -5);
         EXPECT_EQ(request(0).domainHigh, -1);
       }},
      {kOne, "PLOT DOMAIN = 5, 1 NOPAUSE;", {error_at_2("Invalid domain")}, [] {
         // The bad range is reported but stored as written, and the option list is read on:
         // NOPAUSE behind it still takes effect, and no second error follows.
         EXPECT_EQ(request(0).domainLow, 5);
         EXPECT_EQ(request(0).domainHigh, 1);
         EXPECT_TRUE(request(0).noPause);
       }},
      {kOne, "PLOT residual RESIDUAL ITERATION PRINT NOPAUSE VALUES; RPLOT ITERATIONS;", {}, [] {
         // The same option twice, in either case of letters, is no error, and both ITERATION and
         // ITERATIONS are accepted.
         const PlotRequest& r = request(0);
         EXPECT_TRUE(r.showResiduals && r.everyIteration && r.print && r.noPause && r.showValues);
         EXPECT_TRUE(request(1).everyIteration);
         // The counters go over the requests of the whole run: PLOT and RPLOT both ask for every
         // iteration, which makes 2, while VALUES stands in the first one alone.
         EXPECT_EQ(runSettings.iterationPlotCount, 2);
         EXPECT_EQ(runSettings.valuesPlotCount, 1);
       }},
      {kOne, "SPLOT XVAR x YVAR y CONNECT CONNECT2 NOMARK NOMARK2 NOGRID;", {}, [] {
         const PlotRequest& r = request(0);
         EXPECT_TRUE(r.connect && r.connect2 && r.noMark && r.noMark2);
         EXPECT_FALSE(r.grid);
       }},
      {kOne, "PLOT XVAR w;", {warning_at_2("w is not an input variable. Scatter plot will be generated.")}, [] {
         // w is a DOUBLE and not an input variable, so the kind changes to a scatter plot. The y
         // variable that was left out is still filled in with the dependent variable.
         EXPECT_EQ(request(0).kind, PK_SPLOT);
         EXPECT_EQ(request(0).xVar, sym("w"));
         EXPECT_EQ(request(0).yVar, sym("y"));
       }},
      {kOne, "PLOT XVAR a;",
       {error_at_2("A parameter may not be used as a plot variable"),
        warning_at_2("a is not an input variable. Scatter plot will be generated.")},
       [] { EXPECT_EQ(request(0).xVar, sym("a")); }},
      // After a skip no end-of-statement error follows, and the next statement compiles.
      {kOne, "PLOT TITLE \"T\"; RPLOT;", {error_at_2("Missing equal sign after TITLE")},
       [] { EXPECT_EQ(runSettings.plotRequests.size(), 2u); }},
      {kOne, "PLOT TITLE = T;", {error_at_2("Syntax error.  Title string must be in quotes.")}, nullptr},
      {kOne, "PLOT XLABEL \"a\";", {error_at_2("Missing equal sign after XLABEL")}, nullptr},
      {kOne, "PLOT YLABEL = 5;", {error_at_2("Syntax error.  Label string must be in quotes.")}, nullptr},
      {kOne, "PLOT XVAR; RPLOT;", {error_at_2("Syntax error: variable name must follow XVAR")},
       [] { EXPECT_EQ(runSettings.plotRequests.size(), 2u); }},
      {kOne, "SPLOT YVAR = 3;", {error_at_2("Syntax error: variable name must follow YVAR")}, nullptr},
      {kOne, "SPLOT XVAR2 = ;", {error_at_2("Syntax error: variable name must follow XVAR2")}, nullptr},
      {kOne, "SPLOT YVAR2 = 3;", {error_at_2("Syntax error: variable name must follow YVAR2")}, nullptr},
      {kOne, "PLOT DOMAIN 0 1;", {error_at_2("Missing equal sign after DOMAIN")}, nullptr},
      {kOne, "PLOT DOMAIN = ; RPLOT;", {error_at_2("Syntax error: numeric value missing")},
       [] { EXPECT_EQ(runSettings.plotRequests.size(), 2u); }},
      {kOne, "PLOT DOMAIN = 0, x;", {error_at_2("Syntax error: numeric value missing")}, nullptr},
      {kOne, "PLOT BOGUS;", {error_at_2("Invalid item in plot option list: BOGUS")}, nullptr},
      {kOne, "PLOT XVAR y;", {error_no_line("The same variable (y) is specified for plot X and Y axes.")}, nullptr},
      {kTwo, "PLOT;",
       {error_no_line("Function has more than one independent variable. Cannot plot."),
        error_no_line("You may be able to use SPLOT statement rather than PLOT.")},
       nullptr},
      {kTwo, "SPLOT;", {error_no_line("You must specify the independent variable for plot")}, nullptr},
      {kMinimize, "PLOT; NPLOT;", {warning_no_line("Cannot do plots with function minimization type analysis.")},
       [] { EXPECT_TRUE(runSettings.plotRequests.empty()); }},
      {kNoDependent, "PLOT;", {}, [] {
         const PlotRequest& r = request(0);
         EXPECT_EQ(r.kind, PK_RPLOT);
         // The null yVar is expected here. Code that reads a completed request of kind PK_RPLOT
         // must not count on a y variable.
         EXPECT_EQ(r.yVar, nullptr);
         EXPECT_EQ(r.xVar, sym("x"));
         EXPECT_EQ(r.title, "Plot of Residuals");
       }},
      {kComputed, "PLOT;",
       {warning_no_line("Function uses computed variables."),
        warning_no_line("Converting PLOT to SPLOT with CONNECT2 and NOMARK2 options.")},
       [] {
         const PlotRequest& r = request(0);
         EXPECT_EQ(r.kind, PK_SPLOT);
         EXPECT_EQ(r.xVar, sym("w"));
         EXPECT_EQ(r.yVar, sym("y"));
         // The converted plot holds two pairs over the same axis: y against w as the first, and
         // the predicted value against w as the second. CONNECT2 and NOMARK2 from the warning
         // apply to the second pair.
         EXPECT_EQ(r.xVar2, sym("w"));
         EXPECT_EQ(r.yVar2, symbolTable.predicted);
         EXPECT_TRUE(r.connect2 && r.noMark2);
         EXPECT_EQ(r.xLabel, "w");
         EXPECT_EQ(r.yLabel, "y");
       }},
  };

  // Every check reads global state, so it has to be called before the next case runs another
  // program over it.
  for (const PlotCase& c : cases) {
    SCOPED_TRACE(c.statements);
    RunOutput out =
        run_analysis(c.model + "\n" + c.statements + "\n@\nDATA;\n1 2 3\n2 3 4\n3 5 6\n4 1 1\n");
    // The '@' leaves every case uncomputed.
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    // The expected reports are sorted into errors and warnings by their first words, to be
    // compared with the totals of the listing below.
    int errors = 0, warnings = 0;
    std::size_t from = 0;
    for (const std::string& report : c.reports) {
      std::size_t at = out.listing.find(report, from);
      EXPECT_NE(at, std::string::npos) << report << out.listing;
      // After a miss the position stays where it was, so the reports that follow are still looked
      // for and one missing text does not bring down the others.
      if (at != std::string::npos) from = at + report.size();
      (report.rfind("--> Error: ", 0) == 0 ? errors : warnings)++;
    }
    EXPECT_EQ(count_of(out.listing, kSentinel), 1);
    EXPECT_EQ(count_of(out.listing, "--> Error: ") - 1, errors) << out.listing;
    EXPECT_EQ(count_of(out.listing, "--> Warning: "), warnings) << out.listing;
    // A std::function made from nullptr tests as false; calling it would throw.
    if (c.check) c.check();
  }
}

}  // namespace
