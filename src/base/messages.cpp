// messages.cpp - the output channels, the source echo and the error reports.
#include "base/messages.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/number_format.h"
#include "base/run_state.h"

namespace {

// Routes text to the screen, the listing or both, and raises the run's error counts for error
// reports. Listing writes share runState.listingLineOpen, which remembers whether the last text
// stopped mid-line. write_whole_listing_line reads that flag to begin on a fresh line, so a
// listing write that left it stale could run two messages together.
void to_listing(const std::string& text) {
  // back() needs a character, so empty text leaves before it and the flag keeps its value.
  if (runState.listing == nullptr || text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), runState.listing);
  runState.listingLineOpen = text.back() != '\n';
}

}  // namespace

void write_whole_listing_line(const char* line) noexcept {
  const std::size_t length = std::strlen(line);
  if (runState.screenEcho) {
    // Screen and listing are tested separately, since text sent to only one of them can leave them
    // at different columns.
    if (!screen_at_line_start()) screen_write_chars("\n", 1);
    screen_write_chars(line, length);
  }
  std::FILE* listing = runState.listing;
  if (listing != nullptr) {
    if (runState.listingLineOpen) std::fputc('\n', listing);
    std::fwrite(line, 1, length, listing);
    runState.listingLineOpen = false;
  }
}

void write_report(const std::string& text) {
  screen_write(text);
  to_listing(text);
}

void write_listing_text(const std::string& text) {
  if (runState.screenEcho) screen_write(text);
  to_listing(text);
}

void write_screen_note(const std::string& text) { screen_write(text); }

void write_listing_only(const std::string& text) { to_listing(text); }

void plain_error(const std::string& text) {
  write_report("--> Error: " + text + "\n");
  runState.errorCount++;
}

void compile_error(std::int32_t line, const std::string& text) {
  std::string report = "--> Error: " + text + "\n";
  if (line != NO_LINE) report += format_text("--> Error occurred on line %d\n", line);
  write_report(report);
  runState.compileErrorCount++;
}

void compile_warning(std::int32_t line, const std::string& text) {
  std::string report = "--> Warning: " + text + "\n";
  if (line != NO_LINE) report += format_text("--> Problem occurred on line %d\n", line);
  write_report(report);
}

std::string expand_tabs(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      // The space goes out before the test, so a tab at column 8 moves on to 16, while one after
      // "ab" adds six spaces.
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

void echo_line(std::int32_t number, const std::string& text) {
  // Tabs are expanded before the number goes in front, so the stops count from the source text and
  // not from the printed line.
  write_listing_text(format_text("%4d: %s\n", number, expand_tabs(text).c_str()));
}

void write_listing_text_pair(const std::string& screenText, const std::string& listingText) {
  if (runState.screenEcho) screen_write(screenText);
  to_listing(listingText);
}
