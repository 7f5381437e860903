// linear_algebra_test.cpp - the engine's kernels against hand-computed values.
#include "fit/linear_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine_test_support.h"

namespace {

using engine_test::dense_solve;

struct DotCase {
  std::vector<double> x;
  std::vector<double> y;
  double want;
};

TEST(DotProduct, DropsProductsThatWouldUnderflow) {
  const DotCase cases[] = {
      {{1, 2, 3}, {4, -5, 6}, 12.0},
      {{1e-160, 1e-160}, {1e-160, 1e-160}, 0.0},   // both factors below sqrt(eta)
      {{1e-100}, {1e-100}, 1e-200},                // representable: kept
      {{1e-200}, {1e10}, 1e-190},                  // a factor above 1 is always kept
      {{1e-200}, {1e-100}, 1e-300},                // scaled product above the floor
      {{1e-250}, {1e-100}, 0.0},                   // scaled product below it: dropped
      {{1e-250, 2.0}, {1e-100, 3.0}, 6.0},
      {{2e-153}, {2e-153}, 2e-153 * 2e-153},       // both just above the floor (1.0005e-153): kept
      {{5e-154}, {0.5}, 2.5e-154},                 // one below it, the scaled product above: kept
  };
  for (const DotCase& c : cases) {
    EXPECT_EQ(dot_product(static_cast<int>(c.x.size()), c.x.data(), c.y.data()), c.want);
  }
  const double one = 1.0;
  EXPECT_EQ(dot_product(0, &one, &one), 0.0);
  const double nan[] = {NAN, 1e-200}, half[] = {0.5, 0.5};
  EXPECT_TRUE(std::isnan(dot_product(2, nan, half)));  // a NaN never vanishes
}

TEST(Norm2, ScalesAgainstOverflowAndUnderflow) {
  const struct {
    std::vector<double> x;
    double want;
  } cases[] = {
      {{3e200, 4e200}, 5e200},
      {{0, 0, 0}, 0.0},
      {{0, -7}, 7.0},
      {{3, 4}, 5.0},
      {{-4e-200, 3e-200}, 5e-200},
      {{0, 2, 0, 0}, 2.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(norm2(static_cast<int>(c.x.size()), c.x.data()), c.want);
  }
  const double one = 1.0;
  EXPECT_EQ(norm2(0, &one), 0.0);
}

// norm2 one entry at a time, as the engine's norm was written: the sum of
// squares against a scale that the entries raise as they come.
double norm2_entry_by_entry(int p, const double* x) {
  int first = 0;
  while (first < p && x[first] == 0.0) ++first;
  if (first == p) return 0.0;
  double scale = std::fabs(x[first]);
  if (first == p - 1) return scale;
  const double floor = std::sqrt(1.001e-306);
  double t = 1.0;
  for (int k = first + 1; k < p; ++k) {
    const double a = std::fabs(x[k]);
    if (a <= scale) {
      const double r = a / scale;
      if (r > floor) t += r * r;
    } else {
      double r = scale / a;
      if (r <= floor) r = 0.0;
      t = 1.0 + t * r * r;
      scale = a;
    }
  }
  return scale * std::sqrt(t);
}

// norm2 divides its entries a chunk at a time; the result must be bit for
// bit the entry-by-entry one, whatever the lengths, wherever the scale
// rises, with zeros, tiny entries and NaNs among them.
TEST(Norm2, MatchesTheEntryByEntryNormBitForBit) {
  std::uint64_t state = 99;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int trial = 0; trial < 400; ++trial) {
    const int p = 1 + trial % 37;
    std::vector<double> x(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i) {
      const double u = next();
      double& e = x[static_cast<std::size_t>(i)];
      // Entries that grow now and then, so that the scale rises inside chunks.
      e = (u < 0.1 ? 0.0 : u < 0.2 ? 1e-160 * u : u < 0.3 ? (i + 1) * 10.0 * u : u) * (next() < 0.5 ? -1 : 1);
    }
    if (trial % 50 == 49) x[static_cast<std::size_t>(trial % p)] = NAN;
    const double got = norm2(p, x.data());
    const double want = norm2_entry_by_entry(p, x.data());
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << trial;
    } else {
      ASSERT_EQ(got, want) << "trial " << trial << ", length " << p;
    }
  }
}

