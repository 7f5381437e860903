// Messages of the statement compiler, each at its token's line.
#include <gtest/gtest.h>

#include <string>

#include "base/run_state.h"
#include "support/analysis_runner.h"

namespace {

// One faulty program and the report it must cause. Other errors may follow in the same run, since
// the test looks for this text and does not count.
struct MessageCase {
  // Becomes the last part of the test's name, so it must be unique in the table and consist of
  // letters, digits and underscores.
  const char* name;
  const char* source;   // a whole analysis file
  const char* message;  // the expected report, error line included
};

// The smallest model that compiles. It is put behind the source, so the line numbers in front of
// it do not move.
const char* const tail = "PARAMETERS p;\nFUNCTION p;\n";

const MessageCase messages[] = {
    {"semicolon_missing", "DOUBLE x, y;\nx = 1 y = 2;\n",
     "--> Error: Semicolon missing at end of previous statement\n--> Error occurred on line 2\n"},
    {"semicolon_missing_on_the_next_line", "DOUBLE x, y;\nx = 1\ny = 2;\n",
     "   3: y = 2;\n--> Error: Semicolon missing at end of previous statement\n--> Error occurred on line 3\n"},
    {"while_without_parenthesis", "DOUBLE x;\nWHILE x < 3 x++;\n",
     "--> Error: Missing left parenthesis\n--> Error occurred on line 2\n"},
    {"break_outside_loop", "BREAK;\n",
     "--> Error: BREAK statement is not in range of WHILE or FOR statment.\n--> Error occurred on line 1\n"},
    {"continue_outside_loop", "\nCONTINUE;\n",
     "--> Error: CONTINUE statement is not in range of WHILE or FOR statment.\n--> Error occurred on line 2\n"},
    {"else_alone", "DOUBLE x;\nELSE x = 1;\n",
     "--> Error: This ELSE is not within an IF statement\n--> Error occurred on line 2\n"},
    {"exclamation", "! a comment\n", "--> Error: Misuse of '!' character (comments begin with '//')\n--> Error occurred on line 1\n"},
    {"close_brace_alone", "DOUBLE x;\n}\n",
     "--> Error: There is no matching open brace for this close brace\n--> Error occurred on line 2\n"},
    {"open_brace_unmatched", "DOUBLE x;\n{ x = 1;\n",
     "--> Error: The open brace on line 2 is not properly matched\n"},
    {"unrecognized_statement", "GRID;\n", "--> Error: Unrecognized statement\n--> Error occurred on line 1\n"},
    {"do_without_while", "DOUBLE x;\nDO x = 1; x = 2;\n", "--> Error: Expected keyword WHILE\n--> Error occurred on line 2\n"},
    {"for_missing_semicolon", "DOUBLE i;\nFOR (i = 0, i < 3) i++;\n", "--> Error: Syntax error\n--> Error occurred on line 2\n"},
    {"for_missing_right_parenthesis", "DOUBLE i;\nFOR (i = 0; i < 3; i++ i++;\n",
     "--> Error: Missing right parenthesis\n--> Error occurred on line 2\n"},
    {"stop_missing_semicolon", "STOP\nDOUBLE x;\n", "--> Error: Missing semicolon at end of statement\n--> Error occurred on line 1\n"},
    {"parameter_as_dependent", "PARAMETERS b;\nFUNCTION b = 1;\n",
     "--> Error: A parameter may not be used as dependent variable: b\n--> Error occurred on line 2\n"},
    {"different_dependent", "PARAMETERS p;\nDOUBLE y, z;\nFUNCTION y = p;\nFUNCTION z = p;\n",
     "--> Error: A different dependent variable was used in an earlier MODEL\n--> Error occurred on line 4\n"},
    {"statement_syntax_error", "DOUBLE x;\nx = 1 ) ;\n", "--> Error: Syntax error\n--> Error occurred on line 2\n"},
};

// Holds no state of its own; it exists to hand one MessageCase to each test.
class StatementMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StatementMessages, ReportAtTheirLine) {
  const MessageCase& c = GetParam();
  // Files without a model statement get one at their end.
  std::string source = c.source;
  // A plain search for the word in capitals. A source that contains FUNCTION anywhere is run as it
  // stands, which the cases about dependent variables need.
  if (source.find("FUNCTION") == std::string::npos) source += tail;
  RunOutput out = run_analysis(source);
  std::string expected = c.message;
  // Reports go to the screen and to the listing, and both must carry the same text with its line
  // number.
  EXPECT_NE(out.screen.find(expected), std::string::npos) << out.screen;
  EXPECT_NE(out.listing.find(expected), std::string::npos) << out.listing;
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
}

