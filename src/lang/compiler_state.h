// compiler_state.h - the state of the statement compiler, and the steps
// that the compiling of every kind of statement shares.
#pragma once

#include "lang/lexer.h"

struct Instruction;
struct Symbol;

constexpr int MAX_LOOP_DEPTH = 29;
constexpr int MAX_STATEMENT_NESTING = 1024;

struct CompilerState {
  int loopDepth = 0;                             // 0 outside loops
  Instruction* breakList[MAX_LOOP_DEPTH + 1] = {};     // pending BREAK jumps per depth
  Instruction* continueList[MAX_LOOP_DEPTH + 1] = {};  // pending CONTINUE jumps per depth
  int statementNesting = 0;                      // blocks and statement bodies now open
  bool modelSeen = false;                        // a FUNCTION or MODEL statement was compiled
  Symbol* dependentVariable = nullptr;           // named by the first model statement naming one
  bool dataSeen = false;                         // the DATA statement was compiled
  bool nestingReported = false;                  // "Statements are nested too deeply" was reported for blocks
};

extern CompilerState compilerState;

void reset_compiler_state();
// Counts a compile error and reads up to and including the next ";".
void skip_statement();
// Reads ";"; otherwise "Missing semicolon at end of statement" at the statement token.
bool expect_semicolon(const Token* statementToken);
// The statement code's mark of the line on which the token begins.
Instruction* emit_line(const Token* token);
