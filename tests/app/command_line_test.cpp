// command_line_test.cpp - the arguments and options of the qarto command,
// read in-process and answered by the executable.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

// Checks the command line at two levels. A table of argument lists goes straight through
// parse_command_line, and the fields that matter for the resulting action are compared. The later
// tests start the executable through run_qarto_exe and judge its exit code, its screen text and
// the files it leaves. The expected usage line is one shared constant, so help and refusals must
// show the same wording.
struct ParseCase {
  std::vector<std::string> arguments;
  CommandAction action;
  const char* analysis;  // for Run
  const char* listing;   // for Run: null when none is given
  const char* refusal;   // for Refuse
};

TEST(CommandLine, ReadsFilesAndOptions) {
  const ParseCase cases[] = {
      {{"fit"}, CommandAction::Run, "fit", nullptr, nullptr},
      {{"fit", "out"}, CommandAction::Run, "fit", "out", nullptr},
      {{"--", "-odd-name"}, CommandAction::Run, "-odd-name", nullptr, nullptr},
      {{"fit", "--", "-out"}, CommandAction::Run, "fit", "-out", nullptr},
      // After "--" even "--" and "--help" are file names.
      {{"--", "--", "--help"}, CommandAction::Run, "--", "--help", nullptr},
      {{"-h"}, CommandAction::Help, nullptr, nullptr, nullptr},
      {{"--help"}, CommandAction::Help, nullptr, nullptr, nullptr},
      {{"fit", "--help"}, CommandAction::Help, nullptr, nullptr, nullptr},
      {{"--version"}, CommandAction::Version, nullptr, nullptr, nullptr},
      {{"fit", "out", "--version"}, CommandAction::Version, nullptr, nullptr, nullptr},
      // What comes first is answered first.
      {{"-x", "--help"}, CommandAction::Refuse, nullptr, nullptr, "Unknown option: -x"},
      {{"--help", "-x"}, CommandAction::Help, nullptr, nullptr, nullptr},
      {{}, CommandAction::Refuse, nullptr, nullptr, "You must specify an analysis file name as the first argument."},
      {{"--"}, CommandAction::Refuse, nullptr, nullptr, "You must specify an analysis file name as the first argument."},
      {{"-"}, CommandAction::Refuse, nullptr, nullptr, "Unknown option: -"},
      {{"--help=all"}, CommandAction::Refuse, nullptr, nullptr, "Unknown option: --help=all"},
      {{"-V"}, CommandAction::Refuse, nullptr, nullptr, "Unknown option: -V"},
      {{"fit", "-x"}, CommandAction::Refuse, nullptr, nullptr, "Unknown option: -x"},
      {{"a", "b", "c"}, CommandAction::Refuse, nullptr, nullptr, "Too many arguments: c"},
      {{"a", "b", "--", "c"}, CommandAction::Refuse, nullptr, nullptr, "Too many arguments: c"},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    // The brackets make argument borders visible in a failure trace: {"fit", "-x"} shows as
    // [fit][-x], and an empty list shows as nothing.
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    const CommandLine command = parse_command_line(c.arguments);
    // A wrong action ends the test here, because the checks below choose their fields by the
    // expected action.
    ASSERT_EQ(command.action, c.action);
    if (c.action == CommandAction::Run) {
      EXPECT_EQ(command.analysisName, c.analysis);
      EXPECT_EQ(command.listingGiven, c.listing != nullptr);
      // A null listing only demands that listingGiven is false. Comparing a std::string with a
      // null pointer would be undefined, so the name is compared only when there is one.
      if (c.listing != nullptr) {
        EXPECT_EQ(command.listingName, c.listing);
      }
    }
    if (c.action == CommandAction::Refuse) {
      // rfind with position 0 can match only at the start, so this is a prefix test: the refusal
      // may continue after the expected words, as the hint after "Unknown option: -x" does.
      EXPECT_EQ(command.refusal.rfind(c.refusal, 0), 0u) << command.refusal;
    }
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line breaks, and a final break adds no empty line: "a\n\nb\n" gives "a", ""
  // and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Kept without a line break, so it can be compared with a split line as well as with whole screen
// text.
const std::string usage = "Usage: qarto [options] [--] analysis-file [listing-file]";

TEST(CommandLine, HelpNamesEveryArgumentAndOptionAndTheManual) {
  for (const char* option : {"--help", "-h"}) {
    const RunOutput out = run_qarto_exe({option}, {});
    EXPECT_EQ(out.exitCode, 0) << option;
    const std::vector<std::string> lines = lines_of(out.screen);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], usage);
    // One line for each, the name first.
    for (const char* entry : {"analysis-file ", "listing-file ", "-h, --help ", "--version ", "-- "}) {
      int count = 0;
      // Each comparison adds 0 or 1. The two blanks of indentation and the blank that ends every
      // entry keep "-- " from matching the line of "--version ".
      for (const std::string& line : lines) count += line.rfind(std::string("  ") + entry, 0) == 0;
      EXPECT_EQ(count, 1) << entry;
    }
    EXPECT_NE(out.screen.find("man qarto"), std::string::npos);
    EXPECT_NE(out.screen.find("/share/doc/qarto/manual.md"), std::string::npos);
    EXPECT_EQ(read_file(out.directory + "/stderr.out"), "");
  }
}