TEST(VectorKernels, AxpyCopyAndFillMayAlias) {
  std::vector<double> x = {1, 2, 3};
  std::vector<double> y = {10, 20, 30};
  axpy(3, y.data(), 2.0, x.data(), y.data());
  EXPECT_EQ(y, (std::vector<double>{12, 24, 36}));
  axpy(3, x.data(), -1.0, x.data(), y.data());
  EXPECT_EQ(x, (std::vector<double>{11, 22, 33}));
  copy_vector(3, y.data(), x.data());
  EXPECT_EQ(y, x);
  fill_vector(2, y.data(), -0.5);
  EXPECT_EQ(y, (std::vector<double>{-0.5, -0.5, 33}));
}

// The kernels that go in chunks: every length around a chunk's, each entry
// the plain operation's.
TEST(VectorKernels, ChunkedKernelsTreatEveryEntryAlike) {
  for (int p = 0; p <= 19; ++p) {
    std::vector<double> x(p), w(p), wantW(p), quotients(p), wantQuotients(p);
    for (int i = 0; i < p; ++i) {
      x[i] = 0.1 * (i + 1) - 0.7;
      w[i] = 1.0 / (i + 3);
      wantW[i] = 0.3 * x[i] + w[i];
      quotients[i] = 1.7 * (i + 1);
      wantQuotients[i] = 1.7 * (i + 1) / 0.3;
    }
    axpy(p, w.data(), 0.3, x.data(), w.data());
    divide_entries(p, quotients.data(), 0.3);
    EXPECT_EQ(w, wantW) << p;
    EXPECT_EQ(quotients, wantQuotients) << p;
  }
}

// L = [2; 1 4; 3 5 6], packed by rows.
const std::vector<double> kLower = {2, 1, 4, 3, 5, 6};

double full(const std::vector<double>& packed, int i, int j) {
  return j <= i ? packed[packed_index(i, j)] : 0.0;
}

TEST(TriangularSolves, ForwardSkipsLeadingZerosAndBackSolvesTransposed) {
  std::vector<double> x = {0, 8, 0};
  solve_lower(3, x.data(), kLower.data(), x.data());
  EXPECT_EQ(x[0], 0.0);
  EXPECT_DOUBLE_EQ(x[1], 2.0);
  EXPECT_DOUBLE_EQ(x[2], -10.0 / 6.0);

  std::vector<double> y = {2, 4, 6};
  std::vector<double> z(3);
  solve_lower_transposed(3, z.data(), kLower.data(), y.data());
  EXPECT_DOUBLE_EQ(z[2], 1.0);
  EXPECT_DOUBLE_EQ(z[1], -0.25);
  EXPECT_DOUBLE_EQ(z[0], -0.375);
}

TEST(InvertLower, OverwritesItsInputWithTheInverse) {
  std::vector<double> inverse = kLower;
  invert_lower(3, inverse.data(), inverse.data());
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int m = 1; m <= 3; ++m) s += full(kLower, i, m) * full(inverse, m, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-15) << i << "," << j;
    }
  }
  // By hand: [1/2; -1/8 1/4; -(3/2 - 5/8)/6 -5/24 1/6].
  const std::vector<double> want = {0.5, -0.125, 0.25, -0.875 / 6.0, -5.0 / 24.0, 1.0 / 6.0};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(inverse[k], want[k]) << k;
}

TEST(Cholesky, FactorsAndReportsTheFirstNonPositivePivot) {
  // A = [4; 2 10; -2 1 9]: L = [2; 1 3; -1 2/3 sqrt(68/9)].
  const std::vector<double> a = {4, 2, 10, -2, 1, 9};
  std::vector<double> l(6);
  std::int64_t irc = -1;
  cholesky(1, 3, l.data(), a.data(), irc);
  EXPECT_EQ(irc, 0);
  const std::vector<double> want = {2, 1, 3, -1, 2.0 / 3.0, std::sqrt(68.0 / 9.0)};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(l[k], want[k]) << k;

  // Extending the leading 2x2 factor by its third row gives the same row.
  std::vector<double> extended = {2, 1, 3, -2, 1, 9};  // L rows 1-2, A row 3
  cholesky(3, 3, extended.data(), extended.data(), irc);
  EXPECT_EQ(irc, 0);
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(extended[k], want[k]) << k;

  // [1; 2 1]: the second leading minor is -3.
  std::vector<double> indefinite = {1, 2, 1};
  cholesky(1, 2, indefinite.data(), indefinite.data(), irc);
  EXPECT_EQ(irc, 2);
  EXPECT_DOUBLE_EQ(indefinite[2], -3.0);
}

