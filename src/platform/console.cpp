// console.cpp - the screen is standard output, the keyboard standard input.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace {

std::string* screenCapture = nullptr;

}  // namespace

void screen_write(const std::string& text) {
  if (screenCapture != nullptr) {
    screenCapture->append(text);
    return;
  }
  // Going through stdio and flushing keeps the screen in order with any other
  // writer of standard output.
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool key_wait_possible() {
  // A captured screen belongs to a test, which has no one to press a key.
  return screenCapture == nullptr && isatty(STDIN_FILENO) != 0;
}

void wait_for_key() {
  if (!key_wait_possible()) return;
  std::fflush(stdout);
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  // A signal asking the run to stop ends the wait too: poll, unlike read,
  // is never restarted after a handler, and its timeout covers a signal
  // that comes between the look at the flag and the poll.
  pollfd keyboard{STDIN_FILENO, POLLIN, 0};
  while (interruptSignal == 0) {
    const int ready = ::poll(&keyboard, 1, 200);
    if (ready > 0) {
      unsigned char key = 0;
      if (read(STDIN_FILENO, &key, 1) >= 0 || errno != EINTR) break;
    } else if (ready < 0 && errno != EINTR) {
      break;
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void set_screen_capture(std::string* sink) { screenCapture = sink; }
