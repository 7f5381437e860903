// model_gradient.h - the gradient of the model value in the parameters at
// the final estimates, for the bands and regression diagnostics.
//
// The engine's last Jacobian is overwritten by its factorisation, so the
// gradients are computed again after the fit: at the observations under
// DERIVATIVES EXACT by the run with derivatives, otherwise (and at the
// points of a plot's curve, whose inputs are no row of the table) by forward
// differences with the engine's own step rule h_k = DLTFDJ * max(|x_k|,
// 1 / D_k), with the scale D the engine had at the end of the fit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Keeps the engine's relative step DLTFDJ and its scale D (P values) before
// the engine's arrays are released; a null scale (a fit that never set one)
// leaves max(|x_k|, 1) as the reach.
void keep_difference_scale(const double* scale, int p, double relativeStep);
void reset_difference_scale();

// "numeric" or "exact": how the gradients at the observations are computed.
const char* derivative_kind();

// Computes model value c at the current parameter values; false when the
// model could not be computed there.
using ModelRun = std::function<bool(std::int32_t c, double& value)>;

// The Jacobian of `count` model values (row-major, count x P) at the current
// parameter values, whose values there are `base`; every run of one column
// goes through the values in order, as the engine's do.  The parameters are
// restored afterwards.  An entry that cannot be computed is NaN.
void model_jacobian(std::int32_t count, const double* base, const ModelRun& run, std::vector<double>& jacobian);

// The Jacobian of the model values of the N observations (row-major, N x P)
// at the current parameter values, whose model values there are `base`.
void observation_jacobian(const double* base, std::vector<double>& jacobian);
