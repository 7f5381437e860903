// The command line and the run sequence, through the qarto executable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/analysis_runner.h"

namespace {

// A minimization that converges: |p * p| is smallest at 0.
const char* const program = "PARAMETERS p;\nFUNCTION p * p;\n";
// The listing's echo of the program, each line behind its number. Tests compare it as a prefix
// because the results follow it.
const char* const echoed = "   1: PARAMETERS p;\n   2: FUNCTION p * p;\n";

// True for a directory as well as for a file; a failed stat for whatever reason counts as absent.
bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

TEST(RunSequence, NoArgumentsIsAnErrorWithCodeOne) {
  RunOutput out = run_qarto_exe({}, {});
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.screen,
            "--> Error: You must specify an analysis file name as the first argument.\n"
            "Usage: qarto [options] [--] analysis-file [listing-file]\n");
  EXPECT_EQ(read_file(out.directory + "/stderr.out"), "");
}

// An upper-case name gets upper-case extensions for both files, a name with an extension is kept,
// and a dot in a directory name does not count as one.
TEST(RunSequence, FileNamesAndListingNames) {
  struct Case {
    std::vector<std::string> arguments;
    const char* analysis;  // the file present
    const char* listing;   // the listing expected
  } cases[] = {
      {{"MODEL"}, "MODEL.QVF", "MODEL.LST"},
      {{"model"}, "model.qvf", "model.lst"},
      {{"a.b"}, "a.b", "a.lst"},
      {{"fit2", "prog2"}, "fit2.qvf", "prog2.lst"},
      {{"fit2", "OUT"}, "fit2.qvf", "OUT.LST"},
      {{"fit2", "res.txt"}, "fit2.qvf", "res.txt"},
      {{"--", "-odd"}, "-odd.qvf", "-odd.lst"},
      {{"sub/fit"}, "sub/fit.qvf", "sub/fit.lst"},
      {{"sub.d/Fit"}, "sub.d/Fit.qvf", "sub.d/Fit.lst"},
  };
  for (const Case& c : cases) {
    std::string name = c.analysis;
    ExtraFiles files = {{name, program}};
    // Only the expected analysis file is supplied, so the run can succeed only if the program
    // arrives at exactly that name.
    RunOutput out = run_qarto_exe(c.arguments, files, c.listing);
    EXPECT_EQ(out.exitCode, 0) << name;
    EXPECT_EQ(out.listing.rfind(echoed, 0), 0u) << name << " -> " << c.listing;
    EXPECT_EQ(out.screen.rfind(echoed, 0), 0u);
  }
}

TEST(RunSequence, MissingAnalysisFile) {
  for (const char* argument : {"nothere", "nothere.txt", "missing/dir/fit"}) {
    RunOutput out = run_qarto_exe({argument}, {});
    std::string name = argument;
    // Mirrors the default extension for these three names: "nothere" and "missing/dir/fit" gain
    // .qvf, while "nothere.txt" stays. A dot in a directory name would mislead this simple search.
    if (name.find('.') == std::string::npos) name += ".qvf";
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.screen, "--> Error: Unable to open analysis file: " + name + "\n");
    EXPECT_FALSE(exists(out.directory + "/nothere.lst"));
  }
}

TEST(RunSequence, ADirectoryIsNotAnAnalysisFile) {
  // This run without arguments is wanted only for its directory, in which the test then sets up
  // its own files.
  RunOutput setup = run_qarto_exe({}, {});
  ::mkdir((setup.directory + "/fit.qvf").c_str(), 0755);
  // The shell changes into the directory first, so the message shows the bare name fit.qvf.
  // Standard error joins the screen text, so stray output there would break the exact comparison.
  std::string command = "cd '" + setup.directory + "' && '" + QARTO_EXE + "' fit </dev/null >screen.out 2>&1";
  int status = std::system(command.c_str());
  // std::system returns a wait status here, from which the exit code has to be extracted.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_file(setup.directory + "/screen.out"), "--> Error: Unable to open analysis file: fit.qvf\n");
}

