// plain_record.h - a record of plain numbers, read in place.
//
// Nearly every line of a large data file is a row of decimal numbers.
// Such a line is split and converted here without copying it: one pass finds
// the end of its record part and its separator, a second splits its fields
// and converts each number once with std::from_chars.  Whatever this reading
// does not take for certain (quotes, colons, D exponents, missing values,
// too few fields, values near the ends of the range of a double, anything
// that is an error) is left to the general reading in observations.cpp,
// which gives the messages; so a line is read to the same values either way.
#pragma once

#include <string_view>

#include "exec/data_line.h"

// What record_text, is_blank_text and data_separator tell of a line, from one
// pass over it.
struct RecordPart {
  std::size_t length = 0;  // the record part: up to a carriage return, NUL or "//"
  bool blank = true;       // it holds nothing but blanks and tabs
  bool quoted = false;     // it holds a '"'; the separator is then left to data_separator
  DataSeparator separator = DataSeparator::BLANKS;
};
RecordPart record_part(std::string_view line);

// The value of one field when it is a plain decimal number: an optional
// sign, digits with at most one point, an optional exponent of E or e and
// digits, at most 40 characters, and a value whose size is 0 (with an
// exponent below 300 in size) or between 1E-290 and 1E+290.  For such a
// field scan_data_number gives exactly this value; for any other, false.
bool plain_number(std::string_view field, double& value);

// The first `count` values of a record part without quotes, split as
// split_fields splits it; false, with `values` in any state, unless every one
// of them is a plain number.
bool read_plain_fields(std::string_view text, DataSeparator separator, double* values, std::size_t count);
