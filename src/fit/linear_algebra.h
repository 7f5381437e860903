// linear_algebra.h - the vector and matrix kernels of the NL2SOL engine.
//
// The small routines through which NL2SOL (Dennis, Gay & Welsch 1981,
// ACM TOMS Algorithm 573) does all its linear algebra: guarded dot products
// and norms, packed triangular solves, inversion and Cholesky factorisation,
// Householder QR with column pivoting (after Businger & Golub 1965) and the
// products with the permuted factor.  They are free functions on plain double
// arrays; none allocates.  The underflow and overflow guards of dot_product
// and norm2 are part of the contract: the engine relies on tiny products
// being dropped rather than underflowing.
//
// Conventions (all indices count from 1):
// - a vector of length n is n consecutive doubles;
// - a packed lower triangle of order n holds n(n+1)/2 doubles row by row,
//   L(i,j) (j <= i) being element i(i-1)/2 + j;
// - J is column-major with leading dimension nn: J(i,k) is element (k-1)nn + i;
// - after qr_factor the factor R lies in two pieces: its strict upper triangle
//   in J and its diagonal in a separate vector rd; the Householder vectors sit
//   on and below the diagonal of J; pivot(k) is the input column moved to
//   position k.
#pragma once

#include <cassert>
#include <cstdint>

double dot_product(int p, const double* x, const double* y);
double norm2(int p, const double* x);
// w := a x + y; w may be x or y.
void axpy(int p, double* w, double a, const double* x, const double* y);
void copy_vector(int p, double* y, const double* x);
// x := x / divisor, entry by entry.
void divide_entries(int p, double* x, double divisor);
void fill_vector(int p, double* y, double s);
// Solves L x = y for packed lower-triangular L; x may be y.
void solve_lower(int n, double* x, const double* l, const double* y);
// Solves L^T x = y; x may be y.
void solve_lower_transposed(int n, double* x, const double* l, const double* y);
// lin := L^-1; lin may be l.
void invert_lower(int n, double* lin, const double* l);
// Rows firstRow..n of L with A = L L^T; l may be a.  irc = 0 on success, else
// the row whose reduced diagonal t <= 0 (stored in L(irc,irc)).
void cholesky(int firstRow, int n, double* l, const double* a, std::int64_t& irc);
// A := lower triangle of L^T L; a may be l.
void lower_transposed_times_lower(int n, double* a, const double* l);
// y := S x for packed symmetric S; y must not be x.
void symmetric_times_vector(int p, double* y, const double* s, const double* x);
// Householder QR with column pivoting of the m x n matrix qr (leading
// dimension nn).  alpha receives the diagonal of R, sum is n doubles of scratch.
void qr_factor(int nn, int m, int n, double* qr, double* alpha, std::int64_t* pivot,
               std::int64_t& ierr, int fixedColumns, double* sum);
// r := Q^T r with the reflections of qr_factor (only the valid ones after ierr != 0).
void apply_householder(int nn, int n, int p, const double* j, double* r, int ierr);
// func 1: y := R Pi^T x; 2: y := Pi R^T R Pi^T x; 3: y := Pi R^T x.  x may be y;
// z is p doubles of scratch.
void r_multiply(int func, const std::int64_t* pivot, const double* j, int nn, int p,
                const double* rd, const double* x, double* y, double* z);
// The damped solve of the Levenberg-Marquardt step (More 1978, "The
// Levenberg-Marquardt algorithm: implementation and theory"): from the
// pivoted QR factor of J (r, the packed lower triangle of R^T) and qtr, the
// first p entries of Q^T r, rotates the rows sqrt(alpha) D(pivot(i)) e_i into
// the factor one by one with Givens rotations, so that factor becomes the
// factor of [R; sqrt(alpha) D Pi] (same packing) and res the first p entries
// of the rotated right side [qtr; 0], then solves factor^T res = res in
// place.  row is p doubles of scratch (left with no meaning).
void damped_qr_solve(int p, const double* r, const double* qtr, const double* d,
                     const std::int64_t* pivot, double sqrtAlpha, double* factor, double* res,
                     double* row);
// Gerschgorin bounds of the eigenvalues of the packed symmetric h, whose
// diagonal is given separately in diag (h's own diagonal is not read), each
// sharpened by the diagonal scaling of its extreme row (Gay 1981, "Computing
// optimal locally constrained steps"): smallest <= lambda_min, largest >=
// lambda_max.  rowSum receives the off-diagonal absolute row sums.
void gerschgorin_bounds(int p, const double* h, const double* diag, double* rowSum,
                        double& smallest, double& largest);
// max |d(i)(x(i) - x0(i))| / max d(i)(|x(i)| + |x0(i)|), 0 when the denominator is not positive.
double relative_distance(int p, const double* d, const double* x, const double* x0);

// Packed index (from 0) of L(i,j), j <= i, indices from 1.
inline long packed_index(int i, int j) {
  assert(1 <= j && j <= i);
  return static_cast<long>(i) * (i - 1) / 2 + j - 1;
}

// Whether pivot(1..p) is a permutation of 1..p, as qr_factor leaves it: for
// the debug build's checks.
inline bool is_permutation(int p, const std::int64_t* pivot) {
  for (int i = 0; i < p; ++i) {
    if (pivot[i] < 1 || pivot[i] > p) return false;
    for (int k = 0; k < i; ++k) {
      if (pivot[k] == pivot[i]) return false;
    }
  }
  return true;
}
