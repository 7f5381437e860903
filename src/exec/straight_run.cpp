// straight_run.cpp - a straight-line model program run step by step across
// a block of observations: each step becomes one loop over the block, its
// operands columns of earlier steps, of the inputs or of values that do not
// change within a run (numbers, parameters, constants).
#include "exec/straight_run.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/run_state.h"
#include "exec/flat_code.h"
// The block run takes only the loading of the inputs and the model
// statement's stores from the interpreters' shared pieces.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "exec/run_support.h"
#pragma GCC diagnostic pop
#include "functions/checked_exp.h"

namespace {

// The operations a column step can be; the register forms of the flat
// steps become these with the earlier step's column as the operand.
enum class ColumnOp : std::uint8_t {
  Copy, Add, Sub, Mul, Div, Mod, Pow, Square, Cube, Neg, NegMul, MulAdd, SubMul, MulSub,
  Not, Lt, Le, Gt, Ge, Eq, Ne, And, Or, Select, Exp,
};

struct ColumnStep {
  ColumnOp op = ColumnOp::Copy;
  std::uint32_t step = 0;  // the flat step it stands for
  int out = 0;             // its own column
  int x = 0, y = 0, z = 0;  // the columns of its operands, as the operation uses them
};

// A value that no run changes, spread over a column of its own, which is
// filled anew only when the value is another (bit for bit) than the one it
// holds: the parameters change between the engine's requests, not within.
struct Uniform {
  const double* source = nullptr;  // where the value is read, or null for `held`
  int column = 0;
  double held = 0;                 // the value of a column the preparation made
  std::uint64_t bits = 0;  // the value the column holds
  bool filled = false;
};

// An input variable's column, gathered from the table.
struct InputColumn {
  int input = 0;
  int column = 0;
};

struct StraightProgram {
  std::uint64_t translation = 0;  // the flat program's translation it was made from; 0: none yet
  bool straight = false;          // whether the program can run across a block
  std::vector<ColumnStep> steps;
  std::vector<Uniform> uniforms;
  std::vector<InputColumn> inputs;
  int obsColumn = -1;        // the column of Obs, when the program reads it
  const Step* model = nullptr;  // the model statement that ends the run
  int modelColumn = 0;       // the column of its value
  int observedColumn = -1;   // the column of the dependent variable, -1 when there is none (observed 0)
  int columnCount = 0;
  std::vector<double> columns;  // columnCount x STRAIGHT_BLOCK
};

// A program with more columns than this runs observation by observation;
// the columns of one this size take two megabytes.
constexpr int MOST_COLUMNS = 1024;

StraightProgram straightProgram;

// Builds the column program of the current flat program; straight stays
// false at the first step that the column run cannot take.
class Preparer {
 public:
  explicit Preparer(StraightProgram& program) : sp_(program) {}

  void prepare() {
    sp_ = StraightProgram{};
    sp_.translation = flatProgram.translation;
    for (const auto& symbol : symbolTable.symbols) {
      if (symbol->kind == SK_CONSTANT && symbol->dims == 0) constants_.insert(&symbol->value);
    }
    const std::vector<Step>& steps = flatProgram.steps;
    int acc = -1;  // the column of the value the interpreter holds in its register
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      if (s.op == ST_LINE || s.op == ST_END_STATEMENT) continue;  // neither changes what a straight run computes
      if (s.op == ST_MODEL_AND_STOP || s.op == ST_MODEL_AND_STOP_A) {
        const int value = s.op == ST_MODEL_AND_STOP ? operand(s.x) : acc;
        if (value < 0 || !observed_column(s.symbol)) return;
        sp_.model = &s;
        sp_.modelColumn = value;
        finish();
        return;
      }
      ColumnStep c;
      c.step = static_cast<std::uint32_t>(i);
      if (!column_step(s, acc, c)) return;
      if (c.x < 0 || c.y < 0 || c.z < 0) return;
      c.out = new_column();
      stepColumns_[&s.value] = c.out;
      acc = c.out;
      sp_.steps.push_back(c);
    }
  }

