// stop_reason.h - why a fit stopped, as the listing says it.
#pragma once

#include "fit/engine_codes.h"

// The text after "Stopped due to: ", line break included; "" for a code
// without a text.
const char* stop_reason_text(StopCode stop);

// "Stopped due to: " and the text of the stop code, through the listing-text
// channel; a code without a text gets only the prefix, without a line break.
void write_stop_reason(StopCode stop);
