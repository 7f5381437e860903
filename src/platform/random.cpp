// random.cpp - the C standard's sample pseudo-random generator.
#include "platform/random.h"

#include <cmath>

namespace {

// A fresh process behaves as if seeded with 1, as the C library's does.
std::uint32_t randomState = 1;

}  // namespace

int next_random() {
  randomState = randomState * 1103515245u + 12345u;
  return static_cast<int>((randomState / 65536u) % 32768u);
}

void seed_random(std::uint32_t seed) { randomState = seed; }

void seed_random_from_value(double value) {
  // Both bounds are checked on the double, so the conversion below can never overflow.
  if (std::isnan(value) || !(value > -2147483649.0 && value < 2147483648.0)) {
    seed_random(1);
    return;
  }
  const auto whole = static_cast<std::int32_t>(value);  // truncation toward zero
  seed_random(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu));
}

void reset_random() { randomState = 1; }
