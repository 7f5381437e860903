// The hostile fixtures in process, as the fuzz target runs them: a run that
// ends fatally in the middle of an expression leaves nothing behind once
// the next run has reset the run-wide records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lang/expr_node.h"
#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HostileReset, NoExpressionNodeOutlivesTheNextReset) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QARTO_FIXTURES) / "hostile")) {
    if (entry.path().extension() != ".qvf") continue;
    ++count;
    const std::string name = entry.path().filename().string();
    RunOutput out = run_analysis("", {{name, read(entry.path())}}, {name});
    EXPECT_TRUE(out.exitCode == 0 || out.exitCode == 1) << name;
    // An analysis without a model compiles to nothing, so every node left is a stray.
    run_analysis("");
    EXPECT_EQ(live_node_count(), 0u) << name;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
