// output_data.h - the POUTPUT parameter file, the OUTPUT data (to a file or
// to the listing) and the format chooser for a column of numbers.
#pragma once

#include <cstdint>
#include <string>

struct Symbol;

// A printf format for all `count` values: "%c.dlf" with at most 9
// characters of digits, sign and point where possible, "%12.5lE" (or
// "%13.5lE" with a negative value) for very large or very small ones.
std::string choose_number_format(const double* values, std::int32_t count);

// A value as an OUTPUT file holds it: the shortest %G text of 10 to 17
// significant digits that reads back as the same double; NaN, Inf and -Inf
// for the values that are not numbers.
std::string output_file_text(double value);

// The value written for an OUTPUT item at observation i: $OBS, $PREDICTED,
// $RESIDUAL and the bands and diagnostics of fit_diagnostics.h by their own rule, an input variable from the observation
// table, any other symbol its current value.
double output_item_value(const Symbol* item, std::int32_t i);

// Writes a file of results whole, by the rules of the OUTPUT and POUTPUT
// files: refused when it would be another file of the run, reported as
// "Error: unable to open|write <what>: <name>" with exit status 4.
bool write_results_text(const char* what, const std::string& name, const std::string& text);

// The final estimates, one per line, to the POUTPUT file (extension PAR);
// false after the report when the file could not be written whole.
bool write_parameter_file();
// The OUTPUT items for every observation, to the OUTPUT file (extension
// OUT), each column right-aligned to its widest value, or under the "Output
// Data" heading of the listing in the formats of choose_number_format; false
// after the report when the file could not be written whole.
bool write_output_data();
