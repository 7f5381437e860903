// observations_test.cpp - the observations of the DATA statement: the
// number scanner, the records of inline data and data files read from a
// data request, headings, missing values, files as R
// writes them, and every fatal data error.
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

// Programs here hold a line with the refused character @, so they end with STATUS_NOT_COMPUTED
// once the records are read and no fit disturbs the table. Tests compare the position of the first
// "--> Error: " in the listing with the position of this text. Equal positions mean that no other
// error came before it, but they are also equal when neither is found.
const std::string kSentinel = "--> Error: Invalid character in program: @ (0x40)\n";

// The scanner gets a text and a start offset and gives back a status, a value and the place where
// it stopped. Values are compared exactly, so a result one bit off the nearest double fails.
TEST(Observations, ScannerReadsDecimalBase60AndExponentForms) {
  // Values written as literals here are the nearest doubles of their text.
  struct Case {
    const char* text;
    double value;
    // Index of the first character the number does not take. For "  12,5" it is 4: two blanks and
    // two digits are taken, and the comma stops the scan.
    std::size_t end;
  };
  // Fields between colons are base-60 digits: "1:02:03" is 1 * 3600 + 2 * 60 + 3 = 3723. The sign
  // covers the whole number, so "-1:30" is -90. An exponent too small for a double gives 0 and is
  // no error.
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
    // DS_OK does not mean that the text is a well-formed field: "1e" passes as 1 and "." as 0. The
    // record reader is stricter and refuses a field "1e", and it takes a lone point as a missing
    // value.
    EXPECT_EQ(n.status, DS_OK) << c.text;
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.end, c.end) << c.text;
  }

  struct Bad {
    const char* text;
    DataScanStatus status;
  };
  // Only the status is checked for these. A sign without a digit is refused although a lone point
  // is not, and a second point is reported as such even when no digit stands between the two.
  const Bad bad[] = {
      {"abc", DS_INVALID_CHARACTER}, {",1", DS_INVALID_CHARACTER}, {"-", DS_INVALID_CHARACTER},
      {"", DS_INVALID_CHARACTER},    {"1.2.3", DS_TWO_POINTS},     {"..", DS_TWO_POINTS},
  };
  for (const Bad& b : bad) EXPECT_EQ(scan_data_number(b.text, 0).status, b.status) << b.text;

  // Overflow has to be looked for in the value: too large a number comes back as infinity, and a
  // zero with an overflowing exponent as NaN instead of 0. The record reader turns both into
  // "Invalid numeric value".
  EXPECT_TRUE(std::isinf(scan_data_number("1e999", 0).value));
  EXPECT_TRUE(std::isnan(scan_data_number("0e999", 0).value));
  // The scan begins at the offset, past the x, and skips the blank before the number.
  EXPECT_DOUBLE_EQ(scan_data_number("x 42", 1).value, 42);
}

// Two input variables and two parameters; the data lines follow the DATA statement.
std::string program(const std::string& before, const std::string& data,
                    const std::string& dataStatement = "DATA;") {
  // The texts in before and data bring their own line feeds; only the DATA statement gets one
  // here. The line with @ must stand ahead of DATA; because the compiler takes what follows an
  // inline DATA statement as records, where @ would be a fatal data error instead of a counted
  // one.
  return "VARIABLES x, y;\n"
         "PARAMETERS a, b;\n" +
         before +
         "FUNCTION y = a + b * x;\n"
         "@\n" +
         dataStatement + "\n" + data;
}

// Copies the rows in use, count times the number of input variables, out of the global table. Both
// globals still hold the last analysis after run_analysis returns, so call this before the next
// run.
std::vector<double> table_values() {
  const ObservationTable& t = observationTable;
  return std::vector<double>(t.values.begin(), t.values.begin() + t.count * symbolTable.inputCount);
}

