// Faults at the edges of a run through the qarto executable: signals, a
// listing locked by another run, outputs that would replace the run's own
// inputs, a font path that is no font file, a full file system and a
// file-size limit.  Each row says how the run ends (exit status or signal),
// what the screen's last line says and what must hold on disk afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/analysis_runner.h"
#include "support/child_wait.h"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

constexpr auto TIME_LIMIT = std::chrono::seconds(60);
constexpr int SKIP_STATUS = 125;  // the child could not set up what the case needs

struct Outcome {
  bool finished = false;
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
  std::string screen;
  std::string errors;
  fs::path directory;
};

struct FaultCase {
  const char* name;
  Files files;                 // "->target" makes a symbolic link; the analysis is test.qvf
  std::vector<std::string> arguments = {"test.qvf"};
  int exitCode = 0;            // expected when `signal` is 0
  int signal = 0;              // the signal the run must end by
  const char* lastLine = "";   // the screen's last line contains this
  // In the child before exec (limits, ignored signals, mounts); false: skip the case.
  std::function<bool(const fs::path&)> inChild = nullptr;
  // In the test while the run goes on (signals).
  std::function<void(pid_t, const fs::path&)> whileRunning = nullptr;
  // What must hold on disk afterwards.
  std::function<void(const Outcome&)> check = nullptr;
  bool lockListing = false;  // the test holds an exclusive lock on test.lst during the run
};

void write(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

std::string last_line(const std::string& text) {
  std::string body = text;
  while (!body.empty() && body.back() == '\n') body.pop_back();
  const std::size_t at = body.rfind('\n');
  return at == std::string::npos ? body : body.substr(at + 1);
}

// Waits until the screen shows `text` (the run has reached that point) or
// the run has ended.  The screen is a file here, which the run writes in
// blocks; text that says a long stretch begins must still reach it at once,
// so a run still going without it at the deadline is a failure.
void wait_for_screen(pid_t child, const fs::path& directory, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + TIME_LIMIT;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file((directory / "screen.out").string()).find(text) != std::string::npos) return;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG | WNOWAIT) == child) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the screen did not show \"" << text << "\" while the run went on";
}

Outcome run_case(const FaultCase& c, int* lock) {
  Outcome outcome;
  char pattern[] = "/tmp/qarto-faults-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return outcome;
  outcome.directory = pattern;
  for (const auto& [name, contents] : c.files) {
    if (contents.rfind("->", 0) == 0) {
      fs::create_symlink(contents.substr(2), outcome.directory / name);
    } else {
      write(outcome.directory / name, contents);
    }
  }
  const std::string screenPath = (outcome.directory / "screen.out").string();
  const std::string errorPath = (outcome.directory / "stderr.out").string();
  if (lock != nullptr) {
    *lock = ::open((outcome.directory / "test.lst").c_str(), O_RDWR | O_CLOEXEC);
    if (*lock < 0 || ::flock(*lock, LOCK_EX) != 0) return outcome;
  }
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(outcome.directory.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(screenPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (c.inChild && !c.inChild(outcome.directory)) ::_exit(SKIP_STATUS);
    std::vector<char*> argv;
    std::string program = QARTO_EXE;
    argv.push_back(program.data());
    std::vector<std::string> own(c.arguments);
    for (std::string& argument : own) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) return outcome;
  if (c.whileRunning) c.whileRunning(child, outcome.directory);
  const ChildEnd end = wait_for_child(child, TIME_LIMIT);
  outcome.finished = end.finished;
  const int status = end.status;
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.screen = read_file(screenPath);
  outcome.errors = read_file(errorPath);
  return outcome;
}

// The names of the files a run left that are no file of its own: the
// temporary files an output is written to before it is renamed.
std::vector<std::string> temporaries(const fs::path& directory) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.') found.push_back(name);
  }
  return found;
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string in(const Outcome& out, const std::string& name) { return read_file((out.directory / name).string()); }

// Once the parameter has moved from its start, every run of the model loops for ever.
const std::string loopingFit =
    "VARIABLES y, x;\nPARAMETERS a = 1;\nDOUBLE w;\nIF (a != 1) WHILE (1) w = w + 1;\n"
    "FUNCTION y = a * x;\nDATA;\n1 2\n2 4\n3 6\n";
// A fit that takes a while but ends by itself.
const std::string slowFit =
    "VARIABLES y, x;\nPARAMETERS a = 1;\nDOUBLE w;\nw = 0;\nWHILE (w < 300000) w = w + 1;\n"
    "FUNCTION y = a * x;\nDATA;\n1 2\n2 4\n3 6\n";
const std::string dataFit = "VARIABLES y, x;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\nDATA \"data\";\n";
const std::string data = "1 2\n2 4\n3 6\n";

std::function<void(pid_t, const fs::path&)> signal_mid_fit(int signal) {
  return [signal](pid_t child, const fs::path& directory) {
    wait_for_screen(child, directory, "Beginning computation...");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, signal);
  };
}

