// fit_outcome.cpp - the one instance of the last fit's outcome and start.
#include "base/fit_outcome.h"

FitOutcome fitOutcome;
FitStart fitStart;

bool ended_before_first_iteration(int engineCode) {
  return (engineCode == 13 || engineCode == 15) && !fitStart.iterating;
}

void reset_fit_outcome() { fitOutcome = FitOutcome{}; }
