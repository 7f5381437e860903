// console.h - the screen and the keyboard.
//
// The screen is standard output.  The key wait reads one key without echo
// when standard input is a terminal; otherwise there is nothing to wait for.
#pragma once

#include <cstddef>
#include <string>

void screen_write(const std::string& text);
// Writes without building a string and, on standard output, without
// allocating at all: for the report that memory has run out.  A captured
// screen that cannot grow any more loses the text.
void screen_write_chars(const char* text, std::size_t length) noexcept;
// Whether the last text written to the screen ended its line (or there was none).
bool screen_at_line_start() noexcept;
// Writes out any screen text still held: a screen that is not a terminal
// is written in blocks, and the run flushes it before it ends by a signal
// (normal ends flush it on exit).
void flush_screen() noexcept;
void wait_for_key();
// Whether wait_for_key would wait: standard input is a terminal and the
// screen is not captured.
bool key_wait_possible();
// Tests capture the screen in-process: while a sink is set, screen text is
// appended to it instead of going to standard output.  Null restores stdout.
void set_screen_capture(std::string* sink);
