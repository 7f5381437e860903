// model_gradient.h - the gradient of the model value in the parameters at
// the final estimates, for the bands and regression diagnostics.
//
// The engine's last Jacobian is overwritten by its factorisation, so the
// gradients are computed again after the fit, by forward differences with
// the engine's own step rule: h_k = DLTFDJ * max(|x_k|, 1 / D_k), with the
// scale D the engine had at the end of the fit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Keeps the engine's relative step DLTFDJ and its scale D (P values) before
// the engine's arrays are released; a null scale (a fit that never set one)
// leaves max(|x_k|, 1) as the reach.
void keep_difference_scale(const double* scale, int p, double relativeStep);
void reset_difference_scale();

// "numeric" or "exact": how the gradients are computed.
const char* derivative_kind();

// Computes model value c at the current parameter values; false when the
// model could not be computed there.
using ModelRun = std::function<bool(std::int32_t c, double& value)>;

// The Jacobian of `count` model values (row-major, count x P) at the current
// parameter values, whose values there are `base`; every run of one column
// goes through the values in order, as the engine's do.  The parameters are
// restored afterwards.  An entry that cannot be computed is NaN.
void model_jacobian(std::int32_t count, const double* base, const ModelRun& run, std::vector<double>& jacobian);
