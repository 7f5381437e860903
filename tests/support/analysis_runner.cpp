// analysis_runner.cpp - runs QARTO on analysis texts for the tests.
#include "support/analysis_runner.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/console.h"
#include "app/run_sequence.h"

namespace {

// Runs analyses for the tests in a fresh temporary directory and returns their exit code, screen
// text and listing. One way calls the program's entry function inside the test process, with the
// screen captured in memory. The other starts the executable through the shell and reads its
// redirected output from files. Both write their input files first and keep the directory name in
// the result, so tests can look at further files there.
std::string make_directory() {
  char pattern[] = "/tmp/qarto-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Writes a file, making its directories first ("sub/fit.qvf").
void write_file(const std::string& path, const std::string& contents) {
  // The search starts at 1 to skip the root slash. For "/tmp/a/b" it makes "/tmp" and then
  // "/tmp/a"; a directory that already exists just makes mkdir fail, which is ignored.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
  }
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// is closed, escaped and reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives the same empty string as an empty file.
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunOutput run_analysis(const std::string& source, const ExtraFiles& extraFiles,
                       const std::vector<std::string>& arguments) {
  RunOutput output;
  output.directory = make_directory();
  write_file(output.directory + "/test.qvf", source);
  // Written after the source, so an extra file named test.qvf would replace it.
  for (const auto& [name, contents] : extraFiles) write_file(output.directory + "/" + name, contents);
  char* previous = ::getcwd(nullptr, 0);
  // The working directory belongs to the whole process, so it is changed only for the run and
  // restored afterwards.
  if (::chdir(output.directory.c_str()) != 0) throw std::runtime_error("chdir failed");
  set_screen_capture(&output.screen);
  output.exitCode = run_qarto(arguments.empty() ? std::vector<std::string>{"test.qvf"} : arguments);
  set_screen_capture(nullptr);
  if (previous != nullptr) {
    if (::chdir(previous) != 0) throw std::runtime_error("chdir back failed");
    std::free(previous);
  }
  output.listing = read_file(output.directory + "/test.lst");
  return output;
}

RunOutput run_qarto_exe(const std::vector<std::string>& arguments, const ExtraFiles& files,
                        const std::string& listingName) {
  RunOutput output;
  output.directory = make_directory();
  for (const auto& [name, contents] : files) write_file(output.directory + "/" + name, contents);
  // The cd happens in the shell's own process and leaves the directory of the tests alone.
  std::string command = "cd " + quoted(output.directory) + " && " + quoted(QARTO_EXE);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  // With empty standard input a prompt meets end of file and does not wait for a user.
  command += " </dev/null >screen.out 2>stderr.out";
  int status = std::system(command.c_str());
  // -1 marks a command that did not end by a normal exit.
  output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  output.screen = read_file(output.directory + "/screen.out");
  if (!listingName.empty()) output.listing = read_file(output.directory + "/" + listingName);
  return output;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  // An empty part would be found again at the same position without end, so it counts as 0.
  if (part.empty()) return n;
  // The search resumes behind each match, so matches do not overlap: "aa" occurs twice in "aaaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}
