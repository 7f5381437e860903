// program_check.cpp - the check of a program after it compiled cleanly:
// a model must exist, unused parameters go, starting values move into their
// limits, and the run becomes a regression or a function minimization.
#include "app/program_check.h"

#include <algorithm>
#include <vector>

#include "base/messages.h"
#include "base/run_settings.h"
#include "exec/observations.h"
#include "lang/plot_statements.h"
#include "lang/compiler_state.h"
#include "lang/symbols.h"
#include "platform/number_format.h"

namespace {

void remove_parameter(int slot) {
  Symbol* removed = symbolTable.parameters[slot];
  compile_warning(NO_LINE,
                  format_text("Parameter %s is never used and is being eliminated.", removed->name.c_str()));
  for (int i = slot; i + 1 < symbolTable.parameterCount; ++i) {
    symbolTable.parameters[i] = symbolTable.parameters[i + 1];
    symbolTable.parameters[i]->index = static_cast<std::int16_t>(i);
  }
  symbolTable.parameterCount--;
  symbolTable.parameters[symbolTable.parameterCount] = nullptr;

  std::vector<SweepEntry>& sweep = runSettings.sweep;
  auto swept = std::find_if(sweep.begin(), sweep.end(),
                            [removed](const SweepEntry& e) { return e.parameter == removed; });
  if (swept != sweep.end()) sweep.erase(swept);
}

}  // namespace

void check_program() {
  if (!compilerState.modelSeen) compile_error(NO_LINE, "Program must have a MODEL statement");

  int i = 0;
  while (i < symbolTable.parameterCount) {
    Symbol* p = symbolTable.parameters[i];
    if ((p->flags & SF_USED) == 0) {
      remove_parameter(i);  // slot i now holds the next parameter
      continue;
    }
    if (p->lower > p->value) p->value = p->initialValue = p->lower;
    if (!(p->upper >= p->value)) p->value = p->initialValue = p->upper;
    ++i;
  }
  if (symbolTable.parameterCount == 0) compile_error(NO_LINE, "You must use some parameters.");

  if (symbolTable.inputCount > 0) {
    runSettings.functionMinimization = false;
    // A regression has nothing to fit without observations.
    if (!compilerState.dataSeen) compile_error(NO_LINE, "Program must have a DATA statement");
  } else {
    runSettings.functionMinimization = true;
    observationTable.count = symbolTable.parameterCount;
  }

  complete_plot_requests();
}
