// plot_statements.cpp - the PLOT, RPLOT, NPLOT and SPLOT statements and
// the completion of their requests after compiling.
#include "lang/plot_statements.h"

#include <memory>
#include <string>
#include <utility>

#include "base/messages.h"
#include "base/run_settings.h"
#include "lang/source_reader.h"
#include "lang/compiler_state.h"
#include "lang/symbols.h"
#include "platform/number_format.h"

namespace {

// The plain option words (RESIDUAL, BAND) are names, not keywords, so that
// a model may still use them as variables.
bool is_option_word(const std::string& word, const char* target) {
  // Only the word is folded to upper case, so the target must be written in capitals: "band"
  // matches "BAND". The length test keeps "BANDS" from matching and the index within both strings.
  const std::string upper(target);
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

bool is_residual_word(const std::string& word) { return is_option_word(word, "RESIDUAL"); }

// Reports at the offending token, drops it and skips the rest of the
// statement.  A ";" or the end of the file goes back instead, since it is
// itself the rest of the statement.
void refuse(TokenPtr token, const std::string& message) {
  token_error(token.get(), message);
  if (token->kind == TK_SEMICOLON || token->kind == TK_END_OF_FILE) push_back_token(std::move(token));
  skip_statement();
}

// TITLE, XLABEL, YLABEL: "=" and a string, cut to the field; false after a skip.
bool read_text_option(const char* option, const char* quoteMessage, std::size_t field,
                      std::string& text) {
  TokenPtr equal = next_token();
  if (equal->kind != TK_ASSIGN) {
    refuse(std::move(equal), format_text("Missing equal sign after %s", option));
    return false;
  }
  TokenPtr string = next_token();
  if (string->kind != TK_STRING) {
    refuse(std::move(string), quoteMessage);
    return false;
  }
  // A string shorter than the field is kept whole. An empty one leaves the field empty, which
  // complete_plot_requests treats as if the option had not been given.
  text = string->text.substr(0, field);
  return true;
}

// XVAR, YVAR, XVAR2, YVAR2: an optional "=" and a name; false after a skip.
bool read_variable_option(const char* option, Symbol*& variable) {
  TokenPtr name = next_token();
  // The equal sign is optional, so XVAR = T and XVAR T read alike.
  if (name->kind == TK_ASSIGN) name = next_token();
  if (name->kind != TK_IDENTIFIER) {
    refuse(std::move(name), format_text("Syntax error: variable name must follow %s", option));
    return false;
  }
  variable = need_symbol(name->text);
  // The error does not end the statement: the variable stays set and true is returned, so the
  // options after it are still read.
  if (variable->kind == SK_PARAMETER) token_error(name.get(), "A parameter may not be used as a plot variable");
  return true;
}

// A DOMAIN bound; false after a skip.
bool read_bound(double& value) {
  if (read_signed_number(value)) return true;
  skip_statement();
  return false;
}

bool read_domain(const Token* domain, PlotRequest& request) {
  TokenPtr equal = next_token();
  if (equal->kind != TK_ASSIGN) {
    refuse(std::move(equal), "Missing equal sign after DOMAIN");
    return false;
  }
  // The bounds are read into locals so that a failure on either one leaves the request without a
  // domain.
  double low = 0, high = 0;
  if (!read_bound(low)) return false;
  TokenPtr comma = next_token();
  // The comma may be left out: DOMAIN=0,10 and DOMAIN=0 10 both give 0 and 10. Any other token
  // goes back to be read as the start of the upper bound.
  if (comma->kind != TK_COMMA) push_back_token(std::move(comma));
  if (!read_bound(high)) return false;
  request.hasDomain = true;
  request.domainLow = low;
  request.domainHigh = high;
  // Equal bounds are refused too, so DOMAIN=5,5 is an error. It is reported at the DOMAIN keyword,
  // and option reading carries on.
  if (!(high > low)) token_error(domain, "Invalid domain");
  return true;
}

// The option list up to the ";"; false when it ended by skipping the statement.
bool read_options(PlotRequest& request) {
  for (;;) {
    TokenPtr token = next_token();
    if (token->kind == TK_SEMICOLON) {
      // The ";" goes back because compile_plot_statement asks for it through expect_semicolon.
      push_back_token(std::move(token));
      return true;
    }
    // Commas are skipped wherever they stand, so options may be separated by commas, by blanks or
    // by several commas in a row.
    if (token->kind == TK_COMMA) continue;
    if (token->kind == TK_IDENTIFIER && is_residual_word(token->text)) {
      request.showResiduals = true;
      continue;
    }
    if (token->kind == TK_IDENTIFIER && is_option_word(token->text, "BAND")) {
      // Only the wish is noted here. Whether a band can be drawn depends on the final plot kind
      // and Y variable, which complete_plot_requests settles.
      request.bandAsked = true;
      continue;
    }
    bool read = true;
    // Keyword codes start at 1, so 0 sends every other token to the default case.
    switch (token->kind == TK_KEYWORD ? token->keyword : 0) {
      case KW_TITLE:
        read = read_text_option("TITLE", "Syntax error.  Title string must be in quotes.", MAX_PLOT_TITLE,
                                request.title);
        break;
      case KW_XLABEL:
        read = read_text_option("XLABEL", "Syntax error.  Label string must be in quotes.", MAX_PLOT_LABEL,
                                request.xLabel);
        break;
      case KW_YLABEL:
        read = read_text_option("YLABEL", "Syntax error.  Label string must be in quotes.", MAX_PLOT_LABEL,
                                request.yLabel);
        break;
      case KW_XVAR: read = read_variable_option("XVAR", request.xVar); break;
      case KW_YVAR: read = read_variable_option("YVAR", request.yVar); break;
      case KW_XVAR2: read = read_variable_option("XVAR2", request.xVar2); break;
      case KW_YVAR2: read = read_variable_option("YVAR2", request.yVar2); break;
      case KW_DOMAIN: read = read_domain(token.get(), request); break;
      case KW_GRID: request.grid = true; break;
      case KW_NOGRID: request.grid = false; break;
      case KW_ITERATIONS: request.everyIteration = true; break;
      case KW_PRINT: request.print = true; break;
      case KW_NOPAUSE: request.noPause = true; break;
      case KW_NOTITLE: request.noTitle = true; break;
      case KW_VALUES: request.showValues = true; break;
      case KW_NOXLABEL: request.noXLabel = true; break;
      case KW_NOYLABEL: request.noYLabel = true; break;
      case KW_CONNECT: request.connect = true; break;
      case KW_CONNECT2: request.connect2 = true; break;
      case KW_NOMARK: request.noMark = true; break;
      case KW_NOMARK2: request.noMark2 = true; break;
      default:
        token_error(token.get(), format_text("Invalid item in plot option list: %s", token_text(*token).c_str()));
        // The end of the file is kept for the statement compiler.
        if (token->kind == TK_END_OF_FILE) push_back_token(std::move(token));
        // Nothing has been skipped here, so true lets the caller check for the ";" itself: in PLOT
        // 5; the 5 is dropped and the ";" still closes the statement.
        return true;
    }
    // The helper has already skipped the rest of the statement; reading on would take tokens of
    // what follows as options.
    if (!read) return false;
  }
}

}  // namespace

void compile_plot_statement(TokenPtr keyword, PlotKind kind) {
  // The request joins the list before its options are read, so it stays there with the options
  // read so far even when the statement is skipped.
  runSettings.plotRequests.push_back(std::make_unique<PlotRequest>());
  PlotRequest& request = *runSettings.plotRequests.back();
  request.kind = kind;
  // The grid is on by default except for NPLOT; GRID and NOGRID override this, and the last one
  // written wins.
  request.grid = kind != PK_NPLOT;
  bool complete = read_options(request);
  // Only an X variable named with XVAR can be judged here. One left out is still null and is
  // chosen in complete_plot_requests.
  if (request.kind == PK_PLOT && request.xVar != nullptr && request.xVar->kind != SK_INPUT) {
    compile_warning(line_number(keyword->line),
                    format_text("%s is not an input variable. Scatter plot will be generated.",
                                request.xVar->name.c_str()));
    request.kind = PK_SPLOT;
  }
  if (complete) expect_semicolon(keyword.get());
}

// Must run after the whole source is compiled, since it relies on the dependent variable, the run
// title and the SF_IN_MODEL flags that mark_use sets. The steps for each request build on one
// another: the kind is settled before the variables, and the variables before the labels. A second
// call on the same requests would count them twice in the iteration and values totals.
void complete_plot_requests() {
  if (runSettings.functionMinimization && !runSettings.plotRequests.empty()) {
    compile_warning(NO_LINE, "Cannot do plots with function minimization type analysis.");
    runSettings.plotRequests.clear();
  }

  Symbol* dependent = compilerState.dependentVariable;
  int independentCount = 0;
  Symbol* independent = nullptr;
  for (int i = 0; i < symbolTable.inputCount; ++i) {
    Symbol* s = symbolTable.inputs[i];
    // The dependent variable is passed over because it may be flagged as used in the model as
    // well. The pointer keeps the last match, so it identifies the independent variable only when
    // the count is 1.
    if (s != dependent && (s->flags & SF_IN_MODEL) != 0) {
      independentCount++;
      independent = s;
    }
  }
  int computedCount = 0;
  Symbol* computed = nullptr;
  for (int i = 0; i < symbolTable.workCount; ++i) {
    Symbol* s = symbolTable.work[i];
    if ((s->flags & SF_IN_MODEL) != 0) {
      computedCount++;
      computed = s;
    }
  }

  for (const std::unique_ptr<PlotRequest>& entry : runSettings.plotRequests) {
    PlotRequest& r = *entry;
    // With no dependent variable there is nothing to draw a curve against, so the request becomes
    // a residual plot and any YVAR is dropped. This comes before curve is computed, so the
    // converted request gets the RPLOT defaults.
    if (dependent == nullptr && r.kind == PK_PLOT) {
      r.kind = PK_RPLOT;
      r.yVar = nullptr;
    }
    bool curve = r.kind == PK_PLOT || r.kind == PK_SPLOT;
    if (curve && r.yVar == nullptr) r.yVar = dependent;
    // With no independent variable or several, residuals go against the dependent variable. If
    // that is null too, xVar stays null and the request is refused below.
    if (r.kind == PK_RPLOT && r.xVar == nullptr) r.xVar = independentCount == 1 ? independent : dependent;
    if (curve && r.xVar == nullptr && independentCount == 1) r.xVar = independent;
    // Naming one with XVAR does not help a PLOT here: two independent variables are an error
    // either way. An SPLOT passes.
    if (r.kind == PK_PLOT && independentCount > 1) {
      compile_error(NO_LINE, "Function has more than one independent variable. Cannot plot.");
      compile_error(NO_LINE, "You may be able to use SPLOT statement rather than PLOT.");
      continue;
    }
    // Example: with T = 2*X computed first and a model that uses only T, no input counts as
    // independent and T is the one computed variable. The plot becomes Y against T, with the
    // predicted value as a second series over the same T. A YVAR given in the statement is
    // replaced by the dependent variable.
    if (r.kind == PK_PLOT && independentCount == 0 && computedCount == 1) {
      compile_warning(NO_LINE, "Function uses computed variables.");
      compile_warning(NO_LINE, "Converting PLOT to SPLOT with CONNECT2 and NOMARK2 options.");
      r.kind = PK_SPLOT;
      r.yVar = dependent;
      r.yVar2 = symbolTable.predicted;
      if (r.xVar == nullptr) r.xVar = computed;
      r.xVar2 = r.xVar;
      r.connect2 = true;
      r.noMark2 = true;
    }
    // From here on xVar is not null for any kind but NPLOT, which the label and axis code below
    // relies on.
    if (r.kind != PK_NPLOT && r.xVar == nullptr) {
      compile_error(NO_LINE, "You must specify the independent variable for plot");
      continue;
    }
    if (r.title.empty() && !r.noTitle) {
      switch (r.kind) {
        case PK_RPLOT: r.title = "Plot of Residuals"; break;
        case PK_NPLOT: r.title = "Normal probability plot of residuals"; break;
        // The run title is taken now rather than while compiling PLOT, so a title set later in the
        // source still counts.
        default: r.title = runSettings.title.substr(0, MAX_PLOT_TITLE); break;
      }
    }
    if (r.xLabel.empty() && !r.noXLabel) {
      r.xLabel = r.kind == PK_NPLOT ? "Expected residuals" : r.xVar->name.substr(0, MAX_PLOT_LABEL);
    }
    if (r.yLabel.empty() && !r.noYLabel) {
      switch (r.kind) {
        case PK_RPLOT: r.yLabel = "Residual"; break;
        case PK_NPLOT: r.yLabel = "Actual residuals"; break;
        default:
          // An SPLOT without YVAR in a model that names no dependent variable has none.
          if (r.yVar != nullptr) r.yLabel = r.yVar->name.substr(0, MAX_PLOT_LABEL);
          break;
      }
    }
    // An RPLOT without YVAR has a null yVar, so plotting residuals against the dependent variable
    // does not trip this test.
    if (r.kind != PK_NPLOT && r.xVar == r.yVar) {
      compile_error(NO_LINE, format_text("The same variable (%s) is specified for plot X and Y axes.",
                                         r.xVar->name.c_str()));
    }
    if (r.yVar2 != nullptr && r.xVar2 == nullptr) r.xVar2 = r.xVar;
    // The bounds belong to the curve of the model value, drawn over the dependent variable.
    if (r.bandAsked) {
      // The kind is tested after the conversions above, so a PLOT turned into an SPLOT or RPLOT
      // loses its band and gets the warning.
      r.showBand = r.kind == PK_PLOT && dependent != nullptr && r.yVar == dependent;
      if (!r.showBand) compile_warning(NO_LINE, "BAND needs a PLOT of the dependent variable; it is ignored here.");
    }
    // Requests left by a continue above are not counted, though they remain in the list.
    if (r.everyIteration) runSettings.iterationPlotCount++;
    if (r.showValues) runSettings.valuesPlotCount++;
  }
}
