// straight_run.cpp - a straight-line model program run step by step across
// a block of observations: each step becomes one loop over the block, its
// operands columns of earlier steps, of the inputs or of values that do not
// change within a run (numbers, parameters, constants).
#include "exec/straight_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "base/memory.h"
#include "base/run_state.h"
#include "exec/flat_code.h"
#include "exec/straight_program.h"
// The block run takes only the loading of the inputs and the model
// statement's stores from the interpreters' shared pieces.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include "exec/run_support.h"
#pragma GCC diagnostic pop
#include "functions/checked_exp.h"

namespace {

StraightProgram straightProgram;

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

// Runs one column step over n observations; false when the step would
// report at one of them.  Each observation's value is the interpreter's
// expression for the step, operation for operation.  The operations that
// are one instruction run over the whole block whatever n is, so that the
// compiler may make them vector instructions, which round each value as
// the plain instruction does; the entries past n have no meaning and are
// never read as values of observations.  The calls (EXP, pow, fmod) run
// over the n observations only.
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

// The kept values are those of one table; another forgets them all.
void check_kept_table(StraightProgram& sp) {
  const std::vector<double>& table = observationTable.values;
  if (sp.keptTable == table.data() && sp.keptTableSize == table.size()) return;
  for (StepCache& cache : sp.caches) {
    for (KeptValues& kept : cache.kept) kept = KeptValues{};
  }
  sp.keptDoubles = 0;
  sp.keptTable = table.data();
  sp.keptTableSize = table.size();
}

// The step's values of observations first .. first + n - 1 from those kept
// for the current values of its uniforms, when they are kept.
bool take_kept_values(StraightProgram& sp, const ColumnStep& c, std::int32_t first, int n) {
  check_kept_table(sp);
  StepCache& cache = sp.caches[static_cast<std::size_t>(c.cache)];
  cache.current.clear();
  for (int u : cache.uniforms) cache.current.push_back(sp.uniforms[static_cast<std::size_t>(u)].bits);
  for (KeptValues& kept : cache.kept) {
    if (!kept.used || kept.key != cache.current || first + n > kept.rows) continue;
    std::memcpy(column(sp, c.out), kept.values.data() + first, static_cast<std::size_t>(n) * sizeof(double));
    kept.lastHit = ++sp.clock;
    return true;
  }
  return false;
}

// Keeps the values the step has just computed (take_kept_values found them
// not kept): after those of the same key when they end at `first`, or from
// the first observation on in place of other values.  The kept values of
// all steps together take at most the memory of the table itself, so a
// step has its second pair of values only while there is room: new values
// go where none are yet if room allows, otherwise in place of those of the
// pair used less recently.
void keep_values(StraightProgram& sp, const ColumnStep& c, std::int32_t first, int n) {
  StepCache& cache = sp.caches[static_cast<std::size_t>(c.cache)];
  KeptValues* into = nullptr;
  for (KeptValues& kept : cache.kept) {
    if (kept.used && kept.key == cache.current) into = &kept;
  }
  if (into == nullptr) {
    if (first != 0) return;
    const std::size_t count = static_cast<std::size_t>(observationTable.count);
    const auto fits = [&](const KeptValues& kept) {
      return sp.keptDoubles - kept.values.size() + count <= observationTable.values.size();
    };
    for (KeptValues& kept : cache.kept) {
      if (into == nullptr && !kept.used && fits(kept)) into = &kept;
    }
    if (into == nullptr) {
      for (KeptValues& kept : cache.kept) {
        if (kept.used && (into == nullptr || kept.lastHit < into->lastHit)) into = &kept;
      }
    }
    if (into == nullptr) return;
    if (into->values.size() != count) {
      if (!fits(*into)) return;
      // Kept values only spare work: where the memory for them is not
      // there, the steps are run again instead, and the run goes on as a
      // run without them would (the fit's own needs were checked before it
      // began, and these are not among them).
      const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(double);
      if (!memory_suffices(bytes, current_memory_figures())) return;
      try {
        into->values.assign(count, 0.0);
      } catch (const std::bad_alloc&) {
        into->values = std::vector<double>();
        into->used = false;
        sp.keptDoubles = 0;
        for (const StepCache& other : sp.caches) {
          for (const KeptValues& kept : other.kept) sp.keptDoubles += kept.values.size();
        }
        return;
      }
      sp.keptDoubles = sp.keptDoubles - into->values.size() + count;
    }
    into->key = cache.current;
    into->rows = 0;
    into->lastHit = 0;
    into->used = true;
  }
  const std::size_t end = static_cast<std::size_t>(first) + static_cast<std::size_t>(n);
  if (into->rows != first || end > into->values.size()) return;
  std::memcpy(into->values.data() + first, column(sp, c.out), static_cast<std::size_t>(n) * sizeof(double));
  into->rows = first + n;
}

// Runs the steps over the block; false when one would report.  A step
// whose values are kept takes them, and the steps that only such steps
// read are not run: their values would be those that gave the kept ones,
// and they gave them without a report, since each value is a function of
// the same inputs and uniforms.  Every other step runs, also one whose
// value nothing reads (it may report).
bool run_steps(StraightProgram& sp, std::int32_t first, int n) {
  const std::size_t count = sp.steps.size();
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnStep& c = sp.steps[i];
    sp.fromKept[i] = c.cache >= 0 && take_kept_values(sp, c, first, n);
  }
  std::fill(sp.needed.begin(), sp.needed.end(), 0);
  sp.needed[static_cast<std::size_t>(sp.modelColumn)] = 1;
  for (std::size_t i = count; i-- > 0;) {
    const ColumnStep& c = sp.steps[i];
    if (!c.read) sp.needed[static_cast<std::size_t>(c.out)] = 1;
    if (!sp.needed[static_cast<std::size_t>(c.out)] || sp.fromKept[i]) continue;
    const int columns[3] = {c.x, c.y, c.z};
    for (int k = 0; k < operand_count(c.op); ++k) sp.needed[static_cast<std::size_t>(columns[k])] = 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnStep& c = sp.steps[i];
    if (sp.fromKept[i] || !sp.needed[static_cast<std::size_t>(c.out)]) continue;
    if (!run_column_step(sp, c, n)) return false;
    if (c.cache >= 0) keep_values(sp, c, first, n);
  }
  return true;
}

// The state the run of observation first + t leaves: its inputs in the
// symbols, Obs, the values of its steps, the model statement's stores.
void leave_state_of(StraightProgram& sp, std::int32_t first, int t) {
  const std::int32_t observation = first + t;
  load_inputs(observation, nullptr);
  symbolTable.obs->value = static_cast<double>(observation) + 1;
  // A step's own value is scratch that every run writes before it reads
  // it; the steps the block did not run keep theirs.
  for (const ColumnStep& c : sp.steps) {
    if (sp.needed[static_cast<std::size_t>(c.out)]) flatProgram.steps[c.step].value = column(sp, c.out)[t];
  }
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
  if (sp.translation != flatProgram.translation) prepare_straight_program(sp);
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
  if (!run_steps(sp, first, n)) return -1;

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
