// compile_bench_model.cpp - compiles an analysis text for the benchmarks.
#include "compile_bench_model.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "app/run_sequence.h"
#include "platform/console.h"

// Generates an analysis text and runs the whole program on it in-process, so that the compiled
// model and its observations stay behind in global state for a benchmark to use.
std::string bench_analysis(const std::string& parameters, const std::string& model, int observations) {
  std::string text = "VARIABLES x, y;\nPARAMETERS " + parameters + ";\nFUNCTION y = " + model + ";\nDATA;\n";
  for (int i = 0; i < observations; ++i) {
    char line[64];
    // Three decimals hold both steps exactly: i = 7 gives "0.350 1.070".
    std::snprintf(line, sizeof line, "%.3f %.3f\n", 0.05 * i, 1.0 + 0.01 * i);
    text += line;
  }
  return text;
}

bool compile_bench_model(const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::path directory =
      fs::temp_directory_path(failure) / ("qarto-bench-" + std::to_string(std::random_device{}()));
  // create_directory also returns false when the name already exists, so a directory left by
  // another run is never shared.
  if (failure || !fs::create_directory(directory, failure)) return false;
  const std::string path = (directory / "model.qvf").string();
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  std::string screen;
  set_screen_capture(&screen);
  run_qarto({path, (directory / "missing" / "model.lst").string()});
  // The capture points at the local string, so it must be cleared before this function returns.
  set_screen_capture(nullptr);
  fs::remove_all(directory, failure);
  return true;
}
