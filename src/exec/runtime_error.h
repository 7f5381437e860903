// runtime_error.h - the report of an error while the model runs.
//
// Every run-time message of the interpreter, the evaluator, the built-in
// functions and the special functions goes through runtime_error.  Inside a
// run the report shows the source line being executed:
//
//     "\n%4d: %s\n"  line number, the line's text without its leading blanks
//                    and tabs, cut to at most 70 characters
//     "--> Error: %s\n"
//     "--> Error occurred while executing line %d\n"
//
// and outside a run (no current line, e.g. while constants are folded) it is
// the plain "\n--> Error: %s\n".  The whole report is one text written
// through write_report: the screen always, the listing when it is open.
//
// The report does not unwind: it sets `error` and `stop` of the interpreter
// state, the failing operation yields 0 and evaluation goes on to the end of
// the current statement, so later errors of the same statement are reported
// as well.
//
// A fit runs the model over every observation at every trial point, so one
// mistake in the model would be reported hundreds of times.  From
// report_runtime_errors_once on, a line's first run-time error is reported
// and later ones of the same line are not, until the next call (the next
// fit) or reset_interpreter_state (the next run); the error still fails the
// run of the model each time.  A report outside a run is never held back.
#pragma once

#include <string>

void runtime_error(const std::string& message);
// Starts a new series in which each line's run-time error is reported once.
void report_runtime_errors_once();
