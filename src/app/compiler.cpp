// compiler.cpp - the compiler entry: built-in variables, the statements of
// the whole analysis file, the final stop and the program check.
#include "app/compiler.h"

#include "app/program_check.h"
#include "base/run_settings.h"
#include "base/run_state.h"
#include "exec/flat_code.h"
#include "exec/interpreter.h"
#include "exec/observations.h"
#include "lang/compiler_state.h"
#include "lang/data_statement.h"
#include "lang/expr_node.h"
#include "lang/expr_parser.h"
#include "lang/lexer.h"
#include "lang/source_reader.h"
#include "lang/statement_code.h"
#include "lang/statements.h"
#include "lang/symbols.h"

void reset_compiler() {
  reset_code();
  reset_parser();
  release_stray_nodes();
  reset_lexer();
  reset_reader();
  reset_compiler_state();
  reset_settings();
  reset_observations();
  reset_symbols();
  reset_interpreter();
}

Instruction* compile_analysis() {
  runState.compileErrorCount = 0;
  reset_compiler_state();
  symbolTable.predicted = define_kind("Predicted", SK_WORK);
  symbolTable.residual = define_kind("Residual", SK_WORK);
  symbolTable.obs = define_kind("Obs", SK_WORK);
  start_code();
  // A DATA statement's records are read as it is compiled.
  set_data_reader(read_observations);
  compile_program();
  emit(OP_STOP);
  if (runState.compileErrorCount == 0) check_program();
  if (runState.compileErrorCount > 0) {
    reset_code();
    return nullptr;
  }
  // The runs execute the program as flat steps, translated here once.
  build_flat_program(code_start());
  return code_start();
}
