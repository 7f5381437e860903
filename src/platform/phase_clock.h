// phase_clock.h - the moments a run passes from one phase to the next.
//
// bench/small_runs.py tells where the time of a small run goes: starting
// the process, compiling, reading the data, fitting, writing the listing,
// and ending the process.  A build configured with -DQARTO_PHASE_TIMES=ON
// keeps the CLOCK_MONOTONIC time of each mark and, at the last one, writes
// them as "name nanoseconds" lines to the file that the environment's
// QARTO_PHASE_FILE names.  In every other build a mark is nothing at all,
// so the program a user runs never looks at its environment for it.
#pragma once

#ifdef QARTO_PHASE_TIMES
void mark_phase(const char* name) noexcept;
// Writes the marks so far; nothing when QARTO_PHASE_FILE is not set.
void write_phase_marks() noexcept;
#else
inline void mark_phase(const char*) noexcept {}
inline void write_phase_marks() noexcept {}
#endif
