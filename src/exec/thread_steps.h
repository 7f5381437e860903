// thread_steps.h - gives each step of a flat program the address of the
// interpreter's code for its operation, so that one step goes on to the
// next with a single jump.
//
// The addresses are the interpreter's own (labels of its run function), so
// the interpreter threads a program before its first run.  A build with the
// portable dispatch runs the steps through a switch and threads nothing.
#pragma once

struct FlatProgram;

// `handlers` holds the code of each step operation, in the order of the codes.
void thread_steps(FlatProgram& program, const void* const* handlers);
