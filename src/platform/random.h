// random.h - QARTO's own pseudo-random generator.
//
// The sample generator of the C standard, kept here rather than taken from
// the C library because the library's rand has a different range and
// sequence on every platform: next := next * 1103515245 + 12345 in 32-bit
// unsigned arithmetic, value (next / 65536) mod 32768, so 0 to 32767.
#pragma once

#include <cstdint>

constexpr int RANDOM_MAX_VALUE = 32767;

// The next value of the sequence, 0 to 32767.
int next_random();
// Starts the sequence again from the given seed.
void seed_random(std::uint32_t seed);
// Seeds from the value of the built-in variable srand: its low 16 bits
// after truncation toward zero; NaN or a value outside the 32-bit integer
// range seeds 1.
void seed_random_from_value(double value);
// The state of a fresh process (seed 1).
void reset_random();
