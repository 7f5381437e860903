// engine_arrays.cpp - machine constants and array lengths of the engine.
#include "fit/engine_arrays.h"

#include <cmath>

namespace {

constexpr double kEta = 1e-306;      // smallest usable positive number
constexpr double kEpsilon = 1e-15;   // machine precision as the engine sees it
constexpr double kBig = 1e307;       // largest number

}  // namespace

double machine_constant(int k) {
  switch (k) {
    case 1: return kEta;
    case 2: return std::sqrt(1.001 * kEta);
    case 3: return kEpsilon;
    case 4: return std::sqrt(0.999 * kEpsilon);
    case 5: return std::sqrt(0.999 * kBig);
    case 6: return kBig;
    default: return kEta;
  }
}

int machine_integer(int k) {
  if (k == 1 || k == 2) return 6;
  if (k == 3) return 5;
  return 0;
}

std::int64_t iv_length_needed(std::int64_t p) { return 60 + p; }

std::int64_t v_length_needed(std::int64_t n, std::int64_t p) {
  return 93 + n * (p + 3) + p * (3 * p + 33) / 2;
}
