// plot_statements.h - the PLOT, RPLOT, NPLOT and SPLOT statements, compiled
// into the plot requests of the run settings.
#pragma once

#include "base/plot_request.h"
#include "lang/lexer.h"

// PLOT, RPLOT, NPLOT and SPLOT, given the keyword token.
void compile_plot_statement(TokenPtr keyword, PlotKind kind);
// Defaults of every request after compiling; refuses requests that cannot be drawn.
void complete_plot_requests();
