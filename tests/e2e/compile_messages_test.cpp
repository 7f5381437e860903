// Compile messages that help a user mend a file: the hint of an undefined
// name, the single report of a misspelt statement keyword, and the note on a
// negated base of a power, through whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "base/run_state.h"
#include "lang/symbols.h"
#include "support/analysis_runner.h"

namespace {

// The Michaelis-Menten rate of the enzyme data sets, three observations.
const char* const kDeclarations = "VARIABLES rate, conc;\nPARAMETERS Vmax = 200, Km = 0.1;\n";
const char* const kModel = "FUNCTION rate = Vmax * conc / (Km + conc);\n";
// Appended last, so that it shifts no line number that a case expects.
const char* const kData = "DATA;\n0.02 76\n0.06 97\n0.11 123\n";

std::string error_at(const std::string& message, int line) {
  return "--> Error: " + message + "\n--> Error occurred on line " + std::to_string(line) + "\n";
}

struct HintCase {
  const char* name;
  // May be a fragment: the test adds the declarations and the model where the text lacks them.
  const char* source;   // whole analysis file
  const char* message;  // the expected report
  int line;
};

// Distances counted by hand; a name of three to five characters gets a hint
// within one edit, a longer one within two, one or two characters none.
const HintCase hints[] = {
    {"keyword_letter_left_out", "VARIABLES rate, conc;\nPARAMTERS Vmax = 200, Km = 0.1;\n",
     "Undefined variable name: PARAMTERS (did you mean PARAMETERS?)", 2},
    {"keyword_letters_swapped", "VARIABLES rate, conc;\nPARAMETERS Vmax = 200, Km = 0.1;\nFUCNTION rate = Vmax;\n",
     "Undefined variable name: FUCNTION (did you mean FUNCTION?)", 3},
    {"keyword_in_lower_case", "variabls rate, conc;\n", "Undefined variable name: variabls (did you mean VARIABLES?)", 1},
    {"keyword_two_edits", "ITRATINS 50;\n", "Undefined variable name: ITRATINS (did you mean ITERATIONS?)", 3},
    {"keyword_with_a_string", "TITEL \"Puromycin\";\n", "Undefined variable name: TITEL (did you mean TITLE?)", 3},
    {"name_letter_left_out", "FUNCTION rate = Vmx * conc / (Km + conc);\n",
     "Undefined variable name: Vmx (did you mean Vmax?)", 3},
    {"name_in_another_case", "FUNCTION rate = Vmax * CONCC / (Km + conc);\n",
     "Undefined variable name: CONCC (did you mean conc?)", 3},
    {"name_two_edits", "DOUBLE halfsat;\nFUNCTION rate = Vmax * conc / (hlfsta + conc);\n",
     "Undefined variable name: hlfsta (did you mean halfsat?)", 4},
    {"first_declared_of_two_as_close", "DOUBLE theta1, theta2;\nFUNCTION rate = Vmax * conc / (theta3 + conc);\n",
     "Undefined variable name: theta3 (did you mean theta1?)", 4},
    {"keyword_before_an_equally_close_name", "DOUBLE dat2;\nFUNCTION rate = Vmax * conc / (datx + conc);\n",
     "Undefined variable name: datx (did you mean DATA?)", 4},
    {"built_in_name", "DOUBLE w;\nw = srnd;\n", "Undefined variable name: srnd (did you mean srand?)", 4},
    {"special_output_name_and_its_work_variable", "OUTPUT $OBS;\n",
     "Undefined variable name: $OBS (did you mean Obs?)", 3},
    {"far_from_everything", "FUNCTION rate = Vmax * conc / (Km + conc) + offset;\n", "Undefined variable name: offset", 3},
    {"two_edits_in_a_short_name", "FUNCTION rate = Vmax * conc / (Kmm2 + conc);\n", "Undefined variable name: Kmm2", 3},
    {"short_name", "FUNCTION rate = Vmax * conc / (K + conc);\n", "Undefined variable name: K", 3},
};

// gtest finds this through the namespace of HintCase and prints the case's name in a failure
// message instead of the bytes of the struct.
void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

class UndefinedNames : public ::testing::TestWithParam<HintCase> {};

TEST_P(UndefinedNames, GetTheHintOfTheClosestKeywordOrName) {
  const HintCase& c = GetParam();
  // The declarations come first unless the case is about them.
  std::string source = c.source;
  // The variable list marks a source with its own declarations, even where the keyword before it
  // is misspelt, as in "variabls rate, conc;". A new case that declares other variables would get
  // kDeclarations in front and its line would move down by two.
  bool declares = source.find("rate, conc") != std::string::npos;
  // The misspelt FUCNTION counts as a model too; otherwise keyword_letters_swapped would get a
  // second FUNCTION statement.
  bool models = source.find("FUNCTION") != std::string::npos || source.find("FUCNTION") != std::string::npos;
  if (!declares) source = kDeclarations + source;
  if (!models) source += kModel;
  RunOutput out = run_analysis(source + kData);
  std::string expected = error_at(c.message, c.line);
  EXPECT_NE(out.listing.find(expected), std::string::npos) << out.listing;
  EXPECT_NE(out.screen.find(expected), std::string::npos) << out.screen;
  // The hint ends the message: nothing is said after the name without one.
  EXPECT_EQ(count_of(out.listing, std::string("--> Error: ") + c.message + "\n"), 1) << out.listing;
}

// The case name becomes part of the test name, so it must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Hints, UndefinedNames, ::testing::ValuesIn(hints),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatementCase {
  const char* name;
  const char* statement;  // line 3, after the declarations
  const char* message;
  // It is 2 for "datt = Vmax + q;", where neither datt nor q is declared, and 1 where the rest of
  // the statement is skipped.
  int errors;             // the compile errors of the whole file
};

