// linear_algebra.cpp - kernels of the least-squares engine.
#include "fit/linear_algebra.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "fit/engine_arrays.h"
#include "fit/engine_state.h"

namespace {

// sqrt(1.001 eta): products of factors below it would underflow.
double product_floor() {
  EngineRunState& state = engineRunState;
  if (!state.productFloorFetched) {
    state.productFloor = machine_constant(2);
    state.productFloorFetched = true;
  }
  return state.productFloor;
}

// Element (i,k) of a column-major matrix with leading dimension nn, indices
// from 1.  J has N P elements, more than an int counts.
inline std::int64_t column_index(int nn, int i, int k) {
  return static_cast<std::int64_t>(k - 1) * nn + (i - 1);
}

}  // namespace

namespace {

// result += x y unless the product would underflow: the guard of
// dot_product for one pair of factors.
inline void add_guarded_product(double& result, double x, double y, double floor) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  // Both factors at or above the floor: x / floor rounds to at least 1 and
  // the scaled product below to at least |y|, so the product is kept, and
  // without the division.  A factor above 1 (or a NaN, which must not
  // vanish) cannot underflow the product.
  // The tests are combined without branches of their own, so that the
  // common case costs one branch that always goes the same way.
  const bool aboveFloor = (ax >= floor) & (ay >= floor);
  const bool belowOne = (ax <= 1.0) & (ay <= 1.0);
  if (aboveFloor | !belowOne) [[likely]] {
    result += x * y;
    return;
  }
  const double t = ax > ay ? ax : ay;
  if (t < floor) return;
  const double scaled = (x / floor) * y;
  if (std::fabs(scaled) < floor) return;
  result += x * y;
}

}  // namespace

double dot_product(int p, const double* x, const double* y) {
  double result = 0.0;
  if (p <= 0) return result;
  const double floor = product_floor();
  for (int i = 0; i < p; ++i) add_guarded_product(result, x[i], y[i], floor);
  return result;
}

double norm2(int p, const double* x) {
  if (p <= 0) return 0.0;
  int first = 0;
  while (first < p && x[first] == 0.0) ++first;
  if (first == p) return 0.0;
  double scale = std::fabs(x[first]);
  if (first == p - 1) return scale;
  const double floor = product_floor();
  double t = 1.0;
  // The quotients |x(k)| / scale of a chunk are divided all at once (vector
  // instructions may do it), against the scale at the chunk's start; where
  // an entry raises the scale, the chunk ends after it.  Where entries rise
  // and the scale with them, chunks would end early again and again, so
  // after one that did the entries go one at a time, a chunk's length of
  // them, until a stretch of them leaves the scale as it was.  Each
  // quotient is the one division it always was, and the sum takes them in
  // order.
  constexpr int CHUNK = 8;
  bool oneByOne = false;
  int k = first + 1;
  while (k < p) {
    const int m = p - k >= CHUNK ? CHUNK : p - k;
    const bool together = !oneByOne && m == CHUNK;
    double quotients[CHUNK];
    if (together) {
      for (int j = 0; j < CHUNK; ++j) quotients[j] = std::fabs(x[k + j]) / scale;
    }
    bool raised = false;
    int j = 0;
    while (j < m) {
      const double a = std::fabs(x[k + j]);
      ++j;
      if (a <= scale) {
        const double r = together ? quotients[j - 1] : a / scale;
        if (r > floor) t += r * r;
      } else {
        double r = scale / a;
        if (r <= floor) r = 0.0;
        t = 1.0 + t * r * r;
        scale = a;
        raised = true;
        if (together) break;
      }
    }
    oneByOne = raised;
    k += j;
  }
  return scale * std::sqrt(t);
}

namespace {

// The entries of the kernels below go in chunks of a fixed length through
// restrict pointers, so that the compiler may use vector instructions,
// which round each entry as the plain ones do.
constexpr int CHUNK = 8;

// w := a x + w, x apart from w.
void add_multiple_in_place(int p, double* __restrict w, double a, const double* __restrict x) {
  int i = 0;
  for (; i + CHUNK <= p; i += CHUNK) {
    for (int k = 0; k < CHUNK; ++k) w[i + k] = a * x[i + k] + w[i + k];
  }
  for (; i < p; ++i) w[i] = a * x[i] + w[i];
}

}  // namespace

void axpy(int p, double* w, double a, const double* x, const double* y) {
  if (w == y && w != x) {
    add_multiple_in_place(p, w, a, x);
    return;
  }
  for (int i = 0; i < p; ++i) w[i] = a * x[i] + y[i];
}

