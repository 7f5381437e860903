// settings.cpp - the setting statements.
//
// Each setting statement reads its own tokens after the keyword and writes
// one or more fields of runSettings; none of them produces statement code.
#include "lang/settings.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "lang/expr_parser.h"
#include "lang/source_reader.h"
#include "lang/compiler_state.h"
#include "lang/symbols.h"
#include "base/messages.h"
#include "base/run_state.h"

namespace {

// Stores the operands of the setting statements in runSettings, with NOECHO alone writing runState
// instead. The usual path is to skip an optional "=", read a value token, check it, store it and
// let expect_semicolon close the statement. A token of the wrong kind goes through refuse, which
// also skips the statement, so the routine must return at once without asking for the ";". A value
// that is merely out of range is reported and parsing goes on. SWEEP is the one statement whose
// check also depends on earlier statements of its kind.
constexpr double MAX_SWEEP_POINTS = 1000000;

// Folds only a to z, so the result does not depend on the locale. The loop stops at the shorter
// text, and the final test needs both texts used up: "DEG" does not match "DEGREES".
bool same_word(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Reports at the offending token and skips the rest of the statement.  The
// token goes back first so that a ";" in its place still ends this statement
// rather than the next one.
void refuse(TokenPtr token, const std::string& message) {
  // The report must come first, because the move leaves the token pointer null.
  token_error(token.get(), message);
  push_back_token(std::move(token));
  skip_statement();
}

void skip_optional(TokenKind kind) {
  TokenPtr token = next_token();
  if (token->kind != kind) push_back_token(std::move(token));
}

// The value of a number token; any other token is refused with the message.
TokenPtr read_number(const char* missingMessage) {
  TokenPtr token = next_token();
  if (token->kind == TK_NUMBER) return token;
  refuse(std::move(token), missingMessage);
  // Null tells the caller that the statement is already reported and skipped, so it must return
  // without calling expect_semicolon.
  return nullptr;
}

// The line number of the next token, which stays unread.
std::int32_t peek_line_number() {
  TokenPtr token = next_token();
  std::int32_t line = line_number(token->line);
  push_back_token(std::move(token));
  return line;
}

// Grid positions of all earlier SWEEP statements together.
double sweep_points_so_far() {
  // Starting at 1 makes an empty list count as a single run. An entry with n steps has n + 1
  // positions, so entries of 9 and 4 steps give 10 * 5 = 50. The product is kept in a double so
  // that it cannot overflow an integer.
  double points = 1;
  for (const SweepEntry& entry : runSettings.sweep) points *= static_cast<double>(entry.steps) + 1;
  return points;
}

}  // namespace

void compile_angletype(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr name = next_token();
  if (name->kind != TK_IDENTIFIER) return refuse(std::move(name), "Syntax error");
  if (same_word(name->text, "DEGREES")) {
    runSettings.angleDegrees = true;
  } else if (same_word(name->text, "RADIANS")) {
    runSettings.angleDegrees = false;
  } else {
    // The earlier setting stays in force, and the name counts as read, so the ";" check below
    // still works.
    token_error(name.get(), "Angle type must be DEGREES or RADIANS");
  }
  expect_semicolon(keyword.get());
}

void compile_derivatives(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr name = next_token();
  if (name->kind != TK_IDENTIFIER) return refuse(std::move(name), "Syntax error");
  if (same_word(name->text, "EXACT")) {
    runSettings.exactDerivatives = true;
  } else if (same_word(name->text, "NUMERIC")) {
    runSettings.exactDerivatives = false;
  } else {
    token_error(name.get(), "Derivatives must be EXACT or NUMERIC");
  }
  expect_semicolon(keyword.get());
}

void compile_confidence(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr token = next_token();
  // Stored before the value is looked at, so that a bare CONFIDENCE and a value out of range both
  // leave 0.90. CONFIDENCE 95 then replaces it with 0.95.
  runSettings.confidenceLevel = 0.90;
  if (token->kind == TK_NUMBER) {
    double v = token->value;
    if (v >= 50 && v <= 99.999) {
      runSettings.confidenceLevel = v / 100;
    } else {
      token_error(token.get(), "Value must be in the range 50 to 99.999");
    }
  } else {
    // Without a number this is normally the ";", which expect_semicolon has yet to read.
    push_back_token(std::move(token));
  }
  expect_semicolon(keyword.get());
}

void compile_constrain(TokenPtr keyword) {
  // Counted before any check, so a refused statement counts as well. The count stops at 32767
  // rather than overflow.
  if (runSettings.constraintCount < INT16_MAX) runSettings.constraintCount++;
  TokenPtr name = next_token();
  if (name->kind != TK_IDENTIFIER) {
    return refuse(std::move(name), "Syntax error: parameter name expected");
  }
  Symbol* symbol = need_symbol(name->text);
  if (symbol->kind != SK_PARAMETER) token_error(name.get(), "Constraints can only apply to parameters");
  skip_optional(TK_ASSIGN);
  double low = parse_constant();
  // Taken between the two values, so that a range error names the line where the text after the
  // lower bound begins.
  std::int32_t afterLow = peek_line_number();
  skip_optional(TK_COMMA);
  double high = parse_constant();
  symbol->lower = low;
  symbol->upper = high;
  // Written as a negation so that a NaN bound is reported too. Equal bounds pass.
  if (!(high >= low)) compile_error(afterLow, "Invalid range of values");
  expect_semicolon(keyword.get());
}

void compile_correlate(TokenPtr keyword) {
  std::vector<Symbol*>& list = runSettings.correlateList;
  TokenPtr token = next_token();
  // A bare CORRELATE replaces the list by the inputs of the symbol table, while named variables
  // are added to what is there. The ";" is already read, hence the direct return.
  if (token->kind == TK_SEMICOLON) {
    list.assign(symbolTable.inputs, symbolTable.inputs + symbolTable.inputCount);
    return;
  }
  push_back_token(std::move(token));
  bool tooMany = false;
  for (;;) {
    TokenPtr name = next_token();
    if (name->kind != TK_IDENTIFIER) {
      push_back_token(std::move(name));
      break;
    }
    Symbol* symbol = need_symbol(name->text);
    if (list.size() < static_cast<std::size_t>(MAX_CORRELATE)) {
      list.push_back(symbol);
    } else if (!tooMany) {
      // Reported once per statement; the names after it are read and dropped.
      token_error(name.get(), "Too many variables specified");
      tooMany = true;
    }
    skip_optional(TK_COMMA);
  }
  expect_semicolon(keyword.get());
  // Tests the whole list, not this statement's names: one name here passes if an earlier CORRELATE
  // gave another.
  if (list.size() < 2) {
    token_error(keyword.get(), "There must be at least 2 variables for correlation matrix");
  }
}

void compile_covariance(TokenPtr keyword) {
  runSettings.covarianceRequest = -3;
  runSettings.printCovariance = true;
  expect_semicolon(keyword.get());
}

void compile_dataskip(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr number = read_number("Syntax error: numeric value missing");
  if (number == nullptr) return;
  double v = number->value;
  if (!(v < 32768)) {
    // Left at the default so that the data are still read and checked.
    token_error(number.get(), "DATASKIP value must be at most 32767");
    runSettings.dataSkip = 0;
  } else if (!(v > -1)) {
    // Values of -1 and below become 0 without a message.
    runSettings.dataSkip = 0;
  } else {
    // The tests above leave only values between -1 and 32768, so the conversion fits the field.
    // The fraction is dropped: 12.7 gives 12 and -0.5 gives 0.
    runSettings.dataSkip = static_cast<std::int16_t>(v);
  }
  expect_semicolon(keyword.get());
}

void compile_iterations(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr number = read_number("Syntax error: numeric value missing");
  if (number == nullptr) return;
  double v = number->value;
  if (v < 2) {
    token_error(number.get(), "The number of iterations must be at least 2");
    // After the report the nearest limit is stored, so the field holds a value within the limits
    // in every branch.
    runSettings.maxIterations = 2;
  } else if (!(v < 32768)) {
    // ITERATIONS keeps its bound of 32767 although the engine counts further.
    token_error(number.get(), "The number of iterations must be at most 32767");
    runSettings.maxIterations = 32767;
  } else {
    runSettings.maxIterations = static_cast<std::int32_t>(v);
  }
  expect_semicolon(keyword.get());
}

void compile_noecho(TokenPtr keyword) {
  // The reader passes a line to echo_line as it takes it in, so this can affect only lines read
  // after the current one.
  runState.screenEcho = false;
  expect_semicolon(keyword.get());
}

void compile_presolution(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr number = read_number("Syntax numeric value missing");
  if (number == nullptr) return;
  double v = number->value;
  if (v == 150) {
    // The two accepted values are stored as codes, 1 for 150 and 2 for 300.
    runSettings.printResolution = 1;
  } else if (v == 300) {
    runSettings.printResolution = 2;
  } else {
    token_error(number.get(), "The resolution value must be 150 or 300.");
    // A value that does not fit the field is not truncated into it.
    if (v > -32769 && v < 32768) runSettings.printResolution = static_cast<std::int16_t>(v);
  }
  expect_semicolon(keyword.get());
}

void compile_sweep(TokenPtr keyword) {
  // With a full list the statement is still read to its end and its range checked, but no entry is
  // added.
  bool full = runSettings.sweep.size() >= static_cast<std::size_t>(MAX_SWEEPS);
  if (full) token_error(keyword.get(), "Too many SWEEP statements");
  TokenPtr name = next_token();
  if (name->kind != TK_IDENTIFIER) {
    return refuse(std::move(name), "Syntax error: parameter name expected");
  }
  Symbol* symbol = need_symbol(name->text);
  if (symbol->kind != SK_PARAMETER) token_error(name.get(), "Sweep can only apply to parameters");
  skip_optional(TK_ASSIGN);
  double start = parse_constant();
  skip_optional(TK_COMMA);
  double end = parse_constant();
  skip_optional(TK_COMMA);
  std::int32_t stepLine = peek_line_number();
  double step = parse_constant();

  // A step of 0 or one pointing away from the end never reaches it, and
  // the grid must stay small enough to count in 32 bits and to be run.
  bool valid = step != 0 && std::isfinite(start) && std::isfinite(end) && std::isfinite(step) &&
               !((end - start) * step < 0);
  double last = 0;
  if (valid) {
    // This is (end - start) / step plus 0.0001, which makes up for rounding just below a whole
    // number. From 0 to 1 by 0.1 it gives about 10.0001, cut to 10 steps and so 11 positions. It
    // works alike for a negative step with the end below the start.
    last = (step * 0.0001 - start + end) / step;
    // Limits this sweep alone and then its product with the earlier ones: 1000 earlier positions
    // times 1001 here is refused. Extreme ends that overflow to infinity fail here as well.
    valid = last >= 0 && last + 1 <= MAX_SWEEP_POINTS &&
            sweep_points_so_far() * (std::trunc(last) + 1) <= MAX_SWEEP_POINTS;
  }
  if (!valid) {
    compile_error(stepLine, "Invalid range of values");
  } else if (!full) {
    SweepEntry entry;
    entry.parameter = symbol;
    entry.start = start;
    entry.end = end;
    entry.step = step;
    // Valid only because the checks above keep the value from 0 to 999999.
    entry.steps = static_cast<std::int32_t>(last);
    runSettings.sweep.push_back(entry);
  }
  expect_semicolon(keyword.get());
}

void compile_title(TokenPtr) {
  TokenPtr text = next_token();
  if (text->kind != TK_STRING) {
    return refuse(std::move(text), "Syntax error.  Title string must be in quotes.");
  }
  // A longer title is cut without a message.
  runSettings.title = text->text.substr(0, MAX_TITLE_LENGTH);
  expect_semicolon(text.get());
}

void compile_tolerance(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr number = read_number("Syntax error: numeric value missing");
  if (number == nullptr) return;
  double v = number->value;
  // Both limits are accepted. Any other value, NaN included, is reported and replaced by 1e-10.
  if (v >= 1e-15 && v <= 0.1) {
    runSettings.tolerance = v;
  } else {
    token_error(number.get(), "TOLERANCE value must be in the range 1E-15 to 1E-1.\n");
    runSettings.tolerance = 1e-10;
  }
  expect_semicolon(keyword.get());
}

void compile_width(TokenPtr keyword) {
  skip_optional(TK_ASSIGN);
  TokenPtr number = read_number("Syntax numeric value missing");
  if (number == nullptr) return;
  runSettings.width = number->value;
  expect_semicolon(keyword.get());
}