TEST(PackedProducts, LowerTransposedTimesLowerAndSymmetricTimesVector) {
  std::vector<double> a = kLower;
  lower_transposed_times_lower(3, a.data(), a.data());
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= i; ++j) {
      double s = 0;
      for (int m = 1; m <= 3; ++m) s += full(kLower, m, i) * full(kLower, m, j);
      EXPECT_DOUBLE_EQ(a[packed_index(i, j)], s) << i << "," << j;
    }
  }
  // S = [1 2 4; 2 3 5; 4 5 6] times (1, -1, 2).
  const std::vector<double> s = {1, 2, 3, 4, 5, 6};
  const std::vector<double> x = {1, -1, 2};
  std::vector<double> y(3);
  symmetric_times_vector(3, y.data(), s.data(), x.data());
  EXPECT_EQ(y, (std::vector<double>{7, 9, 11}));
}

TEST(QrFactor, MovesAZeroColumnLastAndStopsThere) {
  // Columns (3,0,4,0), 0, (0,1,0,0).
  std::vector<double> qr = {3, 0, 4, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  std::vector<double> alpha(3), sum(3);
  std::vector<std::int64_t> pivot(3);
  std::int64_t ierr = 0;
  qr_factor(4, 4, 3, qr.data(), alpha.data(), pivot.data(), ierr, 0, sum.data());
  EXPECT_EQ(ierr, 3);
  EXPECT_EQ(pivot, (std::vector<std::int64_t>{1, 3, 2}));
  EXPECT_DOUBLE_EQ(std::fabs(alpha[0]), 5.0);
  EXPECT_DOUBLE_EQ(std::fabs(alpha[1]), 1.0);
  EXPECT_EQ(alpha[2], 0.0);
}

// A 5x3 matrix whose column norms are not in decreasing order.
const std::vector<double> kMatrix = {1, 2, 0, -1, 3, 4, 0, 5, 2, -2, 1, 1, 1, 1, 1};

TEST(QrFactor, ReflectionsTurnTheColumnsIntoTheFactor) {
  std::vector<double> qr = kMatrix;
  std::vector<double> alpha(3), sum(3);
  std::vector<std::int64_t> pivot(3);
  std::int64_t ierr = 0;
  qr_factor(5, 5, 3, qr.data(), alpha.data(), pivot.data(), ierr, 0, sum.data());
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(pivot[0], 2);  // the largest column comes first
  for (int k = 1; k <= 3; ++k) {
    std::vector<double> column(kMatrix.begin() + (pivot[k - 1] - 1) * 5,
                               kMatrix.begin() + pivot[k - 1] * 5);
    apply_householder(5, 5, 3, qr.data(), column.data(), 0);
    for (int i = 1; i < k; ++i) EXPECT_NEAR(column[i - 1], qr[(k - 1) * 5 + i - 1], 1e-14);
    EXPECT_NEAR(column[k - 1], alpha[k - 1], 1e-14);
    for (int i = k + 1; i <= 5; ++i) EXPECT_NEAR(column[i - 1], 0.0, 1e-14);
  }
}

TEST(ApplyHouseholder, UsesOnlyTheValidReflectionsAfterATinyPivot) {
  // Third column below eta: the factorisation stops at k = 3 with ierr = -3.
  std::vector<double> qr = {1, 2, 2, 0, 0, 2, 0, 2, 1e-310, 1e-310, 1e-310, 1e-310};
  std::vector<double> alpha(3), sum(3);
  std::vector<std::int64_t> pivot(3);
  std::int64_t ierr = 0;
  qr_factor(4, 4, 3, qr.data(), alpha.data(), pivot.data(), ierr, 0, sum.data());
  ASSERT_EQ(ierr, -3);
  std::vector<double> r = {1, -2, 3, 5};
  std::vector<double> want = r;
  for (int l = 1; l <= 2; ++l) {  // r := (I - v v^T) r with the stored vectors
    double t = 0;
    for (int i = l; i <= 4; ++i) t += qr[(l - 1) * 4 + i - 1] * want[i - 1];
    for (int i = l; i <= 4; ++i) want[i - 1] -= t * qr[(l - 1) * 4 + i - 1];
  }
  apply_householder(4, 4, 3, qr.data(), r.data(), ierr);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], want[i], 1e-15) << i;
  EXPECT_NEAR(norm2(4, r.data()), std::sqrt(39.0), 1e-14);
}

