// data_statement_test.cpp - the DATA statement compiled into the request
// that the data reader receives: which file, or the records that follow in
// the analysis file, and the lines to skip.
#include "lang/data_statement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/data_request.h"
#include "base/run_settings.h"
#include "base/run_state.h"
#include "lang/compiler_state.h"
#include "lang/source_reader.h"
#include "lang/statements.h"
#include "platform/console.h"

namespace fs = std::filesystem;

namespace {

// What the reader was handed, with the lines of the analysis file that
// were left for it to read.
struct Received {
  DataRequest request;
  bool dataSeen = false;
  std::vector<std::string> lines;
};

std::vector<Received> received;

void record_request(const DataRequest& request) {
  Received r;
  r.request = request;
  r.dataSeen = compilerState.dataSeen;
  // Like the reading of the records, to the end of the file.
  std::string line;
  while (request.inAnalysisFile && runState.source != nullptr && read_raw_line(runState.source, line)) {
    r.lines.push_back(line);
  }
  received.push_back(r);
}

class DataStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("qarto_data_statement_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    fs::current_path(dir);
    set_data_reader(record_request);
  }
  void TearDown() override {
    set_data_reader(nullptr);
    reset_all();
    fs::current_path(home);
    fs::remove_all(dir);
  }
  static void reset_all() {
    set_screen_capture(nullptr);
    reset_lexer();
    reset_reader();
    reset_run_state();
    reset_settings();
    reset_compiler_state();
    received.clear();
  }

  // Compiles the statements of `source`, one after another, to its end.
  void compile(const std::string& source) {
    {
      std::ofstream out("main.qvf", std::ios::binary);
      out << source;
    }
    runState.source = std::fopen("main.qvf", "r");
    set_screen_capture(&screen);
    compile_program();
    set_screen_capture(nullptr);
  }

  fs::path home;
  fs::path dir;
  std::string screen;
};

TEST_F(DataStatement, AQuotedNameIsTheDataFileWithItsDefaultExtension) {
  struct Case {
    const char* source;
    const char* fileName;
  } cases[] = {
      {"DATA \"obs\";", "obs.dat"},
      {"DATA \"OBS\";", "OBS.DAT"},        // an upper-case name gets an upper-case extension
      {"DATA \"run.txt\";", "run.txt"},    // a name with an extension keeps it
      {"data \"sub/obs\"", "sub/obs.dat"}, // no ";" is needed after the name
  };
  for (const Case& c : cases) {
    reset_all();
    set_data_reader(record_request);
    compile(c.source);
    ASSERT_EQ(received.size(), 1u) << c.source;
    EXPECT_FALSE(received[0].request.inAnalysisFile) << c.source;
    EXPECT_EQ(received[0].request.fileName, c.fileName) << c.source;
    EXPECT_EQ(received[0].request.skip, 0) << c.source;
    EXPECT_TRUE(received[0].dataSeen) << c.source;
    EXPECT_EQ(runState.compileErrorCount, 0) << c.source;
  }
}

TEST_F(DataStatement, TheSkipIsTheDataskipSettingInForceAtTheStatement) {
  compile("DATA \"a\";\nDATASKIP = 3;\nDATA \"b\";\nDATASKIP 0;\nDATA \"c\";\n");
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].request.skip, 0);
  EXPECT_EQ(received[1].request.skip, 3);
  EXPECT_EQ(received[1].request.fileName, "b.dat");
  EXPECT_EQ(received[2].request.skip, 0);
}

TEST_F(DataStatement, InlineRecordsBeginOnTheLineAfterTheSemicolon) {
  compile("DATA; // the records\n1 2\n3 4\n");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].request.inAnalysisFile);
  EXPECT_EQ(received[0].request.fileName, "");
  EXPECT_EQ(received[0].lines, (std::vector<std::string>{"1 2", "3 4"}));
}

TEST_F(DataStatement, TheRestOfALongStatementLineIsNotARecord) {
  // The reader takes 199 characters of a line at a time; the rest of the
  // DATA line is still before the first record.
  std::string longLine = "DATA;" + std::string(300, ' ') + "not a record";
  compile(longLine + "\n5 6\n");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].lines, std::vector<std::string>{"5 6"});
}

TEST_F(DataStatement, InlineRecordsKnowTheFileAndTheLineTheyBeginOn) {
  // Lines are counted in the file that holds the records, as an editor
  // counts them: a line longer than the reader's pieces is one line.
  struct Case {
    const char* name;
    std::string source;
    std::string include;  // inc.qvf, when not empty
    std::string sourceName;
    bool inIncludeFile;
    std::int32_t firstLine;
  } cases[] = {
      {"first line", "DATA;\n1 2\n", "", "main.qvf", false, 2},
      {"semicolon on a line of its own", "\n\nDATA\n;\n1 2\n", "", "main.qvf", false, 5},
      {"after a long line", std::string(450, ' ') + "\nDATA;\n1 2\n", "", "main.qvf", false, 3},
      {"after a long DATA line", "DATA; //" + std::string(400, 'c') + "\n1 2\n", "", "main.qvf", false, 2},
      {"in an include file", "// a\n// b\n#include \"inc\"\n", "// c\n\nDATA;\n1 2\n", "inc.qvf", true, 4},
  };
  for (const Case& c : cases) {
    reset_all();
    set_data_reader(record_request);
    if (!c.include.empty()) std::ofstream("inc.qvf", std::ios::binary) << c.include;
    runState.analysisPath = "main.qvf";
    compile(c.source);
    ASSERT_EQ(received.size(), 1u) << c.name;
    const DataRequest& request = received[0].request;
    EXPECT_TRUE(request.inAnalysisFile) << c.name;
    EXPECT_EQ(request.sourceName, c.sourceName) << c.name;
    EXPECT_EQ(request.inIncludeFile, c.inIncludeFile) << c.name;
    EXPECT_EQ(request.firstLine, c.firstLine) << c.name;
    EXPECT_EQ(received[0].lines, std::vector<std::string>{"1 2"}) << c.name;
  }
}

TEST_F(DataStatement, AnUnquotedNameIsACompileErrorAndNoRequest) {
  compile("\nDATA obs;\n");
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(compilerState.dataSeen);
  EXPECT_EQ(runState.compileErrorCount, 1);
  EXPECT_NE(screen.find("--> Error: The file name must be enclosed in quote signs\n--> Error occurred on line 2\n"),
            std::string::npos)
      << screen;
}

}  // namespace
