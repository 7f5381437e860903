// listing_check.cpp - checks listing lines against their formats and values.
#include "e2e/listing_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/number_format.h"
#include "support/analysis_runner.h"

// Compares printed text with printf formats and expected numbers. A format is split into literal
// texts and conversions, a line is parsed by fitting number tokens between those literals, and the
// numbers found are printed again and must give back the same line before their values are
// compared. Stretches of several lines are first expanded to one expectation per line and then
// matched in step with the text. The cursor keeps a position in a listing and hands the rest of it
// to the same matcher. A mismatch comes back as an assertion failure, while a malformed format or
// piece throws.
const std::vector<std::string> kConvergedReasons = {
    "Stopped due to: Absolute function convergence.",
    "Stopped due to: Relative function convergence.",
    "Stopped due to: Parameter convergence.",
    "Stopped due to: Both parameter and relative function convergence.",
};

const char* const kIterationLine = "  Iteration %3d.  Sum of squared deviations =%13.5lE";

namespace {

struct Conversion {
  std::string text;  // "%14.7lG"
  bool integer = false;
};

// A format split into literal texts and the conversions between them:
// literals.size() == conversions.size() + 1.
struct SplitFormat {
  // Starts with one empty text, so back() is valid from the first character and a format that
  // begins with a conversion still has a literal before it.
  std::vector<std::string> literals{""};
  std::vector<Conversion> conversions;
};

// Example: "y: %6.3lf  %d" gives the literals "y: ", "  " and "" around the conversions "%6.3lf"
// and "%d". A doubled percent sign becomes one literal character, as printf prints it.
SplitFormat split_format(const std::string& format) {
  SplitFormat out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.literals.back() += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out.literals.back() += '%';
      ++i;
      continue;
    }
    // Flags, width, precision and the letter l are passed over because none of them is in this
    // set. The format must hold numeric conversions only: with %s the search would run on to some
    // later letter.
    std::size_t end = format.find_first_of("diufFeEgG", i + 1);
    if (end == std::string::npos) throw std::invalid_argument("bad conversion in " + format);
    Conversion conversion;
    conversion.text = format.substr(i, end - i + 1);
    conversion.integer = format[end] == 'd' || format[end] == 'i' || format[end] == 'u';
    out.conversions.push_back(conversion);
    // Opens the literal after this conversion, even if it stays empty, which keeps the literals
    // one longer than the conversions.
    out.literals.emplace_back();
    i = end;
  }
  return out;
}

std::string formatted(const Conversion& conversion, double value) {
  if (!conversion.integer) return format_number(conversion.text.c_str(), value);
  // Integers carry no exponent, so the C library prints them as QARTO does.
  std::string text = conversion.text;
  // Drops every l first, so that %d, %ld and %lld all end as the one form that fits the long
  // passed below.
  text.erase(std::remove(text.begin(), text.end(), 'l'), text.end());
  if (text.empty()) return text;
  // The length modifier goes right before the conversion letter: %5d -> %5ld.
  const char letter = text.back();
  text.back() = 'l';
  text += letter;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, text.c_str(), static_cast<long>(value));
  return buffer;
}

// Half a unit of the last digit the token shows.
double resolution(const std::string& token) {
  // Example: "1.234E+02" has 3 decimals and exponent 2, so the result is 0.5 * 10^(2 - 3) = 0.05;
  // "12" gives 0.5.
  std::size_t e = token.find_first_of("eE");
  std::string mantissa = token.substr(0, e);
  int exponent = e == std::string::npos ? 0 : std::atoi(token.c_str() + e + 1);
  std::size_t point = mantissa.find('.');
  int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  return 0.5 * std::pow(10.0, exponent - decimals);
}

