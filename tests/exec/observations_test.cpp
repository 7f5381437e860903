// observations_test.cpp - the observations of the DATA statement: the
// observation limit, the number scanner, the records of inline data and data
// files read from a data request, and every fatal data error.
#include "exec/observations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/data_request.h"
#include "base/run_state.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "support/analysis_runner.h"

namespace {

const std::string kSentinel = "--> Error: Invalid character in program: @ (0x40)\n";

TEST(Observations, LimitFollowsBothBounds) {
  struct Case {
    int inputs, parameters;
    std::int32_t limit;
  };
  const Case cases[] = {
      {2, 3, 1338},   // a = 8180 / 3 = 2726, b = (16180 - 27 - 96) / 12 = 1338
      {0, 0, 2696},   // c taken as 1: a = 8180, b = 16180 / 6
      {1, 1, 2018},   // b = (16180 - 3 - 32) / 8
      {1, 2, 1610},   // b = (16180 - 12 - 64) / 10
      {5, 0, 1636},   // a = 8180 / 5 is the smaller
      {25, 25, 241},  // b = (16180 - 1875 - 800) / 56
      {25, 1, 327},   // a = 8180 / 25
  };
  for (const Case& c : cases) {
    EXPECT_EQ(observation_limit(c.inputs, c.parameters), c.limit) << c.inputs << " " << c.parameters;
  }
}

TEST(Observations, ScannerReadsDecimalBase60AndExponentForms) {
  // Values written as literals here are the nearest doubles of their text.
  struct Case {
    const char* text;
    double value;
    std::size_t end;
  };
  const Case cases[] = {
      {"1.5e3", 1500, 5},
      {"-.25", -0.25, 4},
      {"+7", 7, 2},
      {"2D-2", 0.02, 4},
      {"1E+2", 100, 4},
      {"1e", 1, 2},
      {"3.", 3, 2},
      {".", 0, 1},
      {"1:30", 90, 4},
      {"0:1:30", 90, 6},
      {"1:02:03", 3723, 7},
      {"1:30.5", 90.5, 6},  // the point scales the last field only
      {"-1:30", -90, 5},
      {"  12,5", 12, 4},
      {"7 8", 7, 1},
      {"1e-999", 0, 6},
      // The nearest double, as for a constant of the same text in the program.
      {"0.3", 0.3, 3},
      {"1.1e-1", 0.11, 6},
      {"123.456", 123.456, 7},
  };
  for (const Case& c : cases) {
    DataNumber n = scan_data_number(c.text, 0);
    EXPECT_EQ(n.status, DS_OK) << c.text;
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.end, c.end) << c.text;
  }

  struct Bad {
    const char* text;
    DataScanStatus status;
  };
  const Bad bad[] = {
      {"abc", DS_INVALID_CHARACTER}, {",1", DS_INVALID_CHARACTER}, {"-", DS_INVALID_CHARACTER},
      {"", DS_INVALID_CHARACTER},    {"1.2.3", DS_TWO_POINTS},     {"..", DS_TWO_POINTS},
  };
  for (const Bad& b : bad) EXPECT_EQ(scan_data_number(b.text, 0).status, b.status) << b.text;

  EXPECT_TRUE(std::isinf(scan_data_number("1e999", 0).value));
  EXPECT_TRUE(std::isnan(scan_data_number("0e999", 0).value));
  EXPECT_DOUBLE_EQ(scan_data_number("x 42", 1).value, 42);
}

// Two input variables and two parameters; the data lines follow the DATA statement.
std::string program(const std::string& before, const std::string& data,
                    const std::string& dataStatement = "DATA;") {
  return "VARIABLES x, y;\n"
         "PARAMETERS a, b;\n" +
         before +
         "FUNCTION y = a + b * x;\n"
         "@\n" +
         dataStatement + "\n" + data;
}

std::vector<double> table_values() {
  const ObservationTable& t = observationTable;
  return std::vector<double>(t.values.begin(), t.values.begin() + t.count * symbolTable.inputCount);
}

