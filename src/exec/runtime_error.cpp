// runtime_error.cpp - the run-time error report.
#include "exec/runtime_error.h"

#include <cstddef>
#include <cstdint>

#include "exec/interpreter_state.h"
#include "functions/function_report.h"
#include "lang/source_reader.h"
#include "platform/number_format.h"
#include "base/messages.h"

void report_runtime_errors_once() {
  interpreterState.reportingOnce = true;
  interpreterState.reportedLines.clear();
}

namespace {

constexpr std::size_t SHOWN_LINE_LENGTH = 70;

// A failure inside a special function is a run-time error like any other,
// from the program's start on, while the model runs and while constants are
// folded alike.
const bool functionReportInstalled = (set_function_report(runtime_error), true);

// The line's text without its leading blanks and tabs, at most 70 characters.
std::string shown_line_text(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  return text.substr(start, SHOWN_LINE_LENGTH);
}

}  // namespace

void runtime_error(const std::string& message) {
  const SourceLine* line = interpreterState.currentLine;
  interpreterState.error = true;
  interpreterState.stop = true;
  if (line != nullptr && interpreterState.reportingOnce &&
      !interpreterState.reportedLines.insert(line->number).second) {
    return;
  }
  std::string report;
  if (line != nullptr) {
    const int number = line->number;
    report = format_text("\n%4d: %s\n", number, shown_line_text(line->text).c_str());
    report += format_text("--> Error: %s\n", message.c_str());
    report += format_text("--> Error occurred while executing line %d\n", number);
  } else {
    report = format_text("\n--> Error: %s\n", message.c_str());
  }
  write_report(report);
}
