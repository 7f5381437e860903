// exit_status_test.cpp - the exit status of the qarto executable for every
// kind of end of a run, and which status decides when several apply.
//
// 0 ran, every file written whole, every fit converged (stop codes 3 to 6);
// 1 command line, an input file, the listing, a fatal lexical error;
// 2 not computed; 3 a fit without a clean convergence; 4 a file not
// written whole.  Of several, the first of 1, 2, 4, 3 decides.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

// A name ending in '/' is made a directory; contents "->target" make a
// symbolic link to target; anything else a file with those contents.
using Entries = std::vector<std::pair<std::string, std::string>>;

struct ExeRun {
  int status = -1;
  std::string screen;
  fs::path directory;
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ExeRun run_in_directory(const Entries& entries, const std::vector<std::string>& arguments) {
  ExeRun run;
  char pattern[] = "/tmp/qarto-status-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return run;
  run.directory = pattern;
  for (const auto& [name, contents] : entries) {
    const fs::path path = run.directory / name;
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(path);
    } else if (contents.rfind("->", 0) == 0) {
      fs::create_symlink(contents.substr(2), path);
    } else {
      std::ofstream(path, std::ios::binary) << contents;
    }
  }
  std::string command = "cd " + quoted(run.directory.string()) + " && " + quoted(QARTO_EXE);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  command += " </dev/null >screen.out 2>&1";
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.screen = read_file((run.directory / "screen.out").string());
  return run;
}

// A straight line through five points: least squares converges at once.
const std::string line = "VARIABLES y, x;\nPARAMETERS a = 1, b = 1;\nFUNCTION y = a + b * x;\n";
const std::string lineData = "DATA;\n1.1 1\n1.9 2\n3.2 3\n3.9 4\n5.1 5\n";
// A decay from a start far from its answer; two iterations do not reach it.
const std::string decay =
    "VARIABLES y, x;\nPARAMETERS A = 1, k = 1;\nITERATIONS 2;\nFUNCTION y = A * EXP(-k * x);\n";
const std::string decayData = "DATA;\n9.1 0\n6.6 1\n5.2 2\n3.9 3\n3.1 4\n2.2 5\n";

struct StatusCase {
  const char* name;
  Entries entries;                     // the analysis file is test.qvf unless the arguments say otherwise
  std::vector<std::string> arguments;  // the command line after "qarto"
  int status;
  const char* shown;                   // a line the screen shows
};