// Without this name function the tests would be numbered, and a failure would not tell which
// message is meant.
INSTANTIATE_TEST_SUITE_P(Statements, StatementMessages, ::testing::ValuesIn(messages),
                         [](const auto& info) { return std::string(info.param.name); });

std::string nested_whiles(int n) {
  std::string text = "DOUBLE x;\n";
  for (int i = 0; i < n; ++i) text += "WHILE (x)\n";
  return text + "x = 1;\n" + tail;
}

// Runs both sides of the limit: 29 loops compile without an error, and one more is reported at the
// loop that is too deep.
TEST(Statements, LoopsNestTwentyNineDeep) {
  RunOutput ok = run_analysis(nested_whiles(29));
  EXPECT_EQ(ok.screen.find("--> Error"), std::string::npos) << ok.screen;
  RunOutput deep = run_analysis(nested_whiles(30));
  // The 30th WHILE is on line 31.
  EXPECT_NE(deep.screen.find("--> Error: Statements are nested too deeply\n--> Error occurred on line 31\n"),
            std::string::npos)
      << deep.screen;
}

TEST(Statements, LoopsOneAfterAnotherHaveNoLimit) {
  std::string text = "DOUBLE x;\n";
  // 100 loops are far more than the 29 that may be nested. They pass only if each loop gives its
  // level back when it ends.
  for (int i = 0; i < 100; ++i) text += "WHILE (x) x = 0;\n";
  RunOutput out = run_analysis(text + tail);
  EXPECT_EQ(out.screen.find("--> Error"), std::string::npos);
}

TEST(Statements, BlocksNestUpToTheirLimit) {
  // Blocks have a limit of their own, well above that of loops: 1000 levels must still compile.
  std::string ok = "DOUBLE x;\n" + std::string(1000, '{') + "x = 1;" + std::string(1000, '}') + "\n" + tail;
  EXPECT_EQ(run_analysis(ok).screen.find("--> Error"), std::string::npos);
  std::string deep = "DOUBLE x;\n" + std::string(50000, '{') + "x = 1;" + std::string(50000, '}') + "\n" + tail;
  RunOutput out = run_analysis(deep);
  std::string report = "--> Error: Statements are nested too deeply\n";
  std::size_t first = out.screen.find(report);
  ASSERT_NE(first, std::string::npos);
  // Leaving the 50000 levels again must not repeat the message for each of them.
  EXPECT_EQ(out.screen.find(report, first + 1), std::string::npos) << "reported once";
}

TEST(Statements, LongElseIfChainCompiles) {
  std::string text = "DOUBLE x, y;\n";
  // Each IF is the statement of the ELSE before it, so to the compiler this is a nesting 500 deep.
  // It must not count against the limit for loops.
  for (int i = 0; i < 500; ++i) text += "IF x == " + std::to_string(i) + " y = 1; ELSE\n";
  // The last ELSE of the chain still needs a statement, and this line supplies it.
  text += "y = 0;\n";
  EXPECT_EQ(run_analysis(text + tail).screen.find("--> Error"), std::string::npos);
}

TEST(Statements, NumberAtStatementStartEndsTheRun) {
  RunOutput out = run_analysis("VARIABLES y, x;\nPARAMETERS b;\nFUNCTION y = b * x;\n1 2\n3 4\nDOUBLE z;\n");
  EXPECT_NE(out.screen.find("   4: 1 2\n--> Error: Syntax error (missing DATA statement?)\n--> Error occurred on line 4\n"),
            std::string::npos)
      << out.screen;
  EXPECT_EQ(out.screen.find("   5:"), std::string::npos) << "nothing is read after it";
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
}

