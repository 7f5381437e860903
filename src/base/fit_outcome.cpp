// fit_outcome.cpp - the one instance of the last fit's outcome and start.
#include "base/fit_outcome.h"

FitOutcome fitOutcome;
FitStart fitStart;

bool ended_before_first_iteration(EngineCode code) {
  return (code == EngineCode::StartNotComputable || code == EngineCode::JacobianFailed) && !fitStart.iterating;
}

void reset_fit_outcome() { fitOutcome = FitOutcome{}; }
