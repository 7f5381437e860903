// child_wait.cpp - waiting for a child process of a test, within a deadline.
#include "support/child_wait.h"

#include <sys/wait.h>

#include <csignal>
#include <thread>

ChildEnd wait_for_child(pid_t child, std::chrono::seconds limit) {
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::waitpid(child, &end.status, WNOHANG) == child) {
      end.finished = true;
      return end;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &end.status, 0);
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
