// plain_record.cpp - a record of plain numbers split and converted in place.
//
// Each number is scanned once, its digits gathered as they are passed.  A
// number of at most 19 digits whose digits make an integer m below 2^53 and
// whose exponent e (the written one less the digits after the point) lies
// in [-22, 22] is m * 10^e or m / 10^-e, one operation on two exact doubles
// and so the correctly rounded value (Clinger, "How to read floating point
// numbers accurately", PLDI 1990).  Any other plain number goes to
// std::from_chars, which also rounds correctly.  glibc's strtod, which
// scan_data_number uses, rounds correctly too: both give the double nearest
// to the written decimal, so the values agree.  What is refused here goes
// to the general reading; nothing that is refused can change a value, only
// the path it takes.
#include "exec/plain_record.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

// Longer fields go the general way: with at most 40 characters the digits
// scan_data_number accumulates stay far from overflowing.
constexpr std::size_t PLAIN_FIELD_CHARACTERS = 40;
// Values beyond these sizes go the general way, whose check of the written
// exponent decides whether they are usable at all.
constexpr double PLAIN_SMALLEST = 1e-290;
constexpr double PLAIN_LARGEST = 1e290;
// A zero is plain while its written exponent stays below this in size.
constexpr int ZERO_EXPONENT_LIMIT = 300;
// The exact fast case: integers below 2^53 and powers of ten up to 1e22 are
// doubles without rounding.
constexpr std::uint64_t EXACT_INTEGER_LIMIT = std::uint64_t{1} << 53;
constexpr int EXACT_POWER_LIMIT = 22;
constexpr double POWERS_OF_TEN[EXACT_POWER_LIMIT + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What record_part looks for, by byte.
enum CharClass : std::uint8_t { CC_OTHER = 0, CC_BLANK, CC_END, CC_SLASH, CC_SEMICOLON, CC_COMMA, CC_QUOTE };

struct CharClasses {
  CharClass of[256] = {};
  constexpr CharClasses() {
    of[static_cast<unsigned char>(' ')] = CC_BLANK;
    of[static_cast<unsigned char>('\t')] = CC_BLANK;
    of[static_cast<unsigned char>('\r')] = CC_END;
    of[0] = CC_END;
    of[static_cast<unsigned char>('/')] = CC_SLASH;
    of[static_cast<unsigned char>(';')] = CC_SEMICOLON;
    of[static_cast<unsigned char>(',')] = CC_COMMA;
    of[static_cast<unsigned char>('"')] = CC_QUOTE;
  }
};
constexpr CharClasses CHAR_CLASSES;

// The value of a field that passed the plain syntax, by from_chars.
bool converted_value(const char* first, const char* last, bool negative, bool exponentWritten, double& value) {
  double magnitude = 0;
  const std::from_chars_result result = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last) return false;
  if (magnitude == 0) {
    // A zero with a large exponent, 0e999, is refused by the general way.
    if (exponentWritten) return false;
  } else if (!(magnitude >= PLAIN_SMALLEST && magnitude <= PLAIN_LARGEST)) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// Scans a plain number from text[i], which must end at a blank, at `hard`
// or at the end of the text; i is left after it.  False when the field is
// anything else.
bool scan_plain(std::string_view text, std::size_t& i, char hard, double& value) {
  const std::size_t n = text.size();
  const std::size_t start = i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t digitsStart = i;
  std::uint64_t digits = 0;
  int digitCount = 0, afterPoint = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      // Past 19 digits the integer could wrap; such numbers go to from_chars.
      if (digitCount < 19) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++digitCount;
      if (point) ++afterPoint;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) return false;
  int exponent = 0;
  bool exponentWritten = false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    exponentWritten = true;
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    const std::size_t exponentStart = i;
    for (; i < n && is_digit(text[i]); ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == exponentStart) return false;
    if (negativeExponent) exponent = -exponent;
  }
  if (i < n && !is_blank(text[i]) && text[i] != hard) return false;
  if (i - start > PLAIN_FIELD_CHARACTERS) return false;
  const int scale = exponent - afterPoint;
  if (digits == 0 && digitCount <= 19 && exponent > -ZERO_EXPONENT_LIMIT && exponent < ZERO_EXPONENT_LIMIT) {
    // Zero whatever its exponent, as long as the general way's power of
    // ten of it stays finite.
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (digitCount <= 19 && digits < EXACT_INTEGER_LIMIT && scale >= -EXACT_POWER_LIMIT && scale <= EXACT_POWER_LIMIT) {
    const double m = static_cast<double>(digits);
    const double magnitude = scale >= 0 ? m * POWERS_OF_TEN[scale] : m / POWERS_OF_TEN[-scale];
    value = negative ? -magnitude : magnitude;
    return true;
  }
  return converted_value(text.data() + digitsStart, text.data() + i, negative, exponentWritten, value);
}

}  // namespace

RecordPart record_part(std::string_view line) {
  RecordPart part;
  bool semicolon = false, comma = false, written = false;
  const std::size_t n = line.size();
  std::size_t i = 0;
  for (; i < n; ++i) {
    const CharClass kind = CHAR_CLASSES.of[static_cast<unsigned char>(line[i])];
    if (kind == CC_OTHER) {
      written = true;
      continue;
    }
    if (kind == CC_BLANK) continue;
    if (kind == CC_END) break;
    if (kind == CC_SLASH && i + 1 < n && line[i + 1] == '/') break;
    written = true;
    if (kind == CC_SEMICOLON) semicolon = true;
    else if (kind == CC_COMMA) comma = true;
    else if (kind == CC_QUOTE) part.quoted = true;
  }
  part.length = i;
  part.blank = !written;
  if (semicolon) part.separator = DataSeparator::SEMICOLONS;
  else if (comma) part.separator = DataSeparator::COMMAS;
  return part;
}

bool plain_number(std::string_view field, double& value) {
  std::size_t i = 0;
  // A field ends at its end only: no blank and no separator belongs to it.
  for (char c : field) {
    if (is_blank(c)) return false;
  }
  return scan_plain(field, i, '\0', value) && i == field.size();
}

bool read_plain_fields(std::string_view text, DataSeparator separator, double* values, std::size_t count) {
  const char hard = separator == DataSeparator::SEMICOLONS ? ';' : ',';
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && is_blank(text[i])) ++i;
  for (std::size_t j = 0; j < count; ++j) {
    // An empty field (a missing value) is no plain number, so a line that
    // ends before its last needed field goes the general way too.
    const std::size_t start = i;
    if (!scan_plain(text, i, hard, values[j])) {
      if (separator != DataSeparator::SEMICOLONS) return false;
      // Perhaps decimal commas: the field is converted from a copy with
      // points, made as split_fields makes it.
      i = start;
      while (i < n && !is_blank(text[i]) && text[i] != hard) ++i;
      char copy[PLAIN_FIELD_CHARACTERS];
      const std::size_t length = i - start;
      if (length > sizeof copy || text.substr(start, length).find(',') == std::string_view::npos) return false;
      for (std::size_t k = 0; k < length; ++k) copy[k] = text[start + k];
      for (std::size_t k = 1; k + 1 < length; ++k) {
        if (copy[k] == ',' && is_digit(copy[k - 1]) && is_digit(copy[k + 1])) copy[k] = '.';
      }
      if (!plain_number(std::string_view(copy, length), values[j])) return false;
    }
    while (i < n && is_blank(text[i])) ++i;
    if (j + 1 == count) break;
    if (i == n) return false;  // too few fields
    if (text[i] == hard) {
      ++i;
      while (i < n && is_blank(text[i])) ++i;
    }
  }
  return true;
}
