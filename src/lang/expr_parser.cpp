// expr_parser.cpp - the expression parser: recursive descent over a ladder
// of precedence levels, one function per level, building ExprNode trees.
//
// Tokens become nodes first (lang/node_source), with one node of lookahead.
// Every level returns null at once after the first error of a parse, having
// released what it built, so a failed parse leaves nothing behind.
#include "lang/expr_parser.h"

#include <algorithm>
#include <cctype>

#include "functions/builtin_table.h"
#include "lang/fold_constants.h"
#include "lang/node_source.h"
#include "lang/source_reader.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "base/messages.h"

namespace {

// Turns the token stream into one folded tree per call of parse_expression. Control runs down from
// comma and assignment through conditional, binary, power and increment to unary and primary; a
// level that reads a node it has no use for saves it, and the level above reads it again.
// Parentheses, subscripts and call arguments enter the ladder again near its top. The levels share
// one parser state, and its error flag is tested after a lower level returns, because the result
// may then be null.
struct ParserState {
  bool error = false;             // a node_error happened in this parse
  int nesting = 0;                // open parentheses, unary operators and calls
  int rightDepth = 0;             // open right operands of right-associative levels
  // Outlives a single expression: parse_expression leaves it alone and reset_parser clears it, so
  // two expressions on one line share one note.
  std::int32_t notedLine = NO_LINE;  // the line of the last note on a negated base
};

ParserState parser;

ExprNode* parse_comma();
ExprNode* parse_assignment();
ExprNode* parse_conditional();
ExprNode* parse_unary();
ExprNode* parse_primary();
ExprNode* parse_primary_from(ExprNode* node);

// Releases the node and reports failure of the parse to the caller.
ExprNode* fail(ExprNode* a, ExprNode* b = nullptr, ExprNode* c = nullptr) {
  // Null is a normal argument here, since a lower level that failed has released its own nodes and
  // returned null.
  free_tree(a);
  free_tree(b);
  free_tree(c);
  return nullptr;
}

int height_of(const ExprNode* node) { return node == nullptr ? 0 : node->height; }

// Sets the node's height from its children; refuses trees too tall to walk safely.
bool set_height(ExprNode* node) {
  // One more than the tallest child: over heights 3 and 5 the node gets 6. The condition and the
  // call arguments count too, because walks of the tree descend into them.
  int h = std::max({height_of(node->left), height_of(node->right), height_of(node->condition)});
  for (const ExprNode* arg = node->firstArg; arg != nullptr; arg = arg->nextArg) h = std::max(h, height_of(arg));
  // Left-associative chains grow in a loop and pass neither of the guards below, so this check is
  // what stops a+b+c+... at 4096 levels. It also keeps the height within its 16 bits.
  if (h + 1 > MAX_TREE_HEIGHT) {
    node_error(node, "Expression is nested too deeply");
    return false;
  }
  node->height = static_cast<std::uint16_t>(h + 1);
  return true;
}

// Guards the recursion of parentheses, unary operators and calls.
bool enter_nesting(const ExprNode* at) {
  // A refused entry stays counted, since the failing paths do not take it back; parse_expression
  // sets the count to 0 for the next parse. With a limit of 256 the 257th open level is refused.
  if (++parser.nesting > MAX_EXPRESSION_NESTING) {
    node_error(at, "Expression is nested too deeply");
    return false;
  }
  return true;
}

// Guards the recursion of right-associative chains (a^b^c..., x = y = ...).
bool enter_right(const ExprNode* at) {
  if (++parser.rightDepth > MAX_TREE_HEIGHT) {
    node_error(at, "Expression is nested too deeply");
    return false;
  }
  return true;
}

bool is_target(const ExprNode* node) { return node->kind == NK_VAR || node->kind == NK_ELEMENT; }

// Only reports. The node stays with the caller, who must test parser.error afterwards and release
// the tree.
void check_target_kind(const ExprNode* target) {
  if (target->symbol == nullptr) return;
  if (target->symbol->kind == SK_INPUT) node_error(target, "Input variables may not be assigned values");
  if (target->symbol->kind == SK_PARAMETER) node_error(target, "Parameters may not be assigned values");
}

bool is_assignment(ExprKind kind) {
  return kind == NK_ASSIGN || kind == NK_ADD_ASSIGN || kind == NK_SUB_ASSIGN || kind == NK_MUL_ASSIGN ||
         kind == NK_DIV_ASSIGN;
}

// The right side recurses, so 1,2,3 becomes 1,(2,3), with a comma as right child of the first
// comma. resolve_name counts subscripts by this shape.
ExprNode* parse_comma() {
  ExprNode* left = parse_assignment();
  if (parser.error) return fail(left);
  ExprNode* op = read_node();
  if (op->kind != NK_COMMA) {
    save_node(op);
    return left;
  }
  if (!enter_right(op)) return fail(left, op);
  ExprNode* right = parse_comma();
  parser.rightDepth--;
  if (parser.error) return fail(left, op, right);
  // An end node means that nothing followed the operator. It is a real node and not null, so it
  // has to be caught by its kind and released with the rest.
  if (right->kind == NK_END) {
    node_error(right, "Syntax error");
    return fail(left, op, right);
  }
  op->left = left;
  op->right = right;
  if (!set_height(op)) return fail(op);
  return op;
}

ExprNode* parse_assignment() {
  ExprNode* left = parse_conditional();
  if (parser.error) return fail(left);
  // After something like a+b an = is not read here at all; it is left for the caller to meet.
  if (!is_target(left)) return left;
  ExprNode* op = read_node();
  if (!is_assignment(op->kind)) {
    save_node(op);
    return left;
  }
  if (!enter_right(op)) return fail(left, op);
  // The same level parses the right side, so x = y = 2 becomes x = (y = 2).
  ExprNode* right = parse_assignment();
  parser.rightDepth--;
  if (parser.error) return fail(left, op, right);
  if (right->kind == NK_END) {
    node_error(right, "Invalid syntax");
    return fail(left, op, right);
  }
  check_target_kind(left);
  left->flags |= NF_LVALUE;
  op->left = left;
  op->right = right;
  // The verdict of check_target_kind is read here, when op owns both sides and one release is
  // enough.
  if (parser.error || !set_height(op)) return fail(op);
  return op;
}

// Branches are conditionals themselves, so a ? b : c ? d : e nests to the right, and a bare
// assignment does not fit into a branch.
ExprNode* parse_conditional_branch() {
  ExprNode* branch = parse_conditional();
  if (parser.error) return fail(branch);
  if (branch->kind == NK_END) {
    node_error(branch, "Syntax error");
    return fail(branch);
  }
  return branch;
}

ExprNode* parse_binary(int level);

ExprNode* parse_conditional() {
  ExprNode* condition = parse_binary(0);
  if (parser.error) return fail(condition);
  ExprNode* op = read_node();
  if (op->kind != NK_COND) {
    save_node(op);
    return condition;
  }
  if (!enter_right(op)) return fail(condition, op);
  ExprNode* then = parse_conditional_branch();
  // The failed branch came back null, so only the condition and the operator are left to release.
  if (parser.error) {
    parser.rightDepth--;
    return fail(condition, op);
  }
  ExprNode* colon = read_node();
  if (colon->kind != NK_COLON) {
    node_error(colon, "Syntax error");
    parser.rightDepth--;
    fail(condition, op, then);
    return fail(colon);
  }
  free_tree(colon);
  ExprNode* otherwise = parse_conditional_branch();
  parser.rightDepth--;
  if (parser.error) return fail(condition, op, then);
  // left holds the value for a nonzero condition and right the one for zero, as the folder reads
  // them.
  op->condition = condition;
  op->left = then;
  op->right = otherwise;
  if (!set_height(op)) return fail(op);
  return op;
}

// The left-associative levels, loosest first: or, and, equality, relational,
// additive, multiplicative; the level after the last one is the power level.
constexpr int BINARY_LEVELS = 6;

// The default case stands for level 5, the last one; a new level needs a case here as well as a
// larger BINARY_LEVELS.
bool binary_operator_at(int level, ExprKind kind) {
  switch (level) {
    case 0: return kind == NK_OR;
    case 1: return kind == NK_AND;
    case 2: return kind == NK_EQ || kind == NK_NE;
    case 3: return kind == NK_LT || kind == NK_LE || kind == NK_GT || kind == NK_GE;
    case 4: return kind == NK_ADD || kind == NK_SUB;
    default: return kind == NK_MUL || kind == NK_DIV || kind == NK_MOD;
  }
}

ExprNode* parse_power();

// At level 4 the operands come from level 5, so in a + b * c the right operand of + is the whole b
// * c. Level 5 takes its operands from parse_power.
ExprNode* parse_operand(int level) { return level + 1 < BINARY_LEVELS ? parse_binary(level + 1) : parse_power(); }

ExprNode* parse_binary(int level) {
  ExprNode* left = parse_operand(level);
  if (parser.error) return fail(left);
  // Each round makes the tree so far the left child of the next operator: a - b - c becomes (a -
  // b) - c.
  for (;;) {
    ExprNode* op = read_node();
    if (!binary_operator_at(level, op->kind)) {
      save_node(op);
      return left;
    }
    ExprNode* right = parse_operand(level);
    if (parser.error) return fail(left, op, right);
    if (right->kind == NK_END) {
      node_error(right, "Syntax error");
      return fail(left, op, right);
    }
    op->left = left;
    op->right = right;
    if (!set_height(op)) return fail(op);
    left = op;
  }
}

ExprNode* parse_increment();

// Unary minus binds tighter than power in this language, so -x^2 is the
// square of -x; whoever reads it by the rule of algebra expects the
// opposite, so such a base gets a note, once on its line.  The note is no
// error, and the expression keeps the meaning the language gives it.
void note_negated_base(const ExprNode* base) {
  std::int32_t line = line_number(base->line);
  if (line == parser.notedLine && line != NO_LINE) return;
  parser.notedLine = line;
  std::string report = "--> Note: -x^2 is (-x)^2 here; write -(x^2) for the negative of the square\n";
  if (line != NO_LINE) report += format_text("--> Note refers to line %d\n", line);
  write_report(report);
}

// Recursion on the right makes 2^3^2 mean 2^(3^2) = 2^9 = 512. The minus of -x^2 is taken further
// down, so the negation is already built when ^ is read.
ExprNode* parse_power() {
  ExprNode* left = parse_increment();
  if (parser.error) return fail(left);
  ExprNode* op = read_node();
  if (op->kind != NK_POW) {
    save_node(op);
    return left;
  }
  if (left->kind == NK_NEG) note_negated_base(left);
  if (!enter_right(op)) return fail(left, op);
  ExprNode* right = parse_power();
  parser.rightDepth--;
  if (parser.error) return fail(left, op, right);
  if (right->kind == NK_END) {
    node_error(right, "Syntax error");
    return fail(left, op, right);
  }
  op->left = left;
  op->right = right;
  if (!set_height(op)) return fail(op);
  return op;
}

const char* increment_message(ExprKind kind) {
  return kind == NK_PRE_INC || kind == NK_POST_INC ? "Invalid use of ++ operator" : "Invalid use of -- operator";
}

// Makes `op` the ++ or -- of `operand`, or reports why it cannot be.
ExprNode* apply_increment(ExprNode* op, ExprNode* operand) {
  // In -x++ the minus is taken first, so the operand is the negation and not x, and it is refused
  // here.
  if (!is_target(operand)) {
    node_error(op, increment_message(op->kind));
    return fail(op, operand);
  }
  check_target_kind(operand);
  operand->flags |= NF_LVALUE;
  op->left = operand;
  if (parser.error || !set_height(op)) return fail(op);
  return op;
}

ExprNode* parse_increment() {
  ExprNode* op = read_node();
  // After a prefix operator only a name or variable is resolved further; another kind of node goes
  // on as it is, and apply_increment refuses it.
  if (op->kind == NK_PRE_INC || op->kind == NK_PRE_DEC) {
    ExprNode* operand = read_node();
    if (operand->kind == NK_NAME || operand->kind == NK_VAR) operand = parse_primary_from(operand);
    if (parser.error) return fail(op, operand);
    return apply_increment(op, operand);
  }
  save_node(op);
  ExprNode* operand = parse_unary();
  if (parser.error) return fail(operand);
  ExprNode* after = read_node();
  if (after->kind == NK_PRE_INC || after->kind == NK_PRE_DEC) {
    // The operators arrive with the prefix kind; standing after an operand makes them postfix.
    after->kind = after->kind == NK_PRE_INC ? NK_POST_INC : NK_POST_DEC;
    return apply_increment(after, operand);
  }
  save_node(after);
  return operand;
}

bool is_unary_operator(ExprKind kind) { return kind == NK_ADD || kind == NK_SUB || kind == NK_NOT; }

ExprNode* parse_unary() {
  ExprNode* op = read_node();
  if (!is_unary_operator(op->kind)) {
    save_node(op);
    return parse_primary();
  }
  // A unary operator applies to one primary; a second one directly after it
  // would leave an operator without operands in the tree.
  ExprNode* next = read_node();
  if (is_unary_operator(next->kind)) {
    node_error(next, "Syntax error");
    return fail(op, next);
  }
  save_node(next);
  // The operand may be a parenthesis with another unary operator inside, so -(-(-x)) comes through
  // here three times.
  if (!enter_nesting(op)) return fail(op);
  ExprNode* operand = parse_primary();
  parser.nesting--;
  if (parser.error) return fail(op, operand);
  if (op->kind == NK_ADD) {
    free_tree(op);
    return operand;
  }
  // The operand goes into right and left stays empty, which is where the folder looks for it.
  if (op->kind == NK_SUB) op->kind = NK_NEG;
  op->right = operand;
  if (!set_height(op)) return fail(op);
  return op;
}

// Starts after the opening parenthesis was read and turns the name node itself into the call.
ExprNode* parse_call(ExprNode* call) {
  std::string upper = call->name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const BuiltinFunction* function = find_builtin(upper);
  if (function == nullptr) {
    node_error(call, format_text("Unrecognized function name: %s", upper.c_str()));
    return fail(call);
  }
  call->kind = NK_CALL;
  call->symbol = nullptr;
  call->function = function->code;
  call->flags = static_cast<std::uint8_t>((function->varying ? NF_VARYING : 0) | (function->strings ? NF_STRINGS : 0));
  if (!enter_nesting(call)) return fail(call);
  // tail is the link that the next argument goes into, so the list keeps the source order without
  // being walked.
  ExprNode** tail = &call->firstArg;
  int count = 0;
  for (;;) {
    ExprNode* next = read_node();
    if (next->kind == NK_RPAREN) {
      free_tree(next);
      break;
    }
    if (next->kind == NK_COMMA) {
      free_tree(next);
      continue;
    }
    if (next->kind == NK_END) {
      node_error(next, "Missing right parenthesis");
      parser.nesting--;
      return fail(call, next);
    }
    save_node(next);
    // Arguments start below the comma level, so a comma ends an argument and is not taken as an
    // operator.
    ExprNode* arg = parse_assignment();
    if (parser.error) {
      parser.nesting--;
      return fail(call, arg);
    }
    if (arg->kind == NK_STRING && !function->strings) {
      node_error(arg, "Invalid argument to function");
      parser.nesting--;
      // The argument is not in the list yet and must be released beside the call.
      return fail(call, arg);
    }
    *tail = arg;
    tail = &arg->nextArg;
    count++;
  }
  parser.nesting--;
  if (function->arity != ANY_ARITY && count != function->arity) {
    node_error(call, "Incorrect number of arguments for function");
    return fail(call);
  }
  if (!set_height(call)) return fail(call);
  return call;
}

const char* array_name(const ExprNode* node) { return node->symbol->name.c_str(); }

// A name or variable node not followed by "(": a variable, or an array element.
ExprNode* resolve_name(ExprNode* node) {
  if (is_pi(node->name)) {
    node->kind = NK_CONST;
    node->number = PI_VALUE;
    node->symbol = nullptr;
    return node;
  }
  // A node that arrives as NK_VAR must already have its symbol, because the lines below use it
  // without a test.
  if (node->kind == NK_NAME) {
    node->symbol = need_symbol(node->name);
    node->kind = NK_VAR;
    mark_use(node->symbol);
  }
  ExprNode* next = read_node();
  if (next->kind != NK_LBRACKET) {
    save_node(next);
    if (node->symbol->dims > 0) node_error(node, format_text("Array variable does not have a subscript: %s", array_name(node)));
    return node;
  }
  free_tree(next);
  node->kind = NK_ELEMENT;
  if (!enter_nesting(node)) return fail(node);
  ExprNode* subscript = parse_comma();
  parser.nesting--;
  if (parser.error) return fail(node, subscript);
  // Attached before the bracket is checked, so that releasing the node releases the subscript too.
  node->right = subscript;
  ExprNode* close = read_node();
  if (close->kind != NK_RBRACKET) {
    node_error(close, "Missing right bracket for subscript");
    save_node(close);
    return fail(node);
  }
  free_tree(close);
  // x[1] has no comma at its root, x[1,2] has one, and x[1,2,3] has a second as right child of the
  // first; more subscripts look like three.
  bool two = subscript->kind == NK_COMMA;
  bool three = two && subscript->right != nullptr && subscript->right->kind == NK_COMMA;
  const Symbol* symbol = node->symbol;
  if (symbol->dims == 0) {
    node_error(node, format_text("Variable is not an array: %s", array_name(node)));
  } else if (symbol->dims == 1 && two) {
    node_error(node, format_text("Array variable should have only single subscript: %s", array_name(node)));
  } else if (symbol->dims == 2 && (!two || three)) {
    node_error(node, format_text("Array variable should have two subscripts: %s", array_name(node)));
  }
  if (parser.error || !set_height(node)) return fail(node);
  return node;
}

ExprNode* parse_primary_from(ExprNode* node) {
  switch (node->kind) {
    case NK_NAME:
    case NK_VAR: {
      ExprNode* next = read_node();
      if (next->kind == NK_LPAREN) {
        free_tree(next);
        return parse_call(node);
      }
      save_node(next);
      return resolve_name(node);
    }
    case NK_LPAREN: {
      if (!enter_nesting(node)) return fail(node);
      ExprNode* inside = parse_assignment();
      parser.nesting--;
      if (parser.error) return fail(node, inside);
      ExprNode* close = read_node();
      if (close->kind != NK_RPAREN) {
        node_error(close, "Missing right parenthesis");
        return fail(node, inside, close);
      }
      free_tree(node);
      free_tree(close);
      return inside;
    }
    // This ) closes something opened further up, so its token goes back for that level and the
    // node stands for the end of the operand. In (a + ) the + then finds an end node on its right
    // and reports it.
    case NK_RPAREN:
      node->kind = NK_END;
      push_back_token(std::move(node->token));
      return node;
    default:
      return node;
  }
}

ExprNode* parse_primary() { return parse_primary_from(read_node()); }

}  // namespace

