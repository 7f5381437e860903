// console.cpp - the screen is standard output, the keyboard standard input.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/interrupt.h"

namespace {

std::string* screenCapture = nullptr;
bool screenLineOpen = false;  // standard output's last text did not end its line

// How standard output is written, decided at the first text: a terminal
// gets every text at once; a pipe or a file gets it in large blocks, since
// a small run writes a hundred short lines and each write wakes the reader
// (a script that captures the output pays for every one).  Text that has
// waited longer than HELD_TEXT_NS is written with the next text, so a long
// fit seen through a pipe still shows its progress.
enum class ScreenKind { Unknown, Terminal, Stream };
ScreenKind screenKind = ScreenKind::Unknown;
long long lastWriteNs = 0;  // when a stream's text last went out
constexpr long long HELD_TEXT_NS = 100'000'000;
constexpr std::size_t STREAM_BUFFER_BYTES = 1 << 16;

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void decide_screen_kind() {
  if (screenKind != ScreenKind::Unknown) return;
  if (isatty(STDOUT_FILENO) != 0) {
    screenKind = ScreenKind::Terminal;
    return;
  }
  screenKind = ScreenKind::Stream;
  // Before any output, as setvbuf requires; the buffer stays stdio's own.
  std::setvbuf(stdout, nullptr, _IOFBF, STREAM_BUFFER_BYTES);
  lastWriteNs = monotonic_ns();
}

}  // namespace

void screen_write(const std::string& text) {
  if (screenCapture != nullptr) {
    screenCapture->append(text);
    return;
  }
  decide_screen_kind();
  // Going through stdio keeps the screen in order with any other writer of
  // standard output.
  if (!text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    screenLineOpen = text.back() != '\n';
  }
  if (screenKind == ScreenKind::Terminal) {
    std::fflush(stdout);
    return;
  }
  const long long now = monotonic_ns();
  if (now - lastWriteNs >= HELD_TEXT_NS) {
    std::fflush(stdout);
    lastWriteNs = now;
  }
}

void flush_screen() noexcept {
  if (screenCapture == nullptr) std::fflush(stdout);
}

void screen_write_chars(const char* text, std::size_t length) noexcept {
  if (length == 0) return;
  if (screenCapture != nullptr) {
    try {
      screenCapture->append(text, length);
    } catch (...) {
    }
    return;
  }
  // Anything stdio still holds goes first; write() itself needs no buffer.
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t written = ::write(STDOUT_FILENO, text + done, length - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
  screenLineOpen = text[length - 1] != '\n';
}

bool screen_at_line_start() noexcept {
  if (screenCapture != nullptr) return screenCapture->empty() || screenCapture->back() == '\n';
  return !screenLineOpen;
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
