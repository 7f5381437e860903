// straight_program.cpp - the preparation of a straight run: the flat
// steps up to the model statement as column steps, each operand resolved to
// a column (an earlier step's, an input's, Obs, or a uniform value), the
// uniforms each step depends on, and which steps keep their values.
#include "exec/straight_program.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "exec/flat_code.h"
#include "lang/symbols.h"

namespace {

// A program with more columns than this runs observation by observation;
// the columns of one this size take two megabytes.
constexpr int MOST_COLUMNS = 1024;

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
      depends_on_operands(c);
      if (c.op == ColumnOp::Exp || c.op == ColumnOp::Pow || c.op == ColumnOp::Mod) {
        c.cache = static_cast<int>(sp_.caches.size());
        sp_.caches.emplace_back();
        sp_.caches.back().uniforms = depends_[static_cast<std::size_t>(c.out)];
      }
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
      add_uniform(nullptr, c.y, 1 / *divisor);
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

  int new_column() {
    depends_.emplace_back();
    return sp_.columnCount++;
  }

  // The uniforms a step's column depends on: those of its operands.
  void depends_on_operands(const ColumnStep& c) {
    const int operands = operand_count(c.op);
    const int columns[3] = {c.x, c.y, c.z};
    std::vector<int> all;
    for (int k = 0; k < operands; ++k) {
      const std::vector<int>& some = depends_[static_cast<std::size_t>(columns[k])];
      all.insert(all.end(), some.begin(), some.end());
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    depends_[static_cast<std::size_t>(c.out)] = all;
  }

  void add_uniform(const double* source, int column, double held) {
    depends_[static_cast<std::size_t>(column)] = {static_cast<int>(sp_.uniforms.size())};
    sp_.uniforms.push_back({source, column, held});
  }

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
    add_uniform(place, column, 0);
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

  // Marks the steps whose columns something reads.
  void mark_read() {
    std::vector<int> stepOfColumn(static_cast<std::size_t>(sp_.columnCount), -1);
    for (std::size_t i = 0; i < sp_.steps.size(); ++i) {
      stepOfColumn[static_cast<std::size_t>(sp_.steps[i].out)] = static_cast<int>(i);
    }
    const auto reads = [&](int column) {
      const int step = stepOfColumn[static_cast<std::size_t>(column)];
      if (step >= 0) sp_.steps[static_cast<std::size_t>(step)].read = true;
    };
    for (const ColumnStep& c : sp_.steps) {
      const int columns[3] = {c.x, c.y, c.z};
      for (int k = 0; k < operand_count(c.op); ++k) reads(columns[k]);
    }
    reads(sp_.modelColumn);
  }

  void finish() {
    mark_read();
    sp_.fromKept.assign(sp_.steps.size(), 0);
    sp_.needed.assign(static_cast<std::size_t>(sp_.columnCount), 0);
    if (sp_.columnCount > MOST_COLUMNS) return;
    sp_.columns.assign(static_cast<std::size_t>(sp_.columnCount) * STRAIGHT_BLOCK, 0.0);
    sp_.straight = true;
  }

  StraightProgram& sp_;
  std::unordered_map<const double*, int> stepColumns_;
  std::unordered_map<const double*, int> uniforms_;
  std::unordered_set<const double*> constants_;
  std::vector<std::vector<int>> depends_;  // by column: the uniforms its values depend on
};

}  // namespace

void prepare_straight_program(StraightProgram& program) { Preparer(program).prepare(); }
