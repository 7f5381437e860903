// observations.cpp - the observations of a DATA statement's request: reads
// the records from the analysis file or a data file into the observation
// table, which grows as they come (passing over a data file's heading line
// and the records that lack a value), and keeps each input variable's
// smallest and largest value.  Every data error ends the run and names the
// file and line it is on.
//
// A line of plain numbers is read in place (plain_record.h); every other
// line, the heading and each line in error among them, is read here as a
// string split into fields, the one way that gives the messages.
#include "exec/observations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/interrupt.h"
#include "base/file_identity.h"
#include "base/data_request.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "exec/data_line.h"
#include "exec/line_blocks.h"
#include "exec/plain_record.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "platform/phase_clock.h"

ObservationTable observationTable;

void reset_observations() { observationTable = ObservationTable{}; }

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
  end_run(STATUS_NOT_COMPUTED);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Where records are read from, and the rules that differ between a data
// file and the records that follow DATA; in the analysis file.
struct RecordSource {
  std::FILE* file = nullptr;
  std::string kind;              // "data file", "analysis file" or "include file", for the messages
  std::string name;              // and its path
  long long firstLine = 1;       // the number in that file of the first line read
  int skip = 0;                  // DATASKIP
  bool headingRule = false;      // the first line may be a heading of names
};

std::string at_line(long long line, const RecordSource& source) {
  return format_text("line %lld of %s %s", line, source.kind.c_str(), source.name.c_str());
}

// A field read as a whole: the number scanned from it covers all of it.
bool is_number_text(const std::string& text) {
  DataNumber number = scan_data_number(text, 0);
  return number.status == DS_OK && number.complete && number.end == text.size();
}

// A heading is a line of names: no number, no missing value, and at least
// one field that is not empty (R writes "" over the column of row names).
bool is_heading(const std::string& text, DataSeparator separator) {
  bool named = false;
  for (const DataField& field : split_fields(text, separator, std::numeric_limits<std::size_t>::max())) {
    if (field.text.empty()) continue;
    if (is_missing_field(field) || is_number_text(field.text)) return false;
    named = true;
  }
  return named;
}

// The value of a needed field; false when the value is missing.  A field
// that holds no number, or more than one, ends the run.
bool field_value(const DataField& field, std::size_t index, const std::string& text, const std::string& at,
                 double& value) {
  if (is_missing_field(field)) return false;
  DataNumber number = scan_data_number(field.text, 0);
  // The messages show the line from the start of this value.
  const char* shown = text.c_str() + field.start;
  if (number.status == DS_INVALID_CHARACTER) data_error(format_text("Invalid character on %s: %s\n", at.c_str(), shown));
  if (number.status == DS_TWO_POINTS) {
    data_error(format_text("Two decimal points in number on %s: %s\n", at.c_str(), shown));
  }
  if (!number.complete || number.end != field.text.size()) {
    std::string written = text.substr(field.start, field.end - field.start);
    data_error(format_text("Field %zu is not a number on %s: %s\n", index + 1, at.c_str(), written.c_str()));
  }
  if (!std::isfinite(number.value)) data_error(format_text("Invalid numeric value on %s: %s\n", at.c_str(), shown));
  value = number.value;
  return true;
}

// Once the first records of a regular file are read, the table is given
// room for as many as the rest of the file is likely to hold, so that it
// seldom has to move while it grows: room not used costs address space
// only, not memory.
constexpr std::int32_t RECORDS_BEFORE_ESTIMATE = 1024;

void reserve_for_file(ObservationTable& table, const LineBlocks& lines, std::size_t inputs) {
  if (lines.expected == 0 || lines.handedOut == 0 || inputs == 0) return;
  const double records = static_cast<double>(table.count) * static_cast<double>(lines.expected) /
                         static_cast<double>(lines.handedOut);
  const double values = (records * 1.05 + 64) * static_cast<double>(inputs);
  // An estimate beyond what could be held is left to the growth itself.
  if (!(values < static_cast<double>(table.values.max_size()) / 2)) return;
  try {
    table.values.reserve(static_cast<std::size_t>(values));
  } catch (const std::bad_alloc&) {
    // The table grows as it needs to instead.
  }
}