// Every case holds three records, one more than the two parameters, because fewer would end the
// run with a fatal error before the table could be compared.
TEST(Observations, ReadsRecords) {
  struct Case {
    const char* name;
    std::string source;
    ExtraFiles files;
    std::vector<double> values;
  };
  // These 406 characters are one record of which 7 and 8 are used. Were the line cut into pieces,
  // the 9 9 at its end would pass as a fourth record and the table would hold eight values instead
  // of six.
  std::string longLine = "7 8" + std::string(400, ' ') + "9 9";
  // What follows the last needed value is not examined, so "99 abc" does no harm. The line "1.2.3"
  // under DATASKIP would be fatal if it were scanned. A semicolon as separator makes the comma a
  // decimal point: "-1,5e1" is -15 and "1:30,5" is 90.5.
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
      {"quoted fields", program("", "\"1\",\"2\"\n3,\"4\"\n\"5\" 6\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"decimal commas between semicolons", program("", "0,5;2\n3 ; 4,25\n-1,5e1;1:30,5\n"), {},
       {0.5, 2, 3, 4.25, -15, 90.5}},
      {"commas and blanks in one file", program("", "1,2\n3 4\n5, 6\n"), {}, {1, 2, 3, 4, 5, 6}},
      {"byte-order mark and CRLF in a data file", program("", "", "DATA \"obs\";"),
       {{"obs.dat", "\xEF\xBB\xBF" "1 2\r\n3 4\r\n5 6\r\n"}}, {1, 2, 3, 4, 5, 6}},
      {"byte-order mark of the analysis file", "\xEF\xBB\xBF" + program("", "1 2\n3 4\n5 6\n"), {},
       {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput out = run_analysis(c.source, c.files);
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    std::vector<double> got = table_values();
    // The sizes must agree before the loop, which indexes the expected values by the table's
    // length.
    ASSERT_EQ(got.size(), c.values.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.values[i]) << i;
  }
}

// The x column holds 3, 1, 2, 7 and the y column -1, 5, 0, 2. Neither has both its extremes in the
// first or last record, so the range must come from looking at every row.
TEST(Observations, KeepsEachColumnsRangeAndDoesNotEchoData) {
  RunOutput out = run_analysis(program("", "3 -1\n1 5\n2 0\n7 2\n"));
  EXPECT_EQ(observationTable.count, 4);
  EXPECT_EQ(observationTable.values.size(), 8u);
  EXPECT_EQ(find_symbol("x")->lower, 1);
  EXPECT_EQ(find_symbol("x")->upper, 7);
  EXPECT_EQ(find_symbol("y")->lower, -1);
  EXPECT_EQ(find_symbol("y")->upper, 5);
  EXPECT_NE(out.listing.find("   5: DATA;\n"), std::string::npos);
  EXPECT_EQ(out.listing.find("   6: "), std::string::npos);
}

// Inline records take up the rest of the source, but a data file leaves the compiler free to go
// on. FUNCTION and the @ line both follow DATA here, and finding the sentinel's error shows that
// they were still compiled.
TEST(Observations, StatementsMayFollowADataFileStatement) {
  RunOutput out = run_analysis(
      "VARIABLES x, y;\nPARAMETERS a, b;\nDATA \"obs\";\nFUNCTION y = a + b * x;\n@\n",
      {{"obs.dat", "1 2\n3 4\n5 6\n"}});
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
  EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
  EXPECT_EQ(observationTable.count, 3);
}

// This is a counted compile error with its "--> Error: " prefix and a line number, unlike the
// fatal data errors below, and no record is read after it.
TEST(Observations, FileNameMustBeQuoted) {
  RunOutput out = run_analysis("VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\nDATA obs;\n");
  EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
  EXPECT_NE(out.listing.find("--> Error: The file name must be enclosed in quote signs\n"
                             "--> Error occurred on line 4\n"),
            std::string::npos)
      << out.listing;
  EXPECT_EQ(observationTable.count, 0);
}

// Gives n lines "i 2i" counted from 0, so record 3 is "3 6"; n = 0 gives an empty text.
std::string records(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  return text;
}

// A fatal data error stops the run at once, while the @ error reported before it is only counted
// and lets reading begin. A data file that cannot be opened ends with STATUS_INPUT, bad contents
// with STATUS_NOT_COMPUTED.
TEST(Observations, FatalErrorsEndTheRun) {
  // In program(): the first data line is line 6 of test.qvf, one more for
  // each line put before the FUNCTION statement.
  struct Case {
    const char* name;
    std::string source;
    ExtraFiles files;
    std::string message;  // printed as it stands on the screen and in the listing
    int exitCode;
  };
  // Three records for three parameters: equality is already refused, since there must be at least
  // one observation more than parameters.
  const std::string threeParameters =
      "VARIABLES x, y;\nPARAMETERS a, b, c;\nFUNCTION y = a + b * x + c * x * x;\nDATA;\n";
  const Case cases[] = {
      {"missing data file", "VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\nDATA \"none\";\n", {},
       "Cannot open data file: none.dat\n", STATUS_INPUT},
      {"too few values", program("", "1 2\n5\n3 4\n"), {}, "Too few values on line 7 of analysis file test.qvf: 5\n",
       STATUS_NOT_COMPUTED},
      {"too few values before a comment", program("", "1 2\n   5 // note\n"), {},
       "Too few values on line 7 of analysis file test.qvf:    5 \n", STATUS_NOT_COMPUTED},
      {"invalid character", program("", "abc\n1 2\n"), {}, "Invalid character on line 6 of analysis file test.qvf: abc\n",
       STATUS_NOT_COMPUTED},
      {"line numbers count empty and comment lines", program("", "1 2\n\n// c\n3 x\n"), {},
       "Invalid character on line 9 of analysis file test.qvf: x\n", STATUS_NOT_COMPUTED},
      {"two decimal points", program("", "1.2.3 4\n"), {},
       "Two decimal points in number on line 6 of analysis file test.qvf: 1.2.3 4\n", STATUS_NOT_COMPUTED},
      {"infinite value", program("", "1 2\n1e999 2\n"), {},
       "Invalid numeric value on line 7 of analysis file test.qvf: 1e999 2\n", STATUS_NOT_COMPUTED},
      {"not a number", program("", "1 0e999\n"), {}, "Invalid numeric value on line 6 of analysis file test.qvf: 0e999\n",
       STATUS_NOT_COMPUTED},
      {"as many observations as parameters", threeParameters + "1 2\n3 4\n5 6\n", {},
       "You must provide more observations than parameters.\nThere were 3 observations and 3 parameters.\n",
       STATUS_NOT_COMPUTED},
      {"DATASKIP past the end", program("DATASKIP 10;\n", "1 2\n3 4\n5 6\n"), {},
       "You must provide more observations than parameters.\nThere were 0 observations and 2 parameters.\n",
       STATUS_NOT_COMPUTED},
      {"errors reach the screen after NOECHO", program("NOECHO;\n", "1 2\n5\n"), {},
       "Too few values on line 8 of analysis file test.qvf: 5\n", STATUS_NOT_COMPUTED},
      // Lines of a data file count from its first: skipped, empty and heading lines too.
      {"a data file's lines", program("DATASKIP 2;\n", "", "DATA \"obs\";"),
       {{"obs.dat", "title\n\nx y\n1 2\n\n3 q\n"}}, "Invalid character on line 6 of data file obs.dat: q\n",
       STATUS_NOT_COMPUTED},
      {"commas, then semicolons", program("", "", "DATA \"obs.csv\";"),
       {{"obs.csv", "x,y\n1,2\n3 4\n\n5;6\n"}},
       "Mixed separators on line 5 of data file obs.csv (';' here, ',' from line 1): 5;6\n", STATUS_NOT_COMPUTED},
      {"semicolons, then commas", program("", "1;2\n3,4\n"), {},
       "Mixed separators on line 7 of analysis file test.qvf (',' here, ';' from line 6): 3,4\n", STATUS_NOT_COMPUTED},
      {"NA is no name in a heading", program("", "", "DATA \"obs\";"), {{"obs.dat", "x NA\n1 2\n"}},
       "Invalid character on line 1 of data file obs.dat: x NA\n", STATUS_NOT_COMPUTED},
      {"a heading is one line only", program("", "", "DATA \"obs\";"), {{"obs.dat", "x y\nu v\n1 2\n"}},
       "Invalid character on line 2 of data file obs.dat: u v\n", STATUS_NOT_COMPUTED},
      {"records after DATA; have no heading", program("", "x y\n1 2\n3 4\n5 6\n"), {},
       "Invalid character on line 6 of analysis file test.qvf: x y\n", STATUS_NOT_COMPUTED},
      {"records in an include file", "VARIABLES x, y;\nPARAMETERS a, b;\nFUNCTION y = a + b * x;\n#include \"rec\"\n",
       {{"rec.qvf", "// the records\nDATA;\n1 2\n3 4 5\n6\n"}},
       "Too few values on line 5 of include file rec.qvf: 6\n", STATUS_NOT_COMPUTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput out = run_analysis(c.source, c.files);
    EXPECT_EQ(out.exitCode, c.exitCode);
    EXPECT_NE(out.screen.find(c.message), std::string::npos) << out.screen;
    // The message must reach both places, also when NOECHO has been given.
    EXPECT_NE(out.listing.find(c.message), std::string::npos) << out.listing;
    // Fatal data errors are printed bare, without the prefix that counted errors carry.
    EXPECT_EQ(out.listing.find("--> Error: " + c.message), std::string::npos);
    // The run ended right there.
    ASSERT_GE(out.listing.size(), c.message.size());
    // The size check before this is needed because the subtraction is unsigned: with a listing
    // shorter than the message it would wrap, and substr would throw.
    EXPECT_EQ(out.listing.substr(out.listing.size() - c.message.size()), c.message);
  }
}

// The scanner stops quietly where a number ends and even accepts "1e" as 1, so the record reader
// must also see that the number fills its field. Without that, "5-2" would enter the table as 5.
TEST(Observations, AFieldThatOnlyBeginsWithANumberIsAnError) {
  // Each bad field stands as the second of two in a record of a data file.
  struct Case {
    const char* file;     // the data file's name and its separator
    const char* record;   // "%s" stands for the bad field
    const char* field;
    const char* shown;    // the field as the message shows it
  };
  // The message shows the field alone, with its quote signs and without later fields: "1,2abc,x"
  // shows 2abc. Between semicolons a comma is part of the field, so "0,5," is one field with a
  // comma too many, not 0.5 and an empty field.
  const Case cases[] = {
      {"obs.dat", "1 %s", "2abc", "2abc"},
      {"obs.dat", "1 %s", "0x10", "0x10"},
      {"obs.dat", "1 %s", "1e", "1e"},
      {"obs.dat", "1 %s", "1e+", "1e+"},
      {"obs.dat", "1 %s", "-.", "-."},
      {"obs.dat", "1 %s 7", "5-2", "5-2"},
      {"obs.csv", "1,%s,x", "2abc", "2abc"},
      {"obs.csv", "1,%s", "\"1e\"", "\"1e\""},
      {"obs.csv", "1;%s", "0,5,", "0,5,"},
      {"obs.csv", "1;%s", "2,5abc", "2,5abc"},
  };
  for (const Case& c : cases) {
    char record[64];
    // The record serves as the format string, so it must hold exactly one %s and no other percent
    // sign. The longest result is far shorter than the 64 characters of the buffer.
    std::snprintf(record, sizeof record, c.record, c.field);
    SCOPED_TRACE(record);
    RunOutput out = run_analysis(program("", "", std::string("DATA \"") + c.file + "\";"),
                                 {{c.file, std::string("3 4\n") + record + "\n5 6\n"}});
    const std::string message =
        std::string("Field 2 is not a number on line 2 of data file ") + c.file + ": " + c.shown + "\n";
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    ASSERT_GE(out.listing.size(), message.size());
    EXPECT_EQ(out.listing.substr(out.listing.size() - message.size()), message);
    EXPECT_NE(out.screen.find(message), std::string::npos) << out.screen;
  }
}

// One missing value among the needed fields drops the whole record, and the run goes on. At least
// three complete records are left in each case, enough for the two parameters.
TEST(Observations, RecordsWithMissingValuesAreSkippedAndCounted) {
  struct Case {
    const char* name;
    std::string source;
    ExtraFiles files;
    std::vector<double> values;
    std::string note;  // "" when no record is skipped
  };
  const Case cases[] = {
      {"NA, NaN and a point", program("", "1 2\nNA 3\n4 5\n6 NaN\n7 .\n8 9\nna 1\nnan 1\n"), {},
       {1, 2, 4, 5, 8, 9},
       "Skipped 5 records with missing values; the first is on line 7 of analysis file test.qvf.\n"},
      {"empty fields between commas", program("", "1,2\n3,,4\n,5\n6,\n7, ,8\n9,10\n11,12\n"), {},
       {1, 2, 9, 10, 11, 12},
       "Skipped 4 records with missing values; the first is on line 7 of analysis file test.qvf.\n"},
      {"an empty field between semicolons", program("", "1;2\n;3\n4;5\n6;7\n"), {}, {1, 2, 4, 5, 6, 7},
       "Skipped 1 record with missing values, on line 7 of analysis file test.qvf.\n"},
      {"quoted empty and NA", program("", "\"1\",\"\"\n\"NA\",2\n3,4\n5,6\n7,8\n"), {}, {3, 4, 5, 6, 7, 8},
       "Skipped 2 records with missing values; the first is on line 6 of analysis file test.qvf.\n"},
      {"after the last needed value nothing counts", program("", "1 2 NA\n3 4 ,,\n5 6 .\n"), {}, {1, 2, 3, 4, 5, 6},
       ""},
      {"in a data file", program("", "", "DATA \"obs\";"), {{"obs.dat", "x y\n1 2\n\n3 NA\n4 5\n6 7\n"}},
       {1, 2, 4, 5, 6, 7}, "Skipped 1 record with missing values, on line 4 of data file obs.dat.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput out = run_analysis(c.source, c.files);
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    EXPECT_EQ(table_values(), c.values);
    // However many records are skipped, they are told of in a single note, and there is none when
    // nothing was skipped.
    EXPECT_EQ(count_of(out.listing, "with missing values"), c.note.empty() ? 0 : 1) << out.listing;
    if (!c.note.empty()) {
      EXPECT_NE(out.listing.find(c.note), std::string::npos) << out.listing;
      EXPECT_NE(out.screen.find(c.note), std::string::npos) << out.screen;
    }
  }
  // A skipped record widens no range.
  run_analysis(program("", "5 1\n3 NA\n6 2\n7 3\n"));
  // The x value 3 stands before the NA in its record and is a valid number. A lower bound of 3
  // would mean that the range was widened before the record was known to be complete.
  EXPECT_EQ(find_symbol("x")->lower, 5);
  EXPECT_EQ(find_symbol("y")->upper, 3);
}

// A heading is looked for only in data files, in the first line left after skipped, empty and
// comment lines. It is left out of the table, and a note quotes it.
TEST(Observations, TheFirstLineOfADataFileMayBeAHeading) {
  struct Case {
    const char* name;
    std::string before;  // settings before the FUNCTION statement
    std::string data;    // obs.dat
    std::string note;    // "" when no line is skipped as a heading
  };
  // The note quotes the line with its quote signs and comment, but without the byte-order mark or
  // the carriage return. DATASKIP counts raw lines: in the case with DATASKIP 2 the empty line is
  // the second one skipped, so "x y" is then the first line.
  const Case cases[] = {
      {"names", "", "x y\n1 2\n3 4\n5 6\n", "Skipped heading line: x y\n"},
      {"quoted names", "", "\"x\",\"y\"\n1,2\n3,4\n5,6\n", "Skipped heading line: \"x\",\"y\"\n"},
      {"an empty name over row names", "", "\"\";\"y\"\n1;2\n3;4\n5;6\n", "Skipped heading line: \"\";\"y\"\n"},
      {"names with units", "", "time (min:s)\ttemp\n1\t2\n3\t4\n5\t6\n", "Skipped heading line: time (min:s)\ttemp\n"},
      {"after comment and empty lines", "", "// run 4\n\n   \nx y // columns\n1 2\n3 4\n5 6\n",
       "Skipped heading line: x y // columns\n"},
      {"after the lines DATASKIP skips", "DATASKIP 2;\n", "1 2 3\n\nx y\n1 2\n3 4\n5 6\n", "Skipped heading line: x y\n"},
      {"with a byte-order mark and CRLF", "", "\xEF\xBB\xBFx,y\r\n1,2\r\n3,4\r\n5,6\r\n", "Skipped heading line: x,y\n"},
      {"numbers are data", "", "1 2\n3 4\n5 6\n", ""},
      {"numbers are data after DATASKIP too", "DATASKIP 1;\n", "x y\n1 2\n3 4\n5 6\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutput out = run_analysis(program(c.before, "", "DATA \"obs\";"), {{"obs.dat", c.data}});
    EXPECT_EQ(out.exitCode, STATUS_NOT_COMPUTED);
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    // All cases expect the same six values, so a heading taken as data, or a first record taken as
    // a heading, shows up here.
    EXPECT_EQ(table_values(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(count_of(out.listing, "Skipped heading line: "), c.note.empty() ? 0 : 1);
    if (!c.note.empty()) {
      // Right after the DATA statement's line, on the screen as in the listing.
      EXPECT_NE(out.listing.find("DATA \"obs\";\n" + c.note), std::string::npos) << out.listing;
      EXPECT_NE(out.screen.find("DATA \"obs\";\n" + c.note), std::string::npos) << out.screen;
    }
  }
}

// The files in tests/fixtures/data are written as R writes them; the values
// expected here are those the files hold, row by row.
TEST(Observations, ReadsFilesAsRAndSpreadsheetsWriteThem) {
  // Concentration i belongs to rate i; the loop below runs over the length of conc and indexes
  // rate with it, so both lists must stay equally long.
  const std::vector<double> conc = {0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.1, 1.1};
  const std::vector<double> rate = {76, 47, 97, 107, 123, 139, 159, 152, 191, 201, 207, 200};
  std::vector<double> numbered, plain;
  for (std::size_t i = 0; i < conc.size(); ++i) {
    // Files with row names have a number counted from 1 as their first field, which the variable
    // called row takes up; the first record is 1, 0.02, 76.
    numbered.insert(numbered.end(), {static_cast<double>(i + 1), conc[i], rate[i]});
    plain.insert(plain.end(), {conc[i], rate[i]});
  }
  struct Case {
    const char* file;
    const char* variables;
    std::vector<double> values;
    std::string note;
  };
  const Case cases[] = {
      {"puromycin-treated.csv", "row, conc, rate", numbered, "Skipped heading line: \"\",\"conc\",\"rate\",\"state\"\n"},
      {"puromycin-treated-csv2.csv", "row, conc, rate", numbered,
       "Skipped heading line: \"\";\"conc\";\"rate\";\"state\"\n"},
      {"puromycin-treated-bom-crlf.csv", "conc, rate", plain, "Skipped heading line: conc,rate\n"},
      {"bod-na.txt", "row, Time, demand", {1, 1, 8.3, 2, 2, 10.3, 4, 4, 16, 5, 5, 15.6, 6, 7, 19.8},
       "Skipped heading line: \"Time\" \"demand\"\nSkipped 1 record with missing values, on line 4 of data file "
       "bod-na.txt.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string contents = read_file(std::string(QARTO_FIXTURES) + "/data/" + c.file);
    // Stops here when the fixture could not be read, so that the fault is not mistaken for one in
    // the record reader.
    ASSERT_FALSE(contents.empty());
    // The model is picked by the variable names, since its dependent variable must be one of them:
    // the rate files get one formula and bod-na.txt the other. The file's contents are handed on
    // under its own name for the DATA statement to find.
    RunOutput out = run_analysis(std::string("VARIABLES ") + c.variables + ";\nPARAMETERS a, b;\nDATA \"" + c.file +
                                     "\";\nFUNCTION " + (std::string(c.variables).find("rate") != std::string::npos
                                                              ? "rate = a * conc / (b + conc)"
                                                              : "demand = a * (1 - exp(-b * Time))") +
                                     ";\n@\n",
                                 {{c.file, contents}});
    EXPECT_EQ(out.listing.find("--> Error: "), out.listing.find(kSentinel)) << out.listing;
    EXPECT_EQ(table_values(), c.values);
    EXPECT_NE(out.listing.find(c.note), std::string::npos) << out.listing;
  }
}

// These programs have no @ line, so the first two runs go through the fit and end with exit code
// 0. The analysis is named on the command line as sub/fit, without its extension.
TEST(Observations, ADataFileIsFoundBesideTheAnalysisFile) {
  // Run from the directory above the analysis file; the copy in the current
  // directory, when there is one, comes first.
  const std::string analysis = "VARIABLES x, y;\nPARAMETERS a, b;\nDATA \"obs\";\nFUNCTION y = a + b * x;\n";
  RunOutput beside = run_analysis("", {{"sub/fit.qvf", analysis}, {"sub/obs.dat", "1 2\n3 4\n5 6\n"}}, {"sub/fit"});
  EXPECT_EQ(beside.exitCode, 0);
  EXPECT_EQ(table_values(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // Both files are valid but hold different numbers, so the table itself tells which of them was
  // read.
  RunOutput here = run_analysis("", {{"sub/fit.qvf", analysis}, {"sub/obs.dat", "1 2\n3 4\n5 6\n"},
                                     {"obs.dat", "7 8\n9 10\n11 12\n"}},
                                {"sub/fit"});
  EXPECT_EQ(here.exitCode, 0);
  EXPECT_EQ(table_values(), (std::vector<double>{7, 8, 9, 10, 11, 12}));
  // Messages name the file that was read.
  RunOutput bad = run_analysis("", {{"sub/fit.qvf", analysis}, {"sub/obs.dat", "1 2\n3 x\n"}}, {"sub/fit"});
  EXPECT_EQ(bad.exitCode, STATUS_NOT_COMPUTED);
  // The name in the message includes the directory sub, although the DATA statement says only
  // "obs".
  EXPECT_NE(bad.screen.find("Invalid character on line 2 of data file sub/obs.dat: x\n"), std::string::npos)
      << bad.screen;
}

// The sizes lie on both sides of 1338, the former bound for two inputs and three parameters:
// (16180 - 27 - 96) / 12 = 1338 rounded down. Four records are the fewest that three parameters
// allow.
TEST(Observations, LargeAndSmallTablesAreReachable) {
  const std::string head = "VARIABLES x, y;\nPARAMETERS a, b, c;\nFUNCTION y = a + b * x + c * x * x;\n@\nDATA;\n";
  struct Case {
    std::string data;
    std::int32_t count;
  };
  const Case cases[] = {
      {records(1338), 1338},
      // A blank line after as many records as a table of fixed size once held.
      {records(1338) + "\n", 1338},
      {records(1339), 1339},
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

// The nines are chosen because a leftover piece of the line would scan as a number. With one field
// where two are needed it would end the run, and the count of 2 would not be reached.
TEST(Observations, InlineDataBeginAfterALongDataLine) {
  // The DATA line is longer than one 199-character piece; its rest is not a record.
  std::string source = "VARIABLES y, x;\nPARAMETERS b;\nFUNCTION y = b * x;\nDATA; //" + std::string(300, '9') +
                       "\n1 2\n3 4\n";
  RunOutput out = run_analysis(source);
  EXPECT_EQ(observationTable.count, 2) << out.screen;
}

// The file keep is there only to bring the directory sub.d into being. On some platforms fopen
// succeeds on a directory and only reading fails, so a successful open is not proof enough of a
// data file. The name has an extension already and gets no .dat.
TEST(Observations, ADirectoryIsNotADataFile) {
  RunOutput out = run_analysis("VARIABLES y, x;\nPARAMETERS b;\nFUNCTION y = b * x;\nDATA \"sub.d\";\n",
                               {{"sub.d/keep", ""}});
  EXPECT_NE(out.screen.find("Cannot open data file: sub.d\n"), std::string::npos) << out.screen;
}

// A data request read on its own: two input variables and one parameter,
// the records in a file of a fresh directory.
class ObservationRequest : public ::testing::Test {
 protected:
  // The symbols, the table and the run state are globals that earlier tests in the same process
  // have filled, so they are cleared before anything is defined. Defining x before y makes x the
  // first column. With one parameter, a request needs at least two records.
  void SetUp() override {
    reset_symbols();
    reset_observations();
    reset_run_state();
    x = define_kind("x", SK_INPUT);
    y = define_kind("y", SK_INPUT);
    Symbol* b = define_kind("b", SK_PARAMETER);
    symbolTable.parameters[0] = b;
    symbolTable.parameterCount = 1;
    // The random suffix keeps test processes running at the same time out of each other's
    // directories.
    dir = std::filesystem::temp_directory_path() / ("qarto_observations_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  // The capture is released here too, because a test that leaves early would otherwise leave the
  // console pointing at a string that no longer exists.
  void TearDown() override {
    set_screen_capture(nullptr);
    reset_symbols();
    reset_observations();
    reset_run_state();
    std::filesystem::remove_all(dir);
  }
  // Binary mode keeps the line feeds as given. The temporary stream is closed at the end of its
  // statement, so the file is complete when the path is returned.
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
  // Leaves out the names and the line of dashes, which could not be read as a record.
  request.skip = 2;
  read_observations(request);
  EXPECT_EQ(observationTable.count, 3);
  EXPECT_EQ(observationTable.values.size(), 6u);
  // Row-major, one row of V = 2 values per record; the blank line is no record.
  const std::vector<double> rows(observationTable.values.begin(), observationTable.values.begin() + 6);
  EXPECT_EQ(rows, (std::vector<double>{1, 2, -3, 4, 5, -6}));
  EXPECT_EQ(x->lower, -3);
  EXPECT_EQ(x->upper, 5);
  EXPECT_EQ(y->lower, -6);
  EXPECT_EQ(y->upper, 4);
}

TEST_F(ObservationRequest, InlineRecordsAreReadFromTheAnalysisFile) {
  // Stands in for the compiler, which leaves the source at the first line after DATA;. The file
  // here begins with the records, so reading can start at once.
  runState.source = std::fopen(write("a.qvf", "7 8\n9 10\n").c_str(), "r");
  DataRequest request;
  request.inAnalysisFile = true;
  read_observations(request);
  EXPECT_EQ(observationTable.count, 2);
  // Values 2 and 3 are the second record, since row i begins at i * 2.
  EXPECT_EQ(observationTable.values[2], 9);
  EXPECT_EQ(observationTable.values[3], 10);
  // The model's variables start over: inputs at observation 1, work
  // variables at their initial values.
  Symbol* w = define_kind("w", SK_WORK);
  // The current values of w, x and y are set to something else first, so that the expected ones
  // can only come from reset_work_values: w from its initial value, x and y from the first record,
  // 7 8.
  w->initialValue = 2.5;
  w->value = 9;
  x->value = y->value = 0;
  reset_work_values();
  EXPECT_EQ(x->value, 7);
  EXPECT_EQ(y->value, 8);
  EXPECT_EQ(w->value, 2.5);
}

// A fatal data error is thrown as a RunEnd that carries the exit code. Calling read_observations
// directly means that the test must catch it itself.
TEST_F(ObservationRequest, AMissingFileEndsTheRun) {
  DataRequest request;
  request.fileName = (dir / "absent.dat").string();
  std::string screen;
  set_screen_capture(&screen);
  // No exit code expected here is -1, so the value stays recognisable if nothing is thrown.
  int exitCode = -1;
  try {
    read_observations(request);
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
  }
  // Placed after the handler so that it is reached whether or not RunEnd was thrown, and before
  // screen goes out of scope.
  set_screen_capture(nullptr);
  EXPECT_EQ(exitCode, STATUS_INPUT);
  // The whole captured text is compared, so nothing else may be printed, and the path appears just
  // as the request gave it.
  EXPECT_EQ(screen, "Cannot open data file: " + request.fileName + "\n");
}

}  // namespace