 private:
  // The flat step as a column step with its operands; false for a step
  // the column run cannot take.  Operands the operation does not use stay 0.
  bool column_step(const Step& s, int acc, ColumnStep& c) {
    const auto two = [&](ColumnOp op, int x, int y) { c.op = op; c.x = x; c.y = y; return true; };
    const auto one = [&](ColumnOp op, int x) { c.op = op; c.x = x; return true; };
    const auto three = [&](ColumnOp op, int x, int y, int z) { c.op = op; c.x = x; c.y = y; c.z = z; return true; };
    switch (s.op) {
      case ST_COPY: return one(ColumnOp::Copy, operand(s.x));
      case ST_ADD: return two(ColumnOp::Add, operand(s.x), operand(s.y));
      case ST_SUB: return two(ColumnOp::Sub, operand(s.x), operand(s.y));
      case ST_MUL: return two(ColumnOp::Mul, operand(s.x), operand(s.y));
      case ST_DIV: return divide(c, operand(s.x), s.y);
      case ST_MOD: return two(ColumnOp::Mod, operand(s.x), operand(s.y));
      case ST_POW: return two(ColumnOp::Pow, operand(s.x), operand(s.y));
      case ST_SQUARE: return one(ColumnOp::Square, operand(s.x));
      case ST_CUBE: return one(ColumnOp::Cube, operand(s.x));
      case ST_NEG: return one(ColumnOp::Neg, operand(s.x));
      case ST_NEG_MUL: return two(ColumnOp::NegMul, operand(s.x), operand(s.y));
      case ST_MUL_ADD: return three(ColumnOp::MulAdd, operand(s.x), operand(s.y), operand(s.z));
      case ST_SUB_MUL: return three(ColumnOp::SubMul, operand(s.x), operand(s.y), operand(s.z));
      case ST_MUL_SUB: return three(ColumnOp::MulSub, operand(s.x), operand(s.y), operand(s.z));
      case ST_NOT: return one(ColumnOp::Not, operand(s.x));
      case ST_LT: return two(ColumnOp::Lt, operand(s.x), operand(s.y));
      case ST_LE: return two(ColumnOp::Le, operand(s.x), operand(s.y));
      case ST_GT: return two(ColumnOp::Gt, operand(s.x), operand(s.y));
      case ST_GE: return two(ColumnOp::Ge, operand(s.x), operand(s.y));
      case ST_EQ: return two(ColumnOp::Eq, operand(s.x), operand(s.y));
      case ST_NE: return two(ColumnOp::Ne, operand(s.x), operand(s.y));
      case ST_AND: return two(ColumnOp::And, operand(s.x), operand(s.y));
      case ST_OR: return two(ColumnOp::Or, operand(s.x), operand(s.y));
      case ST_SELECT: return three(ColumnOp::Select, operand(s.x), operand(s.y), operand(s.z));
      case ST_EXP: return one(ColumnOp::Exp, operand(s.x));
      default: break;
    }
    // The register forms: the operand marked A is the column in the register.
    if (acc < 0) return false;
    switch (s.op) {
      case ST_ADD_XA: return two(ColumnOp::Add, acc, operand(s.y));
      case ST_ADD_YA: return two(ColumnOp::Add, operand(s.x), acc);
      case ST_SUB_XA: return two(ColumnOp::Sub, acc, operand(s.y));
      case ST_SUB_YA: return two(ColumnOp::Sub, operand(s.x), acc);
      case ST_MUL_XA: return two(ColumnOp::Mul, acc, operand(s.y));
      case ST_MUL_YA: return two(ColumnOp::Mul, operand(s.x), acc);
      case ST_DIV_XA: return divide(c, acc, s.y);
      case ST_DIV_YA: return two(ColumnOp::Div, operand(s.x), acc);
      case ST_MUL_ADD_XA: return three(ColumnOp::MulAdd, acc, operand(s.y), operand(s.z));
      case ST_MUL_ADD_YA: return three(ColumnOp::MulAdd, operand(s.x), acc, operand(s.z));
      case ST_MUL_ADD_ZA: return three(ColumnOp::MulAdd, operand(s.x), operand(s.y), acc);
      case ST_SQUARE_A: return one(ColumnOp::Square, acc);
      case ST_NEG_A: return one(ColumnOp::Neg, acc);
      case ST_EXP_A: return one(ColumnOp::Exp, acc);
      default: return false;
    }
  }

