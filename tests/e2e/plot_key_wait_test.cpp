// plot_key_wait_test.cpp - the key wait after a plot, run in a pseudo-terminal
// as a person at a terminal would meet it: the picture is on disk before
// the prompt, the prompt names it once, and NOPAUSE goes on without one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

// PLOT and NPLOT wait for a key, the RPLOT between them does not.
const char* kAnalysis =
    "VARIABLES y, x;\n"
    "PARAMETERS b1 = 100, b2 = 0.75;\n"
    "FUNCTION y = b1 * (1 - EXP(-b2 * x));\n"
    "PLOT;\n"
    "RPLOT NOPAUSE;\n"
    "NPLOT;\n"
    "DATA;\n109 1\n149 2\n149 3\n191 5\n213 7\n224 10\n";

const std::string kPrompt = "; press a key to continue.";

// QARTO run on the master side of a pseudo-terminal: the test reads its
// screen and types on its keyboard.
struct TerminalRun {
  fs::path directory;
  pid_t child = -1;
  int master = -1;
  std::string screen;  // carriage returns of the terminal taken out
  int status = -1;

  explicit TerminalRun(const std::string& source) {
    char pattern[] = "/tmp/qarto-terminal-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    directory = pattern;
    {
      std::FILE* file = std::fopen((directory / "test.qvf").c_str(), "w");
      if (file == nullptr) return;
      std::fputs(source.c_str(), file);
      std::fclose(file);
    }
    const std::string fonts = (fs::path(QARTO_EXAMPLES).parent_path() / "share").string();
    child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::setenv("QARTO", fonts.c_str(), 1);
      ::execl(QARTO_EXE, QARTO_EXE, "test.qvf", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  ~TerminalRun() {
    if (child > 0 && status == -1) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (master >= 0) ::close(master);
    std::error_code ignored;
    if (!directory.empty()) fs::remove_all(directory, ignored);
  }

  // Reads what the program shows next; false once it has ended (the slave
  // side closed) or after a long silence.
  bool read_more(std::chrono::steady_clock::time_point limit) {
    for (;;) {
      if (std::chrono::steady_clock::now() > limit) return false;
      pollfd in{master, POLLIN, 0};
      const int ready = ::poll(&in, 1, 1000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) return false;
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] != '\r') screen += buffer[i];
      }
      return true;
    }
  }

  // Reads the screen until it holds `text`.
  bool read_until(const std::string& text) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (screen.find(text) == std::string::npos) {
      if (!read_more(limit)) return false;
    }
    return true;
  }

  void press_key() { ASSERT_EQ(::write(master, "x", 1), 1); }

  // Reads what is left and waits for the program's end; its exit status.
  int finish() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read_more(limit)) {
    }
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

bool complete_picture(const fs::path& path) {
  const std::string svg = read_file(path.string());
  return svg.find("<svg") != std::string::npos && svg.size() > 7 &&
         svg.compare(svg.size() - 7, 7, "</svg>\n") == 0;
}

TEST(PlotKeyWait, PictureIsWrittenBeforeThePromptThatNamesIt) {
  TerminalRun run(kAnalysis);
  if (run.child < 0) GTEST_SKIP() << "no pseudo-terminal to be had";
  ASSERT_TRUE(run.read_until("Plot written to test-1.svg" + kPrompt + "\n")) << run.screen;
  // The program now waits: the first picture is whole, the second not begun.
  EXPECT_TRUE(complete_picture(run.directory / "test-1.svg"));
  EXPECT_FALSE(fs::exists(run.directory / "test-2.svg"));
  run.press_key();
  // NOPAUSE: the note without the prompt, and on to the next plot.
  ASSERT_TRUE(run.read_until("Plot written to test-3.svg" + kPrompt + "\n")) << run.screen;
  EXPECT_TRUE(complete_picture(run.directory / "test-3.svg"));
  run.press_key();
  EXPECT_EQ(run.finish(), 0) << run.screen;
  EXPECT_EQ(count_of(run.screen, "Plot written to test-1.svg"), 1) << run.screen;
  EXPECT_EQ(count_of(run.screen, "Plot written to test-2.svg\n"), 1) << run.screen;
  EXPECT_EQ(count_of(run.screen, "Plot written to test-3.svg"), 1) << run.screen;
  EXPECT_EQ(count_of(run.screen, kPrompt), 2) << run.screen;
  EXPECT_NE(run.screen.find("QARTO analysis listing has been written to test.lst"), std::string::npos);
}

TEST(PlotKeyWait, WithoutATerminalNothingWaitsOrPrompts) {
  const std::string fonts = (fs::path(QARTO_EXAMPLES).parent_path() / "share").string();
  RunOutput run = run_qarto_exe({"test.qvf"}, {{"test.qvf", kAnalysis}, {"QARTO.FON", read_file(fonts + "/QARTO.FON")}});
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  for (const char* picture : {"test-1.svg", "test-2.svg", "test-3.svg"}) {
    EXPECT_EQ(count_of(run.screen, std::string("Plot written to ") + picture + "\n"), 1) << run.screen;
  }
  EXPECT_EQ(run.screen.find("press a key"), std::string::npos) << run.screen;
  fs::remove_all(run.directory);
}

}  // namespace
