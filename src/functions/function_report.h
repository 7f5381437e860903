// function_report.h - where a special function sends the message of a
// computation that failed inside it (the incomplete gamma function's
// iterations, the moduli of the elliptic integrals).
//
// The functions sit below the interpreter and cannot show the line being
// run, so the interpreter installs its run-time report here from the
// program's start: a failure inside a model's call then reads as any other
// run-time error, and one while constants are folded has the plain form.
#pragma once

#include <string>

using FunctionReport = void (*)(const std::string& message);

// Installs the report the failures go to and gives the one it replaces;
// null (before any is installed) drops them.
FunctionReport set_function_report(FunctionReport report);
void report_function_failure(const std::string& message);
