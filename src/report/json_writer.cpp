// json_writer.cpp - JSON strings, numbers and the indented document.
#include "report/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at bytes[i], 0 when there is none
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t utf8_length(const std::string& bytes, std::size_t i) {
  // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers, so
  // each byte is converted first.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of single-byte
  // characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a lower second byte would be an overlong form; after 0xED a higher one would
    // encode a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // The same narrowing for four bytes: 0xF0 excludes overlong forms, and 0xF4 stops at U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid, and this test keeps the reads below
  // within it.
  if (i + length > bytes.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// firstAtDepth holds one entry per open container, so its size is the nesting depth: two open
// containers indent by four spaces.
void new_line(JsonWriter& writer) {
  writer.text += '\n';
  writer.text.append(2 * writer.firstAtDepth.size(), ' ');
}

// The separator and the line break before an entry of the open container.
void before_entry(JsonWriter& writer) {
  // A value after its key continues the same line, and the comma was already settled when the key
  // was written. The flag is used up here so that the next entry is separated normally.
  if (writer.afterKey) {
    writer.afterKey = false;
    return;
  }
  if (writer.firstAtDepth.empty()) return;
  if (!writer.firstAtDepth.back()) writer.text += ',';
  writer.firstAtDepth.back() = false;
  new_line(writer);
}

// Needs an open container. The entry is popped before the line break so that the closing bracket
// lines up with the parent's indentation; an empty container closes on the same line, as {} or [].
void end_container(JsonWriter& writer, char close) {
  const bool empty = writer.firstAtDepth.back();
  writer.firstAtDepth.pop_back();
  if (!empty) new_line(writer);
  writer.text += close;
}

}  // namespace

std::string json_string(const std::string& bytes) {
  static const char HEX[] = "0123456789abcdef";
  std::string text = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = utf8_length(bytes, i);
    if (length == 0) {
      text += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      // Advancing by only one byte lets the scan pick up again at the next valid character; each
      // invalid byte yields its own replacement.
      ++i;
      continue;
    }
    if (length > 1) {
      text.append(bytes, i, length);
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      text += "\\u00";
      text += HEX[c >> 4];
      text += HEX[c & 15];
    } else {
      text += static_cast<char>(c);
    }
    i += length;
  }
  return text + "\"";
}

std::string json_number(double value) {
  // JSON has no notation for infinities or NaN, so null stands in for them.
  if (!std::isfinite(value)) return "null";
  // Integers are written as integers (0 and not -0: JSON readers differ on it).
  if (value == 0) return "0";
  char buffer[40];
  // Seventeen significant digits are enough to read back exactly the same double; 0.1 is written
  // as 0.10000000000000001.
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  std::string text(buffer, written.ptr);
  // 17 digits of an integer-valued double read better in their shortest form.
  if (std::fabs(value) < 1e15 && value == std::floor(value)) {
    const std::to_chars_result shortest = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.assign(buffer, shortest.ptr);
  }
  return text;
}

void json_begin_object(JsonWriter& writer) {
  // The separator belongs to the enclosing container, so it must be written before the new level
  // is pushed.
  before_entry(writer);
  writer.text += '{';
  writer.firstAtDepth.push_back(true);
}

void json_end_object(JsonWriter& writer) { end_container(writer, '}'); }

void json_begin_array(JsonWriter& writer) {
  before_entry(writer);
  writer.text += '[';
  writer.firstAtDepth.push_back(true);
}

void json_end_array(JsonWriter& writer) { end_container(writer, ']'); }

void json_key(JsonWriter& writer, const std::string& name) {
  before_entry(writer);
  writer.text += json_string(name) + ": ";
  writer.afterKey = true;
}

// The value goes in as it stands, so it must already be valid JSON text; strings have to pass
// through json_string first.
void json_raw(JsonWriter& writer, const std::string& value) {
  before_entry(writer);
  writer.text += value;
}

void json_number_value(JsonWriter& writer, double value) { json_raw(writer, json_number(value)); }

void json_string_value(JsonWriter& writer, const std::string& value) { json_raw(writer, json_string(value)); }

void json_member(JsonWriter& writer, const std::string& name, double value) {
  json_key(writer, name);
  json_number_value(writer, value);
}

void json_member_text(JsonWriter& writer, const std::string& name, const std::string& value) {
  json_key(writer, name);
  json_string_value(writer, value);
}

void json_member_integer(JsonWriter& writer, const std::string& name, long long value) {
  json_key(writer, name);
  // Writing the integer directly avoids a detour through double, which would lose digits beyond
  // 2^53.
  json_raw(writer, std::to_string(value));
}

// Keeps the whole row on one line, unlike an array opened with json_begin_array, and never touches
// the nesting state. A count of 0 gives [].
void json_number_row(JsonWriter& writer, const double* values, std::size_t count) {
  before_entry(writer);
  writer.text += '[';
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) writer.text += ", ";
    writer.text += json_number(values[k]);
  }
  writer.text += ']';
}
