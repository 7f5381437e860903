// phase_clock.cpp - the phase marks of a timing build (see phase_clock.h).
#include "platform/phase_clock.h"

#ifdef QARTO_PHASE_TIMES
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct PhaseMark {
  const char* name;  // a literal, named where the mark is set
  long long nanoseconds;
};

PhaseMark marks[16];
int markCount = 0;  // never more than the array holds: later marks are dropped

}  // namespace

void mark_phase(const char* name) noexcept {
  if (markCount >= static_cast<int>(sizeof marks / sizeof marks[0])) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  marks[markCount++] = {name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec};
}

void write_phase_marks() noexcept {
  const char* path = std::getenv("QARTO_PHASE_FILE");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  for (int k = 0; k < markCount; ++k) std::fprintf(file, "%s %lld\n", marks[k].name, marks[k].nanoseconds);
  std::fclose(file);
}
#endif