  // A division by a number of the program that is a power of two is the
  // product with its reciprocal, which is exact: both are the one quotient,
  // rounded once, for every x.  Otherwise a division.
  bool divide(ColumnStep& c, int x, const double* divisor) {
    c.op = ColumnOp::Div;
    c.x = x;
    int exponent = 0;
    if (is_number(divisor) && std::isnormal(*divisor) && std::fabs(std::frexp(*divisor, &exponent)) == 0.5) {
      c.op = ColumnOp::Mul;
      c.y = new_column();
      sp_.uniforms.push_back({nullptr, c.y, 1 / *divisor});
      return true;
    }
    c.y = operand(divisor);
    return true;
  }

  bool is_number(const double* place) const {
    const std::less<const double*> before;
    const std::vector<double>& numbers = flatProgram.constants;
    return !numbers.empty() && !before(place, numbers.data()) && before(place, numbers.data() + numbers.size());
  }

  int new_column() { return sp_.columnCount++; }

  // The column an operand is read from, -1 when it is none the column run
  // knows: the value of an earlier step, an input variable, Obs, a number
  // of the program, a parameter or a constant.  Anything else (a work
  // variable, PREDICTED, an array element) may change from one run to the
  // next, so the program is not straight.
  int operand(const double* place) {
    if (const auto found = stepColumns_.find(place); found != stepColumns_.end()) return found->second;
    if (const auto found = uniforms_.find(place); found != uniforms_.end()) return found->second;
    for (int k = 0; k < symbolTable.inputCount; ++k) {
      if (place == &symbolTable.inputs[k]->value) return input_column(k);
    }
    if (symbolTable.obs != nullptr && place == &symbolTable.obs->value) {
      if (sp_.obsColumn < 0) sp_.obsColumn = new_column();
      return sp_.obsColumn;
    }
    bool uniform = constants_.count(place) != 0 || is_number(place);
    for (int k = 0; k < symbolTable.parameterCount && !uniform; ++k) {
      uniform = place == &symbolTable.parameters[k]->value;
    }
    if (!uniform) return -1;
    const int column = new_column();
    uniforms_[place] = column;
    sp_.uniforms.push_back({place, column, 0});
    return column;
  }

  int input_column(int input) {
    for (const InputColumn& c : sp_.inputs) {
      if (c.input == input) return c.column;
    }
    const int column = new_column();
    sp_.inputs.push_back({input, column});
    return column;
  }

  // The observed value comes from the dependent variable, which must be an
  // input variable (or absent) for the column run to know it.
  bool observed_column(const Symbol* dependent) {
    if (dependent == nullptr) return true;
    for (int k = 0; k < symbolTable.inputCount; ++k) {
      if (dependent == symbolTable.inputs[k]) {
        sp_.observedColumn = input_column(k);
        return true;
      }
    }
    return false;
  }

  void finish() {
    if (sp_.columnCount > MOST_COLUMNS) return;
    sp_.columns.assign(static_cast<std::size_t>(sp_.columnCount) * STRAIGHT_BLOCK, 0.0);
    sp_.straight = true;
  }

  StraightProgram& sp_;
  std::unordered_map<const double*, int> stepColumns_;
  std::unordered_map<const double*, int> uniforms_;
  std::unordered_set<const double*> constants_;
};

double* column(StraightProgram& sp, int c) { return sp.columns.data() + static_cast<std::size_t>(c) * STRAIGHT_BLOCK; }

