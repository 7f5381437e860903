// Code shapes of the executable statements, read back through the code dump.
#include <gtest/gtest.h>

#include "base/run_state.h"
#include "support/analysis_runner.h"
#include "support/code_dump.h"

namespace {

struct ShapeCase {
  const char* name;
  const char* statement;  // on line 2, after "DOUBLE a, b, c, i;" on line 1
  const char* code;       // dump of the whole program; the model is on line 4
};

// Line 3 declares the parameter and line 4 is the model "FUNCTION p;".
const ShapeCase shapes[] = {
    {"if_else", "IF c a = 1; ELSE b = 2;",
     "0 LINE 2\n1 JZ c ->5\n2 LINE 2\n3 EXPR (= a 1)\n4 JUMP ->7\n5 LINE 2\n6 EXPR (= b 2)\n"
     "7 LINE 4\n8 MODEL - p\n9 STOP\n"},
    {"if_without_else", "IF (c) a = 1;", "0 LINE 2\n1 JZ c ->4\n2 LINE 2\n3 EXPR (= a 1)\n4 LINE 4\n5 MODEL - p\n6 STOP\n"},
    {"while", "WHILE (c) a = 1;",
     "0 LINE 2\n1 JZ c ->5\n2 LINE 2\n3 EXPR (= a 1)\n4 JUMP ->0\n5 LINE 4\n6 MODEL - p\n7 STOP\n"},
    {"do_while", "DO a = 1; WHILE (c)",
     "0 LINE 2\n1 LINE 2\n2 EXPR (= a 1)\n3 LINE 2\n4 JZ c ->6\n5 JUMP ->0\n6 LINE 4\n7 MODEL - p\n8 STOP\n"},
    {"for", "FOR (i = 0; i < 3; i++) a = 1;",
     "0 LINE 2\n1 EXPR (= i 0)\n2 LINE 2\n3 JZ (< i 3) ->9\n4 LINE 2\n5 EXPR (= a 1)\n6 LINE 2\n"
     "7 EXPR (post++ i)\n8 JUMP ->2\n9 LINE 4\n10 MODEL - p\n11 STOP\n"},
    {"for_empty_condition_is_one", "FOR (;;) BREAK;",
     "0 LINE 2\n1 EXPR end\n2 LINE 2\n3 JZ 1 ->8\n4 JUMP ->8\n5 LINE 2\n6 EXPR end\n7 JUMP ->2\n8 LINE 4\n"
     "9 MODEL - p\n10 STOP\n"},
    // BREAK leaves the loop; CONTINUE goes to the step of FOR.
    {"for_break_continue", "FOR (i = 0; i < 3; i++) { IF c CONTINUE; BREAK; }",
     "0 LINE 2\n1 EXPR (= i 0)\n2 LINE 2\n3 JZ (< i 3) ->11\n4 LINE 2\n5 JZ c ->7\n6 JUMP ->8\n7 JUMP ->11\n"
     "8 LINE 2\n9 EXPR (post++ i)\n10 JUMP ->2\n11 LINE 4\n12 MODEL - p\n13 STOP\n"},
    {"while_continue_goes_to_the_jump_back", "WHILE (c) { CONTINUE; }",
     "0 LINE 2\n1 JZ c ->4\n2 JUMP ->3\n3 JUMP ->0\n4 LINE 4\n5 MODEL - p\n6 STOP\n"},
    {"do_continue_goes_to_the_condition", "DO { BREAK; CONTINUE; } WHILE (c)",
     "0 LINE 2\n1 JUMP ->6\n2 JUMP ->3\n3 LINE 2\n4 JZ c ->6\n5 JUMP ->0\n6 LINE 4\n7 MODEL - p\n8 STOP\n"},
    {"nested_loops_break_the_inner_one", "WHILE (c) WHILE (a) BREAK;",
     "0 LINE 2\n1 JZ c ->7\n2 LINE 2\n3 JZ a ->6\n4 JUMP ->6\n5 JUMP ->2\n6 JUMP ->0\n7 LINE 4\n8 MODEL - p\n9 STOP\n"},
    {"else_if_chain", "IF c a = 1; ELSE IF b a = 2; ELSE a = 3;",
     "0 LINE 2\n1 JZ c ->5\n2 LINE 2\n3 EXPR (= a 1)\n4 JUMP ->12\n5 LINE 2\n6 JZ b ->10\n7 LINE 2\n"
     "8 EXPR (= a 2)\n9 JUMP ->12\n10 LINE 2\n11 EXPR (= a 3)\n12 LINE 4\n13 MODEL - p\n14 STOP\n"},
    {"stop", "STOP;", "0 LINE 2\n1 STOP\n2 LINE 4\n3 MODEL - p\n4 STOP\n"},
    {"block_has_no_code_of_its_own", "{ a = 1; { b = 2; } }",
     "0 LINE 2\n1 EXPR (= a 1)\n2 LINE 2\n3 EXPR (= b 2)\n4 LINE 4\n5 MODEL - p\n6 STOP\n"},
};

class StatementShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(StatementShape, CompilesToItsCode) {
  const ShapeCase& c = GetParam();
  std::string source = std::string("DOUBLE a, b, c, i;\n") + c.statement + "\nPARAMETERS p;\nFUNCTION p;\n";
  RunOutput out = run_analysis(source);
  ASSERT_NE(runState.program, nullptr) << out.screen;
  EXPECT_EQ(dump_code(), c.code);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StatementShape, ::testing::ValuesIn(shapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatementCode, GoesOnInASecondBlockThroughTheLastSlot) {
  // Each assignment is a LINE and an EXPR; 99 instructions fill a block,
  // and its 100th slot jumps to the first slot of the next block.
  std::string source = "DOUBLE x;\n";
  for (int i = 0; i < 60; ++i) source += "x = " + std::to_string(i) + ";\n";
  source += "PARAMETERS p;\nFUNCTION p;\n";
  run_analysis(source);
  std::string code = dump_code();
  EXPECT_NE(code.find("97 EXPR (= x 48)\n98 LINE 51\n99 JUMP ->100\n100 EXPR (= x 49)\n"), std::string::npos)
      << code;
  EXPECT_NE(code.find("121 LINE 63\n122 MODEL - p\n123 STOP\n"), std::string::npos) << code;
}

TEST(StatementCode, ModelStatementNamesItsDependentVariable) {
  RunOutput out = run_analysis("VARIABLES y, x;\nPARAMETERS b;\nMODEL y = b * x;\nDATA;\n1 1\n2 2\n");
  ASSERT_EQ(out.screen.find("--> Error"), std::string::npos) << out.screen;
  EXPECT_EQ(dump_code(), "0 LINE 3\n1 MODEL y (* b x)\n2 STOP\n");
}

}  // namespace