const StatusCase statusCases[] = {
    // 0
    {"converged_fit", {{"test.qvf", line + lineData}}, {"test.qvf"}, 0,
     "Stopped due to: Both parameter and relative function convergence."},
    {"every_file_written",
     {{"test.qvf", line + "OUTPUT TO \"fit\" x, y, Predicted;\nPOUTPUT \"fit\";\nPLOT NOPAUSE;\n" + lineData}},
     {"test.qvf"}, 0, "Plot written to test-1.svg"},
    // Three grid points cannot be computed at their start; the last fit
    // starts from the best of the two others and converges.
    {"sweep_whose_last_fit_converges",
     {{"test.qvf", "VARIABLES y, x;\nPARAMETERS a = 1, c = 0;\nSWEEP c -1 3 1;\nFUNCTION y = a + LN(x - c);\n"
                   "DATA;\n1.6 1\n2.9 2\n3.3 3\n3.6 4\n3.9 5\n4.1 6\n"}},
     {"test.qvf"}, 0, "Stopped due to: Function cannot be computed at starting parameter values."},
    // 1
    {"no_argument", {}, {}, 1, "--> Error: You must specify an analysis file name as the first argument."},
    {"unknown_option", {{"-x.qvf", line + lineData}}, {"-x"}, 1,
     "--> Error: Unknown option: -x (a file name that begins with '-' goes after --)"},
    {"third_argument", {{"test.qvf", line + lineData}}, {"test.qvf", "out", "more"}, 1,
     "--> Error: Too many arguments: more"},
    {"missing_analysis_file", {}, {"absent"}, 1, "--> Error: Unable to open analysis file: absent.qvf"},
    {"missing_include", {{"test.qvf", "#include \"absent\"\n" + line + lineData}}, {"test.qvf"}, 1,
     "--> Error: Unable to open include file: absent.qvf"},
    {"listing_that_cannot_be_opened", {{"test.qvf", line + lineData}, {"test.lst/", ""}}, {"test.qvf"}, 1,
     "--> Error: Unable to open listing file: test.lst"},
    {"listing_that_would_overwrite_the_analysis", {{"test.lst", line + lineData}}, {"test.lst"}, 1,
     "--> Error: Unable to open listing file: test.lst"},
    {"comment_never_closed", {{"test.qvf", line + "/* open\n" + lineData}}, {"test.qvf"}, 1,
     "--> Error: Hit end of file while processing comment that started on line 4"},
    {"include_of_itself", {{"test.qvf", "#include \"test\"\n" + line + lineData}}, {"test.qvf"}, 1,
     "--> Error: Include files are nested too deeply"},
    // 2
    {"compile_error", {{"test.qvf", line + "z = 1;\n" + lineData}}, {"test.qvf"}, 2,
     "--> Error: Undefined variable name: z"},
    {"lexical_error", {{"test.qvf", line + "@\n" + lineData}}, {"test.qvf"}, 2,
     "--> Error: Invalid character in program: @ (0x40)"},
    {"data_error", {{"test.qvf", line + "DATA;\n1.1 1\n1.9\n3.2 3\n3.9 4\n"}}, {"test.qvf"}, 2,
     "Too few values on line 6 of analysis file test.qvf: 1.9"},
    // 3
    {"iteration_limit", {{"test.qvf", decay + decayData}}, {"test.qvf"}, 3,
     "Stopped due to: Function did not converge before iteration limit reached."},
    {"not_computable_at_start",
     {{"test.qvf", "VARIABLES y, x;\nPARAMETERS a = 1, c = 1.5;\nFUNCTION y = a * LN(x - c);\n"
                   "DATA;\n0.1 1\n0.9 2\n1.4 3\n1.7 4\n"}},
     {"test.qvf"}, 3, "Stopped due to: Function cannot be computed at starting parameter values."},
    // |p| has a corner at its minimum, where the steps stop reducing it as predicted.
    {"false_convergence", {{"test.qvf", "PARAMETERS p;\nFUNCTION p;\n"}}, {"test.qvf"}, 3,
     "Stopped due to: False convergence. (Answers may not be correct.)"},
    // Only the product a * b is determined by the data.
    {"singular_convergence", {{"test.qvf", "VARIABLES y, x;\nPARAMETERS a = 1, b = 1;\nFUNCTION y = a * b * x;\n" + lineData}},
     {"test.qvf"}, 3, "Stopped due to: Singular convergence.  Mutually dependent parameters?"},
    {"sweep_whose_last_fit_does_not_converge",
     {{"test.qvf", "VARIABLES y, x;\nPARAMETERS A = 1, k = 1;\nITERATIONS 2;\nSWEEP k 0.5 1 0.5;\n"
                   "FUNCTION y = A * EXP(-k * x);\n" + decayData}},
     {"test.qvf"}, 3, "-----  Using best values for last sweep step  -----"},
    // 4
    {"output_file_that_cannot_be_opened", {{"test.qvf", line + "OUTPUT TO \"res\" x, y;\n" + lineData}, {"res.out/", ""}},
     {"test.qvf"}, 4, "Error: unable to open output file: res.out"},
    {"output_file_on_a_full_device", {{"test.qvf", line + "OUTPUT TO \"full.out\" x, y;\n" + lineData}, {"full.out", "->/dev/full"}},
     {"test.qvf"}, 4, "Error: unable to write output file: full.out"},
    {"parameter_file_on_a_full_device", {{"test.qvf", line + "POUTPUT \"full.par\";\n" + lineData}, {"full.par", "->/dev/full"}},
     {"test.qvf"}, 4, "Error: unable to write parameter output file: full.par"},
    {"listing_on_a_full_device", {{"test.qvf", line + lineData}, {"full.lst", "->/dev/full"}}, {"test.qvf", "full.lst"}, 4,
     "--> Error: Error writing listing file: full.lst"},
    {"picture_that_cannot_be_written", {{"test.qvf", line + "PLOT NOPAUSE;\n" + lineData}, {"test-1.svg/", ""}},
     {"test.qvf"}, 4, "Unable to write plot file test-1.svg"},
    {"printed_page_that_cannot_be_written", {{"test.qvf", line + "PLOT PRINT NOPAUSE;\n" + lineData}, {"test-1.ps/", ""}},
     {"test.qvf"}, 4, "Unable to write plot file test-1.ps"},
    // Two at once: the first of 1, 2, 4, 3 decides.
    {"listing_before_compile_error", {{"test.qvf", line + "z = 1;\n" + lineData}, {"test.lst/", ""}}, {"test.qvf"}, 1,
     "--> Error: Undefined variable name: z"},
    {"include_before_compile_error", {{"test.qvf", "#include \"absent\"\n" + line + "z = 1;\n" + lineData}}, {"test.qvf"}, 1,
     "--> Error: Undefined variable name: z"},
    {"compile_error_before_full_listing", {{"test.qvf", line + "z = 1;\n" + lineData}, {"full.lst", "->/dev/full"}},
     {"test.qvf", "full.lst"}, 2, "--> Error: Error writing listing file: full.lst"},
    {"output_file_before_iteration_limit", {{"test.qvf", decay + "OUTPUT TO \"full.out\" x, y;\n" + decayData}, {"full.out", "->/dev/full"}},
     {"test.qvf"}, 4, "Error: unable to write output file: full.out"},
    // Plots are drawn after an iteration limit too.
    {"picture_before_iteration_limit", {{"test.qvf", decay + "PLOT NOPAUSE;\n" + decayData}, {"test-1.svg/", ""}},
     {"test.qvf"}, 4, "Unable to write plot file test-1.svg"},
};