// Runs one column step over n observations; false when the step would
// report at one of them.  Each observation's value is the interpreter's
// expression for the step, operation for operation.  The operations that
// are one instruction run over the whole block whatever n is, so that the
// compiler may make them vector instructions, which round each value as
// the plain instruction does; the entries past n have no meaning and are
// never read as values of observations.  The calls (EXP, pow, fmod) run
// over the n observations only.
// out[t] = op(x[t], y[t], z[t]) over the whole block.  The columns of one
// step never overlap, which the restrict qualifiers tell the compiler.
template <typename Op>
void over_block(double* __restrict out, const double* __restrict x, const double* __restrict y,
                const double* __restrict z, Op op) {
  for (int t = 0; t < STRAIGHT_BLOCK; ++t) out[t] = op(x[t], y[t], z[t]);
}

// Whether one of the first n entries of a column is 0 (counted over the
// whole block, so that the test too may become vector instructions).
bool any_zero(const double* __restrict y, int n) {
  int zeros = 0;
  for (int t = 0; t < STRAIGHT_BLOCK; ++t) zeros += (y[t] == 0) & (t < n);
  return zeros != 0;
}

bool run_column_step(StraightProgram& sp, const ColumnStep& c, int n) {
  double* out = column(sp, c.out);
  const double* x = column(sp, c.x);
  const double* y = column(sp, c.y);
  const double* z = column(sp, c.z);
  using V = double;
  const auto lanes = [&](auto op) { over_block(out, x, y, z, op); };
  bool fails = false;
  switch (c.op) {
    case ColumnOp::Copy: lanes([](V a, V, V) { return a; }); break;
    case ColumnOp::Add: lanes([](V a, V b, V) { return a + b; }); break;
    case ColumnOp::Sub: lanes([](V a, V b, V) { return a - b; }); break;
    case ColumnOp::Mul: lanes([](V a, V b, V) { return a * b; }); break;
    case ColumnOp::Div:
      // Past n a divisor may be 0: a quotient there is infinite or NaN, and no one's.
      fails = any_zero(y, n);
      if (!fails) lanes([](V a, V b, V) { return a / b; });
      break;
    case ColumnOp::Mod:
      for (int t = 0; t < n && !fails; ++t) {
        fails = y[t] == 0;
        if (!fails) out[t] = std::fmod(x[t], y[t]);
      }
      break;
    case ColumnOp::Pow:
      for (int t = 0; t < n; ++t) {
        const double l = x[t];
        const double r = y[t];
        out[t] = r == 2 ? l * l : r == 3 ? (l * l) * l : std::pow(l, r);
      }
      break;
    case ColumnOp::Square: lanes([](V a, V, V) { return a * a; }); break;
    case ColumnOp::Cube: lanes([](V a, V, V) { return (a * a) * a; }); break;
    case ColumnOp::Neg: lanes([](V a, V, V) { return -a; }); break;
    case ColumnOp::NegMul: lanes([](V a, V b, V) { return -a * b; }); break;
    case ColumnOp::MulAdd:
      lanes([](V a, V b, V c) {
        const double product = a * b;
        return product + c;
      });
      break;
    case ColumnOp::SubMul:
      lanes([](V a, V b, V c) {
        const double product = a * b;
        return c - product;
      });
      break;
    case ColumnOp::MulSub:
      lanes([](V a, V b, V c) {
        const double product = a * b;
        return product - c;
      });
      break;
    case ColumnOp::Not: lanes([](V a, V, V) { return a == 0 ? 1.0 : 0.0; }); break;
    case ColumnOp::Lt: lanes([](V a, V b, V) { return a < b ? 1.0 : 0.0; }); break;
    case ColumnOp::Le: lanes([](V a, V b, V) { return a <= b ? 1.0 : 0.0; }); break;
    case ColumnOp::Gt: lanes([](V a, V b, V) { return a > b ? 1.0 : 0.0; }); break;
    case ColumnOp::Ge: lanes([](V a, V b, V) { return a >= b ? 1.0 : 0.0; }); break;
    case ColumnOp::Eq: lanes([](V a, V b, V) { return a == b ? 1.0 : 0.0; }); break;
    case ColumnOp::Ne: lanes([](V a, V b, V) { return a != b ? 1.0 : 0.0; }); break;
    case ColumnOp::And: lanes([](V a, V b, V) { return a != 0 && b != 0 ? 1.0 : 0.0; }); break;
    case ColumnOp::Or: lanes([](V a, V b, V) { return a != 0 || b != 0 ? 1.0 : 0.0; }); break;
    case ColumnOp::Select: lanes([](V a, V b, V c) { return c != 0 ? a : b; }); break;
    case ColumnOp::Exp:
      for (int t = 0; t < n && !fails; ++t) {
        const FunctionResult result = checked_exp(x[t]);
        fails = result.failure != nullptr;
        out[t] = result.value;
      }
      break;
  }
  return !fails;
}

