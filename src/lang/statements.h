// statements.h - the statement compiler.
#pragma once

// Every statement up to the end of the analysis file.
void compile_program();
// One statement, a block or an empty statement.
void compile_statement();