// Several statements go on with names that are declared nowhere, such as a and b after PARAMTERS.
// Compiling them would raise more reports, so a count of one shows that they were skipped.
const StatementCase statements[] = {
    {"parameters", "PARAMTERS a = 1, b = 2;", "Undefined variable name: PARAMTERS (did you mean PARAMETERS?)", 1},
    {"variables", "VARIABLS x, y;", "Undefined variable name: VARIABLS (did you mean VARIABLES?)", 1},
    {"function", "FUNCTON y = a*x;", "Undefined variable name: FUNCTON (did you mean FUNCTION?)", 1},
    {"with_a_number", "ITERATONS 50;", "Undefined variable name: ITERATONS (did you mean ITERATIONS?)", 1},
    {"with_its_semicolon", "NOECH;", "Undefined variable name: NOECH (did you mean NOECHO?)", 1},
    // Followed by "=", the name begins an expression statement, which is compiled.
    {"assigned", "datt = Vmax + q;", "Undefined variable name: datt (did you mean DATA?)", 2},
};

void PrintTo(const StatementCase& c, std::ostream* out) { *out << c.name; }

class MisspeltStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(MisspeltStatements, AreReportedOnce) {
  const StatementCase& c = GetParam();
  RunOutput out = run_analysis(std::string(kDeclarations) + c.statement + "\n" + kModel + kData);
  // The listing echoes a source line behind its number, and the report must follow that echo
  // directly.
  EXPECT_NE(out.listing.find("   3: " + std::string(c.statement) + "\n" + error_at(c.message, 3)), std::string::npos)
      << out.listing;
  EXPECT_EQ(count_of(out.listing, "--> Error: "), c.errors) << out.listing;
  EXPECT_EQ(count_of(out.screen, "--> Error: "), c.errors) << out.screen;
  // The run leaves its counters in the global runState, so this has to be read before another
  // analysis is run.
  EXPECT_EQ(runState.compileErrorCount, c.errors);
  // The statements after it are compiled as usual, and the file is not computed.
  EXPECT_NE(out.listing.find("   4: " + std::string(kModel)), std::string::npos) << out.listing;
  EXPECT_EQ(out.listing.find("Beginning computation"), std::string::npos) << out.listing;
}

