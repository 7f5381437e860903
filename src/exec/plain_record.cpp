// plain_record.cpp - a record of plain numbers split and converted in place.
//
// The conversion is std::from_chars, which rounds correctly, as glibc's
// strtod does: for a plain decimal both give the double nearest to the
// written value, so the value is the one scan_data_number gives.  What is
// refused here goes to the general reading; nothing that is refused can
// change a value, only the path it takes.
#include "exec/plain_record.h"

#include <charconv>
#include <system_error>

namespace {

// Longer fields go the general way: with at most 40 characters the digits
// scan_data_number accumulates stay far from overflowing.
constexpr std::size_t PLAIN_FIELD_CHARACTERS = 40;
// Values beyond these sizes go the general way, whose check of the written
// exponent decides whether they are usable at all.
constexpr double PLAIN_SMALLEST = 1e-290;
constexpr double PLAIN_LARGEST = 1e290;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RecordPart record_part(std::string_view line) {
  RecordPart part;
  bool semicolon = false, comma = false;
  const std::size_t n = line.size();
  std::size_t i = 0;
  for (; i < n; ++i) {
    const char c = line[i];
    if (c == '\r' || c == '\0') break;
    if (c == '/' && i + 1 < n && line[i + 1] == '/') break;
    if (c == ';') semicolon = true;
    else if (c == ',') comma = true;
    else if (c == '"') part.quoted = true;
    if (!is_blank(c)) part.blank = false;
  }
  part.length = i;
  if (semicolon) part.separator = DataSeparator::SEMICOLONS;
  else if (comma) part.separator = DataSeparator::COMMAS;
  return part;
}

bool plain_number(std::string_view field, double& value) {
  if (field.empty() || field.size() > PLAIN_FIELD_CHARACTERS) return false;
  const char* first = field.data();
  const char* last = first + field.size();
  // from_chars takes no '+' and reads a '-' itself; the sign is ours.
  const bool negative = *first == '-';
  if (*first == '-' || *first == '+') ++first;
  // The first character after the sign: from_chars would also read "inf" and "nan".
  if (first == last || !(is_digit(*first) || *first == '.')) return false;
  double magnitude = 0;
  const std::from_chars_result result = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last) return false;
  if (magnitude == 0) {
    // A zero with a large exponent, 0e999, is refused by the general way.
    for (const char* c = first; c != last; ++c) {
      if (*c == 'e' || *c == 'E') return false;
    }
  } else if (!(magnitude >= PLAIN_SMALLEST && magnitude <= PLAIN_LARGEST)) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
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
    while (i < n && !is_blank(text[i]) && text[i] != hard) ++i;
    std::string_view field = text.substr(start, i - start);
    if (separator == DataSeparator::SEMICOLONS && field.find(',') != std::string_view::npos) {
      // Decimal commas: the field is converted from a copy with points,
      // made as split_fields makes it.
      char copy[PLAIN_FIELD_CHARACTERS];
      if (field.size() > sizeof copy) return false;
      for (std::size_t k = 0; k < field.size(); ++k) copy[k] = field[k];
      for (std::size_t k = 1; k + 1 < field.size(); ++k) {
        if (copy[k] == ',' && is_digit(copy[k - 1]) && is_digit(copy[k + 1])) copy[k] = '.';
      }
      if (!plain_number(std::string_view(copy, field.size()), values[j])) return false;
    } else if (!plain_number(field, values[j])) {
      return false;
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
