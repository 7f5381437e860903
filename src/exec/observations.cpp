// observations.cpp - the observations of a DATA statement's request: sizes
// the observation table, reads the records from the analysis file or a data
// file, and keeps each input variable's smallest and largest value.  Every
// data error ends the run.
#include "exec/observations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "base/data_request.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "lang/source_reader.h"
#include "lang/symbols.h"
#include "platform/number_format.h"

ObservationTable observationTable;

void reset_observations() { observationTable = ObservationTable{}; }

std::int32_t observation_limit(int inputs, int parameters) {
  long long v = inputs, p = parameters;
  long long c = std::max(v, p);
  if (c <= 0) c = 1;
  long long a = 8180 / c;
  long long b = (16180 - 3 * p * p - 32 * p) / (2 * p + 6);
  long long limit = std::min(a, b);
  return static_cast<std::int32_t>(std::clamp<long long>(limit, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

namespace {

// Digit counts only need to be large enough to push the power of ten past
// the range of a double; capping them keeps the arithmetic from overflowing.
constexpr long long DIGIT_COUNT_CAP = 1000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

double scale(double value, long long exponent) {
  if (exponent > 0) return value * std::pow(10.0, static_cast<double>(exponent));
  if (exponent < 0) return value * std::pow(0.1, static_cast<double>(-exponent));
  return value;
}

// strtod of digits with at most one point and an exponent; "." alone is 0.
double decimal_value(const std::string& decimal) {
  return decimal.empty() ? 0.0 : std::strtod(decimal.c_str(), nullptr);
}

[[noreturn]] void data_error(const std::string& text) {
  write_report(text);
  end_run(0);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The record part of a data line: up to a carriage return, line feed, NUL or "//".
std::string record_text(const std::string& line) {
  std::size_t end = line.find_first_of(std::string("\r\n\0", 3));
  std::size_t comment = line.find("//");
  return line.substr(0, std::min(end, comment));
}

void read_records(std::FILE* file, int skip) {
  const int v = symbolTable.inputCount;
  const int p = symbolTable.parameterCount;
  std::string line;
  bool more = true;
  for (int skipped = 0; more && skipped < skip; ++skipped) more = read_raw_line(file, line);
  ObservationTable& table = observationTable;
  while (more && read_raw_line(file, line)) {
    if (table.count >= table.limit) {
      write_report(format_text("With %d variables and %d parameters,\n", v, p));
      data_error(format_text("you are limited to at most %d observation records\n", table.limit));
    }
    std::string text = record_text(line);
    std::size_t pos = 0;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    if (pos == text.size()) continue;
    long record = static_cast<long>(table.count) + 1;
    for (int j = 0; j < v; ++j) {
      while (pos < text.size() && is_blank(text[pos])) ++pos;
      if (pos == text.size()) {
        data_error(format_text("Data record %ld has too few values: %s\n", record, text.c_str()));
      }
      DataNumber number = scan_data_number(text, pos);
      // The messages show the line from the start of this value.
      const char* shown = text.c_str() + pos;
      if (number.status == DS_INVALID_CHARACTER) {
        data_error(format_text("Invalid character on data record %ld: %s\n", record, shown));
      }
      if (number.status == DS_TWO_POINTS) data_error(format_text("Two decimal points in number: %s\n", shown));
      if (!std::isfinite(number.value)) {
        data_error(format_text("Invalid numeric value on data record %ld: %s\n", record, shown));
      }
      double value = number.value;
      table.values[static_cast<std::size_t>(table.count) * v + j] = value;
      Symbol* input = symbolTable.inputs[j];
      if (table.count == 0) {
        input->lower = input->upper = value;
      } else if (value > input->upper) {
        input->upper = value;
      } else if (value < input->lower) {
        input->lower = value;
      }
      pos = number.end;
      while (pos < text.size() && (is_blank(text[pos]) || text[pos] == ',')) ++pos;
    }
    table.count++;
  }
  if (v > 0 && table.count <= p) {
    write_report("You must provide more observations than parameters.\n");
    data_error(format_text("There were %ld observations and %d parameters.\n", static_cast<long>(table.count), p));
  }
}

}  // namespace

DataNumber scan_data_number(const std::string& text, std::size_t position) {
  DataNumber result;
  std::size_t i = position;
  const std::size_t n = text.size();
  while (i < n && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= n || !(is_digit(text[i]) || text[i] == '.')) {
    result.status = DS_INVALID_CHARACTER;
    result.end = i;
    return result;
  }
  // Two readings of the same characters.  The value is the nearest double
  // of the written decimal, converted as the lexer converts constants, so a
  // datum and a constant of the same text compare equal.  The digit-by-digit
  // reading, whose powers of ten overflow as soon as the written exponent
  // does, decides whether the value is usable at all: 0e999 is refused.
  std::string fieldText;            // the current base-60 field, point included
  double fieldsBefore = 0;          // the fields before it, in its unit
  double digits = 0, digitTotal = 0;
  bool point = false, colon = false;
  long long digitsAfterPoint = 0;
  for (; i < n && (is_digit(text[i]) || text[i] == '.' || text[i] == ':'); ++i) {
    char c = text[i];
    if (is_digit(c)) {
      fieldText += c;
      digits = digits * 10 + (c - '0');
      digitsAfterPoint = std::min(digitsAfterPoint + 1, DIGIT_COUNT_CAP);
    } else if (c == '.') {
      if (point) {
        result.status = DS_TWO_POINTS;
        result.end = i;
        return result;
      }
      fieldText += c;
      point = true;
      digitsAfterPoint = 0;
    } else {
      fieldsBefore = (fieldsBefore + decimal_value(fieldText)) * 60;
      fieldText.clear();
      digitTotal = (digits + digitTotal) * 60;
      digits = 0;
      colon = true;
    }
  }
  long long exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    for (; i < n && is_digit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), DIGIT_COUNT_CAP);
    if (negativeExponent) exponent = -exponent;
  }
  result.end = i;

  double digitValue;
  if (point && colon) {
    // The digits after the point belong to the last field only: 1:30.5 is 90.5.
    digitValue = scale(digitTotal + scale(digits, -digitsAfterPoint), exponent);
  } else {
    digitValue = scale(digitTotal + digits, point ? exponent - digitsAfterPoint : exponent);
  }
  double value;
  if (!colon) {
    std::string decimal = fieldText;
    if (exponent != 0) decimal += "e" + std::to_string(exponent);
    value = decimal_value(decimal);
  } else {
    value = fieldsBefore + decimal_value(fieldText);
    if (value != 0 && exponent > 0) value *= std::pow(10.0, static_cast<double>(exponent));
    if (value != 0 && exponent < 0) value /= std::pow(10.0, static_cast<double>(-exponent));
  }
  if (!std::isfinite(digitValue)) value = digitValue;
  result.value = negative ? -value : value;
  return result;
}

void read_observations(const DataRequest& request) {
  ObservationTable& table = observationTable;
  const int v = symbolTable.inputCount;
  const int p = symbolTable.parameterCount;
  table.limit = observation_limit(v, p);
  table.count = 0;
  std::size_t columns = static_cast<std::size_t>(std::max(v, p));
  try {
    table.values.assign(static_cast<std::size_t>(std::max(table.limit, 0)) * columns, 0.0);
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }

  if (request.inAnalysisFile) {
    if (runState.source != nullptr) read_records(runState.source, request.skip);
    return;
  }
  std::unique_ptr<std::FILE, FileCloser> file(open_input_file(request.fileName));
  if (file == nullptr) data_error(format_text("Cannot open data file: %s\n", request.fileName.c_str()));
  read_records(file.get(), request.skip);
}

void reset_work_values() {
  for (int k = 0; k < symbolTable.workCount; ++k) symbolTable.work[k]->value = symbolTable.work[k]->initialValue;
  if (observationTable.count > 0 && !observationTable.values.empty()) {
    for (int k = 0; k < symbolTable.inputCount; ++k) symbolTable.inputs[k]->value = observationTable.values[k];
  }
}