struct Parsed {
  bool matched = false;
  std::vector<std::string> tokens;
  std::vector<double> numbers;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The ends of the number tokens that start at `from` (blanks, a sign, digits
// with at most one point, an optional exponent; or INF and NAN), longest first.
std::vector<std::size_t> number_ends(const std::string& line, std::size_t from) {
  std::vector<std::size_t> ends;
  std::size_t i = from;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  for (const char* word : {"INF", "NAN"}) {
    // A word has just one possible end, so there is nothing shorter to try.
    if (line.compare(i, 3, word) == 0) return {i + 3};
  }
  bool point = false, digits = false;
  for (; i < line.size(); ++i) {
    if (is_digit(line[i])) {
      digits = true;
    } else if (line[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    // An end counts only once a digit has been seen, so a lone sign or point is no number, while
    // "0." is offered as well as "0".
    if (digits) ends.push_back(i + 1);
  }
  // An exponent needs a sign and at least one digit, and it is offered whole or not at all.
  if (digits && i + 1 < line.size() && (line[i] == 'E' || line[i] == 'e') &&
      (line[i + 1] == '+' || line[i + 1] == '-')) {
    std::size_t j = i + 2;
    while (j < line.size() && is_digit(line[j])) ++j;
    if (j > i + 2) ends.push_back(j);
  }
  // Ends were collected shortest first. From position 0, "1.5E+03" yields 7, 3, 2, 1 after the
  // reversal.
  std::reverse(ends.begin(), ends.end());
  return ends;
}

// Matches conversion k onwards at `from`, trying shorter numbers when the
// literal after a longer one does not follow ("0." before ".  Sum").
bool match_from(const std::string& line, const SplitFormat& split, std::size_t k, std::size_t from,
                std::vector<std::string>& tokens) {
  // With all conversions placed, the last literal has been consumed too, so anything left on the
  // line is a mismatch.
  if (k == split.conversions.size()) return from == line.size();
  for (std::size_t end : number_ends(line, from)) {
    const std::string& literal = split.literals[k + 1];
    if (line.compare(end, literal.size(), literal) != 0) continue;
    // The token keeps its leading blanks, since the padding of a wide field belongs to the number
    // and not to the literal before it.
    tokens.push_back(line.substr(from, end - from));
    if (match_from(line, split, k + 1, end + literal.size(), tokens)) return true;
    // Undoes the failed attempt, so the tokens always correspond to conversions 0 to k - 1 when
    // the next end is tried.
    tokens.pop_back();
  }
  return false;
}

Parsed parse_line(const std::string& line, const SplitFormat& split) {
  Parsed parsed;
  if (line.compare(0, split.literals[0].size(), split.literals[0]) != 0) return parsed;
  if (!match_from(line, split, 0, split.literals[0].size(), parsed.tokens)) {
    parsed.tokens.clear();
    return parsed;
  }
  parsed.matched = true;
  for (std::string& token : parsed.tokens) {
    // Each token ends in a digit, a point after a digit, INF or NAN, so a character other than a
    // blank is always found.
    token.erase(0, token.find_first_not_of(' '));
    parsed.numbers.push_back(std::strtod(token.c_str(), nullptr));
  }
  return parsed;
}

std::size_t conversion_count(const std::string& format) { return split_format(format).conversions.size(); }

// Describes one line: either a format with its values, or, when alternatives is not empty, the
// whole texts of which one must equal the line.
struct LineExpectation {
  std::string format;
  std::vector<Expected> values;
  std::vector<std::string> alternatives;
};

// Only a line break in a format closes a line, so a line may be spread over pieces: "a %d"
// followed by " b %d\n" becomes the single line "a %d b %d" with the values of both.
std::vector<LineExpectation> expand(const std::vector<Piece>& pieces) {
  std::vector<LineExpectation> out;
  LineExpectation pending;
  bool open = false;
  for (const Piece& piece : pieces) {
    if (!piece.alternatives.empty()) {
      if (open) throw std::invalid_argument("alternatives inside a line");
      out.push_back({"", {}, piece.alternatives});
      continue;
    }
    std::size_t used = 0;
    std::size_t from = 0;
    for (;;) {
      std::size_t newline = piece.format.find('\n', from);
      std::string part = piece.format.substr(from, newline == std::string::npos ? std::string::npos : newline - from);
      std::size_t count = conversion_count(part);
      pending.format += part;
      // The index runs on over all lines of the piece, and at() throws when the piece has fewer
      // values than conversions.
      for (std::size_t k = 0; k < count; ++k) pending.values.push_back(piece.values.at(used++));
      open = true;
      if (newline == std::string::npos) break;
      out.push_back(pending);
      pending = LineExpectation{};
      open = false;
      from = newline + 1;
      // Without this stop a format ending in a line break would open one more, empty line. A break
      // in the middle, as in "a\n\nb", does ask for an empty line.
      if (from == piece.format.size()) break;
    }
    if (used != piece.values.size()) throw std::invalid_argument("values left over for " + piece.format);
  }
  if (open && !pending.format.empty()) out.push_back(pending);
  return out;
}

}  // namespace

std::vector<double> numbers_in(const std::string& line, const std::string& format) {
  Parsed parsed = parse_line(line, split_format(format));
  return parsed.numbers;
}

::testing::AssertionResult line_matches(const std::string& line, const std::string& format,
                                        const std::vector<Expected>& values) {
  const SplitFormat split = split_format(format);
  if (split.conversions.size() != values.size()) {
    return ::testing::AssertionFailure() << "the test gives " << values.size() << " values for \"" << format << "\"";
  }
  Parsed parsed = parse_line(line, split);
  if (!parsed.matched) {
    return ::testing::AssertionFailure() << "\"" << line << "\" is not of the form \"" << format << "\"";
  }
  // Parsing ignores width and precision; printing the numbers again checks them. "1.50" parses
  // under "%.3lf" but is rebuilt as "1.500" and is refused.
  std::string rebuilt = split.literals[0];
  for (std::size_t k = 0; k < split.conversions.size(); ++k) {
    rebuilt += formatted(split.conversions[k], parsed.numbers[k]) + split.literals[k + 1];
  }
  if (rebuilt != line) {
    return ::testing::AssertionFailure() << "\"" << line << "\" is not printed with \"" << format << "\": that gives \""
                                         << rebuilt << "\"";
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    // With no tolerance, a printed "2.50" accepts a reference of 2.504, as 0.004 is within half a
    // unit, 0.005. The last term leaves room for rounding in double arithmetic.
    const double allowed = values[k].tolerance + resolution(parsed.tokens[k]) + 1e-13 * std::fabs(values[k].value);
    // Written as a negated comparison so that a NaN difference, for which <= is false, counts as a
    // failure.
    if (!(std::fabs(parsed.numbers[k] - values[k].value) <= allowed)) {
      return ::testing::AssertionFailure() << "\"" << line << "\": number " << k + 1 << " is " << parsed.tokens[k]
                                           << ", expected " << format_text("%.12lG", values[k].value) << " within "
                                           << format_text("%.3lG", allowed);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult line_has_form(const std::string& line, const std::string& format) {
  std::vector<Expected> values;
  for (double number : numbers_in(line, format)) values.push_back({number});
  // An empty list means either no match or a format without conversions. In the second case the
  // counts agree at 0 and line_matches decides on the text.
  if (values.size() != split_format(format).conversions.size()) {
    return ::testing::AssertionFailure() << "\"" << line << "\" is not of the form \"" << format << "\"";
  }
  return line_matches(line, format, values);
}

// A final line break adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(text)) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

::testing::AssertionResult text_matches(const std::string& text, const std::string& start,
                                        const std::vector<Piece>& pieces, bool toEnd) {
  const std::vector<std::string> lines = lines_of(text);
  std::size_t at = 0;
  if (!start.empty()) {
    while (at < lines.size() && lines[at].compare(0, start.size(), start) != 0) ++at;
    if (at == lines.size()) return ::testing::AssertionFailure() << "no line starts with \"" << start << "\"";
  }
  const std::vector<LineExpectation> expected = expand(pieces);
  // Expectations and lines advance together, so no line may be skipped between them. The messages
  // number lines from 1 within the text passed in.
  for (std::size_t k = 0; k < expected.size(); ++k, ++at) {
    if (at >= lines.size()) {
      return ::testing::AssertionFailure() << "the text ends before the line \"" << expected[k].format << "\"";
    }
    const LineExpectation& line = expected[k];
    if (!line.alternatives.empty()) {
      bool found = false;
      for (const std::string& alternative : line.alternatives) found = found || alternative == lines[at];
      if (!found) return ::testing::AssertionFailure() << "line " << at + 1 << " \"" << lines[at] << "\" is none of the expected texts";
      continue;
    }
    ::testing::AssertionResult result = line_matches(lines[at], line.format, line.values);
    if (!result) return ::testing::AssertionFailure() << "line " << at + 1 << ": " << result.message();
  }
  if (toEnd && at < lines.size()) {
    return ::testing::AssertionFailure() << "line " << at + 1 << " \"" << lines[at] << "\" follows the expected text";
  }
  return ::testing::AssertionSuccess();
}

std::string e2e_fixture(const std::string& name) { return read_file(std::string(QARTO_FIXTURES) + "/e2e/" + name); }

::testing::AssertionResult ListingCursor::find(const std::string& prefix) {
  while (at < lines.size() && lines[at].compare(0, prefix.size(), prefix) != 0) ++at;
  // On failure the cursor is left at the end; on success it stands on the line found, not after
  // it, so that line is the first one expect() sees.
  if (at == lines.size()) return ::testing::AssertionFailure() << "no line starts with \"" << prefix << "\"";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ListingCursor::expect(const std::vector<Piece>& pieces) {
  std::string rest;
  for (std::size_t k = at; k < lines.size(); ++k) rest += lines[k] + "\n";
  ::testing::AssertionResult result = text_matches(rest, "", pieces);
  // Moves on by one line per expectation, and only on success, so after a failure the cursor still
  // stands where the comparison began.
  if (result) at += expand(pieces).size();
  return result;
}

std::vector<std::string> ListingCursor::take_trace(const std::string& format) {
  std::vector<std::string> trace;
  // The prefix is 12 characters long. A line with this prefix but another form ends the trace
  // without a failure, and the cursor stays on it for the caller to check.
  while (at < lines.size() && lines[at].compare(0, 12, "  Iteration ") == 0 && line_has_form(lines[at], format)) {
    trace.push_back(lines[at++]);
  }
  return trace;
}
