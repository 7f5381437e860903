// central_difference.h - the slope of one special function in one argument
// from central differences, for the few arguments whose derivative has no
// closed form the program can use (the shape parameters of BETAI, the
// modular angle of the elliptic integrals).
//
// Two central differences D(h) = (f(x + h) - f(x - h)) / 2h and D(h/2),
// combined as (4 D(h/2) - D(h)) / 3 (Richardson's extrapolation): the
// combination cancels the h^2 term of the error and leaves h^4 f^(5) / 480,
// so the step can be large enough that the rounding of the values,
// about eps |f| / h, stays small too.  Each caller chooses h for its function.
#pragma once

#include <cmath>
#include <limits>
#include <string>

#include "functions/function_report.h"

namespace central_difference_detail {

inline bool failed = false;
inline void note_failure(const std::string&) { failed = true; }

// f(x), and whether it reported a failure, which is not shown: these calls
// are the derivative's, not the model's.
template <class Function>
double quiet_value(Function f, double x, bool& failedThere) {
  failed = false;
  const FunctionReport saved = set_function_report(note_failure);
  const double value = f(x);
  set_function_report(saved);
  failedThere = failed;
  return value;
}

}  // namespace central_difference_detail

// The slope of f at x, given f(x) = value, with the step h.  The quotients
// are taken over the points as they are rounded; where h is lost in x, the
// single difference over the two neighbours of x.  Where a point on one
// side fails, the one-sided quotient with the nearer point of the other
// side; where both sides fail, an infinite slope, as the points then reach
// a singularity the call itself stopped short of.
template <class Function>
double central_difference(Function f, double x, double h, double value) {
  using central_difference_detail::quiet_value;
  constexpr double INFINITE = std::numeric_limits<double>::infinity();
  if (x + h / 2 == x || x - h / 2 == x) {
    const double up = std::nextafter(x, INFINITE);
    const double down = std::nextafter(x, -INFINITE);
    bool upFailed = false;
    bool downFailed = false;
    const double rise = quiet_value(f, up, upFailed) - quiet_value(f, down, downFailed);
    return upFailed || downFailed ? INFINITE : rise / (up - down);
  }
  const double points[4] = {x + h, x + h / 2, x - h / 2, x - h};
  double values[4];
  bool pointFailed[4];
  for (int i = 0; i < 4; ++i) values[i] = quiet_value(f, points[i], pointFailed[i]);
  const bool upFailed = pointFailed[0] || pointFailed[1];
  const bool downFailed = pointFailed[2] || pointFailed[3];
  if (!upFailed && !downFailed) {
    const double wide = (values[0] - values[3]) / (points[0] - points[3]);
    const double narrow = (values[1] - values[2]) / (points[1] - points[2]);
    return (4 * narrow - wide) / 3;
  }
  if (!pointFailed[2]) return (value - values[2]) / (x - points[2]);
  if (!pointFailed[1]) return (values[1] - value) / (points[1] - x);
  return INFINITE;
}
