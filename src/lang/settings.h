// settings.h - the setting statements, which fill RunSettings.
//
// Each is called with its keyword token already read, reads the rest of its
// statement and writes one or more fields of runSettings; none of them
// produces statement code.
#pragma once

#include "base/run_settings.h"
#include "lang/lexer.h"

void compile_angletype(TokenPtr keyword);
void compile_confidence(TokenPtr keyword);
void compile_constrain(TokenPtr keyword);
void compile_correlate(TokenPtr keyword);
void compile_covariance(TokenPtr keyword);
void compile_dataskip(TokenPtr keyword);
void compile_derivatives(TokenPtr keyword);
void compile_iterations(TokenPtr keyword);
void compile_noecho(TokenPtr keyword);
void compile_presolution(TokenPtr keyword);
void compile_sweep(TokenPtr keyword);
void compile_title(TokenPtr keyword);
void compile_tolerance(TokenPtr keyword);
void compile_width(TokenPtr keyword);
