// fuzz_analysis.cpp - the libFuzzer target: arbitrary bytes as an analysis
// file, with a data file and an include file of its own, compiled, read and
// (when it compiled) computed in process.
//
// The input is split at the byte 0x1E (the ASCII record separator): the
// first part is test.qvf, the second data.dat (DATA "data"), the third
// inc.qvf (#include "inc").  Each execution works in a fresh directory that
// is removed afterwards, so a long run leaves neither listings nor output
// files behind.  The listing goes to /dev/null, the screen too, and standard
// input is /dev/null, so no key wait ever waits.  The model may loop forever
// on purpose, so the runs of the model share an instruction budget and every
// fit is held to a few iterations.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exec/interpreter.h"
#include "app/run_sequence.h"
#include "base/run_state.h"

namespace {

constexpr unsigned char PART_SEPARATOR = 0x1E;
constexpr long long INSTRUCTION_BUDGET = 200000;
constexpr std::int32_t ITERATION_CAP = 3;
const char* const PART_NAMES[] = {"test.qvf", "data.dat", "inc.qvf"};

std::filesystem::path workRoot;     // the fuzzer's own directory under the temporary directory
std::filesystem::path startingDirectory;  // libFuzzer's paths (corpus, artifacts) are relative to it

void write_part(const std::filesystem::path& path, const unsigned char* begin, const unsigned char* end) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(begin), end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::freopen("/dev/null", "r", stdin) == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) {
    std::abort();
  }
  startingDirectory = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "qarto-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  workRoot = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(workRoot, ignored);
  });
  set_iteration_cap(ITERATION_CAP);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path directory = workRoot / "run";
  std::error_code error;
  std::filesystem::remove_all(directory, error);
  if (!std::filesystem::create_directory(directory, error) || ::chdir(directory.c_str()) != 0) std::abort();

  const unsigned char* begin = data;
  const unsigned char* end = data + size;
  for (std::size_t part = 0; part < 3; ++part) {
    const unsigned char* stop = part == 2 ? end : begin;
    while (stop != end && *stop != PART_SEPARATOR) ++stop;
    write_part(directory / PART_NAMES[part], begin, stop);
    begin = stop == end ? end : stop + 1;
  }
  std::filesystem::create_symlink("/dev/null", directory / "test.lst", error);
  // The font path the plots read: none, a directory without a font file, one
  // of the parts read as a font, and a FIFO, which must never be opened.
  const std::filesystem::path fontPlaces[] = {"", directory, directory / PART_NAMES[2], directory / "font.fifo"};
  const std::filesystem::path& font = fontPlaces[size % 4];
  if (font.empty()) {
    ::unsetenv("QARTO");
  } else {
    if (size % 4 == 3) ::mkfifo(font.c_str(), 0600);
    ::setenv("QARTO", font.c_str(), 1);
  }

  set_instruction_budget(INSTRUCTION_BUDGET);
  const int exitCode = run_qarto({"test.qvf"});
  set_instruction_budget(-1);

  if (::chdir(startingDirectory.c_str()) != 0) std::abort();
  std::filesystem::remove_all(directory, error);
  // QARTO ends every run with one of its exit statuses; anything else is a
  // fault to report.
  if (exitCode < STATUS_RAN || exitCode > STATUS_OUTPUT_FAILED) std::abort();
  return 0;
}
