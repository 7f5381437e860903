// console.h - the screen and the keyboard.
//
// The screen is standard output.  The key wait reads one key without echo
// when standard input is a terminal; otherwise there is nothing to wait for.
#pragma once

#include <string>

void screen_write(const std::string& text);
void wait_for_key();
// Whether wait_for_key would wait: standard input is a terminal and the
// screen is not captured.
bool key_wait_possible();
// Tests capture the screen in-process: while a sink is set, screen text is
// appended to it instead of going to standard output.  Null restores stdout.
void set_screen_capture(std::string* sink);
