// solve_least_squares.h - NL2SOL with a finite-difference Jacobian or one
// the caller computes.
//
// The entry QARTO fits through: it runs the reverse-communication iteration
// of NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS 7; Algorithm 573)
// and answers its requests itself, evaluating the residual routine at trial
// points and building the Jacobian by forward differences, column by column,
// with the step DLTFDJ max(|x_k|, 1/D_k).  A difference step at which the
// residuals cannot be computed is halved and reversed until it falls below
// 1000 epsilon.  Given a Jacobian routine, the engine asks it instead, as
// NL2SOL's own entry with a user Jacobian does (NL2SNO being the one that
// differences); a Jacobian that routine cannot compute ends the fit with
// JacobianFailed, as a failed difference does.
//
// Setting up a fit: size IV and V with iv_length_needed / v_length_needed
// (engine_arrays.h), call set_defaults (IV(1) = FreshStart), override options by
// subscript, then call solve_least_squares.  On return IV(1) holds the
// engine's return code (EngineCode; stop_code_for in engine_codes.h maps it), x the best
// point, V(10) its F = half the sum of squares, IV(31) the iterations and
// IV(26) the covariance result (compute_covariance in covariance.h).
#pragma once

#include <cstdint>
#include <functional>

#include "fit/engine_arrays.h"

// Fills r(1..n) for the point x (which it may change: the engine goes on from
// the changed point) and leaves nf alone, or sets nf := 0 when the residuals
// cannot be computed at x.  nf is the engine's evaluation number.  Every
// integer here is an IV-wide one, so that nothing the engine counts is
// narrowed on its way out (n is at most kMostResiduals all the same).
using ResidualRoutine =
    std::function<void(std::int64_t n, std::int64_t p, double* x, std::int64_t& nf, double* r)>;

// Fills the N x P Jacobian j, column by column, at x, which is always the
// point of the latest residuals the engine kept; sets nf := 0 when the
// Jacobian cannot be computed there.
using JacobianRoutine =
    std::function<void(std::int64_t n, std::int64_t p, const double* x, std::int64_t& nf, double* j)>;

// Runs a whole fit.  IV(1) must be FreshStart (defaults set) or SetDefaults
// (defaults set here).  Without a Jacobian routine the Jacobian is the
// forward difference.
void solve_least_squares(std::int64_t n, std::int64_t p, double* x,
                         const ResidualRoutine& residuals, std::int64_t* iv, double* v,
                         const JacobianRoutine& jacobian = {});
