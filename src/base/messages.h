// messages.h - the output channels, the source echo and the error reports.
//
// A report goes to the screen always and to the listing when it is open;
// listing text goes to the listing and, while the screen echo is on, to the
// screen; a screen note goes to the screen only.  Each message is formatted
// once and written with identical text to every destination.
#pragma once

#include <cstdint>
#include <string>

// The line number of a message that belongs to no line of the source.
constexpr std::int32_t NO_LINE = 0;

void write_report(const std::string& text);
void write_listing_text(const std::string& text);
void write_screen_note(const std::string& text);
// Listing only, never the screen (the output data table written to the listing).
void write_listing_only(const std::string& text);
// `line` (ending in a newline) as listing text on a line of its own, after a
// newline in each destination whose text so far ends mid-line.  It
// allocates no memory, so it can report that memory has run out.
void write_whole_listing_line(const char* line) noexcept;
// Listing text whose screen copy differs from its listing copy.
void write_listing_text_pair(const std::string& screenText, const std::string& listingText);

// "--> Error: %s\n"; counts one error of the run.
void plain_error(const std::string& text);
// "--> Error: %s\n" and, unless the line is NO_LINE, "--> Error occurred on line %d\n";
// counts a compile error.
void compile_error(std::int32_t line, const std::string& text);
// "--> Warning: %s\n" and, unless the line is NO_LINE, "--> Problem occurred on line %d\n";
// counts nothing.
void compile_warning(std::int32_t line, const std::string& text);
// "%4d: %s\n" of a source line's number and text, tabs expanded to the next
// multiple of 8, as listing text.
void echo_line(std::int32_t number, const std::string& text);
// The text of a line with tabs expanded (columns counted from 0, stops every 8).
std::string expand_tabs(const std::string& text);
