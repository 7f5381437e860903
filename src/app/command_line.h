// command_line.h - the arguments and options of the qarto command.
#pragma once

#include <string>
#include <vector>

enum class CommandAction {
  Run,      // analyse the named file
  Help,     // print the help text
  Version,  // print the version
  Refuse,   // the command line is wrong: print the refusal and the usage line
};

struct CommandLine {
  CommandAction action = CommandAction::Run;
  std::string analysisName;   // the analysis file as given, before the default extension
  std::string listingName;    // the listing as given, when listingGiven
  bool listingGiven = false;  // false: the listing is named after the analysis file
  std::string refusal;        // for Refuse: what is wrong
};

// Reads the arguments after the program name.  Options come before "--";
// whatever follows "--" is a file name even when it begins with '-'.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// "Usage: qarto ..." without a line end.
std::string usage_line();
// The usage line, one line per argument and option, and where the manual is.
std::string help_text();
// The program's version, one line.
std::string version_text();
