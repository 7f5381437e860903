// trust_region_step_test.cpp - the Levenberg-Marquardt and augmented-model
// steps against direct solutions of their damped systems.
#include "fit/engine_start.h"
#include "fit/trust_region_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_test_support.h"
#include "fit/engine_state.h"
#include "fit/linear_algebra.h"

namespace {

using engine_test::dense_solve;

// Options and the scalar part of V with their defaults.
struct Scalars {
  std::vector<std::int64_t> ivStore = std::vector<std::int64_t>(70, 0);
  std::vector<double> vStore = std::vector<double>(90, 0.0);
  // A view into vStore, which must therefore be declared before it. A copied Scalars would keep a
  // view of the storage of the object it was copied from.
  RealArray v{vStore.data()};
  Scalars() { set_defaults(IntegerArray{ivStore.data()}, v); }
};

// Gauss-Newton data of a 5 x 3 Jacobian, factored as the main iteration does.
struct LmProblem {
  static constexpr int n = 5;
  static constexpr int p = 3;
  // Entry (i, k) is j[k * n + i], both from zero, so the second column is (4, 0, 5, 2, -2).
  std::vector<double> j = {1, 2, 0, -1, 3, 4, 0, 5, 2, -2, 1, 1, 1, 1, 1};  // by columns
  std::vector<double> r = {1, -2, 0.5, 3, -1};
  std::vector<double> d = {0.5, 2.0, 1.5};
  std::vector<double> g, rd, qtr, h;
  std::vector<std::int64_t> pivot;
  std::int64_t ierr = 0;
  std::vector<double> w = std::vector<double>(p * (p + 5) / 2 + 4);
  std::vector<double> step = std::vector<double>(p);
  // -1 asks for a fresh start. The count and w stay in the object between calls, so a second run()
  // on it is a restart.
  std::int64_t alphaCount = -1;

