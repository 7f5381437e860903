// digamma_test.cpp - the digamma function against mpmath's digamma at 40
// digits, over the recurrence, the asymptotic series and the reflection,
// near the poles and around the zero at 1.4616....
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "functions/digamma.h"

namespace {

struct Point {
  double x;
  double expected;
};

const Point points[] = {
    {1, -0.5772156649015328606065121},         {0.5, -1.963510026021423479440976},
    {2, 0.4227843350984671393934879},          {0.25, -4.22745353337626540808953},
    {1.3, -0.16919088886679960526019},         {1.6, 0.1260474527734763281500709},
    {3.7, 1.167153539361511440947651},         {7, 1.872784335098467139393488},
    {9.99, 2.25070037283120112197865},         {10, 2.251752589066721107647456},
    {10.5, 2.303001034297686375272594},        {100, 4.600161852738087400198606},
    {1e6, 13.81551005796419077077462},         {1e300, 690.7755278982137052579022},
    {1e-8, -100000000.5772156463599362},       {1e-300, -9.999999999999999749409082e+299},
    {-0.5, 0.03648997397857652055902367},      {-0.9, -9.312643829299967963741703},
    {-1e-10, 9999999999.422783970612001},      {-1.0001, 10000.42251984077047222777},
    {-2.2, 5.32287022117264440997612},         {-3.5, 1.388870926359528901511405},
    {-3.9999999, -9999998.510247813464681617}, {-100.25, 7.754238959208645448412337},
    {-170.5, 5.141664981433999628911029},
    // The double nearest the zero: the absolute error counts there.
    {1.4616321449683622, -9.241265521729427516792351e-17},
};

TEST(Digamma, AgreesWithHighPrecisionValues) {
  for (const Point& p : points) {
    // A few units in the last place, and 1e-15 absolute near the zeros.
    EXPECT_NEAR(digamma(p.x), p.expected, 1e-14 * std::fabs(p.expected) + 1e-15) << p.x;
  }
}

TEST(Digamma, PolesAndNonFiniteArguments) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  for (double pole : {0.0, -0.0, -1.0, -5.0, -170.0, -INF}) EXPECT_TRUE(std::isnan(digamma(pole))) << pole;
  EXPECT_TRUE(std::isnan(digamma(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(digamma(INF), INF);
  // psi(x) is about -1/x at the smallest positive double, beyond the largest one.
  EXPECT_EQ(digamma(std::numeric_limits<double>::denorm_min()), -INF);
}

// psi(x + 1) = psi(x) + 1/x across the switch to the asymptotic series.
TEST(Digamma, RecurrenceHoldsAcrossTheSeriesSwitch) {
  for (double x : {9.0, 9.5, 9.999999, 10.0}) {
    EXPECT_NEAR(digamma(x + 1), digamma(x) + 1 / x, 1e-15 * std::fabs(digamma(x + 1))) << x;
  }
}

}  // namespace
