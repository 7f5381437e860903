// analysis_runner.h - runs QARTO on analysis texts for the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunOutput {
  int exitCode = -1;
  std::string screen;   // everything written to the screen
  std::string listing;  // the listing file's contents ("" when none was written)
  std::string directory;  // the temporary directory the run worked in
};

using ExtraFiles = std::vector<std::pair<std::string, std::string>>;  // name, contents

// In-process: writes `source` as test.qvf (and the extra files) into a fresh
// temporary directory, runs the whole run sequence there with the arguments
// "test.qvf" (or `arguments` when given), captures the screen and reads the
// listing test.lst.  The run-wide records keep that run's state until the next
// run, so a test may inspect runSettings, symbolTable and observationTable.
RunOutput run_analysis(const std::string& source, const ExtraFiles& extraFiles = {},
                       const std::vector<std::string>& arguments = {});

// Out of process: runs the built qarto executable in a fresh temporary
// directory holding the given files, with the given arguments and no standard input.
RunOutput run_qarto_exe(const std::vector<std::string>& arguments, const ExtraFiles& files,
                        const std::string& listingName = "");

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string read_file(const std::string& path);

// How many times `part` stands in `text`, occurrences not overlapping.
int count_of(const std::string& text, const std::string& part);
