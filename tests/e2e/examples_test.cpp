// Every example analysis runs: our own stop with a convergence reason, and
// the NIST problems reach the certified estimates to the digits the engine
// is known to reach on them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "e2e/nist_certified.h"
#include "lang/symbols.h"
#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

// The data files beside the examples, so that DATA statements find them.
ExtraFiles data_files(const fs::path& directory) {
  ExtraFiles files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file() && entry.path().extension() != ".qvf") {
      files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    }
  }
  return files;
}

std::string stop_reason(const std::string& listing) {
  std::size_t at = listing.rfind("Stopped due to: ");
  if (at == std::string::npos) return "";
  std::size_t end = listing.find('\n', at);
  return listing.substr(at + 16, end - at - 16);
}

TEST(Examples, OwnExamplesConverge) {
  const std::string converged[] = {"Absolute function convergence.", "Relative function convergence.",
                                   "Parameter convergence.", "Both parameter and relative function convergence."};
  fs::path directory = QARTO_EXAMPLES;
  ExtraFiles data = data_files(directory);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() != ".qvf") continue;
    ++count;
    RunOutput out = run_analysis(read_file(entry.path()), data);
    EXPECT_EQ(out.exitCode, 0) << entry.path();
    EXPECT_EQ(out.listing.find("--> Error"), std::string::npos) << entry.path() << "\n" << out.listing;
    std::string reason = stop_reason(out.listing);
    EXPECT_NE(std::find(std::begin(converged), std::end(converged), reason), std::end(converged))
        << entry.path() << ": " << reason;
  }
  EXPECT_GT(count, 0);
}

// Significant digits of an estimate: the log relative error, at most 11.
double digits(double estimate, double certified) {
  if (!std::isfinite(estimate)) return 0;
  double error = std::fabs(estimate - certified) / std::fabs(certified);
  if (error == 0) return 11;
  return std::max(0.0, std::min(11.0, -std::log10(error)));
}

// The digits each run reaches with this engine (the smallest over the
// estimates); a change of the engine that loses digits fails here.
const std::map<std::string, double> expectedDigits = {
#include "e2e/nist_expected_digits.inc"
};

TEST(Examples, NistProblemsReachTheirCertifiedDigits) {
  fs::path directory = fs::path(QARTO_EXAMPLES) / "nist";
  for (const CertifiedProblem& problem : certifiedProblems) {
    for (int start = 1; start <= 2; ++start) {
      std::string run = std::string(problem.name) + "-start" + std::to_string(start);
      RunOutput out = run_analysis(read_file(directory / (run + ".qvf")));
      double lowest = 11;
      for (int k = 0; k < problem.parameterCount; ++k) {
        Symbol* parameter = find_symbol(problem.parameters[k].name);
        ASSERT_NE(parameter, nullptr) << run;
        lowest = std::min(lowest, digits(parameter->value, problem.parameters[k].estimate));
      }
      auto expected = expectedDigits.find(run);
      ASSERT_NE(expected, expectedDigits.end()) << run;
      EXPECT_GE(lowest, expected->second) << run << ": " << stop_reason(out.listing);
    }
  }
}

}  // namespace