// Adds a record's values to the table, widening each input variable's range.
void store_record(ObservationTable& table, const std::vector<double>& row) {
  // The count is a 32-bit number; a table that long would not leave memory
  // for the fit.
  if (table.count == std::numeric_limits<std::int32_t>::max()) out_of_memory();
  try {
    table.values.insert(table.values.end(), row.begin(), row.end());
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  for (std::size_t j = 0; j < row.size(); ++j) {
    const double value = row[j];
    Symbol* input = symbolTable.inputs[j];
    if (table.count == 0) {
      input->lower = input->upper = value;
    } else if (value > input->upper) {
      input->upper = value;
    } else if (value < input->lower) {
      input->lower = value;
    }
  }
  table.count++;
}

// The fields of a line that is not read in place; false when a needed value
// is missing.  Every error in the line ends the run here.
bool read_general_fields(const std::string& text, DataSeparator separator, const std::string& at,
                         std::vector<double>& row) {
  std::vector<DataField> fields = split_fields(text, separator, row.size());
  // Field by field, so that a bad value before the end of a short record
  // is the one reported.
  bool complete = true;
  for (std::size_t j = 0; j < row.size(); ++j) {
    if (j == fields.size()) data_error(format_text("Too few values on %s: %s\n", at.c_str(), text.c_str()));
    if (!field_value(fields[j], j, text, at, row[j])) complete = false;
  }
  return complete;
}

void read_records(const RecordSource& source) {
  const int v = symbolTable.inputCount;
  const int p = symbolTable.parameterCount;
  LineBlocks lines = line_blocks(source.file);
  std::string_view line;
  bool more = true;
  long long lineNumber = source.firstLine - 1;
  for (int skipped = 0; more && skipped < source.skip; ++skipped) {
    more = next_line(lines, line);
    if (more) ++lineNumber;
  }
  ObservationTable& table = observationTable;
  DataSeparator separator = DataSeparator::BLANKS;  // the file's, set by its first line of ',' or ';'
  long long separatorLine = 0;
  bool headingLooked = !source.headingRule;
  long long skippedRecords = 0, firstSkippedLine = 0;
  std::vector<double> row(static_cast<std::size_t>(std::max(v, 0)));
  while (more && next_line(lines, line)) {
    stop_if_interrupted();
    ++lineNumber;
    const RecordPart part = record_part(line);
    if (part.blank) continue;
    const std::string_view record = line.substr(0, part.length);
    DataSeparator lineSeparator = part.quoted ? data_separator(std::string(record)) : part.separator;
    if (lineSeparator != DataSeparator::BLANKS) {
      if (separator == DataSeparator::BLANKS) {
        separator = lineSeparator;
        separatorLine = lineNumber;
      } else if (lineSeparator != separator) {
        const char* here = lineSeparator == DataSeparator::SEMICOLONS ? "';'" : "','";
        const char* before = separator == DataSeparator::SEMICOLONS ? "';'" : "','";
        data_error(format_text("Mixed separators on %s (%s here, %s from line %lld): %s\n",
                               at_line(lineNumber, source).c_str(), here, before, separatorLine,
                               std::string(record).c_str()));
      }
    }
    if (!headingLooked || part.quoted || !read_plain_fields(record, lineSeparator, row.data(), row.size())) {
      const std::string whole(line);
      const std::string text = record_text(whole);
      if (!headingLooked) {
        headingLooked = true;
        if (is_heading(text, lineSeparator)) {
          write_report(format_text("Skipped heading line: %s\n", shown_line(whole).c_str()));
          continue;
        }
      }
      if (!read_general_fields(text, lineSeparator, at_line(lineNumber, source), row)) {
        if (skippedRecords++ == 0) firstSkippedLine = lineNumber;
        continue;
      }
    }
    store_record(table, row);
    if (table.count == RECORDS_BEFORE_ESTIMATE) reserve_for_file(table, lines, row.size());
  }
  if (std::ferror(source.file) != 0) {
    write_report(format_text("Cannot read %s: %s\n", source.kind.c_str(), source.name.c_str()));
    end_run(STATUS_INPUT);
  }
  if (skippedRecords == 1) {
    write_report(format_text("Skipped 1 record with missing values, on %s.\n", at_line(firstSkippedLine, source).c_str()));
  } else if (skippedRecords > 1) {
    write_report(format_text("Skipped %lld records with missing values; the first is on %s.\n", skippedRecords,
                             at_line(firstSkippedLine, source).c_str()));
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
  bool anyDigit = false;
  std::string fieldText;            // the current base-60 field, point included
  double fieldsBefore = 0;          // the fields before it, in its unit
  double digits = 0, digitTotal = 0;
  bool point = false, colon = false;
  long long digitsAfterPoint = 0;
  for (; i < n && (is_digit(text[i]) || text[i] == '.' || text[i] == ':'); ++i) {
    char c = text[i];
    if (is_digit(c)) {
      anyDigit = true;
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
    std::size_t exponentStart = i;
    for (; i < n && is_digit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), DIGIT_COUNT_CAP);
    if (i == exponentStart) result.complete = false;
    if (negativeExponent) exponent = -exponent;
  }
  result.end = i;
  if (!anyDigit) result.complete = false;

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
    if (exponent != 0) {
      decimal += 'e';
      decimal += std::to_string(exponent);
    }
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

namespace {

void read_observations_from(const DataRequest& request) {
  RecordSource source;
  source.skip = request.skip;
  if (request.inAnalysisFile) {
    if (runState.source == nullptr) return;
    source.file = runState.source;
    source.kind = request.inIncludeFile ? "include file" : "analysis file";
    source.name = request.sourceName;
    source.firstLine = request.firstLine;
    read_records(source);
    return;
  }
  // Found beside the analysis file when it is not in the current directory.
  const std::string path = input_file_path(request.fileName, runState.analysisPath);
  std::unique_ptr<std::FILE, FileCloser> file(open_input_file(path));
  if (file == nullptr) {
    write_report(format_text("Cannot open data file: %s\n", request.fileName.c_str()));
    end_run(STATUS_INPUT);
  }
  note_run_file(path, "data file");
  source.file = file.get();
  source.kind = "data file";
  source.name = path;
  source.headingRule = true;
  read_records(source);
}

}  // namespace

void read_observations(const DataRequest& request) {
  mark_phase("data");
  observationTable = ObservationTable{};
  read_observations_from(request);
  mark_phase("read");
}

void reset_work_values() {
  for (int k = 0; k < symbolTable.workCount; ++k) symbolTable.work[k]->value = symbolTable.work[k]->initialValue;
  if (observationTable.count > 0 && !observationTable.values.empty()) {
    for (int k = 0; k < symbolTable.inputCount; ++k) symbolTable.inputs[k]->value = observationTable.values[k];
  }
}