// apply_householder sums each reflection's product in the pass of the one
// before; the result must be bit for bit that of one reflection at a time,
// a product and then an update, also where the guards of the products drop
// or keep tiny ones.
TEST(ApplyHouseholder, MatchesOneReflectionAtATimeBitForBit) {
  const int m = 300, n = 4;
  std::vector<double> qr(static_cast<std::size_t>(m) * n);
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  for (double& entry : qr) entry = next();
  for (int i = 0; i < m; i += 7) qr[static_cast<std::size_t>(i)] *= 1e-160;  // some tiny factors
  std::vector<double> alpha(n), sum(n);
  std::vector<std::int64_t> pivot(n);
  std::int64_t ierr = 0;
  qr_factor(m, m, n, qr.data(), alpha.data(), pivot.data(), ierr, 0, sum.data());
  ASSERT_EQ(ierr, 0);
  for (int reflections = 1; reflections <= n; ++reflections) {
    std::vector<double> r(m);
    for (int i = 0; i < m; ++i) r[static_cast<std::size_t>(i)] = i % 5 == 0 ? 1e-150 * next() : 3 * next();
    std::vector<double> want = r;
    for (int l = 1; l <= reflections; ++l) {
      const double* v = qr.data() + static_cast<std::size_t>(l - 1) * m + (l - 1);
      double* rl = want.data() + (l - 1);
      const double t = -dot_product(m - l + 1, v, rl);
      axpy(m - l + 1, rl, t, v, rl);
    }
    apply_householder(m, m, reflections, qr.data(), r.data(), 0);
    for (int i = 0; i < m; ++i) ASSERT_EQ(r[i], want[i]) << reflections << " reflections, row " << i;
  }
}

TEST(RMultiply, ProductsWithThePermutedFactorMatchTheMatrix) {
  std::vector<double> qr = kMatrix;
  std::vector<double> rd(3), sum(3);
  std::vector<std::int64_t> pivot(3);
  std::int64_t ierr = 0;
  qr_factor(5, 5, 3, qr.data(), rd.data(), pivot.data(), ierr, 0, sum.data());
  auto r = [&](int i, int k) { return i < k ? qr[(k - 1) * 5 + i - 1] : i == k ? rd[i - 1] : 0.0; };
  const std::vector<double> x = {0.5, -1.0, 2.0};
  std::vector<double> y(3), z(3);

  r_multiply(1, pivot.data(), qr.data(), 5, 3, rd.data(), x.data(), y.data(), z.data());
  for (int i = 1; i <= 3; ++i) {
    double s = 0;
    for (int k = 1; k <= 3; ++k) s += r(i, k) * x[pivot[k - 1] - 1];
    EXPECT_NEAR(y[i - 1], s, 1e-13);
  }
  r_multiply(3, pivot.data(), qr.data(), 5, 3, rd.data(), x.data(), y.data(), z.data());
  for (int i = 1; i <= 3; ++i) {
    double s = 0;
    for (int k = 1; k <= 3; ++k) s += r(k, i) * x[k - 1];
    EXPECT_NEAR(y[pivot[i - 1] - 1], s, 1e-13);
  }
  // Mode 2 is A^T A x of the matrix before factorisation; x and y may coincide.
  std::vector<double> w = x;
  r_multiply(2, pivot.data(), qr.data(), 5, 3, rd.data(), w.data(), w.data(), z.data());
  for (int i = 0; i < 3; ++i) {
    double s = 0;
    for (int k = 0; k < 3; ++k) {
      double aik = 0;
      for (int m = 0; m < 5; ++m) aik += kMatrix[i * 5 + m] * kMatrix[k * 5 + m];
      s += aik * x[k];
    }
    EXPECT_NEAR(w[i], s, 1e-12);
  }
}

