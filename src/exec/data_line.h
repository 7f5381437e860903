// data_line.h - one line of data split into its fields.
//
// Blanks and tabs always separate fields.  A line that holds a ';' is
// separated by semicolons, and a comma between two digits in it is a
// decimal comma ("0,02;76", as R's write.csv2 and many spreadsheets write
// it); in any other line a comma separates fields too.  Between two commas
// (or semicolons) there is a field even when it is empty.  A field in double
// quotes is read without them; a doubled quote inside it stands for one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the fields of a line are separated.
enum class DataSeparator : std::uint8_t {
  BLANKS = 0,      // neither ',' nor ';' outside quotes: blanks and tabs only
  COMMAS = 1,      // a ',' and no ';'
  SEMICOLONS = 2,  // a ';': semicolons, and decimal commas between digits
};

struct DataField {
  std::string text;        // without its quotes; decimal commas made points
  std::size_t start = 0;   // where it begins in the line, its quote included
  std::size_t end = 0;     // the first character after it, its quote included
  bool quoted = false;
};

// The record part of a data line: up to a carriage return, line feed, NUL or "//".
std::string record_text(const std::string& line);
// The line up to a carriage return or NUL: the line as it is shown in notes.
std::string shown_line(const std::string& line);
// True when the record part holds nothing but blanks and tabs.
bool is_blank_text(const std::string& text);
// The separator of a record part, judged by the ',' and ';' outside quotes.
DataSeparator data_separator(const std::string& text);
// The first `wanted` fields of a record part (every field when `wanted` is
// larger than their number); the fields after them are not looked at.
std::vector<DataField> split_fields(const std::string& text, DataSeparator separator, std::size_t wanted);
// An empty field, NA, NaN (in any case) or a lone ".": a value that is missing.
bool is_missing_field(const DataField& field);
