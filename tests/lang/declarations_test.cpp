// Declarations: what VARIABLES, PARAMETERS, DOUBLE and CONSTANT put in the
// symbol table, and their messages.
#include <gtest/gtest.h>

#include <cmath>

#include "lang/symbols.h"
#include "support/analysis_runner.h"
#include "support/case_names.h"

namespace {

// Compiles small programs with run_analysis, then checks two results: the messages on the captured
// screen and the symbols left in the global symbolTable. The table describes the latest run, so
// its contents have to be read before the next program is compiled. Sources that end with this
// model need a parameter p, which they declare themselves. The newline in front of FUNCTION keeps
// the declaration under test alone on its line, so the line number in a message points at the
// declaration.
const char* const model = "\nFUNCTION p;\n";

Symbol* symbol(const char* name) { return find_symbol(name); }

// Looks at the screen text only, so a run that stops without printing an error mark also passes;
// the tests therefore go on to check symbols or counts.
bool clean(const RunOutput& out) { return out.screen.find("--> Error") == std::string::npos; }

TEST(Declarations, ParameterValuesAndOptionalCommas) {
  // A parameter without a value starts at 1, which is why a, c, d and f expect 1. Commas may be
  // left out between parameters, so "d e = -1.5 f" declares three, and the value ends where the
  // next name begins.
  RunOutput out = run_analysis("PARAMETERS a, b = 2, c;\nPARAMETERS d e = -1.5 f;\nFUNCTION a+b+c+d+e+f;\n");
  ASSERT_TRUE(clean(out)) << out.screen;
  const double expected[] = {1, 2, 1, 1, -1.5, 1};
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  // This has to be fatal, because the loop below reads six entries of the table.
  ASSERT_EQ(symbolTable.parameterCount, 6);
  for (int i = 0; i < 6; ++i) {
    Symbol* s = symbolTable.parameters[i];
    EXPECT_EQ(s->name, names[i]);
    EXPECT_EQ(s->index, i);
    EXPECT_EQ(s->initialValue, expected[i]);
    // These are the bounds of a parameter that no CONSTRAIN statement has narrowed.
    EXPECT_EQ(s->lower, -1e50);
    EXPECT_EQ(s->upper, 1e50);
    EXPECT_EQ(s->kind, SK_PARAMETER);
  }
}

// Predicted, Residual and Obs take indexes 0 to 2 of the work table, so the first DOUBLE of a
// program gets index 3 and the count becomes 4.
TEST(Declarations, BuiltInWorkVariablesComeFirst) {
  RunOutput out = run_analysis("PARAMETERS p;\nDOUBLE w;" + std::string(model));
  ASSERT_TRUE(clean(out)) << out.screen;
  ASSERT_EQ(symbolTable.workCount, 4);
  EXPECT_EQ(symbolTable.work[0]->name, "Predicted");
  EXPECT_EQ(symbolTable.work[1]->name, "Residual");
  EXPECT_EQ(symbolTable.work[2]->name, "Obs");
  EXPECT_EQ(symbolTable.work[3]->name, "w");
  EXPECT_EQ(symbolTable.work[3]->index, 3);
  // SRAND can be found by name and has a value, yet it takes no place in the work table: the count
  // above is still 4.
  Symbol* srand = symbol("SRAND");
  ASSERT_NE(srand, nullptr);
  EXPECT_EQ(srand->kind, SK_UNDECLARED);
  EXPECT_EQ(srand->value, 1.0);
}

TEST(Declarations, ArraysAndInitializers) {
  // A list shorter than its array leaves zeros behind it: {1, 2} in v[3] gives 1, 2, 0. A bare
  // number sets the first element only, as in u[4] = 9, and a scalar accepts a list of one. The
  // initializer of t is folded to 8 while compiling.
  RunOutput out = run_analysis(
      "PARAMETERS p;\nDOUBLE v[3] = {1, 2}, m[2, 3] = {1, 2, 3, 4, 5, 6}, s = {7}, t = 2 * 4, u[4] = 9;\n"
      "CONSTANT k = 3, ka[2] = {5, 6};" +
      std::string(model));
  ASSERT_TRUE(clean(out)) << out.screen;
  EXPECT_EQ(symbol("v")->elements, (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(symbol("m")->dims, 2);
  EXPECT_EQ(symbol("m")->dim1, 2);
  EXPECT_EQ(symbol("m")->dim2, 3);
  EXPECT_EQ(symbol("m")->elements, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(symbol("s")->value, 7);
  EXPECT_EQ(symbol("t")->initialValue, 8);
  EXPECT_EQ(symbol("u")->elements, (std::vector<double>{9, 0, 0, 0}));
  EXPECT_EQ(symbol("k")->kind, SK_CONSTANT);
  EXPECT_EQ(symbol("k")->initialValue, 3);
  EXPECT_EQ(symbol("ka")->elements, (std::vector<double>{5, 6}));
}

TEST(Declarations, ArrayExtentsAreCheckedBeforeTruncation) {
  struct Case {
    const char* declaration;
    const char* message;  // null: accepted
    // The extents expected even after an error, since the symbol is still declared with a usable
    // size. For [100,100] the first extent is kept and the second is cut to 8000 / 100 = 80;
    // extents of 0 or -5 become 1. A dim2 of 0 means one dimension. The 1e12 row would not fit an
    // int, so the limit has to be applied to the number as written. In [3, 2666.5] the product
    // 7999.5 is within the limit, and 2666 is stored.
    int dim1, dim2;
  } cases[] = {
      {"DOUBLE m[100,100];", "The maximum allowable array size is 8000\n", 100, 80},
      {"DOUBLE m[1e12];", "The maximum allowable array size is 8000\n", 8000, 0},
      {"DOUBLE m[8000];", nullptr, 8000, 0},
      {"DOUBLE m[3, 2666.5];", nullptr, 3, 2666},
      {"DOUBLE m[0];", "Invalid array size", 1, 0},
      {"DOUBLE m[-5];", "Invalid array size", 1, 0},
      {"DOUBLE m[2.9];", nullptr, 2, 0},
  };
  for (const Case& c : cases) {
    RunOutput out = run_analysis(std::string("PARAMETERS p;\n") + c.declaration + model);
    if (c.message == nullptr) {
      EXPECT_TRUE(clean(out)) << c.declaration << "\n" << out.screen;
    } else {
      // The array size message brings its own newline, so together with the one added here a blank
      // line stands before the line number.
      EXPECT_NE(out.screen.find(std::string("--> Error: ") + c.message + "\n--> Error occurred on line 2\n"),
                std::string::npos)
          << c.declaration << "\n" << out.screen;
    }
    Symbol* m = symbol("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dim1, c.dim1) << c.declaration;
    EXPECT_EQ(m->dim2, c.dim2) << c.declaration;
    // A one-dimensional array has dim2 = 0, which must count as 1 here or the expected size would
    // be 0.
    EXPECT_EQ(m->elements.size(), static_cast<std::size_t>(c.dim1) * (c.dim2 > 0 ? c.dim2 : 1));
  }
}

struct MessageCase {
  const char* source;
  const char* message;
  int line;
};

// Names are compared without regard to case, but the message repeats the second spelling, as in
// "x, X". Commas are optional for PARAMETERS only: "a b" is a syntax error after DOUBLE and
// VARIABLES. A minus sign is refused inside braces, although a plain initial value may be
// negative. Naming p or calling RANDOM() parses, but fails the later demand for a constant.
const MessageCase messages[] = {
    {"VARIABLES x, X;", "Variable defined more than once: X", 2},
    {"DOUBLE srand = 7;", "Variable defined more than once: srand", 2},
    {"DOUBLE p;", "Variable defined more than once: p", 2},
    {"PARAMETERS p;", "Parameter defined more than once: p", 2},
    {"CONSTANT k;", "CONSTANT variable must have initialization value", 2},
    {"DOUBLE v[2] = {1, 2, 3, 4};", "Too many initial values specified", 2},
    {"DOUBLE v[2] = {1, -2};", "Right brace missing or misplaced", 2},
    {"DOUBLE v[2 = 1;", "Right bracket missing", 2},
    {"DOUBLE 3;", "Syntax error", 2},
    {"DOUBLE a b;", "Syntax error", 2},
    {"VARIABLES ;", "Syntax error", 2},
    {"VARIABLES a b;", "Syntax error", 2},
    {"PARAMETERS q = 1 + ;", "Syntax error", 2},
    {"PARAMETERS q = p;", "Only a constant expression may be specified.", 2},
    {"DOUBLE d = RANDOM();", "Only a constant expression may be specified.", 2},
};

class DeclarationMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DeclarationMessages, ReportAtTheirLine) {
  RunOutput out = run_analysis(std::string("PARAMETERS p;\n") + GetParam().source + model);
  // Message and line number are joined in one search string, so a right message followed by a
  // wrong line fails.
  std::string expected = std::string("--> Error: ") + GetParam().message +
                         "\n--> Error occurred on line " + std::to_string(GetParam().line) + "\n";
  EXPECT_NE(out.screen.find(expected), std::string::npos) << out.screen;
}

// The test names come from the source text, and gtest refuses duplicate names, so two rows should
// not share a source.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationMessages, ::testing::ValuesIn(messages),
                         [](const auto& info) { return case_name(info.param.source); });

TEST(Declarations, TooManyInitialValuesIsReportedOnce) {
  RunOutput out = run_analysis("PARAMETERS p;\nDOUBLE v[2] = {1, 2, 3, 4};" + std::string(model));
  std::size_t first = out.screen.find("Too many initial values specified");
  ASSERT_NE(first, std::string::npos);
  // The search resumes just past the first hit. Two values are surplus here, 3 and 4, but one
  // message is expected.
  EXPECT_EQ(out.screen.find("Too many initial values specified", first + 1), std::string::npos);
  EXPECT_EQ(symbol("v")->elements, (std::vector<double>{1, 2}));
}

TEST(Declarations, TableLimits) {
  std::string params = "PARAMETERS";
  // Makes p0 to p25, one more than fits; the last is refused and the count stays at 25.
  for (int i = 0; i < 26; ++i) params += " p" + std::to_string(i);
  RunOutput out = run_analysis(params + ";\nFUNCTION p0;\n");
  EXPECT_NE(out.screen.find("--> Error: QARTO can only handle 25 parameters.\n--> Error occurred on line 1\n"),
            std::string::npos);
  EXPECT_EQ(symbolTable.parameterCount, 25);

  std::string work = "PARAMETERS p;\nDOUBLE";
  // 27 names and the three built-in variables fill the table to exactly 30, so w27 in the next run
  // is the first to be refused.
  for (int i = 0; i < 27; ++i) work += std::string(i ? "," : "") + " w" + std::to_string(i);
  EXPECT_TRUE(clean(run_analysis(work + ";" + model)));
  EXPECT_EQ(symbolTable.workCount, 30);
  RunOutput full = run_analysis(work + ", w27;" + model);
  EXPECT_NE(full.screen.find("--> Error: QARTO can only handle 30 work variables\n"), std::string::npos);

  std::string vars = "VARIABLES";
  for (int i = 0; i < 26; ++i) vars += std::string(i ? "," : "") + " x" + std::to_string(i);
  RunOutput many = run_analysis(vars + ";\nPARAMETERS p;\nFUNCTION x0 = p;\nDATA;\n");
  // The wording differs from table to table ("can only handle" here, "can handle only" there), so
  // the texts cannot be built from one pattern.
  EXPECT_NE(many.screen.find("--> Error: QARTO can handle only 25 input variables\n"), std::string::npos);
}

TEST(Declarations, VariablesAfterTheDataStatementAreRefused) {
  RunOutput out = run_analysis("VARIABLES y, x;\nPARAMETERS b;\nFUNCTION y = b * x;\nDATA \"d.dat\";\nPARAMETERS c;\n",
                               {{"d.dat", "1 2\n3 4\n"}});
  EXPECT_NE(out.screen.find("--> Error: Variables and parameters must be declared before the DATA statement\n"
                            "--> Error occurred on line 5\n"),
            std::string::npos)
      << out.screen;
}

}  // namespace