void divide_entries(int p, double* x, double divisor) {
  int i = 0;
  for (; i + CHUNK <= p; i += CHUNK) {
    for (int k = 0; k < CHUNK; ++k) x[i + k] /= divisor;
  }
  for (; i < p; ++i) x[i] /= divisor;
}

void copy_vector(int p, double* y, const double* x) {
  if (y == x) return;
  for (int i = 0; i < p; ++i) y[i] = x[i];
}

void fill_vector(int p, double* y, double s) {
  for (int i = 0; i < p; ++i) y[i] = s;
}

void solve_lower(int n, double* x, const double* l, const double* y) {
  int k = 1;
  for (; k <= n; ++k) {
    if (y[k - 1] != 0.0) break;
    x[k - 1] = 0.0;
  }
  if (k > n) return;
  x[k - 1] = y[k - 1] / l[packed_index(k, k)];
  for (int i = k + 1; i <= n; ++i) {
    const double* row = l + packed_index(i, 1);
    x[i - 1] = (y[i - 1] - dot_product(i - 1, row, x)) / row[i - 1];
  }
}

void solve_lower_transposed(int n, double* x, const double* l, const double* y) {
  copy_vector(n, x, y);
  for (int i = n; i >= 1; --i) {
    const double* row = l + packed_index(i, 1);
    x[i - 1] /= row[i - 1];
    if (i == 1) break;
    const double xi = x[i - 1];
    if (xi == 0.0) continue;
    for (int j = 1; j < i; ++j) x[j - 1] -= xi * row[j - 1];
  }
}

void invert_lower(int n, double* lin, const double* l) {
  // From the last row up and each row from right to left: every entry read
  // below is either still the original L or an entry of lin already final,
  // which is what lets lin overwrite l.
  for (int i = n; i >= 1; --i) {
    lin[packed_index(i, i)] = 1.0 / l[packed_index(i, i)];
    for (int j = i - 1; j >= 1; --j) {
      double sum = 0.0;
      for (int m = j + 1; m <= i; ++m) sum += lin[packed_index(i, m)] * l[packed_index(m, j)];
      lin[packed_index(i, j)] = -sum / l[packed_index(j, j)];
    }
  }
}

void cholesky(int firstRow, int n, double* l, const double* a, std::int64_t& irc) {
  for (int i = firstRow; i <= n; ++i) {
    const long rowI = packed_index(i, 1);
    double td = 0.0;
    for (int j = 1; j < i; ++j) {
      const long rowJ = packed_index(j, 1);
      double t = 0.0;
      for (int k = 1; k < j; ++k) t += l[rowI + k - 1] * l[rowJ + k - 1];
      t = (a[rowI + j - 1] - t) / l[rowJ + j - 1];
      l[rowI + j - 1] = t;
      td += t * t;
    }
    const double t = a[rowI + i - 1] - td;
    if (t <= 0.0) {
      l[rowI + i - 1] = t;
      irc = i;
      return;
    }
    l[rowI + i - 1] = std::sqrt(t);
  }
  irc = 0;
}

void lower_transposed_times_lower(int n, double* a, const double* l) {
  long ii = 0;  // 0-based end (exclusive) of the current row
  for (int i = 1; i <= n; ++i) {
    const long i1 = ii;
    ii += i;
    long m = 0;
    // Row i's contribution to the rows above, which already hold partial sums.
    for (long j = i1; j < ii - 1; ++j) {
      const double lj = l[j];
      for (long k = i1; k <= j; ++k) {
        a[m] += lj * l[k];
        ++m;
      }
    }
    const double lii = l[ii - 1];
    for (long j = i1; j < ii; ++j) a[j] = lii * l[j];
  }
}

void symmetric_times_vector(int p, double* y, const double* s, const double* x) {
  for (int i = 1; i <= p; ++i) y[i - 1] = dot_product(i, s + packed_index(i, 1), x);
  for (int i = 2; i <= p; ++i) {
    const double* row = s + packed_index(i, 1);
    const double xi = x[i - 1];
    for (int k = 1; k < i; ++k) y[k - 1] += row[k - 1] * xi;
  }
}

