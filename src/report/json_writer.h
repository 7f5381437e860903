// json_writer.h - a small writer of JSON text (RFC 8259): objects, arrays,
// strings and numbers, indented two spaces a level so that a person can read
// the file as well as a program.
#pragma once

#include <string>
#include <vector>

// A string as a JSON string in UTF-8: quotes, backslashes and control
// characters escaped; every byte that is not part of a valid UTF-8 sequence
// becomes U+FFFD.
std::string json_string(const std::string& bytes);
// A number with 17 significant digits, so that it reads back as the same
// double; null for NaN and the infinities, which JSON has no words for.
std::string json_number(double value);

// The document being written.  Members and elements are added in order;
// every begin has its end.
struct JsonWriter {
  std::string text;
  std::vector<bool> firstAtDepth;  // whether the open container has no entry yet
  bool afterKey = false;           // a member's name is written, its value comes next
};

void json_begin_object(JsonWriter& writer);
void json_end_object(JsonWriter& writer);
void json_begin_array(JsonWriter& writer);
void json_end_array(JsonWriter& writer);
// The name of the next member of the open object.
void json_key(JsonWriter& writer, const std::string& name);
// A value written as given: json_number, json_string, "null", "true" ...
void json_raw(JsonWriter& writer, const std::string& value);
void json_number_value(JsonWriter& writer, double value);
void json_string_value(JsonWriter& writer, const std::string& value);
// A member with a number, a string or an integer.
void json_member(JsonWriter& writer, const std::string& name, double value);
void json_member_text(JsonWriter& writer, const std::string& name, const std::string& value);
void json_member_integer(JsonWriter& writer, const std::string& name, long long value);
// An array of numbers on one line, as a row of a matrix.
void json_number_row(JsonWriter& writer, const double* values, std::size_t count);