// A failing case is shown by its name.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class ExitStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, IsTheOneThatDecides) {
  const StatusCase& c = GetParam();
  const ExeRun run = run_in_directory(c.entries, c.arguments);
  EXPECT_EQ(run.status, c.status) << run.screen;
  EXPECT_NE(run.screen.find(std::string(c.shown) + "\n"), std::string::npos) << run.screen;
  std::error_code ignored;
  fs::remove_all(run.directory, ignored);
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitStatus, ::testing::ValuesIn(statusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The unknown option is not opened as a file of that name.
TEST(ExitStatusOptions, AnUnknownOptionOpensNothing) {
  const ExeRun run = run_in_directory({{"-x.qvf", line + lineData}}, {"-x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(run.directory / "-x.lst"));
  EXPECT_EQ(run.screen.find("   1: "), std::string::npos) << run.screen;
  std::error_code ignored;
  fs::remove_all(run.directory, ignored);
}

// Every file asked for is there after a run that ends with 0.
TEST(ExitStatusOptions, RanMeansEveryFileIsThere) {
  const ExeRun run = run_in_directory(
      {{"test.qvf", line + "OUTPUT TO \"fit\" x, y, Predicted;\nPOUTPUT \"fit\";\nPLOT NOPAUSE;\n" + lineData}},
      {"test.qvf"});
  ASSERT_EQ(run.status, 0) << run.screen;
  for (const char* name : {"test.lst", "fit.out", "fit.par", "test-1.svg"}) {
    EXPECT_GT(fs::file_size(run.directory / name), 0u) << name;
  }
  std::error_code ignored;
  fs::remove_all(run.directory, ignored);
}

}  // namespace
