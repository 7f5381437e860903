// output_statements.h - the OUTPUT, POUTPUT and RESULTS statements,
// compiled into the output requests of the run settings.
#pragma once

#include "lang/lexer.h"

void compile_output_statement(TokenPtr keyword);
void compile_poutput_statement(TokenPtr keyword);
// RESULTS [TO] "name";
void compile_results_statement(TokenPtr keyword);
