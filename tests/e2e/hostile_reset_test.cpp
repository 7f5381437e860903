// Hostile runs in process, as the fuzz target makes them: a run that ends
// fatally in the middle of an expression leaves nothing behind once the next
// run has reset the run-wide records, and the target's own bounds hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "exec/interpreter.h"
#include "lang/expr_node.h"
#include "app/run_sequence.h"
#include "base/run_state.h"
#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

TEST(HostileReset, NoExpressionNodeOutlivesTheNextReset) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QARTO_FIXTURES) / "hostile")) {
    if (entry.path().extension() != ".qvf") continue;
    ++count;
    const std::string name = entry.path().filename().string();
    RunOutput out = run_analysis("", {{name, read_file(entry.path())}}, {name});
    EXPECT_TRUE(out.exitCode == 0 || out.exitCode == 1) << name;
    // An analysis without a model compiles to nothing, so every node left is a stray.
    run_analysis("");
    EXPECT_EQ(live_node_count(), 0u) << name;
  }
  EXPECT_GT(count, 0);
}

}  // namespace

// The fuzz target's own bounds: an endless model ends once the budget is
// spent, and every fit keeps to the iteration cap.
TEST(HostileReset, HarnessBoundsEndEndlessModelsAndLongFits) {
  set_instruction_budget(10000);
  RunOutput endless = run_analysis("PARAMETERS a = 1;\nWHILE (1) ;\nFUNCTION (a - 3) ^ 2;\n");
  set_instruction_budget(-1);
  EXPECT_EQ(endless.exitCode, STATUS_NOT_CONVERGED);
  EXPECT_NE(endless.listing.find("Stopped due to: Function cannot be computed at starting parameter values."),
            std::string::npos)
      << endless.listing;

  set_iteration_cap(2);
  RunOutput capped = run_analysis("PARAMETERS a = 1;\nITERATIONS 500;\nFUNCTION (a - 3) ^ 4;\n");
  set_iteration_cap(0);
  EXPECT_NE(capped.listing.find("Maximum allowed number of iterations = 2\n"), std::string::npos) << capped.listing;
}
