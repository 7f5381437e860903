// engine_start.cpp - a fresh start of the engine: the options' defaults
// and the check of sizes and options before the first iteration.
#include "fit/engine_start.h"

#include <cmath>

#include "fit/engine_codes.h"
#include "fit/engine_hooks.h"

namespace {

// Fills the option entries of IV and V for a new fit, then tests sizes and options before the
// first iteration. Storing comes first, so that a caller can overwrite single options before the
// check reads them. Names, defaults and ranges are parallel tables indexed by V subscript minus
// kFirstOption; a new option needs an entry at the same position in all three. The outcome travels
// through IV(1) and, if installed, the report hook.
constexpr int kFirstOption = vEpslon;
constexpr int kLastOption = vFuzz;
// 45 - 19 + 1 = 27. An initializer with too few entries still compiles and leaves null names or
// zero values at the end.
constexpr int kOptionCount = kLastOption - kFirstOption + 1;

// Names of V(19..45).
const char* const kOptionNames[kOptionCount] = {
    "EPSLON", "PHMNFC", "PHMXFC", "DECFAC", "INCFAC", "RDFCMN", "RDFCMX", "TUNER1", "TUNER2",
    "TUNER3", "TUNER4", "TUNER5", "AFCTOL", "RFCTOL", "XCTOL",  "XFTOL",  "LMAX0",  "DLTFDJ",
    "D0INIT", "DINIT",  "JTINIT", "DLTFDC", "DFAC",   "RLIMIT", "COSMIN", "DELTA0", "FUZZ",
};

// The defaults of V(19..45), in order.
void option_defaults(double* out) {
  // About 1e-5, from 1e-15. Its square is about 1e-10, level with the floor that RFCTOL takes
  // below.
  const double cubeRoot = std::pow(machine_constant(3), 1.0 / 3.0);
  const double values[kOptionCount] = {
      0.1,                                    // EPSLON
      -0.1,                                   // PHMNFC
      0.1,                                    // PHMXFC
      0.5,                                    // DECFAC
      2.0,                                    // INCFAC
      0.1,                                    // RDFCMN
      4.0,                                    // RDFCMX
      0.1,                                    // TUNER1
      1e-4,                                   // TUNER2
      0.75,                                   // TUNER3
      0.5,                                    // TUNER4
      0.75,                                   // TUNER5
      1e-20,                                  // AFCTOL
      std::fmax(1e-10, cubeRoot * cubeRoot),  // RFCTOL
      machine_constant(4),                    // XCTOL
      100.0 * machine_constant(3),            // XFTOL
      100.0,                                  // LMAX0
      machine_constant(4),                    // DLTFDJ
      1.0,                                    // D0INIT
      0.0,                                    // DINIT
      1e-6,                                   // JTINIT
      cubeRoot,                               // DLTFDC
      0.6,                                    // DFAC
      machine_constant(5),                    // RLIMIT
      std::fmax(1e-6, 100.0 * machine_constant(3)),  // COSMIN
      machine_constant(4),                    // DELTA0
      1.5,                                    // FUZZ
  };
  // Writes 27 consecutive doubles, so the target must have room for V(19..45) or V(51..77).
  for (int i = 0; i < kOptionCount; ++i) out[i] = values[i];
}

struct Range {
  double lower;
  double upper;
};

// The ranges the input check allows for V(19..45), bounds included.
void option_ranges(Range* out) {
  const double eps = machine_constant(3);
  const double eta = machine_constant(1);
  const double big = machine_constant(6);
  // Signs matter here: PHMNFC must be negative, while AFCTOL must be at least 1e-306, so zero is
  // rejected. RLIMIT's default equals its upper bound and passes only because bounds are included.
  const Range ranges[kOptionCount] = {
      {0.001, 0.9},    {-0.99, -0.001}, {0.001, 10.0},   {0.01, 0.8},  {1.2, 100.0},
      {0.01, 0.8},     {1.2, 100.0},    {0.0, 0.5},      {0.0, 0.5},   {0.001, 1.0},
      {-1.0, 1.0},     {eps, big},      {eta, big},      {eps, 0.1},   {0.0, 1.0},
      {0.0, 1.0},      {eta, big},      {eps, 1.0},      {0.0, big},   {-10.0, big},
      {0.0, big},      {eps, 1.0},      {0.0, 1.0},      {1e10, machine_constant(5)},
      {eps, 1.0},      {eps, 1.0},      {1.01, 100.0},
  };
  for (int i = 0; i < kOptionCount; ++i) out[i] = ranges[i];
}

}  // namespace

