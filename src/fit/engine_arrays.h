// engine_arrays.h - the option and work arrays of the NL2SOL least-squares engine.
//
// NL2SOL (Dennis, Gay & Welsch, "An adaptive nonlinear least-squares
// algorithm", ACM TOMS 7 (1981) 348-368, and "Algorithm 573: NL2SOL",
// ACM TOMS 7 (1981) 369-383) keeps every option, counter, intermediate scalar
// and work vector in two caller-supplied arrays: IV, integers, and V,
// doubles.  QARTO keeps that arrangement because the fit driver sets options
// and reads results by subscript, and because the subscripts and the order in
// which entries are reused are part of what makes the engine converge where
// it does.  Subscripts count from 1 throughout the engine.
//
// IV entries are 64-bit.  Besides flags, switches and small counts they hold
// V subscripts and the evaluation counter, which grow with N, and V has
// N(P + 3) entries and more: beyond 2^31 for 100 000 000 observations of 25
// parameters.  The kernels count the entries of one vector in int, which
// bounds N and P (kMostResiduals and kMostParameters below).
//
// This header names the slots, gives the machine constants (fixed values,
// never measured from the hardware, so every machine fits alike), the
// defaults and the input check made on a fresh start.
//
// A debug build checks every subscript against the array's length where the
// length is known (solve_least_squares sets it to what the layout needs).
#pragma once

#include <cassert>
#include <cstdint>

// IV seen through 1-based subscripts.  A thin view: the driver owns the storage.
struct IntegerArray {
  std::int64_t* base = nullptr;
  std::int64_t length = 0;  // entries; 0 when not known, and then not checked
  std::int64_t& operator()(int k) const {
    assert(k >= 1 && (length == 0 || k <= length));
    return base[k - 1];
  }
  // Where entry k starts; one past the end is allowed for an empty area.
  std::int64_t* at(int k) const {
    assert(k >= 1 && (length == 0 || k <= length + 1));
    return base + (k - 1);
  }
};

// V seen through 1-based subscripts.
struct RealArray {
  double* base = nullptr;
  std::int64_t length = 0;  // entries; 0 when not known, and then not checked
  double& operator()(std::int64_t k) const {
    assert(k >= 1 && (length == 0 || k <= length));
    return base[k - 1];
  }
  double* at(std::int64_t k) const {
    assert(k >= 1 && (length == 0 || k <= length + 1));
    return base + (k - 1);
  }
};

// Subscripts of IV.  Entries marked "engine" are set by the engine itself.
enum IvSlot : int {
  ivCode = 1,               // the return code (EngineCode, engine_codes.h)
  ivTooBig = 2,             // engine: trial residuals failed or exceeded RLIMIT
  ivAssess = 3,             // engine: assessment code of the current step (AssessCode)
  ivBestModel = 4,          // engine: model that gave the best step of the iteration
  ivModel = 5,              // engine: kGaussNewtonModel or kAugmentedModel
  ivEvaluations = 6,        // engine: residual evaluations so far
  ivEvaluationAtBest = 7,   // engine: IV(6) at the best point of the iteration
  ivRadiusChanges = 8,      // engine: increases minus decreases of the radius
  ivRestore = 9,            // engine: the best residual vector must be restored
  ivStage = 10,             // engine: models tried (negative while retrying a too-big step)
  ivStageLimit = 11,        // engine: limit of IV(10)
  ivSwitchedBack = 12,      // engine: assessment went back to the earlier model
  ivPlainAssess = 13,       // engine: assessment code apart from convergence
  ivCovariancePrint = 14,   // covariance print switch
  ivCovarianceRequest = 15, // covariance request
  ivScaleUpdate = 16,       // > 0: update D at every Jacobian
  ivEvaluationLimit = 17,   // residual-evaluation limit
  ivIterationLimit = 18,    // iteration limit
  ivSummaryLevel = 19,      // summary print level
  ivPrintNonDefault = 20,   // print switch for non-default values
  ivPrintUnit = 21,         // 0 suppresses all printing (and the summary hook)
  ivSolutionPrint = 22,
  ivStatisticsPrint = 23,
  ivInitialPrint = 24,
  ivInitialSecant = 25,     // 0 S = 0, 1 S given, 2 S given and augmented model first
  ivCovarianceResult = 26,  // V subscript of the covariance, or a failure code
  ivScale = 27,             // V subscript of D
  ivGradient = 28,          // V subscript of G
  ivScaleUpdateDefault = 29,
  ivGradientCount = 30,     // engine: Jacobian evaluations
  ivIterations = 31,        // engine: iterations performed
  ivQrError = 32,           // engine: error code of the QR factorisation
  ivJacobian = 33,          // V subscript of J
  ivConvergence = 34,       // engine: convergence code kept while the covariance is computed
  ivAugmentedState = 35,    // engine: alpha count of the augmented-model step (-1 fresh)
  ivLmState = 36,           // engine: -1 J unfactored; >= 0 QR applied (alpha count of the LM step)
  ivYWork = 37,             // V subscript of yWork
  ivPhase = 38,             // engine: -1 before the first iteration, 0 afterwards
  ivCovarianceEvaluations = 40,
  ivCovarianceGradients = 41,
  ivScaledGradient = 43,    // V subscript of D^-1 G
  ivHessian = 44,           // V subscript of H (negative: H must be rebuilt)
  ivSeenN = 45,
  ivSeenNN = 46,
  ivSeenP = 47,
  ivQtResiduals = 49,       // V subscript of Q^T R
  ivResiduals = 50,         // V subscript of R
  ivRDiagonal = 51,         // V subscript of the diagonal of the QR factor
  ivSavedResiduals = 52,    // V subscript of the residuals at the best point
  ivSecant = 53,            // V subscript of S
  ivCovarianceIndex = 54,
  ivStep = 55,              // V subscript of the step
  ivSavedStep = 56,         // V subscript of the best step of the iteration
  ivModelTrace = 57,        // engine: model of the step plus 2 per switch
  ivLower = 58,             // V subscript of L (Cholesky factors; the covariance)
  ivWork = 59,              // V subscript of W
  ivX0 = 60,                // V subscript of the point at the start of the iteration
  ivPivot = 61,             // IV(61..60+P): pivots of the QR factorisation
};

