// special_functions.cpp - gamma, error, beta, t, F, elliptic and inverse
// normal functions.
#include "functions/special_functions.h"

#include <cmath>
#include <limits>
#include <string>

#include "functions/angles.h"
#include "functions/function_report.h"
#include "platform/number_format.h"
#include "base/messages.h"

// Computes gamma, error, beta, t, F, elliptic and inverse normal values in double precision by
// series, continued fractions and iterations. The statistical functions are layered: normal_area
// calls error_function, which calls gamma_p, while the t and F distributions both go through
// incomplete_beta, and all of these rest on ln_gamma. Failures leave by different routes: the
// incomplete gamma and elliptic entries send a message to report_function_failure and return 0,
// inverse_normal goes through math_error, and others return NaN, infinity or -1 silently. The
// variable here is the only state kept between calls; math_error sets it and nothing in these
// functions clears it.
int mathErrorCode = 0;

namespace {

constexpr double HALF_PI = 1.5707963267948966;
constexpr double PI = 3.141592653589793;
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Abramowitz & Stegun 6.1.34: 1/G(x) = sum over k of c_k x^k, c1 to c26.
constexpr double RECIPROCAL_GAMMA_SERIES[26] = {
    1.0000000000000000,  0.5772156649015329,  -0.6558780715202538, -0.0420026350340952,
    0.1665386113822915,  -0.0421977345555443, -0.0096219715278770, 0.0072189432466630,
    -0.0011651675918591, -0.0002152416741149, 0.0001280502823882,  -0.0000201348547807,
    -0.0000012504934821, 0.0000011330272320,  -0.0000002056338417, 0.0000000061160950,
    0.0000000050020075,  -0.0000000011812746, 0.0000000001043427,  0.0000000000077823,
    -0.0000000000036968, 0.0000000000005100,  -0.0000000000000206, -0.0000000000000054,
    0.0000000000000014,  0.0000000000000001,
};

// Past these the reductions would take too many steps; the value there is
// 0 (underflow) above and has no double value below.
constexpr double RECIPROCAL_GAMMA_HIGH = 180;
constexpr double RECIPROCAL_GAMMA_LOW = -180;

// The order matters: ln_gamma(x) divides these in turn by x, x + 1, up to x + 5.
constexpr double LN_GAMMA_COEFFICIENTS[6] = {
    76.18009173, -86.50532033, 24.01409822, -1.231739516, 0.00120858003, -0.00000536382,
};

constexpr int GAMMA_ITERATIONS = 400;
// Relative to the running sum or fraction, so gamma_p, and error_function and normal_area above
// it, are good to about six or seven digits, not to full double precision.
constexpr double GAMMA_TOLERANCE = 3e-7;
constexpr int BETA_ITERATIONS = 120;
constexpr double BETA_TOLERANCE = 3e-7;
// Each step roughly squares the relative gap between the two means, so a gap of 3e-8 at the test
// leaves an error near 1e-15.
constexpr double ELLIPTIC_TOLERANCE = 3e-8;
// Bulirsch's iterations converge quadratically and need fewer than ten steps
// for any modulus the entries pass; the bound only ends the loop on NaN.
constexpr int ELLIPTIC_ITERATIONS = 60;
constexpr int INVERSE_T_HALVINGS = 40;
constexpr double INVERSE_T_TOLERANCE = 0.0001;

// Cephes ndtri.  Central region, |y - 0.5| <= 3/8.
constexpr double NDTRI_P0[5] = {
    -5.99633501014107895267E1, 9.80010754185999661536E1, -5.66762857469070293439E1,
    1.39312609387279679503E1,  -1.23916583867381258016E0,
};
constexpr double NDTRI_Q0[8] = {
    1.95448858338141759834E0,  4.67627912898881538453E0, 8.63602421390890590575E1,
    -2.25462687854119370527E2, 2.00260212380060660359E2, -8.20372256168333339912E1,
    1.59056225126211695515E1,  -1.18331621121330003142E0,
};
// z = sqrt(-2 ln y) from 2 to 8.
constexpr double NDTRI_P1[9] = {
    4.05544892305962419923E0,  3.15251094599893866154E1,  5.71628192246421288162E1,
    4.40805073893200834700E1,  1.46849561928858024014E1,  2.18663306850790267539E0,
    -1.40256079171354495875E-1, -3.50424626827848203418E-2, -8.57456785154685413611E-4,
};
constexpr double NDTRI_Q1[8] = {
    1.57799883256466749731E1,  4.53907635128879210584E1,  4.13172038254672030440E1,
    1.50425385692907503408E1,  2.50464946208309415979E0,  -1.42182922854787788574E-1,
    -3.80806407691578277194E-2, -9.33259480895457427372E-4,
};
// z = sqrt(-2 ln y) from 8 on.
constexpr double NDTRI_P2[9] = {
    3.23774891776946035970E0,  6.91522889068984211695E0,  3.93881025292474443415E0,
    1.33303460815807542389E0,  2.01485389549179081538E-1, 1.23716634817820021358E-2,
    3.01581553508235416007E-4, 2.65806974686737550832E-6, 6.23974539184983293730E-9,
};
constexpr double NDTRI_Q2[8] = {
    6.02427039364742014255E0,  3.67983563856160859403E0,  1.37702099489081330271E0,
    2.16236993594496635890E-1, 1.34204006088543189037E-2, 3.28014464682127739104E-4,
    2.89247864745380683936E-6, 6.79019408009981274425E-9,
};
constexpr double SQRT_TWO_PI = 2.5066282746310007;
// The tails start here because sqrt(-2 ln y) is exactly 2 at y = exp(-2), the lower end of the
// range of NDTRI_P1 and NDTRI_Q1.
constexpr double EXP_MINUS_2 = 0.1353352832366127;
constexpr double ONE_MINUS_EXP_MINUS_2 = 0.8646647167633873;

// The polynomial with the given coefficients, highest power first.
template <int N>
double polynomial(double z, const double (&coefficients)[N]) {
  double sum = coefficients[0];
  for (int i = 1; i < N; ++i) sum = sum * z + coefficients[i];
  return sum;
}

// The same with an implied leading coefficient 1.
template <int N>
double monic_polynomial(double z, const double (&coefficients)[N]) {
  // Starting from z + c0 supplies the leading 1, so N stored coefficients give degree N: the 8 of
  // NDTRI_Q1 match the degree of the 9 in NDTRI_P1.
  double sum = z + coefficients[0];
  for (int i = 1; i < N; ++i) sum = sum * z + coefficients[i];
  return sum;
}

// exp(a ln x - x - ln G(a)), the common factor of the incomplete gamma forms.
double gamma_prefactor(double a, double x) {
  // Summed as logarithms because x^a and G(a) can each overflow where their quotient is moderate.
  // Needs x > 0 and a > 0; gamma_series returns before this call when x is 0.
  return std::exp(a * std::log(x) - x - ln_gamma(a));
}

}  // namespace

