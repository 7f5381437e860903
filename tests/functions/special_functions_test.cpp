// special_functions_test.cpp - the special functions against independent
// values, and the two forms of the run-time error report.
//
// Reference values are closed forms where there is one, otherwise computed
// with mpmath at 40 significant digits (rgamma, loggamma, erf, ncdf, betainc,
// gammainc, ellipk, ellipe, ellipf, erfinv, chebyt; the inverse t by
// bisection of betainc).  Each tolerance is the accuracy of the algorithm
// under test, not of the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "exec/interpreter_state.h"
#include "exec/runtime_error.h"
#include "functions/special_functions.h"
#include "base/run_settings.h"
#include "lang/source_reader.h"
#include "platform/console.h"

namespace {

// Largest finite double, which inverse_normal is expected to return, with either sign, when its
// argument is outside the open interval from 0 to 1. It is distinct from INF, which other
// functions return.
constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr double INF = std::numeric_limits<double>::infinity();
// A NaN compares unequal even to itself, so results that should be NaN are checked with std::isnan
// and not with EXPECT_EQ.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Captures the screen, clears the interpreter state and selects degrees.
class SpecialFunctions : public ::testing::Test {
 protected:
  // The angle setting is a global, so its old value is saved before it is overwritten. Tests that
  // need radians switch it themselves after this has run.
  void SetUp() override {
    savedDegrees = runSettings.angleDegrees;
    runSettings.angleDegrees = true;
    reset_interpreter_state();
    set_screen_capture(&screen);
  }
  void TearDown() override {
    // The console holds the address of the member screen, so the capture must end here, before the
    // fixture object and its string are destroyed.
    set_screen_capture(nullptr);
    reset_interpreter_state();
    runSettings.angleDegrees = savedDegrees;
  }
  std::string screen;
  bool savedDegrees = true;
};

struct Point {
  double x;
  double expected;
};

TEST_F(SpecialFunctions, ReciprocalGammaWithinTheSeriesAccuracy) {
  // The 16-decimal series gives about 2e-8 relative after reduction to 2.
  const Point points[] = {
      {-3.5, 3.7024941420321506}, {-2.25, -0.57378441030346616}, {-0.5, -0.28209479177387814},
      {0.5, 0.56418958354775629}, {1.5, 1.1283791670955126},     {2, 1},
      {2.5, 0.75225277806367505}, {3.7, 0.23977067658467663},    {5, 1.0 / 24},
      {10.5, 8.8239572002038009e-7}, {50.5, 2.3307508313871353e-64},
      {170, 2.34243164524601e-305},
  };
  // The tolerance is relative because the values run from about 3.7 down to 2.3e-305. At x = 170
  // it is about 1.2e-312, a subnormal that a double can still represent.
  for (const Point& p : points) {
    EXPECT_NEAR(reciprocal_gamma(p.x), p.expected, 5e-8 * std::fabs(p.expected)) << "x = " << p.x;
  }
  // A far tighter bound than in the table, where the same argument is allowed 0.564 * 5e-8, about
  // 2.8e-8.
  EXPECT_NEAR(reciprocal_gamma(0.5), 0.5641895835477563, 1e-15);
  EXPECT_EQ(reciprocal_gamma(1), 1);
  EXPECT_NEAR(1 / reciprocal_gamma(6), 120, 120 * 5e-8);  // FAC(5)
}

TEST_F(SpecialFunctions, ReciprocalGammaIsExactlyZeroAtThePoles) {
  // Negative arguments are reduced with 1/G(x) = x / G(x + 1), so the poles
  // down to -4 (the GAMMA limit) are exact zeros, not the series' 0.61 at -4.
  for (double pole : {0.0, -1.0, -2.0, -3.0, -4.0}) {
    // The reduction brings in a factor of zero: at -2 the product is -2 * -1 * 0. EXPECT_EQ
    // accepts a negative zero as well, so the sign of the product does not matter.
    EXPECT_EQ(reciprocal_gamma(pole), 0) << "x = " << pole;
  }
  // 1/G(200) is 1/199!, about 2.5e-373. That is below the smallest subnormal double, about
  // 4.9e-324, so zero is the correctly rounded result.
  EXPECT_EQ(reciprocal_gamma(200), 0);
  // At this size x + 1 equals x in double arithmetic, so a reduction by steps of one would never
  // arrive. The expected answer is NaN.
  EXPECT_TRUE(std::isnan(reciprocal_gamma(-1e300)));
  EXPECT_TRUE(std::isnan(reciprocal_gamma(NOT_A_NUMBER)));
}

TEST_F(SpecialFunctions, LnGammaWithinTheSixTermAccuracy) {
  const Point points[] = {
      {0.1, 2.252712651734206}, {0.5, 0.57236494292470009}, {1, 0},
      {1.5, -0.12078223763524522}, {2, 0}, {3, 0.69314718055994531},
      {10, 12.80182748008147}, {100, 359.1342053695754},
  };
  // The bound is absolute because the logarithm is zero at 1 and 2, where a relative bound would
  // demand an exact result.
  for (const Point& p : points) {
    EXPECT_NEAR(ln_gamma(p.x), p.expected, 3e-10) << "x = " << p.x;
  }
  EXPECT_NEAR(ln_gamma(1), 0, 1e-10);
}

TEST_F(SpecialFunctions, ChebyshevPolynomials) {
  struct Row {
    std::int16_t n;
    double x;
    double expected;
  };
  const Row rows[] = {
      {0, 0.5, 1},    {0, -7, 1},     {1, -0.83, -0.83}, {2, 0.5, -0.5},
      {3, 2.5, 55},   {4, 0.5, -0.5}, {5, 0.5, 0.5},     {6, -0.83, -0.917702132192},
      {10, 0.5, -0.5}, {25, -0.83, 0.60919819671979365},
  };
  // The rows include arguments outside -1 to 1, where cos(n acos x) is not usable in real
  // arithmetic: T3(2.5) = 4 * 15.625 - 3 * 2.5 = 55. Neighbouring doubles near 55 are about 7e-15
  // apart, so 1e-14 leaves room for a single step.
  for (const Row& r : rows) {
    EXPECT_NEAR(chebyshev(r.n, r.x), r.expected, 1e-14) << "T" << r.n << "(" << r.x << ")";
  }
}

TEST_F(SpecialFunctions, IncompleteGammaAndErrorFunction) {
  // Series and continued fraction stop at a relative change of 3e-7; the
  // values come out within about 5e-9.
  EXPECT_NEAR(gamma_p(2, 1), 1 - 2 / std::exp(1.0), 1e-8);
  EXPECT_NEAR(gamma_p(5, 8), 0.90036759951295398, 1e-8);
  EXPECT_NEAR(gamma_p(0.5, 0.3), 0.56142197391900014, 1e-8);
  // The integral from 0 to 0 is empty, so x = 0 is a valid argument with an exact result, unlike a
  // negative x, which is reported.
  EXPECT_EQ(gamma_p(3, 0), 0);

  const Point erf_points[] = {
      {0.1, 0.11246291601828489}, {0.5, 0.52049987781304654}, {1, 0.84270079294971487},
      {1.5, 0.96610514647531073}, {2, 0.99532226501895273},   {3, 0.99997790950300141},
  };
  for (const Point& p : erf_points) {
    EXPECT_NEAR(error_function(p.x), p.expected, 1e-8) << "x = " << p.x;
    // The function must be odd to the last bit, so the two signs are compared exactly and not
    // within the tolerance.
    EXPECT_EQ(error_function(-p.x), -error_function(p.x)) << "x = " << p.x;
  }
  EXPECT_NEAR(error_function(1), 0.84270079, 5e-9);
  EXPECT_EQ(error_function(0), 0);
  // 1 - erf(6) is about 2e-17, less than half the gap between 1 and the next double below it, so
  // the result rounds to exactly 1.
  EXPECT_EQ(error_function(6), 1);
  EXPECT_EQ(error_function(-INF), -1);
  EXPECT_TRUE(std::isnan(error_function(NOT_A_NUMBER)));

  const Point area_points[] = {
      {-1.96, 0.024997895148220434}, {0, 0.5}, {1, 0.84134474606854295}, {2.5, 0.99379033467422386},
  };
  for (const Point& p : area_points) {
    // The area is the one to the left of x: about 0.025 at -1.96 and 0.994 at 2.5.
    EXPECT_NEAR(normal_area(p.x), p.expected, 1e-8) << "x = " << p.x;
  }
  EXPECT_EQ(normal_area(0), 0.5);
  // A function that fails reports on the screen, so an empty capture shows that no call above took
  // an error path.
  EXPECT_TRUE(screen.empty()) << screen;
}

TEST_F(SpecialFunctions, IncompleteGammaMessages) {
  struct Row {
    double a;
    double x;
    const char* message;
  };
  // The first two rows break the argument rules. The last two have valid arguments with an a so
  // large that the iteration limit runs out: x = a ends in the series routine, x = a + 1 in the
  // continued fraction.
  const Row rows[] = {
      {-1, 1, "Invalid argument to gammp\n"},
      {1, -0.5, "Invalid argument to gammp\n"},
      {1e6, 1e6, "a too large or itmax too small in routine gser\n"},
      {1e6, 1e6 + 1, "a too large, itmax too small in gcf\n"},
  };
  for (const Row& r : rows) {
    // Screen text accumulates and the error flags stay set, so both are cleared for each row.
    // Otherwise a row could pass on what the previous one left behind.
    screen.clear();
    reset_interpreter_state();
    EXPECT_EQ(gamma_p(r.a, r.x), 0) << r.message;
    // The message brings its own newline and the report adds another, hence the blank line at the
    // end. With no current line set, no source line is quoted.
    EXPECT_EQ(screen, std::string("\n--> Error: ") + r.message + "\n");
    EXPECT_TRUE(interpreterState.error);
    EXPECT_TRUE(interpreterState.stop);
  }
}

TEST_F(SpecialFunctions, BetaAndTheDistributions) {
  // The beta continued fraction stops at a relative change of 3e-7.
  struct Row {
    const char* what;
    double value;
    double expected;
  };
  // The t rows are areas below t, while the F rows are upper tails: F(3,2,10) is (1 + 2 * 3 /
  // 10)^-5 = 1.6^-5 = 0.0953674. I(2,3,0.4) is the binomial sum 0.3456 + 0.1536 + 0.0256 = 0.5248.
  const Row rows[] = {
      {"I(2,3,0.4)", incomplete_beta(2, 3, 0.4), 0.5248},
      {"I(0.5,5,0.9)", incomplete_beta(0.5, 5, 0.9), 0.99999742941030077},
      {"I(10,4,0.7)", incomplete_beta(10, 4, 0.7), 0.42060564576099986},
      {"t(2,1)", t_distribution(2, 1), 0.5 + std::atan(2.0) / std::numbers::pi},
      {"t(2,3)", t_distribution(2, 3), 0.93033701572057841},
      {"t(2,10)", t_distribution(2, 10), 0.96330598261462982},
      {"t(0.7,30)", t_distribution(0.7, 30), 0.75533977825016425},
      {"F(1,5,5)", f_distribution(1, 5, 5), 0.5},
      {"F(3,2,10)", f_distribution(3, 2, 10), 0.095367431640625},
      {"F(4.5,3,20)", f_distribution(4.5, 3, 20), 0.014373244610897451},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(r.value, r.expected, 1e-7) << r.what;
  }
  EXPECT_NEAR(t_distribution(2, 10), 0.963306, 1e-6);
  // The result depends only on the size of t: -2 and 2 both give 0.9633, the area below |t|. A
  // caller that needs the area below a negative t has to take the complement.
  EXPECT_EQ(t_distribution(-2, 10), t_distribution(2, 10));
  EXPECT_EQ(t_distribution(0, 7), 0.5);
  for (double ab : {0.5, 2.0, 7.0}) {
    EXPECT_EQ(incomplete_beta(ab, 3, 0), 0);
    EXPECT_EQ(incomplete_beta(ab, 3, 1), 1);
  }
  // An x outside 0 to 1 gives -1, a value no probability can have. Nothing is printed, as the
  // screen check below confirms, so the caller has to test for it.
  EXPECT_EQ(incomplete_beta(2, 3, -0.1), -1);
  EXPECT_EQ(incomplete_beta(2, 3, 1.1), -1);
  EXPECT_TRUE(screen.empty()) << screen;
}

TEST_F(SpecialFunctions, InverseTWithinTheBisectionTolerance) {
  struct Row {
    double p;
    double nu;
    double expected;
  };
  const Row rows[] = {
      {0.975, 1, 12.7062047362}, {0.975, 3, 3.18244630528}, {0.975, 4, 2.7764451052},
      {0.975, 5, 2.57058183564}, {0.975, 10, 2.22813885199}, {0.975, 30, 2.0422724563},
      {0.6, 1, 0.324919696233}, {0.6, 4, 0.270722294708},   {0.6, 30, 0.255605364952},
  };
  // p is the area below the result, so 0.975 gives the two-sided 95 percent point, 2.228 on 10
  // degrees of freedom.
  for (const Row& r : rows) {
    EXPECT_NEAR(inverse_t(r.p, r.nu), r.expected, 1e-4) << "p = " << r.p << ", nu = " << r.nu;
  }
  EXPECT_NEAR(inverse_t(0.975, 10), 2.2281, 1e-4);
  // The reference is rounded to four decimals and already lies about 5e-5 above the true 3.182446,
  // which uses up half of the tolerance on that side.
  EXPECT_NEAR(inverse_t(0.975, 3), 3.1825, 1e-4);
  // Outside 0.5 < p < 1 the brackets would widen without end.
  EXPECT_EQ(inverse_t(0.5, 10), 0);
  EXPECT_EQ(inverse_t(1, 10), INF);
  EXPECT_TRUE(std::isnan(inverse_t(NOT_A_NUMBER, 10)));
}

TEST_F(SpecialFunctions, EllipticIntegralsInDegrees) {
  // Bulirsch's iterations converge quadratically: near full precision.
  struct Row {
    const char* what;
    double value;
    double expected;
  };
  // At 90 degrees the integrals have closed forms: EI1 is atanh(sin phi) and EI2 is sin phi, with
  // sin 45 = sqrt(0.5). The calls run while this array is built, so the angle unit must be set
  // before it.
  const Row rows[] = {
      {"EIC1(10)", elliptic_eic1(10), 1.5828428043383507},
      {"EIC2(10)", elliptic_eic2(10), 1.5588871966015955},
      {"EIC1(45)", elliptic_eic1(45), 1.8540746773013719},
      {"EIC2(60)", elliptic_eic2(60), 1.2110560275684595},
      {"EIC1(80)", elliptic_eic1(80), 3.1533852518878388},
      {"EIC1(0)", elliptic_eic1(0), std::numbers::pi / 2},
      {"EIC2(90)", elliptic_eic2(90), 1},
      {"EI1(10,45)", elliptic_ei1(10, 45), 0.7875649374907307},
      {"EI2(10,45)", elliptic_ei2(10, 45), 0.78324162296117926},
      {"EI1(30,-30)", elliptic_ei1(30, -30), -0.52942862705190582},
      {"EI2(30,-30)", elliptic_ei2(30, -30), -0.51788193485993804},
      {"EI1(60,10)", elliptic_ei1(60, 10), 0.17520028634799878},
      {"EI2(60,80)", elliptic_ei2(60, 80), 1.1224858956793719},
      {"EI1(90,45)", elliptic_ei1(90, 45), std::atanh(std::sqrt(0.5))},
      {"EI2(90,45)", elliptic_ei2(90, 45), std::sqrt(0.5)},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(r.value, r.expected, 1e-13) << r.what;
  }
  EXPECT_NEAR(elliptic_eic1(10), 1.5828428, 1e-7);
  // A phi of 90 degrees is the complete integral, and the two entries must agree exactly, not just
  // closely.
  EXPECT_EQ(elliptic_ei1(30, 90), elliptic_eic1(30));
  EXPECT_EQ(elliptic_ei2(30, 90), elliptic_eic2(30));
  EXPECT_EQ(elliptic_ei1(40, 0), 0);
  EXPECT_EQ(elliptic_ei2(40, 0), 0);
  EXPECT_TRUE(screen.empty()) << screen;
}

TEST_F(SpecialFunctions, EllipticIntegralsInRadians) {
  const double ten_degrees = 10 * 0.0174532925199433;
  // The unit is read when a function is called, so switching it here affects the calls below.
  // TearDown restores the saved value.
  runSettings.angleDegrees = false;
  EXPECT_NEAR(elliptic_eic1(ten_degrees), 1.5828428043383507, 1e-13);
  EXPECT_NEAR(elliptic_ei2(ten_degrees, std::numbers::pi / 4), 0.78324162296117926, 1e-13);
  EXPECT_TRUE(screen.empty()) << screen;
}

TEST_F(SpecialFunctions, EllipticMessages) {
  struct Row {
    bool degrees;
    double alpha;
    // A negative phi is only a marker for the loop below, which then calls elliptic_eic1. It is
    // not passed on as an angle.
    double phi;  // < 0: the complete integral
    const char* message;
  };
  const Row rows[] = {
      {true, 90, -1, "Error: Invalid argument to EIC1 function\n"},
      {false, std::numbers::pi / 2, -1, "Error: Invalid argument to EIC1 function\n"},
      {true, 90, 90, "Error: Invalid argument to EIC1 function\n"},  // EI1's complete case
  };
  for (const Row& r : rows) {
    screen.clear();
    reset_interpreter_state();
    runSettings.angleDegrees = r.degrees;
    // The complete first integral diverges at 90 degrees, so 0 is returned along with the report.
    // The row with phi = 90 goes through elliptic_ei1 yet expects the EIC1 message, since that
    // case is handed on to the complete integral.
    double value = r.phi < 0 ? elliptic_eic1(r.alpha) : elliptic_ei1(r.alpha, r.phi);
    EXPECT_EQ(value, 0) << r.alpha;
    EXPECT_EQ(screen, std::string("\n--> Error: ") + r.message + "\n");
    EXPECT_TRUE(interpreterState.error);
  }
  // No endless iteration on arguments the entries never pass.
  EXPECT_EQ(elliptic_complete(0, 1, 1, 1), INF);
  // Comparisons with NaN are false, so a loop that waits for its terms to agree might never end.
  // These calls must return NaN instead.
  EXPECT_TRUE(std::isnan(elliptic_complete(NOT_A_NUMBER, 1, 1, 1)));
  EXPECT_TRUE(std::isnan(elliptic_general(1, NOT_A_NUMBER, 1, 1)));
}

TEST_F(SpecialFunctions, InverseNormal) {
  // The Cephes approximations are good to a few units in the last place.
  const Point points[] = {
      {1e-300, -37.047096299361199}, {1e-20, -9.2623400897984076}, {1e-10, -6.3613409024040562},
      {0.001, -3.0902323061678135},  {0.025, -1.9599639845400542}, {0.1, -1.2815515655446004},
      {0.13, -1.1263911290388006},   {0.2, -0.84162123357291417},  {0.7, 0.52440051270804066},
      {0.975, 1.9599639845400539},   {0.999999, 4.7534243088170878},
  };
  for (const Point& p : points) {
    // The bound is only four to nine times the spacing of doubles, so the references belong to the
    // doubles actually passed. That is why 0.025 and 0.975 differ in the last digits: the double
    // 0.975 is slightly below the decimal.
    EXPECT_NEAR(inverse_normal(p.x), p.expected, 1e-15 * std::fabs(p.expected)) << "y = " << p.x;
  }
  // Checked apart from the table, whose relative tolerance would be zero here.
  EXPECT_EQ(inverse_normal(0.5), 0);
  EXPECT_NEAR(inverse_normal(0.975), 1.959964, 1e-6);
  EXPECT_TRUE(screen.empty()) << screen;
}

TEST_F(SpecialFunctions, InverseNormalDomainReports) {
  struct Row {
    double y;
    double expected;
  };
  const Row rows[] = {{0, -LARGEST}, {-0.5, -LARGEST}, {1, LARGEST}, {2, LARGEST}};
  for (const Row& r : rows) {
    screen.clear();
    // The code is a global that keeps its last value, so it is zeroed to prove that this very call
    // sets it.
    mathErrorCode = 0;
    EXPECT_EQ(inverse_normal(r.y), r.expected) << "y = " << r.y;
    EXPECT_EQ(screen, "\nndtri domain error\n");
    EXPECT_EQ(mathErrorCode, MATH_DOMAIN);
    EXPECT_FALSE(interpreterState.stop);  // the run goes on
  }
  EXPECT_EQ(inverse_normal(0), -1.7976931348623157e308);
}

TEST_F(SpecialFunctions, MathErrorNames) {
  struct Row {
    int code;
    const char* text;
  };
  // Codes 0 and 6 lie just outside the named range 1 to 5 and fall back to the unknown text. The
  // code is still stored unchanged.
  const Row rows[] = {
      {1, "\nf domain error\n"},   {2, "\nf singularity error\n"},
      {3, "\nf overflow error\n"}, {4, "\nf underflow error\n"},
      {5, "\nf total loss of precision error\n"},
      {0, "\nf unknown error\n"},  {6, "\nf unknown error\n"},
  };
  for (const Row& r : rows) {
    screen.clear();
    math_error("f", r.code);
    EXPECT_EQ(screen, r.text);
    EXPECT_EQ(mathErrorCode, r.code);
  }
}

TEST_F(SpecialFunctions, RuntimeErrorForms) {
  struct Row {
    const char* lineText;  // null: no current line
    int number;
    const char* report;
  };
  // The number is right-aligned in four columns and widens for 12345. Leading blanks are dropped,
  // so a line of tabs leaves nothing after the colon. The last statement has 79 characters after
  // its blanks and is cut to 70.
  const Row rows[] = {
      {nullptr, 0, "\n--> Error: Attempted division by zero\n"},
      {" \t  y = a / x;", 12,
       "\n  12: y = a / x;\n--> Error: Attempted division by zero\n"
       "--> Error occurred while executing line 12\n"},
      {"\t\t", 7,
       "\n   7: \n--> Error: Attempted division by zero\n"
       "--> Error occurred while executing line 7\n"},
      {"  y = a0 + a1*x + a2*x*x + a3*x*x*x + a4*x*x*x*x + a5*x*x*x*x*x + a6*x*x*x*x*x*x;", 12345,
       "\n12345: y = a0 + a1*x + a2*x*x + a3*x*x*x + a4*x*x*x*x + a5*x*x*x*x*x + a6*x*x\n"
       "--> Error: Attempted division by zero\n"
       "--> Error occurred while executing line 12345\n"},
  };
  for (const Row& r : rows) {
    screen.clear();
    reset_interpreter_state();
    SourceLine line;
    if (r.lineText != nullptr) {
      line.number = r.number;
      line.text = r.lineText;
      interpreterState.currentLine = &line;
    }
    runtime_error("Attempted division by zero");
    EXPECT_EQ(screen, r.report);
    EXPECT_TRUE(interpreterState.error);
    EXPECT_TRUE(interpreterState.stop);
    // The state points to a SourceLine local to this pass of the loop, so the pointer is cleared
    // before that object goes out of scope.
    interpreterState.currentLine = nullptr;
  }
}

TEST_F(SpecialFunctions, MessageOfASpecialFunctionInsideARun) {
  SourceLine line{4, "    z = ERF(x);"};
  interpreterState.currentLine = &line;
  // a = 0 is rejected, so a must be strictly positive. The quoted statement comes from the current
  // line and not from the function called, which is why the report shows ERF although gamma_p is
  // called directly.
  EXPECT_EQ(gamma_p(0, 1), 0);
  EXPECT_EQ(screen,
            "\n   4: z = ERF(x);\n--> Error: Invalid argument to gammp\n\n"
            "--> Error occurred while executing line 4\n");
  interpreterState.currentLine = nullptr;
}

}  // namespace