void interrupted_listing_is_whole(const Outcome& out) {
  const std::string listing = in(out, "test.lst");
  EXPECT_NE(listing.find("Beginning computation...\n"), std::string::npos) << listing;
  EXPECT_EQ(last_line(listing), "Run interrupted.");
  EXPECT_EQ(listing.back(), '\n');
}

void unchanged(const Outcome& out, const std::string& name, const std::string& contents) {
  EXPECT_EQ(in(out, name), contents) << name << " was changed";
}

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      {"sigint_mid_fit", {{"test.qvf", loopingFit}}, {"test.qvf"}, 0, SIGINT, "Run interrupted.", nullptr,
       signal_mid_fit(SIGINT), interrupted_listing_is_whole},
      {"sigterm_mid_fit", {{"test.qvf", loopingFit}}, {"test.qvf"}, 0, SIGTERM, "Run interrupted.", nullptr,
       signal_mid_fit(SIGTERM), interrupted_listing_is_whole},
      {"sighup_mid_fit", {{"test.qvf", loopingFit}}, {"test.qvf"}, 0, SIGHUP, "Run interrupted.", nullptr,
       signal_mid_fit(SIGHUP), interrupted_listing_is_whole},
      // Started with SIGINT ignored (nohup, a background job): it goes on to its end.
      {"sigint_ignored_from_the_start", {{"test.qvf", slowFit}}, {"test.qvf"}, 0, 0,
       "QARTO analysis listing has been written to test.lst",
       [](const fs::path&) { return ::signal(SIGINT, SIG_IGN) != SIG_ERR; }, signal_mid_fit(SIGINT),
       [](const Outcome& out) { EXPECT_NE(in(out, "test.lst").find("Final Results"), std::string::npos); }},
      {"listing_locked_by_another_run", {{"test.qvf", dataFit}, {"data.dat", data}, {"test.lst", "other run\n"}},
       {"test.qvf"}, 1, 0, "Listing file test.lst is in use by another run", nullptr,
       nullptr, [](const Outcome& out) { unchanged(out, "test.lst", "other run\n"); }, true},
      {"listing_that_is_the_data_file", {{"test.qvf", dataFit}, {"data.dat", data}}, {"test.qvf", "data.dat"}, 1, 0,
       "It is the same file as the data file data.dat", nullptr, nullptr,
       [](const Outcome& out) { unchanged(out, "data.dat", data); }},
      {"listing_that_is_an_include_file",
       {{"test.qvf", "#include \"part\"\n" + dataFit}, {"part.qvf", "DOUBLE w;\n"}, {"data.dat", data}},
       {"test.qvf", "part.qvf"}, 1, 0, "It is the same file as the include file part.qvf", nullptr, nullptr,
       [](const Outcome& out) { unchanged(out, "part.qvf", "DOUBLE w;\n"); }},
      {"parameter_file_that_is_the_analysis", {{"test.qvf", dataFit + "POUTPUT \"test.qvf\";\n"}, {"data.dat", data}},
       {"test.qvf"}, 4, 0, "QARTO analysis listing has been written to test.lst", nullptr, nullptr,
       [](const Outcome& out) {
         unchanged(out, "test.qvf", dataFit + "POUTPUT \"test.qvf\";\n");
         EXPECT_NE(out.screen.find("Error: unable to write parameter output file: test.qvf, the same file as the "
                                   "analysis file test.qvf\n"),
                   std::string::npos);
       }},
      {"output_file_that_is_the_data_file", {{"test.qvf", dataFit + "OUTPUT TO \"data.dat\" x, y;\n"}, {"data.dat", data}},
       {"test.qvf"}, 4, 0, "QARTO analysis listing has been written to test.lst", nullptr, nullptr,
       [](const Outcome& out) {
         unchanged(out, "data.dat", data);
         EXPECT_NE(out.screen.find("Error: unable to write output file: data.dat, the same file as the data file data.dat\n"),
                   std::string::npos);
       }},
      {"output_file_that_is_the_listing", {{"test.qvf", dataFit + "OUTPUT TO \"test.lst\" x, y;\n"}, {"data.dat", data}},
       {"test.qvf"}, 4, 0, "QARTO analysis listing has been written to test.lst", nullptr, nullptr,
       [](const Outcome& out) {
         EXPECT_NE(in(out, "test.lst").find("Final Results"), std::string::npos);
         EXPECT_NE(out.screen.find("the same file as the listing file test.lst\n"), std::string::npos);
       }},
      // The font path names no font file: the built-in font, one message, and an end in bounded time.
      {"font_path_that_is_dev_zero", {{"test.qvf", dataFit + "PLOT NOPAUSE;\n"}, {"data.dat", data}}, {"test.qvf"}, 0, 0,
       "QARTO analysis listing has been written to test.lst",
       [](const fs::path&) { return ::setenv("QARTO", "/dev/zero", 1) == 0; }, nullptr,
       [](const Outcome& out) {
         EXPECT_EQ(count_of(out.screen, "Unable to read the font file /dev/zero."), 1) << out.screen;
         EXPECT_TRUE(fs::exists(out.directory / "test-1.svg"));
       }},
      {"font_path_that_is_a_fifo", {{"test.qvf", dataFit + "PLOT NOPAUSE;\n"}, {"data.dat", data}}, {"test.qvf"}, 0, 0,
       "QARTO analysis listing has been written to test.lst",
       [](const fs::path& directory) {
         const std::string fifo = (directory / "font.fifo").string();
         return ::mkfifo(fifo.c_str(), 0600) == 0 && ::setenv("QARTO", fifo.c_str(), 1) == 0;
       },
       nullptr, [](const Outcome& out) { EXPECT_EQ(count_of(out.screen, "Unable to read the font file "), 1) << out.screen; }},
      // A file-size limit is a failed write, reported like a full disk, and
      // the output it cut short is not left behind in part.
      {"file_size_limit", {{"test.qvf", dataFit + "OUTPUT TO \"big\" x, y;\n"}, {"data.dat", repeat("1 2\n2 4\n", 4000)}},
       {"test.qvf"}, 4, 0, "QARTO analysis listing has been written to test.lst",
       [](const fs::path&) {
         const rlimit limit{16384, 16384};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       nullptr,
       [](const Outcome& out) {
         EXPECT_NE(out.screen.find("Error: unable to write output file: big.out\n"), std::string::npos);
         EXPECT_FALSE(fs::exists(out.directory / "big.out"));
       }},
      // A small file system of its own in a private mount namespace (root only).
      {"full_file_system", {{"test.qvf", dataFit + "OUTPUT TO \"small/big\" x, y;\n"}, {"data.dat", repeat("1 2\n2 4\n", 8000)}},
       {"test.qvf", "small/test.lst"}, 4, 0, "",
       [](const fs::path& directory) {
         const std::string small = (directory / "small").string();
         return ::mkdir(small.c_str(), 0755) == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") == 0;
       },
       nullptr,
       [](const Outcome& out) {
         EXPECT_NE(out.screen.find("Error: unable to write output file: small/big.out\n"), std::string::npos);
         EXPECT_EQ(out.screen.find("have been written to small/big"), std::string::npos);
       }},
      // A symbolic link is written through, in place; the link stays a link.
      {"output_that_is_a_symbolic_link",
       {{"test.qvf", dataFit + "OUTPUT TO \"link.out\" x, y;\n"}, {"data.dat", data}, {"real.out", "old\n"}, {"link.out", "->real.out"}},
       {"test.qvf"}, 0, 0, "Output values have been written to link.out", nullptr, nullptr,
       [](const Outcome& out) {
         EXPECT_TRUE(fs::is_symlink(out.directory / "link.out"));
         // x then y of records "y x".
         EXPECT_EQ(in(out, "real.out"), "2  1\n4  2\n6  3\n");
       }},
      // A file with other hard links is written in place, so every name keeps seeing it.
      {"output_with_another_hard_link",
       {{"test.qvf", dataFit + "OUTPUT TO \"linked.out\" x, y;\n"}, {"data.dat", data}, {"linked.out", "old\n"}},
       {"test.qvf"}, 0, 0, "Output values have been written to linked.out",
       [](const fs::path& directory) {
         return ::link((directory / "linked.out").c_str(), (directory / "other.out").c_str()) == 0;
       },
       nullptr, [](const Outcome& out) { EXPECT_EQ(in(out, "other.out"), "2  1\n4  2\n6  3\n"); }},
  };
  return cases;
}

class HostileFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(HostileFaults, EndAsTheySayAndLeaveWholeFiles) {
  const FaultCase& c = GetParam();
  // A second process (this test) holds the lock on the listing for the
  // whole run; its descriptor is closed on exec, so the run cannot share it.
  int lock = -1;
  Outcome out = run_case(c, c.lockListing ? &lock : nullptr);
  if (lock >= 0) ::close(lock);
  struct Remover {
    fs::path path;
    ~Remover() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remover{out.directory};
  ASSERT_TRUE(out.finished) << "still running after the time limit";
  if (out.exited && out.exitCode == SKIP_STATUS) GTEST_SKIP() << "this machine does not allow what the case needs";
  if (c.signal != 0) {
    EXPECT_EQ(out.signal, c.signal) << out.screen;
  } else {
    ASSERT_TRUE(out.exited) << "ended by signal " << out.signal << "\n" << out.screen;
    EXPECT_EQ(out.exitCode, c.exitCode) << out.screen;
  }
  EXPECT_EQ(out.errors, "");
  EXPECT_NE(last_line(out.screen).find(c.lastLine), std::string::npos) << out.screen;
  EXPECT_EQ(temporaries(out.directory), std::vector<std::string>{});
  if (c.check) c.check(out);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFaults, testing::ValuesIn(fault_cases()),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
