// data_files_test.cpp - data files as R and spreadsheets write them, read by
// the qarto executable: the fits they give, the notes on skipped lines and
// records, the exit statuses of bad data, and files found beside an
// analysis run from another directory.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/analysis_runner.h"

namespace {

namespace fs = std::filesystem;

std::string data_fixture(const std::string& name) { return read_file(fs::path(QARTO_FIXTURES) / "data" / name); }

// The final estimate of a parameter, from its row of the listing's table of
// calculated parameter values: name, initial guess, final estimate, ...
double final_estimate(const std::string& listing, const std::string& name) {
  std::size_t table = listing.find("----  Calculated Parameter Values  ----");
  if (table == std::string::npos) return NAN;
  std::istringstream lines(listing.substr(table));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    double initial = 0, estimate = 0;
    if (fields >> first && first == name && fields >> initial >> estimate) return estimate;
  }
  return NAN;
}

struct RemovedAfter {
  std::string directory;
  ~RemovedAfter() {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
};

// Reference estimates by Gauss-Newton least squares from the values the files
// hold (tests/fixtures/data/reference_values.py); those of Puromycin are the
// published ones, Vm = 212.7 and K = 0.06412.
TEST(DataFiles, FilesAsRWritesThemGiveTheReferenceFit) {
  struct Case {
    const char* file;
    const char* variables;
    const char* model;
    const char* names[2];
    const char* starts[2];  // the starting values
    double estimates[2];
    std::vector<std::string> notes;
    int observations;
  };
  const Case cases[] = {
      {"puromycin-treated.csv", "row, conc, rate", "rate = Vm * conc / (K + conc)", {"Vm", "K"}, {"200", "0.1"},
       {212.68374314253606, 0.06412128168156705}, {"Skipped heading line: \"\",\"conc\",\"rate\",\"state\"\n"}, 12},
      {"puromycin-treated-csv2.csv", "row, conc, rate", "rate = Vm * conc / (K + conc)", {"Vm", "K"}, {"200", "0.1"},
       {212.68374314253606, 0.06412128168156705}, {"Skipped heading line: \"\";\"conc\";\"rate\";\"state\"\n"}, 12},
      {"puromycin-treated-bom-crlf.csv", "conc, rate", "rate = Vm * conc / (K + conc)", {"Vm", "K"}, {"200", "0.1"},
       {212.68374314253606, 0.06412128168156705}, {"Skipped heading line: conc,rate\n"}, 12},
      {"bod-na.txt", "row, Time, demand", "demand = A * (1 - exp(-k * Time))", {"A", "k"}, {"20", "0.5"},
       {19.69569642301298, 0.4111877085040903},
       {"Skipped heading line: \"Time\" \"demand\"\n",
        "Skipped 1 record with missing values, on line 4 of data file bod-na.txt.\n"},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string analysis = std::string("VARIABLES ") + c.variables + ";\nPARAMETERS " + c.names[0] + " = " +
                                 c.starts[0] + ", " + c.names[1] + " = " + c.starts[1] + ";\nDATA \"" + c.file +
                                 "\";\nFUNCTION " + c.model + ";\n";
    RunOutput out = run_qarto_exe({"fit"}, {{"fit.qvf", analysis}, {c.file, data_fixture(c.file)}}, "fit.lst");
    RemovedAfter removed{out.directory};
    EXPECT_EQ(out.exitCode, 0) << out.screen;
    EXPECT_EQ(out.listing.find("--> Error"), std::string::npos) << out.listing;
    for (const std::string& note : c.notes) {
      EXPECT_NE(out.listing.find(note), std::string::npos) << out.listing;
      EXPECT_NE(out.screen.find(note), std::string::npos) << out.screen;
    }
    EXPECT_NE(out.listing.find("Number of observations = " + std::to_string(c.observations) + "\n"), std::string::npos);
    for (int k = 0; k < 2; ++k) {
      double estimate = final_estimate(out.listing, c.names[k]);
      EXPECT_NEAR(estimate, c.estimates[k], 1e-6 * std::fabs(c.estimates[k])) << c.names[k];
    }
  }
}

TEST(DataFiles, BadDataEndTheRunWithItsExitStatus) {
  const std::string head = "VARIABLES y, x;\nPARAMETERS a = 1;\nFUNCTION y = a * x;\n";
  struct Case {
    const char* name;
    std::string analysis;
    std::string data;  // obs.csv, when not empty
    std::string message;
    int exitCode;
  };
  const Case cases[] = {
      {"a number with letters after it", head + "DATA \"obs.csv\";\n", "y,x\n1,1\n2,2abc\n3,3\n",
       "Field 2 is not a number on line 3 of data file obs.csv: 2abc\n", 2},
      {"mixed separators", head + "DATA \"obs.csv\";\n", "1;1\n2,2\n",
       "Mixed separators on line 2 of data file obs.csv (',' here, ';' from line 1): 2,2\n", 2},
      {"inline data", head + "DATA;\n1 1\n0x10 2\n", "", "Field 1 is not a number on line 6 of analysis file fit.qvf: 0x10\n",
       2},
      {"no data file", head + "DATA \"absent.csv\";\n", "", "Cannot open data file: absent.csv\n", 1},
      {"every record skipped", head + "DATA \"obs.csv\";\n", "y,x\n1,NA\n,2\n",
       "Skipped 2 records with missing values; the first is on line 2 of data file obs.csv.\n"
       "You must provide more observations than parameters.\nThere were 0 observations and 1 parameters.\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtraFiles files = {{"fit.qvf", c.analysis}};
    if (!c.data.empty()) files.emplace_back("obs.csv", c.data);
    RunOutput out = run_qarto_exe({"fit"}, files, "fit.lst");
    RemovedAfter removed{out.directory};
    EXPECT_EQ(out.exitCode, c.exitCode);
    EXPECT_NE(out.screen.find(c.message), std::string::npos) << out.screen;
    ASSERT_GE(out.listing.size(), c.message.size());
    EXPECT_EQ(out.listing.substr(out.listing.size() - c.message.size()), c.message);
  }
}

// qarto ex/cooling-curve, run from the directory above the examples: its data
// and include files are found beside it, its listing and pictures are
// written beside it and its output file in the current directory.
TEST(DataFiles, AnExampleRunsFromAnotherDirectory) {
  ExtraFiles files;
  for (const auto& entry : fs::directory_iterator(QARTO_EXAMPLES)) {
    if (entry.is_regular_file()) files.emplace_back("ex/" + entry.path().filename().string(), read_file(entry.path()));
  }
  RunOutput out = run_qarto_exe({"ex/cooling-curve"}, files, "ex/cooling-curve.lst");
  RemovedAfter removed{out.directory};
  EXPECT_EQ(out.exitCode, 0) << out.screen;
  EXPECT_EQ(out.listing.find("--> Error"), std::string::npos) << out.listing;
  EXPECT_EQ(out.listing.find("Cannot open"), std::string::npos) << out.listing;
  EXPECT_NE(out.listing.find("Stopped due to: "), std::string::npos) << out.listing;
  EXPECT_TRUE(fs::is_regular_file(fs::path(out.directory) / "ex" / "cooling-curve-1.svg"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(out.directory) / "cooling-curve.out"));
  EXPECT_FALSE(fs::exists(fs::path(out.directory) / "ex" / "cooling-curve.out"));
}

}  // namespace
