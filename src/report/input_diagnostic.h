// input_diagnostic.h - the screen note for inputs the engine's fresh-start
// check rejected.
#pragma once

#include <string>

#include "fit/engine_hooks.h"

// The one-line note, with the line break before and after it.
std::string input_diagnostic_text(const InputDiagnostic& diagnostic);

// Writes the note to the screen: the input-report hook the fit driver installs.
void write_input_diagnostic(const InputDiagnostic& diagnostic);
