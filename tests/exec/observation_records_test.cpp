// observation_records_test.cpp - the records of a DATA statement in numbers
// and in spellings: tables that grow past every bound a table of fixed size
// once set, and values that are the number scanner's bit for bit whichever
// way their line is read.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "exec/observations.h"
#include "lang/symbols.h"
#include "support/analysis_runner.h"

namespace {

// The test programs end in a line the compiler refuses, so that no fit runs;
// that error is the only one expected.
const std::string kSentinel = "--> Error: Invalid character in program: @ (0x40)\n";

// Two input variables and two parameters; the records in a data file.
std::string program(const std::string& dataStatement) {
  return "VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\n@\n" + dataStatement + "\n";
}

std::vector<double> table_values() {
  const ObservationTable& t = observationTable;
  return std::vector<double>(t.values.begin(), t.values.begin() + t.count * symbolTable.inputCount);
}

// The table grows with the records: one record more than each bound that
// an earlier table of fixed size set (8180 / max(V, P) and
// (16180 - 3P^2 - 32P) / (2P + 6)) is read whole.
TEST(Observations, RecordsBeyondTheFormerBoundsAreRead) {
  struct Case {
    int inputs, parameters;
    int records;
  };
  const Case cases[] = {
      {2, 3, 1339},   // the bound of 1338
      {25, 1, 328},   // 8180 / 25 = 327
      {25, 25, 242},  // (16180 - 1875 - 800) / 56 = 241
      {3, 2, 5000},   // far beyond 1610
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.inputs) + " inputs, " + std::to_string(c.parameters) + " parameters");
    std::string source = "VARIABLES y";
    for (int j = 1; j < c.inputs; ++j) source += ", x" + std::to_string(j);
    source += ";\nPARAMETERS b0";
    for (int k = 1; k < c.parameters; ++k) source += ", b" + std::to_string(k);
    source += ";\nFUNCTION y = b0";
    for (int k = 1; k < c.parameters; ++k) {
      source += "\n  + b" + std::to_string(k) + " * x" + std::to_string((k - 1) % (c.inputs - 1) + 1);
    }
    source += ";\n@\nDATA;\n";
    // Value j of record i is i * 100 + j, so each one tells where it came from.
    for (int i = 0; i < c.records; ++i) {
      for (int j = 0; j < c.inputs; ++j) source += std::to_string(i * 100 + j) + (j + 1 < c.inputs ? " " : "\n");
    }
    RunOutput out = run_analysis(source);
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    ASSERT_EQ(observationTable.count, c.records);
    ASSERT_EQ(observationTable.values.size(), static_cast<std::size_t>(c.records) * c.inputs);
    for (int i : {0, c.records / 2, c.records - 1}) {
      for (int j = 0; j < c.inputs; ++j) {
        EXPECT_EQ(observationTable.values[static_cast<std::size_t>(i) * c.inputs + j], i * 100 + j) << i << " " << j;
      }
    }
    EXPECT_EQ(find_symbol("y")->upper, (c.records - 1) * 100);
  }
}

// Records of a data file are read in place when they are plain numbers and
// field by field otherwise; either way each value is the scanner's, bit for
// bit.  Each spelling stands as the first value of a record, the second of
// the next, and as a value of a line of semicolons or of commas.
TEST(Observations, EverySpellingReadsAsTheScannerReadsIt) {
  const char* const spellings[] = {
      "1.5e3",  "-.25",   "+7",        "5.",         ".5",           "2D-2",         "1d3",
      "1:30",   "1:30.5", "0:0:1.5",   "-1:30",      "1E+05",        "1e-300",       "1e300",
      "0.1",    "-0",     "0e5",       "-0.00e-47",  "9007199254740993",            "4.9e-324",
      "1e-320", "2.2250738585072014e-308", "1.7976931348623157e308", "123456789012345678901234567890",
      "0000000000000000000000000000000000000000000000001.5", "1e0000000000000000000000000000000000000005",
      "0.30000000000000004", "\"3.25\"",
  };
  for (const char* spelling : spellings) {
    SCOPED_TRACE(spelling);
    const std::string text = spelling;
    const std::string bare = text.front() == '"' ? text.substr(1, text.size() - 2) : text;
    const double expected = scan_data_number(bare, 0).value;
    // A point between two digits can be a decimal comma; any other stays.
    std::string decimalComma = bare;
    const std::size_t point = bare.find('.');
    if (point != std::string::npos && point > 0 && point + 1 < bare.size() && std::isdigit(bare[point - 1]) != 0 &&
        std::isdigit(bare[point + 1]) != 0 && bare.find(':') == std::string::npos) {
      decimalComma[point] = ',';
    }
    const char* const files[][2] = {{"obs.dat", " "}, {"obs.csv", ","}, {"obs2.csv", ";"}};
    for (const auto& file : files) {
      const std::string separator = file[1];
      const std::string value = separator == ";" ? decimalComma : text;
      RunOutput out = run_analysis(program(std::string("DATA \"") + file[0] + "\";"),
                                   {{file[0], "1" + separator + "2\n" + value + separator + "3\n4" + separator + value +
                                                  "\n5" + separator + "6\n"}});
      EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << file[0] << out.listing;
      const std::vector<double> got = table_values();
      ASSERT_EQ(got.size(), 8u) << file[0];
      EXPECT_EQ(std::memcmp(&got[2], &expected, sizeof expected), 0) << file[0] << " " << got[2] << " " << expected;
      EXPECT_EQ(std::memcmp(&got[5], &expected, sizeof expected), 0) << file[0] << " " << got[5] << " " << expected;
    }
  }
}

}  // namespace
