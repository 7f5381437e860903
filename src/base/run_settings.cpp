// run_settings.cpp - the one instance of the run settings.
#include "base/run_settings.h"

RunSettings runSettings;

void reset_settings() { runSettings = RunSettings{}; }
