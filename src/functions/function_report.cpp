// function_report.cpp - the report installed for the special functions.
#include "functions/function_report.h"

namespace {

FunctionReport installedReport = nullptr;

}  // namespace

FunctionReport set_function_report(FunctionReport report) {
  const FunctionReport previous = installedReport;
  installedReport = report;
  return previous;
}

void report_function_failure(const std::string& message) {
  if (installedReport != nullptr) installedReport(message);
}