TEST(RunSequence, UnwritableListingStillCompilesOnTheScreenAndEndsWithOne) {
  RunOutput setup = run_qarto_exe({}, {});
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program starts. The missing semicolon provides a compile error, which alone would end with
  // code 2.
  std::ofstream(setup.directory + "/fit.qvf") << "PARAMETERS p;\nFUNCTION p\n";
  ::mkdir((setup.directory + "/fit.lst").c_str(), 0755);
  std::string command = "cd '" + setup.directory + "' && '" + QARTO_EXE + "' fit </dev/null >screen.out 2>err.out";
  int status = std::system(command.c_str());
  // The listing decides over the compile error.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Without a listing the echo and the reports still reach the screen, after the message about the
  // listing.
  EXPECT_EQ(read_file(setup.directory + "/screen.out"),
            "--> Error: Unable to open listing file: fit.lst\n   1: PARAMETERS p;\n   2: FUNCTION p\n"
            "--> Error: Missing semicolon at end of statement\n--> Error occurred on line 2\n");
  EXPECT_EQ(read_file(setup.directory + "/err.out"), "");
}

TEST(RunSequence, ListingNeverOverwritesTheAnalysisFile) {
  // The name has an extension and is used as it stands, and the listing name derived from it is
  // again fit.lst.
  RunOutput out = run_qarto_exe({"fit.lst"}, {{"fit.lst", program}});
  EXPECT_EQ(out.exitCode, 1);
  // The source must come through unchanged, so the clash has to be noticed before the file is
  // opened in a way that empties it.
  EXPECT_EQ(read_file(out.directory + "/fit.lst"), program);
  // The refusal is the run's last word: nothing is compiled or written.
  EXPECT_EQ(out.screen, "--> Error: Unable to open listing file: fit.lst\n"
                        "--> Error: It is the same file as the analysis file fit.lst\n");
  // The counted error keeps the computation from running.
}

TEST(RunSequence, CompileErrorsAreListedAndNothingIsComputed) {
  RunOutput out = run_qarto_exe({"bad"}, {{"bad.qvf", "PARAMETERS p;\nx = 1;\nFUNCTION p;\n"}}, "bad.lst");
  EXPECT_EQ(out.exitCode, 2);
  EXPECT_EQ(out.listing,
            "   1: PARAMETERS p;\n   2: x = 1;\n--> Error: Undefined variable name: x\n--> Error occurred on line 2\n"
            "   3: FUNCTION p;\n");
  // Screen and listing carry the same text, byte for byte.
  EXPECT_EQ(out.screen, out.listing);
}

TEST(RunSequence, AnEarlierListingIsReplacedByTheRunsOwnTextAlone) {
  // The listing is written over in place and cut at the end of the run's
  // text: whatever was there before, longer or shorter, none of it stays.
  const std::vector<std::pair<const char*, std::string>> analyses = {
      {"a fit", "VARIABLES y, x;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\nDATA;\n1 2\n2 4.1\n3 5.9\n"},
      {"a compile error", "PARAMETERS p;\nx = 1;\nFUNCTION p;\n"},
  };
  for (const auto& [what, source] : analyses) {
    SCOPED_TRACE(what);
    // A run with no earlier listing supplies the reference for the exit code, listing and screen,
    // and its length sizes the old files below.
    const RunOutput fresh = run_qarto_exe({"fit"}, {{"fit.qvf", source}}, "fit.lst");
    // An empty listing would make length - 1 wrap around to a huge count, so the test stops here.
    ASSERT_FALSE(fresh.listing.empty());
    const std::size_t length = fresh.listing.size();
    const std::vector<std::pair<const char*, std::string>> earlier = {
        {"empty", ""},
        {"one line", "x\n"},
        {"one byte shorter", std::string(length - 1, 'z')},
        {"as long", std::string(length, 'z')},
        {"one byte longer", std::string(length + 1, 'z')},
        {"many pages longer", std::string(300000, 'z') + "\n"},
    };
    for (const auto& [name, old] : earlier) {
      SCOPED_TRACE(name);
      const RunOutput out = run_qarto_exe({"fit"}, {{"fit.qvf", source}, {"fit.lst", old}}, "fit.lst");
      EXPECT_EQ(out.exitCode, fresh.exitCode);
      // Equality covers both ends: a missing cut would leave filler after the run's text, and
      // appending would leave it in front.
      EXPECT_EQ(out.listing, fresh.listing);
      EXPECT_EQ(out.screen, fresh.screen);
    }
  }
}

}  // namespace