// Shifts x into the range 0 to 2, where the series is used, and collects the factors of G(x + 1) =
// x G(x) on the way. At 0, -1, -2 and so on the result is exactly 0, which callers can test for as
// a pole of G.
double reciprocal_gamma(double x) {
  if (std::isnan(x)) return x;
  if (x > RECIPROCAL_GAMMA_HIGH) return 0;
  if (x < RECIPROCAL_GAMMA_LOW) return QUIET_NAN;
  double d = 1;
  // For x = 4.5 this leaves x = 1.5 and d = 3.5 * 2.5 * 1.5 = 13.125, so 1/G(4.5) is 1/G(1.5)
  // divided by 13.125.
  while (x > 2) {
    x -= 1;
    d *= x;
  }
  double m = 1;
  // For x = -1.5 this leaves x = 0.5 and m = (-1.5)(-0.5) = 0.75. A negative whole number ends at
  // x = 0, where the series gives 0.
  while (x < 0) {
    m *= x;
    x += 1;
  }
  // The first coefficient is 1, so the sum starts at x itself and the loop at index 1.
  double f = x;
  double g = x;
  for (int k = 1; k < 26; ++k) {
    g *= x;
    f += RECIPROCAL_GAMMA_SERIES[k] * g;
  }
  return m * f / d;
}

