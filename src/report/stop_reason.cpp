// stop_reason.cpp - the stop texts of the listing.
#include "report/stop_reason.h"

#include <string>

#include "base/messages.h"

// Maps the stop code of a fit to the sentence the listing prints and writes that sentence after a
// fixed prefix. The writer takes its wording from the lookup, so the text lives in one place, and
// each text brings its own line break because the writer adds none.
const char* stop_reason_text(StopCode stop) {
  switch (stop) {
    case StopCode::ParameterConvergence: return "Parameter convergence.\n";
    case StopCode::RelativeFunctionConvergence: return "Relative function convergence.\n";
    case StopCode::BothConvergence: return "Both parameter and relative function convergence.\n";
    case StopCode::AbsoluteFunctionConvergence: return "Absolute function convergence.\n";
    case StopCode::SingularConvergence:
      return "Singular convergence.  Mutually dependent parameters?\n";
    case StopCode::FalseConvergence: return "False convergence. (Answers may not be correct.)\n";
    case StopCode::IterationLimit:
      return "Function did not converge before iteration limit reached.\n";
    case StopCode::StartNotComputable:
      return "Function cannot be computed at starting parameter values.\n";
    case StopCode::JacobianFailed: return "Jacobian could not be computed.\n";
    case StopCode::BadParameterValues: return "Bad parameter values.\n";
  }
  // Reached only by a value that no case names. The empty string, rather than null, keeps the
  // concatenation in write_stop_reason valid.
  return "";
}

void write_stop_reason(StopCode stop) {
  write_listing_text(std::string("Stopped due to: ") + stop_reason_text(stop));
}
