// The output channels and the echo of source lines.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "support/analysis_runner.h"

namespace {

TEST(Messages, TabsExpandToColumnsOfEight) {
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"\tx = 1;", "        x = 1;"},
      {"abcdefg\tx", "abcdefg x"},
      {"abcdefgh\tx", "abcdefgh        x"},
      {"a\t\tb", "a               b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_tabs(c.text), c.expanded) << c.text;
}

TEST(Messages, EchoNumbersLinesInFourPlaces) {
  RunOutput out = run_analysis("\tPARAMETERS p;\nFUNCTION p;\n");
  EXPECT_EQ(out.listing.rfind("   1:         PARAMETERS p;\n   2: FUNCTION p;\n\nBeginning computation...\n", 0), 0u)
      << out.listing;
  EXPECT_EQ(out.screen.substr(0, 100), out.listing.substr(0, 100));
}

TEST(Messages, NoechoKeepsReportsOnTheScreenAndEverythingInTheListing) {
  RunOutput out = run_analysis("PARAMETERS p;\nNOECHO;\nx = 1;\nFUNCTION p;\n");
  EXPECT_EQ(out.screen, "   1: PARAMETERS p;\n   2: NOECHO;\n--> Error: Undefined variable name: x\n"
                        "--> Error occurred on line 3\n");
  EXPECT_EQ(out.listing, "   1: PARAMETERS p;\n   2: NOECHO;\n   3: x = 1;\n--> Error: Undefined variable name: x\n"
                         "--> Error occurred on line 3\n   4: FUNCTION p;\n");
}

TEST(Messages, QuietDirectivesSwitchTheEchoOff) {
  RunOutput noecho = run_analysis("// NOECHO from here\nPARAMETERS p;\nFUNCTION p;\n");
  EXPECT_EQ(noecho.screen, "");
  EXPECT_EQ(noecho.listing.rfind("   1: // NOECHO from here\n   2: PARAMETERS p;\n   3: FUNCTION p;\n\nBeginning", 0), 0u);
  RunOutput quiet = run_analysis("// ZOBRIK\nPARAMETERS p;\nFUNCTION p;\n");
  EXPECT_EQ(quiet.screen, "");
  EXPECT_EQ(quiet.listing.rfind("   1: PARAMETERS p;\n   2: FUNCTION p;\n\nBeginning", 0), 0u);
}

TEST(Messages, TrailingNewlineInAMessageAddsAnEmptyLine) {
  RunOutput out = run_analysis("PARAMETERS p;\nDOUBLE m[9000];\nFUNCTION p;\n");
  EXPECT_NE(out.screen.find("--> Error: The maximum allowable array size is 8000\n\n--> Error occurred on line 2\n"),
            std::string::npos)
      << out.screen;
}

TEST(Messages, WarningsDoNotStopTheRun) {
  RunOutput out = run_analysis("PARAMETERS p, q;\nFUNCTION p;\n");
  EXPECT_NE(out.screen.find("--> Warning: Parameter q is never used and is being eliminated.\n"), std::string::npos);
  EXPECT_EQ(out.screen.find("--> Error"), std::string::npos);
}

}  // namespace