TEST(Observations, ReadsRecords) {
  struct Case {
    const char* name;
    std::string source;
    ExtraFiles files;
    std::vector<double> values;
  };
  std::string longLine = "7 8" + std::string(400, ' ') + "9 9";
  const Case cases[] = {
      {"inline", program("", "1 2\n3 4\n5 6\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"comments and blank lines", program("", "\n1 2 // first\n// only a comment\n   \n\t\n3 4\n5 6\n"), {},
       {1, 2, 3, 4, 5, 6}},
      {"commas", program("", "1,2\n3 , 4\n5,6,\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"extra values ignored", program("", "1 2 99 abc\n3 4\n5 6\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"number forms", program("", "1:30 -.25\n2D-2 1.5e3\n1:30.5 +7\n"), {},
       {90, -0.25, 0.02, 1500, 90.5, 7}},
      {"carriage returns", program("", "1 2\r\n3 4\r\n5 6\r\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"long line stays one record", program("", "1 2\n" + longLine + "\n5 6\n"), {}, {1, 2, 7, 8, 5, 6}},
      {"DATASKIP", program("DATASKIP = 2;\n", "x y\n1.2.3\n1 2\n3 4\n5 6\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"data file", program("", "", "DATA \"obs\";"),
       {{"obs.dat", "1 2\n3 4\n5 6\n"}}, {1, 2, 3, 4, 5, 6}},
      {"data file with extension kept", program("", "", "DATA \"o.txt\";"),
       {{"o.txt", "2 1\n4 3\n6 5\n"}}, {2, 1, 4, 3, 6, 5}},
      {"upper-case data file name", program("", "", "DATA \"OBS\";"),
       {{"OBS.DAT", "1 2\n3 4\n5 6\n"}}, {1, 2, 3, 4, 5, 6}},
      {"DATASKIP in a data file", program("DATASKIP 1;\n", "", "DATA \"obs\";"),
       {{"obs.dat", "header\n1 2\n3 4\n5 6\n"}}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput out = run_analysis(c.source, c.files);
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    std::vector<double> got = table_values();
    ASSERT_EQ(got.size(), c.values.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.values[i]) << i;
  }
}

TEST(Observations, KeepsEachColumnsRangeAndDoesNotEchoData) {
  RunOutput out = run_analysis(program("", "3 -1\n1 5\n2 0\n7 2\n"));
  EXPECT_EQ(observationTable.count, 4);
  EXPECT_EQ(observationTable.limit, 1610);
  EXPECT_EQ(find_symbol("x")->lower, 1);
  EXPECT_EQ(find_symbol("x")->upper, 7);
  EXPECT_EQ(find_symbol("y")->lower, -1);
  EXPECT_EQ(find_symbol("y")->upper, 5);
  EXPECT_NE(out.listing.find("   5: DATA;\n"), std::string::npos);
  EXPECT_EQ(out.listing.find("   6: "), std::string::npos);
}

TEST(Observations, StatementsMayFollowADataFileStatement) {
  RunOutput out = run_analysis(
      "VARIABLES x, y;\nPARAMETERS a, b;\nDATA \"obs\";\nFUNCTION y = a + b * x;\n@\n",
      {{"obs.dat", "1 2\n3 4\n5 6\n"}});
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
  EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
  EXPECT_EQ(observationTable.count, 3);
}

TEST(Observations, FileNameMustBeQuoted) {
  RunOutput out = run_analysis("VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\nDATA obs;\n");
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
  EXPECT_NE(out.listing.find("--> Error: The file name must be enclosed in quote signs\n"
                             "--> Error occurred on line 4\n"),
            std::string::npos)
      << out.listing;
  EXPECT_EQ(observationTable.count, 0);
}

std::string records(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  return text;
}

TEST(Observations, FatalErrorsEndTheRun) {
  struct Case {
    const char* name;
    std::string source;
    ExtraFiles files;
    std::string message;  // printed as it stands on the screen and in the listing
  };
  const std::string threeParameters =
      "VARIABLES x, y;\nPARAMETERS a, b, c;\nFUNCTION y = a + b * x + c * x * x;\nDATA;\n";
  const Case cases[] = {
      {"missing data file", "VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\nDATA \"none\";\n", {},
       "Cannot open data file: none.dat\n"},
      {"too few values", program("", "1 2\n5\n3 4\n"), {}, "Data record 2 has too few values: 5\n"},
      {"too few values before a comment", program("", "1 2\n   5 // note\n"), {},
       "Data record 2 has too few values:    5 \n"},
      {"invalid character", program("", "abc\n1 2\n"), {}, "Invalid character on data record 1: abc\n"},
      {"comma before the first value", program("", "1 2\n,3 4\n"), {},
       "Invalid character on data record 2: ,3 4\n"},
      {"record numbers skip empty lines", program("", "1 2\n\n// c\n3 x\n"), {},
       "Invalid character on data record 2: x\n"},
      {"two decimal points", program("", "1.2.3 4\n"), {}, "Two decimal points in number: 1.2.3 4\n"},
      {"infinite value", program("", "1 2\n1e999 2\n"), {}, "Invalid numeric value on data record 2: 1e999 2\n"},
      {"not a number", program("", "1 0e999\n"), {}, "Invalid numeric value on data record 1: 0e999\n"},
      {"as many observations as parameters", threeParameters + "1 2\n3 4\n5 6\n", {},
       "You must provide more observations than parameters.\nThere were 3 observations and 3 parameters.\n"},
      {"DATASKIP past the end", program("DATASKIP 10;\n", "1 2\n3 4\n5 6\n"), {},
       "You must provide more observations than parameters.\nThere were 0 observations and 2 parameters.\n"},
      {"a blank line past the limit", threeParameters + records(1338) + "\n", {},
       "With 2 variables and 3 parameters,\nyou are limited to at most 1338 observation records\n"},
      {"errors reach the screen after NOECHO", program("NOECHO;\n", "1 2\n5\n"), {},
       "Data record 2 has too few values: 5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput out = run_analysis(c.source, c.files);
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    EXPECT_NE(out.screen.find(c.message), std::string::npos) << out.screen;
    EXPECT_NE(out.listing.find(c.message), std::string::npos) << out.listing;
    EXPECT_EQ(out.listing.find("--> Error: " + c.message), std::string::npos);
    // The run ended right there.
    ASSERT_GE(out.listing.size(), c.message.size());
    EXPECT_EQ(out.listing.substr(out.listing.size() - c.message.size()), c.message);
  }
}

TEST(Observations, LimitAndMinimumAreReachable) {
  const std::string head = "VARIABLES x, y;\nPARAMETERS a, b, c;\nFUNCTION y = a + b * x + c * x * x;\n@\nDATA;\n";
  struct Case {
    std::string data;
    std::int32_t count;
  };
  const Case cases[] = {
      {records(1338), 1338},
      {"1 2\n3 4\n5 6\n7 8\n", 4},
  };
  for (const Case& c : cases) {
    RunOutput out = run_analysis(head + c.data);
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    EXPECT_EQ(observationTable.count, c.count);
  }
}

}  // namespace

namespace {

TEST(Observations, InlineDataBeginAfterALongDataLine) {
  // The DATA line is longer than one 199-character piece; its rest is not a record.
  std::string source = "VARIABLES y, x;\nPARAMETERS b;\nFUNCTION y = b * x;\nDATA; //" + std::string(300, '9') +
                       "\n1 2\n3 4\n";
  RunOutput out = run_analysis(source);
  EXPECT_EQ(observationTable.count, 2) << out.screen;
}

TEST(Observations, ADirectoryIsNotADataFile) {
  RunOutput out = run_analysis("VARIABLES y, x;\nPARAMETERS b;\nFUNCTION y = b * x;\nDATA \"sub.d\";\n",
                               {{"sub.d/keep", ""}});
  EXPECT_NE(out.screen.find("Cannot open data file: sub.d\n"), std::string::npos) << out.screen;
}

// A data request read on its own: two input variables and one parameter,
// the records in a file of a fresh directory.
class ObservationRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_symbols();
    reset_observations();
    reset_run_state();
    x = define_kind("x", SK_INPUT);
    y = define_kind("y", SK_INPUT);
    Symbol* b = define_kind("b", SK_PARAMETER);
    symbolTable.parameters[0] = b;
    symbolTable.parameterCount = 1;
    dir = std::filesystem::temp_directory_path() / ("qarto_observations_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    set_screen_capture(nullptr);
    reset_symbols();
    reset_observations();
    reset_run_state();
    std::filesystem::remove_all(dir);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  Symbol* x = nullptr;
  Symbol* y = nullptr;
  std::filesystem::path dir;
};

TEST_F(ObservationRequest, ReadsTheNamedFileAfterItsSkippedLines) {
  DataRequest request;
  request.fileName = write("obs.dat", "x y\n-- --\n1 2\n\n-3, 4 // a note\n5 -6\n");
  request.skip = 2;
  read_observations(request);
  EXPECT_EQ(observationTable.count, 3);
  EXPECT_EQ(observationTable.limit, observation_limit(2, 1));
  // Row-major, one row of V = 2 values per record; the blank line is no record.
  const std::vector<double> rows(observationTable.values.begin(), observationTable.values.begin() + 6);
  EXPECT_EQ(rows, (std::vector<double>{1, 2, -3, 4, 5, -6}));
  EXPECT_EQ(x->lower, -3);
  EXPECT_EQ(x->upper, 5);
  EXPECT_EQ(y->lower, -6);
  EXPECT_EQ(y->upper, 4);
}

TEST_F(ObservationRequest, InlineRecordsAreReadFromTheAnalysisFile) {
  runState.source = std::fopen(write("a.qvf", "7 8\n9 10\n").c_str(), "r");
  DataRequest request;
  request.inAnalysisFile = true;
  read_observations(request);
  EXPECT_EQ(observationTable.count, 2);
  EXPECT_EQ(observationTable.values[2], 9);
  EXPECT_EQ(observationTable.values[3], 10);
  // The model's variables start over: inputs at observation 1, work
  // variables at their initial values.
  Symbol* w = define_kind("w", SK_WORK);
  w->initialValue = 2.5;
  w->value = 9;
  x->value = y->value = 0;
  reset_work_values();
  EXPECT_EQ(x->value, 7);
  EXPECT_EQ(y->value, 8);
  EXPECT_EQ(w->value, 2.5);
}

TEST_F(ObservationRequest, AMissingFileEndsTheRun) {
  DataRequest request;
  request.fileName = (dir / "absent.dat").string();
  std::string screen;
  set_screen_capture(&screen);
  int exitCode = -1;
  try {
    read_observations(request);
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
  }
  set_screen_capture(nullptr);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(screen, "Cannot open data file: " + request.fileName + "\n");
}

}  // namespace
