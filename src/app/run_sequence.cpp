// run_sequence.cpp - the order of a run: arguments, the analysis and
// listing files, the built-in variable srand, the compiler, the end and
// the exit status it leaves.
#include "app/run_sequence.h"

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <new>

#include "fit/engine_state.h"
#include "app/fit_driver.h"
#include "app/command_line.h"
#include "app/compiler.h"
#include "base/run_settings.h"
#include "platform/random.h"
#include "plot/draw_plots.h"
#include "report/final_results.h"
#include "app/computation.h"
#include "lang/symbols.h"
#include "platform/console.h"
#include "platform/number_format.h"
#include "platform/phase_clock.h"
#include "app/listing_file.h"
#include "base/file_identity.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"

namespace {

std::int32_t iterationCap = 0;  // set only by a harness; 0: no cap

// Help, the version and a refused command line end the run before any
// file is opened.  False when the run goes no further.
bool answer_command_line(const CommandLine& command) {
  switch (command.action) {
    case CommandAction::Run:
      return true;
    case CommandAction::Help:
      write_screen_note(help_text());
      return false;
    case CommandAction::Version:
      write_screen_note(version_text());
      return false;
    case CommandAction::Refuse:
      plain_error(command.refusal);
      write_screen_note(usage_line() + "\n");
      note_exit_status(STATUS_INPUT);
      return false;
  }
  return false;
}

// The listing could not be written whole.  After memory has run out the
// report cannot be formatted, so it is then written piece by piece.
void report_listing_failure() {
  try {
    plain_error(format_text("Error writing listing file: %s", runState.listingPath.c_str()));
  } catch (const std::bad_alloc&) {
    const char* parts[] = {"--> Error: Error writing listing file: ", runState.listingPath.c_str(), "\n"};
    for (const char* part : parts) screen_write_chars(part, std::strlen(part));
    runState.errorCount++;
  }
  note_exit_status(STATUS_OUTPUT_FAILED);
}

void run(const std::vector<std::string>& arguments) {
  const CommandLine command = parse_command_line(arguments);
  if (!answer_command_line(command)) return;
  runState.analysisPath = with_default_extension(command.analysisName, "qvf");
  runState.source = open_input_file(runState.analysisPath);
  if (runState.source == nullptr) {
    plain_error(format_text("Unable to open analysis file: %s", runState.analysisPath.c_str()));
    note_exit_status(STATUS_INPUT);
    return;
  }
  runState.listingPath = command.listingGiven ? with_default_extension(command.listingName, "lst")
                                              : derived_listing_path(runState.analysisPath);
  note_run_file(runState.analysisPath, "analysis file");
  bool refused = false;
  runState.listing = open_listing(runState.listingPath, runState.analysisPath, refused);
  if (refused) return;
  if (runState.listing != nullptr) note_run_file(runState.listingPath, "listing file");
  runState.srandSymbol = define_symbol("srand");
  runState.srandSymbol->value = 1.0;
  runState.program = compile_analysis();
  if (runState.program == nullptr) runState.errorCount++;
  if (runState.errorCount > 0) {
    // Compile errors, and the lexical errors the compiler reads past.
    note_exit_status(STATUS_NOT_COMPUTED);
    return;
  }
  seed_random_from_value(runState.srandSymbol->value);
  if (iterationCap > 0 && runSettings.maxIterations > iterationCap) runSettings.maxIterations = iterationCap;
  run_computation();
}

}  // namespace

int run_qarto(const std::vector<std::string>& arguments) {
  // A screen whose reader has gone (qarto fit | head) must not end the run
  // by a signal: the writes to it fail quietly and the listing is still written.
  std::signal(SIGPIPE, SIG_IGN);
  reset_compiler();
  reset_run_state();
  reset_run_files();
  reset_computation();
  reset_fit_outcome();
  reset_final_results();
  reset_engine_state();
  reset_plots();
  try {
    run(arguments);
  } catch (const RunEnd& end) {
    // A signal's end is said on the screen and in the listing; the listing
    // is then closed whole below, and main raises the signal again.
    if (end.exitCode > 128) write_report("\nRun interrupted.\n");
    // A run that ends early has not computed its analysis, so an end that
    // carries no status of its own counts as not computed.
    note_exit_status(end.exitCode == STATUS_RAN ? STATUS_NOT_COMPUTED : end.exitCode);
  } catch (const std::bad_alloc&) {
    // Whatever ran out is still held here, so nothing from here on may
    // allocate: the message is written from a literal.
    report_out_of_memory();
  }
  if (runState.listing != nullptr) {
    // The last buffered text is written on closing, so its result counts too.
    const bool failed = !close_listing(runState.listing);
    runState.listing = nullptr;
    if (failed) report_listing_failure();
  }
  mark_phase("listed");
  return runState.exitStatus;
}

void set_iteration_cap(std::int32_t iterations) { iterationCap = iterations; }