void qr_factor(int nn, int m, int n, double* qr, double* alpha, std::int64_t* pivot,
               std::int64_t& ierr, int fixedColumns, double* sum) {
  EngineRunState& state = engineRunState;
  if (!state.qrConstantsFetched) {
    state.qrTiny = machine_constant(1);
    state.qrRankTolerance = 0.01 * machine_constant(4);
    state.qrConstantsFetched = true;
  }
  assert(m >= 0 && n >= 0 && m <= nn);
  const double tiny = state.qrTiny;
  const double rankTolerance = state.qrRankTolerance;
  auto at = [&](int i, int k) -> double& { return qr[column_index(nn, i, k)]; };

  ierr = 0;
  for (int j = 1; j <= n; ++j) {
    sum[j - 1] = norm2(m, &at(1, j));
    pivot[j - 1] = j;
  }
  const int steps = m < n ? m : n;
  int k = 1;
  for (; k <= steps; ++k) {
    if (k > fixedColumns) {
      double largest = 0.0;
      int chosen = 0;
      for (int j = k; j <= n; ++j) {
        if (sum[j - 1] > largest) {
          largest = sum[j - 1];
          chosen = j;
        }
      }
      if (chosen == 0) {
        ierr = k;
        break;
      }
      if (chosen != k) {
        for (int i = 1; i <= m; ++i) {
          const double t = at(i, k);
          at(i, k) = at(i, chosen);
          at(i, chosen) = t;
        }
        const std::int64_t pk = pivot[k - 1];
        pivot[k - 1] = pivot[chosen - 1];
        pivot[chosen - 1] = pk;
        sum[chosen - 1] = sum[k - 1];
        sum[k - 1] = largest;
      }
    }
    double qrkmax = 0.0;
    for (int i = k; i <= m; ++i) {
      const double t = std::fabs(at(i, k));
      if (t > qrkmax) qrkmax = t;
    }
    if (qrkmax < tiny) {
      ierr = -k;
      break;
    }
    const int len = m - k + 1;
    double alphak = norm2(len, &at(k, k)) / qrkmax;
    const double sigma = alphak * alphak;
    const double qrkk = at(k, k);
    if (qrkk >= 0.0) alphak = -alphak;
    alpha[k - 1] = alphak * qrkmax;
    const double beta = qrkmax * std::sqrt(sigma - (qrkk / qrkmax) * alphak);
    at(k, k) = qrkk - alphak * qrkmax;
    divide_entries(len, &at(k, k), beta);
    for (int j = k + 1; j <= n; ++j) {
      const double t = -dot_product(len, &at(k, k), &at(k, j));
      axpy(len, &at(k, j), t, &at(k, k), &at(k, j));
      if (k + 1 > m || !(sum[j - 1] >= tiny)) continue;
      const double r = std::fabs(at(k, j) / sum[j - 1]);
      if (r < rankTolerance) continue;
      if (r < 0.99) {
        sum[j - 1] *= std::sqrt(1.0 - r * r);
      } else {
        sum[j - 1] = norm2(m - k, &at(k + 1, j));
      }
    }
  }
  assert(is_permutation(n, pivot));
  if (ierr == 0) return;
  // The first k-1 transformations stay valid; the rest of R is cleared.
  for (int i = k; i <= n; ++i) {
    alpha[i - 1] = 0.0;
    for (int row = k; row < i; ++row) at(row, i) = 0.0;
  }
}

void apply_householder(int nn, int n, int p, const double* j, double* r, int ierr) {
  const int reflections = ierr != 0 ? (ierr < 0 ? -ierr : ierr) - 1 : p;
  assert(n <= nn && reflections <= p && reflections <= n);
  if (reflections <= 0) return;
  // Reflection l is r := r - (v_l . r) v_l over rows l..n.  The product of
  // the next reflection is summed in the same pass that applies this one,
  // each entry of r taken as soon as this reflection has changed it: the
  // same sums in the same order as one pass for each product and each
  // update, in half the passes over r.
  const double floor = product_floor();
  double t = -dot_product(n, j, r);
  for (int l = 1; l <= reflections; ++l) {
    const double* v = j + column_index(nn, l, l);
    double* rl = r + (l - 1);
    const int len = n - l + 1;
    if (l == reflections) {
      axpy(len, rl, t, v, rl);
      break;
    }
    const double* next = j + column_index(nn, l + 1, l + 1);
    rl[0] = t * v[0] + rl[0];
    double sum = 0.0;
    for (int i = 1; i < len; ++i) {
      rl[i] = t * v[i] + rl[i];
      add_guarded_product(sum, next[i - 1], rl[i], floor);
    }
    t = -sum;
  }
}

void r_multiply(int func, const std::int64_t* pivot, const double* j, int nn, int p,
                const double* rd, const double* x, double* y, double* z) {
  if (p <= 0) return;
  assert(p <= nn && is_permutation(p, pivot));
  if (func <= 2) {
    for (int i = 0; i < p; ++i) z[i] = x[pivot[i] - 1];
    y[0] = z[0] * rd[0];
    for (int k = 2; k <= p; ++k) {
      const double zk = z[k - 1];
      const double* column = j + column_index(nn, 1, k);
      for (int i = 1; i < k; ++i) y[i - 1] += column[i - 1] * zk;
      y[k - 1] = zk * rd[k - 1];
    }
    if (func <= 1) return;
  } else {
    copy_vector(p, y, x);
  }
  z[0] = y[0] * rd[0];
  for (int i = 2; i <= p; ++i) {
    z[i - 1] = y[i - 1] * rd[i - 1] + dot_product(i - 1, j + column_index(nn, 1, i), y);
  }
  for (int i = 0; i < p; ++i) y[pivot[i] - 1] = z[i];
}

