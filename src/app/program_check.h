// program_check.h - the check of a program after it compiled cleanly.
#pragma once

// Model present, unused parameters removed, starting values inside their
// limits, regression or minimization, plots completed.
void check_program();