// The version is the project's, as its build file states it.
TEST(CommandLine, VersionIsTheProjectVersion) {
  // The build file is looked for beside the examples directory, one level above QARTO_EXAMPLES.
  const fs::path buildFile = fs::path(QARTO_EXAMPLES).parent_path() / "CMakeLists.txt";
  const std::string text = read_file(buildFile.string());
  const std::string project = "project(qarto VERSION ";
  const std::size_t at = text.find(project);
  ASSERT_NE(at, std::string::npos);
  const std::size_t from = at + project.size();
  // The version runs to the first character that is neither digit nor dot: "1.2 LANGUAGES" gives
  // "1.2". If the text ended with the version, the oversized length would be cut to what remains.
  const std::string version = text.substr(from, text.find_first_not_of("0123456789.", from) - from);
  ASSERT_FALSE(version.empty());
  const RunOutput out = run_qarto_exe({"--version"}, {});
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(out.screen, "qarto " + version + " (listing layout 3.4)\n");
}

TEST(CommandLine, RefusalsShowTheUsageLine) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "--> Error: You must specify an analysis file name as the first argument."},
      {{"-x"}, "--> Error: Unknown option: -x (a file name that begins with '-' goes after --)"},
      {{"fit", "out", "extra"}, "--> Error: Too many arguments: extra"},
  };
  for (const Case& c : cases) {
    // A valid fit.qvf is present in every case, so a run that went on despite the refusal would
    // have something to compile and would leave a listing behind.
    const RunOutput out = run_qarto_exe(c.arguments, {{"fit.qvf", "PARAMETERS p;\nFUNCTION p * p;\n"}});
    EXPECT_EQ(out.exitCode, 1) << c.message;
    // The whole screen is compared, so neither echoed source nor further messages may surround the
    // two lines.
    EXPECT_EQ(out.screen, std::string(c.message) + "\n" + usage + "\n");
    EXPECT_FALSE(fs::exists(fs::path(out.directory) / "fit.lst")) << c.message;
    EXPECT_FALSE(fs::exists(fs::path(out.directory) / "out.lst")) << c.message;
  }
}

TEST(CommandLine, ADoubleDashLetsAFileNameBeginWithADash) {
  // The last argument names the listing to read back, which also shows that the dash survives in
  // the derived listing name.
  const RunOutput out = run_qarto_exe({"--", "-odd-name"}, {{"-odd-name.qvf", "PARAMETERS p;\nFUNCTION p * p;\n"}},
                                      "-odd-name.lst");
  EXPECT_EQ(out.exitCode, 0) << out.screen;
  EXPECT_EQ(out.listing.rfind("   1: PARAMETERS p;\n", 0), 0u) << out.listing;
}

}  // namespace
