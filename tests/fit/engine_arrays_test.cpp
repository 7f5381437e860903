// engine_arrays_test.cpp - machine constants, defaults and the input check.
#include "fit/engine_arrays.h"
#include "fit/engine_start.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fit/engine_hooks.h"
#include "fit/linear_algebra.h"

namespace {

// The arguments 0 and 7 lie outside 1 to 6 and give the value of 1. The comparison is exact, so
// these constants may not vary with the machine.
TEST(MachineConstants, AreTheFixedValues) {
  const struct {
    int k;
    double want;
  } cases[] = {
      {1, 1e-306}, {2, std::sqrt(1.001e-306)}, {3, 1e-15}, {4, std::sqrt(0.999e-15)},
      {5, std::sqrt(0.999e307)}, {6, 1e307}, {7, 1e-306}, {0, 1e-306},
  };
  for (const auto& c : cases) EXPECT_EQ(machine_constant(c.k), c.want) << c.k;
  EXPECT_EQ(machine_integer(1), 6);
  EXPECT_EQ(machine_integer(2), 6);
  EXPECT_EQ(machine_integer(3), 5);
}

// The fill of -7 is not a default of any entry checked here, so an entry that set_defaults leaves
// alone can be told from one it sets to 0.
struct Arrays {
  std::vector<std::int64_t> ivStore = std::vector<std::int64_t>(80, -7);
  std::vector<double> vStore = std::vector<double>(200, -7.0);
  IntegerArray iv{ivStore.data()};
  RealArray v{vStore.data()};
};

TEST(SetDefaults, StoresTheOptionDefaultsAndNothingElse) {
  Arrays a;
  set_defaults(a.iv, a.v);
  const struct {
    int k;
    int want;
  } ivCases[] = {{1, 12}, {14, 1}, {15, 1}, {16, 1}, {17, 200}, {18, 150}, {19, 1}, {20, 1},
                 {21, 6}, {22, 1}, {23, 1}, {24, 1}, {25, 0}, {2, -7}, {26, -7}, {31, -7}};
  for (const auto& c : ivCases) EXPECT_EQ(a.iv(c.k), c.want) << "IV(" << c.k << ")";

  const double eps = 1e-15;
  // cube is about 1e-5 and its square about 1e-10, so rounding decides which argument of fmax
  // below is larger. The exact comparison therefore needs the same expression as the code under
  // test.
  const double cube = std::pow(eps, 1.0 / 3.0);
  const double want[27] = {0.1, -0.1, 0.1, 0.5, 2, 0.1, 4, 0.1, 1e-4, 0.75, 0.5, 0.75,
                           1e-20, std::fmax(1e-10, cube * cube), std::sqrt(0.999 * eps),
                           100 * eps, 100, std::sqrt(0.999 * eps), 1, 0, 1e-6, cube, 0.6,
                           std::sqrt(0.999e307), 1e-6, std::sqrt(0.999 * eps), 1.5};
  // The 27 values belong to V(19) to V(45). The entries on both sides, V(18) and V(46), must still
  // hold the fill.
  for (int k = 19; k <= 45; ++k) EXPECT_EQ(a.v(k), want[k - 19]) << "V(" << k << ")";
  EXPECT_EQ(a.v(18), -7.0);
  EXPECT_EQ(a.v(46), -7.0);
}

// Installs an input-report hook that records what the check rejects.
struct RecordedInputs {
  std::vector<InputDiagnostic> seen;
  // The hook keeps a pointer to this object, so a recorder must stay where it was built and must
  // not be copied. Installing a second one replaces the first.
  RecordedInputs() {
    set_engine_hooks({nullptr, [this](const InputDiagnostic& d) { seen.push_back(d); }});
  }
  // Without this the installed hook would point to a destroyed object, and a later failing check
  // would write through it.
  ~RecordedInputs() { set_engine_hooks({}); }
};

// A null name marks a case that must pass with code 12. Otherwise slot 0 means bad sizes and code
// 16, where name and range are not compared, and any other slot is itself the expected code.
struct CheckCase {
  const char* what;
  std::int64_t n, nn, p;
  int slot;  // V entry to change, 0 for none
  double value;
  int want;  // IV(1) afterwards
  // The one diagnostic expected, when the check fails: the option's name and range.
  const char* name;
  double lower, upper;
};

// The largest P follows from P(P + 1) in an int: 46340 * 46341 = 2147441940 fits below 2147483647,
// while 46341 * 46342 = 2147534622 does not. Both ends of an option's range are allowed. The huge
// sizes run on small arrays, since the check looks only at the leading entries and not at the
// residual areas.
TEST(CheckInputs, RejectsBadSizesAndOptionsWithTheirDiagnostic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CheckCase cases[] = {
      {"valid", 10, 10, 3, 0, 0, 12, nullptr, 0, 0},
      {"N below P", 2, 2, 3, 0, 0, 16, "", 0, 0},
      {"no parameters", 5, 5, 0, 0, 0, 16, "", 0, 0},
      {"NN below N", 6, 5, 2, 0, 0, 16, "", 0, 0},
      // Sizes whose V subscripts go far beyond 16 bits, and beyond 2^31.
      {"40 000 residuals", 40000, 40000, 3, 0, 0, 12, nullptr, 0, 0},
      {"100 000 000 residuals, 25 parameters", 100000000, 100000000, 25, 0, 0, 12, nullptr, 0, 0},
      // The kernels count vector entries and P(P + 1) in int.
      {"NN at the most", 2147483647, 2147483647, 3, 0, 0, 12, nullptr, 0, 0},
      {"NN beyond int", 2147483647, 2147483648, 3, 0, 0, 16, "", 0, 0},
      {"P at the most", 46340, 46340, 46340, 0, 0, 12, nullptr, 0, 0},
      {"P beyond", 46341, 46341, 46341, 0, 0, 16, "", 0, 0},
      {"RFCTOL at its lower bound", 10, 10, 3, 32, 1e-15, 12, nullptr, 0, 0},
      {"RFCTOL at its upper bound", 10, 10, 3, 32, 0.1, 12, nullptr, 0, 0},
      {"RFCTOL above", 10, 10, 3, 32, 0.11, 32, "RFCTOL", 1e-15, 0.1},
      {"DINIT below", 10, 10, 3, 38, -11, 38, "DINIT", -10, 1e307},
      {"NaN FUZZ", 10, 10, 3, 45, nan, 45, "FUZZ", 1.01, 100},
  };
  // Every case gets fresh arrays because the check writes into IV and V. The recorder is local to
  // the loop body, so its hook is gone before the next case installs another.
  for (const CheckCase& c : cases) {
    Arrays a;
    set_defaults(a.iv, a.v);
    // The change must follow set_defaults, which would overwrite it.
    if (c.slot != 0) a.v(c.slot) = c.value;
    RecordedInputs recorded;
    check_inputs(a.iv, c.n, c.nn, c.p, a.v);
    EXPECT_EQ(a.iv(ivCode), c.want) << c.what;
    if (c.name == nullptr) {
      EXPECT_TRUE(recorded.seen.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(recorded.seen.size(), 1u) << c.what;
    const InputDiagnostic& d = recorded.seen[0];
    EXPECT_EQ(d.nn, c.nn) << c.what;
    EXPECT_EQ(d.n, c.n) << c.what;
    EXPECT_EQ(d.p, c.p) << c.what;
    if (c.slot == 0) {
      EXPECT_TRUE(d.badSizes) << c.what;
      continue;
    }
    EXPECT_FALSE(d.badSizes) << c.what;
    EXPECT_EQ(d.slot, c.slot) << c.what;
    EXPECT_EQ(std::string(d.name), c.name) << c.what;
    // NaN compares unequal even to itself, so EXPECT_EQ could not confirm that the rejected value
    // was passed on.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(d.value)) << c.what;
    } else {
      EXPECT_EQ(d.value, c.value) << c.what;
    }
    EXPECT_EQ(d.lower, c.lower) << c.what;
    EXPECT_EQ(d.upper, c.upper) << c.what;
  }
}

// V(19) = 2.0 is above 0.9 and V(45) = 0.5 is below 1.01. The check goes on after the first
// failure and reports in slot order, so the code ends as 45 and not 19.
TEST(CheckInputs, ReportsEveryBadOptionAndKeepsTheLast) {
  Arrays a;
  set_defaults(a.iv, a.v);
  a.v(19) = 2.0;
  a.v(45) = 0.5;
  {
    // The inner block ends this recorder's life, and with it the hook, before the next recorder is
    // installed.
    RecordedInputs recorded;
    check_inputs(a.iv, 10, 10, 2, a.v);
    EXPECT_EQ(a.iv(ivCode), 45);
    ASSERT_EQ(recorded.seen.size(), 2u);
    EXPECT_EQ(recorded.seen[0].slot, 19);
    EXPECT_EQ(std::string(recorded.seen[0].name), "EPSLON");
    EXPECT_EQ(recorded.seen[0].value, 2.0);
    EXPECT_EQ(recorded.seen[0].lower, 0.001);
    EXPECT_EQ(recorded.seen[0].upper, 0.9);
    EXPECT_EQ(recorded.seen[1].slot, 45);
    EXPECT_EQ(std::string(recorded.seen[1].name), "FUZZ");
  }

  // With the print unit 0 the check is silent but fails all the same.
  Arrays quiet;
  set_defaults(quiet.iv, quiet.v);
  quiet.iv(ivPrintUnit) = 0;
  quiet.v(19) = 2.0;
  // This recorder lives to the end of the test, so the last part has to clear the hooks by hand to
  // run without one.
  RecordedInputs recorded;
  check_inputs(quiet.iv, 10, 10, 2, quiet.v);
  EXPECT_EQ(quiet.iv(ivCode), 19);
  EXPECT_TRUE(recorded.seen.empty());

  // Without a hook it fails as well.
  set_engine_hooks({});
  Arrays unheard;
  set_defaults(unheard.iv, unheard.v);
  unheard.v(19) = 2.0;
  check_inputs(unheard.iv, 10, 10, 2, unheard.v);
  EXPECT_EQ(unheard.iv(ivCode), 19);
}

TEST(CheckInputs, KeepsTheDefaultsAndTheSizesSeen) {
  Arrays a;
  set_defaults(a.iv, a.v);
  a.v(32) = 1e-12;  // an override: the copy keeps the default
  check_inputs(a.iv, 9, 11, 4, a.v);
  EXPECT_EQ(a.iv(ivCode), 12);
  Arrays fresh;
  set_defaults(fresh.iv, fresh.v);
  // The defaults are copied 32 places up, from V(19) to V(45) into V(51) to V(77). The override in
  // V(32) must therefore not appear in V(64).
  for (int k = 0; k < 27; ++k) EXPECT_EQ(a.v(51 + k), fresh.v(19 + k)) << k;
  EXPECT_EQ(a.iv(29), 1);
  EXPECT_EQ(a.iv(45), 9);
  EXPECT_EQ(a.iv(46), 11);
  EXPECT_EQ(a.iv(47), 4);

  Arrays large;
  set_defaults(large.iv, large.v);
  // The quotient 1500000000 still fits an int, so NN is accepted, although the literal itself
  // needs 64 bits.
  check_inputs(large.iv, 100000000, 3000000000LL / 2, 25, large.v);
  EXPECT_EQ(large.iv(ivCode), 12);
  EXPECT_EQ(large.iv(45), 100000000);
  EXPECT_EQ(large.iv(46), 1500000000);
  EXPECT_EQ(large.iv(47), 25);
}

// The sum stops at the limit instead of overflowing, which would be undefined for signed integers:
// most - 1 plus 5 gives most. A counter at its limit still moves when the amount points back into
// the range.
TEST(AddToCounter, AddsAndStopsAtTheEndsOfItsRange) {
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t least = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t counter, amount, want;
  } cases[] = {
      {0, 1, 1},
      {32767, 1, 32768},  // where a 16-bit count stopped
      {40000, 2, 40002},
      {10, -12, -2},
      {most - 1, 1, most},
      {most - 1, 5, most},
      {most, 1, most},
      {least + 1, -1, least},
      {least + 1, -3, least},
      {least, -2, least},
      {most, -1, most - 1},
      {least, 2, least + 2},
  };
  for (const auto& c : cases) {
    std::int64_t counter = c.counter;
    add_to_counter(counter, c.amount);
    EXPECT_EQ(counter, c.want) << c.counter << " + " << c.amount;
  }
}

// The subscript checks are assertions, so with NDEBUG the death tests would find nothing to stop
// them and are skipped. Valid subscripts for length 5 are 1 to 5. at(6) only forms an address,
// while v(6) would read an entry. packed_index(2, 3) fails because the column exceeds the row.
TEST(ArrayViews, DebugBuildsCheckSubscriptsAgainstAKnownLength) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  std::vector<double> store(5, 0.0);
  RealArray v{store.data(), 5};
  EXPECT_EQ(v.at(6), store.data() + 5);  // one past the end, for an empty area
  EXPECT_DEATH(v(6), "");
  EXPECT_DEATH(v(0), "");
  std::vector<std::int64_t> ivStore(3, 0);
  IntegerArray iv{ivStore.data(), 3};
  EXPECT_DEATH(iv(4), "");
  EXPECT_DEATH(packed_index(2, 3), "");
#endif
}

// For N = 14 and P = 2 the V length is 93 + 70 + 39 = 202. The division by 2 is exact for every P,
// because 3P + 33 is even whenever P is odd.
TEST(ArrayLengths, FollowTheLayout) {
  EXPECT_EQ(iv_length_needed(25), 85);
  // 93 + N(P + 3) + P(3P + 33)/2.
  EXPECT_EQ(v_length_needed(14, 2), 93 + 14 * 5 + 2 * 39 / 2);
  EXPECT_EQ(v_length_needed(37, 7), 93 + 37 * 10 + 7 * 54 / 2);
  // 93 + 10^8 * 28 + 25 * 108 / 2: V for 100 000 000 residuals of 25
  // parameters has more entries than an int counts.
  EXPECT_EQ(v_length_needed(100000000, 25), 2800001443LL);
  EXPECT_GT(v_length_needed(100000000, 25), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