INSTANTIATE_TEST_SUITE_P(Keywords, MisspeltStatements, ::testing::ValuesIn(statements),
                         [](const auto& info) { return std::string(info.param.name); });

// With a plain TEST the suite is MisspeltStatements, while the parameterized one is registered as
// Keywords/MisspeltStatements, so gtest does not see two fixture classes under one suite name.
TEST(MisspeltStatements, LeaveNoUndefinedNamesBehind) {
  const std::pair<std::string, std::string> files[] = {
      {"VARIABLS rate, conc;\nPARAMETERS Vmax = 200, Km = 0.1;\n",
       "Undefined variable name: VARIABLS (did you mean VARIABLES?)"},
      {"VARIABLES rate, conc;\nPARAMTERS Vmax = 200, Km = 0.1;\n",
       "Undefined variable name: PARAMTERS (did you mean PARAMETERS?)"},
  };
  for (const auto& [declarations, message] : files) {
    // The model and OUTPUT use the names that the misspelt statement should have declared: rate
    // and conc in the first file, Vmax and Km in the second. They must bring no reports of their
    // own.
    RunOutput out = run_analysis(declarations + kModel + "OUTPUT conc, rate, Predicted;\n" + kData);
    // This counts every error in the listing; the next check makes sure that the one found is the
    // misspelt keyword.
    EXPECT_EQ(count_of(out.listing, "--> Error: "), 1) << out.listing;
    EXPECT_EQ(count_of(out.listing, "--> Error: " + message + "\n"), 1) << out.listing;
    EXPECT_EQ(runState.compileErrorCount, 1);
  }
}

TEST(MisspeltStatements, AreReportedEachTimeAndSkippedToTheirSemicolon) {
  RunOutput out = run_analysis(std::string(kDeclarations) + "TITEL \"a; b\"\n  x y;\nTITEL \"c\";\n" + kModel + kData);
  const std::string message = "Undefined variable name: TITEL (did you mean TITLE?)";
  // The report comes as the string after the name is read, before line 4.
  EXPECT_NE(out.listing.find("   3: TITEL \"a; b\"\n" + error_at(message, 3) + "   4:   x y;\n"), std::string::npos)
      << out.listing;
  EXPECT_NE(out.listing.find("   5: TITEL \"c\";\n" + error_at(message, 5)), std::string::npos) << out.listing;
  EXPECT_EQ(count_of(out.listing, "--> Error: "), 2) << out.listing;
  EXPECT_EQ(runState.compileErrorCount, 2);
}

// The text speaks of x whatever the base is called in the source, so one constant serves to count
// the notes of any expression.
const char* const kNote = "--> Note: -x^2 is (-x)^2 here; write -(x^2) for the negative of the square\n";

std::string note_at(int line) { return kNote + std::string("--> Note refers to line ") + std::to_string(line) + "\n"; }

// The model of y = x^2 written with a negated base, fitted to exact squares:
// as (-x)^2 the estimate is 1, as -(x^2) it would be -1.
const char* const kSquares =
    "VARIABLES y, x;\n"
    "PARAMETERS a = 3, m = 0;\n"
    "FUNCTION y = a * -(x - m)^2;\n"
    "DOUBLE w = 3, v;\n"
    "v = -w^2;\n"
    "DATA;\n"
    "1 1\n4 2\n9 3\n16 4\n";

