// output_data.cpp - the parameter file, the output data and their formats.
#include "report/output_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>
#include <system_error>
#include <vector>

#include "exec/interpreter.h"
#include "exec/observations.h"
#include "base/run_settings.h"
#include "lang/symbols.h"
#include "platform/number_format.h"
#include "report/fit_diagnostics.h"
#include "base/computation_arrays.h"
#include "base/file_identity.h"
#include "base/file_names.h"
#include "platform/output_file.h"
#include "base/messages.h"
#include "base/run_state.h"

std::string choose_number_format(const double* values, std::int32_t count) {
  double largest = -1e20;
  bool negative = false;
  int decimals = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const double v = values[i];
    const double magnitude = std::fabs(v);
    if (magnitude > largest) largest = magnitude;
    if (v < 0) negative = true;
    int needed = 6;
    double f = 1;
    for (int k = 0; k <= 5; ++k, f *= 10) {
      // The small offsets absorb the binary representation of decimal fractions.
      const double x = std::fmod(magnitude * f, 1.0) + f * 1e-14;
      if (x < f * 1e-12 || x >= 1) {
        needed = k;
        break;
      }
    }
    if (needed > decimals) decimals = needed;
  }
  if (largest > 1e9 || (largest > 1e-30 && largest < 1e-5)) return negative ? "%13.5lE" : "%12.5lE";
  int digits = 1;
  for (double power = 10; power <= 1e9; power *= 10) {
    if (power <= largest) ++digits;
  }
  if (negative) ++digits;
  if (decimals > 0) ++digits;
  if (digits + decimals > 9) decimals = digits <= 9 ? 9 - digits : 0;
  return format_text("%%%d.%dlf", digits + decimals, decimals);
}

double output_item_value(const Symbol* item, std::int32_t i) {
  const std::size_t row = static_cast<std::size_t>(i);
  const bool inRange = i >= 0 && i < observationTable.count;
  if (strcasecmp(item->name.c_str(), "$OBS") == 0) return static_cast<double>(i) + 1.0;
  if (strcasecmp(item->name.c_str(), "$PREDICTED") == 0) {
    return inRange && computation.predictedValues != nullptr ? computation.predictedValues[row] : 0.0;
  }
  if (strcasecmp(item->name.c_str(), "$RESIDUAL") == 0) {
    if (!inRange || computation.predictedValues == nullptr || computation.observedValues == nullptr) return 0.0;
    return computation.observedValues[row] - computation.predictedValues[row];
  }
  if (is_diagnostic_item(item->name)) return diagnostic_item_value(item->name, i);
  if (item->kind == SK_INPUT && item->index >= 0 && item->index < symbolTable.inputCount) {
    const std::size_t columns = static_cast<std::size_t>(symbolTable.inputCount);
    const std::size_t at = row * columns + static_cast<std::size_t>(item->index);
    if (at < observationTable.values.size()) return observationTable.values[at];
  }
  return item->value;
}

std::string output_file_text(double value) {
  // Other programs read these files: names they all know for the values
  // that are not numbers.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  for (int digits = 10; digits < 17; ++digits) {
    const std::string text = format_number(format_text("%%.%dlG", digits).c_str(), value);
    double back = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, back);
    if (read.ec == std::errc() && read.ptr == end && back == value) return text;
  }
  // Seventeen significant digits tell every double apart.
  return format_number("%.17lG", value);
}

namespace {

// An output that is one of the run's own files is refused before anything
// is written: the analysis, its data or another output would be lost.
// True when the name is free for this output.
bool refuse_collision(const char* what, const std::string& name) {
  const std::string other = run_file_collision(name, what);
  if (other.empty()) return true;
  write_report(format_text("Error: unable to write %s: %s, the same file as the %s\n", what, name.c_str(), other.c_str()));
  note_exit_status(STATUS_OUTPUT_FAILED);
  return false;
}

// Writes the file whole; a file that would not open and one that refused
// some of its text are reported on the screen and in the listing whatever
// the echo setting.  True when the whole text reached the file.
bool write_whole(const char* what, const std::string& name, const std::string& text) {
  const FileWrite result = write_output_file(name, text);
  if (result == FileWrite::Written) {
    note_run_file(name, what);
    return true;
  }
  write_report(format_text(result == FileWrite::NotOpened ? "Error: unable to open %s: %s\n" : "Error: unable to write %s: %s\n",
                           what, name.c_str()));
  note_exit_status(STATUS_OUTPUT_FAILED);
  return false;
}

}  // namespace

bool write_results_text(const char* what, const std::string& name, const std::string& text) {
  return refuse_collision(what, name) && write_whole(what, name, text);
}

bool write_parameter_file() {
  const std::string name = with_default_extension(runSettings.parameterOutput.path, "PAR");
  if (!refuse_collision("parameter output file", name)) return false;
  std::string text;
  for (int k = 0; k < symbolTable.parameterCount; ++k) {
    std::string line = format_text("%25.18lG\n", symbolTable.parameters[k]->value);
    line.erase(0, line.find_first_not_of(' '));
    text += line;
  }
  return write_whole("parameter output file", name, text);
}

bool write_output_data() {
  std::string name;
  if (runSettings.output.mode == 1) {
    name = with_default_extension(runSettings.output.path, "OUT");
    if (!refuse_collision("output file", name)) return false;
  } else if (runSettings.output.mode == -1) {
    if (runState.listing == nullptr) return true;
    write_listing_only("\n\n   ---   Output Data   ---\n");
  } else {
    return true;
  }
  note_missing_diagnostics();

  const std::int32_t n = observationTable.count;
  const std::vector<Symbol*>& items = runSettings.output.items;
  std::vector<double> ownScratch;
  double* scratch = computation.scratch;
  if (scratch == nullptr) {
    ownScratch.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    scratch = ownScratch.data();
  }
  // The listing keeps one printf format per column; a file gets every value
  // in full, each column right-aligned to the width of its widest value.
  const bool toFile = runSettings.output.mode == 1;
  std::vector<std::string> formats;
  std::vector<std::size_t> widths;
  formats.reserve(items.size());
  widths.reserve(items.size());
  for (const Symbol* item : items) {
    reset_work_values();
    std::size_t width = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      run_model(i, nullptr, nullptr, nullptr);
      scratch[i] = output_item_value(item, i);
      if (toFile) width = std::max(width, output_file_text(scratch[i]).size());
    }
    formats.push_back(toFile ? std::string() : choose_number_format(scratch, n));
    widths.push_back(width);
  }

  reset_work_values();
  std::string text;
  for (std::int32_t i = 0; i < n; ++i) {
    run_model(i, nullptr, nullptr, nullptr);
    std::string row;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (k > 0) row += "  ";
      const double value = output_item_value(items[k], i);
      if (toFile) {
        const std::string text = output_file_text(value);
        if (text.size() < widths[k]) row.append(widths[k] - text.size(), ' ');
        row += text;
      } else {
        row += format_number(formats[k].c_str(), value);
      }
    }
    row += "\n";
    if (toFile) {
      text += row;
    } else {
      write_listing_only(row);
    }
  }
  return !toFile || write_whole("output file", name, text);
}