void damped_qr_solve(int p, const double* r, const double* qtr, const double* d,
                     const std::int64_t* pivot, double sqrtAlpha, double* factor, double* res,
                     double* row) {
  copy_vector(p * (p + 1) / 2, factor, r);
  copy_vector(p, res, qtr);
  // Each row's right side (zero) rides along as an extra column.
  for (int i = 1; i <= p; ++i) {
    const double di = sqrtAlpha * d[pivot[i - 1] - 1];
    if (di == 0.0) continue;
    fill_vector(p - i + 1, row + (i - 1), 0.0);
    row[i - 1] = di;
    double extra = 0.0;
    for (int k = i; k <= p; ++k) {
      const double b = row[k - 1];
      if (b == 0.0) continue;
      double& rkk = factor[packed_index(k, k)];
      const double a = rkk;
      const double hyp = std::hypot(a, b);
      const double c = a / hyp;
      const double s = b / hyp;
      rkk = hyp;
      row[k - 1] = 0.0;
      for (int l = k + 1; l <= p; ++l) {
        double& rkl = factor[packed_index(l, k)];
        const double x = rkl;
        const double y = row[l - 1];
        rkl = c * x + s * y;
        row[l - 1] = c * y - s * x;
      }
      const double x = res[k - 1];
      res[k - 1] = c * x + s * extra;
      extra = c * extra - s * x;
    }
  }
  solve_lower_transposed(p, res, factor, res);
}

namespace {

double larger(double a, double b) { return a > b ? a : b; }

// |h(i,j)| for any i, j of the packed symmetric h.
double off_diagonal_magnitude(const double* h, int i, int j) {
  return std::fabs(i >= j ? h[packed_index(i, j)] : h[packed_index(j, i)]);
}

}  // namespace

void gerschgorin_bounds(int p, const double* h, const double* diag, double* rowSum,
                        double& smallest, double& largest) {
  fill_vector(p, rowSum, 0.0);
  for (int i = 2; i <= p; ++i) {
    for (int j = 1; j < i; ++j) {
      const double a = std::fabs(h[packed_index(i, j)]);
      rowSum[i - 1] += a;
      rowSum[j - 1] += a;
    }
  }
  // Smallest eigenvalue: the row minimising a_kk - s_k.
  int k = 1;
  for (int i = 2; i <= p; ++i) {
    if (diag[i - 1] - rowSum[i - 1] < diag[k - 1] - rowSum[k - 1]) k = i;
  }
  double t = 0.0;
  for (int i = 1; i <= p; ++i) {
    if (i == k) continue;
    const double aki = off_diagonal_magnitude(h, k, i);
    double tau = 0.5 * (diag[k - 1] - diag[i - 1] + rowSum[i - 1] - aki);
    tau = tau + std::sqrt(tau * tau + rowSum[k - 1] * aki);
    t = larger(t, tau);
  }
  smallest = diag[k - 1] - t;
  // Largest eigenvalue: the row maximising a_kk + s_k.
  k = 1;
  for (int i = 2; i <= p; ++i) {
    if (diag[i - 1] + rowSum[i - 1] > diag[k - 1] + rowSum[k - 1]) k = i;
  }
  t = 0.0;
  for (int i = 1; i <= p; ++i) {
    if (i == k) continue;
    const double aki = off_diagonal_magnitude(h, k, i);
    double tau = 0.5 * (diag[i - 1] + rowSum[i - 1] - aki - diag[k - 1]);
    tau = tau + std::sqrt(tau * tau + rowSum[k - 1] * aki);
    t = larger(t, tau);
  }
  largest = diag[k - 1] + t;
}

double relative_distance(int p, const double* d, const double* x, const double* x0) {
  double emax = 0.0;
  double xmax = 0.0;
  for (int i = 0; i < p; ++i) {
    const double t = std::fabs(d[i] * (x[i] - x0[i]));
    if (emax < t) emax = t;
    const double u = d[i] * (std::fabs(x[i]) + std::fabs(x0[i]));
    if (xmax < u) xmax = u;
  }
  return xmax > 0.0 ? emax / xmax : 0.0;
}
