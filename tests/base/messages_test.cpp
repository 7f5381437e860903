// The output channels and the echo of source lines.
#include <gtest/gtest.h>

#include "base/messages.h"

#include "base/run_state.h"
#include "platform/console.h"
#include "support/analysis_runner.h"

namespace {

// A tab gives at least one space: seven characters need a single space to reach column eight,
// while eight characters already stand on a stop and get eight more.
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

// Screen text of the calls in `write`, with no listing open.
template <typename Write>
std::string screen_of(Write write) {
  // Each call starts from a fresh state, and the state is not reset afterwards, so a test can read
  // the counters that its last call left behind.
  reset_run_state();
  std::string screen;
  set_screen_capture(&screen);
  write();
  // The capture holds the address of a local string, so it is detached before that string goes
  // away.
  set_screen_capture(nullptr);
  return screen;
}

TEST(Messages, CompileReportsNameTheirLineUnlessThereIsNone) {
  EXPECT_EQ(screen_of([] { compile_error(17, "Syntax error"); }),
            "--> Error: Syntax error\n--> Error occurred on line 17\n");
  EXPECT_EQ(runState.compileErrorCount, 1);
  EXPECT_EQ(screen_of([] { compile_error(NO_LINE, "You must use some parameters."); }),
            "--> Error: You must use some parameters.\n");
  // Still 1 rather than 2, because screen_of resets the count before the second error.
  EXPECT_EQ(runState.compileErrorCount, 1);
  EXPECT_EQ(screen_of([] { compile_warning(123456, "Function uses computed variables."); }),
            "--> Warning: Function uses computed variables.\n--> Problem occurred on line 123456\n");
  EXPECT_EQ(runState.compileErrorCount, 0) << "a warning counts nothing";
  EXPECT_EQ(screen_of([] { compile_warning(NO_LINE, "w"); }), "--> Warning: w\n");
  reset_run_state();
}

// Tab stops count from the start of the source text, not of the printed line: after the
// six-character prefix "   3: ", the a is followed by seven spaces, which puts b at offset 8 of
// the text.
TEST(Messages, EchoedLinesHaveTheirNumberInFourPlacesAndTabsExpanded) {
  struct Case {
    std::int32_t number;
    const char* text;
    const char* echoed;
  } cases[] = {
      {3, "a\tb", "   3: a       b\n"},
      {42, "", "  42: \n"},
      {12345, "\tx", "12345:         x\n"},  // a wider number pushes the text right
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_of([&] { echo_line(c.number, c.text); }), c.echoed) << c.number;
  }
  reset_run_state();
}

TEST(Messages, EchoNumbersLinesInFourPlaces) {
  RunOutput out = run_analysis("\tPARAMETERS p;\nFUNCTION p;\n");
  // Searching backwards from position 0 can match only there, so this checks how the listing
  // starts and leaves the rest open.
  EXPECT_EQ(out.listing.rfind("   1:         PARAMETERS p;\n   2: FUNCTION p;\n\nBeginning computation...\n", 0), 0u)
      << out.listing;
  // The first 100 characters reach past the 72 checked above, into the text after the computation
  // begins.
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
  // The closing note reaches the screen whatever the echo setting.
  EXPECT_EQ(noecho.screen, "QARTO analysis listing has been written to test.lst\n");
  EXPECT_EQ(noecho.listing.rfind("   1: // NOECHO from here\n   2: PARAMETERS p;\n   3: FUNCTION p;\n\nBeginning", 0), 0u);
  RunOutput quiet = run_analysis("// ZOBRIK\nPARAMETERS p;\nFUNCTION p;\n");
  EXPECT_EQ(quiet.screen, "QARTO analysis listing has been written to test.lst\n");
  EXPECT_EQ(quiet.listing.rfind("   1: PARAMETERS p;\n   2: FUNCTION p;\n\nBeginning", 0), 0u);
}

TEST(Messages, TrailingNewlineInAMessageAddsAnEmptyLine) {
  // 9000 exceeds the limit of 8000, which brings up a message with a newline of its own ahead of
  // the one that ends the report line.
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
