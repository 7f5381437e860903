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
#pragma once

#include <string>

void runtime_error(const std::string& message);