// Entries not named here keep their contents, so this does not clear IV or V.
void set_defaults(IntegerArray iv, RealArray v) {
  set_return_code(iv, EngineCode::FreshStart);
  iv(ivCovariancePrint) = 1;
  iv(ivCovarianceRequest) = 1;
  iv(ivScaleUpdate) = 1;
  iv(ivEvaluationLimit) = 200;
  iv(ivIterationLimit) = 150;
  iv(ivSummaryLevel) = 1;
  iv(ivPrintNonDefault) = 1;
  iv(ivPrintUnit) = machine_integer(1);
  iv(ivSolutionPrint) = 1;
  iv(ivStatisticsPrint) = 1;
  iv(ivInitialPrint) = 1;
  iv(ivInitialSecant) = 0;
  option_defaults(v.at(kFirstOption));
}

// Success leaves IV(1) unchanged; the caller detects failure by looking for a new code there.
void check_inputs(IntegerArray iv, std::int64_t n, std::int64_t nn, std::int64_t p, RealArray v) {
  const InputReport& report = engine_hooks().reportInput;
  // Calling an empty std::function throws, so the hook is tested as well as the print unit.
  const bool reporting = iv(ivPrintUnit) != 0 && report;
  // Sizes beyond what the kernels count in int are bad sizes like any other.
  if (!(nn >= n && n >= p && p >= 1) || nn > kMostResiduals || p > kMostParameters) {
    if (reporting) {
      InputDiagnostic diagnostic;
      diagnostic.badSizes = true;
      diagnostic.nn = nn;
      diagnostic.n = n;
      diagnostic.p = p;
      report(diagnostic);
    }
    set_return_code(iv, EngineCode::BadSizes);
    // Leaves before the default copy and the remembered sizes are written, and no option is
    // examined.
    return;
  }
  // Stores fresh defaults beside the caller's options, which stay untouched in V(19..45).
  option_defaults(v.at(vDefaultCopy));
  iv(ivScaleUpdateDefault) = 1;
  iv(ivSeenN) = n;
  iv(ivSeenNN) = nn;
  iv(ivSeenP) = p;

  Range ranges[kOptionCount];
  option_ranges(ranges);
  int failure = 0;
  for (int k = kFirstOption; k <= kLastOption; ++k) {
    const double value = v(k);
    const Range& range = ranges[k - kFirstOption];
    // Written so that a NaN option fails too.
    if (value >= range.lower && value <= range.upper) continue;
    // The loop goes on so that every bad option is reported. With V(20) and V(32) both out of
    // range, IV(1) ends as 32.
    failure = k;
    if (reporting) {
      InputDiagnostic diagnostic;
      diagnostic.nn = nn;
      diagnostic.n = n;
      diagnostic.p = p;
      diagnostic.slot = k;
      diagnostic.name = kOptionNames[k - kFirstOption];
      diagnostic.value = value;
      diagnostic.lower = range.lower;
      diagnostic.upper = range.upper;
      report(diagnostic);
    }
  }
  // Option subscripts start at 19, above BadSizes at 16, so they cannot be mistaken for another
  // return code.
  if (failure != 0) set_return_code(iv, bad_option_code(failure));
}
