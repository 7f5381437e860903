// engine_start.h - a fresh start of the engine: option defaults and the
// input check that precede the first iteration.
#pragma once

#include <cstdint>

#include "fit/engine_arrays.h"

// IV(1) := FreshStart, the print and limit options, and V(19..45) := their defaults.
void set_defaults(IntegerArray iv, RealArray v);

// The fresh-start check: N, NN and P (1 <= P <= N <= NN, NN at most
// kMostResiduals and P at most kMostParameters), then every option V(19..45)
// against its range.  Each failure goes to the input-report hook (engine_hooks.h, when
// IV(21) is not 0); the last one leaves its code (EngineCode::BadSizes or the
// option's subscript) in IV(1).
void check_inputs(IntegerArray iv, std::int64_t n, std::int64_t nn, std::int64_t p, RealArray v);