// The state the run of observation first + t leaves: its inputs in the
// symbols, Obs, the values of its steps, the model statement's stores.
void leave_state_of(StraightProgram& sp, std::int32_t first, int t) {
  const std::int32_t observation = first + t;
  load_inputs(observation, nullptr);
  symbolTable.obs->value = static_cast<double>(observation) + 1;
  for (const ColumnStep& c : sp.steps) flatProgram.steps[c.step].value = column(sp, c.out)[t];
  InterpreterState& state = interpreterState;
  state.stop = true;
  state.error = false;
  store_model_value(*sp.model, column(sp, sp.modelColumn)[t]);
  state.currentLine = nullptr;
}

}  // namespace

std::int32_t run_straight_block(std::int32_t first, std::int32_t count, const BlockOutput& out) {
  if (count <= 0 || count > STRAIGHT_BLOCK || first < 0) return -1;
  // A program that is not translated yet, or a spent budget, is the run's to handle.
  if (flatProgram.steps.empty() || flatProgram.source != runState.program || instruction_budget_spent()) return -1;
  StraightProgram& sp = straightProgram;
  if (sp.translation != flatProgram.translation) Preparer(sp).prepare();
  if (!sp.straight || symbolTable.obs == nullptr) return -1;
  const std::size_t width = static_cast<std::size_t>(symbolTable.inputCount);
  const std::size_t end = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
  // Rows outside the table load no inputs; those runs are left to the interpreter.
  if (width == 0 || end * width > observationTable.values.size()) return -1;

  const int n = count;
  const double* rows = observationTable.values.data() + static_cast<std::size_t>(first) * width;
  for (const InputColumn& c : sp.inputs) {
    double* values = column(sp, c.column);
    const double* entry = rows + static_cast<std::size_t>(c.input);
    for (int t = 0; t < n; ++t) values[t] = entry[static_cast<std::size_t>(t) * width];
  }
  if (sp.obsColumn >= 0) {
    double* obs = column(sp, sp.obsColumn);
    for (int t = 0; t < n; ++t) obs[t] = static_cast<double>(first + t) + 1;
  }
  for (Uniform& u : sp.uniforms) {
    const double value = u.source != nullptr ? *u.source : u.held;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (u.filled && bits == u.bits) continue;
    double* values = column(sp, u.column);
    for (int t = 0; t < STRAIGHT_BLOCK; ++t) values[t] = value;
    u.bits = bits;
    u.filled = true;
  }
  for (const ColumnStep& c : sp.steps) {
    if (!run_column_step(sp, c, n)) return -1;
  }

  const double* model = column(sp, sp.modelColumn);
  const double* observed = sp.observedColumn >= 0 ? column(sp, sp.observedColumn) : nullptr;
  if (out.residuals != nullptr) {
    for (int t = 0; t < n; ++t) {
      out.residuals[t] = model[t] - (observed != nullptr ? observed[t] : 0.0);
      if (!std::isfinite(out.residuals[t])) {
        leave_state_of(sp, first, t);
        return t;
      }
    }
  } else {
    for (int t = 0; t < n; ++t) {
      out.model[t] = model[t];
      out.observed[t] = observed != nullptr ? observed[t] : 0.0;
    }
  }
  leave_state_of(sp, first, n - 1);
  return n;
}
