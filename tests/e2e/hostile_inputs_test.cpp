// Hostile analysis, data and include files through the qarto executable:
// each run ends by itself within the time limit, with its exit status, its
// message on the screen and nothing on standard error (where a sanitizer
// build would write its report).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/analysis_runner.h"
#include "support/child_wait.h"

namespace {

namespace fs = std::filesystem;

// The limit applies to one run of the executable, not to the whole table: run_exe hands it to
// wait_for_child afresh for each child.
constexpr auto TIME_LIMIT = std::chrono::seconds(60);

// Creates the parent directories first, so a file name with a slash makes a directory on the way:
// "values.dat/x" turns values.dat itself into a directory, which data_file_that_is_a_directory
// relies on. Binary mode keeps NUL and noise bytes exactly as the case built them.
void write(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

// Reserves the full size up front, so that texts of a million characters are built without
// regrowing the string. Zero times gives an empty string.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Lines "prefix0 suffix", "prefix1 suffix", ... up to count - 1.
std::string numbered_lines(const std::string& prefix, const std::string& suffix, int count) {
  // Each line ends in a newline, the last one too. With prefix "v", suffix " = 1;" and count
  // 100000 the last line is "v99999 = 1;", which is why that case looks for the name v99999: the
  // message for the final line proves that the run got through all of them.
  std::string out;
  for (int i = 0; i < count; ++i) out += prefix + std::to_string(i) + suffix + "\n";
  return out;
}

// Reads at the time of the call. The cases call this inside their lambdas, so a fixture is read
// when its case runs and not while the table is being set up.
std::string fixture(const std::string& name) { return read_file(fs::path(QARTO_FIXTURES) / "hostile" / name); }

// Deterministic noise, the same bytes on every machine.
std::string binary_bytes(std::size_t count) {
  // The string gets its full length first and the loop then overwrites every byte, so the result
  // has exactly count bytes and may hold NULs and newlines anywhere.
  std::string out(count, '\0');
  std::uint32_t state = 12345;
  for (char& c : out) {
    // A linear congruential step in unsigned 32-bit arithmetic, where overflow wraps modulo 2^32
    // by definition; a signed type would make it undefined.
    state = state * 1103515245u + 12345u;
    // Takes the top byte, because the low bits of such a generator repeat after very short
    // periods. From the start value 12345 the first state is 3554416254, so the first byte is 211
    // (0xD3).
    c = static_cast<char>(state >> 24);
  }
  return out;
}

// What a test sees of one run. The defaults describe a failure: when run_exe returns early because
// the directory, the pipe or the fork could not be had, finished is still false and the test's
// first assertion fails instead of passing on empty results.
struct Outcome {
  bool finished = false;  // ended by itself within the time limit
  bool exited = false;    // ended by exit rather than by a signal
  // Stays -1 when the child did not end by exit. An exit status lies between 0 and 255, so -1
  // cannot be taken for a real one.
  int exitCode = -1;
  std::string screen;
  std::string errors;     // standard error
  // Stays empty when the caller gives no listing name.
  std::string listing;
  // Left on disk for the caller to remove once it has the outcome; empty if the directory could
  // not be made.
  fs::path directory;
};

// Runs qarto in a fresh directory holding `files` (a file whose contents
// are "->target" becomes a symbolic link to target), with standard input
// from /dev/null, and kills it when it outlives the time limit.  With
// `screenGone` the screen is a pipe whose reader has already gone.
Outcome run_exe(const std::vector<std::pair<std::string, std::string>>& files,
                const std::vector<std::string>& arguments, const std::string& listingName, bool screenGone) {
  Outcome outcome;
  // A writable array and not a string literal, because mkdtemp replaces the XXXXXX in place with
  // the name it chose.
  char pattern[] = "/tmp/qarto-hostile-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return outcome;
  outcome.directory = pattern;
  for (const auto& [name, contents] : files) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. "->/dev/full" becomes a link to /dev/full; an ordinary file in a case therefore cannot
    // begin with these two characters.
    if (contents.rfind("->", 0) == 0) {
      fs::create_symlink(contents.substr(2), outcome.directory / name);
    } else {
      write(outcome.directory / name, contents);
    }
  }
  // Both capture paths begin at /tmp, so they name the same files in the child after its chdir and
  // in the parent, which stays in its own directory. They share the directory with the case's
  // files, so a case must not use the names screen.out and stderr.out.
  const std::string screenPath = (outcome.directory / "screen.out").string();
  const std::string errorPath = (outcome.directory / "stderr.out").string();
  int screenPipe[2] = {-1, -1};
  // The pipe has to exist before the fork so that both processes hold its ends. Without screenGone
  // the two descriptors stay -1 and are not used.
  if (screenGone && ::pipe(screenPipe) != 0) return outcome;
  pid_t child = ::fork();
  if (child == 0) {
    // The relative names in the arguments and in the analysis files resolve here, and the expected
    // messages can quote them without the random directory name. On failure the child leaves
    // through _exit, so that it neither returns into the test program nor runs its exit handlers;
    // 126 is no expected status in the table, so a broken setup shows up as a wrong exit code.
    if (::chdir(outcome.directory.c_str()) != 0) ::_exit(126);
    // An ignored SIGPIPE would be inherited; the run must cope with the default.
    ::signal(SIGPIPE, SIG_DFL);
    int in = ::open("/dev/null", O_RDONLY);
    // The child holds its own copy of the read end. Were it left open, the pipe would still have a
    // reader, namely the child itself, and writing to the screen would not fail.
    if (screenGone) ::close(screenPipe[0]);
    int out = screenGone ? screenPipe[1] : ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error gets a file of its own, apart from the screen, because the table test demands
    // that it be empty.
    int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // execv wants pointers to writable characters ending in a null pointer, while the arguments
    // arrive as const strings. The copies in own must not be resized after their addresses are
    // taken, and they live until execv replaces the process.
    std::vector<char*> argv;
    std::string program = QARTO_EXE;
    argv.push_back(program.data());
    std::vector<std::string> own(arguments);
    for (std::string& argument : own) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // The parent has to drop its ends too: the pipe has no reader only when both processes have
  // closed the read end. This comes before the check for a failed fork, so the descriptors are
  // released on that path as well.
  if (screenGone) {
    ::close(screenPipe[0]);
    ::close(screenPipe[1]);
  }
  if (child < 0) return outcome;
  const ChildEnd end = wait_for_child(child, TIME_LIMIT);
  outcome.finished = end.finished;
  const int status = end.status;
  // WEXITSTATUS has a meaning only when WIFEXITED holds, so for a run ended by a signal the exit
  // code keeps its default.
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.exitCode = WEXITSTATUS(status);
  outcome.screen = read_file(screenPath);
  outcome.errors = read_file(errorPath);
  // An empty name means that no listing is expected; joined to the directory it would name the
  // directory itself instead of a file.
  if (!listingName.empty()) outcome.listing = read_file(outcome.directory / listingName);
  return outcome;
}

// One row of the table. Rows are initialized by position, so the order of the members is part of
// the table's format: a new member belongs at the end with a default, or every row has to change.
// Because files is a function, the large inputs are built when their case runs and are not all
// held in memory from program start.
struct HostileCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made only of
  // letters, digits and underscores.
  const char* name;
  // The files of the run; the first one is the analysis file, test.qvf
  // unless it is named otherwise.
  std::function<std::vector<std::pair<std::string, std::string>>()> files;
  // Matched as a substring, so a row may give just the stable part. For the name of ten thousand
  // letters, the text up to "aaa" is enough, wherever the program cuts the name.
  const char* message;   // expected on the screen
  int exitCode;
  // Given to the program after its own name. A row that sets a later member has to spell this one
  // out too.
  std::vector<std::string> arguments = {"test.qvf"};
  // An empty string turns the listing check off, for runs where the listing cannot be opened, goes
  // to a full device or belongs to an analysis file that does not open.
  const char* listingName = "test.lst";
  bool screenGone = false;  // the message is looked for in the listing only
};

using Files = std::vector<std::pair<std::string, std::string>>;

// A regression with one parameter: the model line and the data lines are the case's own.
std::string regression(const std::string& model, const std::string& data = "1 1\n2 2\n3 3\n") {
  return "VARIABLES y, x;\nPARAMETERS a = 1;\n" + model + "\nDATA;\n" + data;
}

// The same regression with its data in the file named.
std::string regression_from(const std::string& dataFile) {
  // The name goes in as given, and the expected messages show what the program makes of it:
  // "bytes" is looked for as bytes.dat, while "values.dat" keeps its own extension.
  return "VARIABLES y, x;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\nDATA \"" + dataFile + "\";\n";
}

const std::string minimization = "PARAMETERS a = 1;\nFUNCTION (a - 3) ^ 2;\n";

// Each row becomes one test. The exit codes follow the stage that failed: 1 mostly for a file that
// cannot be opened or an input that breaks off, 2 for errors in the analysis or its data, 3 for
// failures while the model is evaluated, 4 for a result file that cannot be written, and 0 for a
// run that completes. An earlier error keeps its code: compile errors with a listing on a full
// device still give 2.
const HostileCase hostileCases[] = {
    {"parentheses_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("FUNCTION y = " + repeat("(", 50000) + "a * x" + repeat(")", 50000) + ";")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"unary_minus_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("FUNCTION y = " + repeat("- ", 50000) + "a * x;")}}; },
     "--> Error: Syntax error\n", 2},
    {"unary_minus_in_parentheses_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("FUNCTION y = " + repeat("-(", 50000) + "a" + repeat(")", 50000) + ";")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"not_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x + " + repeat("!", 50000) + "x;")}}; },
     "--> Error: Syntax error\n", 2},
    {"braces_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression(repeat("{", 50000) + "FUNCTION y = a * x;" + repeat("}", 50000))}}; },
     "--> Error: Statements are nested too deeply\n", 2},
    {"if_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression(repeat("IF (x)\n", 50000) + "FUNCTION y = a * x;")}}; },
     "--> Error: Statements are nested too deeply\n", 2},
    {"while_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression(repeat("WHILE (x)\n", 50000) + "FUNCTION y = a * x;")}}; },
     "--> Error: Statements are nested too deeply\n", 2},
    {"calls_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("FUNCTION y = " + repeat("SIN(\n", 50000) + "a * x" + repeat(")", 50000) + ";")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"subscripts_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("DOUBLE m[3];\nFUNCTION y = a * x + " + repeat("m[", 50000) + "1" + repeat("]", 50000) + ";")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"conditionals_nested_fifty_thousand_deep",
     [] { return Files{{"test.qvf", regression("FUNCTION y = " + repeat("x ? ", 50000) + "a : 1;")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"else_if_chain_of_fifty_thousand",
     [] { return Files{{"test.qvf", regression("DOUBLE w;\n" + repeat("IF (x > 1) w = 1;\nELSE ", 50000) + "w = 2;\nFUNCTION y = a * x;")}}; },
     "--> Error: Statements are nested too deeply\n", 2},
    {"two_hundred_thousand_unmatched_close_braces",
     [] { return Files{{"test.qvf", minimization + repeat("}\n", 200000)}}; },
     "--> Error: There is no matching open brace for this close brace\n", 2},
    {"power_chain_of_fifty_thousand",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a" + repeat(" ^ x", 50000) + ";")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"sum_of_a_million_characters_on_one_line",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a" + repeat(" + x", 250000) + ";")}}; },
     "--> Error: Expression is nested too deeply\n", 2},
    {"comment_line_of_a_million_characters",
     [] { return Files{{"test.qvf", "// " + repeat("comment ", 125000) + "\n" + minimization}}; },
     "--> Error: Undefined variable name: ent\n", 2},
    {"name_of_a_hundred_thousand_characters",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * " + repeat("x", 100000) + ";")}}; },
     "--> Error: Undefined variable name: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", 2},
    {"title_string_of_a_hundred_thousand_characters",
     [] { return Files{{"test.qvf", "TITLE \"" + repeat("t", 100000) + "\";\n" + minimization}}; },
     "--> Error: String is too long\n", 2},
    {"printf_string_of_a_hundred_thousand_characters",
     [] {
       // Fifty thousand conversions of two characters make a string of 100000 characters with no
       // values to print. The expected message is about the length, so the string has to be
       // refused before any conversion is acted on.
       return Files{{"test.qvf", "PARAMETERS a = 1;\nPRINTF(\"" + repeat("%s", 50000) + "\");\nFUNCTION (a - 3) ^ 2;\n"}};
     },
     "--> Error: String is too long\n", 2},
    // A file name is a string, so a name beyond the string's limit is cut
    // to it, and one beyond a line's piece has no closing quote.
    {"data_file_name_of_a_hundred_and_fifty_characters",
     [] { return Files{{"test.qvf", regression_from(repeat("d", 150))}}; },
     "--> Error: String is too long\n", 1},
    {"data_file_name_of_ten_thousand_characters",
     [] { return Files{{"test.qvf", regression_from(repeat("d", 10000))}}; },
     "--> Error: Missing quote at end of string\n", 1},
    {"include_file_name_of_a_hundred_and_fifty_characters",
     [] { return Files{{"test.qvf", "#include \"" + repeat("i", 150) + "\"\n" + minimization}}; },
     "--> Error: Unable to open include file: iii", 1},
    {"output_file_name_of_a_hundred_and_fifty_characters",
     [] { return Files{{"test.qvf", minimization + "DOUBLE w;\nOUTPUT TO \"" + repeat("o", 150) + "\" w;\n"}}; },
     "--> Error: String is too long\n", 2},
    {"parameter_file_name_of_ten_thousand_characters",
     [] { return Files{{"test.qvf", minimization + "POUTPUT \"" + repeat("p", 10000) + "\";\n"}}; },
     "--> Error: Missing quote at end of string\n", 2},
    {"analysis_file_name_of_ten_thousand_characters", [] { return Files{}; },
     "--> Error: Unable to open analysis file: aaa", 1, {std::string(10000, 'a')}, ""},
    {"listing_file_name_of_ten_thousand_characters", [] { return Files{{"test.qvf", minimization}}; },
     "--> Error: Unable to open listing file: lll", 1, {"test.qvf", std::string(10000, 'l')}, ""},
    {"binary_analysis_file", [] { return Files{{"test.qvf", binary_bytes(65536)}}; }, "--> Error: ", 2},
    {"binary_data_file",
     [] { return Files{{"test.qvf", regression_from("bytes")}, {"bytes.dat", binary_bytes(65536)}}; },
     " of data file bytes.dat: ", 2},
    {"binary_include_file",
     [] { return Files{{"test.qvf", "#include \"bytes\"\n" + minimization}, {"bytes.qvf", binary_bytes(65536)}}; },
     "--> Error: ", 2},
    {"nul_bytes_in_the_analysis_file",
     [] { return Files{{"test.qvf", minimization + std::string(100000, '\0') + "\nx = ;\n"}}; },
     "--> Error: Undefined variable name: x\n", 2},
    {"include_of_a_device", [] { return Files{{"test.qvf", "#include \"/dev/zero\"\n" + minimization}}; },
     "--> Error: Unable to open include file: /dev/zero.qvf\n", 1},
    {"data_from_a_device", [] { return Files{{"test.qvf", regression_from("/dev/zero")}}; },
     "Cannot open data file: /dev/zero.dat\n", 1},
    {"the_same_include_twenty_thousand_times",
     [] { return Files{{"test.qvf", minimization + repeat("#include \"inc\"\n", 20000)}, {"inc.qvf", "DOUBLE q;\n"}}; },
     "--> Error: Variable defined more than once: q\n", 2},
    {"printf_conversions_that_take_no_double",
     [] {
       // The test on n++ lets PRINTF run at the first evaluation only, not at every step of the
       // minimization. The expected text is the format itself: none of these conversions takes a
       // double, so each has to come out as written, although a value is passed. In C's printf, %n
       // would store through its argument and %s would read from it. The doubled backslash leaves
       // \n for the program to turn into a newline.
       return Files{{"test.qvf", "PARAMETERS a = 1;\nDOUBLE n;\nIF (n++ == 0) PRINTF(\"[%s %n %p %d %c %ls %hhn]\\n\", a);\n"
                                 "FUNCTION (a - 3) ^ 2;\n"}};
     },
     "[%s %n %p %d %c %ls %hhn]\n", 0},
    {"printf_huge_widths_and_precisions",
     [] {
       // Here too the format has to come out unchanged. 2147483647 is the largest 32-bit signed
       // integer, 2147483648 is one more, and the eleven nines are far beyond both. With * the
       // width or precision would be taken from an argument of its own, but the only argument is
       // the double a.
       return Files{{"test.qvf", "PARAMETERS a = 1;\nDOUBLE n;\nIF (n++ == 0) PRINTF(\"<%2147483647lf|%.2147483648lf|%99999999999e|%*lf|%.*lf|%201f>\\n\", a);\n"
                                 "FUNCTION (a - 3) ^ 2;\n"}};
     },
     "<%2147483647lf|%.2147483648lf|%99999999999e|%*lf|%.*lf|%201f>\n", 0},
    {"data_value_nan", [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1\nnan 2\n3 3\n")}}; },
     "Skipped 1 record with missing values, on line 6 of analysis file test.qvf.\n", 0},
    {"data_value_1e999", [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1\n2 1e999\n3 3\n")}}; },
     "Invalid numeric value on line 6 of analysis file test.qvf: 1e999\n", 2},
    {"data_value_0e999", [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1\n2 0e999\n3 3\n")}}; },
     "Invalid numeric value on line 6 of analysis file test.qvf: 0e999\n", 2},
    {"data_value_of_ten_thousand_base_sixty_fields",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1\n2 " + repeat("9:", 10000) + "9\n3 3\n")}}; },
     "Invalid numeric value on line 6 of analysis file test.qvf: 9:9:9:", 2},
    {"data_line_of_a_million_characters",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1 " + repeat("7 ", 500000) + "\n2 2\n3 3\n")}}; },
     "Stopped due to: ", 0},
    {"data_exponent_of_a_thousand_digits",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1\n2 1e+" + std::string(1000, '9') + "\n3 3\n")}}; },
     "Invalid numeric value on line 6 of analysis file test.qvf: 1e+999", 2},
    {"data_exponent_of_minus_a_thousand_digits",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", "1 1\n2 1e-" + std::string(1000, '9') + "\n3 3\n")}}; },
     "Stopped due to: ", 0},
    {"constant_that_overflows",
     [] { return Files{{"test.qvf", "PARAMETERS a = 1e99999;\nFUNCTION (a - 3) ^ 2;\n"}}; },
     "--> Error: Invalid number\n", 2},
    {"subscript_of_1e300",
     [] { return Files{{"test.qvf", "PARAMETERS a = 1;\nDOUBLE m[10], s = 1e300;\nFUNCTION (a - 3) ^ 2 + m[s];\n"}}; },
     "--> Error: Subscript value of 1E+300 is invalid for m\n", 3},
    {"subscript_of_nan",
     [] {
       // s * 10 overflows to infinity, and infinity minus infinity is NaN. The first subscript, 1,
       // is in range, so only the second can be at fault. The expected text starts at NAN, which
       // leaves open what stands before it, such as a sign.
       return Files{{"test.qvf", "PARAMETERS a = 1;\nDOUBLE m[10, 10], s = 1e308;\nFUNCTION (a - 3) ^ 2 + m[1, s * 10 - s * 10];\n"}};
     },
     "NAN is invalid for m\n", 3},
    {"subscript_below_zero",
     [] { return Files{{"test.qvf", "PARAMETERS a = 1;\nDOUBLE m[10];\nFUNCTION (a - 3) ^ 2 + m[-1e300];\n"}}; },
     "--> Error: Subscript value of -1E+300 is invalid for m\n", 3},
    {"array_extent_of_1e12", [] { return Files{{"test.qvf", "DOUBLE m[1e12];\n" + minimization}}; },
     "--> Error: The maximum allowable array size is 8000\n\n", 2},
    {"array_extents_of_1e12_by_1e12", [] { return Files{{"test.qvf", "DOUBLE m[1e12, 1e12];\n" + minimization}}; },
     "--> Error: The maximum allowable array size is 8000\n\n", 2},
    {"array_extent_of_0", [] { return Files{{"test.qvf", "DOUBLE m[0];\n" + minimization}}; },
     "--> Error: Invalid array size\n", 2},
    {"array_extent_of_minus_5", [] { return Files{{"test.qvf", "DOUBLE m[-5];\n" + minimization}}; },
     "--> Error: Invalid array size\n", 2},
    {"array_extent_of_nan", [] { return Files{{"test.qvf", "DOUBLE m[2, 1e308 * 10 - 1e308 * 10];\n" + minimization}}; },
     "--> Error: ", 2},
    {"file_that_includes_itself", [] { return Files{{"test.qvf", "#include \"test\"\n" + minimization}}; },
     "--> Error: Include files are nested too deeply\n", 1},
    {"unterminated_comment", [] { return Files{{"test.qvf", minimization + "/* never closed\n\n"}}; },
     "--> Error: Hit end of file while processing comment that started on line 3\n\n", 1},
    {"forty_thousand_errors",
     [] { return Files{{"test.qvf", minimization + repeat("a = ;\n", 40000)}}; },
     "40002: a = ;\n--> Error: Invalid syntax\n--> Error occurred on line 40002\n", 2},
    {"a_hundred_thousand_undefined_names",
     [] { return Files{{"test.qvf", minimization + numbered_lines("v", " = 1;", 100000)}}; },
     "--> Error: Undefined variable name: v99999\n", 2},
    {"a_hundred_thousand_declared_names",
     [] { return Files{{"test.qvf", minimization + numbered_lines("DOUBLE w", ";", 100000)}}; },
     "--> Error: QARTO can only handle 30 work variables\n", 2},
    {"model_that_is_nan_at_every_observation",
     [] { return Files{{"test.qvf", "VARIABLES y, x;\nPARAMETERS a = 1;\nDOUBLE s = 1e308;\nFUNCTION y = a * x + (s * 10 - s * 10);\nDATA;\n1 1\n2 2\n3 3\n"}}; },
     "Stopped due to: ", 3},
    {"model_that_divides_by_zero_everywhere",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a / (x - x);")}}; },
     "--> Error: Attempted division by zero\n", 3},
    // Every evaluation after the first fails, so the trust radius shrinks
    // towards the underflow threshold, where the step's iteration no longer
    // converges: it must still end.
    {"minimization_failing_after_its_start",
     [] { return Files{{"test.qvf", "PARAMETERS a = 2, b;\nDOUBLE w;\nDOUBLE v[4];\nv[w++] = w;\nFUNCTION (a - 1) ^ 2 + (b - 2) ^ 2 + 1;\n"}}; },
     "Stopped due to: ", 3},
    {"missing_data_file_in_a_missing_directory",
     [] { return Files{{"test.qvf", regression_from("no/such/directory/values")}}; },
     "Cannot open data file: no/such/directory/values.dat\n", 1},
    {"data_file_that_is_a_directory",
     [] { return Files{{"test.qvf", regression_from("values.dat")}, {"values.dat/x", ""}}; },
     "Cannot open data file: values.dat\n", 1},
    // As many observations as memory holds: twenty thousand are read whole.
    {"many_observations",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;", repeat("1 1\n", 20000))}}; },
     "----  Final Results  ----", 0},
    {"endless_loop_before_the_data_is_never_run",
     [] { return Files{{"test.qvf", "PARAMETERS a = 1;\nWHILE (1) ;\nFUNCTION (a - 3) ^ 2;\nx = ;\n"}}; },
     "--> Error: ", 2},
    // The screen's reader goes away at once (qarto test.qvf | true): the run still ends by itself.
    {"screen_without_a_reader", [] { return Files{{"test.qvf", minimization}}; },
     "Stopped due to: ", 0, {"test.qvf"}, "test.lst", true},
    // Found by the fuzz target; each fixture is run under its own name.
    {"fatal_include_inside_an_expression",
     [] { return Files{{"include-itself-in-expression.qvf", fixture("include-itself-in-expression.qvf")}}; },
     "--> Error: Include files are nested too deeply\n", 1, {"include-itself-in-expression.qvf"}, "include-itself-in-expression.lst"},
    {"fatal_comment_inside_an_expression",
     [] { return Files{{"comment-unterminated-in-expression.qvf", fixture("comment-unterminated-in-expression.qvf")}}; },
     "--> Error: Hit end of file while processing comment that started on line 3\n\n", 1,
     {"comment-unterminated-in-expression.qvf"}, "comment-unterminated-in-expression.lst"},
    // The files QARTO writes: a file it cannot write is reported, never passed over.
    {"output_file_in_a_missing_directory",
     [] { return Files{{"test.qvf", minimization + "DOUBLE w;\nOUTPUT TO \"no/such/directory/out\" w;\n"}}; },
     "Error: unable to open output file: no/such/directory/out.out\n", 4},
    {"output_file_on_a_full_device",
     [] { return Files{{"test.qvf", regression("FUNCTION y = a * x;\nOUTPUT TO \"full.out\" x, y;", repeat("1 1\n2 2\n", 1000))}, {"full.out", "->/dev/full"}}; },
     "Error: unable to write output file: full.out\n", 4},
    {"parameter_file_in_a_missing_directory",
     [] { return Files{{"test.qvf", minimization + "POUTPUT \"no/such/directory/par\";\n"}}; },
     "Error: unable to open parameter output file: no/such/directory/par.par\n", 4},
    {"parameter_file_on_a_full_device",
     [] { return Files{{"test.qvf", minimization + "POUTPUT \"full.par\";\n"}, {"full.par", "->/dev/full"}}; },
     "Error: unable to write parameter output file: full.par\n", 4},
    {"listing_in_a_missing_directory", [] { return Files{{"test.qvf", minimization}}; },
     "--> Error: Unable to open listing file: no/such/directory/test.lst\n", 1, {"test.qvf", "no/such/directory/test.lst"}, ""},
    {"listing_on_a_full_device", [] { return Files{{"test.qvf", minimization}, {"full.lst", "->/dev/full"}}; },
     "--> Error: Error writing listing file: full.lst\n", 4, {"test.qvf", "full.lst"}, ""},
    {"listing_on_a_full_device_after_compile_errors",
     [] { return Files{{"test.qvf", repeat("a = ;\n", 2000)}, {"full.lst", "->/dev/full"}}; },
     "--> Error: Error writing listing file: full.lst\n", 2, {"test.qvf", "full.lst"}, ""},
};

// Holds no state; it only carries the parameter type. The table is attached to it by name in the
// instantiation at the end.
class HostileInputs : public testing::TestWithParam<HostileCase> {};

// The checks go from the coarsest to the finest. The two ASSERTs stop the case when the run was
// cut off or died by a signal, because the exit code and the output mean something only after a
// normal exit.
TEST_P(HostileInputs, EndWithTheirMessageInBoundedTime) {
  const HostileCase& c = GetParam();
  Outcome out = run_exe(c.files(), c.arguments, c.listingName, c.screenGone);
  // The directory goes whether the case passes or not.
  struct Remover {
    fs::path path;
    // A failed ASSERT returns from the test body at once, so the removal sits in a destructor,
    // which runs on that path too.
    ~Remover() {
      std::error_code ignored;
      // The overload with an error code does not throw; an exception leaving a destructor would
      // end the whole test program. Symbolic links are removed themselves and not followed, so
      // /dev/full stays untouched.
      fs::remove_all(path, ignored);
    }
  } remover{out.directory};
  ASSERT_TRUE(out.finished) << "still running after the time limit";
  // Standard error is added to the failure text because a sanitizer's report would be there, and
  // it tells more than the signal does.
  ASSERT_TRUE(out.exited) << "ended by a signal\n" << out.errors;
  EXPECT_EQ(out.exitCode, c.exitCode) << out.errors;
  EXPECT_EQ(out.errors, "");
  // With the reader gone the output went into the pipe and no screen file was made, so only the
  // listing can show the message.
  if (!c.screenGone) {
    // The failure text quotes at most the first 3000 characters, since some cases print many
    // thousands of lines.
    EXPECT_NE(out.screen.find(c.message), std::string::npos)
        << "screen lacks: " << c.message << "\nscreen begins:\n"
        << out.screen.substr(0, 3000);
  }
  // The same message has to reach the listing as well as the screen; finding it in one does not
  // make up for the other.
  if (!std::string(c.listingName).empty()) {
    EXPECT_NE(out.listing.find(c.message), std::string::npos) << "listing lacks: " << c.message;
  }
}

// A file that could not be written is reported, and the closing note does
// not claim it was written.
TEST(HostileOutputs, FilesOnAFullDeviceAreNotNamedAsWritten) {
  // Both result files are links to /dev/full, which can be opened but fails every write for lack
  // of space. One run thus has to report two separate write failures, while its listing goes to an
  // ordinary file.
  Outcome out = run_exe({{"test.qvf", regression("FUNCTION y = a * x;\nOUTPUT TO \"full.out\" x, y;\nPOUTPUT \"full.par\";",
                                                 repeat("1 1\n2 2\n", 1000))},
                         {"full.out", "->/dev/full"},
                         {"full.par", "->/dev/full"}},
                        {"test.qvf"}, "test.lst", false);
  // The directory can go before the checks, since run_exe has already read the screen and the
  // listing into the outcome.
  std::error_code ignored;
  fs::remove_all(out.directory, ignored);
  ASSERT_TRUE(out.finished);
  EXPECT_NE(out.screen.find("Error: unable to write output file: full.out\n"), std::string::npos);
  EXPECT_NE(out.screen.find("Error: unable to write parameter output file: full.par\n"), std::string::npos);
  // The listing was written normally, so the closing note still has to name it; the failures of
  // the other two files must not suppress it.
  EXPECT_NE(out.screen.find("QARTO analysis listing has been written to test.lst\n"), std::string::npos);
  // The text stops at "full", so it catches a false claim about either full.out or full.par.
  EXPECT_EQ(out.screen.find("have been written to full"), std::string::npos) << out.screen.substr(out.screen.size() - 400);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputs, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
