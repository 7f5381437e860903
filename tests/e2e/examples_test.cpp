// Every example analysis runs: our own stop with a convergence reason, and
// the NIST problems, fitted with exact derivatives, reach the certified
// estimates and standard errors to the digits they are known to reach.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "e2e/nist_certified.h"
#include "functions/builtin_table.h"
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

// The digits each run reaches (the smallest over the estimates, and over
// the standard errors as the listing prints them); a change that loses
// digits fails here.
struct ExpectedDigits {
  double estimates;
  double standardErrors;
};
const std::map<std::string, ExpectedDigits> expectedDigits = {
#include "e2e/nist_expected_digits.inc"
};

// The standard error of each parameter as the listing's table prints it
// (a parameter without one is left out).
std::map<std::string, double> printed_standard_errors(const std::string& listing) {
  std::map<std::string, double> errors;
  std::size_t at = listing.find("----  Calculated Parameter Values  ----");
  if (at == std::string::npos) return errors;
  at = listing.find("----------  ", at);
  std::istringstream table(listing.substr(listing.find('\n', at) + 1));
  std::string line;
  while (std::getline(table, line) && !line.empty()) {
    std::istringstream fields(line);
    std::string name, initial, final, error;
    if (fields >> name >> initial >> final >> error) errors[name] = std::strtod(error.c_str(), nullptr);
  }
  return errors;
}

// Whether the analysis calls a built-in function that has no derivative
// rule: its fit with exact derivatives cannot go beyond the start.  (EXP,
// the commonest call, is differentiated by the run itself.)
bool calls_function_without_rule(const std::string& source) {
  for (const BuiltinFunction* row : builtin_functions()) {
    if (row->derivative != nullptr || row->run == nullptr || row->code == FN_EXP) continue;
    std::string upper;
    for (char c : source) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(std::string(row->name) + "(") != std::string::npos) return true;
  }
  return false;
}

TEST(Examples, NistProblemsReachTheirCertifiedDigits) {
  fs::path directory = fs::path(QARTO_EXAMPLES) / "nist";
  for (const CertifiedProblem& problem : certifiedProblems) {
    for (int start = 1; start <= 2; ++start) {
      std::string run = std::string(problem.name) + "-start" + std::to_string(start);
      const std::string source = read_file(directory / (run + ".qvf"));
      EXPECT_NE(source.find("\nDERIVATIVES EXACT;\n"), std::string::npos) << run;
      if (calls_function_without_rule(source)) continue;
      RunOutput out = run_analysis(source);
      const std::map<std::string, double> errors = printed_standard_errors(out.listing);
      double lowest = 11, lowestError = 11;
      for (int k = 0; k < problem.parameterCount; ++k) {
        Symbol* parameter = find_symbol(problem.parameters[k].name);
        ASSERT_NE(parameter, nullptr) << run;
        lowest = std::min(lowest, digits(parameter->value, problem.parameters[k].estimate));
        const auto error = errors.find(problem.parameters[k].name);
        lowestError = std::min(lowestError, error != errors.end()
                                                ? digits(error->second, problem.parameters[k].standardError)
                                                : 0.0);
      }
      auto expected = expectedDigits.find(run);
      ASSERT_NE(expected, expectedDigits.end()) << run;
      EXPECT_GE(lowest, expected->second.estimates) << run << ": " << stop_reason(out.listing);
      EXPECT_GE(lowestError, expected->second.standardErrors) << run << ": " << stop_reason(out.listing);
    }
  }
}

}  // namespace
