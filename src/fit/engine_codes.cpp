// engine_codes.cpp - the stop code of each return code of the engine.
#include "fit/engine_codes.h"

// Translates the engine's return codes into the stop codes the rest of the program reads, with no
// state of its own. The two numberings are unrelated: FalseConvergence is 8 on the engine side and
// 1 here.
StopCode stop_code_for(EngineCode code) {
  switch (code) {
    case EngineCode::XConvergence: return StopCode::ParameterConvergence;
    case EngineCode::RelativeFunctionConvergence: return StopCode::RelativeFunctionConvergence;
    case EngineCode::BothConvergence: return StopCode::BothConvergence;
    case EngineCode::AbsoluteFunctionConvergence: return StopCode::AbsoluteFunctionConvergence;
    case EngineCode::SingularConvergence: return StopCode::SingularConvergence;
    case EngineCode::FalseConvergence: return StopCode::FalseConvergence;
    case EngineCode::EvaluationLimit:
    case EngineCode::IterationLimit: return StopCode::IterationLimit;
    case EngineCode::StartNotComputable: return StopCode::StartNotComputable;
    case EngineCode::JacobianFailed: return StopCode::JacobianFailed;
    // A rejected option arrives as its V subscript, 19 to 45, which matches no case above, so 32
    // for RFCTOL ends here as BadSizes does.
    default: return StopCode::BadParameterValues;
  }
}