// Lanczos approximation with no reflection for negative arguments: x must be above 0, as both the
// first divisor and the logarithms depend on it. The rows check this before calling.
double ln_gamma(double x) {
  double y = x - 1;
  double t = y + 5.5;
  t -= (y + 0.5) * std::log(t);
  double s = 1;
  for (double coefficient : LN_GAMMA_COEFFICIENTS) {
    y += 1;
    s += coefficient / y;
  }
  return std::log(2.50662827465 * s) - t;
}

double chebyshev(std::int16_t order, double x) {
  // T(-n) equals T(n), so the sign is dropped. Widening to int first lets -32768 be negated
  // without overflow.
  int n = order < 0 ? -static_cast<int>(order) : order;
  switch (n) {
    case 0:
      return 1;
    case 1:
      return x;
    case 2:
      return (2 * x) * x - 1;
    case 3:
      return ((4 * x) * x - 3) * x;
    case 4:
      return ((8 * x * x - 8) * x) * x + 1;
    default:
      break;
  }
  double before = ((4 * x) * x - 3) * x;      // T3
  double last = ((8 * x * x - 8) * x) * x + 1;  // T4
  // T(k) = 2x T(k-1) - T(k-2). At x = 0.5, T3 = -1 and T4 = -0.5 give T5 = 0.5.
  for (int k = 5; k <= n; ++k) {
    double next = (2 * last) * x - before;
    before = last;
    last = next;
  }
  return last;
}

// Lower incomplete gamma ratio P(a, x) by its power series, for gamma_p's range x < a + 1. Returns
// false, with p left at 0, when 400 terms do not settle it; a NaN ends that way too, since its
// comparison never succeeds.
bool gamma_series(double a, double x, double& p) {
  p = 0;
  if (x == 0) return true;
  double s = 1 / a;
  double term = 1 / a;
  double ap = a;
  for (int n = 0; n < GAMMA_ITERATIONS; ++n) {
    ap += 1;
    term = x * (term / ap);
    s += term;
    if (std::fabs(term) < std::fabs(s) * GAMMA_TOLERANCE) {
      p = s * gamma_prefactor(a, x);
      return true;
    }
  }
  report_function_failure("a too large or itmax too small in routine gser\n");
  return false;
}

// Upper ratio Q(a, x) by a continued fraction, for x >= a + 1. The recurrence keeps two successive
// numerators and denominators, and q stays 0 on failure.
bool gamma_continued_fraction(double a, double x, double& q) {
  q = 0;
  double gold = 0;
  double g = 0;
  double a0 = 1;
  double a1 = x;
  double b0 = 0;
  double b1 = 1;
  double fac = 1;
  for (int n = 1; n <= GAMMA_ITERATIONS; ++n) {
    double an = n;
    double ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    double anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    // Scaling the next pass by 1 / a1 keeps the numerators and denominators from overflowing; the
    // fraction is unchanged because both get the same factor. A zero a1 cannot be divided by, so
    // that pass keeps the old scale and skips the convergence test.
    if (a1 != 0) {
      fac = 1 / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < GAMMA_TOLERANCE) {
        q = gamma_prefactor(a, x) * g;
        return true;
      }
      gold = g;
    }
  }
  report_function_failure("a too large, itmax too small in gcf\n");
  return false;
}

double gamma_p(double a, double x) {
  if (x < 0 || a <= 0) {
    report_function_failure("Invalid argument to gammp\n");
    return 0;
  }
  // The series converges fast below a + 1 and the fraction above it. For a = 0.5, x = 1 takes the
  // series and x = 4 takes 1 - Q. A failed computation gives 0 on both sides, not 1.
  if (x < a + 1) {
    double p = 0;
    return gamma_series(a, x, p) ? p : 0;
  }
  double q = 0;
  return gamma_continued_fraction(a, x, q) ? 1 - q : 0;
}