  explicit LmProblem(bool zeroColumn = false) {
    if (zeroColumn) {
      // Clears the second column before anything is derived from j, so that the gradient, the
      // factorization and the direct solution all describe the same rank-deficient matrix.
      for (int i = 0; i < n; ++i) j[n + i] = 0.0;
    }
    g.assign(p, 0.0);
    for (int k = 0; k < p; ++k) {
      // G = J^T r. With the full matrix it is (-9, 14.5, 1.5).
      for (int i = 0; i < n; ++i) g[k] += j[k * n + i] * r[i];
    }
    // The factorization works on a copy, because damped() and model_reduction() still need the
    // original j.
    std::vector<double> qr = j, sum(p);
    rd.assign(p, 0.0);
    pivot.assign(p, 0);
    qr_factor(n, n, p, qr.data(), rd.data(), pivot.data(), ierr, 0, sum.data());
    qtr = r;
    apply_householder(n, n, p, qr.data(), qtr.data(), ierr);
    h.assign(p * (p + 1) / 2, 0.0);
    for (int i = 1; i <= p; ++i) {
      // Packs R by columns, which makes it the rows of the lower triangle R^T. For i = 3, k = 1
      // this reads qr[10], the entry in row 1, column 3 of R. The diagonal comes separately from
      // rd.
      for (int k = 1; k < i; ++k) h[packed_index(i, k)] = qr[(i - 1) * n + k - 1];
      h[packed_index(i, i)] = rd[i - 1];
    }
  }
  void run(RealArray v) {
    lm_step(d.data(), g.data(), ierr, pivot.data(), alphaCount, p, qtr.data(), h.data(),
            step.data(), v, w.data());
  }
  // (J^T J + alpha D^2) x = -g.
  std::vector<double> damped(double alpha) const {
    // Forms the normal equations explicitly from j, using neither the QR factors nor the pivot
    // order, so that the expected step is independent of what lm_step is given. The vectors start
    // at zero, which the accumulation relies on.
    std::vector<double> a(p * p);
    std::vector<double> b(p);
    for (int i = 0; i < p; ++i) {
      for (int k = 0; k < p; ++k) {
        for (int m = 0; m < n; ++m) a[i * p + k] += j[i * n + m] * j[k * n + m];
      }
      a[i * p + i] += alpha * d[i] * d[i];
      b[i] = -g[i];
    }
    return dense_solve(a, b);
  }
  // Length of D s, the norm in which the radius is measured.
  double scaled_length(const std::vector<double>& s) const {
    double t = 0;
    for (int i = 0; i < p; ++i) t += d[i] * s[i] * d[i] * s[i];
    return std::sqrt(t);
  }
  // -(g^T s + s^T J^T J s / 2).
  double model_reduction(const std::vector<double>& s) const {
    double gs = 0, js2 = 0;
    for (int i = 0; i < p; ++i) gs += g[i] * s[i];
    for (int m = 0; m < n; ++m) {
      double t = 0;
      // t is entry m of J s, so the sum of its squares is s^T J^T J s without forming the product
      // matrix.
      for (int k = 0; k < p; ++k) t += j[k * n + m] * s[k];
      js2 += t * t;
    }
    return -(gs + 0.5 * js2);
  }
};

void expect_damped_step(const LmProblem& lm, RealArray v, const char* what) {
  // The sign of alpha is only a marker for how the step was found; its magnitude is the damping.
  // All expectations are computed from the step and this value, so the helper serves fresh and
  // restarted runs alike.
  const double alpha = std::fabs(v(vAlpha));
  const std::vector<double> want = lm.damped(alpha);
  for (int i = 0; i < lm.p; ++i) EXPECT_NEAR(lm.step[i], want[i], 1e-12) << what << " " << i;
  EXPECT_NEAR(v(vStepNorm), lm.scaled_length(lm.step), 1e-13) << what;
  EXPECT_NEAR(v(vPredictedReduction), lm.model_reduction(lm.step), 1e-12) << what;
  double gs = 0;
  for (int i = 0; i < lm.p; ++i) gs += lm.g[i] * lm.step[i];
  EXPECT_NEAR(v(vGradientStep), gs, 1e-12) << what;
}

// Needs a J of full rank: with alpha = 0 a zero column would leave damped() a singular system.
double gauss_newton_length(const LmProblem& lm) { return lm.scaled_length(lm.damped(0.0)); }

TEST(LmStep, MeetsTheRadiusBandWithTheDampedSolution) {
  const double gn = gauss_newton_length(LmProblem());
  // Even the largest fraction forces damping: the band for 0.8 ends at 1.1 * 0.8 = 0.88 of the
  // Gauss-Newton length, so the full step cannot fit.
  for (double fraction : {0.05, 0.3, 0.8}) {
    LmProblem lm;
    Scalars s;
    s.v(vRadius) = fraction * gn;
    lm.run(s.v);
    EXPECT_GT(lm.alphaCount, 0) << fraction;
    EXPECT_GT(s.v(vAlpha), 0.0) << fraction;
    EXPECT_GE(s.v(vStepNorm), 0.9 * s.v(vRadius)) << fraction;
    EXPECT_LE(s.v(vStepNorm), 1.1 * s.v(vRadius)) << fraction;
    EXPECT_NEAR(s.v(vNewtonLength), gn, 1e-12 * gn);
    EXPECT_EQ(s.v(vPreviousRadius), s.v(vRadius));
    expect_damped_step(lm, s.v, "fresh");
  }
}

TEST(LmStep, RestartsFromWhatItLeftInItsWorkVector) {
  const double gn = gauss_newton_length(LmProblem());
  // From a first radius of 0.3, one restart shrinks to a third and the other doubles, so alpha has
  // to move up in one case and down in the other.
  for (double next : {0.1, 0.6}) {
    LmProblem lm;
    Scalars s;
    s.v(vRadius) = 0.3 * gn;
    lm.run(s.v);
    ASSERT_GT(lm.alphaCount, 0);
    s.v(vRadius) = next * gn;
    lm.run(s.v);
    EXPECT_GE(s.v(vStepNorm), 0.9 * s.v(vRadius)) << next;
    EXPECT_LE(s.v(vStepNorm), 1.1 * s.v(vRadius)) << next;
    expect_damped_step(lm, s.v, "restart");
  }
}

TEST(LmStep, TakesTheGaussNewtonStepWhenItFits) {
  LmProblem lm;
  Scalars s;
  const double gn = gauss_newton_length(lm);
  s.v(vRadius) = 2.0 * gn;
  lm.run(s.v);
  EXPECT_EQ(lm.alphaCount, 0);
  EXPECT_EQ(s.v(vAlpha), 0.0);
  EXPECT_NEAR(s.v(vStepNorm), gn, 1e-12 * gn);
  expect_damped_step(lm, s.v, "Gauss-Newton");
  // An undamped step satisfies J^T J s = -g, so s^T J^T J s = -g^T s and the reduction -(g^T s +
  // s^T J^T J s / 2) becomes -g^T s / 2.
  EXPECT_DOUBLE_EQ(s.v(vPredictedReduction), -0.5 * s.v(vGradientStep));

  // A restart with a radius beyond the Gauss-Newton length returns that step again.
  LmProblem again;
  Scalars t;
  t.v(vRadius) = 0.3 * gn;
  again.run(t.v);
  ASSERT_GT(t.v(vAlpha), 0.0);
  t.v(vRadius) = gn;
  again.run(t.v);
  EXPECT_EQ(t.v(vAlpha), 0.0);
  expect_damped_step(again, t.v, "Gauss-Newton after restart");
}

TEST(LmStep, RankDeficientJacobianAlwaysDamps) {
  LmProblem lm(true);
  ASSERT_NE(lm.ierr, 0);
  Scalars s;
  // A radius this large would admit a full step if one existed. With J^T J singular there is none,
  // so alpha must be nonzero whatever the radius, and the Newton length is reported as -1.
  s.v(vRadius) = 1e3;
  lm.run(s.v);
  EXPECT_EQ(s.v(vNewtonLength), -1.0);
  EXPECT_NE(s.v(vAlpha), 0.0);
  EXPECT_EQ(lm.step[1], 0.0);  // the column that does nothing does not move
  expect_damped_step(lm, s.v, "rank-deficient");
}

TEST(LmStep, ZeroGradientGivesTheZeroStep) {
  // Residuals orthogonal to the columns of J: G = 0 and Q^T r has no part in range(R).
  LmProblem lm;
  std::fill(lm.g.begin(), lm.g.end(), 0.0);
  // G and Q^T r carry the same information, so both are cleared; clearing one alone would give
  // lm_step contradictory data.
  std::fill(lm.qtr.begin(), lm.qtr.end(), 0.0);
  Scalars s;
  s.v(vRadius) = 0.5;
  lm.run(s.v);
  EXPECT_EQ(lm.step, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(s.v(vPredictedReduction), 0.0);
  EXPECT_EQ(s.v(vStepNorm), 0.0);
}

// ---------------------------------------------------------------------------

struct AugmentedProblem {
  // Declared first because the constructor takes p from digIn before that vector is moved away,
  // then sizes w and step by it. Likewise l takes its size from the member h, since hIn is already
  // empty by then.
  int p;
  std::vector<double> h;    // packed H~
  std::vector<double> dig;  // D^-1 G
  std::vector<double> d;
  std::vector<double> l, w, step;
  std::int64_t alphaCount = -1;

  AugmentedProblem(std::vector<double> hIn, std::vector<double> digIn, std::vector<double> dIn)
      : p(static_cast<int>(digIn.size())), h(std::move(hIn)), dig(std::move(digIn)),
        d(std::move(dIn)), l(h.size()), w(4 * p + 7), step(p) {}
  void run(RealArray v) {
    augmented_step(d.data(), dig.data(), h.data(), alphaCount, l.data(), p, step.data(), v,
                   w.data());
  }
  double hfull(int i, int k) const {
    // Only the lower triangle is stored, so an index above the diagonal is mirrored. packed_index
    // counts from 1: hfull(0, 1) reads entry (2, 1), which is h[1].
    return i >= k ? h[packed_index(i + 1, k + 1)] : h[packed_index(k + 1, i + 1)];
  }
  // q = -D step.
  std::vector<double> q() const {
    std::vector<double> out(p);
    // The step is a descent step in the original variables, while q is scaled by D and has the
    // opposite sign. In q the damped system is (H~ + alpha I) q = dig, with D gone from it.
    for (int i = 0; i < p; ++i) out[i] = -d[i] * step[i];
    return out;
  }
  std::vector<double> shifted_solution(double alpha) const {
    std::vector<double> a(p * p);
    for (int i = 0; i < p; ++i) {
      for (int k = 0; k < p; ++k) a[i * p + k] = hfull(i, k);
      a[i * p + i] += alpha;
    }
    return dense_solve(a, dig);
  }
  // Reduction of the model dig^T q - q^T H~ q / 2 for the step taken.
  double model_reduction() const {
    const std::vector<double> x = q();
    double t = 0;
    for (int i = 0; i < p; ++i) {
      t += dig[i] * x[i];
      for (int k = 0; k < p; ++k) t -= 0.5 * x[i] * hfull(i, k) * x[k];
    }
    return t;
  }
  double length() const {
    double t = 0;
    for (double x : q()) t += x * x;
    return std::sqrt(t);
  }
};

void expect_shifted_step(const AugmentedProblem& a, RealArray v, const char* what) {
  const std::vector<double> want = a.shifted_solution(std::fabs(v(vAlpha)));
  const std::vector<double> got = a.q();
  for (int i = 0; i < a.p; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
  EXPECT_NEAR(v(vStepNorm), a.length(), 1e-13) << what;
  EXPECT_NEAR(v(vPredictedReduction), a.model_reduction(), 1e-12) << what;
}

TEST(AugmentedStep, PositiveDefiniteModelTakesNewtonOrShiftedSteps) {
  // H~ = [4 1; 1 3], dig = (1, 2): q = H~^-1 dig = (1, 7)/11, of length sqrt(50)/11.
  for (double radius : {2.0, 0.3, 0.05}) {
    AugmentedProblem a({4, 1, 3}, {1, 2}, {2, 0.5});
    Scalars s;
    s.v(vRadius) = radius;
    a.run(s.v);
    const double newton = std::sqrt(50.0) / 11.0;
    EXPECT_NEAR(s.v(vNewtonLength), newton, 1e-15);
    // At q = H~^-1 dig the quadratic term cancels half of the linear one, leaving dig^T q / 2 = (1
    // * 1 + 2 * 7) / 22.
    EXPECT_NEAR(s.v(vNewtonReduction), 0.5 * (1.0 + 14.0) / 11.0, 1e-15);
    // The Newton length is about 0.643, so the limit is about 0.707: radius 2 takes the plain
    // step, while 0.3 and 0.05 need a shift.
    if (radius > 1.1 * newton) {
      EXPECT_EQ(s.v(vAlpha), 0.0);
      EXPECT_EQ(a.alphaCount, 0);
    } else {
      EXPECT_GT(s.v(vAlpha), 0.0);
      EXPECT_GE(s.v(vStepNorm), 0.9 * radius);
      EXPECT_LE(s.v(vStepNorm), 1.1 * radius);
    }
    expect_shifted_step(a, s.v, "positive definite");
    EXPECT_EQ(a.h, (std::vector<double>{4, 1, 3})) << "diagonal restored";
  }
}

TEST(AugmentedStep, IndefiniteModelShiftsPastTheSmallestEigenvalue) {
  // H~ = [1 2; 2 -1] has eigenvalues +-sqrt(5).
  for (double radius : {0.5, 2.0, 10.0}) {
    AugmentedProblem a({1, 2, -1}, {1, 1}, {1, 1});
    Scalars s;
    s.v(vRadius) = radius;
    a.run(s.v);
    EXPECT_GT(s.v(vAlpha), std::sqrt(5.0)) << radius;
    EXPECT_LT(s.v(vNewtonLength), 0.0);
    EXPECT_GE(s.v(vStepNorm), 0.9 * radius);
    EXPECT_LE(s.v(vStepNorm), 1.1 * radius);
    expect_shifted_step(a, s.v, "indefinite");
    // The same model restarted with another radius.
    s.v(vRadius) = radius * 0.3;
    a.run(s.v);
    EXPECT_GE(s.v(vStepNorm), 0.9 * s.v(vRadius));
    EXPECT_LE(s.v(vStepNorm), 1.1 * s.v(vRadius));
    expect_shifted_step(a, s.v, "indefinite restart");
  }
}

TEST(AugmentedStep, NearlySingularShiftMovesAlongTheEigenvectorToTheBoundary) {
  // H~ = diag(-1, 2) with the gradient almost orthogonal to e1: no shifted
  // solution reaches the radius, so the step adds a multiple of e1.
  reset_engine_state();
  AugmentedProblem a({-1, 0, 2}, {1e-6, 1}, {1, 1});
  Scalars s;
  s.v(vRadius) = 2.0;
  a.run(s.v);
  EXPECT_LT(s.v(vAlpha), 0.0) << "the special case is recorded as a negative alpha";
  // A shift of 1 just cancels the eigenvalue -1. The second component of q is then about 1 / (2 +
  // 1) = 1/3, so e1 must supply about sqrt(4 - 1/9) = 1.97 of the length 2.
  EXPECT_NEAR(std::fabs(s.v(vAlpha)), 1.0, 1e-3);
  EXPECT_NEAR(a.length(), 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(s.v(vStepNorm), 2.0);
  // With a multiple of e1 added, q need not solve the shifted system, so expect_shifted_step does
  // not apply and only the length and the reduction are compared.
  EXPECT_NEAR(s.v(vPredictedReduction), a.model_reduction(), 1e-12);
  EXPECT_NE(engineRunState.generatorState, 2) << "the estimator drew from its sequence";
  EXPECT_EQ(a.h, (std::vector<double>{-1, 0, 2}));
}

TEST(AugmentedStep, ZeroGradientGivesTheZeroStep) {
  // H~ is indefinite, so a move along its negative curvature would lower the model even without a
  // gradient; the zero step is expected all the same.
  AugmentedProblem a({1, 2, -1}, {0, 0}, {1, 1});
  Scalars s;
  s.v(vRadius) = 1.0;
  a.run(s.v);
  EXPECT_EQ(a.step, (std::vector<double>{0, 0}));
  EXPECT_EQ(s.v(vPredictedReduction), 0.0);
  EXPECT_EQ(s.v(vStepNorm), 0.0);
  EXPECT_EQ(s.v(vAlpha), 0.0);
}

// ---------------------------------------------------------------------------

TEST(SmallestSingularValue, OverEstimatesWithAUnitVector) {
  // diag(3, 0.5, 2) and the 3x3 "min matrix" factor [1; 1 1; 1 1 1], whose
  // smallest singular value is 1 / (2 sin(5 pi / 14)).
  const double pi = std::acos(-1.0);
  const struct {
    std::vector<double> l;
    double sigma;
  } cases[] = {
      {{3, 0, 0.5, 0, 0, 2}, 0.5},
      {{1, 1, 1, 1, 1, 1}, 1.0 / (2.0 * std::sin(5.0 * pi / 14.0))},
  };
  for (const auto& c : cases) {
    std::vector<double> x(3), y(3);
    const double estimate = smallest_singular_value(3, c.l.data(), x.data(), y.data());
    // Since L y = x has length 1, 1 / |y| cannot be below the smallest singular value. The margin
    // of 1e-15 allows for rounding only.
    EXPECT_GE(estimate, c.sigma * (1 - 1e-15));
    EXPECT_LE(estimate, 1.5 * c.sigma);
    EXPECT_NEAR(norm2(3, x.data()), 1.0, 1e-15);
    std::vector<double> ly(3);  // L y = x
    for (int i = 1; i <= 3; ++i) {
      for (int k = 1; k <= i; ++k) ly[i - 1] += c.l[packed_index(i, k)] * y[k - 1];
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ly[i], x[i], 1e-14);
    EXPECT_DOUBLE_EQ(estimate, 1.0 / norm2(3, y.data()));
  }
}

TEST(SmallestSingularValue, DrawsFromTheFixedSequenceAndStopsAtAZeroPivot) {
  reset_engine_state();
  std::int32_t state = 2;
  // One draw per row, three in all: 2 goes to 6864, then 1022, then 6981. The products stay below
  // 3432 * 9973, well within 32 bits.
  for (int k = 0; k < 3; ++k) state = (3432 * state) % 9973;
  const std::vector<double> l = {1, 2, 3, 4, 5, 6};
  std::vector<double> x(3), y(3);
  smallest_singular_value(3, l.data(), x.data(), y.data());
  EXPECT_EQ(engineRunState.generatorState, state);

  const std::vector<double> singular = {1, 2, 3, 4, 5, 0};
  EXPECT_EQ(smallest_singular_value(3, singular.data(), x.data(), y.data()), 0.0);
  // The zero is the last diagonal entry, and the state is unchanged: a singular factor returns
  // exactly 0 before anything is drawn.
  EXPECT_EQ(engineRunState.generatorState, state);
  reset_engine_state();
  EXPECT_EQ(engineRunState.generatorState, 2);
}

}  // namespace
