// derivative_arithmetic.h - the chain rule on blocks of P derivatives, as
// the run with derivatives applies it to every step.
//
// A value's derivatives are a block of P doubles, one per parameter.  A
// step with operands u, v, w and partial derivatives a, b, c of its value
// gets a du + b dv + c dw.  A term whose own derivative is 0 adds 0, also
// where its partial is infinite or NaN: u ^ 0.5 at u = 0, or a ^ b with
// a <= 0 and a constant b, keep the terms of the other operand instead of
// becoming 0 * inf = NaN.  Where every partial is finite that is the
// plain loop a du + b dv + c dw, and so it is, bit for bit, wherever the
// plain loop gives no NaN (see set_scaled).
//
// The result may be one of the operands (a store such as w *= a updates
// w's own block): each function reads everything before it writes, which
// also lets the compiler keep a block in vector registers.
#pragma once

#include <cmath>

#include "lang/symbols.h"

namespace {

// Room for the longest block.
constexpr int MAX_BLOCK = MAX_PARAMETERS;

// The run with derivatives has a run of its own for each P up to 8, where
// every block loop below has a length the compiler knows; unrolled, a
// block's temporary lives in registers instead of memory.  Unrolling
// repeats each component's operations as they are, in the same order.
#if defined(__GNUC__) || defined(__clang__)
#define QARTO_BLOCK_LOOP _Pragma("GCC unroll 8")
#else
#define QARTO_BLOCK_LOOP
#endif

inline double term(double partial, double derivative) { return derivative == 0 ? 0.0 : partial * derivative; }

// Whether every partial is finite, in one test: a - a is 0 for a finite a
// and NaN for an infinite or NaN one, and a NaN stays NaN through the sum.
// Cheaper than a test of each, and it only chooses the loop.
inline bool all_finite(double a) {
  const double probe = a - a;
  return probe == probe;
}

inline bool all_finite(double a, double b) {
  const double probe = (a - a) + (b - b);
  return probe == probe;
}

inline bool all_finite(double a, double b, double c) {
  const double probe = (a - a) + (b - b) + (c - c);
  return probe == probe;
}

inline void set_zero(int p, double* out) {
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) out[k] = 0;
}

inline void set_copy(int p, double* out, const double* u) {
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) out[k] = u[k];
}

// Every derivative NaN: the value depends on the parameters through a
// function that has no derivative, so the Jacobian cannot be used.
inline void set_unknown(int p, double* out) {
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) out[k] = NAN;
}

inline void set_negated(int p, double* out, const double* u) {
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) out[k] = -u[k];
}

inline void set_from(int p, double* out, const double* t) {
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) out[k] = t[k];
}

inline void set_sum(int p, double* out, const double* u, const double* v) {
  double t[MAX_BLOCK];
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) t[k] = u[k] + v[k];
  set_from(p, out, t);
}

inline void set_difference(int p, double* out, const double* u, const double* v) {
  double t[MAX_BLOCK];
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) t[k] = u[k] - v[k];
  set_from(p, out, t);
}

// With one derivative the plain product is made first and only a NaN has
// the partials tested.  A partial that is not finite makes its plain term
// NaN where the derivative is 0, where term() says 0, and infinite
// everywhere else; so a plain value that is not NaN has an infinite sum
// wherever such a term reaches it, and is what term() gives, to the last
// bit, whichever sign the finite partials' terms of 0 have.  A block has
// its partials tested first, at once.
inline void set_scaled(int p, double* out, double a, const double* u) {
  if (p == 1) {
    double t = a * u[0];
    if (t != t && !all_finite(a)) t = term(a, u[0]);
    out[0] = t;
    return;
  }
  double t[MAX_BLOCK];
  if (all_finite(a)) {
    QARTO_BLOCK_LOOP
    for (int k = 0; k < p; ++k) t[k] = a * u[k];
  } else {
    QARTO_BLOCK_LOOP
    for (int k = 0; k < p; ++k) t[k] = term(a, u[k]);
  }
  set_from(p, out, t);
}

inline void set_combined(int p, double* out, double a, const double* u, double b, const double* v) {
  if (p == 1) {
    double t = a * u[0] + b * v[0];
    if (t != t && !all_finite(a, b)) t = term(a, u[0]) + term(b, v[0]);
    out[0] = t;
    return;
  }
  double t[MAX_BLOCK];
  if (all_finite(a, b)) {
    QARTO_BLOCK_LOOP
    for (int k = 0; k < p; ++k) t[k] = a * u[k] + b * v[k];
  } else {
    QARTO_BLOCK_LOOP
    for (int k = 0; k < p; ++k) t[k] = term(a, u[k]) + term(b, v[k]);
  }
  set_from(p, out, t);
}

inline void set_combined(int p, double* out, double a, const double* u, double b, const double* v, double c,
                         const double* w) {
  if (p == 1) {
    double t = a * u[0] + b * v[0] + c * w[0];
    if (t != t && !all_finite(a, b, c)) t = term(a, u[0]) + term(b, v[0]) + term(c, w[0]);
    out[0] = t;
    return;
  }
  double t[MAX_BLOCK];
  if (all_finite(a, b, c)) {
    QARTO_BLOCK_LOOP
    for (int k = 0; k < p; ++k) t[k] = a * u[k] + b * v[k] + c * w[k];
  } else {
    QARTO_BLOCK_LOOP
    for (int k = 0; k < p; ++k) t[k] = term(a, u[k]) + term(b, v[k]) + term(c, w[k]);
  }
  set_from(p, out, t);
}

inline bool all_zero(int p, const double* u) {
  QARTO_BLOCK_LOOP
  for (int k = 0; k < p; ++k) {
    if (u[k] != 0) return false;
  }
  return true;
}

}  // namespace
