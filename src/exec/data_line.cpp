// data_line.cpp - one line of data split into its fields: the separator of
// the line, quoted fields and decimal commas.
#include "exec/data_line.h"

#include <algorithm>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_blanks(const std::string& text, std::size_t i) {
  while (i < text.size() && is_blank(text[i])) ++i;
  return i;
}

bool same_ignoring_case(const std::string& text, const char* word) {
  std::size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    char a = text[i], b = word[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return i == text.size() && word[i] == '\0';
}

// A comma with a digit on each side is the decimal point of a line of semicolons.
void make_decimal_commas_points(std::string& text) {
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == ',' && is_digit(text[i - 1]) && is_digit(text[i + 1])) text[i] = '.';
  }
}

}  // namespace

std::string record_text(const std::string& line) {
  std::size_t end = line.find_first_of(std::string("\r\n\0", 3));
  std::size_t comment = line.find("//");
  return line.substr(0, std::min(end, comment));
}

std::string shown_line(const std::string& line) { return line.substr(0, line.find_first_of(std::string("\r\0", 2))); }

bool is_blank_text(const std::string& text) { return skip_blanks(text, 0) == text.size(); }

DataSeparator data_separator(const std::string& text) {
  bool quoted = false, comma = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ';') return DataSeparator::SEMICOLONS;
    if (c == ',') comma = true;
  }
  return comma ? DataSeparator::COMMAS : DataSeparator::BLANKS;
}

std::vector<DataField> split_fields(const std::string& text, DataSeparator separator, std::size_t wanted) {
  const char hard = separator == DataSeparator::SEMICOLONS ? ';' : ',';
  const std::size_t n = text.size();
  std::vector<DataField> fields;
  std::size_t i = skip_blanks(text, 0);
  if (i == n) return fields;
  while (fields.size() < wanted) {
    DataField field;
    field.start = i;
    if (i < n && text[i] == '"') {
      field.quoted = true;
      for (++i; i < n; ++i) {
        if (text[i] != '"') {
          field.text += text[i];
        } else if (i + 1 < n && text[i + 1] == '"') {
          field.text += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    // Unquoted characters, and any that follow a closing quote, up to the
    // next separator.
    for (; i < n && !is_blank(text[i]) && text[i] != hard; ++i) field.text += text[i];
    field.end = i;
    if (separator == DataSeparator::SEMICOLONS) make_decimal_commas_points(field.text);
    fields.push_back(std::move(field));
    i = skip_blanks(text, i);
    if (i == n) break;
    // After a comma (or semicolon) a field follows, empty when another
    // separator or the end of the line comes first.
    if (text[i] == hard) i = skip_blanks(text, i + 1);
  }
  return fields;
}

bool is_missing_field(const DataField& field) {
  const std::string& t = field.text;
  return t.empty() || t == "." || same_ignoring_case(t, "na") || same_ignoring_case(t, "nan");
}