void reset_parser() {
  reset_node_source();
  parser = ParserState{};
}

void node_error(const ExprNode* node, const std::string& text) {
  compile_error(node != nullptr ? line_number(node->line) : NO_LINE, text);
  parser.error = true;
}

ExprNode* parse_expression(bool commaAllowed, bool inModel) {
  parser.error = false;
  // Cleared again right after the parse and before the error test, so a failed parse cannot leave
  // it set.
  nodeSource.inModel = inModel;
  parser.nesting = 0;
  parser.rightDepth = 0;
  ExprNode* tree = commaAllowed ? parse_comma() : parse_assignment();
  nodeSource.inModel = false;
  return_lookahead();
  if (parser.error) {
    free_tree(tree);
    return nullptr;
  }
  tree = fold_constants(tree, node_error);
  if (tree->kind == NK_NAME) {
    node_error(tree, "Invalid expression");
    free_tree(tree);
    return nullptr;
  }
  return tree;
}

// Relies on the folding in parse_expression: 2*3 arrives as one number node holding 6. A failed
// parse was already reported and gives 0 without a second message; 0 is also a valid constant, so
// the value alone does not show failure.
double parse_constant() {
  ExprNode* tree = parse_expression(false, false);
  if (tree == nullptr) return 0;
  double value = 0;
  if (tree->kind == NK_CONST) {
    value = tree->number;
  } else {
    compile_error(line_number(current_line()), "Only a constant expression may be specified.");
  }
  free_tree(tree);
  return value;
}
