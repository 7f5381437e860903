// listing_check.h - checks listing lines against the printf formats they are
// written with and against independently computed values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A number expected in a line: its reference value and how far the program's
// value may be from it (half a unit of the last printed digit is added).
struct Expected {
  double value;
  double tolerance = 0;
};

// A stretch of expected listing text: a printf format (names written
// literally, no %s), possibly of several lines, and the numbers of its
// conversions in order.  A piece with alternatives matches a line equal to
// one of them instead.
struct Piece {
  std::string format;
  std::vector<Expected> values = {};
  std::vector<std::string> alternatives = {};
};

// One line (without its line break) against a format: the text around the
// numbers must be the format's, each number must be printed exactly as the
// format prints it, and be within its tolerance.
::testing::AssertionResult line_matches(const std::string& line, const std::string& format,
                                        const std::vector<Expected>& values);

// The lines of `text` from the first line that starts with `start`
// (or from the beginning when `start` is empty) against the pieces, line by
// line; with `toEnd` no line may follow them.
::testing::AssertionResult text_matches(const std::string& text, const std::string& start,
                                        const std::vector<Piece>& pieces, bool toEnd = false);

// A line of the form of `format`, whatever its numbers.
::testing::AssertionResult line_has_form(const std::string& line, const std::string& format);

// The numbers a line holds, in order (an empty list when the line does not
// match the format's text).
std::vector<double> numbers_in(const std::string& line, const std::string& format);

std::vector<std::string> lines_of(const std::string& text);
// The lines that start with `prefix`, in order.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix);
// An analysis or data file of tests/fixtures/e2e.
std::string e2e_fixture(const std::string& name);

// Walks through a listing line by line, for stretches whose length is not
// known in advance (the iteration lines of a fit).
struct ListingCursor {
  std::vector<std::string> lines;
  std::size_t at = 0;

  explicit ListingCursor(const std::string& text) : lines(lines_of(text)) {}
  // Moves to the first line from here that starts with `prefix`.
  ::testing::AssertionResult find(const std::string& prefix);
  // The next lines against the pieces.
  ::testing::AssertionResult expect(const std::vector<Piece>& pieces);
  // The iteration lines from here, each of the form `format`, as many as follow.
  std::vector<std::string> take_trace(const std::string& format);
  std::string peek() const { return at < lines.size() ? lines[at] : std::string(); }
};

// The iteration line of least-squares fits.
extern const char* const kIterationLine;

// The convergence texts after "Stopped due to: " (stop codes 3 to 6).
extern const std::vector<std::string> kConvergedReasons;