double error_function(double x) {
  // Without this a NaN would run through all the iterations of the fraction and be reported as a
  // failure.
  if (std::isnan(x)) return x;
  // From 6 on the error function differs from 1 by less than a double can show.
  if (x >= 6) return 1;
  if (x <= -6) return -1;
  double p = gamma_p(0.5, x * x);
  return x < 0 ? -p : p;
}

double normal_area(double x) { return (error_function(x / std::sqrt(2.0)) + 1) * 0.5; }

double beta_continued_fraction(double a, double b, double x) {
  double qab = a + b;
  double qap = a + 1;
  double qam = a - 1;
  double am = 1;
  double bm = 1;
  double az = 1;
  double bz = 1 - qab * x / qap;
  for (int m = 1; m <= BETA_ITERATIONS; ++m) {
    double em = m;
    double tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    double ap = az + d * am;
    double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
    double app = ap + d * az;
    double bpp = bp + d * bz;
    double aold = az;
    // Dividing by bpp rescales the pair so that the latest denominator is 1, which prevents
    // overflow and makes az the current value of the fraction. Reaching the iteration limit is not
    // reported: the last value is returned.
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1;
    if (std::fabs(az - aold) < BETA_TOLERANCE * std::fabs(az)) break;
  }
  return az;
}

double incomplete_beta(double a, double b, double x) {
  if (x < 0 || x > 1) return -1;
  double bt = 0;
  // At the ends the logarithms would be infinite. Leaving bt at 0 makes the result 0 at x = 0 and
  // 1 at x = 1.
  if (x != 0 && x != 1) {
    bt = std::exp(ln_gamma(a + b) - ln_gamma(a) - ln_gamma(b) + a * std::log(x) +
                  b * std::log(1 - x));
  }
  // Uses I_x(a, b) = 1 - I_(1-x)(b, a) to stay where the fraction converges quickly. With a = 2
  // and b = 3 the switch is at 3/7, so x = 0.8 is computed as 1 - I_0.2(3, 2).
  if (x < (a + 1) / (a + b + 2)) return bt * beta_continued_fraction(a, b, x) / a;
  return 1 - bt * beta_continued_fraction(b, a, 1 - x) / b;
}

// P(T <= t) for t >= 0 only, since squaring drops the sign; inverse_t asks for nothing below 0. At
// t = 0 it gives 0.5.
double t_distribution(double t, double nu) {
  return 1 - 0.5 * incomplete_beta(nu / 2, 0.5, nu / (nu + t * t));
}

// This is the upper tail P(F > f), not the cumulative probability: it is 1 at f = 0 and falls as f
// grows.
double f_distribution(double f, double nu1, double nu2) {
  return incomplete_beta(nu2 / 2, nu1 / 2, nu2 / (nu2 + nu1 * f));
}