TEST(Statements, OptionWordsBeginNoStatement) {
  // These words have a meaning inside other statements, such as the options of PLOT. The lowercase
  // "print" checks that the case of letters makes no difference here either.
  const char* const words[] = {"TO",       "GRID",   "print",   "NOPAUSE", "DOMAIN", "NOTITLE", "VALUES",
                               "NOGRID",   "XLABEL", "YLABEL",  "NOXLABEL", "NOYLABEL", "XVAR", "YVAR",
                               "XVAR2",    "YVAR2",  "CONNECT", "CONNECT2", "NOMARK", "NOMARK2"};
  for (const char* word : words) {
    RunOutput out = run_analysis("\n" + std::string(word) + ";\n" + tail);
    EXPECT_NE(out.screen.find("--> Error: Unrecognized statement\n--> Error occurred on line 2\n"), std::string::npos)
        << word << "\n" << out.screen;
  }
}

TEST(Statements, EveryStatementWordBeginsItsStatement) {
  // Every spelling of every statement keyword, each followed by what its
  // statement needs least; whatever else such a file is reported for, the
  // statement is recognized.
  const char* const statements[] = {
      "CONSTANT c = 1;", "DOUBLE d;",       "VARIABLES v;",     "VAR v;",          "VARIABLE v;",
      "PARAMETERS q;",   "PARAMETER q;",    "IF (1) ;",         "ELSE ;",          "WHILE (0) ;",
      "DO ; WHILE (0);", "FOR (;0;) ;",     "BREAK;",           "CONTINUE;",       "STOP;",
      "FUNCTION 1;",     "MODEL 1;",        "DATA \"none\";",   "PLOT;",           "RPLOT;",
      "NPLOT;",          "SPLOT;",          "OUTPUT p;",        "POUTPUT \"par\";", "ANGLETYPE RADIANS;",
      "CONFIDENCE;",     "CONSTRAIN p 0, 1;", "CORRELATE;",     "COVARIANCE;",     "DATASKIP 0;",
      "ITERATIONS 9;",   "ITERATION 9;",    "NOECHO;",          "PRESOLUTION 150;", "SWEEP p 0, 1, 1;",
      "TITLE \"t\";",    "TOLERANCE 1e-5;", "WIDTH 6;",
  };
  for (const char* statement : statements) {
    // p is declared in front because several statements, such as SWEEP and CONSTRAIN, need a
    // parameter to refer to.
    RunOutput out = run_analysis("PARAMETERS p;\n" + std::string(statement) + "\nFUNCTION p;\n");
    EXPECT_EQ(out.screen.find("Unrecognized statement"), std::string::npos) << statement << "\n" << out.screen;
    EXPECT_NE(out.screen.find("   2: " + std::string(statement)), std::string::npos) << statement;
  }
}

TEST(Statements, AllErrorsOfAFileAreReported) {
  // 40 000 errors: counts never wrap back to zero, so nothing is computed.
  std::string text;
  // 40 000 is above 32 767, the largest value of a signed 16-bit counter. Each BREAK has a line to
  // itself, so the error with number n belongs to line n.
  for (int i = 0; i < 40000; ++i) text += "BREAK;\n";
  RunOutput out = run_analysis(text + tail);
  int n = 0;
  // Each search starts one character behind the last hit, so no report is counted twice.
  for (std::size_t at = out.screen.find("--> Error: BREAK"); at != std::string::npos;
       at = out.screen.find("--> Error: BREAK", at + 1))
    ++n;
  EXPECT_EQ(n, 40000);
  // The last report shows that line numbers also stay right beyond the 16-bit range.
  EXPECT_NE(out.screen.find("--> Error occurred on line 40000\n"), std::string::npos);
}

}  // namespace
