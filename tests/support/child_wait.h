// child_wait.h - waiting for a child process of a test, within a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>

struct ChildEnd {
  bool finished = false;  // it ended by itself before the deadline
  int status = 0;         // as waitpid gives it
};

// Waits for `child` to end, polling every 5 ms; at `limit` it is killed
// (SIGKILL) and reaped, and `finished` stays false.
ChildEnd wait_for_child(pid_t child, std::chrono::seconds limit);