double inverse_t(double p, double nu) {
  // The brackets below widen until the distribution passes p, which it
  // never does for p outside 0.5 to 1.
  if (std::isnan(p)) return p;
  if (p <= 0.5) return 0;
  if (p >= 1) return INFINITE;
  // Fewer than 5 degrees of freedom have heavy tails, so the bracket widens by 20 instead of 3.
  // With nu = 10 and p = 0.975, the value at 2 is about 0.963, so the search starts from 2 to 6
  // and closes in on 2.228.
  double g = nu >= 5 ? 3 : 20;
  double lo = 0;
  double hi = 0;
  if (t_distribution(2, nu) <= p) {
    lo = 2;
    hi = 2 * g;
    while (t_distribution(hi, nu) <= p) hi *= g;
  } else {
    hi = 2;
    // For nu below 5 this starts at 10, above hi, but the distribution there is also at least p,
    // so the loop divides it down past the root.
    lo = 0.5 * g;
    while (t_distribution(lo, nu) >= p) lo /= g;
  }
  for (int halving = 0; halving < INVERSE_T_HALVINGS && std::fabs(lo - hi) > INVERSE_T_TOLERANCE;
       ++halving) {
    double mid = (hi + lo) * 0.5;
    if (t_distribution(mid, nu) >= p) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return (hi + lo) * 0.5;
}

// Bulirsch's general complete integral. With p = 1, a = b = 1 gives the first kind and a = 1, b =
// kc^2 the second. For kc = 1 and a = b = 1 one step yields b = 4, a = 2, em = 2, p = 2, hence
// pi/2 * 8 / 8 = pi/2.
double elliptic_complete(double kc, double p, double a, double b) {
  double qc = std::fabs(kc);
  if (std::isnan(qc) || std::isinf(qc) || !(p > 0)) return QUIET_NAN;
  if (qc == 0) return INFINITE;
  double e = qc;
  double em = 1;
  p = std::sqrt(p);
  b /= p;
  for (int step = 0; step < ELLIPTIC_ITERATIONS; ++step) {
    double f = a;
    a += b / p;
    double g = e / p;
    b += f * g;
    b += b;
    p = g + p;
    g = em;
    em += qc;
    if (std::fabs(g - qc) <= g * ELLIPTIC_TOLERANCE) {
      return HALF_PI * (b + a * em) / (em * (em + p));
    }
    // The new qc is twice the geometric mean of the old em and qc, and em is their sum, twice the
    // arithmetic mean. e must still hold the old product here, so it is updated afterwards.
    qc = 2 * std::sqrt(e);
    e = qc * em;
  }
  return QUIET_NAN;
}

// Bulirsch's incomplete integral, with x the tangent of the amplitude. a and b select the kind as
// in elliptic_complete, and the result is odd in x.
double elliptic_general(double x, double kc, double a, double b) {
  if (x == 0) return 0;
  double c = x * x;
  double d = 1 + c;
  double p = std::sqrt((1 + c * (kc * kc)) / d);
  d = x / d;
  c = d / (2 * p);
  // Weight of the correction c added at the end; it is 0 for the first kind, where a equals b.
  double z = a - b;
  double eye = a;
  a = 0.5 * (b + a);
  double y = std::fabs(1 / x);
  double f = 0;
  // l counts half turns of the angle; it doubles once per step, so a
  // 64-bit count holds it for every step the bound allows.
  std::int64_t l = 0;
  double em = 1;
  double qc = std::fabs(kc);
  double e = 0;
  bool converged = false;
  for (int step = 0; step < ELLIPTIC_ITERATIONS; ++step) {
    b += eye * qc;
    e = em * qc;
    double g = e / p;
    d += f * g;
    f = c;
    eye = a;
    p += g;
    c = 0.5 * (d / p + c);
    g = em;
    em += qc;
    a = 0.5 * (b / em + a);
    y -= e / y;
    // Keeps the later divisions by y finite. With x = 1 and kc = 1, y becomes 0 in the first step;
    // the tiny value makes the arctangent pi/2, and halving by em = 2 gives the correct pi/4.
    if (y == 0) y = std::sqrt(e) * 1e-16;
    if (std::fabs(g - qc) <= ELLIPTIC_TOLERANCE * g) {
      converged = true;
      break;
    }
    qc = 2 * std::sqrt(e);
    l += l;
    if (y < 0) l += 1;
  }
  if (!converged) return QUIET_NAN;
  if (y < 0) l += 1;
  e = (std::atan(em / y) + PI * static_cast<double>(l)) * a / em;
  if (x < 0) e = -e;
  return e + c * z;
}

double elliptic_eic1(double alpha) {
  double s = std::sin(angle_to_radians(alpha));
  double kc2 = 1 - s * s;
  // The first kind is infinite at modulus 1, so zero is rejected here, while elliptic_eic2 accepts
  // it because the second kind is finite there.
  if (kc2 <= 0) {
    report_function_failure("Error: Invalid argument to EIC1 function\n");
    return 0;
  }
  return elliptic_complete(std::sqrt(kc2), 1, 1, 1);
}

double elliptic_eic2(double alpha) {
  double s = std::sin(angle_to_radians(alpha));
  double kc2 = 1 - s * s;
  if (kc2 < 0) {
    report_function_failure("Error: Invalid argument to EIC2 function\n");
    return 0;
  }
  double kc = std::sqrt(kc2);
  // A zero would make elliptic_complete return infinity, although the second kind is 1 at this
  // limit.
  if (kc < 1e-15) kc = 1e-15;
  return elliptic_complete(kc, 1, 1, kc * kc);
}

namespace {

// The common part of EI1 and EI2: the complementary modulus of alpha, or a
// report and false when 1 - sin^2 alpha is negative.
bool complementary_modulus(double alpha, const char* message, double& kc) {
  double s = std::sin(angle_to_radians(alpha));
  double kc2 = 1 - s * s;
  if (kc2 < 0) {
    report_function_failure(message);
    return false;
  }
  kc = std::sqrt(kc2);
  // The same floor is applied in the slope rules, so value and derivative see the same modulus.
  if (kc < ELLIPTIC_LEAST_COMPLEMENT) kc = ELLIPTIC_LEAST_COMPLEMENT;
  return true;
}

}  // namespace

double elliptic_ei1(double alpha, double phi) {
  double kc = 0;
  if (!complementary_modulus(alpha, "Error: Invalid first argument to EI1 function\n", kc)) {
    return 0;
  }
  double amplitude = angle_to_radians(phi);
  // Past a right angle the tangent turns negative and no longer identifies the amplitude. The
  // complete integral makes its own check, so an alpha whose sine rounds to 1 is reported there
  // under EIC1's name.
  if (amplitude >= ELLIPTIC_COMPLETE_AMPLITUDE) return elliptic_eic1(alpha);
  return elliptic_general(std::tan(amplitude), kc, 1, 1);
}

double elliptic_ei2(double alpha, double phi) {
  double kc = 0;
  if (!complementary_modulus(alpha, "Error: Invalid first argument to EI2 function\n", kc)) {
    return 0;
  }
  double amplitude = angle_to_radians(phi);
  if (amplitude >= ELLIPTIC_COMPLETE_AMPLITUDE) return elliptic_eic2(alpha);
  return elliptic_general(std::tan(amplitude), kc, 1, kc * kc);
}

double inverse_normal(double y) {
  constexpr double LARGEST = std::numeric_limits<double>::max();
  if (y <= 0) {
    math_error("ndtri", MATH_DOMAIN);
    return -LARGEST;
  }
  if (y >= 1) {
    math_error("ndtri", MATH_DOMAIN);
    return LARGEST;
  }
  // Small y means a negative quantile. The upper tail is mirrored to 1 - y and keeps its sign: y =
  // 0.975 is solved as 0.025, with x about 2.716, and returns about 1.96.
  bool negate = true;
  if (y > ONE_MINUS_EXP_MINUS_2) {
    y = 1 - y;
    negate = false;
  }
  if (y > EXP_MINUS_2) {
    y -= 0.5;
    double y2 = y * y;
    double x = y + y * (y2 * polynomial(y2, NDTRI_P0) / monic_polynomial(y2, NDTRI_Q0));
    return x * SQRT_TWO_PI;
  }
  double x = std::sqrt(-2 * std::log(y));
  double x0 = x - std::log(x) / x;
  double z = 1 / x;
  double x1 = x < 8 ? z * polynomial(z, NDTRI_P1) / monic_polynomial(z, NDTRI_Q1)
                    : z * polynomial(z, NDTRI_P2) / monic_polynomial(z, NDTRI_Q2);
  x = x0 - x1;
  return negate ? -x : x;
}

void math_error(const char* routine, int code) {
  static const char* const NAMES[] = {"domain", "singularity", "overflow", "underflow",
                                      "total loss of precision"};
  // Codes count from 1 in the order of NAMES. A name added to the table also needs the bound 5
  // raised, or it prints as unknown.
  const char* name = code >= 1 && code <= 5 ? NAMES[code - 1] : "unknown";
  mathErrorCode = code;
  write_screen_note(format_text("\n%s ", routine) + format_text("%s error\n", name));
}
