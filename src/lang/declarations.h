// declarations.h - the declaration statements VARIABLES, PARAMETERS,
// DOUBLE and CONSTANT, which define the symbols of an analysis.
#pragma once

#include "lang/lexer.h"

// Each is called with the keyword token already read.
void compile_variables_statement(TokenPtr keyword);
void compile_parameters_statement(TokenPtr keyword);
void compile_double_statement(TokenPtr keyword, bool constant);