TEST(RelativeDistance, ScaledLargestChangeOverLargestSize) {
  const double d[] = {1, 2};
  const double x[] = {1, 3};
  const double x0[] = {2, 3};
  EXPECT_DOUBLE_EQ(relative_distance(2, d, x, x0), 1.0 / 12.0);
  const double zero[] = {0, 0};
  EXPECT_EQ(relative_distance(2, d, zero, zero), 0.0);
}

TEST(DampedQrSolve, SolvesTheDampedNormalEquationsInPivotedOrder) {
  // R upper triangular (as the packed lower triangle of R^T), Q = I, so the
  // damped system in pivoted coordinates is
  // (R^T R + alpha diag(D(pivot(i))^2)) x = R^T qtr.
  const int p = 3;
  const double upper[3][3] = {{2, -1, 0.5}, {0, 1.5, 1}, {0, 0, -0.75}};
  std::vector<double> r(p * (p + 1) / 2);
  for (int i = 1; i <= p; ++i) {
    for (int k = 1; k <= i; ++k) r[packed_index(i, k)] = upper[k - 1][i - 1];
  }
  const std::vector<double> qtr = {1, -2, 0.5};
  const std::vector<double> d = {0.5, 2.0, 1.5};
  const std::vector<std::int64_t> pivot = {2, 3, 1};
  for (double alpha : {0.0, 0.3, 4.0}) {
    std::vector<double> factor(r.size()), res(p), row(p);
    damped_qr_solve(p, r.data(), qtr.data(), d.data(), pivot.data(), std::sqrt(alpha),
                    factor.data(), res.data(), row.data());
    std::vector<double> a(p * p, 0.0), b(p, 0.0);
    for (int i = 0; i < p; ++i) {
      for (int k = 0; k < p; ++k) {
        for (int m = 0; m < p; ++m) a[i * p + k] += upper[m][i] * upper[m][k];
        b[i] += upper[k][i] * qtr[k];
      }
      const double di = d[pivot[i] - 1];
      a[i * p + i] += alpha * di * di;
    }
    const std::vector<double> want = dense_solve(a, b);
    for (int i = 0; i < p; ++i) EXPECT_NEAR(res[i], want[i], 1e-13) << alpha << " " << i;
    // The new factor's R^T R is the damped matrix itself.
    for (int i = 1; i <= p; ++i) {
      for (int k = 1; k <= p; ++k) {
        double t = 0;
        for (int m = 1; m <= std::min(i, k); ++m) {
          t += factor[packed_index(i, m)] * factor[packed_index(k, m)];
        }
        EXPECT_NEAR(t, a[(i - 1) * p + (k - 1)], 1e-13) << alpha << " " << i << "," << k;
      }
    }
  }
}

TEST(GerschgorinBounds, LieBetweenThePlainDiscsAndTheEigenvalues) {
  // [[4, 1, 0], [1, 3, 1], [0, 1, 2]] has the eigenvalues 3 - sqrt(3), 3 and
  // 3 + sqrt(3); its plain Gerschgorin discs reach from 1 to 5.  The diagonal
  // is passed apart: the packed matrix's own diagonal is not read.
  const std::vector<double> h = {-99, 1, -99, 0, 1, -99};
  const std::vector<double> diag = {4, 3, 2};
  std::vector<double> rowSum(3);
  double smallest = 0;
  double largest = 0;
  gerschgorin_bounds(3, h.data(), diag.data(), rowSum.data(), smallest, largest);
  EXPECT_EQ(rowSum, (std::vector<double>{1, 2, 1}));
  EXPECT_GE(smallest, 1.0);
  EXPECT_LE(smallest, 3 - std::sqrt(3.0));
  EXPECT_GE(largest, 3 + std::sqrt(3.0));
  EXPECT_LE(largest, 5.0);

  // A diagonal matrix: the bounds are its extreme entries.
  const std::vector<double> zeros(6, 0.0);
  const std::vector<double> diagonal = {-1.5, 7, 2};
  gerschgorin_bounds(3, zeros.data(), diagonal.data(), rowSum.data(), smallest, largest);
  EXPECT_EQ(smallest, -1.5);
  EXPECT_EQ(largest, 7.0);
}

}  // namespace