// Subscripts of V.  V(1..9) describe the latest step of the current model.
enum VSlot : int {
  vModelData = 1,
  vScaledGradientNorm = 1,  // ||D^-1 G||
  vStepNorm = 2,            // ||D step||
  vNewtonLength = 3,        // ||D Newton step||, negative when there is none
  vGradientStep = 4,        // G^T step
  vAlpha = 5,               // Levenberg-Marquardt parameter (0 Newton step)
  vNewtonReduction = 6,
  vPredictedReduction = 7,
  vRadius = 8,
  vPreviousRadius = 9,
  vF = 10,                  // half the sum of squared residuals
  vActualReduction = 11,
  vBestF = 12,
  vF0 = 13,
  vSavedGradientStep = 14,
  vSavedPredicted = 15,
  vRadiusFactor = 16,
  vRelativeDx = 17,
  vSavedStepNorm = 18,
  vEpslon = 19,
  vPhmnfc = 20,
  vPhmxfc = 21,
  vDecfac = 22,
  vIncfac = 23,
  vRdfcmn = 24,
  vRdfcmx = 25,
  vTuner1 = 26,
  vTuner2 = 27,
  vTuner3 = 28,
  vTuner4 = 29,
  vTuner5 = 30,
  vAfctol = 31,
  vRfctol = 32,
  vXctol = 33,
  vXftol = 34,
  vLmax0 = 35,
  vDltfdj = 36,
  vD0init = 37,
  vDinit = 38,
  vJtinit = 39,
  vDltfdc = 40,
  vDfac = 41,
  vRlimit = 42,
  vCosmin = 43,
  vDelta0 = 44,
  vFuzz = 45,
  vSecantSize = 47,
  vSecantWeight = 48,
  vDefaultCopy = 51,        // V(51..77): the defaults of V(19..45)
  vOtherModel = 78,         // V(78..86): V(1..9) saved for the other model
  vColumnTolerance = 87,    // JTOL (P), then D0 (P), then the laid-out vectors
};

// The models of IV(5): the Gauss-Newton model J^T J and the augmented model J^T J + S.
constexpr int kGaussNewtonModel = 1;
constexpr int kAugmentedModel = 2;
inline int other_model(int model) { return 3 - model; }

// V(1..9), kept in V(78..86) for the other model while one model is tried.
constexpr int kModelDataLength = 9;

// Fixed machine constants: 1 eta = 1e-306, 2 sqrt(1.001 eta), 3 epsilon = 1e-15,
// 4 sqrt(0.999 epsilon), 5 sqrt(0.999 B), 6 B = 1e307; any other k gives eta.
double machine_constant(int k);
// 1 and 2: the print unit 6; 3: 5; otherwise 0.
int machine_integer(int k);

// The largest value an IV counter reaches; it stays there.
constexpr std::int64_t kCounterLimit = INT64_MAX;

// Counters in IV stop at the ends of their range instead of wrapping into wrong values.
inline void add_to_counter(std::int64_t& counter, std::int64_t amount) {
  if (amount > 0 && counter > kCounterLimit - amount) {
    counter = kCounterLimit;
  } else if (amount < 0 && counter < INT64_MIN - amount) {
    counter = INT64_MIN;
  } else {
    counter += amount;
  }
}

// The most residuals and parameters the engine takes: the kernels count a
// vector's entries in int, and P(P + 1), twice a packed triangle's, as well.
constexpr std::int64_t kMostResiduals = INT32_MAX;
constexpr std::int64_t kMostParameters = 46340;

// Array lengths the engine needs for N residuals and P parameters.
std::int64_t iv_length_needed(std::int64_t p);
std::int64_t v_length_needed(std::int64_t n, std::int64_t p);
