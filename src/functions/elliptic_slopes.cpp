// elliptic_slopes.cpp - the derivatives of the elliptic integrals
// (functions/elliptic_slopes.h).
#include "functions/elliptic_slopes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "functions/angles.h"
#include "functions/builtin_rules.h"
#include "functions/central_difference.h"
#include "functions/special_functions.h"

namespace {

// The step in the modular angle, in radians.  The integrals are accurate to
// a few units in the last place (Bulirsch's iterations converge
// quadratically past their 3e-8 test), and they vary on the scale of a
// radian unless k is near 1: there the complete integrals vary on the scale
// s = |cos alpha|, the complementary modulus, and an incomplete one on that
// of the larger of it and cos phi.  The step is 0.003 s, whose error after
// the extrapolation is about 1e-10 relative.  Near k = 1 the sine of alpha,
// rounded near 1, gives the modulus s^2 = 1 - sin^2 alpha with an error of
// eps / s^2, whose share of the slope falls as the step grows: the step is
// at least eps^(1/5) s^(3/5), which balances the two there, and at most
// s / 4, so that it never reaches the singularity at alpha = 90 degrees.
// Measured against high-precision slopes, the error is below 1e-9 up to
// alpha = 89.9 degrees and a few 1e-7 at 89.99.
constexpr double MODULAR_STEP = 0.003;

double modular_step(double alpha, double cosineOfAmplitude) {
  const double scale =
      std::min(1.0, std::max(std::fabs(std::cos(angle_to_radians(alpha))), std::fabs(cosineOfAmplitude)));
  const double rounding = std::pow(std::numeric_limits<double>::epsilon(), 0.2) * std::pow(scale, 0.6);
  return std::min(std::max(MODULAR_STEP * scale, rounding), scale / 4) / radians_per_angle_unit();
}

// sqrt(1 - k^2 sin^2 phi) with k = sin alpha, as cos^2 phi + kc^2 sin^2 phi:
// a sum of squares, with the complementary modulus kc the integrals use.
double amplitude_root(double alpha, double x) {
  const double s = std::sin(angle_to_radians(alpha));
  const double kc = std::max(std::sqrt(std::max(1 - s * s, 0.0)), ELLIPTIC_LEAST_COMPLEMENT);
  const double c = std::cos(x);
  const double t = kc * std::sin(x);
  return std::sqrt(c * c + t * t);
}

bool complete(double x) { return x >= ELLIPTIC_COMPLETE_AMPLITUDE; }

}  // namespace

void ei1_partials(double alpha, double phi, double, double, double value, double* p) {
  const double x = angle_to_radians(phi);
  const double h = modular_step(alpha, complete(x) ? 0 : std::cos(x));
  const double modular = central_difference([phi](double a) { return elliptic_ei1(a, phi); }, alpha, h, value);
  if (complete(x)) return set_partials(p, modular, 0);
  set_partials(p, modular, radians_per_angle_unit() / amplitude_root(alpha, x));
}

void ei2_partials(double alpha, double phi, double, double, double value, double* p) {
  const double x = angle_to_radians(phi);
  const double h = modular_step(alpha, complete(x) ? 0 : std::cos(x));
  const double modular = central_difference([phi](double a) { return elliptic_ei2(a, phi); }, alpha, h, value);
  if (complete(x)) return set_partials(p, modular, 0);
  set_partials(p, modular, radians_per_angle_unit() * amplitude_root(alpha, x));
}

void eic1_partials(double alpha, double, double, double, double value, double* p) {
  set_partials(p, central_difference(elliptic_eic1, alpha, modular_step(alpha, 0), value));
}

void eic2_partials(double alpha, double, double, double, double value, double* p) {
  set_partials(p, central_difference(elliptic_eic2, alpha, modular_step(alpha, 0), value));
}
