// engine_codes.h - the return, assessment and stop codes of the NL2SOL engine.
//
// NL2SOL (Dennis, Gay & Welsch 1981, ACM TOMS 7, and Algorithm 573) talks
// through two codes kept in IV: the return code IV(1), which both asks the
// caller for residuals or a Jacobian and says why a fit ended, and the
// assessment code IV(3) of the latest trial step, which drives the main
// iteration.  Their values are those of Algorithm 573, because they live in
// the IV array and the assessment's own arithmetic (assessment minus 4 is
// the matching return code) relies on them.  The stop code is what the
// rest of QARTO makes of a return code: >= 1 converged in some sense, <= -1
// not.
#pragma once

#include <cstdint>

#include "fit/engine_arrays.h"

// IV(1).  On entry: SetDefaults or FreshStart; on a return: a request (1, 2)
// or the reason the fit ended.  A rejected option leaves its V subscript,
// FirstBadOption..LastBadOption.
enum class EngineCode : std::int64_t {
  SetDefaults = 0,                  // entry: store the defaults first
  ComputeResiduals = 1,             // request: R at X
  ComputeJacobian = 2,              // request: J at X
  XConvergence = 3,
  RelativeFunctionConvergence = 4,
  BothConvergence = 5,              // X- and relative function convergence
  AbsoluteFunctionConvergence = 6,
  SingularConvergence = 7,
  FalseConvergence = 8,
  EvaluationLimit = 9,
  IterationLimit = 10,
  FreshStart = 12,                  // entry: defaults set, start a new fit
  StartNotComputable = 13,          // R cannot be computed at the starting point
  JacobianFailed = 15,              // no difference step gave residuals
  BadSizes = 16,                    // N, NN or P out of range
  FirstBadOption = vEpslon,         // V(IV(1)) out of range
  LastBadOption = vFuzz,
};

// IV(3) (and IV(13), the assessment apart from convergence).
enum class AssessCode : std::int64_t {
  SwitchOrShrink = 1,         // switch models or try a smaller step
  SwitchOrAccept = 2,         // switch models or accept
  AcceptTestGradient = 3,     // accept; radius factor from the gradient tests
  Accept = 4,                 // accept, radius factor set; also: a new iteration begins
  Recompute = 5,              // recompute the step with the same model and a new radius
  RecomputeLmax0 = 6,         // recompute with radius LMAX0 for the singular test
  XConvergence = 7,
  RelativeFunctionConvergence = 8,
  BothConvergence = 9,
  AbsoluteFunctionConvergence = 10,
  SingularConvergence = 11,
  FalseConvergence = 12,
};

// A fit's result as the rest of QARTO sees it.
enum class StopCode : std::int16_t {
  FalseConvergence = 1,
  SingularConvergence = 2,
  AbsoluteFunctionConvergence = 3,
  RelativeFunctionConvergence = 4,
  ParameterConvergence = 5,
  BothConvergence = 6,
  IterationLimit = -1,
  StartNotComputable = -2,
  BadParameterValues = -3,
  JacobianFailed = -4,
};

inline EngineCode return_code(IntegerArray iv) { return static_cast<EngineCode>(iv(ivCode)); }
inline void set_return_code(IntegerArray iv, EngineCode code) {
  iv(ivCode) = static_cast<std::int64_t>(code);
}

// The code of a rejected option V(slot).
inline EngineCode bad_option_code(int slot) { return static_cast<EngineCode>(slot); }

inline AssessCode assessment(IntegerArray iv) { return static_cast<AssessCode>(iv(ivAssess)); }
inline AssessCode plain_assessment(IntegerArray iv) {
  return static_cast<AssessCode>(iv(ivPlainAssess));
}
inline void set_assessment(IntegerArray iv, AssessCode code) {
  iv(ivAssess) = static_cast<std::int64_t>(code);
}

// The assessment codes from X-convergence on end the iteration.
inline bool is_convergence(AssessCode code) { return code >= AssessCode::XConvergence; }
// The return code of a convergence assessment: 7..12 become 3..8.
inline EngineCode return_code_for(AssessCode code) {
  return static_cast<EngineCode>(static_cast<int>(code) - 4);
}

// The convergence code kept in IV(34) while the covariance is computed.
inline EngineCode kept_convergence(IntegerArray iv) {
  return static_cast<EngineCode>(iv(ivConvergence));
}
inline void set_kept_convergence(IntegerArray iv, EngineCode code) {
  iv(ivConvergence) = static_cast<std::int64_t>(code);
}
inline bool has_kept_convergence(IntegerArray iv) { return iv(ivConvergence) != 0; }
inline void clear_kept_convergence(IntegerArray iv) { iv(ivConvergence) = 0; }

// The stop code of a return code: XConvergence -> ParameterConvergence, the
// other convergences to their namesakes, both limits -> IterationLimit,
// StartNotComputable and JacobianFailed to theirs, any other code ->
// BadParameterValues.
StopCode stop_code_for(EngineCode code);

// Converged in some sense (the codes >= 1).
inline bool converged(StopCode stop) { return stop >= StopCode::FalseConvergence; }
