// output_statements.h - the OUTPUT and POUTPUT statements.
#pragma once

#include "lang/lexer.h"

void compile_output_statement(TokenPtr keyword);
void compile_poutput_statement(TokenPtr keyword);
