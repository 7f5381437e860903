// memory_limit_test.cpp - the qarto executable when memory runs out: under
// an address-space limit set for the child alone, a run that cannot have
// the memory it needs ends with exit status 2 and the memory message as the
// last line, whole, of both the screen and the listing, after the listing
// written so far; never with an abort or a line cut short.
//
// The program is 200 000 assignment statements, whose compiled code and
// echo need hundreds of megabytes; the limits run from far too little to
// more than enough, so the memory runs out at many places of the compiler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/analysis_runner.h"

#if defined(__SANITIZE_ADDRESS__)
#define QARTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QARTO_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kStatements = 200000;
const char* const kMemoryLine = "Unable to allocate adequate memory to run program.";

// The statement of source line `line` (from 4 on).
std::string statement(int line) { return "t = t + " + std::to_string(line % 7) + ";"; }

std::string large_program() {
  std::string text = "VARIABLES y, x;\nPARAMETERS a = 1;\nDOUBLE t;\n";
  for (int line = 4; line < 4 + kStatements; ++line) text += statement(line) + "\n";
  text += "FUNCTION y = a * x;\nDATA;\n1 1\n2 2.1\n3 2.9\n";
  return text;
}

struct LimitedRun {
  int status = -1;  // exit status; 128 + n for a signal
  std::string screen, errors, listing;
};

// Runs qarto big.qvf in `directory` with RLIMIT_AS at `kilobytes` for the
// child only; nothing between fork and exec allocates.
LimitedRun run_limited(const fs::path& directory, long kilobytes) {
  const std::string dir = directory.string();
  const std::string screenPath = (directory / "screen.out").string();
  const std::string errorPath = (directory / "screen.err").string();
  const rlimit limit{static_cast<rlim_t>(kilobytes) * 1024, static_cast<rlim_t>(kilobytes) * 1024};
  LimitedRun run;
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(121);
    ::execl(QARTO_EXE, "qarto", "big.qvf", static_cast<char*>(nullptr));
    ::_exit(122);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  run.screen = read_file(screenPath);
  run.errors = read_file(errorPath);
  run.listing = read_file((directory / "big.lst").string());
  return run;
}

// The text without its last line, and that line (without its break).
std::string last_line(const std::string& text, std::string* before = nullptr) {
  if (text.empty() || text.back() != '\n') return text.substr(text.rfind('\n') + 1);
  const std::size_t start = text.rfind('\n', text.size() - 2);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  if (before != nullptr) *before = text.substr(0, from);
  return text.substr(from, text.size() - 1 - from);
}

// A listing that ends with the memory message: every line before it is the
// echo of the source, each whole and in order, up to some line.
void expect_whole_echo_then_message(const std::string& listing) {
  std::string before;
  ASSERT_EQ(last_line(listing, &before), kMemoryLine) << "the listing ends: " << listing.substr(listing.size() - 200);
  if (before.empty()) return;
  std::string echoLine;
  const std::string last = last_line(before, &echoLine);
  // "%4d: %s" of line n; the first three are declarations, then statements.
  const std::size_t colon = last.find(": ");
  ASSERT_NE(colon, std::string::npos) << last;
  const int number = std::atoi(last.substr(0, colon).c_str());
  ASSERT_GT(number, 0) << last;
  const std::string text = last.substr(colon + 2);
  if (number >= 4 && number < 4 + kStatements) {
    EXPECT_EQ(text, statement(number)) << "a cut line: " << last;
  }
  char expectedStart[16];
  std::snprintf(expectedStart, sizeof expectedStart, "%4d: ", number);
  EXPECT_EQ(last.substr(0, colon + 2), expectedStart);
}

TEST(MemoryLimit, EveryRunEndsWithTheMemoryMessageWholeOrRunsToItsEnd) {
#ifdef QARTO_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow memory, so a "
                  "sanitized qarto cannot start under an address-space limit";
#endif
  char pattern[] = "/tmp/qarto-memory-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path directory = pattern;
  std::ofstream(directory / "big.qvf", std::ios::binary) << large_program();

  const long limits[] = {60000, 100000, 150000, 200000, 250000, 300000, 4000000};
  int outOfMemory = 0;
  for (long kilobytes : limits) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kilobytes));
    fs::remove(directory / "big.lst");
    const LimitedRun run = run_limited(directory, kilobytes);
    ASSERT_TRUE(run.status == 0 || run.status == 2) << "exit status " << run.status << "\n" << run.errors;
    EXPECT_EQ(run.errors, "");
    if (run.status == 2) {
      ++outOfMemory;
      expect_whole_echo_then_message(run.listing);
      ASSERT_FALSE(run.screen.empty());
      EXPECT_EQ(run.screen.back(), '\n');
      EXPECT_EQ(last_line(run.screen), kMemoryLine);
    } else {
      EXPECT_NE(run.listing.find("----  Final Results  ----"), std::string::npos);
      EXPECT_EQ(run.listing.find(kMemoryLine), std::string::npos);
    }
  }
  EXPECT_GE(outOfMemory, 1) << "60 MB cannot hold the compiled program";
  fs::remove_all(directory);
}

}  // namespace
