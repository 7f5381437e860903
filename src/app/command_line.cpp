// command_line.cpp - the arguments and options of the qarto command.
#include "app/command_line.h"

#include "platform/number_format.h"
#include "report/final_results.h"

#ifndef QARTO_PROGRAM_VERSION
#define QARTO_PROGRAM_VERSION "unknown"
#endif
#ifndef QARTO_MANUAL_PATH
// Has to be a string literal: help_text joins it to its neighbours by literal concatenation.
#define QARTO_MANUAL_PATH "docs/manual.md"
#endif

// Turns the argument list into one CommandLine value and supplies the texts printed for help,
// version and usage. Arguments are read left to right in a single pass; the first one that settles
// the outcome returns at once, and the others collect as at most two file names. Nothing is
// printed or opened here: the caller acts on the action field, which stays Run unless a branch
// changes it.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    // Help and version are answered as soon as they are met, like the
    // refusal of an unknown option: what follows is not looked at.
    if (!optionsEnded && argument == "--") {
      // Only the first "--" is dropped; a second one is taken as a file name.
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
      command.action = CommandAction::Help;
      return command;
    } else if (!optionsEnded && argument == "--version") {
      command.action = CommandAction::Version;
      return command;
    } else if (!optionsEnded && !argument.empty() && argument[0] == '-') {
      // Not opened as a file: "-x" would otherwise be read as -x.qvf.
      command.action = CommandAction::Refuse;
      // A lone "-" lands here too, while an empty argument passes on as a name.
      command.refusal = format_text("Unknown option: %s (a file name that begins with '-' goes after --)",
                                    argument.c_str());
      return command;
    } else if (names.size() == 2) {
      // Options are tested first, so "a b --help" still gives help, but "a b c --help" is refused
      // at c.
      command.action = CommandAction::Refuse;
      command.refusal = format_text("Too many arguments: %s", argument.c_str());
      return command;
    } else {
      names.push_back(argument);
    }
  }
  // Reached with no arguments at all, and also with "--" alone.
  if (names.empty()) {
    command.action = CommandAction::Refuse;
    command.refusal = "You must specify an analysis file name as the first argument.";
    return command;
  }
  command.analysisName = names[0];
  if (names.size() == 2) {
    command.listingName = names[1];
    // A flag of its own keeps a listing given as an empty string distinct from none given.
    command.listingGiven = true;
  }
  return command;
}

std::string usage_line() { return "Usage: qarto [options] [--] analysis-file [listing-file]"; }

std::string help_text() {
  return usage_line() +
         "\n"
         "Fits the model of an analysis file to its data by nonlinear least squares\n"
         "and writes the listing of the run.\n"
         "\n"
         "  analysis-file  the analysis file; .qvf is added to a name without an extension\n"
         "  listing-file   the listing to write; by default the analysis file's name with .lst\n"
         "  -h, --help     print this help and exit\n"
         "  --version      print the version and exit\n"
         "  --             end of the options: a file name after it may begin with -\n"
         "\n"
         "Exit status: 0 ran and every fit converged, 1 wrong command line or an input\n"
         "file that cannot be read, 2 not computed (errors in the analysis or the data),\n"
         "3 a fit did not converge, 4 a file could not be written whole.\n"
         "\n"
         "The manual: man qarto, and the whole manual in " QARTO_MANUAL_PATH "\n"
         "(docs/manual.md in the source tree).\n";
}

std::string version_text() {
  return format_text("qarto %s (listing layout %.1f)\n", QARTO_PROGRAM_VERSION, QARTO_VERSION);
}
