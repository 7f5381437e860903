// output_statements.h - the OUTPUT and POUTPUT statements, compiled into
// the output requests of the run settings.
#pragma once

#include "lang/lexer.h"

void compile_output_statement(TokenPtr keyword);
void compile_poutput_statement(TokenPtr keyword);