TEST(NegatedBase, IsNotedAtItsLineOnTheScreenAndInTheListing) {
  RunOutput out = run_qarto_exe({"squares.qvf"}, {{"squares.qvf", kSquares}}, "squares.lst");
  EXPECT_EQ(out.exitCode, 0) << out.screen;
  // The note must come after the echo of its own line and before the echo of the next.
  const std::string third = "   3: FUNCTION y = a * -(x - m)^2;\n" + note_at(3);
  const std::string fifth = "   5: v = -w^2;\n" + note_at(5);
  for (const std::string* text : {&out.screen, &out.listing}) {
    EXPECT_NE(text->find(third + "   4: DOUBLE w = 3, v;\n" + fifth), std::string::npos) << *text;
    EXPECT_EQ(count_of(*text, kNote), 2) << *text;
    // A note is no error: the file is still computed and the exit status stays 0.
    EXPECT_EQ(text->find("--> Error"), std::string::npos) << *text;
  }
}

TEST(NegatedBase, IsTheSquareOfTheNegatedValue) {
  RunOutput out = run_analysis(kSquares);
  // Without a computation the parameters would still hold their starting values, a = 3 and m = 0,
  // and the estimates below would mean nothing.
  ASSERT_NE(out.listing.find("Beginning computation"), std::string::npos) << out.listing;
  EXPECT_EQ(runState.compileErrorCount, 0);
  ASSERT_EQ(symbolTable.parameterCount, 2);
  // With a = 1 and m = 0 the model gives (-2)^2 = 4 at x = 2, as in the data, so the fit can reach
  // a zero sum of squares.
  EXPECT_NEAR(symbolTable.parameters[0]->value, 1.0, 1e-6) << out.listing;
  EXPECT_NEAR(symbolTable.parameters[1]->value, 0.0, 1e-6) << out.listing;
  // -w^2 with w = 3 is (-3)^2.
  EXPECT_EQ(find_symbol("v")->value, 9.0);
}

struct NoteCase {
  const char* expression;
  double value;  // with k = 3, counted by hand
  int notes;
};

// The rows with a note have a negated base, be it a name, a bracket or a number. In the others the
// minus applies to a bracketed power, an exponent or a product, or is absent.
const NoteCase notes[] = {
    {"-k^2", 9, 1},
    {"-(k - 1)^2", 4, 1},
    {"-2^2", 4, 1},
    {"-k^2 + -k^3", 9 - 27, 1},     // one note for the line
    {"2 * -k^2", 18, 1},
    {"2^-k^2", 512, 1},             // 2^((-3)^2)
    {"-k^-1", -1.0 / 3, 1},         // (-3)^(-1)
    {"-(k^2)", -9, 0},
    {"2^-k", 0.125, 0},
    {"-k * k", -9, 0},
    {"k^2", 9, 0},
};

TEST(NegatedBase, IsNotedOncePerLineAndOnlyWhereItIsTheBase) {
  for (const NoteCase& c : notes) {
    RunOutput out = run_analysis(std::string("PARAMETERS a = 1;\nDOUBLE k = 3, v;\nv = ") + c.expression +
                                 ";\nFUNCTION (a - 3) ^ 2;\n");
    EXPECT_EQ(count_of(out.listing, kNote), c.notes) << c.expression << "\n" << out.listing;
    if (c.notes > 0) {
      EXPECT_NE(out.listing.find(note_at(3)), std::string::npos) << c.expression;
    }
    ASSERT_EQ(runState.compileErrorCount, 0) << out.listing;
    // The tolerance is relative, a few units in the last place, so that -1/3 and 512 are held to
    // the same precision. It would be zero for an expected value of 0.
    EXPECT_NEAR(find_symbol("v")->value, c.value, 1e-15 * std::fabs(c.value)) << c.expression;
  }
}

// One statement spread over two lines gets two notes: they are limited to one per line, not one
// per statement.
TEST(NegatedBase, OnTwoLinesIsNotedAtEach) {
  RunOutput out = run_analysis("PARAMETERS a = 1;\nDOUBLE k = 3, v;\nv = -k^2\n  + -k^2;\nFUNCTION (a - 3) ^ 2;\n");
  EXPECT_NE(out.listing.find("   3: v = -k^2\n" + note_at(3) + "   4:   + -k^2;\n" + note_at(4)), std::string::npos)
      << out.listing;
}

}  // namespace
