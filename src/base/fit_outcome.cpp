// fit_outcome.cpp - the one instance of the last fit's outcome and start.
#include "base/fit_outcome.h"

FitOutcome fitOutcome;
FitStart fitStart;

void reset_fit_outcome() { fitOutcome = FitOutcome{}; }
